#include "element/type/HEXA_N20E24.h"

#include "element/type/QUAD_N8E6.h"

namespace {

const int edges[24][2] = {{1, 2},   {4, 3},   {8, 7},   {5, 6},   {13, 16}, {20, 19},
                          {14, 15}, {17, 18}, {1, 4},   {5, 8},   {6, 7},   {2, 3},
                          {17, 20}, {12, 11}, {18, 19}, {9, 10},  {1, 5},   {2, 6},
                          {3, 7},   {4, 8},   {9, 12},  {16, 15}, {10, 11}, {13, 14}};
// In the order of the QUAD_N8E6 edges (1, 2), (4, 3), (7, 8), (1, 4), (2, 3), (5, 6).
const int face_edges_outward[6][6] = {{9, 12, 16, 1, 2, 5},     {4, 3, 7, 10, 11, 14},
                                      {1, 4, 8, 17, 18, 21},    {12, 11, 15, 18, 19, 22},
                                      {20, 19, 23, 2, 3, 6},    {17, 20, 24, 9, 10, 13}};
const int face_edges_inward[6][6] = {{1, 2, 5, 9, 12, 16},     {10, 11, 14, 4, 3, 7},
                                     {17, 18, 21, 1, 4, 8},    {18, 19, 22, 12, 11, 15},
                                     {2, 3, 6, 20, 19, 23},    {9, 10, 13, 17, 20, 24}};

}  // namespace

HEXA_N20E24::HEXA_N20E24() {
  name = "HEXA_N20E24";
  short_name = "H4";
  num_edges = 24;
  edge_table = edges;
  const VX_FacetElementType* quad = QUAD_N8E6::Instance();
  SetFaceTypes({quad, quad, quad, quad, quad, quad});
  face_map = hexahedral_face_map;
  unknowns_per_edge = 2;
}

int HEXA_N20E24::FaceEdgeOutward(int face, int i) const { return face_edges_outward[face][i]; }

int HEXA_N20E24::FaceEdgeInward(int face, int i) const { return face_edges_inward[face][i]; }
