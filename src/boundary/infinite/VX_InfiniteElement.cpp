/*
 * Extends the field beyond the outer facets of a mesh along rays from a pole, a facet point p
 * being carried to O + t (p - O) with t >= 1. The unknowns live on mesh edges: AddUnknowns
 * reserves them, FacetRows maps a facet's local rows to their positions, and the profile, the
 * assembly and the field evaluation all go through that map. Assembly makes a round trip through a
 * file, one packed matrix per facet, written by WriteElementMatrixRecords and added to the global
 * matrix by AssembleMatrix. For output, NumberOutputNodes numbers layers of extra nodes and
 * elements, AddLayerFields sums field values on them and WriteOutputValues averages and writes
 * them. The free functions at the end find the infinite boundary of a mesh or a process and do
 * nothing when there is none.
 */
#include "boundary/infinite/VX_InfiniteElement.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "boundary/cards/VX_BoundaryFacets.h"
#include "boundary/infinite/VX_InfiniteElementRadial.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/VX_FacetElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_PutGetIndices.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "matrix/vector/VX_Vector.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/gen/VX_Geometry.h"
#include "potential/VX_MeshPotentials.h"

namespace {

// The largest id of the mesh's nodes and of its elements (solids, facets, lines); 0 for
// none.
int largest_node_id(const VX_Mesh& mesh) {
  int largest = 0;
  for (int i = 0; i < mesh.nodes->Count(); ++i) largest = std::max(largest, (*mesh.nodes)[i].id);
  return largest;
}

// Takes the largest id found so far and returns it unchanged for an empty array, so calls can be
// nested to cover several arrays.
template <class Array>
int largest_id(const Array& elements, int largest) {
  for (int e = 0; e < elements.Count(); ++e) largest = std::max(largest, elements[e].id);
  return largest;
}

[[noreturn]] void bad_record(const VX_BinaryFile* file, const char* what) {
  stop_runf(1, StopLog::errors, "*** Bad infinite-element record in file %s: %s ***\n",
            file->Name().c_str(), what);
}

// The ids of an edge's endpoints, the lesser first: the key by which two domains holding
// the edge order what it carries.
std::pair<int, int> edge_key(const VX_Mesh& mesh, int edge) {
  const VX_EdgeElement& e = (*mesh.edges)[edge];
  const int a = (*mesh.nodes)[e.startNode].id, b = (*mesh.nodes)[e.endNode].id;
  return a < b ? std::make_pair(a, b) : std::make_pair(b, a);
}

// The lesser-id endpoint of an edge, then the other.
std::pair<int, int> endpoints_by_id(const VX_Mesh& mesh, int edge) {
  const VX_EdgeElement& e = (*mesh.edges)[edge];
  const bool startFirst = (*mesh.nodes)[e.startNode].id < (*mesh.nodes)[e.endNode].id;
  return startFirst ? std::make_pair(e.startNode, e.endNode)
                    : std::make_pair(e.endNode, e.startNode);
}

// The pole vector r = p - O of the facet point whose shape functions N and derivatives
// dN are given, and its tangents r_xi, r_eta.
void pole_frame(const VX_SolidFacetRef& face, const double* N, const double* dN,
                const VX_3dPoint& pole, VX_3dVector* r, VX_3dVector* rx, VX_3dVector* ry) {
  *r = *rx = *ry = {0.0, 0.0, 0.0};
  // dN holds the derivatives in pairs, dN[2k] for xi and dN[2k + 1] for eta. The pole is a
  // constant, so it is subtracted from r alone and not from the tangents.
  for (int k = 0; k < face.Type()->NumNodes(); ++k) {
    const VX_Node& node = *face.Node(k);
    const VX_3dVector x = {node.x, node.y, node.z};
    *r = *r + N[k] * x;
    *rx = *rx + dN[2 * k] * x;
    *ry = *ry + dN[2 * k + 1] * x;
  }
  *r = *r - pole;
}

// Whether (xi, eta) lies on the reference face, within a relative margin.
bool on_reference_face(const VX_FacetElementType* type, double xi, double eta) {
  constexpr double margin = 1e-9;
  // A four-sided face is the square from -1 to 1 in both directions, a triangle the region xi, eta
  // >= 0 with xi + eta <= 1. The margin lets a point on an edge common to two facets be found from
  // both despite rounding.
  if (type->NumSides() == 4) return std::fabs(xi) <= 1.0 + margin && std::fabs(eta) <= 1.0 + margin;
  return xi >= -margin && eta >= -margin && xi + eta <= 1.0 + margin;
}

}  // namespace

bool VX_InfiniteElementBase::IsBoundaryFacet(const VX_SolidFacetRef& face, int facet) {
  VX_FarBoundary::IsBoundaryFacet(face, facet);
  // The place of a face in facets is the facet number f used by the other methods, and f + 1 is
  // its number in the matrix file.
  Keep(face, facet);
  return true;
}

// Stops the job when a facet's tangent plane passes within the tolerance of the pole, since the
// mapping's Jacobian vanishes there and later steps divide by it. The absolute value makes the
// test independent of which way the normal points.
void VX_InfiniteElementBase::CheckFacetsFaceThePole() const {
  constexpr int maxNodes = VX_InfiniteFacetMatrices::maxNodes;
  const double tolerance = geometry.distanceJudge;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    const VX_FacetElementType* type = face.Type();
    VX_CHECK(type->NumNodes() <= maxNodes);
    double N[maxNodes], dN[2 * maxNodes];
    // k = -1 stands for the face centre, the other values for its corners.
    for (int k = -1; k < type->NumSides(); ++k) {
      const double* q = k < 0 ? type->centre : type->NodeCoordinates(k);
      type->ShapeFunctions(q[0], q[1], N);
      type->ShapeDerivatives(q[0], q[1], dN);
      VX_3dVector r, rx, ry, normal;
      pole_frame(face, N, dN, parameters.pole, &r, &rx, &ry);
      vector_cross(&rx, &ry, &normal);
      const double area = std::sqrt(vector_dot(&normal, &normal));
      // Dividing the product by area would give the distance from the pole to the tangent plane: a
      // product of 6 with an area of 2 means a distance of 3. Multiplying the tolerance instead
      // avoids a division, and a degenerate face with zero area fails the test and stops the job.
      if (std::fabs(vector_dot(&normal, &r)) > tolerance * area) continue;
      const VX_SolidElement& solid = (*mesh->solids)[face.index];
      stop_runf(1, StopLog::errors_and_check,
                "**** Infinite elements: the outer face %d of element %d is seen edge-on from "
                "the pole (%g, %g, %g) at the centre of the model; the model's outer surface "
                "must face away from its centre. Job stops. ****\n",
                face.face + 1, solid.id, parameters.pole.x, parameters.pole.y,
                parameters.pole.z);
    }
  }
}

// For the box (0, 0, 0) to (2, 2, 2) the start is (1, 1, 1). A plane z = 0 moves it to (1, 1, 0).
// A second plane through the origin with normal (1, 0, 1) leaves w = (1, 0, 0) and miss = -1,
// which gives (0, 1, 0), a point on both planes. Without planes the pole is the centre of the box.
VX_3dPoint infinite_element_pole(const VX_3dPoint& low, const VX_3dPoint& high,
                                 const std::vector<const VX_PlaneSurface*>& planes) {
  // The point of the planes' intersection nearest the centre: each plane moves the point
  // along the part of its normal that is orthogonal to the normals before it, so it
  // stays on the planes already met. A plane parallel to that intersection adds nothing.
  VX_3dPoint pole = 0.5 * (low + high);
  std::vector<VX_3dVector> basis;
  for (const VX_PlaneSurface* plane : planes) {
    const VX_3dVector& n = plane->zAxis;
    VX_3dVector w = n;
    for (const VX_3dVector& u : basis) w = w - vector_dot(&n, &u) * u;
    const double w2 = vector_dot(&w, &w);
    // A normal already spanned by the earlier ones leaves almost nothing in w; skipping it also
    // keeps the divisions by w2 below sound.
    if (w2 < 1e-12) continue;
    // n . w equals w2, so adding (miss / w2) w changes n . pole by exactly miss.
    const double miss = vector_dot(&n, &plane->origin) - vector_dot(&n, &pole);
    pole = pole + (miss / w2) * w;
    basis.push_back((1.0 / std::sqrt(w2)) * w);
  }
  return pole;
}

// t = 1 gives p itself. With the pole at the origin, p = (1, 2, 0) and t = 3 give (3, 6, 0).
VX_3dPoint VX_InfiniteElementBase::RadialPoint(const VX_3dPoint& p, double t) const {
  return parameters.pole + t * (p - parameters.pole);
}

VX_3dPoint VX_InfiniteElementBase::MapPoint(const VX_SolidFacetRef& face, double xi, double eta,
                                            double t) {
  VX_3dVector t1, t2;
  VX_3dPoint p;
  // The tangents are by-products here. The call also overwrites the shared shape-function buffers
  // of the far boundary.
  FacetGeometry(face, xi, eta, &t1, &t2, &p);
  return RadialPoint(p, t);
}

// Divides the facet tangents by t. MappingOperation multiplies them by t^2 to reach the true
// tangents t r_xi and t r_eta, so the two methods have to change together. t must not be zero.
void VX_InfiniteElementBase::ScaleJacobian(double t, VX_3dVector* t1, VX_3dVector* t2) {
  *t1 = (1.0 / t) * *t1;
  *t2 = (1.0 / t) * *t2;
}

// Gives the tangents scaled by ScaleJacobian, but the pole vector p - O unscaled: it is the
// derivative of the mapped point with respect to t and does not depend on t.
void VX_InfiniteElementBase::MappingJacobian(const VX_SolidFacetRef& face, double xi, double eta,
                                             double t, VX_3dVector* t1, VX_3dVector* t2,
                                             VX_3dVector* poleVector) {
  VX_3dPoint p;
  FacetGeometry(face, xi, eta, t1, t2, &p);
  ScaleJacobian(t, t1, t2);
  *poleVector = p - parameters.pole;
}

// The number of local rows of facet f: one group of order rows per edge and, with node unknowns,
// one per node. A quadrilateral of order 3 has 3 * (4 + 4) = 24 rows with them and 12 without.
int VX_InfiniteElementBase::ElementSize(int f) const {
  const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
  const VX_FacetElementType* type = face.Type();
  return parameters.order * (type->NumEdges() + (parameters.nodeUnknowns ? type->NumNodes() : 0));
}

// Chooses for each node of the kept facets one edge that carries the node's unknowns, the touching
// facet edge with the least edge_key. A node with id 5 on edges (5, 9), (2, 5) and (5, 7) goes to
// (2, 5). The choice rests on node ids, so neither the order of the facets nor the direction of an
// edge changes it. Nodes off the boundary keep -1.
void VX_InfiniteElementBase::FindNodeHosts() {
  nodeHost.assign(static_cast<size_t>(mesh->nodes->Count()), -1);
  const VX_EdgeElementArray& edges = *mesh->edges;
  // h < 0 is tested first, so edge_key is not asked for the edge -1 of a node that has no host
  // yet.
  auto better = [&](int e, int h) { return h < 0 || edge_key(*mesh, e) < edge_key(*mesh, h); };
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    for (int i = 0; i < face.Type()->NumEdges(); ++i) {
      const int e = face_edge(mesh, face, i);
      for (const int node : {edges[e].startNode, edges[e].endNode}) {
        int& host = nodeHost[static_cast<size_t>(node)];
        if (better(e, host)) host = e;
      }
    }
  }
}

// The place of a hosted node's first unknown among the variables of its edge. The edge's own
// unknowns come first, then those of the lesser-id endpoint, then those of the other, each block
// only if hosted. For order 3 the lesser node starts at 3; the greater one starts at 6 if the edge
// hosts both, else at 3. The edge must be the host of node.
int VX_InfiniteElementBase::HostedOffset(int edge, int node) const {
  const std::pair<int, int> ends = endpoints_by_id(*mesh, edge);
  const bool hostsLesser = nodeHost[static_cast<size_t>(ends.first)] == edge;
  return parameters.order * (node == ends.second && hostsLesser ? 2 : 1);
}

void VX_InfiniteElementBase::AddUnknowns(VX_MeshPotentials& potentials) {
  const int n = parameters.order;
  std::vector<int> count(static_cast<size_t>(mesh->edges->Count()), 0);
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    const VX_FacetElementType* type = face.Type();
    // Only faces with nodes at their corners and none elsewhere are accepted.
    VX_CHECK(type->NumNodes() == type->NumSides());
    // Assigned and not added, because an edge between two facets is met twice but carries its own
    // unknowns once.
    for (int i = 0; i < type->NumEdges(); ++i)
      count[static_cast<size_t>(face_edge(mesh, face, i))] = n;
  }
  FindNodeHosts();
  if (parameters.nodeUnknowns) {
    // Here the counts do add up: an edge that hosts both its endpoints at order 2 ends with 2 + 2
    // + 2 = 6 variables, in the layout that HostedOffset expects.
    for (const int host : nodeHost) {
      if (host >= 0) count[static_cast<size_t>(host)] += n;
    }
  }
  for (size_t e = 0; e < count.size(); ++e) {
    // Edges that need no more than one variable are left as they are, so at order 1 without node
    // unknowns no call is made.
    if (count[e] > 1) potentials.SetEdgeNumVariables(static_cast<int>(e), count[e]);
  }
}

// Fills one row per local unknown: order rows for each edge in the face's edge order, then order
// rows for each node. The packed matrices and the coefficients read by FieldValueAt follow this
// same order. rows must have room for ElementSize(f) entries; the number filled is returned.
int VX_InfiniteElementBase::FacetRows(int f, VX_MeshPotentials& potentials, VX_InfiniteRow* rows) {
  // The hosts are computed on demand, for a boundary on which AddUnknowns has not run.
  if (nodeHost.empty()) FindNodeHosts();
  const int n = parameters.order;
  const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
  const VX_FacetElementType* type = face.Type();
  const int edges = type->NumEdges();
  int r = 0;
  for (int i = 0; i < edges; ++i) {
    const int e = face_edge(mesh, face, i);
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    // The entries of edge_table count nodes from 1, hence the - 1.
    const int a = face.NodeIndex(type->edge_table[i][0] - 1);
    const int b = face.NodeIndex(type->edge_table[i][1] - 1);
    VX_CHECK((a == edge.startNode && b == edge.endNode) ||
             (a == edge.endNode && b == edge.startNode));
    // The unknown belongs to the mesh edge, which may run against the direction the face gives it;
    // the sign turns the mesh value into the face's local one.
    const double sign = a == edge.startNode ? 1.0 : -1.0;
    int count = 0;
    const VARIABLE* v = potentials.EdgePotential(e).Variables(count);
    for (int u = 0; u < n; ++u, ++r) {
      // Position -1 marks an unknown that the edge does not hold; the callers leave such rows out
      // or take their value as zero. Only the first variable brings its own coefficient into the
      // sign, while the later ones carry the direction alone.
      rows[r].position = u < count ? v[u].position : -1;
      rows[r].sign = u == 0 && count > 0 ? sign * v[0].coefficient : sign;
    }
  }
  if (!parameters.nodeUnknowns) return r;
  for (int k = 0; k < type->NumNodes(); ++k) {
    const int node = face.NodeIndex(k);
    const int host = nodeHost[static_cast<size_t>(node)];
    VX_CHECK(host >= 0);
    // The node's unknowns sit behind the host edge's own, so the variables are read from this
    // offset on. A node has no direction, and its sign stays 1.
    const int offset = HostedOffset(host, node);
    int count = 0;
    const VARIABLE* v = potentials.EdgePotential(host).Variables(count);
    for (int u = 0; u < n; ++u, ++r) {
      rows[r].position = offset + u < count ? v[offset + u].position : -1;
      rows[r].sign = 1.0;
    }
  }
  return r;
}

// Writes order entries to out, with -1 passed to signed_index for each unknown that the edge
// lacks. The caller gives the direction through positive instead of having it taken from a face.
void VX_InfiniteElementBase::SharedEdgeVariables(int edge, bool positive,
                                                 VX_MeshPotentials& potentials, SIGNED_INDEX* out) {
  int count = 0;
  const VARIABLE* v = potentials.EdgePotential(edge).Variables(count);
  for (int u = 0; u < parameters.order; ++u) {
    out[u] = signed_index(u < count ? v[u].position : -1, positive);
  }
}

// Writes order positions to out, all of them -1 when node unknowns are off or the node lies on no
// kept facet.
void VX_InfiniteElementBase::SharedNodeVariables(int node, VX_MeshPotentials& potentials,
                                                 int32_t* out) {
  if (nodeHost.empty()) FindNodeHosts();
  const int host = parameters.nodeUnknowns ? nodeHost[static_cast<size_t>(node)] : -1;
  int count = 0;
  const VARIABLE* v = host >= 0 ? potentials.EdgePotential(host).Variables(count) : nullptr;
  const int offset = host >= 0 ? HostedOffset(host, node) : 0;
  // Without a host, count stays 0 and the test fails before the null v is read.
  for (int u = 0; u < parameters.order; ++u) {
    out[u] = offset + u < count ? v[offset + u].position : -1;
  }
}

// Connects all unknowns of a facet with one another, as its matrix is full. The rows must already
// have their positions, since those with a negative one are left out.
void VX_InfiniteElementBase::MakeElementProfile(VX_MeshPotentials& potentials,
                                                VX_PotentialConnection& connection) {
  std::vector<VX_InfiniteRow> rows;
  IndexList list;
  for (int f = 0; f < facets.Count(); ++f) {
    rows.resize(static_cast<size_t>(ElementSize(f)));
    const int m = FacetRows(f, potentials, rows.data());
    list.Clear();
    for (int r = 0; r < m; ++r) {
      const int position = rows[static_cast<size_t>(r)].position;
      // The list takes positions counted from 1, while the rows count from 0.
      if (position >= 0) list.Append(position + 1);
    }
    list.AddConnections(connection);
  }
}

void VX_InfiniteElementBase::WriteElementMatrices(VX_BinaryFile* file) const {
  // The integrand is set by InfiniteCondition, and only if that has a source of integrands.
  VX_CHECK_MSG(integrand != nullptr, "integrand");
  WriteElementMatrixRecords(file, *integrand);
}

// Adds the facet matrices of the file to the global matrix. The file holds only values in local
// row order; signs and positions are worked out again from the potentials for each record, so
// facets, order and node unknowns must be the same as when it was written.
void VX_InfiniteElementBase::AssembleMatrix(VX_BinaryFile* file, VX_MeshPotentials& potentials,
                                            VX_BlockSymmetricMatrix<double>& matrix) {
  std::vector<VX_InfiniteRow> rows;
  ReadElementMatrixRecords(file, [&](int f, const double* packed) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    const VX_FacetElementType* type = face.Type();
    // Each group is one edge or one node with order rows: 8 groups at order 3 make 24 rows.
    const int groups = type->NumEdges() + (parameters.nodeUnknowns ? type->NumNodes() : 0);
    rows.resize(static_cast<size_t>(ElementSize(f)));
    FacetRows(f, potentials, rows.data());
    for_each_packed_entry(parameters.order, groups, [&](int i, int r, int c) {
      const VX_InfiniteRow& a = rows[static_cast<size_t>(r)];
      const VX_InfiniteRow& b = rows[static_cast<size_t>(c)];
      // A row without a position contributes nothing, which amounts to holding its unknown at
      // zero.
      if (a.position < 0 || b.position < 0 || packed[i] == 0.0) return;
      // The sign of each row enters once, so two reversed edges cancel and a diagonal entry keeps
      // its sign.
      double value = a.sign * b.sign * packed[i];
      // The symmetric matrix stores a pair once: two rows on one unknown add both halves.
      if (r != c && a.position == b.position) value *= 2.0;
      matrix.Add(a.position, b.position, value);
    });
  });
}

// One record per facet: its number from 1, the count of values and the packed triangle of its
// symmetric matrix. For 24 rows that is 24 * 25 / 2 = 300 values. The end mark -1 cannot be taken
// for a facet number.
void VX_InfiniteElementBase::WriteElementMatrixRecords(VX_BinaryFile* file,
                                                       VX_InfiniteFacetIntegrand& integrand) const {
  std::vector<double> packed;
  VX_InfiniteFacetMatrices matrices;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].facet, facets[f].face, mesh);
    const VX_FacetElementType* type = face.Type();
    const int m = ElementSize(f);
    packed.assign(static_cast<size_t>(m) * (m + 1) / 2, 0.0);
    // The integrand adds to the matrices point by point, so the sums of the previous facet have to
    // be cleared first.
    matrices.Zero();
    integrand.Integrate(face, &matrices);
    // The integrand covers the facet surface only; the radial functions up to order are combined
    // with its sums here.
    infinite_element_matrix(matrices, parameters.order, type->NumEdges(),
                            parameters.nodeUnknowns ? type->NumNodes() : 0, packed.data());
    file->WriteIndexedDoubles(f + 1, static_cast<int32_t>(packed.size()), packed.data());
  }
  file->WriteInt(-1);
}

// Calls visit with the facet number from 0 and its packed values, up to the end mark. The values
// sit in a buffer that the next record overwrites, so visit must not keep the pointer.
void VX_InfiniteElementBase::ReadElementMatrixRecords(
    VX_BinaryFile* file, const std::function<void(int, const double*)>& visit) const {
  std::vector<double> packed;
  for (;;) {
    int32_t head[2] = {0, 0};
    if (std::fread(head, sizeof(int32_t), 1, file->Stream()) != 1) {
      bad_record(file, "the end mark -1 is missing");
    }
    // The end mark stands alone, so it is tested before a count is read.
    if (head[0] == -1) return;
    if (head[0] < 1 || head[0] > facets.Count()) bad_record(file, "no such facet");
    if (std::fread(head + 1, sizeof(int32_t), 1, file->Stream()) != 1) {
      bad_record(file, "the count is missing");
    }
    const int f = head[0] - 1;
    const int m = ElementSize(f);
    // The count must be the one that this facet's size gives. The check comes before the resize,
    // so a damaged number does not set the size of the buffer, and a file written with another
    // order is refused.
    if (head[1] != m * (m + 1) / 2) bad_record(file, "the count is not the facet's");
    packed.resize(static_cast<size_t>(head[1]));
    if (std::fread(packed.data(), sizeof(double), packed.size(), file->Stream()) != packed.size()) {
      bad_record(file, "the values are cut short");
    }
    visit(f, packed.data());
  }
}

// Collects the facet's local coefficients in the row order of FacetRows, with the edge and node
// signs applied. Rows without a position give 0. coefficients needs ElementSize(f) entries.
void VX_InfiniteElementBase::FacetFieldOperation(int f, VX_MeshPotentials& potentials,
                                                 const VX_Vector<double>& values,
                                                 double* coefficients) {
  std::vector<VX_InfiniteRow> rows(static_cast<size_t>(ElementSize(f)));
  const int m = FacetRows(f, potentials, rows.data());
  for (int r = 0; r < m; ++r) {
    const VX_InfiniteRow& row = rows[static_cast<size_t>(r)];
    coefficients[r] = row.position < 0 ? 0.0 : row.sign * values.Get(row.position);
  }
}

// Evaluates the curl of the expansion at (xi, eta, t). An edge function has the covariant
// components g(t) W_i along xi and eta, and a node function the single component g(t) N_k / t
// along t. X collects the curl's reference components, and MappingOperation turns them into a
// vector in space.
VX_3dVector VX_InfiniteElementBase::FieldValueAt(const VX_SolidFacetRef& face, double xi,
                                                 double eta, double t, const double* coefficients) {
  constexpr int maxEdges = VX_InfiniteFacetMatrices::maxEdges;
  constexpr int maxNodes = VX_InfiniteFacetMatrices::maxNodes;
  const VX_FacetElementType* type = face.Type();
  const int edges = type->NumEdges(), nodes = type->NumNodes(), n = parameters.order;
  VX_CHECK(nodes <= maxNodes && edges <= maxEdges && t > 0.0);
  double N[maxNodes], dN[2 * maxNodes], W[2 * maxEdges], C[maxEdges];
  type->ShapeFunctions(xi, eta, N);
  type->ShapeDerivatives(xi, eta, dN);
  type->EdgeFunctions(xi, eta, W);
  type->EdgeCurls(xi, eta, C);
  // The curl times J along e1, e2, e3: (d_eta A_t - d_t A_eta, d_t A_xi - d_xi A_t,
  // d_xi A_eta - d_eta A_xi) for the covariant components A_xi, A_eta, A_t.
  double X[3] = {0.0, 0.0, 0.0};
  const double g0 = infinite_radial::radial_function(0, t);
  const double dg0 = infinite_radial::radial_derivative(0, t);
  // c runs through the coefficients without an index, so the loops must visit edges and nodes in
  // exactly the order in which FacetRows made the rows.
  const double* c = coefficients;
  for (int i = 0; i < edges; ++i) {
    for (int u = 0; u < n; ++u) {
      const double a = *c++;
      double g = infinite_radial::radial_function(u, t),
             dg = infinite_radial::radial_derivative(u, t);
      // Beyond the first, an edge uses the difference g_u - g_0 as its radial function. The node
      // terms below use g_u as it is.
      if (u > 0) {
        g -= g0;
        dg -= dg0;
      }
      X[0] -= a * dg * W[2 * i + 1];
      X[1] += a * dg * W[2 * i];
      X[2] += a * g * C[i];
    }
  }
  // The node component points along t, and the third component of the curl has no part in it, so
  // only X[0] and X[1] change.
  for (int k = 0; parameters.nodeUnknowns && k < nodes; ++k) {
    for (int u = 0; u < n; ++u) {
      const double h = *c++ * infinite_radial::radial_function(u, t) / t;
      X[0] += h * dN[2 * k + 1];
      X[1] -= h * dN[2 * k];
    }
  }
  return MappingOperation(face, xi, eta, t, X);
}

// Turns reference components X, which already contain the factor J, into a vector in space: (X0 e1
// + X1 e2 + X2 r) / J, where e1, e2 and r are the derivatives of the mapped point by xi, eta and
// t.
VX_3dVector VX_InfiniteElementBase::MappingOperation(const VX_SolidFacetRef& face, double xi,
                                                     double eta, double t, const double X[3]) {
  VX_3dVector t1, t2, r;
  MappingJacobian(face, xi, eta, t, &t1, &t2, &r);
  // The scaled tangents are r_xi / t and r_eta / t: e1 = t^2 t1, e2 = t^2 t2.
  const double t2sq = t * t;
  const VX_3dVector e1 = t2sq * t1, e2 = t2sq * t2;
  VX_3dVector c;
  vector_cross(&e2, &r, &c);
  // J grows with t^2, because e1 and e2 each grow with t while r stays fixed: at t = 2 it is four
  // times its value on the facet.
  const double J = vector_dot(&e1, &c);
  VX_CHECK_MSG(J != 0.0, "a facet seen edge-on from the pole");
  return (1.0 / J) * (X[0] * e1 + X[1] * e2 + X[2] * r);
}

// Finds the first facet from number first on whose outward cone holds x, with its reference point
// and radial factor. The search can be resumed from f + 1 to find further facets that share x. The
// outputs are left untouched when nothing is found.
bool VX_InfiniteElementBase::LocatePoint(const VX_3dPoint& x, int* f, double* xi, double* eta,
                                         double* t, int first) {
  constexpr int maxNodes = VX_InfiniteFacetMatrices::maxNodes;
  const VX_3dVector d = x - parameters.pole;
  const double dLength = std::sqrt(vector_dot(&d, &d));
  // The pole itself lies on no particular ray, and its zero length could not be divided by.
  if (dLength == 0.0) return false;
  for (int k = std::max(first, 0); k < facets.Count(); ++k) {
    const VX_SolidFacetRef face(facets[k].solid, facets[k].face, mesh);
    const VX_FacetElementType* type = face.Type();
    const int nodes = type->NumNodes();
    VX_CHECK(nodes <= maxNodes);
    double N[maxNodes], dN[2 * maxNodes];
    double q[3] = {type->centre[0], type->centre[1], 0.0};
    VX_3dVector r, rx, ry;
    type->ShapeFunctions(q[0], q[1], N);
    type->ShapeDerivatives(q[0], q[1], dN);
    pole_frame(face, N, dN, parameters.pole, &r, &rx, &ry);
    // Only a facet whose cone (bounded by the widest angle between the rays of its
    // centre and of its corners) holds the ray of x can hold x.
    const double rLength = std::sqrt(vector_dot(&r, &r));
    // Holds the smallest cosine, that is the largest angle, between the centre ray and a corner
    // ray. With corner cosines 0.9 and 0.8 it becomes 0.8, and a point whose cosine is 0.75 is
    // passed over without iterating. The slack of 1e-6 keeps points on the rim.
    double widest = 1.0;
    for (int j = 0; j < type->NumSides(); ++j) {
      const VX_Node& corner = *face.Node(j);
      const VX_3dVector rc = VX_3dVector{corner.x, corner.y, corner.z} - parameters.pole;
      widest = std::min(widest, vector_dot(&rc, &r) / (std::sqrt(vector_dot(&rc, &rc)) * rLength));
    }
    if (vector_dot(&d, &r) / (dLength * rLength) < widest - 1e-6) continue;
    // Newton's method on O + t r(xi, eta) = x from the centre.
    q[2] = dLength / rLength;
    bool converged = false;
    for (int iteration = 0; iteration < 30 && !converged; ++iteration) {
      type->ShapeFunctions(q[0], q[1], N);
      type->ShapeDerivatives(q[0], q[1], dN);
      pole_frame(face, N, dN, parameters.pole, &r, &rx, &ry);
      const VX_3dVector residual = q[2] * r - d;
      // a, b and r are the derivatives of t r(xi, eta) with respect to xi, eta and t, the columns
      // of the Newton matrix.
      const VX_3dVector a = q[2] * rx, b = q[2] * ry;
      VX_3dVector bc, ca, ab;
      vector_cross(&b, &r, &bc);
      vector_cross(&r, &a, &ca);
      vector_cross(&a, &b, &ab);
      const double det = vector_dot(&a, &bc);
      // With a singular matrix the iteration ends unconverged, and the search goes on to the next
      // facet.
      if (det == 0.0) break;
      // Cramer's rule for [a b r] dq = residual.
      const double dq[3] = {vector_dot(&residual, &bc) / det, vector_dot(&residual, &ca) / det,
                            vector_dot(&residual, &ab) / det};
      for (int i = 0; i < 3; ++i) q[i] -= dq[i];
      // The steps in xi and eta are judged absolutely, as these are of order one on the face, but
      // the step in t relative to t, which can be large.
      converged =
          std::fabs(dq[0]) + std::fabs(dq[1]) < 1e-13 && std::fabs(dq[2]) < 1e-13 * std::fabs(q[2]);
    }
    // t below 1 is a point between the pole and the facet, or behind the pole, and not in the
    // infinite element. The small slack accepts points on the facet itself.
    if (!converged || q[2] < 1.0 - 1e-12 || !on_reference_face(type, q[0], q[1])) continue;
    *f = k;
    *xi = q[0];
    *eta = q[1];
    *t = q[2];
    return true;
  }
  return false;
}

// Averages the field over all facets that hold x, because a point on a common edge or corner is
// found from several and their values may differ. Returns false and leaves B alone when none holds
// it.
bool VX_InfiniteElementBase::FieldAtPointOfElements(const VX_3dPoint& x,
                                                    VX_MeshPotentials& potentials,
                                                    const VX_Vector<double>& values,
                                                    VX_3dVector* B) {
  std::vector<double> coefficients;
  VX_3dVector sum = {0.0, 0.0, 0.0};
  int count = 0;
  int f = -1;
  double xi = 0.0, eta = 0.0, t = 0.0;
  // f starts at -1, so the first search begins at facet 0 and each later one just behind the last
  // find.
  while (LocatePoint(x, &f, &xi, &eta, &t, f + 1)) {
    coefficients.resize(static_cast<size_t>(ElementSize(f)));
    FacetFieldOperation(f, potentials, values, coefficients.data());
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    sum = sum + FieldValueAt(face, xi, eta, t, coefficients.data());
    ++count;
  }
  if (count == 0) return false;
  *B = (1.0 / count) * sum;
  return true;
}

// Numbers the extra nodes and elements, then writes them. layerIndex gets a running number from 1
// for each node of the kept facets, in the order in which the facets first meet it, and 0 for the
// other nodes. AddLayerFields and WriteOutputValues depend on this numbering.
void VX_InfiniteElementBase::NumberOutputNodes(FILE* stream, VX_PostFileType* type) {
  if (!parameters.outputLayers) return;
  VX_CHECK(mesh && type);
  CheckOutputLayers();
  layerIndex.assign(static_cast<size_t>(mesh->nodes->Count()), 0u);
  uint32_t count = 0;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    for (int k = 0; k < face.Type()->NumNodes(); ++k) {
      uint32_t& c = layerIndex[static_cast<size_t>(face.NodeIndex(k))];
      if (c == 0) c = ++count;
    }
  }
  const int L = parameters.layers;
  // Ten boundary nodes with 3 layers give 30 output nodes. Their ids start above the largest id of
  // the mesh, so they do not collide with its own.
  outputNodes = static_cast<int>(count) * L;
  outputElements = facets.Count() * L;
  firstOutputNode = largest_node_id(*mesh) + 1;
  // Solids, facets and lines are all searched, so the new element ids lie above those of every one
  // of the three.
  firstOutputElement =
      largest_id(*mesh->lines, largest_id(*mesh->facets, largest_id(*mesh->solids, 0))) + 1;
  WriteOutputNodes(stream, type);
  WriteOutputElements(stream, type);
}

// Writes the nodes in the order of the mesh's node array, while their ids follow layerIndex, so
// the ids need not ascend. The copies of one mesh node have consecutive ids, innermost first.
void VX_InfiniteElementBase::WriteOutputNodes(FILE* stream, VX_PostFileType* type) const {
  const int L = parameters.layers;
  type->BeginNodeBlock(stream);
  for (int i = 0; i < mesh->nodes->Count(); ++i) {
    const int c = static_cast<int>(layerIndex[static_cast<size_t>(i)]);
    if (c == 0) continue;
    const VX_Node& node = (*mesh->nodes)[i];
    const VX_3dPoint p = {node.x, node.y, node.z};
    for (int j = 0; j < L; ++j) {
      const VX_3dPoint x = RadialPoint(p, LayerFactor(j + 1));
      const double xyz[3] = {x.x, x.y, x.z};
      type->WriteNode(stream, (c - 1) * L + firstOutputNode + j, xyz);
    }
  }
  type->EndNodeBlock(stream);
}

// The factor t of layer j, with t = 1 on the facet for j = 0. A first step of 0.5 and a growth of
// 2 give 1.5, 2.5 and 4.5 for layers 1 to 3.
double VX_InfiniteElementBase::LayerFactor(int j) const {
  double t = 1.0, step = parameters.firstStep;
  for (int k = 0; k < j; ++k, step *= parameters.growth) t += step;
  return t;
}

void VX_InfiniteElementBase::CheckOutputLayers() const {
  if (!parameters.outputLayers) return;
  // Positive steps and growth make the factors rise from layer to layer, so the layers neither
  // coincide nor turn inside out. A NaN fails the comparisons and stops the job too.
  if (parameters.layers >= 1 && parameters.firstStep > 0.0 && parameters.growth > 0.0) return;
  stop_runf(1, StopLog::errors,
            "**** Output layers of the infinite elements: %d layers, first step %g, growth %g "
            "(need at least one layer, a positive first step and a positive growth). Job "
            "stops. ****\n",
            parameters.layers, parameters.firstStep, parameters.growth);
}

// Adds the field at every layer node, facet by facet, to the sums x, y, z and raises counts. A
// node shared by four facets gets four contributions; the division is left to WriteOutputValues.
// The caller must clear the arrays beforehand and give them outputNodes entries from base on.
void VX_InfiniteElementBase::AddLayerFields(VX_MeshPotentials& potentials,
                                            const VX_Vector<double>& values, double* x, double* y,
                                            double* z, int* counts, int base) {
  if (!HasLayerValues()) return;
  const int L = parameters.layers;
  std::vector<double> coefficients;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    const VX_FacetElementType* type = face.Type();
    coefficients.resize(static_cast<size_t>(ElementSize(f)));
    FacetFieldOperation(f, potentials, values, coefficients.data());
    for (int k = 0; k < type->NumNodes(); ++k) {
      const int c = static_cast<int>(layerIndex[static_cast<size_t>(face.NodeIndex(k))]);
      const double* at = type->NodeCoordinates(k);
      for (int j = 1; j <= L; ++j) {
        const VX_3dVector B = FieldValueAt(face, at[0], at[1], LayerFactor(j), coefficients.data());
        // c counts from 1 and each node owns L consecutive entries: base 100, L = 3, c = 2 and j =
        // 1 give 103. WriteOutputValues uses the same formula.
        const int i = base + (c - 1) * L + j - 1;
        x[i] += B.x;
        y[i] += B.y;
        z[i] += B.z;
        ++counts[i];
      }
    }
  }
}

// Writes a column of L solids on each facet: hexahedra on a quadrilateral, prisms on a triangle.
// The first n ids are the inner face, the next n the outer one in the same order.
void VX_InfiniteElementBase::WriteOutputElements(FILE* stream, VX_PostFileType* type) const {
  const int L = parameters.layers;
  type->BeginElementBlock(stream);
  int id = firstOutputElement;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_SolidFacetRef face(facets[f].solid, facets[f].face, mesh);
    const int n = face.Type()->NumNodes();
    VX_CHECK(n == 3 || n == 4);
    const VX_SolidElementType* solid =
        n == 4 ? static_cast<const VX_SolidElementType*>(HEXA_N8E12::Instance())
               : static_cast<const VX_SolidElementType*>(PRISM_N6E9::Instance());
    int ids[8];
    for (int k = 0; k < n; ++k) {
      const int node = face.NodeIndex(k);
      // The innermost solid starts on the mesh's own nodes, which joins the layers to the mesh;
      // its outer face is layer 1.
      ids[k] = (*mesh->nodes)[node].id;
      ids[n + k] = (static_cast<int>(layerIndex[static_cast<size_t>(node)]) - 1) * L +
                   firstOutputNode;
    }
    for (int j = 0; j < L; ++j) {
      type->WriteSolidElement(stream, id++, solid, ids, outputProperty, 0.0, 7);
      // The outer face becomes the inner face of the next solid. With firstOutputNode 101, L = 3
      // and c = 2 a corner's ids are 104 to 106, so the column joins the mesh node to 104, then
      // 104 to 105, then 105 to 106.
      for (int k = 0; k < n; ++k) {
        ids[k] = ids[n + k];
        ++ids[n + k];
      }
    }
  }
  type->EndNodeBlock(stream);
}

// Divides the sums of AddLayerFields by their counts and writes the three components and the
// magnitude, with a fifth value for flag 0 in a two-dimensional model. fifth is read only in that
// case and is not averaged.
void VX_InfiniteElementBase::WriteOutputValues(FILE* stream, VX_PostFileType* type, int flag,
                                               const double* x, const double* y, const double* z,
                                               const int* counts, const double* fifth,
                                               int base) const {
  if (!parameters.outputLayers || layerIndex.empty()) return;
  const bool twoDimensional = model_geometry && model_geometry->IsTwoDimensional();
  const int count = flag == 0 && twoDimensional ? 5 : 4;
  const int L = parameters.layers;
  for (size_t node = 0; node < layerIndex.size(); ++node) {
    const int c = static_cast<int>(layerIndex[node]);
    if (c == 0) continue;
    for (int j = 1; j <= L; ++j) {
      const int i = base + (c - 1) * L + j - 1;
      // An entry that received no contribution is not written, which also avoids a division by
      // zero.
      if (counts[i] == 0) continue;
      double values[5] = {x[i] / counts[i], y[i] / counts[i], z[i] / counts[i], 0.0, 0.0};
      // The magnitude is that of the averaged vector and not an average of magnitudes: a sum of
      // (6, 8, 0) over 2 facets gives (3, 4, 0) and 5.
      values[3] = std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
      if (count == 5) values[4] = fifth[i];
      type->WriteNodeValues(stream, (c - 1) * L + firstOutputNode + j - 1, count, values);
    }
  }
}

std::unique_ptr<VX_FarBoundary> InfiniteCondition::NewFarBoundary(
    VX_Mesh* mesh, const VX_ElementSettings& element, const VX_GeometrySettings& geometry) const {
  auto boundary = std::make_unique<VX_InfiniteElementBase>(mesh, parameters, element, geometry);
  // The integrand is made second because its maker reads the finished boundary. Without a source
  // of integrands it stays unset, and WriteElementMatrices then fails its check.
  if (integrands) boundary->integrand = integrands->New(*boundary);
  return boundary;
}

namespace {

// Gives the boundary only for magnetic potentials and only if it was made for this very mesh
// object; other kinds of far boundary give null through the cast. The callers take null to mean
// nothing to do.
VX_InfiniteElementBase* infinite_boundary_of(const VX_FarBoundaries* boundaries,
                                             const VX_Mesh& mesh,
                                             const VX_MeshPotentials& potentials) {
  if (!boundaries || potentials.ownerName != magnetic_variable_name) return nullptr;
  auto* boundary = dynamic_cast<VX_InfiniteElementBase*>(boundaries->FarBoundary(mesh.meshNumber));
  return boundary && boundary->mesh == &mesh ? boundary : nullptr;
}

}  // namespace

void add_far_boundary_unknowns(const VX_FarBoundaries* boundaries, VX_Mesh& mesh,
                               VX_MeshPotentials& potentials) {
  if (VX_InfiniteElementBase* boundary = infinite_boundary_of(boundaries, mesh, potentials)) {
    boundary->AddUnknowns(potentials);
  }
}

// Has to follow add_far_boundary_unknowns, since the profile is built from the variables that the
// edges hold by then.
void connect_far_boundary_unknowns(const VX_FarBoundaries* boundaries, VX_Mesh& mesh,
                                   VX_MeshPotentials& potentials,
                                   VX_PotentialConnection& connection) {
  if (VX_InfiniteElementBase* boundary = infinite_boundary_of(boundaries, mesh, potentials)) {
    boundary->MakeElementProfile(potentials, connection);
  }
}

void set_far_boundary_output_option(const VX_FarBoundaries* boundaries, int option) {
  if (VX_InfiniteElementBase* boundary = own_infinite_boundary(boundaries)) {
    boundary->SetOutputOption(option);
  }
}

void write_far_boundary_mesh(const VX_FarBoundaries* boundaries, FILE* stream,
                             VX_PostFileType* type) {
  if (VX_InfiniteElementBase* boundary = own_infinite_boundary(boundaries)) {
    boundary->NumberOutputNodes(stream, type);
  }
}

// Asks the condition and not a boundary, so it can answer before the far boundaries of the domains
// are made.
bool infinite_node_unknowns(const VX_FarBoundaries* boundaries) {
  const auto* condition =
      boundaries ? dynamic_cast<const InfiniteCondition*>(boundaries->condition.get()) : nullptr;
  return condition && condition->parameters.nodeUnknowns;
}

VX_InfiniteElementBase* own_infinite_boundary(const VX_FarBoundaries* boundaries) {
  if (!boundaries) return nullptr;
  // Far boundaries are stored by domain, and a process looks up its own under its rank.
  return dynamic_cast<VX_InfiniteElementBase*>(boundaries->FarBoundary(process_rank));
}

// Unlike infinite_boundary_of, this goes by the mesh number alone and does not require the
// boundary to hold the same mesh object.
VX_InfiniteElementBase* potentials_infinite_boundary(const VX_FarBoundaries* boundaries,
                                                     const VX_MeshPotentials& potentials) {
  if (!boundaries || !potentials.mesh || potentials.ownerName != magnetic_variable_name) {
    return nullptr;
  }
  return dynamic_cast<VX_InfiniteElementBase*>(
      boundaries->FarBoundary(potentials.mesh->meshNumber));
}

// Writes all facet matrices to the file, then reopens it and adds them to the matrix. Closing in
// between is needed so that reading starts at the first record with everything written out.
void assemble_infinite_elements(const VX_FarBoundaries* boundaries, VX_MeshPotentials& potentials,
                                VX_BlockSymmetricMatrix<double>& matrix) {
  VX_InfiniteElementBase* boundary = infinite_boundary_of(boundaries, *potentials.mesh, potentials);
  if (!boundary) return;
  VX_CHECK(ffile_h_matrix != nullptr);
  ffile_h_matrix->Open("w");
  boundary->WriteElementMatrices(ffile_h_matrix);
  ffile_h_matrix->Close();
  ffile_h_matrix->Open("r");
  boundary->AssembleMatrix(ffile_h_matrix, potentials, matrix);
  ffile_h_matrix->Close();
}

namespace {

// Gauss-Legendre points and weights of six points on [-1, 1].
constexpr double gauss6_points[6] = {-0.9324695142031521, -0.6612093864662645, -0.2386191860831969,
                                     0.2386191860831969,  0.6612093864662645,  0.9324695142031521};
// Each set of six weights sums to 2, so the 36 products used on a face sum to 4, the area of the
// reference square.
constexpr double gauss6_weights[6] = {0.1713244923791704, 0.3607615730481386, 0.4679139345726910,
                                      0.4679139345726910, 0.3607615730481386, 0.1713244923791704};

}  // namespace

// Samples the face at 6 x 6 points and lets AddPoint add each one to matrices, which the caller
// must have cleared.
void VX_PointInfiniteIntegrand::Integrate(const VX_SolidFacetRef& face,
                                          VX_InfiniteFacetMatrices* matrices) {
  const bool triangle = face.Type()->NumSides() == 3;
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j < 6; ++j) {
      const double w = gauss6_weights[i] * gauss6_weights[j];
      if (triangle) {
        // (u, v) on the unit square to (u, v (1 - u)) on the triangle.
        const double u = 0.5 * (gauss6_points[i] + 1.0), v = 0.5 * (gauss6_points[j] + 1.0);
        // The 0.25 takes the weights from the square of side 2 to the unit square, and 1 - u is
        // the Jacobian of the collapse onto the triangle, so the weights sum to 1/2, its area. For
        // u = v = 0.5 the point is (0.5, 0.25).
        AddPoint(face, u, v * (1.0 - u), 0.25 * w * (1.0 - u), matrices);
      } else {
        AddPoint(face, gauss6_points[i], gauss6_points[j], w, matrices);
      }
    }
  }
}

// Adds one surface point to the products of which the element matrix is built. The curl of an edge
// function, times J, is g C_i r + t g' U_i, and that of a node function is g M_k; here only the
// parts independent of t are multiplied together.
void VX_PointInfiniteIntegrand::AddPoint(const VX_SolidFacetRef& face, double xi, double eta,
                                         double weight, VX_InfiniteFacetMatrices* m) const {
  constexpr int maxEdges = VX_InfiniteFacetMatrices::maxEdges;
  constexpr int maxNodes = VX_InfiniteFacetMatrices::maxNodes;
  const VX_FacetElementType* type = face.Type();
  const int nodes = type->NumNodes(), edges = type->NumEdges();
  VX_CHECK(nodes <= maxNodes && edges <= maxEdges);
  double N[maxNodes], dN[2 * maxNodes], W[2 * maxEdges], C[maxEdges];
  type->ShapeFunctions(xi, eta, N);
  type->ShapeDerivatives(xi, eta, dN);
  type->EdgeFunctions(xi, eta, W);
  type->EdgeCurls(xi, eta, C);
  VX_3dVector r, rx, ry;
  pole_frame(face, N, dN, pole, &r, &rx, &ry);
  VX_3dVector normal;
  vector_cross(&rx, &ry, &normal);
  const double J0 = vector_dot(&normal, &r);
  VX_CHECK_MSG(J0 != 0.0, "a facet seen edge-on from the pole");
  // Two curls bring 1 / J each and the volume element brings |J|, which leaves 1 / |J|. The
  // absolute value makes the result independent of the facet's orientation; the t^2 within J
  // belongs to the radial part.
  const double w = weight / std::fabs(J0);
  VX_3dVector U[maxEdges], M[maxNodes];
  for (int i = 0; i < edges; ++i) U[i] = W[2 * i] * ry - W[2 * i + 1] * rx;
  for (int k = 0; k < nodes; ++k) M[k] = dN[2 * k + 1] * rx - dN[2 * k] * ry;
  const double r2 = vector_dot(&r, &r);
  for (int i = 0; i < edges; ++i) {
    const double rUi = vector_dot(&r, &U[i]);
    for (int j = 0; j < edges; ++j) {
      m->E1[i][j] += w * C[i] * C[j] * r2;
      // E2 and E3 are transposes of each other: E3[i][j] has the value of E2[j][i].
      m->E2[i][j] += w * C[i] * vector_dot(&r, &U[j]);
      m->E3[i][j] += w * C[j] * rUi;
      m->E4[i][j] += w * vector_dot(&U[i], &U[j]);
    }
  }
  for (int k = 0; k < nodes; ++k) {
    const double Mr = vector_dot(&M[k], &r);
    for (int j = 0; j < edges; ++j) {
      m->N1[k][j] += w * C[j] * Mr;
      m->N2[k][j] += w * vector_dot(&M[k], &U[j]);
    }
    for (int l = 0; l < nodes; ++l) m->NN[k][l] += w * vector_dot(&M[k], &M[l]);
  }
}

// Only the pole is passed on. The integrand fills the node products in any case; order and the
// choice of node unknowns take effect later, in WriteElementMatrixRecords.
std::unique_ptr<VX_InfiniteFacetIntegrand> new_point_infinite_integrand(
    const VX_InfiniteElementBase& boundary) {
  return std::make_unique<VX_PointInfiniteIntegrand>(boundary.parameters.pole);
}
