#include <gtest/gtest.h>

#include "ElementTypeTestTypes.h"
#include "mesh/VX_ElementTypeTable.h"

namespace {

// Every type, once created, is found in the mesh library's table under its registry
// index with its own counts and edge table.
TEST(ElementTypeTableRecord, EveryTypeRecordsItsSizesAndEdgeTable) {
  for (const char* name : vxtest::solid_type_names) {
    SCOPED_TRACE(name);
    const VX_SolidElementType* type = vxtest::solid_type(name);
    const VX_SolidTypeSizes& sizes = element_type_table.Solid(type->RegistryIndex());
    EXPECT_EQ(sizes.nodes, type->NumNodes());
    EXPECT_EQ(sizes.edges, type->NumEdges());
    EXPECT_EQ(sizes.edgeNodes, type->edge_table);
  }
  for (const char* name : vxtest::facet_type_names) {
    SCOPED_TRACE(name);
    const VX_FacetElementType* type = vxtest::facet_type(name);
    const VX_FacetTypeSizes& sizes = element_type_table.Facet(type->RegistryIndex());
    EXPECT_EQ(sizes.nodes, type->NumNodes());
    EXPECT_EQ(sizes.edges, type->NumEdges());
    EXPECT_EQ(sizes.edgeNodes, type->edge_table);
  }
}

}  // namespace
