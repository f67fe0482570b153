#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "ElementTypeTestTypes.h"
#include "basic/VX_Geometry.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/gen/VX_SecondOrder.h"

namespace {

// The conversion with the rules the real element types publish under NODE_ORDER 2.
class SecondOrderConversion : public ::testing::Test {
 protected:
  void SetUp() override { select_element_types(VX_ElementSettings{}, 2); }
  void TearDown() override { select_element_types(VX_ElementSettings{}, 1); }

  static void add_node(VX_Mesh& mesh, double x, double y, double z) {
    VX_Node n;
    n.x = x;
    n.y = y;
    n.z = z;
    n.id = mesh.nodes->Count() + 1;
    mesh.nodes->Append(n);
    mesh.nodes->Widen(n.id);
  }
  static void add_solid(VX_Mesh& mesh, const VX_SolidElementType* type, std::vector<int> nodes) {
    int* list = mesh.solids->Append(mesh.solids->Count() + 1, type->RegistryIndex(), 1,
                                    static_cast<int>(nodes.size()));
    std::copy(nodes.begin(), nodes.end(), list);
  }
  static std::vector<int> segment(const VX_Mesh& mesh, int solid) {
    const VX_SolidElement& e = (*mesh.solids)[solid];
    const int n = VX_SolidElementType::Registry(e.typeIndex)->NumNodes();
    const int* list = mesh.solids->nodeList.Array() + e.nodeStart;
    return std::vector<int>(list, list + n);
  }
  // Every added node of every element lies at the midpoint of one of the element's
  // edges (the type's edge table), a different edge for each.
  static void expect_edge_midpoints(const VX_Mesh& mesh, int corners) {
    for (int s = 0; s < mesh.solids->Count(); ++s) {
      const VX_SolidElementType* type = VX_SolidElementType::Registry((*mesh.solids)[s].typeIndex);
      const std::vector<int> nodes = segment(mesh, s);
      std::set<int> edgesMet;
      for (size_t j = static_cast<size_t>(corners); j < nodes.size(); ++j) {
        const VX_Node& m = (*mesh.nodes)[nodes[j]];
        int found = -1;
        for (int e = 0; e < type->NumEdges(); ++e) {
          const VX_Node& a = (*mesh.nodes)[nodes[static_cast<size_t>(type->edge_table[e][0] - 1)]];
          const VX_Node& b = (*mesh.nodes)[nodes[static_cast<size_t>(type->edge_table[e][1] - 1)]];
          if (std::abs(m.x - 0.5 * (a.x + b.x)) < 1e-12 && std::abs(m.y - 0.5 * (a.y + b.y)) < 1e-12 &&
              std::abs(m.z - 0.5 * (a.z + b.z)) < 1e-12) {
            found = e;
          }
        }
        EXPECT_GE(found, 0) << "solid " << s << " node " << j;
        edgesMet.insert(found);
      }
      EXPECT_EQ(edgesMet.size(), nodes.size() - static_cast<size_t>(corners));
    }
  }
};

TEST_F(SecondOrderConversion, TwoTetrahedraSharingAFaceGiveFourteenNodes) {
  const VX_SolidElementType* tetra = vxtest::solid_type("TETRA_N4E6");
  VX_Mesh mesh(0);
  add_node(mesh, 0, 0, 0);
  add_node(mesh, 1, 0, 0);
  add_node(mesh, 0, 1, 0);
  add_node(mesh, 0, 0, 1);
  add_node(mesh, 1, 1, 1);
  add_solid(mesh, tetra, {0, 1, 2, 3});
  add_solid(mesh, tetra, {1, 3, 2, 4});
  EXPECT_EQ(convert_to_second_order(&mesh, VX_GeometrySettings{}), 1);
  EXPECT_EQ(mesh.nodes->Count(), 14);
  for (int s = 0; s < 2; ++s) {
    EXPECT_EQ((*mesh.solids)[s].typeIndex, vxtest::solid_type("TETRA_N10E6")->RegistryIndex());
    EXPECT_EQ(segment(mesh, s).size(), 10u);
  }
  expect_edge_midpoints(mesh, 4);
}

// A 2 x 2 x 2 box of hexahedra: 27 vertices and 54 distinct edges give 81 nodes of the
// twenty-node hexahedra.
TEST_F(SecondOrderConversion, BoxOfHexahedraGetsOneNodePerEdge) {
  VX_Mesh mesh(0);
  auto node = [](int i, int j, int k) { return i + 3 * j + 9 * k; };
  for (int k = 0; k < 3; ++k)
    for (int j = 0; j < 3; ++j)
      for (int i = 0; i < 3; ++i) add_node(mesh, 0.5 * i, 0.25 * j, 0.125 * k);
  for (int k = 0; k < 2; ++k)
    for (int j = 0; j < 2; ++j)
      for (int i = 0; i < 2; ++i) {
        add_solid(mesh, vxtest::solid_type("HEXA_N8E12"),
                  {node(i, j, k), node(i + 1, j, k), node(i + 1, j + 1, k), node(i, j + 1, k),
                   node(i, j, k + 1), node(i + 1, j, k + 1), node(i + 1, j + 1, k + 1),
                   node(i, j + 1, k + 1)});
      }
  convert_to_second_order(&mesh, VX_GeometrySettings{});
  EXPECT_EQ(mesh.nodes->Count(), 27 + 54);
  EXPECT_EQ(mesh.solids->nodeList.Count(), 8 * 20);
  EXPECT_EQ(mesh.solids->maxNodes, 20);
  expect_edge_midpoints(mesh, 8);
}

// A ring cell between r = 1 and r = 2 over 30 degrees and the wedge between it and the
// z axis. For curved cells (METRIC_MOD 1) the mid-side nodes of the arcs lie on the arcs
// and the ring cell's radial ones at the radius sqrt((1 + 4) / 2) of its (r^2 / 2, theta,
// z) map, while the wedge's edges from the axis keep their midpoints; the two elements
// share the nodes of their common face as without curved cells, where the arcs' nodes
// lie on the chords.
TEST_F(SecondOrderConversion, CurvedCellsTakeTheirMidSideNodesOnTheirArcs) {
  const double t = 30.0 * 3.14159265358979323846 / 180.0;
  int counts[2] = {0, 0};
  for (const bool curved : {false, true}) {
    SCOPED_TRACE(curved);
    VX_Mesh mesh(0);
    for (int k = 0; k < 2; ++k) {
      add_node(mesh, 0, 0, k);
      add_node(mesh, 1, 0, k);
      add_node(mesh, std::cos(t), std::sin(t), k);
      add_node(mesh, 2, 0, k);
      add_node(mesh, 2 * std::cos(t), 2 * std::sin(t), k);
    }
    add_solid(mesh, vxtest::solid_type("PRISM_N6E9"), {0, 1, 2, 5, 6, 7});
    add_solid(mesh, vxtest::solid_type("HEXA_N8E12"), {1, 3, 4, 2, 6, 8, 9, 7});
    convert_to_second_order(&mesh, VX_GeometrySettings{}, curved);
    counts[curved] = mesh.nodes->Count();
    const auto has_node = [&](double x, double y, double z) {
      for (int i = 10; i < mesh.nodes->Count(); ++i) {
        const VX_Node& n = (*mesh.nodes)[i];
        if (std::abs(n.x - x) + std::abs(n.y - y) + std::abs(n.z - z) < 1e-12) return true;
      }
      return false;
    };
    const double arc = curved ? 1.0 : std::cos(t / 2);
    for (const double r : {1.0, 2.0}) {
      EXPECT_TRUE(has_node(r * arc * std::cos(t / 2), r * arc * std::sin(t / 2), 0.0)) << r;
      EXPECT_TRUE(has_node(r * arc * std::cos(t / 2), r * arc * std::sin(t / 2), 1.0)) << r;
    }
    EXPECT_TRUE(has_node((curved ? std::sqrt(2.5) : 1.5) * std::cos(t),
                         (curved ? std::sqrt(2.5) : 1.5) * std::sin(t), 0.0));
    EXPECT_TRUE(has_node(0.5, 0.0, 1.0));
    EXPECT_TRUE(has_node(0.5 * std::cos(t), 0.5 * std::sin(t), 0.0));
  }
  EXPECT_EQ(counts[1], counts[0]);
}

}  // namespace
