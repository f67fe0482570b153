/*
 * Defines the 24-edge hexahedron by tables of its edges and face edges and by eight transverse
 * weights per reference direction. The constructor hands over the tables, while the two evaluation
 * methods pass the weight formulas to shared templates at compile time. The edge table, the
 * weights and their derivatives must keep the same order within a direction.
 */
#include "element/type/HEXA_N20E24.h"

#include "element/type/QUAD_N8E6.h"

namespace {

const int edges[24][2] = {{1, 2},   {4, 3},   {8, 7},   {5, 6},   {13, 16}, {20, 19},
                          {14, 15}, {17, 18}, {1, 4},   {5, 8},   {6, 7},   {2, 3},
                          {17, 20}, {12, 11}, {18, 19}, {9, 10},  {1, 5},   {2, 6},
                          {3, 7},   {4, 8},   {9, 12},  {16, 15}, {10, 11}, {13, 14}};
// In the order of the QUAD_N8E6 edges (1, 2), (4, 3), (7, 8), (1, 4), (2, 3), (5, 6).
const int outward_face_edges[6][VX_SolidElementType::kFaceEdgeColumns] = {
    {9, 12, 16, 1, 2, 5},     {4, 3, 7, 10, 11, 14}, {1, 4, 8, 17, 18, 21},
    {12, 11, 15, 18, 19, 22}, {20, 19, 23, 2, 3, 6}, {17, 20, 24, 9, 10, 13}};
// Each row is the outward row with its first three and last three edges exchanged, which swaps the
// face's two directions and so reverses its normal.
const int inward_face_edges[6][VX_SolidElementType::kFaceEdgeColumns] = {
    {1, 2, 5, 9, 12, 16},     {10, 11, 14, 4, 3, 7}, {17, 18, 21, 1, 4, 8},
    {18, 19, 22, 12, 11, 15}, {2, 3, 6, 20, 19, 23}, {9, 10, 13, 17, 20, 24}};

// The eight weights of one direction group at transverse coordinates (u, v).
inline void e24_weights(double u, double v, double* phi) {
  const double um = 1.0 - u, up = 1.0 + u, vm = 1.0 - v, vp = 1.0 + v;
  // On its own edge, u = v = -1, this gives -0.125 * 2 * 2 * (-1) = 0.5; at u = 0, v = -1, the
  // line of phi[4], the last factor is 0.
  phi[0] = -0.125 * um * vm * (1.0 + u + v);
  phi[1] = -0.125 * up * vm * (1.0 - u + v);
  phi[2] = 0.125 * up * vp * (u + v - 1.0);
  phi[3] = 0.125 * um * vp * (v - u - 1.0);
  phi[4] = 0.25 * (1.0 - u * u) * vm;
  phi[5] = 0.25 * up * (1.0 - v * v);
  phi[6] = 0.25 * (1.0 - u * u) * vp;
  phi[7] = 0.25 * um * (1.0 - v * v);
}

// Their derivatives d/du and d/dv.
inline void e24_weight_derivatives(double u, double v, double du[8], double dv[8]) {
  const double um = 1.0 - u, up = 1.0 + u, vm = 1.0 - v, vp = 1.0 + v;
  // Product rule with terms collected: for du[0], -(1 + u + v) + (1 - u) = -(2u + v), which
  // cancels the leading minus sign. A change to e24_weights must be repeated here.
  du[0] = 0.125 * vm * (2.0 * u + v), dv[0] = 0.125 * um * (u + 2.0 * v);
  du[1] = 0.125 * vm * (2.0 * u - v), dv[1] = 0.125 * up * (2.0 * v - u);
  du[2] = 0.125 * vp * (2.0 * u + v), dv[2] = 0.125 * up * (u + 2.0 * v);
  du[3] = 0.125 * vp * (2.0 * u - v), dv[3] = 0.125 * um * (2.0 * v - u);
  du[4] = -0.5 * u * vm, dv[4] = -0.25 * (1.0 - u * u);
  du[5] = 0.25 * (1.0 - v * v), dv[5] = -0.5 * v * up;
  du[6] = -0.5 * u * vp, dv[6] = 0.25 * (1.0 - u * u);
  du[7] = -0.25 * (1.0 - v * v), dv[7] = -0.5 * v * um;
}

}  // namespace

HEXA_N20E24::HEXA_N20E24() {
  name = "HEXA_N20E24";
  short_name = "H4";
  SetEdges(24, edges, outward_face_edges, inward_face_edges);
  const VX_FacetElementType* quad = QUAD_N8E6::Instance();
  SetFaceTypes({quad, quad, quad, quad, quad, quad});
  face_map = hexahedral_face_map;
  unknowns_per_edge = 2;
}

void HEXA_N20E24::EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                                double* W) const {
  // The 8 is the number of weights per direction, so the three directions fill the 24 edges.
  GroupEdgeFunctions<8, e24_weights>(xi, eta, zeta, G, W);
}

void HEXA_N20E24::EdgeWeightGradients(double xi, double eta, double zeta, double* S) const {
  GroupWeightGradients<8, e24_weight_derivatives>(xi, eta, zeta, S);
}
