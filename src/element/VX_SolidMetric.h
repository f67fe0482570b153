#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "basic/VX_CylindricalMap.h"
#include "element/VX_ElementIntegrator.h"
#include "element/VX_ElementRef.h"
#include "element/type/VX_HexahedralElementType.h"

class GaussRule;
class VX_ReferencePoint;
struct VX_ElementSettings;
struct VX_GeometrySettings;

// det J, and G = J^-T by cofactors (row k of G the global gradient of reference
// coordinate k); a singular J gives infinities or NaN. Every evaluation of G goes
// through this one formula, so the same J always gives the same bits.
inline double invert_jacobian(const double (&J)[3][3], double (&G)[3][3]) {
  const double d = J[2][0] * (J[0][1] * J[1][2] - J[1][1] * J[0][2]) +
                   J[2][1] * (J[0][2] * J[1][0] - J[1][2] * J[0][0]) +
                   J[2][2] * (J[0][0] * J[1][1] - J[0][1] * J[1][0]);
  // Cyclic index order gives the signed cofactors directly; the nine are written out so
  // that the indices are constants and the entries stay in registers.
  const auto cofactor = [&J](int k1, int k2, int m1, int m2) {
    return J[k1][m1] * J[k2][m2] - J[k1][m2] * J[k2][m1];
  };
  G[0][0] = cofactor(1, 2, 1, 2) / d;
  G[0][1] = cofactor(1, 2, 2, 0) / d;
  G[0][2] = cofactor(1, 2, 0, 1) / d;
  G[1][0] = cofactor(2, 0, 1, 2) / d;
  G[1][1] = cofactor(2, 0, 2, 0) / d;
  G[1][2] = cofactor(2, 0, 0, 1) / d;
  G[2][0] = cofactor(0, 1, 1, 2) / d;
  G[2][1] = cofactor(0, 1, 2, 0) / d;
  G[2][2] = cofactor(0, 1, 0, 1) / d;
  return d;
}

// The Jacobian of an element map at one reference point. J[k][m] is the derivative of
// global coordinate m (x, y, z) with respect to reference coordinate k (xi, eta, zeta);
// G = J^-T, so row k of G is the global gradient of reference coordinate k.
class VX_Jacobian {
 public:
  VX_Jacobian() = default;
  VX_Jacobian(const VX_Jacobian&) = delete;
  VX_Jacobian& operator=(const VX_Jacobian&) = delete;
  virtual ~VX_Jacobian() = default;

  double Determinant() const { return determinant; }
  // Fills jacobian_matrix at (xi, eta, zeta) from the reference derivatives of the
  // nodes' shape functions (3 per node); G and the determinant are left.
  virtual void Compute(double xi, double eta, double zeta, const double* localGradients) = 0;
  // Maps a node coordinate into the coordinates the element is interpolated in.
  virtual void TransformNode(VX_3dPoint* point) const = 0;
  // The determinant and G from J by cofactors. A singular J gives infinities or NaN.
  void Invert();

  double jacobian_matrix[3][3] = {};
  double gradient_matrix[3][3] = {};
  double determinant = 0.0;
};

// Which map an element or a face takes: the modified cylindrical one when METRIC_MOD of
// the element settings is 1 and the map suits its nodes (cylindrical_map_suits: none
// at or near the z axis, relative to the element's size), else the Cartesian one. Both
// records are borrowed and read at each choice, since the mesh-set check may change the
// tolerance after a metric is made. Without settings every map is Cartesian.
struct VX_MetricChoice {
  bool Cylindrical(const VX_Node* const* nodes, int count) const;

  const VX_ElementSettings* element = nullptr;
  const VX_GeometrySettings* geometry = nullptr;
};

// Makes the run's element settings and geometric tolerance the choice of every metric
// made afterwards, of the faces' areas and of the points of solid references (both
// borrowed: they must outlive the run's element loops). Set once, when the input is
// read; until then every map is Cartesian.
void use_metric_settings(const VX_ElementSettings& element, const VX_GeometrySettings& geometry);
// Makes every map Cartesian again when the choice reads `element` (its run ends).
void release_metric_settings(const VX_ElementSettings& element);
const VX_MetricChoice& run_metric_choice();

// The modified cylindrical coordinates (u, theta, z) = ((x^2 + y^2) / 2, atan2(y, x), z)
// of count nodes, each angle after the first brought within pi of the first node's, so
// that an element or face across the negative x axis is interpolated in one piece.
void cylindrical_node_coordinates(const VX_Node* const* nodes, int count, VX_3dPoint* out);

// The point and the two tangents of a face at one point in the modified cylindrical
// map: the nodes' cylindrical coordinates interpolated with the shape values N and the
// derivative pairs (dN/ds, dN/dt per node), then mapped back. Where the interpolated u
// is not positive the Cartesian point and tangents are given.
void cylindrical_face_geometry(const VX_Node* const* nodes, int count, const double* N,
                               const double* pairs, VX_3dVector* t1, VX_3dVector* t2,
                               VX_3dPoint* point);

// The map x = sum N_i x_i of the element's nodes. Its arrays belong to the metric that
// binds it.
template <class Ref>
class VX_CartesianElement : public VX_Jacobian {
 public:
  void Compute(double xi, double eta, double zeta, const double* localGradients) override;
  void TransformNode(VX_3dPoint*) const override {}
  // Compute with the sums taken over the point's active nodes: the same J, since the
  // other nodes only add exact zeros (node coordinates are finite).
  void ComputeAt(const VX_ReferencePoint& point);

  const VX_Node* const* nodes = nullptr;  // the metric's nodes
  const Ref* ref = nullptr;
  const VX_SolidElementType* type = nullptr;
  double xi = 0.0;
  double eta = 0.0;
  double zeta = 0.0;
};

// The element interpolated in (u, theta, z) with u = r^2 / 2: the map (x, y) -> (u,
// theta) has determinant 1, so volumes of elements bounded by cylinders and half-planes
// through the z axis come out exact. Angles of the nodes are unwrapped relative to the
// first node, so an element across the negative x axis is interpolated in one piece. At
// a point where the interpolated u is not positive (possible for second-order elements
// near the axis) the Cartesian map is used for that point, for J and for the point.
template <class Ref>
class VX_ModifiedCylindricalElement : public VX_CartesianElement<Ref> {
 public:
  explicit VX_ModifiedCylindricalElement(int maxNodes);

  void Compute(double xi, double eta, double zeta, const double* localGradients) override;
  // p = ((x^2 + y^2) / 2, atan2(y, x), z), in place.
  void TransformNode(VX_3dPoint* point) const override;
  // Transforms the first `count` nodes into transformed_nodes, each angle brought within
  // pi of the first node's.
  void TransformNodes(int count);
  // The physical point of the shape values N (one per node of the bound element).
  VX_3dPoint PointAt(const double* N) const;

  std::unique_ptr<VX_3dPoint[]> transformed_nodes;
  double* nodal_shape_functions = nullptr;  // the metric's
};

// What an element type gives at one reference point, formed once and reused for every
// element of the type evaluated there: the nodes' shape derivatives, the nodes whose
// derivatives are not all zero (at a corner of a linear element only four of eight),
// and for the hexahedra the terms of the edge curls and the edges whose curl is not
// zero there.
class VX_ReferencePoint {
 public:
  VX_ReferencePoint(const VX_SolidElementType* type, const double* at);

  const VX_SolidElementType* type;
  double xi, eta, zeta;
  std::vector<double> local_gradients;  // as ShapeDerivatives gives them
  std::vector<int> active_nodes;        // in node order
  // Null for the other shapes; their curls are formed from the point each time.
  const VX_HexahedralElementType* hexahedron = nullptr;
  // The terms of the edge curls as ComputeEdgeCurlsAt reads them, one per edge: each
  // factor twice, both lanes of one load.
  struct CurlPair {
    double a[2], b[2];
    int x, y;
  };
  std::vector<CurlPair> curl_pairs;  // one per edge
  // The edges whose term is not zero, in edge order, each with its term and which of
  // its two factors are not zero: a sum over the curls reads this list alone.
  struct CurlStep {
    enum Factors : int { both, aOnly, bOnly };
    double a, b;
    int edge;
    Factors factors;
    int x, y;
  };
  std::vector<CurlStep> curl_steps;
};

// The reference points of the element types a loop meets: each type's centre, then its
// nodes in node order, formed at the type's first element.
class VX_TypePoints {
 public:
  // num_nodes + 1 points: the centre, then node k at k + 1.
  const VX_ReferencePoint* Of(const VX_SolidElementType* type);

 private:
  std::vector<std::pair<const VX_SolidElementType*, std::vector<VX_ReferencePoint>>> types;
};

// The points of the integration rules a loop meets, per element type and rule: point i
// of the rule at i (rule->count points), formed at the first element of the pair. A rule is known
// by its address and point count; the user of a point checks that it stands at the coordinates it
// is asked for, so a rule set made anew at an old address is never mistaken for the old one.
class VX_RulePoints {
 public:
  // A volume rule (three coordinates) of the type's shape.
  const VX_ReferencePoint* Of(const VX_SolidElementType* type, const GaussRule* rule);

 private:
  struct Entry {
    const VX_SolidElementType* type;
    const GaussRule* rule;
    std::vector<VX_ReferencePoint> points;
  };
  std::vector<Entry> entries;
};

// Follows an integrator through the rule of one element: Next gives the formed reference
// point of the rule when the integrator asks for the rule's next point, so the shape
// derivatives come from the table (EvaluateAt), and null when it asks for any other
// point (then the caller evaluates from the coordinates). Both ways give the same values
// to the bit. The tables are formed once per element type and rule.
class VX_RuleCursor {
 public:
  // Starts the rule of an element of the type, at its first point.
  void Start(const VX_SolidElementType* type, const GaussRule* rule);
  const VX_ReferencePoint* Next(double xi, double eta, double zeta);

 private:
  VX_RulePoints rulePoints;
  const VX_SolidElementType* type = nullptr;
  const VX_ReferencePoint* points = nullptr;  // of the started rule
  int pointCount = 0;
  int next = 0;
};

// The nodes of a bound element and the shape-function values of the last evaluated
// point. The arrays are allocated once for the largest node count the loop meets.
template <class Ref>
class VX_SolidPoint {
 public:
  explicit VX_SolidPoint(int maxNodes);
  VX_SolidPoint(const VX_SolidPoint&) = delete;
  VX_SolidPoint& operator=(const VX_SolidPoint&) = delete;

  // Makes element's nodes this point's nodes. An element with more nodes than the
  // arrays hold fails a consistency check.
  void BindNodes(const Ref* element);

  const Ref* ref = nullptr;
  const VX_SolidElementType* type = nullptr;
  double xi = 0.0;
  double eta = 0.0;
  double zeta = 0.0;
  int node_capacity;
  std::unique_ptr<double[]> nodal_shape_functions;
  std::unique_ptr<const VX_Node*[]> nodes;
};

// The metric of one solid element at one reference point at a time: a bind takes the
// element's nodes and type and picks its Jacobian; Evaluate fills J, det J and G at a
// point, after which the per-node and per-edge quantities can be formed. All arrays are
// allocated once, at construction, for the largest node and edge counts of the loop,
// and are shared with the Jacobians: binding and evaluating allocate nothing. The
// arrays hold three doubles per node or edge.
template <class Ref>
class VX_SolidMetric : public VX_SolidPoint<Ref> {
 public:
  // A metric that chooses by the run's metric settings (use_metric_settings; Cartesian
  // everywhere before they are set).
  VX_SolidMetric(int maxNodes, int maxEdges);
  // A metric that reads modified_metric of the element settings and the geometric
  // tolerance at every bind (both borrowed: they must outlive the metric).
  VX_SolidMetric(int maxNodes, int maxEdges, const VX_ElementSettings& element,
                 const VX_GeometrySettings& geometry);

  // Binds the element: it gets the modified cylindrical Jacobian when the metric's
  // choice says so for its nodes, else the Cartesian one. Decided once per element;
  // every evaluation until the next bind uses that Jacobian.
  void Bind(const Ref* element);
  // Whether J, det J and G are the same at every point of the bound element (a type
  // with constant_edge_curls under the Cartesian map), so that MoveTo may stand for an
  // evaluation.
  bool UniformJacobian() const { return this->type->constant_edge_curls && jacobian == &cartesian; }
  // Stores the point, takes the shape derivatives and computes J, det J and G.
  void Evaluate(double xi, double eta, double zeta);
  // Evaluate at a point of the bound element's type with the point's shape derivatives.
  void EvaluateAt(const VX_ReferencePoint& point);
  // After an evaluation of the bound element, when UniformJacobian: takes another point
  // and keeps J, det J and G, which an evaluation there would form the same to the bit.
  void MoveTo(double xi, double eta, double zeta);
  // After Evaluate: global gradients of the nodes' shape functions.
  void ComputeGlobalGradients();
  // After Evaluate: the element type's global edge functions and curls.
  void ComputeEdgeFunctions();
  void ComputeEdgeCurls();
  // After EvaluateAt(point): ComputeEdgeCurls, from the point's curl terms for the
  // hexahedra.
  void ComputeEdgeCurlsAt(const VX_ReferencePoint& point);
  // The shape-function values at the evaluated point, and from them the physical point
  // of the bound element's map.
  void ComputeShapeFunctions();
  VX_3dPoint PhysicalPoint() const;

  double Determinant() const { return jacobian->determinant; }
  const double (&Gradients() const)[3][3] { return jacobian->gradient_matrix; }

  // The Jacobian of the bound element: one of the two below; null before a bind.
  VX_CartesianElement<Ref>* jacobian = nullptr;
  VX_CartesianElement<Ref> cartesian;
  VX_ModifiedCylindricalElement<Ref> cylindrical;
  int edge_capacity;
  std::unique_ptr<double[]> local_gradients;   // (d/dxi, d/deta, d/dzeta) per node
  std::unique_ptr<double[]> global_gradients;  // (d/dx, d/dy, d/dz) per node
  std::unique_ptr<double[]> edge_functions;    // global vector per edge
  std::unique_ptr<double[]> edge_curls;        // global curl per edge
  VX_MetricChoice choice;                      // what the bind reads

  // The signed volume of an element: the sum of w det J over its rule. A negative
  // value reveals an inverted node order.
  class VolumeIntegrator : public VX_3dElementIntegrator<Ref> {
   public:
    explicit VolumeIntegrator(VX_SolidMetric* metric_) : metric(metric_) {}
    // Binds the rule and the metric.
    void SetElement(const Ref& element) override {
      VX_3dElementIntegrator<Ref>::SetElement(element);
      metric->Bind(&element);
    }
    void Clear() override { volume = 0.0; }
    void AddPoint(double xi, double eta, double zeta, double weight) override {
      metric->Evaluate(xi, eta, zeta);
      volume += metric->Determinant() * weight;
    }

    VX_SolidMetric* metric;
    double volume = 0.0;  // cubic metres
  };
};

extern template class VX_CartesianElement<VX_SolidRef>;
extern template class VX_CartesianElement<VX_MetricSolidRef>;
extern template class VX_ModifiedCylindricalElement<VX_SolidRef>;
extern template class VX_ModifiedCylindricalElement<VX_MetricSolidRef>;
extern template class VX_SolidPoint<VX_SolidRef>;
extern template class VX_SolidPoint<VX_MetricSolidRef>;
extern template class VX_SolidMetric<VX_SolidRef>;
extern template class VX_SolidMetric<VX_MetricSolidRef>;
