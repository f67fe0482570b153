#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "ElementTypeTestTypes.h"
#include "FreshProcess.h"
#include "element/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "mesh/core/VX_MeshSettings.h"

using vxtest::facet_type;
using vxtest::in_fresh_process;
using vxtest::solid_type;

namespace {

void select(int nodes, int edges) {
  mesh_settings.nodeOrder = nodes;
  element_settings.edge_order = edges;
  select_element_types();
}

using Names = std::vector<std::string>;

TEST(ElementTypeRegistry, FirstOrderSelectionRegistersFacetsThenSolidsByShape) {
  in_fresh_process([] {
    select(1, 1);
    EXPECT_EQ(vxtest::registry_names<VX_FacetElementType>(), (Names{"QUAD_N4E4", "TRIANGLE_N3E3"}));
    EXPECT_EQ(vxtest::registry_names<VX_SolidElementType>(),
              (Names{"HEXA_N8E12", "PRISM_N6E9", "TETRA_N4E6", "PYRAMID_N5E8"}));
    // A type used later appends, and so does the face type it brings.
    EXPECT_EQ(TETRA_N10E6::Instance()->RegistryIndex(), 4);
    EXPECT_EQ(TRIANGLE_N6E3::Instance()->RegistryIndex(), 2);
  });
}

TEST(ElementTypeRegistry, SecondOrderSelectionPutsEachSelectedTypeAfterItsLinearType) {
  in_fresh_process([] {
    select(2, 1);
    EXPECT_EQ(vxtest::registry_names<VX_FacetElementType>(),
              (Names{"QUAD_N4E4", "QUAD_N8E4", "TRIANGLE_N3E3", "TRIANGLE_N6E3"}));
    EXPECT_EQ(vxtest::registry_names<VX_SolidElementType>(),
              (Names{"HEXA_N8E12", "HEXA_N20E12", "PRISM_N6E9", "PRISM_N15E9", "TETRA_N4E6",
                     "TETRA_N10E6", "PYRAMID_N5E8", "PYRAMID_N13E8"}));
  });
}

TEST(ElementTypeRegistry, SecondEdgeOrderRegistersItsOwnTenNodeTetrahedron) {
  in_fresh_process([] {
    select(2, 2);
    // The 15-node prism brings the face types that the selection did not name.
    EXPECT_EQ(vxtest::registry_names<VX_FacetElementType>(), (Names{"QUAD_N4E4", "QUAD_N8E6", "TRIANGLE_N3E3",
                                       "TRIANGLE_N7E6", "TRIANGLE_N6E3", "QUAD_N8E4"}));
    EXPECT_EQ(vxtest::registry_names<VX_SolidElementType>(),
              (Names{"HEXA_N8E12", "HEXA_N20E24", "PRISM_N6E9", "PRISM_N15E9", "TETRA_N4E6",
                     "TETRA_N10E6", "PYRAMID_N5E8", "PYRAMID_N13E8"}));
    const VX_SolidElementType* selected = TETRA_N4E6::Instance()->SelectedType();
    EXPECT_EQ(selected, TETRA_N10E6::SecondInstance());
    EXPECT_EQ(selected->RegistryIndex(), 5);
    // The mesh reader's ten-node tetrahedron is another object with its own index.
    EXPECT_EQ(TETRA_N10E6::Instance()->RegistryIndex(), 8);
    EXPECT_STREQ(TETRA_N10E6::Instance()->Name(), selected->Name());
  });
}

TEST(ElementTypeRegistry, TypesUsedBeforeSelectionKeepTheirIndicesAndSelectedSlotsAreNull) {
  in_fresh_process([] {
    const VX_SolidElementType* hexa = HEXA_N20E12::Instance();
    // The solid creates its face type on first use.
    EXPECT_EQ(vxtest::registry_names<VX_FacetElementType>(), (Names{"QUAD_N8E4"}));
    EXPECT_EQ(hexa->face_types[0], QUAD_N8E4::Instance());
    EXPECT_EQ(hexa->LinearType(), nullptr);
    EXPECT_EQ(hexa->SelectedType(), nullptr);
    EXPECT_EQ(QUAD_N8E4::Instance()->LinearType(), nullptr);
    EXPECT_EQ(QUAD_N8E4::Instance()->SelectedType(), nullptr);

    select(2, 1);
    EXPECT_EQ(vxtest::registry_names<VX_FacetElementType>(),
              (Names{"QUAD_N8E4", "QUAD_N4E4", "TRIANGLE_N3E3", "TRIANGLE_N6E3"}));
    EXPECT_EQ(vxtest::registry_names<VX_SolidElementType>(),
              (Names{"HEXA_N20E12", "HEXA_N8E12", "PRISM_N6E9", "PRISM_N15E9", "TETRA_N4E6",
                     "TETRA_N10E6", "PYRAMID_N5E8", "PYRAMID_N13E8"}));
    EXPECT_EQ(hexa->SelectedType(), hexa);
  });
}

// Every type of a shape answers with the shape's linear and selected types.
TEST(ElementTypeSelection, EachElementOrderSelectsItsTypes) {
  struct Case {
    int nodes, edges;
    Names selected;  // quadrilateral, triangle, hexahedron, prism, tetrahedron, pyramid
  };
  const Case cases[] = {
      {1, 1, {"QUAD_N4E4", "TRIANGLE_N3E3", "HEXA_N8E12", "PRISM_N6E9", "TETRA_N4E6",
              "PYRAMID_N5E8"}},
      {1, 2, {"QUAD_N4E4", "TRIANGLE_N3E3", "HEXA_N8E12", "PRISM_N6E9", "TETRA_N4E6",
              "PYRAMID_N5E8"}},
      {2, 1, {"QUAD_N8E4", "TRIANGLE_N6E3", "HEXA_N20E12", "PRISM_N15E9", "TETRA_N10E6",
              "PYRAMID_N13E8"}},
      {2, 2, {"QUAD_N8E6", "TRIANGLE_N7E6", "HEXA_N20E24", "PRISM_N15E9", "TETRA_N10E6",
              "PYRAMID_N13E8"}},
  };
  const Names linear = {"QUAD_N4E4",  "TRIANGLE_N3E3", "HEXA_N8E12",
                        "PRISM_N6E9", "TETRA_N4E6",    "PYRAMID_N5E8"};
  const std::vector<Names> shapes = {
      {"QUAD_N4E4", "QUAD_N8E4", "QUAD_N8E6"},
      {"TRIANGLE_N3E3", "TRIANGLE_N6E3", "TRIANGLE_N7E6"},
      {"HEXA_N8E12", "HEXA_N20E12", "HEXA_N20E24"},
      {"PRISM_N6E9", "PRISM_N15E9"},
      {"TETRA_N4E6", "TETRA_N10E6"},
      {"PYRAMID_N5E8", "PYRAMID_N13E8"}};
  for (const Case& c : cases) {
    select(c.nodes, c.edges);
    for (size_t shape = 0; shape < shapes.size(); ++shape) {
      for (const std::string& name : shapes[shape]) {
        SCOPED_TRACE(name + " with orders " + std::to_string(c.nodes) + ", " +
                     std::to_string(c.edges));
        const VX_ElementType* linear_type;
        const VX_ElementType* selected_type;
        if (shape < 2) {
          linear_type = facet_type(name)->LinearType();
          selected_type = facet_type(name)->SelectedType();
        } else {
          linear_type = solid_type(name)->LinearType();
          selected_type = solid_type(name)->SelectedType();
        }
        EXPECT_EQ(linear_type->Name(), linear[shape]);
        EXPECT_EQ(selected_type->Name(), c.selected[shape]);
      }
    }
  }
  EXPECT_EQ(TETRA_N4E6::Instance()->SelectedType(), TETRA_N10E6::SecondInstance());
  select(2, 1);
  EXPECT_EQ(TETRA_N4E6::Instance()->SelectedType(), TETRA_N10E6::Instance());

  // Orders outside the settings leave the selected types as they were.
  select(1, 1);
  select(3, 1);
  EXPECT_EQ(HEXA_N8E12::Instance()->SelectedType(), HEXA_N8E12::Instance());
  EXPECT_EQ(QUAD_N8E4::Instance()->SelectedType(), QUAD_N4E4::Instance());
  select(2, 3);
  EXPECT_EQ(PRISM_N15E9::Instance()->SelectedType(), PRISM_N6E9::Instance());
  EXPECT_EQ(TRIANGLE_N6E3::Instance()->SelectedType(), TRIANGLE_N3E3::Instance());
  select(1, 1);
}

}  // namespace
