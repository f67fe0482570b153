/*
 * Computes, at a reference point of a solid element, the Jacobian of its map to space, and from it
 * the global gradients, edge functions and edge curls. Bind gathers the nodes and picks the
 * Cartesian or the cylindrical map; Evaluate or EvaluateAt then fills and inverts the Jacobian,
 * and the gradient and edge methods read the result, so they have to run in that order. Both maps
 * share the metric's node array. The point caches keep reference derivatives per element type, so
 * that EvaluateAt needs no shape derivative calls.
 */
#include "element/VX_SolidMetric.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_Twin.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/VX_ElementSettings.h"

namespace {

VX_3dPoint position(const VX_Node* node) { return {node->x, node->y, node->z}; }

// Adds the node's term of the Cartesian J: its coordinates times its reference
// derivatives d.
inline void add_node_terms(double (&J)[3][3], const VX_Node* node, const double* d) {
  const double x = node->x, y = node->y, z = node->z;
  // Row k belongs to reference direction k, the column to the global axis: a node at x 2 with d[0]
  // 0.5 adds 1 to J[0][0].
  for (int k = 0; k < 3; ++k) {
    J[k][0] += d[k] * x;
    J[k][1] += d[k] * y;
    J[k][2] += d[k] * z;
  }
}

// Holds addresses, not copies, so the settings have to outlive their use here. Each metric copies
// this pair when built; a later change does not reach it.
VX_MetricChoice run_choice;

}  // namespace

bool VX_MetricChoice::Cylindrical(const VX_Node* const* nodes, int count) const {
  // Decided before any node is read. geometry is needed only past this line, and
  // use_metric_settings sets it together with element.
  if (!element || element->modified_metric != 1) return false;
  VX_3dPoint points[kMaxSolidNodes];
  VX_CHECK(count <= kMaxSolidNodes);
  for (int i = 0; i < count; ++i) points[i] = position(nodes[i]);
  return cylindrical_map_suits(points, count, *geometry);
}

void use_metric_settings(const VX_ElementSettings& element, const VX_GeometrySettings& geometry) {
  run_choice.element = &element;
  run_choice.geometry = &geometry;
}

void release_metric_settings(const VX_ElementSettings& element) {
  // Settings already replaced are left alone: after use of A and then of B, releasing A changes
  // nothing and B stays in force.
  if (run_choice.element == &element) run_choice = VX_MetricChoice();
}

const VX_MetricChoice& run_metric_choice() { return run_choice; }

void cylindrical_node_coordinates(const VX_Node* const* nodes, int count, VX_3dPoint* out) {
  for (int i = 0; i < count; ++i) out[i] = position(nodes[i]);
  to_cylindrical_coordinates(out, count);
}

// Interpolates the converted nodes: N gives the point, and pairs, two values per node, the
// derivatives along the two face directions. The frame at the interpolated u and theta then turns
// both derivatives into Cartesian tangents.
void cylindrical_face_geometry(const VX_Node* const* nodes, int count, const double* N,
                               const double* pairs, VX_3dVector* t1, VX_3dVector* t2,
                               VX_3dPoint* point) {
  VX_3dPoint q[kMaxFacetNodes];
  VX_CHECK(count <= kMaxFacetNodes);
  cylindrical_node_coordinates(nodes, count, q);
  double c[3] = {0.0, 0.0, 0.0}, a[3] = {0.0, 0.0, 0.0}, b[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < count; ++k) {
    const double v[3] = {q[k].x, q[k].y, q[k].z};
    for (int m = 0; m < 3; ++m) {
      c[m] += N[k] * v[m];
      a[m] += pairs[2 * k] * v[m];
      b[m] += pairs[2 * k + 1] * v[m];
    }
  }
  // The negated test also sends a NaN this way. The face then falls back on Cartesian
  // interpolation with the same N and pairs.
  if (!(c[0] > 0.0)) {
    // r = sqrt(2u) has no value here.
    *t1 = {0.0, 0.0, 0.0};
    *t2 = {0.0, 0.0, 0.0};
    *point = {0.0, 0.0, 0.0};
    for (int k = 0; k < count; ++k) {
      const VX_3dPoint p = position(nodes[k]);
      *t1 = *t1 + pairs[2 * k] * p;
      *t2 = *t2 + pairs[2 * k + 1] * p;
      *point = *point + N[k] * p;
    }
    return;
  }
  const VX_CylindricalFrame frame(c[0], c[1]);
  double out[3];
  frame.Derivative(a, out);
  *t1 = {out[0], out[1], out[2]};
  frame.Derivative(b, out);
  *t2 = {out[0], out[1], out[2]};
  *point = frame.Point(c[2]);
}

// Compute and ComputeAt fill jacobian_matrix only; gradient_matrix and determinant belong to the
// previous point until this has run.
void VX_Jacobian::Invert() { determinant = invert_jacobian(jacobian_matrix, gradient_matrix); }

template <class Ref>
void VX_CartesianElement<Ref>::Compute(double xi_, double eta_, double zeta_,
                                       const double* localGradients) {
  xi = xi_;
  eta = eta_;
  zeta = zeta_;
  // Summed in registers (the member array could alias the nodes for the compiler),
  // node by node as before.
  double J[3][3] = {{0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}, {0.0, 0.0, 0.0}};
  const int count = type->num_nodes;
  for (int i = 0; i < count; ++i) add_node_terms(J, nodes[i], localGradients + 3 * i);
  for (int k = 0; k < 3; ++k) {
    for (int m = 0; m < 3; ++m) jacobian_matrix[k][m] = J[k][m];
  }
}

// Evaluates once what depends on the type and the reference point alone, so that all elements of
// the type can share it.
VX_ReferencePoint::VX_ReferencePoint(const VX_SolidElementType* type_, const double* at)
    : type(type_),
      xi(at[0]),
      eta(at[1]),
      zeta(at[2]),
      local_gradients(3 * static_cast<size_t>(type_->num_nodes)),
      hexahedron(dynamic_cast<const VX_HexahedralElementType*>(type_)) {
  type->ShapeDerivatives(xi, eta, zeta, local_gradients.data());
  for (int i = 0; i < type->num_nodes; ++i) {
    const double* d = &local_gradients[3 * static_cast<size_t>(i)];
    // A node with three zero derivatives adds nothing to the Jacobian. With trilinear functions at
    // a corner of the cube, only that corner and its three edge neighbours remain, 4 of 8 nodes.
    if (d[0] != 0.0 || d[1] != 0.0 || d[2] != 0.0) active_nodes.push_back(i);
  }
  if (hexahedron) {
    std::vector<double> weightGradients(3 * static_cast<size_t>(type->num_edges), 0.0);
    hexahedron->EdgeWeightGradients(xi, eta, zeta, weightGradients.data());
    std::vector<VX_EdgeCurlTerm> curlTerms(static_cast<size_t>(type->num_edges));
    hexahedron->CurlTerms(weightGradients.data(), curlTerms.data());
    for (int e = 0; e < type->num_edges; ++e) {
      const VX_EdgeCurlTerm& t = curlTerms[static_cast<size_t>(e)];
      // One entry per edge, zero factors included, because ComputeEdgeCurlsAt finds the edge by
      // position. Each factor is stored twice to fill both halves of a twin.
      curl_pairs.push_back({{t.a, t.a}, {t.b, t.b}, t.x, t.y});
      // Edges without a curl here are left out of curl_steps, so each step has to carry its edge
      // number e.
      if (t.a == 0.0 && t.b == 0.0) continue;
      const CurlStep::Factors factors = t.b == 0.0   ? CurlStep::aOnly
                                        : t.a == 0.0 ? CurlStep::bOnly
                                                     : CurlStep::both;
      curl_steps.push_back({t.a, t.b, e, factors, t.x, t.y});
    }
  }
}

// Builds the points of a type on the first request and finds them by the type's address
// afterwards. Index 0 is the centre and index k + 1 is node k.
const VX_ReferencePoint* VX_TypePoints::Of(const VX_SolidElementType* type) {
  for (const auto& known : types) {
    if (known.first == type) return known.second.data();
  }
  std::vector<VX_ReferencePoint> points;
  points.reserve(static_cast<size_t>(type->num_nodes) + 1);
  points.emplace_back(type, type->centre);
  for (int k = 0; k < type->num_nodes; ++k) points.emplace_back(type, type->NodeCoordinates(k));
  types.emplace_back(type, std::move(points));
  return types.back().second.data();
}

const VX_ReferencePoint* VX_RulePoints::Of(const VX_SolidElementType* type, const GaussRule* rule) {
  for (const Entry& known : entries) {
    // The coordinates are not part of the key, only the two addresses and the point count;
    // VX_RuleCursor::Next compares the coordinates point by point.
    if (known.type == type && known.rule == rule &&
        known.points.size() == static_cast<size_t>(rule->count)) {
      return known.points.data();
    }
  }
  VX_CHECK(rule->dimension == 3);
  std::vector<VX_ReferencePoint> points;
  points.reserve(static_cast<size_t>(rule->count));
  for (int i = 0; i < rule->count; ++i) {
    const double at[3] = {rule->coordinates[0][i], rule->coordinates[1][i],
                          rule->coordinates[2][i]};
    points.emplace_back(type, at);
  }
  entries.push_back({type, rule, std::move(points)});
  return entries.back().points.data();
}

// Has to run before Next, and again for each new pass over the rule, since it sets the position
// back to the first point.
void VX_RuleCursor::Start(const VX_SolidElementType* type_, const GaussRule* rule) {
  type = type_;
  points = rulePoints.Of(type, rule);
  pointCount = rule->count;
  next = 0;
}

const VX_ReferencePoint* VX_RuleCursor::Next(double xi, double eta, double zeta) {
  if (next >= pointCount) return nullptr;
  // The position advances even when the comparison below fails, which keeps the cursor in step
  // with a caller that walks the rule in order.
  const VX_ReferencePoint& point = points[next++];
  const double at[3] = {xi, eta, zeta};
  const double known[3] = {point.xi, point.eta, point.zeta};
  // The coordinates are compared bit by bit, so 0.0 and -0.0 count as different. Null tells the
  // caller that no stored point applies.
  if (point.type != type || std::memcmp(at, known, sizeof at) != 0) return nullptr;
  return &point;
}

template <class Ref>
void VX_CartesianElement<Ref>::ComputeAt(const VX_ReferencePoint& point) {
  xi = point.xi;
  eta = point.eta;
  zeta = point.zeta;
  // add_node_terms two entries at a time: (J[k][0], J[k][1]) for each k, then
  // (J[0][2], J[1][2]); J[2][2] alone. Every entry takes its node terms in node order.
  VX_Twin j0 = {0.0, 0.0}, j1 = {0.0, 0.0}, j2 = {0.0, 0.0}, z01 = {0.0, 0.0};
  double z2 = 0.0;
  const double* localGradients = point.local_gradients.data();
  // Skipped nodes have zero derivatives, so the sums match those of Compute over all nodes.
  for (const int i : point.active_nodes) {
    const VX_Node* node = nodes[i];
    const double* d = localGradients + 3 * i;
    const VX_Twin xy = {node->x, node->y};
    const double z = node->z;
    j0 += VX_Twin{d[0], d[0]} * xy;
    j1 += VX_Twin{d[1], d[1]} * xy;
    j2 += VX_Twin{d[2], d[2]} * xy;
    // The first two derivatives times z make the third column of rows 0 and 1, which is why they
    // are written back one by one below.
    z01 += load_twin(d) * VX_Twin{z, z};
    z2 += d[2] * z;
  }
  store_twin(jacobian_matrix[0], j0);
  store_twin(jacobian_matrix[1], j1);
  store_twin(jacobian_matrix[2], j2);
  jacobian_matrix[0][2] = z01[0];
  jacobian_matrix[1][2] = z01[1];
  jacobian_matrix[2][2] = z2;
}

template <class Ref>
VX_ModifiedCylindricalElement<Ref>::VX_ModifiedCylindricalElement(int maxNodes)
    : transformed_nodes(new VX_3dPoint[maxNodes > 0 ? maxNodes : 1]) {}

// The first coordinate is r^2 / 2, not r: a point at x 3, y 4 gets 12.5, and sqrt(2 * 12.5) gives
// back the radius 5.
template <class Ref>
void VX_ModifiedCylindricalElement<Ref>::TransformNode(VX_3dPoint* p) const {
  *p = {(p->x * p->x + p->y * p->y) / 2.0, std::atan2(p->y, p->x), p->z};
}

template <class Ref>
void VX_ModifiedCylindricalElement<Ref>::TransformNodes(int count) {
  cylindrical_node_coordinates(this->nodes, count, transformed_nodes.get());
}

// Interpolates in (u, theta, z) and maps the result back, so the point follows the curved element.
// It reads transformed_nodes, so TransformNodes has to have run for the current nodes; without a
// positive u it interpolates the Cartesian positions.
template <class Ref>
VX_3dPoint VX_ModifiedCylindricalElement<Ref>::PointAt(const double* N) const {
  const int count = this->type->num_nodes;
  double u = 0.0, theta = 0.0, z = 0.0;
  for (int i = 0; i < count; ++i) {
    u += N[i] * transformed_nodes[i].x;
    theta += N[i] * transformed_nodes[i].y;
    z += N[i] * transformed_nodes[i].z;
  }
  if (u > 0.0) return VX_CylindricalFrame(u, theta).Point(z);
  VX_3dPoint p = {0.0, 0.0, 0.0};
  for (int i = 0; i < count; ++i) p = p + N[i] * position(this->nodes[i]);
  return p;
}

// First forms M, the derivatives of (u, theta, z) along the reference directions, then turns each
// row into derivatives of x, y and z by the chain rule. At u 2 and theta 0 the radius is 2, so du
// moves x by du / 2 and dtheta moves y by 2 dtheta.
template <class Ref>
void VX_ModifiedCylindricalElement<Ref>::Compute(double xi_, double eta_, double zeta_,
                                                 const double* localGradients) {
  const VX_SolidElementType* type = this->type;
  const int count = type->num_nodes;
  double M[3][3] = {};
  for (int i = 0; i < count; ++i) {
    const VX_3dPoint& t = transformed_nodes[i];
    const double* d = localGradients + 3 * i;
    for (int k = 0; k < 3; ++k) {
      M[k][0] += d[k] * t.x;
      M[k][1] += d[k] * t.y;
      M[k][2] += d[k] * t.z;
    }
  }
  // The frame needs u and theta at the point itself, hence the shape functions. The array is the
  // metric's own, so this call overwrites what the metric held there.
  type->ShapeFunctions(xi_, eta_, zeta_, nodal_shape_functions);
  double u = 0.0;
  double theta = 0.0;
  for (int i = 0; i < count; ++i) {
    u += nodal_shape_functions[i] * transformed_nodes[i].x;
    theta += nodal_shape_functions[i] * transformed_nodes[i].y;
  }
  // The base class sets the reference coordinates and reads the untransformed nodes, so M is
  // dropped on this path.
  if (!(u > 0.0)) {
    // r = sqrt(2u) has no value here.
    VX_CartesianElement<Ref>::Compute(xi_, eta_, zeta_, localGradients);
    return;
  }
  this->xi = xi_;
  this->eta = eta_;
  this->zeta = zeta_;
  const VX_CylindricalFrame frame(u, theta);
  for (int k = 0; k < 3; ++k) frame.Derivative(M[k], this->jacobian_matrix[k]);
}

// Arrays have at least one entry, even for a capacity of 0, and start zeroed.
template <class Ref>
VX_SolidPoint<Ref>::VX_SolidPoint(int maxNodes)
    : node_capacity(maxNodes),
      nodal_shape_functions(new double[maxNodes > 0 ? maxNodes : 1]()),
      nodes(new const VX_Node*[maxNodes > 0 ? maxNodes : 1]()) {}

template <class Ref>
void VX_SolidPoint<Ref>::BindNodes(const Ref* element) {
  ref = element;
  type = element->Type();
  const int count = type->num_nodes;
  // Checked before the copy, which would otherwise write past the array. Only node pointers are
  // kept, so the mesh nodes have to stay in place while the element is bound.
  VX_CHECK(count <= node_capacity);
  for (int i = 0; i < count; ++i) nodes[i] = element->Node(i);
}

template <class Ref>
VX_SolidMetric<Ref>::VX_SolidMetric(int maxNodes, int maxEdges)
    : VX_SolidPoint<Ref>(maxNodes),
      cylindrical(maxNodes),
      edge_capacity(maxEdges),
      local_gradients(new double[3 * (maxNodes > 0 ? maxNodes : 1)]()),
      global_gradients(new double[3 * (maxNodes > 0 ? maxNodes : 1)]()),
      edge_functions(new double[3 * (maxEdges > 0 ? maxEdges : 1)]()),
      edge_curls(new double[3 * (maxEdges > 0 ? maxEdges : 1)]()) {
  // Both maps point at the array that BindNodes fills, so a new element reaches them without
  // another copy.
  cartesian.nodes = this->nodes.get();
  cylindrical.nodes = this->nodes.get();
  cylindrical.nodal_shape_functions = this->nodal_shape_functions.get();
  choice = run_choice;
}

template <class Ref>
VX_SolidMetric<Ref>::VX_SolidMetric(int maxNodes, int maxEdges, const VX_ElementSettings& element,
                                    const VX_GeometrySettings& geometry)
    : VX_SolidMetric(maxNodes, maxEdges) {
  // Replaces the run's choice taken by the delegated constructor. Only addresses are kept, so both
  // settings have to outlive the metric.
  choice.element = &element;
  choice.geometry = &geometry;
}

template <class Ref>
void VX_SolidMetric<Ref>::Bind(const Ref* element) {
  this->BindNodes(element);
  const VX_SolidElementType* type = this->type;
  VX_CHECK(type->num_edges <= edge_capacity);
  const int count = type->num_nodes;
  // Chosen anew for each element, from its nodes, so one metric can switch maps between
  // neighbouring solids.
  const bool cylindricalMetric = choice.Cylindrical(this->nodes.get(), count);
  jacobian = cylindricalMetric ? static_cast<VX_CartesianElement<Ref>*>(&cylindrical) : &cartesian;
  jacobian->ref = element;
  jacobian->type = type;
  // The converted coordinates are a snapshot: if a node moves, the cylindrical map sees it only
  // after another Bind, while the Cartesian map reads the nodes on each evaluation.
  if (cylindricalMetric) cylindrical.TransformNodes(count);
}

// Leaves the global gradients, edge functions and curls untouched; each is current only after its
// own method has been called for this point.
template <class Ref>
void VX_SolidMetric<Ref>::Evaluate(double xi, double eta, double zeta) {
  this->xi = xi;
  this->eta = eta;
  this->zeta = zeta;
  this->type->ShapeDerivatives(xi, eta, zeta, local_gradients.get());
  jacobian->Compute(xi, eta, zeta, local_gradients.get());
  jacobian->Invert();
}

template <class Ref>
void VX_SolidMetric<Ref>::EvaluateAt(const VX_ReferencePoint& point) {
  VX_CHECK(point.type == this->type);
  this->xi = point.xi;
  this->eta = point.eta;
  this->zeta = point.zeta;
  // ComputeGlobalGradients reads the metric's own array, so the stored derivatives are copied even
  // though ComputeAt takes them from the point.
  std::copy(point.local_gradients.begin(), point.local_gradients.end(), local_gradients.get());
  // The short way over active nodes exists for the Cartesian map only; the cylindrical one also
  // needs the shape functions at the point, which Compute forms.
  if (jacobian == &cartesian) {
    cartesian.ComputeAt(point);
  } else {
    jacobian->Compute(point.xi, point.eta, point.zeta, local_gradients.get());
  }
  jacobian->Invert();
}

// Changes the reference coordinates alone. The Jacobian, its inverse, the determinant and
// local_gradients stay those of the last evaluation, hence the check that the Jacobian is uniform.
template <class Ref>
void VX_SolidMetric<Ref>::MoveTo(double xi, double eta, double zeta) {
  VX_CHECK(UniformJacobian());
  this->xi = xi;
  this->eta = eta;
  this->zeta = zeta;
}

template <class Ref>
void VX_SolidMetric<Ref>::ComputeGlobalGradients() {
  // G[k] serves as the global gradient of reference coordinate k. Where x = 2 xi, G[0][0] is 0.5,
  // and a derivative of 1 along xi becomes 0.5 along x.
  const double(&G)[3][3] = jacobian->gradient_matrix;
  const int count = this->type->num_nodes;
  const double* local = local_gradients.get();
  double* global = global_gradients.get();
  for (int i = 0; i < count; ++i) {
    const double* d = local + 3 * i;
    for (int m = 0; m < 3; ++m)
      global[3 * i + m] = d[0] * G[0][m] + d[1] * G[1][m] + d[2] * G[2][m];
  }
}

template <class Ref>
void VX_SolidMetric<Ref>::ComputeEdgeFunctions() {
  this->type->EdgeFunctions(this->xi, this->eta, this->zeta, jacobian->gradient_matrix,
                            edge_functions.get());
}

template <class Ref>
void VX_SolidMetric<Ref>::ComputeEdgeCurls() {
  this->type->EdgeCurls(this->xi, this->eta, this->zeta, jacobian->gradient_matrix,
                        edge_curls.get());
}

// The stored factors come from the point but the cross products from the current Jacobian, so
// EvaluateAt has to have run for the same point.
template <class Ref>
void VX_SolidMetric<Ref>::ComputeEdgeCurlsAt(const VX_ReferencePoint& point) {
  // Curl pairs are stored for hexahedra only; other types take the general way.
  if (!point.hexahedron) {
    ComputeEdgeCurls();
    return;
  }
  double cross[3][3];
  VX_SolidElementType::GradientCrossProducts(jacobian->gradient_matrix, cross);
  double* C = edge_curls.get();
  // a cross[x][m] + b cross[y][m], components 0 and 1 at once, then component 2.
  for (const VX_ReferencePoint::CurlPair& t : point.curl_pairs) {
    const double* x = cross[t.x];
    const double* y = cross[t.y];
    store_twin(C, load_twin(t.a) * load_twin(x) + load_twin(t.b) * load_twin(y));
    C[2] = t.a[0] * x[2] + t.b[0] * y[2];
    C += 3;
  }
}

// Has to run before PhysicalPoint, which only reads these values; Evaluate does not form them on
// the Cartesian map.
template <class Ref>
void VX_SolidMetric<Ref>::ComputeShapeFunctions() {
  this->type->ShapeFunctions(this->xi, this->eta, this->zeta, this->nodal_shape_functions.get());
}

template <class Ref>
VX_3dPoint VX_SolidMetric<Ref>::PhysicalPoint() const {
  if (jacobian == &cylindrical) return cylindrical.PointAt(this->nodal_shape_functions.get());
  VX_3dPoint p = {0.0, 0.0, 0.0};
  for (int i = 0; i < this->type->num_nodes; ++i)
    p = p + this->nodal_shape_functions[i] * position(this->nodes[i]);
  return p;
}

// The template bodies are in this source file, so each element reference type used elsewhere needs
// its instantiation here to link.
template class VX_CartesianElement<VX_SolidRef>;
template class VX_CartesianElement<VX_MetricSolidRef>;
template class VX_ModifiedCylindricalElement<VX_SolidRef>;
template class VX_ModifiedCylindricalElement<VX_MetricSolidRef>;
template class VX_SolidPoint<VX_SolidRef>;
template class VX_SolidPoint<VX_MetricSolidRef>;
template class VX_SolidMetric<VX_SolidRef>;
template class VX_SolidMetric<VX_MetricSolidRef>;
