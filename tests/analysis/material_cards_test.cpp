#include <gtest/gtest.h>

#include <string>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_MaterialCards.h"
#include "basic/VX_Allocator.h"
#include "prop/VX_PropertiesSet.h"

namespace {

using vxtest::AnalysisInput;

// The analysis input with the system's own material entries and recorders elsewhere,
// so that the material block and the curve block follow the analysis cards directly.
class MaterialEntryTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    vxtest::record_services();
    analysis_services.read_properties = &read_material_cards;
    analysis_services.read_bh_curves = &read_material_bh_curves;
    analysis_services.mark_post_output_materials = &mark_material_post_output;
    analysis_services.delete_properties = &delete_material_properties;
    material_block = MaterialBlock();
  }
  void TearDown() override {
    AnalysisTest::TearDown();
    material_block = MaterialBlock();
  }
  void Read(const AnalysisInput& in) {
    CreateFrom(in.Text());
    analysis->ReadInput(input.get());
  }
};

TEST_F(MaterialEntryTest, TheAnalysisOwnsItsMaterialsAndAGapTurnsOnNodeUnknownsWhenNotStatic) {
  AnalysisInput in;
  in[AnalysisInput::kKind] = "0 0 0 1 0 0 0 0";  // transient
  in.extra = "1 0 1\n3 0 0 1e6 1.0 0.0 0 0\n2 2 0 1.0 0.001 0\n";
  Read(in);
  ASSERT_NE(analysis->properties, nullptr);
  EXPECT_EQ(current_properties, analysis->properties);
  EXPECT_EQ(analysis->properties->solids->Count(), 1);
  EXPECT_EQ(get_mat_property(3)->conductivity->Value(0), 1e6);
  EXPECT_EQ(edge_only_option, 0);
  analysis.reset();
  EXPECT_EQ(current_properties, nullptr);

  // A static analysis keeps edge unknowns only.
  in[AnalysisInput::kKind] = "1 0 0 0 0 0 0 0";
  Read(in);
  EXPECT_EQ(edge_only_option, 1);
}

TEST_F(MaterialEntryTest, ANonlinearAnalysisReadsTheCurvesIntoItsProperties) {
  AnalysisInput in;
  in[AnalysisInput::kKind] = "1 0 0 0 0 1 0 0";
  in.extra = "1 0 0\n1 0 0 0.0 1.0 0.0 0 0\n1 0 0\n5 2 0 0\n0 0\n1000 1.0\n";
  Read(in);
  ASSERT_NE(analysis->properties->curves, nullptr);
  EXPECT_EQ(analysis->properties->curves->Find(5)->Count(), 2);
}

TEST_F(MaterialEntryTest, AnInputEndingBeforeItsMaterialsHasNoneAndTheOutputListMarksThem) {
  Read(AnalysisInput());
  ASSERT_NE(analysis->properties, nullptr);
  EXPECT_EQ(analysis->properties->solids->Count(), 0);
  EXPECT_NE(Check().find("**** No material block in file input: no materials. ****\n"),
            std::string::npos);

  AnalysisInput in;
  in[AnalysisInput::kPost] = "2 1 1 1 0 0 0 0 0\n4";  // one output material: 4
  in.extra = "2 0 0\n4 0 0 0.0 1.0 0.0 0 0\n8 0 0 0.0 1.0 0.0 0 0\n";
  Read(in);
  analysis_services.mark_post_output_materials();
  EXPECT_EQ(get_mat_property(4)->flags, 1);
  EXPECT_EQ(get_mat_property(8)->flags, 0);
}

}  // namespace
