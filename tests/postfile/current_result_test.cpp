/*
 * Checks the period-average heat output by writing it to a temporary stream and parsing the text
 * back. The test builds a small box with facets, gives solids and facets their materials by index,
 * selects some of these for output and hands over one heat array that covers both kinds of
 * element. element_lines then turns the text into values by element id, so the checks depend
 * neither on line order nor on number format.
 */
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PostFileTestSupport.h"
#include "basic/VX_Process.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSet.h"
#include "postfile/results/VX_CurrentResult.h"
#include "postfile/types/VX_PostFileFactory.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"

namespace {

// The element lines of the EVAL blocks of a Noryx result, by id.
std::map<int, std::vector<double>> element_lines(const std::string& text) {
  std::map<int, std::vector<double>> lines;
  std::istringstream in(text);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    // Either heading decides the state: EVAL opens a block of element lines and STEP closes it, so
    // numbers under a step title are not taken for elements.
    if (line.rfind("STEP", 0) == 0 || line.rfind("EVAL", 0) == 0) {
      inside = line.rfind("EVAL", 0) == 0;
      continue;
    }
    std::istringstream fields(line);
    int id = 0;
    // Lines that don't start with an integer are skipped.
    if (!inside || !(fields >> id)) continue;
    // Values are appended, so an id that occurs twice gets a longer vector instead of losing its
    // first values.
    for (double v; fields >> v;) lines[id].push_back(v);
  }
  return lines;
}

// The period-average HEAT of a 2 x 2 x 2 box of hexahedra (material 1) with four
// thin-conductor facets on x = 0.5 alternating between materials 7 and 8, of which only
// 1 and 8 are selected: every selected solid with non-zero heat gets (H / V, H), and each
// facet of material 8 its own entry by its position among all four facets, as
// (H / (A t), H).
TEST(AverageHeatResult, FacetsTakeTheirEntryByPositionAmongAllThinFacets) {
  process_rank = 0;
  vxtest::record_element_types();
  set_integration_rules(2, 3, 5, 0);
  VX_MeshSet meshSet(1);
  VX_Mesh* mesh = meshSet.OwnMesh();
  vxtest::BoxMesh box;
  box.nx = box.ny = box.nz = 2;
  box.dx = box.dy = box.dz = 0.5;
  box.Fill(mesh);
  box.AddFacetsAtX(mesh, 1, 7, 101);
  mesh->GetEdges();
  mesh->CheckVolumes();
  mesh->solids->propertyIds = 0;
  // The property of an element is an index into the property list, not a material id: 0 is the
  // solid material with id 1.
  for (int k = 0; k < mesh->solids->Count(); ++k) (*mesh->solids)[k].property = 0;
  mesh->facets->propertyIds = 0;
  // Facets 0 and 2 get index 0 (material 7), facets 1 and 3 index 1 (material 8), following the
  // order in which the sheets are appended below.
  for (int k = 0; k < mesh->facets->Count(); ++k) (*mesh->facets)[k].property = k % 2;
  meshSet.thinConductorFacetTotal = 4;

  VX_PropertiesSet properties{MaterialAnalysis{}};
  auto solid = std::make_unique<VX_MagneticSolidProperty>();
  solid->id = 1;
  properties.solids->Add(std::move(solid));
  properties.faces = std::make_unique<VX_FaceProperties>();
  const double t[2] = {1e-3, 2e-3};
  for (int k = 0; k < 2; ++k) {
    auto sheet = std::make_unique<ThinConductorProperty>(
        1.0, std::make_unique<VX_LinearProperty<double>>(1e6), t[k]);
    sheet->id = 7 + k;
    properties.faces->Append(sheet.release());
  }
  const int selected[2] = {1, 8};
  properties.MarkPostOutputMaterials(selected, 2);
  VX_PropertiesSet* saved = current_properties;
  current_properties = &properties;
  vxtest::PostFileCard card(2, 0);
  post_file_type = make_post_file_type(2, vxtest::test_post_file_card());

  std::vector<double> heat;
  // The array holds eight solids first, then four facets. Solid 3 has zero heat to show that it is
  // left out; the others have distinct values, so a shifted index would show.
  for (int k = 0; k < 8; ++k) heat.push_back(k == 3 ? 0.0 : 1.0 + k);
  for (int k = 0; k < 4; ++k) heat.push_back(100.0 + k);
  vxtest::CapturedStream out;
  output_average_heat_file(out.Stream(), 5, 0.02, heat, meshSet, vxtest::test_post_file_card());
  const auto lines = element_lines(out.Text());
  // Seven solids remain of eight without the zero one, and two facets of four have the selected
  // material 8.
  EXPECT_EQ(lines.size(), 7u + 2u);
  for (int k = 0; k < 8; ++k) {
    const VX_SolidElement& e = (*mesh->solids)[k];
    if (k == 3) {
      EXPECT_EQ(lines.count(e.id), 0u);
      continue;
    }
    ASSERT_EQ(lines.count(e.id), 1u) << e.id;
    // The volume is 0.5 cubed, or 0.125, so solid 0 with heat 1 has a density of 8.
    EXPECT_NEAR(lines.at(e.id)[0], heat[static_cast<size_t>(k)] / 0.125, 1e-4);
    EXPECT_NEAR(lines.at(e.id)[1], heat[static_cast<size_t>(k)], 1e-4);
  }
  for (int f = 0; f < 4; ++f) {
    const int id = 101 + f;
    if (f % 2 == 0) {
      EXPECT_EQ(lines.count(id), 0u);
      continue;
    }
    ASSERT_EQ(lines.count(id), 1u) << id;
    // The heat goes by the position among all four facets. Facet 102 must show 101; counting just
    // the selected facets would give it 100.
    const double H = 100.0 + f;
    // The area is 0.5 x 0.5 and the thickness 2e-3, so facet 102 gets 101 / 5e-4 = 202000. The
    // tolerance is relative because a fixed 1e-4 would be finer than the printed digits of such a
    // value.
    EXPECT_NEAR(lines.at(id)[0], H / (0.25 * t[1]), 1e-4 * H / (0.25 * t[1]));
    EXPECT_NEAR(lines.at(id)[1], H, 1e-4);
  }
  post_file_type.reset();
  current_properties = saved;
}

}  // namespace
