#include "postfile/types/VX_ForeignNodeOrder.h"

namespace {

// Noryx orders: 206 and 208 go round the facet corner, mid-side, corner ...; 310 takes
// corner 1, mid 1-2, corner 2, mid 2-3, corner 3, mid 3-1, mids 1-4, 2-4, 3-4, corner
// 4; 315 and 320 go round the bottom face the same way, then the mid-side nodes of the
// vertical edges, then round the top face.
const int triangle6[6] = {1, 3, 5, 2, 4, 6};
const int quadrilateral8[8] = {1, 3, 5, 7, 2, 4, 6, 8};
const int tetrahedron10[10] = {1, 3, 5, 10, 2, 4, 6, 7, 8, 9};
// NASTRAN: corners, bottom mids, vertical mids, top mids.
const int nastran_prism15[15] = {1, 3, 5, 10, 12, 14, 2, 4, 6, 7, 8, 9, 11, 13, 15};
const int nastran_hexahedron20[20] = {1, 3, 5, 7,  13, 15, 17, 19, 2,  4,
                                      6, 8, 9, 10, 11, 12, 14, 16, 18, 20};
// ABAQUS: corners, bottom mids, top mids, vertical mids.
const int abaqus_prism15[15] = {1, 3, 5, 10, 12, 14, 2, 4, 6, 11, 13, 15, 7, 8, 9};
const int abaqus_hexahedron20[20] = {1, 3, 5,  7,  13, 15, 17, 19, 2,  4,
                                     6, 8, 14, 16, 18, 20, 9,  10, 11, 12};

}  // namespace

const int* foreign_node_order(ForeignFormat format, int code) {
  const bool nastran = format == ForeignFormat::nastran;
  switch (code) {
    case 206:
      return triangle6;
    case 208:
      return quadrilateral8;
    case 310:
      return tetrahedron10;
    case 315:
      return nastran ? nastran_prism15 : abaqus_prism15;
    case 320:
      return nastran ? nastran_hexahedron20 : abaqus_hexahedron20;
    default:
      return nullptr;
  }
}
