#include "element/type/HEXA_N8E12.h"

#include "element/type/VX_ElementTypeSelection.h"

#include "element/type/QUAD_N4E4.h"

namespace {

const int corner_order[8] = {1, 2, 3, 4, 5, 6, 7, 8};
const int mirvo_order[8] = {5, 6, 7, 8, 1, 2, 3, 4};
const int16_t midside[12] = {9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20};

// Thin test k (0-based edge k): edges k and p(k) are parallel edges of one face, and q(k),
// r(k) the two edges of that face that join them. The face counts as thin when criterion times
// the larger of the values of q and r does not exceed the smaller of those of k and p
// (values being the caller's measure of every edge).
const int thin_partners[12][3] = {{1, 4, 7},  {2, 10, 11}, {3, 5, 6},  {0, 8, 9},
                                  {5, 8, 11}, {6, 2, 3},   {7, 9, 10}, {4, 0, 1},
                                  {9, 0, 3},  {10, 6, 7},  {11, 1, 2}, {8, 4, 5}};

int hexahedral_thin_test(const double* values, int k, double criterion, int* kind, int* partner) {
  const int p = thin_partners[k][0], q = thin_partners[k][1], r = thin_partners[k][2];
  *kind = k;
  *partner = p;
  const double across = values[q] > values[r] ? values[q] : values[r];
  const double along = values[k] < values[p] ? values[k] : values[p];
  return across * criterion <= along ? 1 : 0;
}

}  // namespace


HEXA_N8E12::HEXA_N8E12() {
  name = "HEXA_N8E12";
  short_name = "H1";
  num_nodes = 8;
  node_coordinates = hexahedral_node_coordinates;
  const VX_FacetElementType* quad = QUAD_N4E4::Instance();
  SetFaceTypes({quad, quad, quad, quad, quad, quad});
  current_pattern = hexahedral_current_pattern;
  face_map = hexahedral_face_map;
  SetFileTables(8, corner_order, corner_order, mirvo_order, 115, 8, 308);
  midside_nodes = midside;
  thin_test_count = 12;
  thin_test = hexahedral_thin_test;
}

void HEXA_N8E12::ShapeFunctions(double xi, double eta, double zeta, double* N) const {
  for (int i = 0; i < 8; ++i) {
    const double* c = hexahedral_node_coordinates + 3 * i;
    N[i] = 0.125 * (1.0 + c[0] * xi) * (1.0 + c[1] * eta) * (1.0 + c[2] * zeta);
  }
}

void HEXA_N8E12::ShapeDerivatives(double xi, double eta, double zeta, double* dN) const {
  for (int i = 0; i < 8; ++i) {
    const double* c = hexahedral_node_coordinates + 3 * i;
    const double f0 = 1.0 + c[0] * xi, f1 = 1.0 + c[1] * eta, f2 = 1.0 + c[2] * zeta;
    dN[3 * i + 0] = 0.125 * c[0] * f1 * f2;
    dN[3 * i + 1] = 0.125 * c[1] * f2 * f0;
    dN[3 * i + 2] = 0.125 * c[2] * f0 * f1;
  }
}
