#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ElementTypeTestTypes.h"
#include "FreshProcess.h"
#include "element/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "mesh/core/VX_MeshSettings.h"

using vxtest::in_fresh_process;
using vxtest::registry_names;

namespace {

using Names = std::vector<std::string>;

void select(int nodes, int edges) {
  mesh_settings.nodeOrder = nodes;
  element_settings.edge_order = edges;
  select_element_types();
}

// With NODE_ORDER 1 the edge order changes nothing: only the linear types exist.
TEST(ElementTypeSelectionOrder, FirstNodeOrderWithSecondEdgeOrderCreatesOnlyLinearTypes) {
  in_fresh_process([] {
    select(1, 2);
    EXPECT_EQ(registry_names<VX_FacetElementType>(), (Names{"QUAD_N4E4", "TRIANGLE_N3E3"}));
    EXPECT_EQ(registry_names<VX_SolidElementType>(),
              (Names{"HEXA_N8E12", "PRISM_N6E9", "TETRA_N4E6", "PYRAMID_N5E8"}));
    for (int i = 0; i < VX_SolidElementType::RegistryCount(); ++i) {
      const VX_SolidElementType* type = VX_SolidElementType::Registry(i);
      EXPECT_EQ(type->SelectedType(), type);
      EXPECT_EQ(type->LinearType(), type);
    }
  });
}

// A run at the second orders whose meshes also hold every other type: the registries
// take all of them, the ten-node tetrahedron twice, and every record index finds its
// type again.
TEST(ElementTypeSelectionOrder, SecondOrdersAndEveryOtherTypeFitTheRegistries) {
  in_fresh_process([] {
    select(2, 2);
    for (const char* name : vxtest::solid_type_names) vxtest::solid_type(name);
    for (const char* name : vxtest::facet_type_names) vxtest::facet_type(name);
    EXPECT_EQ(registry_names<VX_SolidElementType>(),
              (Names{"HEXA_N8E12", "HEXA_N20E24", "PRISM_N6E9", "PRISM_N15E9", "TETRA_N4E6",
                     "TETRA_N10E6", "PYRAMID_N5E8", "PYRAMID_N13E8", "HEXA_N20E12",
                     "TETRA_N10E6"}));
    EXPECT_EQ(registry_names<VX_FacetElementType>(),
              (Names{"QUAD_N4E4", "QUAD_N8E6", "TRIANGLE_N3E3", "TRIANGLE_N7E6",
                     "TRIANGLE_N6E3", "QUAD_N8E4"}));
    EXPECT_EQ(TETRA_N10E6::SecondInstance()->RegistryIndex(), 5);
    EXPECT_EQ(TETRA_N10E6::Instance()->RegistryIndex(), 9);
    EXPECT_EQ(PRISM_N6E9::Instance()->SelectedType(), PRISM_N15E9::Instance());
    EXPECT_EQ(PYRAMID_N13E8::Instance()->SelectedType(), PYRAMID_N13E8::Instance());
    EXPECT_EQ(PYRAMID_N13E8::Instance()->LinearType(), PYRAMID_N5E8::Instance());
  });
}

// A mesh reader that turns degenerate hexahedra into pyramids creates the pyramid
// before the selection: it keeps index 0 and its face types come first.
TEST(ElementTypeSelectionOrder, PyramidTakenBeforeSelectionKeepsItsIndex) {
  in_fresh_process([] {
    const VX_SolidElementType* pyramid = PYRAMID_N5E8::Instance();
    EXPECT_EQ(registry_names<VX_FacetElementType>(), (Names{"QUAD_N4E4", "TRIANGLE_N3E3"}));
    select(1, 1);
    EXPECT_EQ(registry_names<VX_SolidElementType>(),
              (Names{"PYRAMID_N5E8", "HEXA_N8E12", "PRISM_N6E9", "TETRA_N4E6"}));
    EXPECT_EQ(registry_names<VX_FacetElementType>(), (Names{"QUAD_N4E4", "TRIANGLE_N3E3"}));
    EXPECT_EQ(pyramid->SelectedType(), pyramid);
  });
}

}  // namespace
