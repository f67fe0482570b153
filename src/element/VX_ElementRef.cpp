/*
 * Answers geometric questions about solids, facets and solid faces from the node positions of
 * their mesh. Areas and the solid point map first ask the run's metric choice whether the
 * element's nodes take the cylindrical map, and areas also read the current integration rule
 * table. Centres, interpolated facet points and tangent vectors stay Cartesian throughout.
 */
#include "element/VX_ElementRef.h"

#include <cfloat>

#include "basic/VX_Check.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"

double facet_shape_derivatives[2 * kMaxFacetNodes];

namespace {

// The node must not be null, so callers need node indices that name a node.
VX_3dPoint position(const VX_Node* node) { return {node->x, node->y, node->z}; }

// Sum over the nodes of weights[2k + c] times node k, c = 0 and 1: the two tangents of
// a facet at one point.
template <class Facet>
void facet_tangents(const Facet& facet, int count, const double* pairs, VX_3dVector* t1,
                    VX_3dVector* t2) {
  vector_zero(t1);
  vector_zero(t2);
  for (int k = 0; k < count; ++k) {
    const VX_3dPoint p = position(facet.Node(k));
    *t1 = *t1 + pairs[2 * k] * p;
    *t2 = *t2 + pairs[2 * k + 1] * p;
  }
}

// Sum over the rule points of the facet's shape of w |t1 x t2|, with the tangents of the
// map that the run's metric gives the facet's nodes.
template <class Facet>
double facet_area(const Facet& facet, const VX_FacetElementType* type) {
  const GaussRule* rule = integration_rule_table[type->ShapeCode()];
  VX_CHECK(rule != nullptr);
  const int count = type->num_nodes;
  VX_CHECK(count <= kMaxFacetNodes);
  const VX_Node* nodes[kMaxFacetNodes];
  for (int k = 0; k < count; ++k) nodes[k] = facet.Node(k);
  // Chosen once from all the nodes, so that every rule point of the facet is evaluated in the same
  // map.
  const bool cylindrical = run_metric_choice().Cylindrical(nodes, count);
  double values[kMaxFacetNodes];
  double derivatives[2 * kMaxFacetNodes];
  double area = 0.0;
  for (int i = 0; i < rule->count; ++i) {
    const double s = rule->coordinates[0][i], t = rule->coordinates[1][i];
    type->ShapeDerivatives(s, t, derivatives);
    VX_3dVector t1, t2, normal;
    if (cylindrical) {
      type->ShapeFunctions(s, t, values);
      VX_3dPoint point;
      cylindrical_face_geometry(nodes, count, values, derivatives, &t1, &t2, &point);
    } else {
      facet_tangents(facet, count, derivatives, &t1, &t2);
    }
    // The length of the cross product is the area scale at the point, whichever way the facet is
    // oriented. Tangents (2, 0, 0) and (0, 3, 0) give 6, so a weight of 0.5 adds 3.
    vector_cross(&t1, &t2, &normal);
    area += rule->weights[i] * vector_length(&normal);
  }
  return area;
}

}  // namespace

void VX_SolidRef::LocalToGlobal(double xi, double eta, double zeta, VX_3dPoint* out) const {
  const VX_SolidElementType* type = Type();
  VX_CHECK(type->num_nodes <= kMaxSolidNodes);
  double N[kMaxSolidNodes];
  type->ShapeFunctions(xi, eta, zeta, N);
  const int count = type->num_nodes;
  const VX_Node* nodes[kMaxSolidNodes];
  for (int i = 0; i < count; ++i) nodes[i] = Node(i);
  // Interpolating r^2 / 2 differs from interpolating r: halfway between nodes at r = 1 and r = 3
  // it gives (0.5 + 4.5) / 2 = 2.5, hence r = sqrt(5), not 2.
  if (run_metric_choice().Cylindrical(nodes, count)) {
    VX_3dPoint q[kMaxSolidNodes];
    cylindrical_node_coordinates(nodes, count, q);
    VX_3dPoint c = {0.0, 0.0, 0.0};
    for (int i = 0; i < count; ++i) c = c + N[i] * q[i];
    // A radius exists only for a positive r^2 / 2. Otherwise control falls through to the
    // Cartesian sum below.
    if (c.x > 0.0) {
      *out = VX_CylindricalFrame(c.x, c.y).Point(c.z);
      return;
    }
  }
  vector_zero(out);
  for (int i = 0; i < count; ++i) *out = *out + N[i] * position(nodes[i]);
}

double VX_SolidRef::MinimumNodeDistance() const {
  const int count = Type()->num_nodes;
  double minimum = DBL_MAX;
  for (int i = 0; i < count; ++i) {
    const VX_3dPoint a = position(Node(i));
    // Starting at i + 1 takes each pair once and leaves out the zero distance of a node to itself.
    for (int j = i + 1; j < count; ++j) {
      const VX_3dPoint b = position(Node(j));
      const double d = point_distance(&a, &b);
      if (d < minimum) minimum = d;
    }
  }
  return minimum;
}

// Defined here because the header only forward-declares the metric class.
void VX_MetricSolidRef::BindMetric() { metric->Bind(this); }

void VX_FaceRef::Center(VX_3dPoint* out) const {
  const VX_FacetElementType* type = Type();
  VX_CHECK(type->num_nodes <= kMaxFacetNodes);
  double N[kMaxFacetNodes];
  type->ShapeFunctions(type->centre[0], type->centre[1], N);
  InterpolatePoint(N, out);
}

void VX_FaceRef::InterpolatePoint(const double* values, VX_3dPoint* out) const {
  const int count = Type()->num_nodes;
  vector_zero(out);
  for (int i = 0; i < count; ++i) *out = *out + values[i] * position(Node(i));
}

bool VX_FaceRef::IsOnPlane(const VX_PlaneSurface& plane,
                           const VX_GeometrySettings& geometry) const {
  const int n = Type()->NumNodes();
  const int tested = n < 4 ? n : 4;
  for (int i = 0; i < tested; ++i) {
    const VX_Node* node = Node(i);
    VX_CHECK(node != nullptr);
    const VX_3dPoint p = {node->x, node->y, node->z};
    // Written as a negated comparison so that a NaN distance also rejects the facet.
    if (!(plane.DistanceTo(&p) < geometry.distanceJudge)) return false;
  }
  return true;
}

int VX_FaceRef::MatchesSolidFace(const VX_SolidRef& solid, uint8_t face, int outward) const {
  const VX_SolidElementType* solidType = solid.Type();
  const VX_FacetElementType* type = Type();
  // Facet types are compared by address. The range test comes first because it guards the
  // face_types lookup.
  if (face >= solidType->num_faces || solidType->face_types[face] != type) return 0;
  const int corners = type->num_sides;
  auto faceCorner = [&](int j) {
    const int local = outward == 1 ? solidType->FaceNodeOutward(face, j)
                                   : solidType->FaceNodeInward(face, j);
    // Face node numbers are 1-based, while NodeIndex takes 0-based local nodes.
    return solid.NodeIndex(local - 1);
  };
  const int first = NodeIndex(0);
  // Finds where the facet's first corner sits on the solid's face, then compares the rest
  // cyclically. With face corners 5, 9, 7, a facet 9, 7, 5 starts at 1 and matches, while 5, 7, 9
  // runs the other way and gives 0.
  int start = 0;
  while (start < corners && faceCorner(start) != first) ++start;
  if (start == corners) return 0;
  for (int i = 1; i < corners; ++i) {
    if (NodeIndex(i) != faceCorner((start + i) % corners)) return 0;
  }
  return 1;
}

double VX_FaceRef::Area() const { return facet_area(*this, Type()); }

int VX_SolidFacetRef::NodeIndex(int k) const {
  const int local = SolidType()->FaceNodeOutward(face, k);
  return mesh->solids->nodeList[Element().nodeStart + local - 1];
}

bool VX_SolidFacetRef::IsGapFacet() const {
  const VX_Mesh* owner = dynamic_cast<const VX_Mesh*>(mesh);
  // These exits come before the facet lookup, since a facet of -1 has no record to read.
  if (!owner || owner->GapElementCount() == 0 || facet < 0) return false;
  VX_CHECK(owner->facets->propertyIds == 0);
  return owner->Run().FaceIsGap((*owner->facets)[facet].property);
}

double VX_SolidFacetRef::Area() const { return facet_area(*this, Type()); }

void VX_SolidFacetRef::TangentVectors(VX_3dVector* t1, VX_3dVector* t2,
                                      const double* pairs) const {
  facet_tangents(*this, Type()->num_nodes, pairs ? pairs : facet_shape_derivatives, t1, t2);
}
