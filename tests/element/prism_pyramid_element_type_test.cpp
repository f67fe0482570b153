#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "element/type/PRISM_N15E9.h"
#include "element/type/PRISM_N6E9.h"
#include "element/type/PYRAMID_N13E8.h"
#include "element/type/PYRAMID_N5E8.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "element/type/VX_FacetElementType.h"
#include "support/AllocationCount.h"
#include "support/JobStop.h"

namespace {

// The four types of the two shapes; taken inside the tests, never at start-up, so that
// a fresh test process has created no type.
std::vector<const VX_SolidElementType*> prisms_and_pyramids() {
  return {PRISM_N6E9::Instance(), PRISM_N15E9::Instance(), PYRAMID_N5E8::Instance(),
          PYRAMID_N13E8::Instance()};
}

const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
// The gradient matrix of a sheared, stretched element (row k: grad of coordinate k).
const double sheared[3][3] = {{0.9, 0.2, -0.3}, {-0.1, 1.4, 0.25}, {0.3, -0.2, 0.7}};

// Points inside the prism and inside the pyramid (|xi|, |eta| <= 1 - zeta).
const double prism_points[][3] = {
    {0.2, 0.3, -0.4}, {0.6, 0.1, 0.5}, {0.05, 0.8, 0.9}, {1.0 / 3, 1.0 / 3, 0.0}};
const double pyramid_points[][3] = {
    {0.1, -0.2, 0.3}, {-0.5, 0.3, 0.2}, {0.05, 0.02, 0.9}, {0.7, -0.6, 0.1}};

std::vector<std::vector<double>> inner_points(const VX_SolidElementType& type) {
  std::vector<std::vector<double>> points;
  if (type.ShapeCode() == 4) {
    for (const double* p : prism_points) points.push_back({p[0], p[1], p[2]});
  } else {
    for (const double* p : pyramid_points) points.push_back({p[0], p[1], p[2]});
  }
  return points;
}

double cross_dot(const double* a, const double* b, const double* c) {
  return (a[1] * b[2] - a[2] * b[1]) * c[0] + (a[2] * b[0] - a[0] * b[2]) * c[1] +
         (a[0] * b[1] - a[1] * b[0]) * c[2];
}

// The face tables of a solid type against its nodes, edges and face maps: the face map
// takes node j of the face type onto the node at position j of the outward list; each
// face edge joins the face nodes of its facet edge with the stated direction, in outward
// and in inward order; the outward normal, from the face map and from the corner cycle,
// points away from the centre, the inward cycle's normal towards it.
void expect_face_tables(const VX_SolidElementType* type) {
  for (int f = 0; f < type->num_faces; ++f) {
    SCOPED_TRACE(std::string(type->Name()) + " face " + std::to_string(f));
    const VX_FacetElementType& face = *type->face_types[f];
    const auto node = [type](int local) { return type->NodeCoordinates(local - 1); };
    for (int j = 0; j < face.num_nodes; ++j) {
      const double* st = face.NodeCoordinates(j);
      double point[3];
      type->face_map(f, st[0], st[1], point);
      const double* expected = node(type->FaceNodeOutward(f, j));
      for (int m = 0; m < 3; ++m) EXPECT_NEAR(point[m], expected[m], 1e-14) << "node " << j;
    }

    for (int i = 0; i < face.num_edges; ++i) {
      const int p = face.edge_table[i][0] - 1, q = face.edge_table[i][1] - 1;
      for (bool outward : {true, false}) {
        const int a = outward ? type->FaceNodeOutward(f, p) : type->FaceNodeInward(f, p);
        const int b = outward ? type->FaceNodeOutward(f, q) : type->FaceNodeInward(f, q);
        const int edge = outward ? type->FaceEdgeOutward(f, i) : type->FaceEdgeInward(f, i);
        ASSERT_TRUE(edge != 0 && std::abs(edge) <= type->num_edges) << edge;
        const int* ends = type->edge_table[std::abs(edge) - 1];
        const int start = edge > 0 ? a : b, end = edge > 0 ? b : a;
        EXPECT_EQ(ends[0], start) << (outward ? "outward" : "inward") << " edge " << i;
        EXPECT_EQ(ends[1], end) << (outward ? "outward" : "inward") << " edge " << i;
      }
    }

    const double h = 1e-6;
    double centre[3], s_plus[3], s_minus[3], t_plus[3], t_minus[3];
    type->face_map(f, face.centre[0], face.centre[1], centre);
    type->face_map(f, face.centre[0] + h, face.centre[1], s_plus);
    type->face_map(f, face.centre[0] - h, face.centre[1], s_minus);
    type->face_map(f, face.centre[0], face.centre[1] + h, t_plus);
    type->face_map(f, face.centre[0], face.centre[1] - h, t_minus);
    double ds[3], dt[3], away[3];
    for (int m = 0; m < 3; ++m) {
      ds[m] = s_plus[m] - s_minus[m];
      dt[m] = t_plus[m] - t_minus[m];
      away[m] = centre[m] - type->centre[m];
    }
    EXPECT_GT(cross_dot(ds, dt, away), 0.0) << "face map normal";

    const int corners = face.num_sides;
    EXPECT_EQ(type->FaceNodeInward(f, 0), type->FaceNodeOutward(f, 0));
    for (bool outward : {true, false}) {
      const auto corner = [&](int j) {
        const int k = (j + corners) % corners;
        return node(outward ? type->FaceNodeOutward(f, k) : type->FaceNodeInward(f, k));
      };
      for (int j = 0; j < corners; ++j) {
        double next[3], previous[3], from_centre[3];
        for (int m = 0; m < 3; ++m) {
          next[m] = corner(j + 1)[m] - corner(j)[m];
          previous[m] = corner(j - 1)[m] - corner(j)[m];
          from_centre[m] = corner(j)[m] - type->centre[m];
        }
        // Positive when the cycle's right-hand normal points away from the centre.
        const double side = cross_dot(next, previous, from_centre);
        EXPECT_GT(outward ? side : -side, 0.0) << (outward ? "outward" : "inward") << " corner "
                                                << j;
      }
    }
  }
}

TEST(PrismPyramidTypes, FaceTablesAgreeWithNodesEdgesAndFaceMaps) {
  for (const VX_SolidElementType* type : prisms_and_pyramids()) expect_face_tables(type);
}

TEST(PrismPyramidTypes, ShapeFunctionsAreOneAtTheirNodeAndSumToOne) {
  for (const VX_SolidElementType* type : prisms_and_pyramids()) {
    SCOPED_TRACE(type->Name());
    const int n = type->num_nodes;
    std::vector<double> N(n);
    for (int i = 0; i < n; ++i) {
      const double* x = type->NodeCoordinates(i);
      type->ShapeFunctions(x[0], x[1], x[2], N.data());
      for (int j = 0; j < n; ++j) EXPECT_NEAR(N[j], i == j ? 1.0 : 0.0, 1e-14) << i << ", " << j;
    }
    for (const auto& x : inner_points(*type)) {
      type->ShapeFunctions(x[0], x[1], x[2], N.data());
      double sum = 0.0;
      for (double value : N) sum += value;
      EXPECT_NEAR(sum, 1.0, 1e-14);
    }
  }
}

// Exact derivatives against central differences of the shape functions; their sum is
// the gradient of 1.
TEST(PrismPyramidTypes, ShapeDerivativesAreTheDerivativesOfTheShapeFunctions) {
  const double h = 1e-6;
  for (const VX_SolidElementType* type : prisms_and_pyramids()) {
    SCOPED_TRACE(type->Name());
    const int n = type->num_nodes;
    std::vector<double> dN(3 * n), plus(n), minus(n);
    for (const auto& x : inner_points(*type)) {
      type->ShapeDerivatives(x[0], x[1], x[2], dN.data());
      for (int k = 0; k < 3; ++k) {
        double a[3] = {x[0], x[1], x[2]}, b[3] = {x[0], x[1], x[2]};
        a[k] += h;
        b[k] -= h;
        type->ShapeFunctions(a[0], a[1], a[2], plus.data());
        type->ShapeFunctions(b[0], b[1], b[2], minus.data());
        double sum = 0.0;
        for (int i = 0; i < n; ++i) {
          EXPECT_NEAR(dN[3 * i + k], (plus[i] - minus[i]) / (2 * h), 1e-8)
              << "node " << i + 1 << " direction " << k;
          sum += dN[3 * i + k];
        }
        EXPECT_NEAR(sum, 0.0, 1e-13);
      }
    }
  }
}

// At the apex the collapsed coordinates are taken as 0: every value stays finite.
TEST(PrismPyramidTypes, PyramidsAreFiniteAtTheApex) {
  struct Case {
    const VX_SolidElementType* type;
    double apex_slope;  // dN1/dzeta at the apex
  };
  const Case cases[] = {{PYRAMID_N5E8::Instance(), 1.0}, {PYRAMID_N13E8::Instance(), 3.0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type->Name());
    double N[13], dN[39], W[24], C[24];
    c.type->ShapeFunctions(0.0, 0.0, 1.0, N);
    c.type->ShapeDerivatives(0.0, 0.0, 1.0, dN);
    EXPECT_EQ(N[0], 1.0);
    for (int i = 1; i < c.type->num_nodes; ++i) EXPECT_EQ(N[i], 0.0) << "node " << i + 1;
    EXPECT_EQ(dN[0], 0.0);
    EXPECT_EQ(dN[1], 0.0);
    EXPECT_EQ(dN[2], c.apex_slope);
    for (int i = 0; i < 3 * c.type->num_nodes; ++i) EXPECT_TRUE(std::isfinite(dN[i])) << i;
    c.type->EdgeFunctions(0.0, 0.0, 1.0, sheared, W);
    c.type->EdgeCurls(0.0, 0.0, 1.0, sheared, C);
    for (int i = 0; i < 24; ++i) {
      EXPECT_TRUE(std::isfinite(W[i])) << i;
      EXPECT_TRUE(std::isfinite(C[i])) << i;
    }
  }
}

// The tangential moment of edge function e along edge k (from its start node to its
// end node) is 1 for k = e and 0 otherwise: three Gauss points integrate the
// polynomials along the edges exactly.
TEST(PrismPyramidTypes, EdgeFunctionsHaveUnitMomentOnTheirOwnEdgeOnly) {
  const double gauss[3] = {0.5 - std::sqrt(0.15), 0.5, 0.5 + std::sqrt(0.15)};
  const double weights[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
  for (const VX_SolidElementType* type : prisms_and_pyramids()) {
    SCOPED_TRACE(type->Name());
    const int edges = type->num_edges;
    for (int k = 0; k < edges; ++k) {
      const double* a = type->NodeCoordinates(type->edge_table[k][0] - 1);
      const double* b = type->NodeCoordinates(type->edge_table[k][1] - 1);
      std::vector<double> moment(edges, 0.0);
      for (int g = 0; g < 3; ++g) {
        double x[3], tangent[3], W[27];
        for (int m = 0; m < 3; ++m) {
          tangent[m] = b[m] - a[m];
          x[m] = a[m] + gauss[g] * tangent[m];
        }
        type->EdgeFunctions(x[0], x[1], x[2], identity, W);
        for (int e = 0; e < edges; ++e) {
          for (int m = 0; m < 3; ++m) moment[e] += weights[g] * W[3 * e + m] * tangent[m];
        }
      }
      for (int e = 0; e < edges; ++e) {
        EXPECT_NEAR(moment[e], e == k ? 1.0 : 0.0, 1e-14)
            << "function " << e + 1 << " edge " << k + 1;
      }
    }
  }
}

// Mapped edge functions are the covariant image of the reference functions (those of
// G = identity): sum_k W_k g_k.
TEST(PrismPyramidTypes, EdgeFunctionsMapCovariantly) {
  for (const VX_SolidElementType* type : prisms_and_pyramids()) {
    SCOPED_TRACE(type->Name());
    for (const auto& x : inner_points(*type)) {
      double reference[27], W[27];
      type->EdgeFunctions(x[0], x[1], x[2], identity, reference);
      type->EdgeFunctions(x[0], x[1], x[2], sheared, W);
      for (int e = 0; e < type->num_edges; ++e) {
        for (int m = 0; m < 3; ++m) {
          double expected = 0.0;
          for (int k = 0; k < 3; ++k) expected += reference[3 * e + k] * sheared[k][m];
          EXPECT_NEAR(W[3 * e + m], expected, 1e-15) << "edge " << e + 1;
        }
      }
    }
  }
}

// The global curl of the mapped edge functions by central differences: a step h along
// x_m moves the reference point by h times column m of G.
TEST(PrismPyramidTypes, EdgeCurlsAreTheCurlsOfTheMappedEdgeFunctions) {
  const double h = 1e-5;
  for (const VX_SolidElementType* type : prisms_and_pyramids()) {
    SCOPED_TRACE(type->Name());
    const int edges = type->num_edges;
    for (const auto& x : inner_points(*type)) {
      double gradient[9][3][3];  // [edge][m][i] = dW_i / dx_m
      for (int m = 0; m < 3; ++m) {
        double plus[27], minus[27], a[3], b[3];
        for (int k = 0; k < 3; ++k) {
          a[k] = x[k] + h * sheared[k][m];
          b[k] = x[k] - h * sheared[k][m];
        }
        type->EdgeFunctions(a[0], a[1], a[2], sheared, plus);
        type->EdgeFunctions(b[0], b[1], b[2], sheared, minus);
        for (int e = 0; e < edges; ++e) {
          for (int i = 0; i < 3; ++i)
            gradient[e][m][i] = (plus[3 * e + i] - minus[3 * e + i]) / (2 * h);
        }
      }
      double C[27];
      type->EdgeCurls(x[0], x[1], x[2], sheared, C);
      for (int e = 0; e < edges; ++e) {
        const double curl[3] = {gradient[e][1][2] - gradient[e][2][1],
                                gradient[e][2][0] - gradient[e][0][2],
                                gradient[e][0][1] - gradient[e][1][0]};
        for (int i = 0; i < 3; ++i) EXPECT_NEAR(C[3 * e + i], curl[i], 1e-8) << "edge " << e + 1;
      }
    }
  }
}

TEST(PrismPyramidTypes, NamedEdgeFunctionAndFaceMapValues) {
  double W[24];
  PYRAMID_N5E8::Instance()->EdgeFunctions(0.0, 0.0, 0.0, identity, W);
  const double base_edge5[3] = {0.25, 0.0, 0.0}, apex_edge1[3] = {0.0, 0.0, -0.25};
  for (int m = 0; m < 3; ++m) {
    EXPECT_DOUBLE_EQ(W[12 + m], base_edge5[m]);
    EXPECT_DOUBLE_EQ(W[m], apex_edge1[m]);
  }
  struct Case {
    const VX_SolidElementType* type;
    int face;
    double s, t, point[3];
  };
  const Case cases[] = {
      {PYRAMID_N13E8::Instance(), 1, 0.25, 0.25, {0.0, -0.5, 0.5}},
      {PYRAMID_N5E8::Instance(), 0, 0.3, -0.6, {-0.6, 0.3, 0.0}},
      {PRISM_N6E9::Instance(), 0, 0.2, 0.7, {0.7, 0.2, -1.0}},
      {PRISM_N15E9::Instance(), 3, 0.5, -0.25, {0.25, 0.75, -0.25}},
  };
  for (const Case& c : cases) {
    double point[3] = {9, 9, 9};
    c.type->face_map(c.face, c.s, c.t, point);
    for (int m = 0; m < 3; ++m)
      EXPECT_DOUBLE_EQ(point[m], c.point[m]) << c.type->Name() << " face " << c.face;
  }
}

// Tests 0 to 5 measure one triangle edge, tests 6 to 11 the larger of two edges; the
// test holds when that measure times the criterion is at most the smaller of the kind
// and partner edges.
TEST(PrismPyramidTypes, PrismThinTestsCompareTheirEdgesWithTheCriterion) {
  struct Case {
    int k;
    std::vector<int> measured;
    int kind, partner, result;
  };
  const Case cases[] = {
      {0, {2}, 0, 1, -1},    {1, {0}, 1, 2, -1},    {2, {1}, 2, 0, -1},
      {3, {5}, 3, 4, -1},    {4, {3}, 4, 5, -1},    {5, {4}, 5, 3, -1},
      {6, {6, 7}, 0, 3, 1},  {7, {7, 8}, 1, 4, 1},  {8, {8, 6}, 2, 5, 1},
      {9, {0, 3}, 6, 7, 1},  {10, {1, 4}, 7, 8, 1}, {11, {2, 5}, 8, 6, 1},
  };
  const VX_SolidElementType* prism = PRISM_N6E9::Instance();
  for (const Case& c : cases) {
    for (bool kind_larger : {true, false}) {
      SCOPED_TRACE("test " + std::to_string(c.k));
      // The smaller of the kind and partner edges is 8: with the criterion 4 the
      // measure may be up to 2. Unmeasured edges are small and must not count.
      double values[9] = {1, 1, 1, 1, 1, 1, 1, 1, 1};
      values[c.kind] = kind_larger ? 10.0 : 8.0;
      values[c.partner] = kind_larger ? 8.0 : 10.0;
      const int first = c.measured.front(), last = c.measured.back();
      values[first] = 2.0;
      if (last != first) values[last] = 1.5;
      double criterion = 4.0;
      int kind = -5, partner = -5;
      EXPECT_EQ(prism->thin_test(values, c.k, criterion, &kind, &partner), c.result)
          << "at equality";
      EXPECT_EQ(kind, c.kind);
      EXPECT_EQ(partner, c.partner);
      values[first] = 2.001;
      EXPECT_EQ(prism->thin_test(values, c.k, criterion, &kind, &partner), 0)
          << "first just beyond";
      values[first] = 1.5;
      values[last] = 2.001;
      EXPECT_EQ(prism->thin_test(values, c.k, criterion, &kind, &partner), 0) << "last just beyond";
      criterion = 3.9;
      EXPECT_EQ(prism->thin_test(values, c.k, criterion, &kind, &partner), c.result)
          << "lower criterion";
    }
  }
}

TEST(PrismPyramidTypes, ThinTestIndexOutsideTheTableFailsItsCheck) {
  double values[9] = {};
  int kind, partner;
  EXPECT_CHECK_FAILS(PRISM_N6E9::Instance()->thin_test(values, 12, 2.0, &kind, &partner),
                     "k >= 0 && k < 12");
  EXPECT_EQ(PRISM_N15E9::Instance()->thin_test_count, 0);
  EXPECT_EQ(PRISM_N15E9::Instance()->thin_test(values, 0, 2.0, &kind, &partner), 0);
}

// Each evaluation fills exactly its part of the caller's buffer: every entry up to the
// type's count, nothing beyond.
TEST(PrismPyramidTypes, EvaluationsFillExactlyTheirEntries) {
  const double sentinel = -12345.0;
  for (const VX_SolidElementType* type : prisms_and_pyramids()) {
    SCOPED_TRACE(type->Name());
    const int nodes = type->num_nodes, edges = type->num_edges;
    const auto check = [&](int count, const auto& evaluate) {
      std::vector<double> buffer(count + 8, std::nan(""));
      for (int i = count; i < count + 8; ++i) buffer[i] = sentinel;
      evaluate(buffer.data());
      for (int i = 0; i < count; ++i) EXPECT_TRUE(std::isfinite(buffer[i])) << i;
      for (int i = count; i < count + 8; ++i) EXPECT_EQ(buffer[i], sentinel) << i;
    };
    check(nodes, [&](double* out) { type->ShapeFunctions(0.1, 0.2, 0.3, out); });
    check(3 * nodes, [&](double* out) { type->ShapeDerivatives(0.1, 0.2, 0.3, out); });
    check(3 * edges, [&](double* out) { type->EdgeFunctions(0.1, 0.2, 0.3, sheared, out); });
    check(3 * edges, [&](double* out) { type->EdgeCurls(0.1, 0.2, 0.3, sheared, out); });
    check(edges, [&](double* out) { type->current_pattern(2, 4, out); });
  }
}

// Element loops evaluate these at every integration point: nothing may allocate.
TEST(PrismPyramidTypes, EvaluationWritesIntoCallerBuffersAndAllocatesNothing) {
  const std::vector<const VX_SolidElementType*> types = prisms_and_pyramids();
  double N[15], dN[45], W[27], C[27], point[3];
  double sum = 0.0;
  int kind, partner;
  vxtest::AllocationCount count;
  for (int n = 0; n < 200; ++n) {
    const double z = 0.004 * n;
    for (const VX_SolidElementType* type : types) {
      type->ShapeFunctions(0.1, 0.2, z, N);
      type->ShapeDerivatives(0.1, 0.2, z, dN);
      type->EdgeFunctions(0.1, 0.2, z, sheared, W);
      type->EdgeCurls(0.1, 0.2, z, sheared, C);
      type->face_map(2, 0.3, z, point);
      type->current_pattern(1, 3, W);
      sum += N[1] + dN[4] + W[5] + C[7] + point[0];
    }
    sum += types[0]->thin_test(C, 9, 2.0, &kind, &partner);
  }
  EXPECT_EQ(count.Count(), 0);
  EXPECT_TRUE(std::isfinite(sum));
}

}  // namespace
