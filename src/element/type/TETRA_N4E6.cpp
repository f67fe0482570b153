/*
 * Evaluates the four node functions as barycentric coordinates, with constant gradients, and fills
 * in the type's tables.
 */
#include "element/type/TETRA_N4E6.h"

#include "element/type/TRIANGLE_N3E3.h"

namespace {

const int corner_order[4] = {1, 2, 3, 4};
const int femap_order[5] = {1, 2, 3, 0, 4};
// Nodes 3 and 4 change places in this format.
const int mirvo_order[4] = {1, 2, 4, 3};
const int16_t midside[6] = {5, 6, 7, 8, 9, 10};

}  // namespace

TETRA_N4E6::TETRA_N4E6() {
  name = "TETRA_N4E6";
  short_name = "T1";
  num_nodes = 4;
  node_coordinates = tetrahedral_node_coordinates;
  const VX_FacetElementType* triangle = TRIANGLE_N3E3::Instance();
  SetFaceTypes({triangle, triangle, triangle, triangle});
  current_pattern = tetrahedral_current_pattern;
  face_map = tetrahedral_face_map;
  SetFileTables(4, corner_order, femap_order, mirvo_order, 111, 6, 304);
  midside_nodes = midside;
  // The lowest-order edge functions are linear in position, so their curls do not vary within the
  // element.
  constant_edge_curls = true;
}

void TETRA_N4E6::ShapeFunctions(double xi, double eta, double zeta, double* N) const {
  tetrahedral_barycentric(xi, eta, zeta, N);
}

void TETRA_N4E6::ShapeDerivatives(double, double, double, double* dN) const {
  for (int i = 0; i < 4; ++i) {
    // The gradients are grouped by node, three components each; the point does not matter.
    for (int m = 0; m < 3; ++m) dN[3 * i + m] = tetrahedral_barycentric_gradients[i][m];
  }
}
