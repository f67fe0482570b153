/*
 * Checks the global table noryx_element_types, which gives each Noryx element code its element
 * type and node order, after the types are selected for given node and edge orders. Each test
 * calls Select, which rewrites the table, then compares entries with the types looked up by name.
 * Because the table and the selection are global, the fixture puts both back after each test.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElementTypeTestTypes.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_NoryxMeshReader.h"

using vxtest::facet_type;
using vxtest::solid_type;

namespace {

std::vector<int> order_of(const VX_NoryxElementType& entry) {
  return std::vector<int>(entry.order, entry.order + entry.fileNodeCount);
}

// A failed ASSERT leaves only this helper, so the calling test still checks its remaining codes.
// The file node counts must match before the orders are compared, since each order is read up to
// its own count.
template <class Type>
void expect_describes(const VX_NoryxElementType& entry, const Type* type) {
  ASSERT_NE(type, nullptr);
  SCOPED_TRACE(type->Name());
  EXPECT_EQ(entry.registryIndex, type->RegistryIndex());
  EXPECT_EQ(entry.nodeCount, type->NumNodes());
  ASSERT_EQ(entry.fileNodeCount, type->FileNodeCount());
  EXPECT_EQ(order_of(entry),
            std::vector<int>(type->NoryxOrder(), type->NoryxOrder() + type->FileNodeCount()));
}

// Selects the element types with the orders and restores the selection of the default
// node and edge orders after.
class NoryxElementTypesTest : public ::testing::Test {
 protected:
  void TearDown() override {
    // Selecting also rewrites the table, so the saved copy goes back last.
    select_element_types(VX_ElementSettings{}, VX_MeshSettings().nodeOrder);
    noryx_element_types = savedTypes;
  }
  void Select(int nodes, int edges) {
    VX_ElementSettings element;
    element.edge_order = edges;
    select_element_types(element, nodes);
  }

  // Copied when the fixture is constructed, before the test body can call Select.
  VX_NoryxElementTypes savedTypes = noryx_element_types;
};

TEST_F(NoryxElementTypesTest, NodeOrderOneGivesEverySolidCodeItsLinearType) {
  Select(1, 1);
  const VX_NoryxElementTypes& t = noryx_element_types;
  expect_describes(t.triangle, facet_type("TRIANGLE_N3E3"));
  expect_describes(t.quadrilateral, facet_type("QUAD_N4E4"));
  expect_describes(t.triangle6, facet_type("TRIANGLE_N3E3"));
  expect_describes(t.quadrilateral8, facet_type("QUAD_N4E4"));
  expect_describes(t.tetra, solid_type("TETRA_N4E6"));
  expect_describes(t.tetra10, solid_type("TETRA_N4E6"));
  expect_describes(t.prism, solid_type("PRISM_N6E9"));
  expect_describes(t.prism15, solid_type("PRISM_N6E9"));
  expect_describes(t.pyramid, solid_type("PYRAMID_N5E8"));
  expect_describes(t.pyramid13, solid_type("PYRAMID_N5E8"));
  expect_describes(t.hexa, solid_type("HEXA_N8E12"));
  expect_describes(t.hexa20, solid_type("HEXA_N8E12"));
  // The pyramid is written as a prism with its apex as ids 1 and 4.
  EXPECT_EQ(order_of(t.pyramid), (std::vector<int>{1, 3, 2, 1, 4, 5}));
}

TEST_F(NoryxElementTypesTest, NodeOrderTwoGivesTheSecondOrderCodesTheSelectedTypes) {
  Select(2, 1);
  // A reference, so the checks after the second Select below see the new table.
  const VX_NoryxElementTypes& t = noryx_element_types;
  expect_describes(t.tetra, solid_type("TETRA_N4E6"));
  expect_describes(t.tetra10, solid_type("TETRA_N10E6"));
  expect_describes(t.prism15, solid_type("PRISM_N15E9"));
  expect_describes(t.pyramid13, solid_type("PYRAMID_N13E8"));
  expect_describes(t.hexa, solid_type("HEXA_N8E12"));
  expect_describes(t.hexa20, solid_type("HEXA_N20E12"));
  expect_describes(t.triangle6, facet_type("TRIANGLE_N6E3"));
  expect_describes(t.quadrilateral8, facet_type("QUAD_N8E4"));
  EXPECT_EQ(order_of(t.tetra10), (std::vector<int>{1, 5, 2, 8, 3, 6, 7, 10, 9, 4}));
  // Fifteen file positions for thirteen nodes: the apex, id 1, fills positions 1, 7 and 10.
  EXPECT_EQ(order_of(t.pyramid13),
            (std::vector<int>{1, 11, 3, 6, 2, 10, 1, 9, 8, 1, 12, 4, 7, 5, 13}));

  // Raising only the edge order keeps the 20 nodes of the hexahedron but takes its edge functions
  // from 12 to 24.
  Select(2, 2);
  expect_describes(t.hexa20, solid_type("HEXA_N20E24"));
  expect_describes(t.quadrilateral8, facet_type("QUAD_N8E6"));
}

}  // namespace
