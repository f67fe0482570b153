#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>
#include <string>
#include <vector>

#include "element/type/HEXA_N20E12.h"
#include "element/type/HEXA_N20E24.h"
#include "element/type/HEXA_N8E12.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "element/type/VX_FacetElementType.h"
#include "support/AllocationCount.h"

namespace {

const VX_HexahedralElementType* hexa_n8e12() { return HEXA_N8E12::Instance(); }
const VX_HexahedralElementType* hexa_n20e12() { return HEXA_N20E12::Instance(); }
const VX_HexahedralElementType* hexa_n20e24() { return HEXA_N20E24::Instance(); }

std::vector<const VX_HexahedralElementType*> hexa_types() {
  return {hexa_n8e12(), hexa_n20e12(), hexa_n20e24()};
}

using Vec3 = std::array<double, 3>;

Vec3 node_position(const VX_SolidElementType& type, int node) {  // node 1-based
  const double* x = type.NodeCoordinates(node - 1);
  return {x[0], x[1], x[2]};
}

Vec3 cross(const Vec3& a, const Vec3& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

double dot(const Vec3& a, const Vec3& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

// Weights of the corners of a facet at its reference point (a, b): bilinear on a
// quadrilateral, barycentric on a triangle.
std::vector<double> corner_weights(const VX_FacetElementType& facet, double a, double b) {
  if (facet.num_sides == 4) {
    std::vector<double> w(4);
    for (int k = 0; k < 4; ++k) {
      const double* c = facet.NodeCoordinates(k);
      w[k] = 0.25 * (1 + c[0] * a) * (1 + c[1] * b);
    }
    return w;
  }
  const double *c0 = facet.NodeCoordinates(0), *c1 = facet.NodeCoordinates(1),
               *c2 = facet.NodeCoordinates(2);
  const double a1 = c1[0] - c0[0], b1 = c1[1] - c0[1], a2 = c2[0] - c0[0], b2 = c2[1] - c0[1];
  const double det = a1 * b2 - a2 * b1;
  const double l1 = ((a - c0[0]) * b2 - a2 * (b - c0[1])) / det;
  const double l2 = (a1 * (b - c0[1]) - (a - c0[0]) * b1) / det;
  return {1 - l1 - l2, l1, l2};
}

// The consistency of a solid type's face tables with its node coordinates, its edge
// table, its face map and its face types: every face node sits where the face type's
// node sits, inward and outward lists name the same face from the same corner with
// opposite normals, the outward normal points away from the element centre, and every
// face edge joins the face nodes of its facet edge with the stated sign.
void expect_consistent_face_tables(const VX_SolidElementType* type) {
  const std::string name = type->Name();
  for (int f = 0; f < type->num_faces; ++f) {
    const VX_FacetElementType& facet = *type->face_types[f];
    const int n = facet.num_sides;
    const std::string where = name + " face " + std::to_string(f);
    std::vector<int> outward(facet.num_nodes), inward(facet.num_nodes);
    for (int j = 0; j < facet.num_nodes; ++j) {
      outward[j] = type->FaceNodeOutward(f, j);
      inward[j] = type->FaceNodeInward(f, j);
      ASSERT_TRUE(outward[j] >= 1 && outward[j] <= type->num_nodes) << where;
      ASSERT_TRUE(inward[j] >= 1 && inward[j] <= type->num_nodes) << where;
    }
    for (int k = 0; k < n; ++k) EXPECT_EQ(inward[k], outward[(n - k) % n]) << where;

    // Node j of the face type: the face map takes it onto the outward node j, and in
    // both lists the node sits at the same blend of the listed corners.
    for (int j = 0; j < facet.num_nodes; ++j) {
      const double* st = facet.NodeCoordinates(j);
      double point[3] = {7, 7, 7};
      type->face_map(f, st[0], st[1], point);
      const Vec3 x = node_position(*type, outward[j]);
      for (int m = 0; m < 3; ++m) EXPECT_NEAR(point[m], x[m], 1e-14) << where << " node " << j;
      const std::vector<double> w = corner_weights(facet, st[0], st[1]);
      for (const std::vector<int>* list : {&outward, &inward}) {
        const Vec3 node = node_position(*type, (*list)[j]);
        for (int m = 0; m < 3; ++m) {
          double blend = 0.0;
          for (int k = 0; k < n; ++k) blend += w[k] * node_position(*type, (*list)[k])[m];
          EXPECT_NEAR(node[m], blend, 1e-14) << where << " node " << j;
        }
      }
    }

    // Right-hand normal of the outward corner cycle (Newell's sum) against the
    // direction from the element centre to the face centroid.
    Vec3 normal = {0, 0, 0}, centroid = {0, 0, 0};
    for (int k = 0; k < n; ++k) {
      const Vec3 p = node_position(*type, outward[k]);
      const Vec3 q = node_position(*type, outward[(k + 1) % n]);
      const Vec3 c = cross(p, q);
      for (int m = 0; m < 3; ++m) normal[m] += c[m], centroid[m] += p[m] / n;
    }
    const Vec3 away = {centroid[0] - type->centre[0], centroid[1] - type->centre[1],
                       centroid[2] - type->centre[2]};
    EXPECT_GT(dot(normal, away), 1e-3) << where;

    for (int i = 0; i < facet.num_edges; ++i) {
      const int* ends = facet.edge_table[i];
      const std::pair<const std::vector<int>*, int> orders[] = {
          {&outward, type->FaceEdgeOutward(f, i)}, {&inward, type->FaceEdgeInward(f, i)}};
      for (const auto& [list, edge] : orders) {
        ASSERT_TRUE(edge != 0 && std::abs(edge) <= type->num_edges) << where << " edge " << i;
        const int start = (*list)[ends[0] - 1], end = (*list)[ends[1] - 1];
        const int* solid = type->edge_table[std::abs(edge) - 1];
        if (edge > 0) {
          EXPECT_TRUE(solid[0] == start && solid[1] == end) << where << " edge " << i;
        } else {
          EXPECT_TRUE(solid[0] == end && solid[1] == start) << where << " edge " << i;
        }
      }
    }
  }
  const double untouched[3] = {7, 8, 9};
  for (int f : {-1, type->num_faces}) {
    double point[3] = {7, 8, 9};
    type->face_map(f, 0.5, 0.5, point);
    for (int m = 0; m < 3; ++m) EXPECT_EQ(point[m], untouched[m]) << name << " face " << f;
  }
}

TEST(HexaElementType, FaceTablesAgreeWithNodesEdgesAndFaceMap) {
  for (const VX_HexahedralElementType* type : hexa_types()) {
    expect_consistent_face_tables(type);
    // Every hexahedral face edge runs along its facet edge.
    for (int f = 0; f < 6; ++f) {
      for (int i = 0; i < type->face_types[f]->num_edges; ++i) {
        EXPECT_GT(type->FaceEdgeOutward(f, i), 0) << type->Name();
        EXPECT_GT(type->FaceEdgeInward(f, i), 0) << type->Name();
      }
    }
  }
  double point[3];
  hexa_n8e12()->face_map(0, 1.0, -1.0, point);
  EXPECT_EQ(node_position(*hexa_n8e12(), 4), (Vec3{point[0], point[1], point[2]}));
}

// Points inside the cube, on faces and at corners.
const double points[][3] = {{0.1, 0.2, 0.3}, {-0.4, 0.7, 0.2}, {0.9, -0.6, -0.8},
                            {1.0, -1.0, 0.35}, {-1.0, -1.0, -1.0}, {0.0, 0.0, 0.0}};

TEST(HexaElementType, NodeFunctionsAreKroneckerAtTheNodesAndSumToOne) {
  for (const VX_HexahedralElementType* type : hexa_types()) {
    const int nodes = type->num_nodes;
    double N[20];
    for (int j = 0; j < nodes; ++j) {
      const double* x = type->NodeCoordinates(j);
      type->ShapeFunctions(x[0], x[1], x[2], N);
      for (int i = 0; i < nodes; ++i)
        EXPECT_EQ(N[i], i == j ? 1.0 : 0.0) << type->Name() << " N" << i + 1 << " at " << j + 1;
    }
    for (const double* p : points) {
      type->ShapeFunctions(p[0], p[1], p[2], N);
      double sum = 0.0;
      for (int i = 0; i < nodes; ++i) sum += N[i];
      EXPECT_NEAR(sum, 1.0, 1e-15) << type->Name();
    }
  }
}

// The node functions interpolate exactly the polynomials of their space: trilinear
// ones for 8 nodes, all quadratics (and more) for 20.
TEST(HexaElementType, NodeFunctionsReproduceTheirPolynomials) {
  const auto trilinear = [](const double* x) {
    return 1.5 - x[0] + 2 * x[1] + 0.5 * x[2] + x[0] * x[1] - 3 * x[1] * x[2] +
           2 * x[0] * x[1] * x[2];
  };
  const auto quadratic = [](const double* x) {
    return 0.3 + x[0] - x[2] + x[0] * x[0] - 2 * x[1] * x[1] + 0.7 * x[2] * x[2] +
           x[0] * x[2] - x[0] * x[1] * x[2] + 0.5 * x[0] * x[0] * x[1];
  };
  for (const VX_HexahedralElementType* type : hexa_types()) {
    double (*f)(const double*) = type->num_nodes == 8 ? +trilinear : +quadratic;
    for (const double* p : points) {
      double N[20];
      type->ShapeFunctions(p[0], p[1], p[2], N);
      double value = 0.0;
      for (int i = 0; i < type->num_nodes; ++i) value += N[i] * f(type->NodeCoordinates(i));
      EXPECT_NEAR(value, f(p), 1e-13) << type->Name();
    }
  }
}

TEST(HexaElementType, NodeDerivativesAreThoseOfTheNodeFunctions) {
  const double h = 1e-6;
  for (const VX_HexahedralElementType* type : hexa_types()) {
    for (const double* p : points) {
      double dN[60], plus[20], minus[20];
      type->ShapeDerivatives(p[0], p[1], p[2], dN);
      for (int m = 0; m < 3; ++m) {
        double a[3] = {p[0], p[1], p[2]}, b[3] = {p[0], p[1], p[2]};
        a[m] += h, b[m] -= h;
        type->ShapeFunctions(a[0], a[1], a[2], plus);
        type->ShapeFunctions(b[0], b[1], b[2], minus);
        double sum = 0.0;
        for (int i = 0; i < type->num_nodes; ++i) {
          EXPECT_NEAR(dN[3 * i + m], (plus[i] - minus[i]) / (2 * h), 1e-8)
              << type->Name() << " node " << i + 1 << " direction " << m;
          sum += dN[3 * i + m];
        }
        EXPECT_NEAR(sum, 0.0, 1e-14) << type->Name();
      }
    }
  }
}

// An affine element x = x0 + J xi with a random Jacobian J (rows: dx/dxi_k), well away
// from singular; G = J^-T, so row k of G is the gradient of xi_k.
struct AffineMap {
  double J[3][3];
  double G[3][3];
  explicit AffineMap(unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_real_distribution<double> entry(-0.5, 0.5);
    for (int k = 0; k < 3; ++k)
      for (int m = 0; m < 3; ++m) J[k][m] = (k == m ? 1.0 + seed % 3 : 0.0) + entry(random);
    const double det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                       J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                       J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
    for (int k = 0; k < 3; ++k) {
      for (int m = 0; m < 3; ++m) {
        const int k1 = (k + 1) % 3, k2 = (k + 2) % 3, m1 = (m + 1) % 3, m2 = (m + 2) % 3;
        G[k][m] = (J[k1][m1] * J[k2][m2] - J[k1][m2] * J[k2][m1]) / det;
      }
    }
  }
};

const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Curl of the mapped edge functions by central differences in global coordinates: a
// step h along x_m moves the reference point by h times column m of G.
void numerical_curls(const VX_SolidElementType& type, const double G[3][3], const double* xi,
                     double* curls) {
  const double h = 1e-5;
  std::vector<double> plus(3 * type.num_edges), minus(3 * type.num_edges);
  std::vector<double> gradient(9 * type.num_edges);  // [edge][m][i] = dW_i / dx_m
  for (int m = 0; m < 3; ++m) {
    double a[3], b[3];
    for (int k = 0; k < 3; ++k) a[k] = xi[k] + h * G[k][m], b[k] = xi[k] - h * G[k][m];
    type.EdgeFunctions(a[0], a[1], a[2], G, plus.data());
    type.EdgeFunctions(b[0], b[1], b[2], G, minus.data());
    for (int e = 0; e < type.num_edges; ++e)
      for (int i = 0; i < 3; ++i)
        gradient[9 * e + 3 * m + i] = (plus[3 * e + i] - minus[3 * e + i]) / (2 * h);
  }
  for (int e = 0; e < type.num_edges; ++e) {
    const double* g = &gradient[9 * e];
    curls[3 * e + 0] = g[3 * 1 + 2] - g[3 * 2 + 1];
    curls[3 * e + 1] = g[3 * 2 + 0] - g[3 * 0 + 2];
    curls[3 * e + 2] = g[3 * 0 + 1] - g[3 * 1 + 0];
  }
}

TEST(HexaElementType, EdgeFunctionsAreCovariantAndCurlsMatchTheirNumericalCurls) {
  for (const VX_HexahedralElementType* type : hexa_types()) {
    const int edges = type->num_edges;
    for (unsigned seed = 1; seed <= 4; ++seed) {
      const AffineMap map(seed);
      for (const double* p : points) {
        double reference[72], W[72], C[72], numerical[72];
        type->EdgeFunctions(p[0], p[1], p[2], identity, reference);
        type->EdgeFunctions(p[0], p[1], p[2], map.G, W);
        for (int e = 0; e < edges; ++e) {
          // One reference component, along the edge's direction.
          const int d = e / (edges / 3);
          for (int k = 0; k < 3; ++k) {
            if (k != d) {
              EXPECT_EQ(reference[3 * e + k], 0.0) << type->Name() << " edge " << e;
            }
          }
          for (int m = 0; m < 3; ++m)
            EXPECT_NEAR(W[3 * e + m], reference[3 * e + d] * map.G[d][m], 1e-15);
        }
        for (double& c : C) c = std::nan("");
        type->EdgeCurls(p[0], p[1], p[2], map.G, C);
        numerical_curls(*type, map.G, p, numerical);
        for (int i = 0; i < 3 * edges; ++i)
          EXPECT_NEAR(C[i], numerical[i], 1e-8) << type->Name() << " edge " << i / 3;
      }
    }
  }
}

// Tangential integral of every edge function along every edge line (3-point Gauss;
// the weights are at most quadratic along a line): 1 on its own edge, 0 elsewhere.
TEST(HexaElementType, EdgeFunctionsHaveUnitTangentialIntegralAlongTheirOwnEdge) {
  const double s[3] = {0.5 - 0.5 * std::sqrt(0.6), 0.5, 0.5 + 0.5 * std::sqrt(0.6)};
  const double w[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
  for (const VX_HexahedralElementType* type : hexa_types()) {
    const int edges = type->num_edges;
    for (int line = 0; line < edges; ++line) {
      const Vec3 a = node_position(*type, type->edge_table[line][0]);
      const Vec3 b = node_position(*type, type->edge_table[line][1]);
      std::vector<double> integral(edges, 0.0);
      for (int q = 0; q < 3; ++q) {
        double W[72];
        type->EdgeFunctions(a[0] + s[q] * (b[0] - a[0]), a[1] + s[q] * (b[1] - a[1]),
                            a[2] + s[q] * (b[2] - a[2]), identity, W);
        for (int e = 0; e < edges; ++e)
          for (int m = 0; m < 3; ++m) integral[e] += w[q] * W[3 * e + m] * (b[m] - a[m]);
      }
      for (int e = 0; e < edges; ++e)
        EXPECT_NEAR(integral[e], e == line ? 1.0 : 0.0, 1e-15)
            << type->Name() << " edge " << e + 1 << " along " << line + 1;
    }
  }
}

TEST(HexaElementType, EdgeFunctionsAndCurlsAtTheCentre) {
  for (const VX_HexahedralElementType* type : {hexa_n8e12(), hexa_n20e12()}) {
    double W[36], C[36];
    type->EdgeFunctions(0, 0, 0, identity, W);
    for (int e = 0; e < 12; ++e)
      for (int m = 0; m < 3; ++m)
        EXPECT_EQ(W[3 * e + m], m == e / 4 ? 0.125 : 0.0) << type->Name() << " edge " << e + 1;
    type->EdgeCurls(0, 0, 0, identity, C);
    EXPECT_EQ(C[0], 0.0);
    EXPECT_EQ(C[1], -0.125);
    EXPECT_EQ(C[2], 0.125);
  }
}

// The edge coefficients of the gradient of a trilinear function: its difference
// between the end and the start of every edge (the tangential integral of the
// gradient along the edge).
std::vector<double> gradient_coefficients(const VX_SolidElementType& type, int corner) {
  std::vector<double> c(type.num_edges);
  double N[8];
  for (int e = 0; e < type.num_edges; ++e) {
    const double* end = type.NodeCoordinates(type.edge_table[e][1] - 1);
    const double* start = type.NodeCoordinates(type.edge_table[e][0] - 1);
    hexa_n8e12()->ShapeFunctions(end[0], end[1], end[2], N);
    c[e] = N[corner - 1];
    hexa_n8e12()->ShapeFunctions(start[0], start[1], start[2], N);
    c[e] -= N[corner - 1];
  }
  return c;
}

// The gradients of the trilinear node functions lie in the span of the edge functions
// of every hexahedral type, with their edge differences as coefficients, on a mapped
// element. For the 12-edge types those are the edge incidences of the corner.
TEST(HexaElementType, EdgeFunctionsSpanTheTrilinearGradients) {
  for (const VX_HexahedralElementType* type : hexa_types()) {
    const AffineMap map(7);
    for (const double* p : points) {
      double dN[24], W[72];
      hexa_n8e12()->ShapeDerivatives(p[0], p[1], p[2], dN);
      type->EdgeFunctions(p[0], p[1], p[2], map.G, W);
      for (int i = 0; i < 8; ++i) {
        const std::vector<double> c = gradient_coefficients(*type, i + 1);
        for (int m = 0; m < 3; ++m) {
          double gradient = 0.0, combination = 0.0;
          for (int k = 0; k < 3; ++k) gradient += dN[3 * i + k] * map.G[k][m];
          for (int e = 0; e < type->num_edges; ++e) combination += c[e] * W[3 * e + m];
          EXPECT_NEAR(combination, gradient, 1e-14) << type->Name() << " corner " << i + 1;
        }
      }
    }
  }
  for (int e = 0; e < 12; ++e) {
    const int* ends = hexa_n8e12()->edge_table[e];
    const std::vector<double> c = gradient_coefficients(*hexa_n8e12(), ends[1]);
    EXPECT_EQ(c[e], 1.0);
  }
}

// The curl-curl element matrix K_ij = integral of curl W_i . curl W_j over a trilinear
// element (3-point tensor Gauss rule), nodes x_i = sum of node functions times corners.
std::vector<double> curl_curl_matrix(const VX_SolidElementType& type, const Vec3* corners) {
  const double g[3] = {-std::sqrt(0.6), 0.0, std::sqrt(0.6)};
  const double w[3] = {5.0 / 9, 8.0 / 9, 5.0 / 9};
  const int n = type.num_edges;
  std::vector<double> K(n * n, 0.0);
  for (int a = 0; a < 3; ++a) {
    for (int b = 0; b < 3; ++b) {
      for (int c = 0; c < 3; ++c) {
        double dN[24], J[3][3] = {}, G[3][3], C[72];
        hexa_n8e12()->ShapeDerivatives(g[a], g[b], g[c], dN);
        for (int i = 0; i < 8; ++i)
          for (int k = 0; k < 3; ++k)
            for (int m = 0; m < 3; ++m) J[k][m] += dN[3 * i + k] * corners[i][m];
        const double det = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) -
                           J[0][1] * (J[1][0] * J[2][2] - J[1][2] * J[2][0]) +
                           J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
        for (int k = 0; k < 3; ++k) {
          for (int m = 0; m < 3; ++m) {
            const int k1 = (k + 1) % 3, k2 = (k + 2) % 3, m1 = (m + 1) % 3, m2 = (m + 2) % 3;
            G[k][m] = (J[k1][m1] * J[k2][m2] - J[k1][m2] * J[k2][m1]) / det;
          }
        }
        type.EdgeCurls(g[a], g[b], g[c], G, C);
        const double weight = w[a] * w[b] * w[c] * det;
        for (int i = 0; i < n; ++i)
          for (int j = 0; j < n; ++j)
            K[n * i + j] += weight * (C[3 * i] * C[3 * j] + C[3 * i + 1] * C[3 * j + 1] +
                                      C[3 * i + 2] * C[3 * j + 2]);
      }
    }
  }
  return K;
}

// Rank by Gaussian elimination with full pivoting, pivots below tol counting as zero.
int matrix_rank(std::vector<double> A, int n, double tol) {
  int rank = 0;
  for (int step = 0; step < n; ++step) {
    int pr = step, pc = step;
    for (int r = step; r < n; ++r)
      for (int c = step; c < n; ++c)
        if (std::abs(A[n * r + c]) > std::abs(A[n * pr + pc])) pr = r, pc = c;
    if (std::abs(A[n * pr + pc]) <= tol) break;
    for (int c = 0; c < n; ++c) std::swap(A[n * step + c], A[n * pr + c]);
    for (int r = 0; r < n; ++r) std::swap(A[n * r + step], A[n * r + pc]);
    for (int r = step + 1; r < n; ++r) {
      const double f = A[n * r + step] / A[n * step + step];
      for (int c = step; c < n; ++c) A[n * r + c] -= f * A[n * step + c];
    }
    ++rank;
  }
  return rank;
}

// The discrete curl of a gradient vanishes: K annihilates the coefficients of every
// trilinear gradient, on the unit cube and on a distorted (non-affine) brick. The null
// space is exactly those gradients: the 8 corners give 7 independent ones (constants
// have none), so K has rank num_edges - 7.
TEST(HexaElementType, CurlCurlMatrixHasTheTrilinearGradientsAsNullSpace) {
  Vec3 cube[8], brick[8];
  for (int i = 0; i < 8; ++i) {
    const Vec3 x = node_position(*hexa_n8e12(), i + 1);
    for (int m = 0; m < 3; ++m) cube[i][m] = 0.5 * (x[m] + 1.0);
    brick[i] = {2.0 * cube[i][0] + 0.3 * x[1] * x[2], cube[i][1] + 0.1 * x[0] * x[1],
                0.7 * cube[i][2] - 0.15 * x[0] + 0.05 * x[0] * x[1] * x[2]};
  }
  for (const VX_HexahedralElementType* type : {hexa_n8e12(), hexa_n20e24()}) {
    const int n = type->num_edges;
    for (const Vec3* corners : {cube, brick}) {
      const std::string where = std::string(type->Name()) + (corners == cube ? " cube" : " brick");
      const std::vector<double> K = curl_curl_matrix(*type, corners);
      double largest = 0.0;
      for (int i = 0; i < n; ++i) {
        EXPECT_GT(K[(n + 1) * i], 0.0) << where;
        for (int j = 0; j < n; ++j) {
          EXPECT_NEAR(K[n * i + j], K[n * j + i], 1e-14) << where;
          largest = std::max(largest, std::abs(K[n * i + j]));
        }
      }
      for (int corner = 1; corner <= 8; ++corner) {
        const std::vector<double> c = gradient_coefficients(*type, corner);
        for (int i = 0; i < n; ++i) {
          double Kc = 0.0;
          for (int j = 0; j < n; ++j) Kc += K[n * i + j] * c[j];
          EXPECT_NEAR(Kc, 0.0, 1e-14 * largest) << where << " corner " << corner;
        }
      }
      EXPECT_EQ(matrix_rank(K, n, 1e-10 * largest), n - 7) << where;
    }
  }
}

TEST(HexaElementType, CurrentPatternOfTheTwelveEdgeTypes) {
  // P(k) of faces 2..6 (face 1 is empty): +1/-1 on 1-based edges.
  const std::vector<std::vector<int>> pattern = {{}, {}, {1, 4}, {1}, {8}, {-2}, {-5}};
  for (const VX_HexahedralElementType* type : {hexa_n8e12(), hexa_n20e12()}) {
    for (int from = 0; from <= 7; ++from) {
      for (int to = 0; to <= 7; ++to) {
        double expected[12] = {}, values[12];
        for (double& v : values) v = 99.0;
        const auto add = [&](int face, double sign) {
          if (face < 1 || face > 6) return;
          for (int e : pattern[face]) expected[std::abs(e) - 1] += e > 0 ? sign : -sign;
        };
        add(to, 1.0);
        add(from, -1.0);
        type->current_pattern(from, to, values);
        for (int e = 0; e < 12; ++e)
          EXPECT_EQ(values[e], expected[e]) << type->Name() << " " << from << " -> " << to;
      }
    }
    double values[12];
    type->current_pattern(1, 2, values);
    EXPECT_EQ(std::vector<double>(values, values + 12),
              (std::vector<double>{1, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
    type->current_pattern(3, 1, values);
    EXPECT_EQ(std::vector<double>(values, values + 12),
              (std::vector<double>{-1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}));
  }
  EXPECT_EQ(hexa_n20e24()->current_pattern, nullptr);
}

// The faces of a hexahedron that hold 0-based edges k and p: the face whose four
// edges include both.
int face_holding(const VX_SolidElementType& type, int k, int p) {
  for (int f = 0; f < 6; ++f) {
    int found = 0;
    for (int i = 0; i < 4; ++i) {
      const int e = type.FaceEdgeOutward(f, i) - 1;
      found += (e == k) + (e == p);
    }
    if (found == 2) return f;
  }
  return -1;
}

// Thin test k compares edge k and its partner, two parallel edges of one face, with the
// two edges of that face that join them. The compared edges are found by probing: with
// the ratio R met exactly, lengthening one compared edge makes the test fail.
TEST(HexaElementType, ThinTestsCompareTheTwoEdgePairsOfOneFace) {
  const VX_HexahedralElementType* type = hexa_n8e12();
  EXPECT_EQ(VX_ElementSettings{}.thin_criterion, 2.0);
  const double R = 3.0;
  ASSERT_EQ(type->thin_test_count, 12);
  for (int k = 0; k < 12; ++k) {
    int kind = -1, p = -1;
    double values[12];
    std::fill(values, values + 12, 1.0);
    type->thin_test(values, k, R, &kind, &p);
    EXPECT_EQ(kind, k);
    ASSERT_TRUE(p >= 0 && p < 12 && p != k);
    values[k] = values[p] = R;
    EXPECT_EQ(type->thin_test(values, k, R, &kind, &p), 1) << "test " << k;
    std::vector<int> compared;
    for (int j = 0; j < 12; ++j) {
      if (j == k || j == p) continue;
      values[j] = 1.0 + 1e-9;
      if (type->thin_test(values, k, R, &kind, &p) == 0) compared.push_back(j);
      values[j] = 1.0;
    }
    ASSERT_EQ(compared.size(), 2u) << "test " << k;
    for (int shorter : {k, p}) {
      values[shorter] = R - 1e-9;
      EXPECT_EQ(type->thin_test(values, k, R, &kind, &p), 0) << "test " << k;
      values[shorter] = R;
    }
    // k and p parallel, the compared pair parallel, all four on one face.
    const int per = 4;
    EXPECT_EQ(k / per, p / per) << "test " << k;
    EXPECT_EQ(compared[0] / per, compared[1] / per) << "test " << k;
    const int face = face_holding(*type, k, p);
    ASSERT_GE(face, 0) << "test " << k;
    EXPECT_EQ(face_holding(*type, compared[0], compared[1]), face) << "test " << k;
  }
  for (const VX_HexahedralElementType* other : {hexa_n20e12(), hexa_n20e24()}) {
    const double values[24] = {};
    int kind = -1, partner = -1;
    EXPECT_EQ(other->thin_test_count, 0);
    EXPECT_EQ(other->thin_test(values, 0, R, &kind, &partner), 0);
  }
}

// Element loops evaluate the types at every integration point of every element.
TEST(HexaElementType, EvaluationAllocatesNothing) {
  const std::vector<const VX_HexahedralElementType*> types = hexa_types();
  const AffineMap map(3);
  double buffer[72], point[3];
  double sum = 0.0;
  vxtest::AllocationCount count;
  for (int n = 0; n < 100; ++n) {
    const double xi = -1.0 + 0.02 * n;
    for (const VX_HexahedralElementType* type : types) {
      type->ShapeFunctions(xi, 0.2, -0.3, buffer);
      sum += buffer[0];
      type->ShapeDerivatives(xi, 0.2, -0.3, buffer);
      sum += buffer[1];
      type->EdgeFunctions(xi, 0.2, -0.3, map.G, buffer);
      sum += buffer[2];
      type->EdgeWeightGradients(xi, 0.2, -0.3, buffer);
      sum += buffer[4];
      type->EdgeCurls(xi, 0.2, -0.3, map.G, buffer);
      sum += buffer[5];
      type->face_map(n % 6, xi, 0.5, point);
      sum += point[0];
    }
    hexa_n8e12()->current_pattern(2, 5, buffer);
    int kind, partner;
    sum += buffer[1] + hexa_n8e12()->thin_test(buffer, n % 12, 2.0, &kind, &partner);
  }
  EXPECT_EQ(count.Count(), 0);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
