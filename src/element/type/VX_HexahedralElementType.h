#pragma once

#include "element/type/VX_SolidElementType.h"

// Edge curl of a hexahedron at one point: a times row x plus b times row y of the
// gradient cross products (g2 x g3, g3 x g1, g1 x g2), a and b transverse derivatives of
// the edge's weight.
struct VX_EdgeCurlTerm {
  double a = 0.0, b = 0.0;
  int x = 0, y = 0;
};

// The hexahedral shape: reference cube -1 <= xi, eta, zeta <= 1, 6 faces, centre
// (0, 0, 0), nodes 1 to 8 at the corners and 9 to 20 at the edge middles. Every edge
// function has one non-zero reference component, W_e = phi_e times the unit vector of
// its direction d(e): xi for the first third of the edges, eta for the second, zeta for
// the last. The shape forms the edge curls from the weight gradients of slot 12.
class VX_HexahedralElementType : public VX_ElementShape<VX_SolidElementType, 3> {
 public:
  void EdgeCurls(double xi, double eta, double zeta, const double G[3][3],
                 double* C) const override;
  // (dphi_e/dxi, dphi_e/deta, dphi_e/dzeta) per edge: S[3 * num_edges]; the component
  // along d(e) is left unwritten.
  virtual void EdgeWeightGradients(double xi, double eta, double zeta, double* S) const;
  // The curl terms of every edge from the weight gradients S of EdgeWeightGradients:
  // curl e = terms[e].a cross[terms[e].x] + terms[e].b cross[terms[e].y].
  void CurlTerms(const double* S, VX_EdgeCurlTerm* terms) const;

  // In place: W[e] holds phi_e for every edge e; W[3e .. 3e+2] receives phi_e times
  // row d(e) of G.
  static void DirectionalEdgeFunctions(int count, const double G[3][3], double* W);

  // The K weights of one direction group at the transverse coordinates (u, v), and
  // their derivatives d/du and d/dv.
  using GroupWeights = void (*)(double u, double v, double* phi);
  using GroupWeightDerivatives = void (*)(double u, double v, double* du, double* dv);

  // Edge functions of a type whose edges form three direction groups of K edges, the
  // weights of each group taken at its transverse coordinates (u, v), cyclically
  // (eta, zeta) for xi, (zeta, xi) for eta, (xi, eta) for zeta: W[9 K].
  template <int K, GroupWeights weights>
  static void GroupEdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                                 double* W) {
    const double x[3] = {xi, eta, zeta};
    for (int d = 0; d < 3; ++d) weights(x[(d + 1) % 3], x[(d + 2) % 3], W + K * d);
    DirectionalEdgeFunctions(3 * K, G, W);
  }
  // The matching weight gradients (see EdgeWeightGradients): S[9 K].
  template <int K, GroupWeightDerivatives derivatives>
  static void GroupWeightGradients(double xi, double eta, double zeta, double* S) {
    const double x[3] = {xi, eta, zeta};
    for (int d = 0; d < 3; ++d) {
      const int u = (d + 1) % 3, v = (d + 2) % 3;
      double du[K], dv[K];
      derivatives(x[u], x[v], du, dv);
      for (int j = 0; j < K; ++j) {
        double* s = S + 3 * (K * d + j);
        s[u] = du[j];
        s[v] = dv[j];
      }
    }
  }

 protected:
  VX_HexahedralElementType();
  ~VX_HexahedralElementType() = default;
};

// Reference coordinates of the 20 hexahedral nodes (three per node).
extern const double hexahedral_node_coordinates[60];
// Face maps: (s, t) of a quadrilateral face onto the cube.
void hexahedral_face_map(int face, double s, double t, double* point);
// The element current pattern of the 12-edge hexahedra.
void hexahedral_current_pattern(int from_face, int to_face, double* values);

// Node functions of the 20-node hexahedra (serendipity), with their node and post-file
// tables.
class HEXA_N20 : public virtual VX_HexahedralElementType {
 public:
  void ShapeFunctions(double xi, double eta, double zeta, double* N) const override;
  void ShapeDerivatives(double xi, double eta, double zeta, double* dN) const override;

 protected:
  HEXA_N20();
  ~HEXA_N20() = default;
};

// The twelve lowest-order edge functions of the hexahedra, with their edge table
// (edges 1-4 along xi, 5-8 along eta, 9-12 along zeta) and face edges. With (u, v) the
// transverse coordinates taken cyclically ((eta, zeta) for xi-edges, (zeta, xi) for
// eta-edges, (xi, eta) for zeta-edges) the four weights of a direction are
// (1 - u)(1 - v)/8, (1 + u)(1 - v)/8, (1 + u)(1 + v)/8, (1 - u)(1 + v)/8: each has
// tangential integral 1 along its own edge and 0 along the others.
class HEXA_E12 : public virtual VX_HexahedralElementType {
 public:
  void EdgeFunctions(double xi, double eta, double zeta, const double G[3][3],
                     double* W) const override;
  void EdgeWeightGradients(double xi, double eta, double zeta, double* S) const override;

 protected:
  HEXA_E12();
  ~HEXA_E12() = default;
};
