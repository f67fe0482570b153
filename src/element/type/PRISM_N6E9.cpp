#include "element/type/PRISM_N6E9.h"

#include <algorithm>

#include "basic/VX_Check.h"
#include "element/type/QUAD_N4E4.h"
#include "element/type/TRIANGLE_N3E3.h"
#include "element/type/VX_ElementTypeSelection.h"

namespace {

const int corner_order[6] = {1, 2, 3, 4, 5, 6};
const int femap_order[7] = {1, 2, 3, 0, 4, 5, 6};
const int mirvo_order[6] = {4, 5, 6, 1, 2, 3};
const int16_t midside[9] = {7, 8, 9, 10, 11, 12, 13, 14, 15};

// One thin test over the edge values: the measure b is values[first], or the larger of
// values[first] and values[second] when second is not -1; the test holds when
// b * thin_criterion <= min(values[kind], values[partner]).
struct ThinTest {
  int first, second, kind, partner, result;
};

// Tests 0 to 5 compare the triangle edges of one end face with each other (a flat
// triangle), tests 6 to 11 the vertical edges with the triangle edges (a thin layer).
const ThinTest thin_tests[12] = {
    {2, -1, 0, 1, -1}, {0, -1, 1, 2, -1}, {1, -1, 2, 0, -1}, {5, -1, 3, 4, -1},
    {3, -1, 4, 5, -1}, {4, -1, 5, 3, -1}, {6, 7, 0, 3, 1},   {7, 8, 1, 4, 1},
    {8, 6, 2, 5, 1},   {0, 3, 6, 7, 1},   {1, 4, 7, 8, 1},   {2, 5, 8, 6, 1}};

int prism_thin_test(const double* values, int k, double criterion, int* kind, int* partner) {
  VX_CHECK(k >= 0 && k < 12);
  const ThinTest& test = thin_tests[k];
  *kind = test.kind;
  *partner = test.partner;
  double b = values[test.first];
  if (test.second >= 0) b = std::max(b, values[test.second]);
  const double across = std::min(values[test.kind], values[test.partner]);
  return b * criterion <= across ? test.result : 0;
}

}  // namespace

PRISM_N6E9::PRISM_N6E9() {
  name = "PRISM_N6E9";
  short_name = "PR1";
  num_nodes = 6;
  const VX_FacetElementType* triangle = TRIANGLE_N3E3::Instance();
  const VX_FacetElementType* quad = QUAD_N4E4::Instance();
  SetFaceTypes({triangle, triangle, quad, quad, quad});
  SetFileTables(6, corner_order, femap_order, mirvo_order, 112, 7, 306);
  midside_nodes = midside;
  thin_test_count = 12;
  thin_test = prism_thin_test;
}

void PRISM_N6E9::ShapeFunctions(double xi, double eta, double zeta, double* N) const {
  const double L[3] = {1.0 - xi - eta, xi, eta};
  const double bottom = 0.5 * (1.0 - zeta), top = 0.5 * (1.0 + zeta);
  for (int i = 0; i < 3; ++i) {
    N[i] = L[i] * bottom;
    N[i + 3] = L[i] * top;
  }
}

void PRISM_N6E9::ShapeDerivatives(double xi, double eta, double zeta, double* dN) const {
  const double L[3] = {1.0 - xi - eta, xi, eta};
  const double bottom = 0.5 * (1.0 - zeta), top = 0.5 * (1.0 + zeta);
  for (int i = 0; i < 3; ++i) {
    const double* g = prism_area_gradients[i];
    double* lower = dN + 3 * i;
    double* upper = dN + 3 * (i + 3);
    lower[0] = g[0] * bottom, lower[1] = g[1] * bottom, lower[2] = -0.5 * L[i];
    upper[0] = g[0] * top, upper[1] = g[1] * top, upper[2] = 0.5 * L[i];
  }
}
