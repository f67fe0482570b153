/*
 * Builds the Gauss point sets of the seven reference shapes and publishes them in a global table
 * indexed by shape code. The line rule comes from tabulated constants, and the quadrilateral,
 * hexahedron, prism and pyramid sets are formed as products of it; triangles and tetrahedra have
 * fixed rules of their own. Ownership and lookup are separate: a rule set owns its point sets,
 * while the table holds plain pointers into whichever set is current. One default set is kept
 * here, so another set can be made current for a while and the default restored. The default must
 * therefore be built before it is restored, and a set must stay alive as long as the table points
 * into it.
 */
#include "element/VX_IntegrationRules.h"

#include <cmath>

#include "basic/VX_Check.h"

// Borrowed pointers only: overwriting an entry frees nothing, and an entry is valid just as long
// as the rule set it was taken from.
const GaussRule* integration_rule_table[kShapeCount] = {};

namespace {

// Sole owner of the default set; replacing or resetting it frees the point sets that table entries
// may still refer to.
std::unique_ptr<IntegrationRules> default_rules;

// Gauss-Legendre rules on [-1, 1] for 1 to 12 points, points increasing, to 21
// significant digits.
struct LegendreEntry {
  int n;
  // Rows with fewer than 12 points are filled up with zeros by the aggregate initialisation, so
  // only the first n points and weights mean anything.
  double points[12];
  double weights[12];
};

// Row k must hold the rule of k + 1 points, because the lookup goes by position.
const LegendreEntry legendre_table[12] = {
    {1,
     {0.0},
     {2.0}},
    {2,
     {-5.77350269189625764509e-1, 5.77350269189625764509e-1},
     {1.0, 1.0}},
    {3,
     {-7.74596669241483377036e-1, 0.0, 7.74596669241483377036e-1},
     {5.55555555555555555556e-1, 8.88888888888888888889e-1, 5.55555555555555555556e-1}},
    {4,
     {-8.61136311594052575224e-1, -3.39981043584856264803e-1, 3.39981043584856264803e-1,
      8.61136311594052575224e-1},
     {3.47854845137453857373e-1, 6.52145154862546142627e-1, 6.52145154862546142627e-1,
      3.47854845137453857373e-1}},
    {5,
     {-9.06179845938663992798e-1, -5.38469310105683091036e-1, 0.0, 5.38469310105683091036e-1,
      9.06179845938663992798e-1},
     {2.36926885056189087514e-1, 4.78628670499366468041e-1, 5.68888888888888888889e-1,
      4.78628670499366468041e-1, 2.36926885056189087514e-1}},
    {6,
     {-9.32469514203152027812e-1, -6.61209386466264513661e-1, -2.38619186083196908631e-1,
      2.38619186083196908631e-1, 6.61209386466264513661e-1, 9.32469514203152027812e-1},
     {1.7132449237917034504e-1, 3.6076157304813860757e-1, 4.6791393457269104739e-1,
      4.6791393457269104739e-1, 3.6076157304813860757e-1, 1.7132449237917034504e-1}},
    {7,
     {-9.49107912342758524526e-1, -7.41531185599394439864e-1, -4.05845151377397166907e-1, 0.0,
      4.05845151377397166907e-1, 7.41531185599394439864e-1, 9.49107912342758524526e-1},
     {1.29484966168869693271e-1, 2.79705391489276667901e-1, 3.8183005050511894495e-1,
      4.17959183673469387755e-1, 3.8183005050511894495e-1, 2.79705391489276667901e-1,
      1.29484966168869693271e-1}},
    {8,
     {-9.60289856497536231684e-1, -7.96666477413626739592e-1, -5.25532409916328985818e-1,
      -1.83434642495649804939e-1, 1.83434642495649804939e-1, 5.25532409916328985818e-1,
      7.96666477413626739592e-1, 9.60289856497536231684e-1},
     {1.01228536290376259153e-1, 2.22381034453374470544e-1, 3.13706645877887287338e-1,
      3.62683783378361982965e-1, 3.62683783378361982965e-1, 3.13706645877887287338e-1,
      2.22381034453374470544e-1, 1.01228536290376259153e-1}},
    {9,
     {-9.68160239507626089836e-1, -8.36031107326635794299e-1, -6.13371432700590397309e-1,
      -3.24253423403808929039e-1, 0.0, 3.24253423403808929039e-1, 6.13371432700590397309e-1,
      8.36031107326635794299e-1, 9.68160239507626089836e-1},
     {8.12743883615744119719e-2, 1.80648160694857404058e-1, 2.60610696402935462319e-1,
      3.12347077040002840069e-1, 3.30239355001259763165e-1, 3.12347077040002840069e-1,
      2.60610696402935462319e-1, 1.80648160694857404058e-1, 8.12743883615744119719e-2}},
    {10,
     {-9.73906528517171720078e-1, -8.65063366688984510732e-1, -6.79409568299024406234e-1,
      -4.33395394129247190799e-1, -1.48874338981631210885e-1, 1.48874338981631210885e-1,
      4.33395394129247190799e-1, 6.79409568299024406234e-1, 8.65063366688984510732e-1,
      9.73906528517171720078e-1},
     {6.66713443086881375936e-2, 1.49451349150580593146e-1, 2.19086362515982043996e-1,
      2.69266719309996355091e-1, 2.95524224714752870174e-1, 2.95524224714752870174e-1,
      2.69266719309996355091e-1, 2.19086362515982043996e-1, 1.49451349150580593146e-1,
      6.66713443086881375936e-2}},
    {11,
     {-9.78228658146056992804e-1, -8.87062599768095299075e-1, -7.30152005574049324093e-1,
      -5.19096129206811815926e-1, -2.69543155952344972332e-1, 0.0, 2.69543155952344972332e-1,
      5.19096129206811815926e-1, 7.30152005574049324093e-1, 8.87062599768095299075e-1,
      9.78228658146056992804e-1},
     {5.56685671161736664828e-2, 1.25580369464904624635e-1, 1.86290210927734251426e-1,
      2.33193764591990479919e-1, 2.62804544510246662181e-1, 2.72925086777900630714e-1,
      2.62804544510246662181e-1, 2.33193764591990479919e-1, 1.86290210927734251426e-1,
      1.25580369464904624635e-1, 5.56685671161736664828e-2}},
    {12,
     {-9.81560634246719250691e-1, -9.04117256370474856678e-1, -7.69902674194304687037e-1,
      -5.87317954286617447297e-1, -3.67831498998180193753e-1, -1.25233408511468915472e-1,
      1.25233408511468915472e-1, 3.67831498998180193753e-1, 5.87317954286617447297e-1,
      7.69902674194304687037e-1, 9.04117256370474856678e-1, 9.81560634246719250691e-1},
     {4.71753363865118271946e-2, 1.0693932599531843096e-1, 1.60078328543346226335e-1,
      2.03167426723065921749e-1, 2.33492536538354808761e-1, 2.49147045813402785001e-1,
      2.49147045813402785001e-1, 2.33492536538354808761e-1, 2.03167426723065921749e-1,
      1.60078328543346226335e-1, 1.0693932599531843096e-1, 4.71753363865118271946e-2}},
};

// Writes three points of equal weight at first, first + 1 and first + 2: the permutations of the
// barycentric triple (alpha, alpha, 1 - 2 alpha), which keep the rule symmetric in the triangle's
// corners. For alpha = 0.2 they are (0.2, 0.2), (0.6, 0.2) and (0.2, 0.6).
void set_triple(GaussRule& rule, int first, double weight, double alpha) {
  rule.SetPoint(first, weight, alpha, alpha);
  rule.SetPoint(first + 1, weight, 1.0 - 2.0 * alpha, alpha);
  rule.SetPoint(first + 2, weight, alpha, 1.0 - 2.0 * alpha);
}

}  // namespace

// One zeroed block holds the coordinate arrays one after another and then the weights. A 2-d rule
// of 7 points takes 21 doubles, with coordinates[0] at 0, coordinates[1] at 7 and weights at 14. A
// count of 0 still allocates room for one point, so the pointers are not null.
GaussRule::GaussRule(int dimension_, int count_)
    : dimension(dimension_),
      count(count_),
      storage(new double[static_cast<size_t>(dimension_ + 1) * (count_ > 0 ? count_ : 1)]()) {
  VX_CHECK(dimension >= 1 && dimension <= 3 && count >= 0);
  for (int d = 0; d < dimension; ++d) coordinates[d] = storage.get() + d * count;
  weights = storage.get() + dimension * count;
}

// Coordinates beyond the rule's dimension are dropped, since their arrays are null. The index i
// must lie in 0 to count - 1.
void GaussRule::SetPoint(int i, double weight, double c0, double c1, double c2) {
  const double c[3] = {c0, c1, c2};
  for (int d = 0; d < dimension; ++d) coordinates[d][i] = c[d];
  weights[i] = weight;
}

// The sum should equal the measure of the reference shape up to rounding, which makes it a quick
// test of a rule; the 4-point triangle rule gives -0.28125 + 3 * 25/96 = 0.5.
double GaussRule::WeightSum() const {
  double sum = 0.0;
  for (int i = 0; i < count; ++i) sum += weights[i];
  return sum;
}

std::unique_ptr<GaussRule> gauss_legendre_rule(int n) {
  VX_CHECK(n >= 1 && n <= 12);
  // The range check above has to come first, as n - 1 is used directly as the row index.
  const LegendreEntry& entry = legendre_table[n - 1];
  auto rule = std::make_unique<GaussRule>(1, n);
  for (int i = 0; i < n; ++i) rule->SetPoint(i, entry.weights[i], entry.points[i]);
  return rule;
}

// Points are given as (s, t), the third barycentric coordinate being 1 - s - t. The weights
// include the triangle's area, so each rule sums to 1/2 and not to 1.
std::unique_ptr<GaussRule> triangle_rule(int a) {
  std::unique_ptr<GaussRule> rule;
  switch (a) {
    case 1:
      rule = std::make_unique<GaussRule>(2, 1);
      rule->SetPoint(0, 0.5, 1.0 / 3.0, 1.0 / 3.0);
      break;
    case 3:
      rule = std::make_unique<GaussRule>(2, 3);
      rule->SetPoint(0, 1.0 / 6.0, 1.0 / 6.0, 1.0 / 6.0);
      rule->SetPoint(1, 1.0 / 6.0, 2.0 / 3.0, 1.0 / 6.0);
      rule->SetPoint(2, 1.0 / 6.0, 1.0 / 6.0, 2.0 / 3.0);
      break;
    // Same count and weights as rule 3, but the points lie on the edges, where neighbouring
    // elements share them; the minus sign is only a selector, and the stored count is 3.
    case -3:
      rule = std::make_unique<GaussRule>(2, 3);
      rule->SetPoint(0, 1.0 / 6.0, 0.5, 0.5);
      rule->SetPoint(1, 1.0 / 6.0, 0.0, 0.5);
      rule->SetPoint(2, 1.0 / 6.0, 0.5, 0.0);
      break;
    case 4:
      rule = std::make_unique<GaussRule>(2, 4);
      // The centroid weight is negative (-27/96), so a sampled integrand that is positive at every
      // point can still give a negative sum.
      rule->SetPoint(0, -0.28125, 1.0 / 3.0, 1.0 / 3.0);
      rule->SetPoint(1, 25.0 / 96.0, 0.2, 0.2);
      rule->SetPoint(2, 25.0 / 96.0, 0.6, 0.2);
      rule->SetPoint(3, 25.0 / 96.0, 0.2, 0.6);
      break;
    case 6:
      rule = std::make_unique<GaussRule>(2, 6);
      // Two triples fill points 0 to 2 and 3 to 5; the two weights add up to 1/6, so the six sum
      // to 1/2.
      set_triple(*rule, 0, 0.111690794839005, 0.445948490915965);
      set_triple(*rule, 3, 0.054975871827661, 0.091576213509771);
      break;
    case 7: {
      // The square root enters the two triples with opposite signs and cancels in the weight sum:
      // 9/80 + 3 * 310/2400 = 0.1125 + 0.3875 = 0.5.
      const double root15 = std::sqrt(15.0);
      rule = std::make_unique<GaussRule>(2, 7);
      rule->SetPoint(0, 9.0 / 80.0, 1.0 / 3.0, 1.0 / 3.0);
      set_triple(*rule, 1, (155.0 + root15) / 2400.0, (6.0 + root15) / 21.0);
      set_triple(*rule, 4, (155.0 - root15) / 2400.0, (6.0 - root15) / 21.0);
      break;
    }
    case 12: {
      // gamma, delta and epsilon add up to 1, so they are the barycentric coordinates of one
      // point. Its six permutations, points 6 to 11, share the weight w; changing one constant
      // alone would break the symmetry.
      const double gamma = 0.310352451033785;
      const double delta = 0.053145049844816;
      const double epsilon = 0.636502499121399;
      const double w = 0.041425537809187;
      rule = std::make_unique<GaussRule>(2, 12);
      set_triple(*rule, 0, 0.025422453185103, 0.063089014491502);
      set_triple(*rule, 3, 0.058393137863189, 0.24928674517091);
      rule->SetPoint(6, w, gamma, delta);
      rule->SetPoint(7, w, delta, gamma);
      rule->SetPoint(8, w, epsilon, gamma);
      rule->SetPoint(9, w, epsilon, delta);
      rule->SetPoint(10, w, gamma, epsilon);
      rule->SetPoint(11, w, delta, epsilon);
      break;
    }
    default:
      // The condition repeats the case labels, so it is false for every value that gets here and
      // the check fails with the accepted values in its text.
      VX_CHECK(a == 1 || a == 3 || a == -3 || a == 4 || a == 6 || a == 7 || a == 12);
  }
  return rule;
}

// Works like the triangle rules with three coordinates, the fourth barycentric one being 1 - x - y
// - z. Each rule's weights sum to the volume 1/6.
std::unique_ptr<GaussRule> tetrahedron_rule(int b) {
  std::unique_ptr<GaussRule> rule;
  switch (b) {
    case 1:
      rule = std::make_unique<GaussRule>(3, 1);
      rule->SetPoint(0, 1.0 / 6.0, 0.25, 0.25, 0.25);
      break;
    case 4: {
      // 3 alpha + beta = 1 (about 3 * 0.1382 + 0.5854), so each point has beta for one barycentric
      // coordinate and alpha for the other three; in point 0 it is the fourth, unstored one.
      const double alpha = (5.0 - std::sqrt(5.0)) / 20.0;
      const double beta = (5.0 + 3.0 * std::sqrt(5.0)) / 20.0;
      rule = std::make_unique<GaussRule>(3, 4);
      rule->SetPoint(0, 1.0 / 24.0, alpha, alpha, alpha);
      rule->SetPoint(1, 1.0 / 24.0, alpha, alpha, beta);
      rule->SetPoint(2, 1.0 / 24.0, alpha, beta, alpha);
      rule->SetPoint(3, 1.0 / 24.0, beta, alpha, alpha);
      break;
    }
    case 5:
      rule = std::make_unique<GaussRule>(3, 5);
      // The negative centroid weight is balanced by the other four: -2/15 + 4 * 3/40 = 1/6.
      rule->SetPoint(0, -2.0 / 15.0, 0.25, 0.25, 0.25);
      rule->SetPoint(1, 3.0 / 40.0, 1.0 / 6.0, 1.0 / 6.0, 1.0 / 6.0);
      rule->SetPoint(2, 3.0 / 40.0, 1.0 / 6.0, 1.0 / 6.0, 0.5);
      rule->SetPoint(3, 3.0 / 40.0, 1.0 / 6.0, 0.5, 1.0 / 6.0);
      rule->SetPoint(4, 3.0 / 40.0, 0.5, 1.0 / 6.0, 1.0 / 6.0);
      break;
    default:
      VX_CHECK(b == 1 || b == 4 || b == 5);
  }
  return rule;
}

IntegrationRules* make_integration_rules(IntegrationRules* rules, int n, int a, int b,
                                         int geometryKind) {
  std::unique_ptr<GaussRule> line = gauss_legendre_rule(n);
  // x and w point into the line rule's storage, so line has to stay in place until the last
  // product is formed; it is handed over only at the end.
  const double* x = line->coordinates[0];
  const double* w = line->weights;

  // Product rules: the first coordinate varies fastest.
  auto quadrilateral = std::make_unique<GaussRule>(2, n * n);
  // With n = 2 the points run (x0, x0), (x1, x0), (x0, x1), (x1, x1); the weights sum to 2 * 2 =
  // 4.
  for (int j = 0, p = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) quadrilateral->SetPoint(p++, w[i] * w[j], x[i], x[j]);
  }

  std::unique_ptr<GaussRule> hexahedron;
  // For n = 3 this gives 9 points instead of 27; the factor 2 is the length of the zeta range, so
  // the weights still sum to 8.
  if (geometryKind == 1) {
    // A planar model with a thickness: one point (zeta = 0, weight 2) through it.
    hexahedron = std::make_unique<GaussRule>(3, n * n);
    for (int j = 0, p = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) hexahedron->SetPoint(p++, 2.0 * w[i] * w[j], x[i], x[j], 0.0);
    }
  } else {
    hexahedron = std::make_unique<GaussRule>(3, n * n * n);
    for (int k = 0, p = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i)
          hexahedron->SetPoint(p++, w[i] * w[j] * w[k], x[i], x[j], x[k]);
      }
    }
  }

  std::unique_ptr<GaussRule> triangle = triangle_rule(a);
  const int m = triangle->count;
  auto prism = std::make_unique<GaussRule>(3, n * m);
  // The triangle points vary fastest within each zeta layer: with a = 3 and n = 2, points 0 to 2
  // lie in the lower layer and 3 to 5 in the upper. The weights sum to 1/2 * 2 = 1.
  for (int k = 0, p = 0; k < n; ++k) {
    for (int q = 0; q < m; ++q) {
      prism->SetPoint(p++, triangle->weights[q] * w[k], triangle->coordinates[0][q],
                      triangle->coordinates[1][q], x[k]);
    }
  }

  // Collapsed product: the square layer at height c shrinks by (1 - c) towards the apex,
  // which no point reaches (c < 1 for every Gauss-Legendre point). The layer areas
  // (1 - c)^2 are quadratic in c, which one Gauss-Legendre point cannot integrate (it
  // would give the pyramid the volume 1 instead of 4/3); the one-point rule is therefore
  // the centroid (0, 0, 1/4) with the whole volume as weight.
  auto pyramid = std::make_unique<GaussRule>(3, n * n * n);
  if (n == 1) pyramid->SetPoint(0, 4.0 / 3.0, 0.0, 0.0, 0.25);
  // The extra condition n > 1 skips the product when the centroid point has already been set.
  for (int k = 0, p = 0; k < n && n > 1; ++k) {
    // Maps the line point from [-1, 1] to a height in (0, 1); the halved length is the division by
    // 2 in the weight below.
    const double c = (x[k] + 1.0) / 2.0;
    const double shrink = 1.0 - c;
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        // shrink * shrink is the area factor of the layer. For n = 2 the shrinks are about 0.7887
        // and 0.2113, their squares sum to 2/3, halving gives 1/3, and the base weights' sum of 4
        // makes the volume 4/3.
        pyramid->SetPoint(p++, w[i] * w[j] * w[k] * shrink * shrink / 2.0, x[i] * shrink,
                          x[j] * shrink, c);
      }
    }
  }

  // Moving a pointer in frees any point set that slot held before, so refilling a set invalidates
  // pointers taken from it earlier.
  rules->rules[kLineShape] = std::move(line);
  rules->rules[kQuadrilateralShape] = std::move(quadrilateral);
  rules->rules[kTriangleShape] = std::move(triangle);
  rules->rules[kHexahedronShape] = std::move(hexahedron);
  rules->rules[kPrismShape] = std::move(prism);
  rules->rules[kTetrahedronShape] = tetrahedron_rule(b);
  rules->rules[kPyramidShape] = std::move(pyramid);
  return rules;
}

// The new set is complete before the old default is dropped. Dropping it leaves table entries that
// point into it dangling until the next statement refills the table, so those two steps belong
// together; pointers read from the table earlier must be fetched again.
void set_integration_rules(int n, int a, int b, int geometryKind) {
  auto rules = std::make_unique<IntegrationRules>();
  make_integration_rules(rules.get(), n, a, b, geometryKind);
  default_rules = std::move(rules);
  use_integration_rules(default_rules.get());
}

// Copies pointers for all shapes and takes no ownership, so a slot left empty in the set becomes a
// null table entry.
void use_integration_rules(const IntegrationRules* rules) {
  for (int s = 0; s < kShapeCount; ++s) integration_rule_table[s] = rules->Rule(s);
}

// Ends a period in which another set was current; that set is not freed here and stays with its
// owner.
void restore_integration_rules() {
  VX_CHECK(default_rules != nullptr);
  use_integration_rules(default_rules.get());
}

void release_integration_rules() {
  // The table is emptied before the set is deleted, so no entry outlives its point set. This also
  // drops the entries of a non-default set, without freeing it.
  for (const GaussRule*& entry : integration_rule_table) entry = nullptr;
  default_rules.reset();
}

// The caller only borrows the result: the next set_integration_rules or release_integration_rules
// deletes it.
const IntegrationRules* default_integration_rules() { return default_rules.get(); }
