/*
 * Checks how the material and curve cards of an input text become an analysis's properties, and
 * what later steps take from them. Each test fills an AnalysisInput and passes it to the fixture's
 * Read, which creates an analysis and lets it read the text; the service overrides forward the
 * material steps to the real functions. The results are then looked up through the analysis, its
 * settings and the globals current_properties and material_block. Because material_block outlives
 * a single analysis, it has to be reset between independent inputs.
 */
#include <gtest/gtest.h>

#include <string>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_MaterialCards.h"
#include "analysis/wiring/VX_Run.h"
#include "basic/VX_Allocator.h"
#include "element/type/HEXA_N8E12.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestRun.h"

namespace {

using vxtest::AnalysisInput;

// The fake services with the system's own material operations, so that the material
// block and the curve block follow the analysis cards directly.
class MaterialServices : public vxtest::FakeAnalysisServices {
 public:
  void read_properties(VX_Analysis* analysis, VX_TextFile* input) override {
    read_material_cards(analysis, input);
  }
  void read_bh_curves(VX_Analysis* analysis, VX_TextFile* input) override {
    read_material_bh_curves(analysis, input);
  }
  void mark_post_output_materials() override {
    mark_material_post_output(vxtest::test_run().Settings().postFileOut);
  }
  void delete_properties(VX_PropertiesSet* properties) override {
    delete_material_properties(properties);
  }
};

class MaterialEntryTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    UseAnalysisServices(fakes);
    // A global, so a fresh value keeps a test from starting with what earlier code left in it.
    material_block = MaterialBlock();
  }
  void TearDown() override {
    AnalysisTest::TearDown();
    material_block = MaterialBlock();
  }
  // May be called again within one test: each call creates the analysis anew from the given text.
  void Read(const AnalysisInput& in) {
    CreateFrom(in.Text());
    analysis->ReadInput(input.get());
  }

  // A member rather than a local of SetUp, so it still exists during the test body and TearDown.
  MaterialServices fakes;
};

TEST_F(MaterialEntryTest, TheAnalysisOwnsItsMaterialsAndAGapTurnsOnNodeUnknownsWhenNotStatic) {
  AnalysisInput in;
  in[AnalysisInput::kKind] = "0 0 0 1 0 0 0 0";  // transient
  // The first line announces one solid and one surface material: solid 3 with conductivity 1e6,
  // then surface material 2 of TYPE 2, the gap.
  in.extra = "1 0 1\n3 0 0 1e6 1.0 0.0 0 0\n2 2 0 1.0 0.001 0\n";
  Read(in);
  ASSERT_NE(analysis->properties, nullptr);
  EXPECT_EQ(current_properties, analysis->properties.get());
  EXPECT_EQ(analysis->properties->solids->Count(), 1);
  EXPECT_EQ(get_mat_property(3)->conductivity->Value(0), 1e6);
  EXPECT_EQ(Settings().potential.edge_only_option, 0);
  // Destroying the analysis must also clear the global pointer, which would otherwise dangle.
  analysis.reset();
  EXPECT_EQ(current_properties, nullptr);

  // A static analysis keeps edge unknowns only.
  in[AnalysisInput::kKind] = "1 0 0 0 0 0 0 0";
  Read(in);
  EXPECT_EQ(Settings().potential.edge_only_option, 1);
}

TEST_F(MaterialEntryTest, ANonlinearAnalysisReadsTheCurvesIntoItsProperties) {
  AnalysisInput in;
  in[AnalysisInput::kKind] = "1 0 0 0 0 1 0 0";
  // After the single solid comes the curve block: one curve with ID 5 and two points, (0, 0) and
  // (1000, 1.0), hence the count of 2 below.
  in.extra = "1 0 0\n1 0 0 0.0 1.0 0.0 0 0\n1 0 0\n5 2 0 0\n0 0\n1000 1.0\n";
  Read(in);
  ASSERT_NE(analysis->properties->curves, nullptr);
  EXPECT_EQ(analysis->properties->curves->Find(5)->Count(), 2);
}

TEST_F(MaterialEntryTest, AnInputEndingBeforeItsMaterialsHasNoneAndTheOutputListMarksThem) {
  // Without material cards the properties object still exists, only empty, and the check text says
  // so.
  Read(AnalysisInput());
  ASSERT_NE(analysis->properties, nullptr);
  EXPECT_EQ(analysis->properties->solids->Count(), 0);
  EXPECT_NE(Check().find("**** No material block in file input: no materials. ****\n"),
            std::string::npos);

  AnalysisInput in;
  in[AnalysisInput::kPost] = "2 1 1 1 0 0 0 0 0\n4";  // one output material: 4
  in.extra = "2 0 0\n4 0 0 0.0 1.0 0.0 0 0\n8 0 0 0.0 1.0 0.0 0 0\n";
  Read(in);
  fakes.mark_post_output_materials();
  EXPECT_EQ(get_mat_property(4)->flags, 1);
  EXPECT_EQ(get_mat_property(8)->flags, 0);
}

// The installed impedance taker moves the facets of TYPE 1 and 11 materials into the
// mesh's impedance boundary and leaves every other facet; a run without such a material
// collects none.
TEST_F(MaterialEntryTest, TheImpedanceTakerCollectsTheFacetsOfImpedanceMaterials) {
  vxtest::BoxMesh box;
  box.property = 0;
  box.typeIndex = HEXA_N8E12::Instance()->RegistryIndex();
  struct Case {
    const char* surfaceMaterial;
    bool impedance;
  };
  // The second number of each card is the TYPE: 1 and 11 are impedance materials, 2 is not.
  const Case cases[] = {
      {"2 1 1e6 1.0 0 0", true}, {"2 11 1e6 1.0 2 50", true}, {"2 2 0 1.0 0.001 0", false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.surfaceMaterial);
    // SetUp runs once for the whole loop, so without this reset the impedance flag of one case
    // could carry over into the next.
    material_block = MaterialBlock();
    AnalysisInput in;
    in.extra = std::string("1 0 1\n3 0 0 0.0 1.0 0.0 0 0\n") + c.surfaceMaterial + "\n";
    Read(in);
    EXPECT_EQ(material_block.impedanceSurfaces, c.impedance);
    VX_Mesh mesh(0);
    box.Fill(&mesh);
    box.AddFacetsAtX(&mesh, 0, 0, 1);
    mesh.GetEdges();
    mesh.MakeSurfaceFacets();
    // Taken before the facets are moved, so the last check can show that exactly one facet left
    // the list, or none for TYPE 2.
    const int surface = mesh.surfaceFacets->Count();
    vxtest::run_services().facetTakers->TakeImpedanceFacets(mesh);
    mesh.DropTakenSurfaceFacets();
    EXPECT_EQ(mesh.ImpedanceFacetCount(), c.impedance ? 1 : 0);
    EXPECT_EQ(mesh.surfaceFacets->Count(), surface - (c.impedance ? 1 : 0));
  }
}

}  // namespace
