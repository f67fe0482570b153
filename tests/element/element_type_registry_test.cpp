#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "ElementTypeTestTypes.h"
#include "FreshProcess.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "support/JobStop.h"

using vxtest::facet_type;
using vxtest::in_fresh_process;
using vxtest::registry_names;
using vxtest::solid_type;

namespace {

void select(int nodes, int edges) {
  VX_ElementSettings element;
  element.edge_order = edges;
  select_element_types(element, nodes);
}

using Names = std::vector<std::string>;

// The fixed entries of the registries: element records and "mesh_data" keep these
// indices, so they may not move with the order in which a process first uses the types.
const Names solid_entries = {"HEXA_N8E12",  "PRISM_N6E9",   "TETRA_N4E6",  "PYRAMID_N5E8",
                             "HEXA_N20E12", "HEXA_N20E24",  "PRISM_N15E9", "TETRA_N10E6",
                             "TETRA_N10E6", "PYRAMID_N13E8"};
const Names facet_entries = {"QUAD_N4E4", "TRIANGLE_N3E3", "QUAD_N8E4",
                             "QUAD_N8E6", "TRIANGLE_N6E3", "TRIANGLE_N7E6"};

// The created entries sit where the fixed table puts them, and the mesh library's
// element-type table holds the sizes of each under the same index.
void expect_fixed_entries() {
  const Names solids = registry_names<VX_SolidElementType>();
  const Names facets = registry_names<VX_FacetElementType>();
  ASSERT_EQ(solids.size(), solid_entries.size());
  ASSERT_EQ(facets.size(), facet_entries.size());
  for (size_t i = 0; i < solids.size(); ++i) {
    if (solids[i].empty()) continue;
    EXPECT_EQ(solids[i], solid_entries[i]) << "solid entry " << i;
    EXPECT_STREQ(element_type_table.Solid(static_cast<int>(i)).name, solid_entries[i].c_str());
  }
  for (size_t i = 0; i < facets.size(); ++i) {
    if (facets[i].empty()) continue;
    EXPECT_EQ(facets[i], facet_entries[i]) << "facet entry " << i;
    EXPECT_STREQ(element_type_table.Facet(static_cast<int>(i)).name, facet_entries[i].c_str());
  }
}

// Orders of first use that a run or a test program may take: the selection of each
// element order, types that a mesh reader takes before the selection, and every type in
// the reverse of the table's order. Each runs in a fresh process.
TEST(ElementTypeRegistry, IndicesDoNotDependOnTheOrderOfFirstUse) {
  struct Case {
    const char* name;
    std::function<void()> use;
    int solids;  // entries created
    int facets;
  };
  const Case cases[] = {
      {"first orders", [] { select(1, 1); }, 4, 2},
      {"second node order", [] { select(2, 1); }, 8, 4},
      {"second orders",
       [] {
         select(2, 2);
         for (const char* name : vxtest::solid_type_names) solid_type(name);
         for (const char* name : vxtest::facet_type_names) facet_type(name);
       },
       10, 6},
      {"pyramid before the selection",
       [] {
         PYRAMID_N5E8::Instance();
         select(1, 1);
       },
       4, 2},
      {"second-order hexahedron before the selection",
       [] {
         HEXA_N20E12::Instance();
         select(2, 1);
       },
       8, 4},
      {"every type in reverse order",
       [] {
         for (int i = static_cast<int>(std::size(vxtest::facet_type_names)) - 1; i >= 0; --i) {
           facet_type(vxtest::facet_type_names[i]);
         }
         TETRA_N10E6::SecondInstance();
         for (int i = static_cast<int>(std::size(vxtest::solid_type_names)) - 1; i >= 0; --i) {
           solid_type(vxtest::solid_type_names[i]);
         }
       },
       10, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    in_fresh_process([&c] {
      c.use();
      expect_fixed_entries();
      int solids = 0;
      int facets = 0;
      for (const std::string& name : registry_names<VX_SolidElementType>()) solids += !name.empty();
      for (const std::string& name : registry_names<VX_FacetElementType>()) facets += !name.empty();
      EXPECT_EQ(solids, c.solids);
      EXPECT_EQ(facets, c.facets);
    });
  }
}

// The second edge order takes a ten-node tetrahedron of its own, at an entry of its
// own; the mesh reader's ten-node tetrahedron stays at its entry.
TEST(ElementTypeRegistry, SecondEdgeOrderTakesTheSecondTenNodeTetrahedron) {
  in_fresh_process([] {
    select(2, 2);
    const VX_SolidElementType* selected = TETRA_N4E6::Instance()->SelectedType();
    EXPECT_EQ(selected, TETRA_N10E6::SecondInstance());
    EXPECT_EQ(selected->RegistryIndex(), TETRA_N10E6::kSecondRegistryIndex);
    EXPECT_EQ(TETRA_N10E6::Instance()->RegistryIndex(), TETRA_N10E6::kRegistryIndex);
    EXPECT_STREQ(TETRA_N10E6::Instance()->Name(), selected->Name());
    EXPECT_EQ(PRISM_N6E9::Instance()->SelectedType(), PRISM_N15E9::Instance());
    EXPECT_EQ(PYRAMID_N13E8::Instance()->LinearType(), PYRAMID_N5E8::Instance());
  });
}

// A type used before the selection has no linear or selected type until the
// selection runs; the face types it brings are created with it.
TEST(ElementTypeRegistry, TypesUsedBeforeSelectionHaveNoSelectedTypesUntilItRuns) {
  in_fresh_process([] {
    const VX_SolidElementType* hexa = HEXA_N20E12::Instance();
    EXPECT_EQ(registry_names<VX_FacetElementType>(), (Names{"", "", "QUAD_N8E4", "", "", ""}));
    EXPECT_EQ(hexa->face_types[0], QUAD_N8E4::Instance());
    EXPECT_EQ(hexa->LinearType(), nullptr);
    EXPECT_EQ(hexa->SelectedType(), nullptr);
    EXPECT_EQ(QUAD_N8E4::Instance()->SelectedType(), nullptr);
    select(2, 1);
    EXPECT_EQ(hexa->SelectedType(), hexa);
    EXPECT_EQ(hexa->LinearType(), HEXA_N8E12::Instance());
  });
}

// With NODE_ORDER 1 the edge order changes nothing: only the linear types exist, each
// its own linear and selected type.
TEST(ElementTypeRegistry, FirstNodeOrderWithSecondEdgeOrderCreatesOnlyLinearTypes) {
  in_fresh_process([] {
    select(1, 2);
    EXPECT_EQ(registry_names<VX_FacetElementType>(),
              (Names{"QUAD_N4E4", "TRIANGLE_N3E3", "", "", "", ""}));
    EXPECT_EQ(
        registry_names<VX_SolidElementType>(),
        (Names{"HEXA_N8E12", "PRISM_N6E9", "TETRA_N4E6", "PYRAMID_N5E8", "", "", "", "", "", ""}));
    for (int i = 0; i < 4; ++i) {
      const VX_SolidElementType* type = VX_SolidElementType::Registry(i);
      EXPECT_EQ(type->SelectedType(), type);
      EXPECT_EQ(type->LinearType(), type);
    }
  });
}

// An entry whose type was not created is no type: the lookup of element records fails
// its check instead of returning nothing.
TEST(ElementTypeRegistry, EntriesOfTypesNotCreatedFailTheCheck) {
  in_fresh_process([] {
    select(1, 1);
    EXPECT_EQ(VX_SolidElementType::Created(TETRA_N10E6::kRegistryIndex), nullptr);
    vxtest::install_throwing_stop_handler();
    EXPECT_CHECK_FAILS(VX_SolidElementType::Registry(TETRA_N10E6::kRegistryIndex),
                       "Assertion failed: solid_registry.index. != nullptr");
  });
}

}  // namespace
