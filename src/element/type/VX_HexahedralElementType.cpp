#include "element/type/VX_HexahedralElementType.h"

#include "basic/VX_Check.h"

const double hexahedral_node_coordinates[60] = {
    -1, -1, -1,  1, -1, -1,  1, 1, -1,  -1, 1, -1,  -1, -1, 1,  1, -1, 1,  1, 1, 1,
    -1, 1,  1,   0, -1, -1,  0, 1, -1,  0,  1, 1,   0,  -1, 1,  -1, 0, -1, -1, 0, 1,
    1,  0,  1,   1, 0,  -1,  -1, -1, 0, 1,  -1, 0,  1,  1,  0,  -1, 1, 0};

namespace {

constexpr int kNodeColumns = VX_SolidElementType::kFaceNodeColumns;
constexpr int kEdgeColumns = VX_SolidElementType::kFaceEdgeColumns;

const double centre_of_cube[3] = {0.0, 0.0, 0.0};

// Per face: the four corners, then the middles of the face type's edges 1-2, 4-3, 1-4
// and 2-3.
const int outward_face_nodes[6][kNodeColumns] = {
    {1, 4, 3, 2, 13, 16, 9, 10},  {5, 6, 7, 8, 12, 11, 14, 15}, {1, 2, 6, 5, 9, 12, 17, 18},
    {2, 3, 7, 6, 16, 15, 18, 19}, {4, 8, 7, 3, 20, 19, 10, 11}, {1, 5, 8, 4, 17, 20, 13, 14}};
const int inward_face_nodes[6][kNodeColumns] = {
    {1, 2, 3, 4, 9, 10, 13, 16},  {5, 8, 7, 6, 14, 15, 12, 11}, {1, 5, 6, 2, 17, 18, 9, 12},
    {2, 6, 7, 3, 18, 19, 16, 15}, {4, 3, 7, 8, 10, 11, 20, 19}, {1, 4, 8, 5, 13, 14, 17, 20}};

const int edge_table_e12[12][2] = {{1, 2}, {4, 3}, {8, 7}, {5, 6}, {1, 4},  {5, 8},
                                   {6, 7}, {2, 3}, {1, 5}, {2, 6}, {3, 7},  {4, 8}};
// In the order of the quadrilateral edges (1, 2), (4, 3), (1, 4), (2, 3).
const int face_edges_outward_e12[6][kEdgeColumns] = {{5, 8, 1, 2},   {4, 3, 6, 7},   {1, 4, 9, 10},
                                                     {8, 7, 10, 11}, {12, 11, 2, 3}, {9, 12, 5, 6}};
const int face_edges_inward_e12[6][kEdgeColumns] = {{1, 2, 5, 8},   {6, 7, 4, 3},   {9, 10, 1, 4},
                                                    {10, 11, 8, 7}, {2, 3, 12, 11}, {5, 6, 9, 12}};

const int post_order_n20[20] = {1, 9,  2, 16, 3, 10, 4, 13, 17, 18,
                                19, 20, 5, 12, 6, 15, 7, 11, 8,  14};
const int femap_order_n20[20] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  16,
                                 10, 13, 17, 18, 19, 20, 12, 15, 11, 14};
const int mirvo_order_n20[20] = {5,  6,  7,  8,  1,  2,  3,  4,  12, 15,
                                 11, 14, 9,  16, 10, 13, 17, 18, 19, 20};

const int current_rows[6][2] = {{0, 0}, {1, 4}, {1, 0}, {8, 0}, {-2, 0}, {-5, 0}};

// The four weights of one direction group of the 12-edge hexahedra at transverse
// coordinates (u, v), and their derivatives d/du and d/dv.
inline void e12_weights(double u, double v, double* phi) {
  const double um = 1.0 - u, up = 1.0 + u, vm = 1.0 - v, vp = 1.0 + v;
  phi[0] = 0.125 * um * vm;
  phi[1] = 0.125 * up * vm;
  phi[2] = 0.125 * up * vp;
  phi[3] = 0.125 * um * vp;
}

inline void e12_weight_derivatives(double u, double v, double du[4], double dv[4]) {
  const double um = 1.0 - u, up = 1.0 + u, vm = 1.0 - v, vp = 1.0 + v;
  du[0] = -0.125 * vm, dv[0] = -0.125 * um;
  du[1] = 0.125 * vm, dv[1] = -0.125 * up;
  du[2] = 0.125 * vp, dv[2] = 0.125 * up;
  du[3] = -0.125 * vp, dv[3] = 0.125 * um;
}

}  // namespace

VX_HexahedralElementType::VX_HexahedralElementType() {
  SetFaces(6, inward_face_nodes, outward_face_nodes);
  centre = centre_of_cube;
}

void VX_HexahedralElementType::EdgeWeightGradients(double, double, double, double*) const {
  VX_UNSUPPORTED();
}

void VX_HexahedralElementType::DirectionalEdgeFunctions(int count, const double G[3][3],
                                                        double* W) {
  // From the last edge down, so that no weight is overwritten before it is read.
  const int per_direction = count / 3;
  for (int e = count - 1; e >= 0; --e) {
    const double phi = W[e];
    const double* g = G[e / per_direction];
    for (int m = 0; m < 3; ++m) W[3 * e + m] = phi * g[m];
  }
}

namespace {

// curl (phi g_d) = grad phi x g_d, written with the two transverse derivatives of the
// weight of an edge along direction d, whose weight gradient is c.
VX_EdgeCurlTerm curl_term(int d, const double* c) {
  switch (d) {
    case 0: return {-c[1], c[2], 2, 1};  // -(dphi/deta)(g1 x g2) + (dphi/dzeta)(g3 x g1)
    case 1: return {c[0], -c[2], 2, 0};  // (dphi/dxi)(g1 x g2) - (dphi/dzeta)(g2 x g3)
    default: return {-c[0], c[1], 1, 0};  // -(dphi/dxi)(g3 x g1) + (dphi/deta)(g2 x g3)
  }
}

}  // namespace

void VX_HexahedralElementType::EdgeCurls(double xi, double eta, double zeta,
                                         const double G[3][3], double* C) const {
  EdgeWeightGradients(xi, eta, zeta, C);
  double cross[3][3];  // g2 x g3, g3 x g1, g1 x g2
  GradientCrossProducts(G, cross);
  const int per_direction = num_edges / 3;
  for (int e = 0; e < num_edges; ++e) {
    double* c = C + 3 * e;
    const VX_EdgeCurlTerm t = curl_term(e / per_direction, c);
    const double *x = cross[t.x], *y = cross[t.y];
    for (int m = 0; m < 3; ++m) c[m] = t.a * x[m] + t.b * y[m];
  }
}

void VX_HexahedralElementType::CurlTerms(const double* S, VX_EdgeCurlTerm* terms) const {
  const int per_direction = num_edges / 3;
  for (int e = 0; e < num_edges; ++e) terms[e] = curl_term(e / per_direction, S + 3 * e);
}

void hexahedral_face_map(int face, double s, double t, double* point) {
  switch (face) {
    case 0: point[0] = t, point[1] = s, point[2] = -1.0; break;
    case 1: point[0] = s, point[1] = t, point[2] = 1.0; break;
    case 2: point[0] = s, point[1] = -1.0, point[2] = t; break;
    case 3: point[0] = 1.0, point[1] = s, point[2] = t; break;
    case 4: point[0] = t, point[1] = 1.0, point[2] = s; break;
    case 5: point[0] = -1.0, point[1] = t, point[2] = s; break;
    default: break;
  }
}

void hexahedral_current_pattern(int from_face, int to_face, double* values) {
  apply_current_pattern(current_rows, 6, 12, from_face, to_face, values);
}

HEXA_N20::HEXA_N20() {
  num_nodes = 20;
  node_coordinates = hexahedral_node_coordinates;
  SetFileTables(20, post_order_n20, femap_order_n20, mirvo_order_n20, 116, 12, 320);
}

// Corner node i: (1 + a xi)(1 + b eta)(1 + c zeta)(a xi + b eta + c zeta - 2)/8. The
// mid-side nodes 9-12 lie at xi = 0, 13-16 at eta = 0, 17-20 at zeta = 0; along that
// axis k the function is 1 - x_k^2, along the two others 1 + c_m x_m, over 4.
void HEXA_N20::ShapeFunctions(double xi, double eta, double zeta, double* N) const {
  const double x[3] = {xi, eta, zeta};
  for (int i = 0; i < 8; ++i) {
    const double* c = hexahedral_node_coordinates + 3 * i;
    const double f0 = 1.0 + c[0] * xi, f1 = 1.0 + c[1] * eta, f2 = 1.0 + c[2] * zeta;
    N[i] = 0.125 * f0 * f1 * f2 * (c[0] * xi + c[1] * eta + c[2] * zeta - 2.0);
  }
  for (int i = 8; i < 20; ++i) {
    const double* c = hexahedral_node_coordinates + 3 * i;
    const int k = (i - 8) / 4;
    double value = 0.25;
    for (int m = 0; m < 3; ++m) value *= m == k ? 1.0 - x[m] * x[m] : 1.0 + c[m] * x[m];
    N[i] = value;
  }
}

void HEXA_N20::ShapeDerivatives(double xi, double eta, double zeta, double* dN) const {
  const double x[3] = {xi, eta, zeta};
  for (int i = 0; i < 8; ++i) {
    const double* c = hexahedral_node_coordinates + 3 * i;
    const double f[3] = {1.0 + c[0] * xi, 1.0 + c[1] * eta, 1.0 + c[2] * zeta};
    const double s = c[0] * xi + c[1] * eta + c[2] * zeta;
    for (int m = 0; m < 3; ++m) {
      const double others = f[(m + 1) % 3] * f[(m + 2) % 3];
      dN[3 * i + m] = 0.125 * c[m] * others * (s + c[m] * x[m] - 1.0);
    }
  }
  for (int i = 8; i < 20; ++i) {
    const double* c = hexahedral_node_coordinates + 3 * i;
    const int k = (i - 8) / 4;
    const double f[3] = {1.0 + c[0] * xi, 1.0 + c[1] * eta, 1.0 + c[2] * zeta};
    const double bubble = 1.0 - x[k] * x[k];
    for (int m = 0; m < 3; ++m) {
      const int a = (m + 1) % 3, b = (m + 2) % 3;
      if (m == k) {
        dN[3 * i + m] = -0.5 * x[k] * f[a] * f[b];
      } else {
        dN[3 * i + m] = 0.25 * c[m] * bubble * (a == k ? f[b] : f[a]);
      }
    }
  }
}

HEXA_E12::HEXA_E12() {
  SetEdges(12, edge_table_e12, face_edges_outward_e12, face_edges_inward_e12);
}

void HEXA_E12::EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                             double* W) const {
  GroupEdgeFunctions<4, e12_weights>(xi, eta, zeta, G, W);
}

void HEXA_E12::EdgeWeightGradients(double xi, double eta, double zeta, double* S) const {
  GroupWeightGradients<4, e12_weight_derivatives>(xi, eta, zeta, S);
}
