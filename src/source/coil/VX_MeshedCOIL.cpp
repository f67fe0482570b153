/*
 * Models a coil as the hexahedra of a shared mesh that carry its property number, each with a
 * uniform current density along its parallel lateral edges. Setup loads the mesh if needed and
 * turns the matching elements into records and prepared faces, from which FieldsByMesh sums A and
 * B in closed form. The flux linkage and force integrals instead sample the elements numerically
 * through two integrands, and run after an integration record has been read. Post output takes its
 * ids from bases that number_coil_mesh sets, so numbering must come before elements or forces are
 * written.
 */
#include "source/coil/VX_MeshedCOIL.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/VX_FacetElementType.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_Integrator.h"

namespace {

// The coil mesh of the run and what the post files number it by.
struct CoilMeshState {
  // One mesh serves all meshed coils. The two bases hold the post-file counters as they stood
  // before this mesh was numbered, and are 0 until then.
  std::unique_ptr<VX_Mesh> mesh;
  bool meshedCoilRead = false;
  int nodeBase = 0;
  int elementBase = 0;
};
CoilMeshState coil_mesh_state;

constexpr int native_mesh_file = 2;
// Two unit vectors are parallel when their cross product is at most this long.
constexpr double parallel_limit = 0.001;

VX_3dVector unit(const VX_3dVector& v) {
  VX_3dVector u = v;
  vector_normalize(&u);
  return u;
}

VX_3dVector cross(const VX_3dVector& a, const VX_3dVector& b) {
  VX_3dVector c;
  vector_cross(&a, &b, &c);
  return c;
}

// For unit vectors the length of the cross product is the sine of the angle, so the limit is about
// 0.06 degrees. Opposite vectors pass as well.
bool parallel(const VX_3dVector& a, const VX_3dVector& b) {
  const VX_3dVector c = cross(a, b);
  return vector_length(&c) <= parallel_limit;
}

// Whether the quadrilateral face (p1, p2, p3, p4) is plane: its triangles (1, 2, 3) and
// (1, 3, 4) have parallel unit normals.
bool plane_face(const VX_3dPoint& p1, const VX_3dPoint& p2, const VX_3dPoint& p3,
                const VX_3dPoint& p4) {
  return parallel(unit(cross(p2 - p1, p3 - p1)), unit(cross(p3 - p1, p4 - p1)));
}

VX_3dPoint node_point(const VX_Mesh& mesh, int index) {
  const VX_Node& n = (*mesh.nodes)[index];
  return {n.x, n.y, n.z};
}

// The node lists of all solids lie in one flat array; the result points at this element's stretch
// of zero-based node indices and is valid while the mesh lives.
const int* solid_nodes(const VX_Mesh& mesh, int element) {
  const VX_SolidElementArray& solids = *mesh.solids;
  return solids.nodeList.Array() + solids[element].nodeStart;
}

// Reads "COIL_geom" into the shared coil mesh (converting a foreign file first).
void read_coil_mesh(const VX_MeshedCOIL::MeshFile& meshFile) {
  VX_ConvertedMeshOrigin origin;
  if (meshFile.format != native_mesh_file) {
    VX_CHECK(meshFile.conversion != nullptr);
    // The conversion is given the name that is opened below, and fills origin, which the reader
    // then receives.
    convert_mesh_file(*meshFile.conversion, "COIL_geom", origin);
  }
  auto file = std::make_unique<VX_TextFile>("COIL_geom");
  file->Open("r");
  auto mesh = std::make_unique<VX_Mesh>(-1);
  mesh->ReadFile(file.get(), meshFile.unit, 1, true, false, false, false, meshFile.deformation,
                 &origin);
  file->Close();
  // Stored after the file has been read and closed, so the shared state does not hold a half-read
  // mesh.
  coil_mesh_state.mesh = std::move(mesh);
}

// The J . A of another coil over one hexahedron, on the box [-0.5, 0.5]^2 x [0, 1] that
// the coil rules integrate over, mapped affinely onto the reference cube.
class JdotAIntegrand : public VX_Integrand {
 public:
  JdotAIntegrand(const VX_MeshedCOIL& coil, const VX_COIL* other)
      : VX_Integrand(1), coil(coil), other(other) {}
  const double* Value(const double* box) override {
    // Takes the box to [-1, 1]^3: the corner (-0.5, -0.5, 0) goes to (-1, -1, -1) and (0.5, 0.5,
    // 1) to (1, 1, 1).
    const double xi[3] = {2.0 * box[0], 2.0 * box[1], 2.0 * box[2] - 1.0};
    double jacobian = 0.0;
    const VX_3dPoint local = coil.MapPoint(record, xi, &jacobian);
    VX_3dPoint global;
    // Mesh points are in the coil's own coordinates, while the other coil is asked at global
    // points, so both the point and J are converted before the product.
    coil.Coordinate()->LocalToGlobalPoint(&global, &local);
    const VX_3dVector A = other->VectorPotentialAt(global);
    ++coil_flux_linkage_evaluations;
    const VX_3dVector J = coil.GlobalCurrentDensity(record);
    // The box has volume 1 against the cube's 8.
    values[0] = 8.0 * jacobian * vector_dot(&J, &A);
    return values.data();
  }

  int record = 0;

 private:
  const VX_MeshedCOIL& coil;
  const VX_COIL* other;
};

// The J x B force density of one hexahedron in the flux density of the solution, on the
// reference cube.
class JcrossBIntegrand : public VX_Integrand {
 public:
  JcrossBIntegrand(const VX_MeshedCOIL& coil, const VX_CoilForceField& field)
      : VX_Integrand(3), coil(coil), field(field) {}
  const double* Value(const double* xi) override {
    double jacobian = 0.0;
    const VX_3dPoint local = coil.MapPoint(record, xi, &jacobian);
    VX_3dPoint global;
    coil.Coordinate()->LocalToGlobalPoint(&global, &local);
    const VX_3dVector B = field.FluxDensityAt(global);
    ++coil_force_evaluations;
    const VX_3dVector J = coil.GlobalCurrentDensity(record);
    // The limits are those of the reference cube, so the Jacobian is the whole scale factor: a
    // unit cube has Jacobian 1/8 over a reference volume of 8.
    const VX_3dVector F = jacobian * cross(J, B);
    values[0] = F.x;
    values[1] = F.y;
    values[2] = F.z;
    return values.data();
  }

  int record = 0;

 private:
  const VX_MeshedCOIL& coil;
  const VX_CoilForceField& field;
};

}  // namespace

// Builds the frame of a face: origin at corner 0, s along the first edge, n from the first and
// last edges, t completing the right-handed set. Corners must run counter-clockwise seen from
// outside for n to point outwards. A 2 x 1 rectangle gets u = 0, 2, 2, 0 and v = 0, 0, 1, 1, and
// its second edge has length 1 and direction (0, 1).
CoilMeshFace prepare_coil_mesh_face(const VX_3dPoint* const* corners, int count) {
  VX_CHECK(count == 3 || count == 4);
  const auto zero_edge = [] {
    stop_run(1, StopLog::errors_and_check, "Edge of element is ZERO\n");
  };
  // Tested before any normalisation, since a zero edge has no direction.
  for (int j = 0; j < count; ++j) {
    const VX_3dVector edge = *corners[(j + 1) % count] - *corners[j];
    if (vector_dot(&edge, &edge) == 0.0) zero_edge();
  }
  CoilMeshFace f;
  f.corners = count;
  f.origin = *corners[0];
  f.s = unit(*corners[1] - f.origin);
  f.n = unit(cross(f.s, *corners[count - 1] - f.origin));
  f.t = cross(f.n, f.s);
  for (int j = 0; j < count; ++j) {
    const VX_3dVector r = *corners[j] - f.origin;
    f.u[j] = vector_dot(&f.s, &r);
    f.v[j] = vector_dot(&f.t, &r);
  }
  for (int j = 0; j < count; ++j) {
    const int k = (j + 1) % count;
    const double du = f.u[k] - f.u[j];
    const double dv = f.v[k] - f.v[j];
    const double e = std::sqrt(du * du + dv * dv);
    // The edges are measured again after projection into the plane of the frame. A corner slightly
    // off that plane can shorten its edges, and the divisions below need a nonzero length.
    if (e == 0.0) zero_edge();
    f.length[j] = e;
    f.tu[j] = du / e;
    f.tv[j] = dv / e;
  }
  return f;
}

// Gives the integral of 1 / distance over the face in d and the signed height of p above its plane
// in h, positive on the side n points to. The corners are shifted so that the foot of p in the
// plane is the origin, and d is then summed edge by edge.
void coil_mesh_face_integral(const CoilMeshFace& face, const VX_3dPoint& p, double* d, double* h) {
  const VX_3dVector r = p - face.origin;
  const double z = vector_dot(&face.n, &r);
  const double ps = vector_dot(&face.s, &r);
  const double pt = vector_dot(&face.t, &r);
  const double z2 = z * z;
  double x[4], y[4], distance[4];
  const int k = face.corners;
  for (int j = 0; j < k; ++j) {
    x[j] = face.u[j] - ps;
    y[j] = face.v[j] - pt;
    // Computed once per corner because two edges share it.
    distance[j] = std::sqrt(x[j] * x[j] + y[j] * y[j] + z2);
  }
  double sum = 0.0;
  for (int j = 0; j < k; ++j) {
    // The last edge closes the polygon back to corner 0.
    const int next = j + 1 == k ? 0 : j + 1;
    sum += polygon_edge_term(x[j], y[j], face.tu[j], face.tv[j], face.length[j], distance[j],
                             distance[next], z);
  }
  *d = sum;
  *h = z;
}

// Field of one polyhedron with uniform J, its faces prepared afresh on each call. nodes follows
// the numbering of the element type; a null A or B is skipped.
void polyhedron_field(const VX_SolidElementType& type, const VX_3dPoint* const* nodes,
                      const VX_3dVector& J, const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) {
  VX_3dVector N{0.0, 0.0, 0.0};
  double S = 0.0;
  for (int f = 0; f < type.num_faces; ++f) {
    const VX_3dPoint* corners[4];
    const int count = type.face_types[f]->NumNodes();
    // FaceNodeOutward counts nodes from 1, the array from 0.
    for (int i = 0; i < count; ++i) corners[i] = nodes[type.FaceNodeOutward(f, i) - 1];
    const CoilMeshFace face = prepare_coil_mesh_face(corners, count);
    double d, h;
    coil_mesh_face_integral(face, p, &d, &h);
    N = N + d * face.n;
    // The divergence theorem turns the volume integral of 1 / distance into -1/2 of the sum of h
    // d, and its gradient into minus the sum of d n. With mu0 / (4 pi) = 1e-7 this gives the
    // factor -5e-8 for A and 1e-7 J x N for B.
    S += h * d;
  }
  if (A) *A = (-5e-8 * S) * J;
  if (B) *B = 1e-7 * cross(J, N);
}

void VX_MeshedCOIL::Read(VX_TextFile* input) {
  echo_coil_card(input, "* MESH   * VARIABLE::CURRENT * MESH_ID *\n", "%s %lf %d");
  // Cleared first, so a card without a readable third field leaves 0, which is below the minimum
  // of 1 asked for next.
  meshId = 0;
  std::sscanf(CARD_INPUT.line, "%*s %lf %d", &current, &meshId);
  require_fields(input, {{3, meshId >= 1, "1 or more"}});
  coil_mesh_state.meshedCoilRead = true;
}

void VX_MeshedCOIL::ReadIntegration(VX_TextFile* input) {
  CoilIntegration record;
  ReadIntegrationRecord(&record, input, Settings());
  // Each hexahedron serves as one division, so a division count from the record is overridden.
  record.NDIV = 1;
  integration = std::make_unique<CoilIntegration>(record);
  contributes = false;
}

// Agrees with ForceIntegral, which writes three values per record and nothing without an
// integration record.
int VX_MeshedCOIL::NumDivisions() const { return integration ? Count() : 0; }

void VX_MeshedCOIL::Setup() {
  // The first coil set up loads the mesh; later ones reuse it.
  if (!coil_mesh_state.mesh) read_coil_mesh(meshFile);
  const VX_Mesh& mesh = *coil_mesh_state.mesh;
  const VX_SolidElementArray& solids = *mesh.solids;
  // Clearing both lists lets Setup run again without doubling the coil.
  records.clear();
  faces.clear();
  const HEXA_N8E12& hexa = *HEXA_N8E12::Instance();
  const PRISM_N6E9& prism = *PRISM_N6E9::Instance();
  for (int e = 0; e < solids.Count(); ++e) {
    if (solids[e].property != meshId) continue;
    if (solids[e].typeIndex != HEXA_N8E12::kRegistryIndex) {
      stop_run(999, StopLog::errors_and_check,
               "Error: Element in COIL mesh is not linear hexahedral. Job is stopped \n");
    }
    const int* list = solid_nodes(mesh, e);
    VX_3dPoint N[8];
    for (int k = 0; k < 8; ++k) N[k] = node_point(mesh, list[k]);
    // The lateral edges join bottom nodes 0 to 3 with top nodes 4 to 7. J runs along them, so they
    // must share one direction for it to be defined.
    const VX_3dVector a = unit(N[4] - N[0]);
    const VX_3dVector b = unit(N[5] - N[1]);
    const VX_3dVector c = unit(N[6] - N[2]);
    const VX_3dVector d = unit(N[7] - N[3]);
    if (!parallel(a, c) || !parallel(a, b) || !parallel(a, d)) {
      stop_runf(999, StopLog::errors_and_check,
                "Error: Element %d in COIL mesh has lateral edges that are not parallel: its "
                "current density is not defined. Job is stopped \n",
                solids[e].id);
    }
    Record r;
    r.element = e;
    // Testing bottom and top is enough: each side face lies between two parallel lateral edges and
    // is therefore plane.
    r.shape =
        plane_face(N[0], N[1], N[2], N[3]) && plane_face(N[4], N[5], N[6], N[7]) ? box : warped;
    // The section normal to the lateral edges, signed by the bottom face's order.
    const VX_3dVector& axis = a;
    const VX_3dVector side = N[1] - N[0];
    // Removing the part along the axis leaves u normal to it, so the section is measured square to
    // the current even when the bottom face is oblique.
    const VX_3dVector u = unit(side - vector_dot(&side, &axis) * axis);
    const VX_3dVector w = cross(axis, u);
    double pu[4], pw[4];
    for (int k = 1; k < 4; ++k) {
      const VX_3dVector q = N[k] - N[0];
      pu[k] = vector_dot(&u, &q);
      pw[k] = vector_dot(&w, &q);
    }
    // Shoelace formula with corner 0 at the origin and pw[1] = 0, because u lies along the first
    // side. A 2 x 1 section has pu = 2, 2, 0 and pw = 0, 1, 1 for corners 1 to 3, giving 0.5 (2 +
    // 2) = 2.
    const double area = 0.5 * ((pu[1] - pu[3]) * pw[2] + pu[2] * pw[3]);
    // With 10 A and an area of 2 the density is 5 along the axis. A bottom face ordered the other
    // way makes area and J negative, but the face normals and the Jacobian change sign too, so
    // their products with J still describe a current along the lateral edges.
    r.J = (current / area) * axis;
    r.firstFace = static_cast<int>(faces.size());
    // corners maps the node numbers of the given type to nodes of this hexahedron; the identity
    // for the hexahedron itself, six chosen nodes for a prism.
    const auto add_faces = [&](const VX_SolidElementType& type, const int* corners) {
      for (int f = 0; f < type.num_faces; ++f) {
        const VX_3dPoint* p[4];
        const int count = type.face_types[f]->NumNodes();
        for (int i = 0; i < count; ++i) p[i] = &N[corners[type.FaceNodeOutward(f, i) - 1]];
        faces.push_back(prepare_coil_mesh_face(p, count));
      }
    };
    if (r.shape == box) {
      static const int all[8] = {0, 1, 2, 3, 4, 5, 6, 7};
      add_faces(hexa, all);
    } else {
      // A warped bottom or top is split along the diagonals 0-2 and 4-6 into two prisms with plane
      // triangles. Their common face enters twice with opposite normals and cancels, so the sum is
      // that of the whole element.
      static const int first[6] = {0, 1, 2, 4, 5, 6};
      static const int second[6] = {0, 2, 3, 4, 6, 7};
      add_faces(prism, first);
      add_faces(prism, second);
    }
    r.faceCount = static_cast<int>(faces.size()) - r.firstFace;
    records.push_back(r);
  }
}

// Works in the mesh's coordinates: p must be given in them, and A and B come out in them. The sums
// per record are those of polyhedron_field, taken from the faces stored by Setup.
void VX_MeshedCOIL::FieldsByMesh(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  VX_3dVector sumA{0.0, 0.0, 0.0};
  VX_3dVector sumB{0.0, 0.0, 0.0};
  // Runs on through all records without being reset, which relies on Setup appending faces in
  // record order.
  const CoilMeshFace* face = faces.data();
  for (const Record& r : records) {
    VX_3dVector N{0.0, 0.0, 0.0};
    double S = 0.0;
    for (int f = 0; f < r.faceCount; ++f, ++face) {
      double d, h;
      coil_mesh_face_integral(*face, p, &d, &h);
      N = N + d * face->n;
      S += h * d;
    }
    sumA = sumA + (-5e-8 * S) * r.J;
    sumB = sumB + 1e-7 * cross(r.J, N);
  }
  if (A) *A = sumA;
  if (B) *B = sumB;
}

// Expresses J on the global axes; a direction needs no shift of origin.
VX_3dVector VX_MeshedCOIL::GlobalCurrentDensity(int r) const {
  const VX_3dVector& J = Item(r).J;
  return J.x * coordinate->ex + J.y * coordinate->ey + J.z * coordinate->ez;
}

// Evaluates the trilinear map of one record at xi, giving the point in mesh coordinates and the
// Jacobian determinant. The nodes are read from the shared mesh, which must still be loaded.
VX_3dPoint VX_MeshedCOIL::MapPoint(int r, const double* xi, double* jacobian) const {
  const VX_Mesh& mesh = *coil_mesh_state.mesh;
  const int* list = solid_nodes(mesh, Item(r).element);
  const HEXA_N8E12& hexa = *HEXA_N8E12::Instance();
  double shape[8], derivative[24];
  hexa.ShapeFunctions(xi[0], xi[1], xi[2], shape);
  hexa.ShapeDerivatives(xi[0], xi[1], xi[2], derivative);
  VX_3dPoint x{0.0, 0.0, 0.0};
  VX_3dVector g[3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  for (int k = 0; k < 8; ++k) {
    const VX_3dPoint q = node_point(mesh, list[k]);
    x = x + shape[k] * q;
    for (int m = 0; m < 3; ++m) g[m] = g[m] + derivative[3 * k + m] * q;
  }
  // The three tangents dx/dxi form the determinant as a triple product, signed by the node order.
  const VX_3dVector c = cross(g[1], g[2]);
  *jacobian = vector_dot(&g[0], &c);
  return x;
}

// Sums the volume integral of J . A over the records. The integrand keeps references to this coil
// and the other one, so both must outlive the call.
double VX_MeshedCOIL::JdotAIntegral(const VX_COIL* other) const {
  if (!integration || records.empty()) return 0.0;
  JdotAIntegrand integrand(*this, other);
  const std::unique_ptr<VX_Integrator> integrator = FluxLinkageIntegrator(&integrand);
  static const double limits[6] = {-0.5, 0.5, -0.5, 0.5, 0.0, 1.0};
  double sum = 0.0;
  // The loop counter is the integrand's own record, so one integrator serves all elements without
  // being rebuilt.
  for (integrand.record = 0; integrand.record < Count(); ++integrand.record) {
    sum += integrator->Integrate(limits)[0];
  }
  return sum;
}

// Writes three components per record and returns the position after the last one, so calls for
// several coils can fill one array in turn. With no integration record or no elements, out comes
// back unchanged.
double* VX_MeshedCOIL::ForceIntegral(double amplitude, const VX_CoilForceField& field,
                                     double* out) const {
  if (!integration || records.empty()) return out;
  JcrossBIntegrand integrand(*this, field);
  const std::unique_ptr<VX_Integrator> integrator = ForceIntegrator(&integrand);
  static const double limits[6] = {-1.0, 1.0, -1.0, 1.0, -1.0, 1.0};
  for (integrand.record = 0; integrand.record < Count(); ++integrand.record) {
    const double* F = integrator->Integrate(limits);
    for (int i = 0; i < 3; ++i) *out++ = amplitude * F[i];
  }
  return out;
}

// Reads the forces in the order ForceIntegral wrote them and leaves *force behind this coil's
// values for the next reader.
void VX_MeshedCOIL::WriteForces(VX_PostFileType& writer, FILE* file, const double** force,
                                int*) const {
  if (!integration) return;
  for (const Record& r : records) {
    const double* F = *force;
    const double values[4] = {F[0], F[1], F[2], std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2])};
    // Elements with zero force are left out of the output, but the pointer below still moves past
    // them; otherwise later elements would get the wrong values.
    if (values[3] != 0.0) {
      writer.WriteElementValues(file, coil_mesh_element_id(r.element), 4, values, 8);
    }
    *force += 3;
  }
}

// Writes just this coil's elements. Their node ids refer to the nodes written by write_COIL_mesh,
// so both must use the same numbering.
void VX_MeshedCOIL::WriteVisualMesh(FILE* file, VX_PostFileType& writer, bool writeCells, bool, int,
                                    int*, int*) const {
  if (!writeCells) return;
  const VX_Mesh& mesh = *coil_mesh_state.mesh;
  writer.BeginElementBlock(file);
  for (const Record& r : records) {
    const int* list = solid_nodes(mesh, r.element);
    int ids[8];
    for (int k = 0; k < 8; ++k) ids[k] = coil_mesh_node_id(list[k]);
    writer.WriteSolidElement(file, coil_mesh_element_id(r.element), HEXA_N8E12::Instance(), ids,
                             meshId, 0.0, 124);
  }
  writer.EndNodeBlock(file);
}

// Null until a Setup has loaded the mesh, and again after release_coil_mesh.
const VX_Mesh* coil_mesh() { return coil_mesh_state.mesh.get(); }

// True from the reading of the card, which comes before the mesh is loaded.
bool meshed_coil_read() { return coil_mesh_state.meshedCoilRead; }

// Resets the flag and the bases along with the mesh, so a later Setup reads the file again.
// Existing records keep element indices into the released mesh; the stored faces and J do not
// depend on it.
void release_coil_mesh() { coil_mesh_state = CoilMeshState(); }

// Reserves ids for the whole mesh, including elements that no coil uses. With *nodeCounter at 100
// and 8 nodes, the ids are 101 to 108 and the counter ends at 108. Without a mesh the counters
// stay as they are.
void number_coil_mesh(int* property, int* nodeCounter, int* cellCounter) {
  const VX_Mesh* mesh = coil_mesh_state.mesh.get();
  if (!mesh) return;
  coil_mesh_state.nodeBase = *nodeCounter;
  coil_mesh_state.elementBase = *cellCounter;
  *nodeCounter += mesh->nodes->Count();
  *cellCounter += mesh->solids->Count();
  const VX_SolidElementArray& solids = *mesh->solids;
  // Raises the caller's value to the largest property number in the mesh and never lowers it.
  for (int e = 0; e < solids.Count(); ++e) *property = std::max(*property, solids[e].property);
}

int coil_mesh_node_id(int node) { return coil_mesh_state.nodeBase + 1 + node; }

int coil_mesh_element_id(int element) { return coil_mesh_state.elementBase + 1 + element; }

// Numbers the mesh before writing, because the node ids need the new base. It moves the counters
// forward, so a second call gives the mesh new ids.
void write_COIL_mesh(FILE* file, VX_PostFileType& writer, bool writeElements, bool writeNodes,
                     int* property, int* nodeCounter, int* cellCounter) {
  const VX_Mesh* mesh = coil_mesh_state.mesh.get();
  if (!mesh) return;
  number_coil_mesh(property, nodeCounter, cellCounter);
  if (writeNodes) {
    writer.BeginNodeBlock(file);
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      const VX_Node& n = (*mesh->nodes)[k];
      const double xyz[3] = {n.x, n.y, n.z};
      writer.WriteNode(file, coil_mesh_node_id(k), xyz);
    }
    writer.EndNodeBlock(file);
  }
  // Steps past the largest property number found so far.
  if (writeElements) ++*property;
}
