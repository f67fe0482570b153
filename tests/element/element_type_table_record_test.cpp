#include <gtest/gtest.h>

#include "ElementTypeTestTypes.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

template <class Type, class Sizes>
void expect_recorded(const Type* type, const Sizes& sizes) {
  EXPECT_EQ(sizes.nodes, type->NumNodes());
  EXPECT_EQ(sizes.edges, type->NumEdges());
  EXPECT_EQ(sizes.edgeNodes, type->edge_table);
}

// Every type, once created, is found in the mesh library's table under its registry
// index with its own counts and edge table.
TEST(ElementTypeTableRecord, EveryTypeRecordsItsSizesAndEdgeTable) {
  for (const char* name : vxtest::solid_type_names) {
    SCOPED_TRACE(name);
    const VX_SolidElementType* type = vxtest::solid_type(name);
    expect_recorded(type, element_type_table.Solid(type->RegistryIndex()));
  }
  for (const char* name : vxtest::facet_type_names) {
    SCOPED_TRACE(name);
    const VX_FacetElementType* type = vxtest::facet_type(name);
    expect_recorded(type, element_type_table.Facet(type->RegistryIndex()));
  }
}

}  // namespace
