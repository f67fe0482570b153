#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "mesh/data/VX_ElementArray.h"
#include "mesh/data/VX_MeshFilePlaces.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/VX_NoryxNodeWriter.h"

class VX_Geometry;
class VX_Mesh;
struct VX_2dTo3dLayers;
struct VX_GeometrySettings;
struct VX_MeshSettings;

// Translates a two-dimensional native mesh file into the three-dimensional native file
// of the geometry's kind (1 planar, 2 axisymmetric wedge, 3 axisymmetric sweep in
// sectors, 4 layer table): every node is written once per node layer with the id
// j * offset + id (node layer j from 0), every facet becomes the solid between two node
// layers, every line a quadrilateral, every point a line. Nodes on the rotation axis of
// a rotational translation are written in layer 0 only, and the solids that touch the
// axis are written in the collapsed forms that the native reader makes pyramids and
// tetrahedra of. The output is written while it is produced. Runs on the process that
// builds the mesh; sets the layer fields of the geometry.
class VX_Mesh2Dto3DTranslater : public VX_NoryxNodeWriter {
 public:
  // The native reader of the two-dimensional file, which refuses solid entries.
  class Noryx2DMeshReader : public VX_NoryxMeshReader {
   public:
    Noryx2DMeshReader(VX_TextFile* file, int meshUnit, const VX_ConvertedMeshOrigin* origin)
        : VX_NoryxMeshReader(file, meshUnit, nullptr, origin) {
      twoDimensional = true;
    }
  };

  // Opens input for reading, and output for writing only once the input is read, so a
  // stop on the input leaves the output file as it was (both stay the caller's, who
  // deletes them after the translater); the node layout is that of the WIDE setting,
  // or the wide one when a translated node id needs more than eight columns.
  // geometry (not owned) gives the kind and its parameters; for kind 4 the caller
  // sets `layers` before translating. meshUnit: MESH_UNIT of the input file; the
  // output is in metres. tolerance (not owned) decides which nodes lie on the axis.
  // wide: WIDE of the post-file card, the layout of the node lines written. origin (not
  // owned; null: none) names the foreign file of a converted input in the reader's
  // messages.
  VX_Mesh2Dto3DTranslater(VX_TextFile* input, VX_TextFile* output, VX_Geometry& geometry,
                          int meshUnit, const VX_GeometrySettings& tolerance, int wide,
                          const VX_ConvertedMeshOrigin* origin = nullptr);
  ~VX_Mesh2Dto3DTranslater();

  // The whole translation: nodes, the two-dimensional facets and lines as they are,
  // the solids, quadrilaterals and lines of every element layer, and for kind 4 the
  // surface facets of the layer cards. Stops the job on what the two-dimensional file
  // would lose or misplace, naming the file, the line and the element as the file has
  // them: the reader's stops (a solid entry among them), a node id that two node lines
  // give or that no node line gives (MESH-1), a facet id that two entries give (MESH-6),
  // a file without facets, an element that cannot be swept, a negative property number
  // (code 1 unless named). Ids beyond the int range stop it too. Fills `places`.
  void Translate();
  // The node block of the three-dimensional mesh only, followed by the element block
  // header, after the same checks of the file.
  void TranslateNodes();

  int offset = 0;                           // id offset between node layers
  int elementCounter = 0;                   // the last element id written
  const VX_2dTo3dLayers* layers = nullptr;  // kind 4: the layer table (not owned)
  std::unique_ptr<VX_Mesh> mesh2d;          // the two-dimensional mesh, mesh number -1
  std::unique_ptr<Noryx2DMeshReader> reader;
  // The places of the three-dimensional mesh's solids and facets in the two-dimensional
  // file: each solid a cell of the facet it was swept from.
  VX_MeshFilePlaces places;

 private:
  void ReadSection();
  // "line L of mesh file F" of the two-dimensional file (its foreign file when it was
  // converted); "mesh file F" when the line is not known.
  std::string Place(int32_t line) const;
  [[noreturn]] void CannotSweep(const VX_MeshFilePlaces::Entry& element, int code,
                                const char* why) const;
  template <class T>
  void CheckProperties(const VX_ElementArray<T>& array, const std::vector<int32_t>& lines,
                       int lowest) const;
  void SetUpLayers();
  void WriteNodes();
  int NextElementId();
  int FacetCode(int typeIndex) const;
  int Material(int material, int layer) const;
  int NodeId(int node) const;
  bool OnAxis(int node) const { return rotational && onAxis[static_cast<size_t>(node)] != 0; }

  void OrientFacet(int facet);
  void SplitAxisQuad(int facet);
  void ExtrudeFacet(int facet, int layer, int a, int b);
  bool ExtrudeAxisFacet(int facet, int code, int material, int a, int b);
  void ExtrudeLine(int line, int layer, int a, int b);
  void ExtrudePoint(int point, int layer, int a, int b);
  void WriteSurfaces();

  void WriteHead(int id, int code, int material);
  void WriteIds(const int* ids, int count);
  // Writes the entry under the next element id and returns the id.
  int WriteEntry(int code, int material, const int* ids, int count);
  // Writes the solid swept from facet and notes it in `places`.
  void WriteSolid(int facet, int code, int material, const int* ids, int count);

  VX_Geometry& geometry;
  const VX_GeometrySettings& tolerance;
  bool rotational = false;
  int nodeLayers = 0;
  int elementLayers = 0;
  bool closedRing = false;
  int largestElementId = 0;
  std::vector<uint8_t> onAxis;  // per two-dimensional node
  // Per facet of mesh2d: its id and line in the file (of the quadrilateral that a
  // triangle was split from).
  std::vector<VX_MeshFilePlaces::Entry> facetPlaces;
};

// Translates the two-dimensional file twoDimensionalName of the run directory, in the
// mesh unit of settings, into threeDimensionalName by the model geometry (its layer
// table for kind 4), with the geometric tolerance of the run. The file written is in
// metres: the mesh unit of settings becomes 0, so every mesh file read after it (the
// translated files among them) is read unscaled. wide: WIDE of the post-file card, the
// layout of the node lines written. origin: where the records of a converted
// two-dimensional file come from (null: none), for the messages of its reader. Returns the
// places of the three-dimensional mesh's elements in the two-dimensional file, which the
// mesh read from threeDimensionalName takes so that its stops name that file.
VX_MeshFilePlaces translate_2d_mesh_file(const char* twoDimensionalName,
                                         const char* threeDimensionalName,
                                         VX_MeshSettings& settings,
                                         const VX_GeometrySettings& tolerance, int wide,
                                         const VX_ConvertedMeshOrigin* origin = nullptr);
// Writes the node block of "deform_mesh" from the two-dimensional "deform_mesh2D"; sets
// the mesh unit of settings to 0 as translate_2d_mesh_file does.
void translate_2d_deformed_nodes(VX_MeshSettings& settings, const VX_GeometrySettings& tolerance,
                                 int wide, const VX_ConvertedMeshOrigin* origin = nullptr);
