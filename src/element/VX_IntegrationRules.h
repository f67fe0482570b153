#pragma once

#include <memory>

// Gauss point sets over the reference shapes and the rule table through which every
// integrator finds the set of an element's shape.
//
// Reference domains: [-1, 1] (1-d), [-1, 1]^2 (quadrilateral), the triangle s, t >= 0,
// s + t <= 1, [-1, 1]^3 (hexahedron), triangle x [-1, 1] (prism), the tetrahedron
// x, y, z >= 0, x + y + z <= 1, and the pyramid with base [-1, 1]^2 at zeta = 0 and apex
// (0, 0, 1). Weights sum to the reference measures 2, 4, 1/2, 8, 1, 1/6 and 4/3.

// Shape codes: the index of a point set in a rule set and in the rule table, as the
// element types' ShapeCode gives them.
enum IntegrationShape : int {
  kLineShape = 0,
  kQuadrilateralShape = 1,
  kTriangleShape = 2,
  kHexahedronShape = 3,
  kPrismShape = 4,
  kTetrahedronShape = 5,
  kPyramidShape = 6,
  kShapeCount = 7
};

// One point set: `count` points in `dimension` reference coordinates. coordinates[d]
// holds coordinate d of every point (null for d >= dimension); integrators read them
// in place. The point set owns its storage.
class GaussRule {
 public:
  GaussRule(int dimension, int count);
  GaussRule(const GaussRule&) = delete;
  GaussRule& operator=(const GaussRule&) = delete;

  // Sets point i.
  void SetPoint(int i, double weight, double c0, double c1 = 0.0, double c2 = 0.0);
  double WeightSum() const;

  int dimension;
  int count;
  double* coordinates[3] = {nullptr, nullptr, nullptr};
  double* weights;

 private:
  std::unique_ptr<double[]> storage;
};

// One point set per shape code. Unlike the table it is made from, a rule set owns its
// point sets: deleting it frees them.
class IntegrationRules {
 public:
  const GaussRule* Rule(int shapeCode) const { return rules[shapeCode].get(); }
  std::unique_ptr<GaussRule> rules[kShapeCount];
};

// The n-point Gauss-Legendre rule on [-1, 1], 1 <= n <= 12, points increasing.
std::unique_ptr<GaussRule> gauss_legendre_rule(int n);
// The triangle rule of `a` points: 1, 3, 4, 6, 7 or 12, or -3 (the three edge
// midpoints). Any other value fails a consistency check.
std::unique_ptr<GaussRule> triangle_rule(int a);
// The tetrahedron rule of `b` points: 1, 4 or 5. Any other value fails a consistency
// check.
std::unique_ptr<GaussRule> tetrahedron_rule(int b);

// Fills the seven point sets of `rules` with n points per direction (1 to 12), triangle
// rule a and tetrahedron rule b, and returns rules. With geometryKind 1 (a
// two-dimensional model with a thickness) the hexahedral rule is the quadrilateral
// rule at zeta = 0 with doubled weights; any other kind gives the n^3 product.
IntegrationRules* make_integration_rules(IntegrationRules* rules, int n, int a, int b,
                                         int geometryKind);

// Builds the default rule set (replacing one built before) and makes it current. The
// model's geometry kind comes from the caller: -1 when there is no geometry object.
void set_integration_rules(int n, int a, int b, int geometryKind);
// Makes the point sets of `rules` current; the set must outlive its use as current.
void use_integration_rules(const IntegrationRules* rules);
// Makes the default set current again.
void restore_integration_rules();
// Deletes the default set and empties the current table (program end).
void release_integration_rules();
// The default set; null before set_integration_rules.
const IntegrationRules* default_integration_rules();

// The current rule table, indexed by shape code; entries are null before
// set_integration_rules. Integrators read it each time they bind an element.
extern const GaussRule* integration_rule_table[kShapeCount];
