#pragma once

#include <cstdio>
#include <vector>

#include "source/coil/VX_COIL_Element.h"

struct MeshConversionRecord;
struct VX_DeformationInput;
class VX_Mesh;
class VX_SolidElementType;

// A planar face of a uniformly current-carrying polyhedron, prepared once: its first
// node, the unit vectors s (along its first edge), t and the outward normal n, the
// corners in (s, t) coordinates relative to the first node, and per edge its length and
// unit direction in those coordinates.
struct CoilMeshFace {
  VX_3dPoint origin;
  VX_3dVector s, t, n;
  int corners = 0;  // 3 or 4
  double u[4], v[4];
  double length[4], tu[4], tv[4];
};

// Prepares a face from its corners in outward order (right-hand normal out of the
// solid). A zero-length edge writes "Edge of element is ZERO\n" to "check" and stops
// the job with code 1.
CoilMeshFace prepare_coil_mesh_face(const VX_3dPoint* const* corners, int count);

// The integral of 1/R over the face seen from p (d) and the height of p above the
// face's plane along its outward normal (h).
void coil_mesh_face_integral(const CoilMeshFace& face, const VX_3dPoint& p, double* d, double* h);

// The field of one polyhedron of the shape type carrying the uniform current density J
// (A/m^2) at p: A (T m) when A is not null, B (T) when B is not null, each overwritten.
// nodes are the polyhedron's corners in the type's node order.
void polyhedron_field(const VX_SolidElementType& type, const VX_3dPoint* const* nodes,
                      const VX_3dVector& J, const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B);

// A coil element whose conductor is the linear hexahedra of one material (MESH_ID) of
// the run's coil mesh "COIL_geom", each carrying a uniform current density from its
// bottom face (nodes 1-4) towards its top face (nodes 5-8) for CURRENT. Its field at a
// point is the sum of the closed-form fields of the hexahedra, from face frames made at
// Setup. Every meshed coil of the run shares the one coil mesh, which Setup reads once.
class VX_MeshedCOIL : public CoilFieldsByOneCall<VX_COIL_Element, VX_MeshedCOIL> {
 public:
  // How a hexahedron's current is modelled: one polyhedron (plane end faces), two
  // prisms (a warped end face), or lateral edges that are not parallel (refused).
  enum ShapeCode { box = 0, warped = 1, skewed = 2 };

  // One hexahedron of the coil: its index in the coil mesh's solid array, its shape
  // code, its current density (A/m^2 for a unit of the coil's amplitude) and its faces
  // in the prepared face array.
  struct Record {
    int element = 0;
    ShapeCode shape = box;
    VX_3dVector J{0.0, 0.0, 0.0};
    int firstFace = 0;
    int faceCount = 0;
  };

  // The coil mesh file "COIL_geom": its format and unit (INPUT_MESH_FILE and MESH_UNIT
  // of the mesh settings), and the run's conversion and deformation record it is read
  // with (not owned; null: no conversion, no deformation).
  struct MeshFile {
    int format = 2;
    int unit = 0;
    const MeshConversionRecord* conversion = nullptr;
    const VX_DeformationInput* deformation = nullptr;
  };

  // Without a mesh file named, the coil mesh file is a native one in metres.
  VX_MeshedCOIL() = default;
  explicit VX_MeshedCOIL(const MeshFile& file) : meshFile(file) {}
  // A coil of the hexahedra of meshId.
  VX_MeshedCOIL(double current, int meshId) : meshId(meshId), current(current) {}

  const char* Tag() const override { return "MESH"; }
  // The MESH card "MESH CURRENT MESH_ID"; MESH_ID must be positive.
  void Read(VX_TextFile* input) override;
  // The integration card of MESH-: one division per hexahedron, no field at points.
  void ReadIntegration(VX_TextFile* input) override;
  int NumDivisions() const override;
  // Reads the coil mesh (converted first unless its format is the native one) when no
  // meshed coil has, then makes the records and face frames
  // of the hexahedra of MESH_ID. A solid of MESH_ID that is not a linear hexahedron, or
  // one whose lateral edges are not parallel, stops the job with code 999.
  void Setup() override;
  // A (when not null) and B (when not null) of the hexahedra at a point of the
  // element's system.
  void FieldsByMesh(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const override;
  void Fields(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const { FieldsByMesh(p, A, B); }
  // The integral of J . A of the other coil (for amplitude 1) over the hexahedra: the
  // flux linkage of a unit current, V s / A.
  double JdotAIntegral(const VX_COIL* other) const override;
  // The J x B force on each hexahedron in the flux density of the field, times the
  // amplitude: three doubles per hexahedron from out.
  double* ForceIntegral(double amplitude, const VX_CoilForceField& field,
                        double* out) const override;
  // The force values {Fx, Fy, Fz, |F|} of the hexahedra under their post ids; zero
  // forces are skipped. Advances the force position by one vector per hexahedron.
  void WriteForces(VX_PostFileType& writer, FILE* file, const double** force,
                   int* cell) const override;
  // The hexahedra as solid elements under their post ids, MESH_ID as property; the
  // counters are not touched (the coil mesh is numbered once, write_COIL_mesh).
  void WriteVisualMesh(FILE* file, VX_PostFileType& writer, bool writeCells, bool writeNodes,
                       int property, int* nodeCounter, int* cellCounter) const override;
  // The coil mesh has no display mesh of its own: nothing is written, the counter stays.
  void WriteVisualMeshDisplacements(FILE*, VX_PostFileType&, const VX_CoilMotion*,
                                    int*) const override {}

  // The point of the hexahedron of record r at reference coordinates (xi, eta, zeta)
  // in [-1, 1]^3 of its trilinear map, and the map's Jacobian determinant there (m^3).
  VX_3dPoint MapPoint(int r, const double* xi, double* jacobian) const;

  // The current density of record r in global components (the element system's axes).
  VX_3dVector GlobalCurrentDensity(int r) const;

  int Count() const { return static_cast<int>(records.size()); }
  const Record& Item(int r) const { return records[static_cast<size_t>(r)]; }

  int meshId = 0;
  double current = 0.0;

 private:
  MeshFile meshFile;
  std::vector<Record> records;
  std::vector<CoilMeshFace> faces;
};

// The coil mesh shared by the run's meshed coils (null before the first Setup).
const VX_Mesh* coil_mesh();
// Whether a MESH or MESH- card was read.
bool meshed_coil_read();
// Forgets the coil mesh, the switch and the post numbering (end of a run, tests).
void release_coil_mesh();
// Gives the coil mesh's nodes and solids their post ids: node index k gets *nodeCounter +
// 1 + k and solid index k *cellCounter + 1 + k. Advances the counters past them and
// raises property to the coil mesh's largest material id. Nothing without a coil mesh.
void number_coil_mesh(int* property, int* nodeCounter, int* cellCounter);
// The post ids of a coil-mesh node and solid (by index), as number_coil_mesh gave them.
int coil_mesh_node_id(int node);
int coil_mesh_element_id(int element);
// The coil mesh in a post geometry file: numbers it (number_coil_mesh), writes its nodes
// when writeNodes is set and raises property by one when writeElements is set (each
// meshed coil writes its own hexahedra).
void write_COIL_mesh(FILE* file, VX_PostFileType& writer, bool writeElements, bool writeNodes,
                     int* property, int* nodeCounter, int* cellCounter);
