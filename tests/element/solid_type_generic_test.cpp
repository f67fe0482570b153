#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "AffineElement.h"
#include "ElementTypeTestTypes.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "support/AllocationCount.h"

using vxtest::AffineMap;
using vxtest::kMaxSolidEdges;
using vxtest::signed_edge;

namespace {

// What the table checks of a solid type: its face tables alone, or also its node and
// edge functions.
enum class Checks { tables, functions };

// One solid type of the table. `linear` names the type whose corner node functions go
// with the type's edges: the edges are the linear type's, each edge function has a unit
// tangential integral along its own edge and none along the others, and the gradients
// of the linear node functions are the edge functions summed with the edge-node
// incidence. Null when the type's edges are not of that kind.
struct SolidTypeCase {
  const char* name;
  Checks checks;
  const char* linear;
};

const SolidTypeCase solid_cases[] = {
    {"TETRA_N4E6", Checks::functions, "TETRA_N4E6"},
    {"TETRA_N10E6", Checks::functions, "TETRA_N4E6"},
    {"HEXA_N8E12", Checks::functions, "HEXA_N8E12"},
    {"HEXA_N20E12", Checks::functions, "HEXA_N8E12"},
    {"HEXA_N20E24", Checks::functions, nullptr},
    {"PRISM_N6E9", Checks::functions, "PRISM_N6E9"},
    {"PRISM_N15E9", Checks::functions, "PRISM_N6E9"},
    {"PYRAMID_N5E8", Checks::functions, "PYRAMID_N5E8"},
    {"PYRAMID_N13E8", Checks::functions, "PYRAMID_N5E8"},
};

constexpr int kMaxNodes = 20;

void cross(const double* u, const double* v, double* w) {
  w[0] = u[1] * v[2] - u[2] * v[1];
  w[1] = u[2] * v[0] - u[0] * v[2];
  w[2] = u[0] * v[1] - u[1] * v[0];
}

// The face tables, the face maps and the node coordinates describe the same faces:
// node j of the face type maps onto the solid node at outward face position j, the
// outward normal points away from the centre, the inward list runs the corners the
// other way, and each face edge joins the face nodes of its facet edge with the sign
// of its direction.
void check_face_tables(const VX_SolidElementType& type) {
  for (int f = 0; f < type.num_faces; ++f) {
    SCOPED_TRACE("face " + std::to_string(f));
    const VX_FacetElementType& face = *type.face_types[f];
    const int corners = face.num_sides;
    for (int j = 0; j < face.num_nodes; ++j) {
      double point[3];
      const double* st = face.NodeCoordinates(j);
      type.face_map(f, st[0], st[1], point);
      const double* node = type.NodeCoordinates(type.FaceNodeOutward(f, j) - 1);
      for (int m = 0; m < 3; ++m) EXPECT_NEAR(point[m], node[m], 1e-14) << "face node " << j;
    }
    EXPECT_EQ(type.FaceNodeInward(f, 0), type.FaceNodeOutward(f, 0));
    for (int j = 1; j < corners; ++j)
      EXPECT_EQ(type.FaceNodeInward(f, j), type.FaceNodeOutward(f, corners - j));

    const double* p0 = type.NodeCoordinates(type.FaceNodeOutward(f, 0) - 1);
    const double* p1 = type.NodeCoordinates(type.FaceNodeOutward(f, 1) - 1);
    const double* pl = type.NodeCoordinates(type.FaceNodeOutward(f, corners - 1) - 1);
    const double u[3] = {p1[0] - p0[0], p1[1] - p0[1], p1[2] - p0[2]};
    const double v[3] = {pl[0] - p0[0], pl[1] - p0[1], pl[2] - p0[2]};
    double normal[3];
    cross(u, v, normal);
    double outward = 0.0;
    for (int m = 0; m < 3; ++m) outward += normal[m] * (p0[m] - type.centre[m]);
    EXPECT_GT(outward, 0.0);

    for (int i = 0; i < face.num_edges; ++i) {
      const int p = face.edge_table[i][0] - 1, q = face.edge_table[i][1] - 1;
      EXPECT_EQ(type.FaceEdgeOutward(f, i),
                signed_edge(type, type.FaceNodeOutward(f, p), type.FaceNodeOutward(f, q)))
          << "outward edge " << i;
      EXPECT_EQ(type.FaceEdgeInward(f, i),
                signed_edge(type, type.FaceNodeInward(f, p), type.FaceNodeInward(f, q)))
          << "inward edge " << i;
    }
  }
}

// Points inside the element: the centre and the points half-way from it to each node.
std::vector<std::vector<double>> inner_points(const VX_SolidElementType& type) {
  std::vector<std::vector<double>> points = {{type.centre[0], type.centre[1], type.centre[2]}};
  for (int n = 0; n < type.num_nodes; ++n) {
    const double* node = type.NodeCoordinates(n);
    points.push_back({(type.centre[0] + node[0]) / 2, (type.centre[1] + node[1]) / 2,
                      (type.centre[2] + node[2]) / 2});
  }
  return points;
}

// Each node function is 1 at its node and 0 at the others, the functions sum to 1, and
// the derivatives are those of the functions.
void check_node_functions(const VX_SolidElementType& type) {
  double N[kMaxNodes], dN[3 * kMaxNodes], plus[kMaxNodes], minus[kMaxNodes];
  for (int n = 0; n < type.num_nodes; ++n) {
    const double* node = type.NodeCoordinates(n);
    type.ShapeFunctions(node[0], node[1], node[2], N);
    for (int i = 0; i < type.num_nodes; ++i)
      EXPECT_NEAR(N[i], i == n ? 1.0 : 0.0, 1e-14) << "function " << i + 1 << " at node " << n + 1;
  }
  const double h = 1e-6;
  for (const std::vector<double>& x : inner_points(type)) {
    type.ShapeFunctions(x[0], x[1], x[2], N);
    double sum = 0.0;
    for (int i = 0; i < type.num_nodes; ++i) sum += N[i];
    EXPECT_NEAR(sum, 1.0, 1e-14);
    type.ShapeDerivatives(x[0], x[1], x[2], dN);
    for (int k = 0; k < 3; ++k) {
      double a[3] = {x[0], x[1], x[2]}, b[3] = {x[0], x[1], x[2]};
      a[k] += h, b[k] -= h;
      type.ShapeFunctions(a[0], a[1], a[2], plus);
      type.ShapeFunctions(b[0], b[1], b[2], minus);
      for (int i = 0; i < type.num_nodes; ++i)
        EXPECT_NEAR(dN[3 * i + k], (plus[i] - minus[i]) / (2 * h), 1e-8)
            << "node " << i + 1 << " direction " << k;
    }
  }
}

// EdgeCurls is the curl of EdgeFunctions on an affine element.
void check_edge_curls(const VX_SolidElementType& type) {
  const AffineMap map;
  double C[3 * kMaxSolidEdges], numerical[3 * kMaxSolidEdges];
  for (const std::vector<double>& x : inner_points(type)) {
    type.EdgeCurls(x[0], x[1], x[2], map.G, C);
    vxtest::numerical_curls(type, map, x.data(), numerical);
    for (int i = 0; i < 3 * type.num_edges; ++i)
      EXPECT_NEAR(C[i], numerical[i], 1e-7) << "edge " << i / 3 + 1;
  }
}

// On an affine element: the integral of W_e . t along edge d (from its start to its
// end node, Gauss rule exact to degree 5) is 1 for e = d and 0 otherwise, and the
// global gradient of each linear node function n is the sum of the edge functions that
// end at n minus those that start at n.
void check_edge_moments_and_exactness(const VX_SolidElementType& type,
                                      const VX_SolidElementType& linear) {
  ASSERT_EQ(type.num_edges, linear.num_edges);
  const AffineMap map;
  double W[3 * kMaxSolidEdges];
  const double s[3] = {0.5 - std::sqrt(0.15), 0.5, 0.5 + std::sqrt(0.15)};
  const double w[3] = {5.0 / 18, 8.0 / 18, 5.0 / 18};
  for (int d = 0; d < type.num_edges; ++d) {
    EXPECT_EQ(type.edge_table[d][0], linear.edge_table[d][0]);
    EXPECT_EQ(type.edge_table[d][1], linear.edge_table[d][1]);
    const double* a = type.NodeCoordinates(type.edge_table[d][0] - 1);
    const double* b = type.NodeCoordinates(type.edge_table[d][1] - 1);
    double tangent[3] = {0.0, 0.0, 0.0};
    for (int k = 0; k < 3; ++k) {
      for (int m = 0; m < 3; ++m) tangent[m] += (b[k] - a[k]) * map.J[k][m];
    }
    std::vector<double> integral(type.num_edges, 0.0);
    for (int q = 0; q < 3; ++q) {
      type.EdgeFunctions(a[0] + s[q] * (b[0] - a[0]), a[1] + s[q] * (b[1] - a[1]),
                         a[2] + s[q] * (b[2] - a[2]), map.G, W);
      for (int e = 0; e < type.num_edges; ++e) {
        for (int m = 0; m < 3; ++m) integral[e] += w[q] * W[3 * e + m] * tangent[m];
      }
    }
    for (int e = 0; e < type.num_edges; ++e)
      EXPECT_NEAR(integral[e], e == d ? 1.0 : 0.0, 1e-13) << "edge " << e + 1 << " along " << d + 1;
  }

  double dN[3 * kMaxNodes];
  for (const std::vector<double>& x : inner_points(type)) {
    linear.ShapeDerivatives(x[0], x[1], x[2], dN);
    type.EdgeFunctions(x[0], x[1], x[2], map.G, W);
    for (int n = 1; n <= linear.num_nodes; ++n) {
      for (int m = 0; m < 3; ++m) {
        double gradient = 0.0, sum = 0.0;
        for (int k = 0; k < 3; ++k) gradient += dN[3 * (n - 1) + k] * map.G[k][m];
        for (int e = 0; e < type.num_edges; ++e) {
          if (type.edge_table[e][1] == n) sum += W[3 * e + m];
          if (type.edge_table[e][0] == n) sum -= W[3 * e + m];
        }
        EXPECT_NEAR(sum, gradient, 1e-13) << "node " << n << " component " << m;
      }
    }
  }
}

// Element loops evaluate types at every integration point: nothing may allocate.
void check_no_allocation(const VX_SolidElementType& type) {
  const AffineMap map;
  double values[3 * kMaxSolidEdges], point[3];
  double sum = 0.0;
  vxtest::AllocationCount count;
  for (int n = 0; n < 100; ++n) {
    const double t = 0.001 * n;
    type.ShapeFunctions(type.centre[0] + t, type.centre[1], type.centre[2], values);
    sum += values[0];
    type.ShapeDerivatives(type.centre[0], type.centre[1] + t, type.centre[2], values);
    sum += values[1];
    type.EdgeFunctions(type.centre[0], type.centre[1], type.centre[2] + t, map.G, values);
    sum += values[2];
    type.EdgeCurls(type.centre[0] + t, type.centre[1], type.centre[2], map.G, values);
    sum += values[3];
    type.face_map(n % type.num_faces, t, t, point);
    sum += point[0];
    if (type.current_pattern) type.current_pattern(1, 2, values);
  }
  EXPECT_EQ(count.Count(), 0);
  EXPECT_TRUE(std::isfinite(sum));
}

// The cases of the table that the checks of a test suite apply to.
std::vector<SolidTypeCase> cases_where(bool (*applies)(const SolidTypeCase&)) {
  std::vector<SolidTypeCase> cases;
  for (const SolidTypeCase& c : solid_cases) {
    if (applies(c)) cases.push_back(c);
  }
  return cases;
}

std::string case_name(const ::testing::TestParamInfo<SolidTypeCase>& info) {
  return info.param.name;
}

class SolidTypeCaseTest : public ::testing::TestWithParam<SolidTypeCase> {
 protected:
  const VX_SolidElementType& Type() const { return *vxtest::solid_type(GetParam().name); }
};

class SolidTypeTables : public SolidTypeCaseTest {};
class SolidTypeFunctions : public SolidTypeCaseTest {};
class SolidTypeEdgeMoments : public SolidTypeCaseTest {};

TEST_P(SolidTypeTables, FaceTablesAgreeWithNodesEdgesAndFaceMaps) { check_face_tables(Type()); }

// The weights the mesh code forms element centres with: the shape functions at the
// reference centre, which map the reference nodes onto the centre.
TEST_P(SolidTypeTables, RecordedCentreWeightsMapTheNodesToTheCentre) {
  const VX_SolidElementType& type = Type();
  const VX_SolidTypeSizes& sizes = element_type_table.Solid(type.RegistryIndex());
  ASSERT_EQ(sizes.nodes, type.NumNodes());
  double sum = 0.0;
  double centre[3] = {0.0, 0.0, 0.0};
  for (int j = 0; j < sizes.nodes; ++j) {
    sum += sizes.centreWeights[j];
    for (int a = 0; a < 3; ++a) centre[a] += sizes.centreWeights[j] * type.NodeCoordinates(j)[a];
  }
  EXPECT_NEAR(sum, 1.0, 1e-14);
  for (int a = 0; a < 3; ++a) EXPECT_NEAR(centre[a], type.centre[a], 1e-14);
}

TEST_P(SolidTypeFunctions, NodeFunctionsAreKroneckerAndAPartitionOfUnity) {
  check_node_functions(Type());
}

TEST_P(SolidTypeFunctions, EdgeCurlsAreTheCurlsOfTheEdgeFunctions) { check_edge_curls(Type()); }

TEST_P(SolidTypeFunctions, EvaluationAllocatesNothing) { check_no_allocation(Type()); }

TEST_P(SolidTypeEdgeMoments, EdgeFunctionsHaveUnitMomentsAndSpanTheNodeGradients) {
  check_edge_moments_and_exactness(Type(), *vxtest::solid_type(GetParam().linear));
}

INSTANTIATE_TEST_SUITE_P(Solid, SolidTypeTables, ::testing::ValuesIn(solid_cases), case_name);
INSTANTIATE_TEST_SUITE_P(
    Solid, SolidTypeFunctions,
    ::testing::ValuesIn(cases_where([](const SolidTypeCase& c) {
      return c.checks == Checks::functions;
    })),
    case_name);
INSTANTIATE_TEST_SUITE_P(
    Solid, SolidTypeEdgeMoments,
    ::testing::ValuesIn(cases_where([](const SolidTypeCase& c) {
      return c.checks == Checks::functions && c.linear != nullptr;
    })),
    case_name);

}  // namespace
