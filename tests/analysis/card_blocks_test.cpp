#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_PendingServices.h"
#include "analysis/wiring/VX_RunWiring.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "boundary/VX_Boundaries.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "source/core/VX_FieldSources.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

using vxtest::AnalysisInput;
using vxtest::ServiceLog;

// The input file of the test, for recorders that look at it.
VX_TextFile* watched = nullptr;

class CardBlockTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    vxtest::record_services();
    // The calls after the last card must find the input closed.
    analysis_services.link_nodal_force_regions = [] {
      ServiceLog::calls.push_back(watched->State() == 0 ? "link_nodal_force_regions"
                                                        : "link_nodal_force_regions(open)");
    };
  }
  void Read(const AnalysisInput& in) {
    ServiceLog::calls.clear();
    CreateFrom(in.Text());
    watched = input.get();
    analysis->ReadInput(input.get());
  }
};

TEST_F(CardBlockTest, EveryBlockInItsOrderWhenTheInputAsksForAll) {
  AnalysisInput in;
  // Transient steady current with motion and nonlinear materials; no mesh file.
  in[AnalysisInput::kKind] = "0 0 0 1 1 1 0 1";
  in[AnalysisInput::kMesh] = "0 0 1 0 0 0 0 0 0";
  in[AnalysisInput::kPrint] = "0 0 0 0 1 0";
  in[AnalysisInput::kFlux] = "0 0 1 1";
  in[AnalysisInput::kCalc] = "0 2 0 1";
  ServiceLog::geometryKind = 0;
  // The whole input is read before the steady current's non-symmetric system is
  // refused.
  EXPECT_STOP(Read(in), 1, "The system matrix is not symmetric");
  EXPECT_EQ(ServiceLog::Calls(),
            "read_time_steps,read_output_steps,create_post_file_type,read_flux_loops,"
            "read_current_surfaces,read_B_integration_points,read_nodal_force_regions,"
            "read_iron_loss_parameters,read_geometry,set_integration_rules(2 3 5),"
            "select_element_types,read_coordinates,read_boundary_conditions,"
            "read_regular_meshes,read_box_division,read_properties,read_field_sources,"
            "read_time_evolutions,read_motions,read_bh_curves,link_nodal_force_regions,"
            "link_regular_meshes_to_materials,free_equation");
}

TEST_F(CardBlockTest, OnlyTheBlocksOfEveryRunWhenTheInputAsksForNone) {
  Read(AnalysisInput());
  EXPECT_EQ(ServiceLog::Calls(),
            "read_time_steps,read_output_steps,create_post_file_type,read_geometry,"
            "set_integration_rules(2 3 5),select_element_types,read_coordinates,"
            "read_boundary_conditions,read_properties,read_field_sources,read_time_evolutions,"
            "link_nodal_force_regions,free_equation");
}

TEST_F(CardBlockTest, ConditionsOfTheOptionalBlocks) {
  struct Case {
    const char* what;
    AnalysisInput::Card card;
    const char* line;
    const char* call;  // expected among the calls
    bool called;
  };
  const Case cases[] = {
      {"B integration by the coil force", AnalysisInput::kSwitches, "1 0 1 0 0 0 0 0 0 0 0 1",
       "read_B_integration_points", true},
      {"nodal forces without regions", AnalysisInput::kCalc, "0 1 0 0", "read_nodal_force_regions",
       false},
      {"iron loss of kind 2", AnalysisInput::kCalc, "0 0 0 2", "read_iron_loss_parameters", false},
      {"COORDINATE from release 2.16", AnalysisInput::kRelease, "r2.16 0", "read_coordinates", true},
      {"no COORDINATE up to release 2.15", AnalysisInput::kRelease, "r2.15 0", "read_coordinates",
       false},
      {"regular meshes of DATA_TYPE 2 with MULTI", AnalysisInput::kInitialStep, "0 2 0 1",
       "read_regular_meshes", true},
      {"no regular meshes of DATA_TYPE 2 alone", AnalysisInput::kInitialStep, "0 2 0 0",
       "read_regular_meshes", false},
      {"no box division in a meshless run", AnalysisInput::kMesh, "0 0 1 1 0 0 0 0 0",
       "read_box_division", false},
      {"motions of DISPLACEMENT 3", AnalysisInput::kKind, "1 0 0 0 3 0 0 0", "read_motions", true},
      {"B-H curves of nonlinear materials", AnalysisInput::kKind, "1 0 0 0 0 1 0 0",
       "read_bh_curves", true},
      {"B-H curves for temperature dependence", AnalysisInput::kKind, "1 0 0 0 0 0 1 0",
       "read_bh_curves", true},
  };
  for (const Case& c : cases) {
    AnalysisInput in;
    in[c.card] = c.line;
    if (c.card == AnalysisInput::kMesh) {
      // A meshless run is read only with every phase off.
      in[AnalysisInput::kPhases1] = "0 0";
      in[AnalysisInput::kPhases2] = "0 0 0";
    }
    Read(in);
    const std::string calls = ServiceLog::Calls();
    EXPECT_EQ(calls.find(c.call) != std::string::npos, c.called) << c.what << ": " << calls;
  }
  // Regular meshes of DATA_TYPE 2 are not linked to materials; only a steady current is.
  AnalysisInput in;
  in[AnalysisInput::kInitialStep] = "0 2 0 1";
  Read(in);
  EXPECT_EQ(ServiceLog::Calls().find("link_regular_meshes_to_materials"), std::string::npos);
  // With a mesh but no mesh file the division cards follow the boundaries.
  in[AnalysisInput::kMesh] = "0 0 1 0 0 0 0 0 0";
  Read(in);
  EXPECT_NE(ServiceLog::Calls().find("read_boundary_conditions,read_regular_meshes,"
                                     "read_box_division,read_properties"),
            std::string::npos);
  in[AnalysisInput::kMesh] = "2 0 1 0 0 0 0 0 0";
  Read(in);
  EXPECT_EQ(ServiceLog::Calls().find("read_box_division"), std::string::npos);
}

// The bundled example read with its time-table cards taken by readers of their own:
// every card is read, the material block and the SOURCE block with its magnet included,
// and nothing stops the run.
TEST_F(CardBlockTest, TheBundledExampleIsReadToItsEnd) {
  const std::string example = vxtest::read_file(vxtest::source_path("examples/input"));
  install_run_wiring();
  analysis_services.read_time_steps = [](TimeSteps*, VX_TextFile* file) {
    read_card(file, "* NO_STEPS *\n");
  };
  analysis_services.read_output_steps = [](VX_TextFile* file) {
    read_card(file, "* INITIAL_STEP *\n");
  };
  CreateFrom(example);
  analysis->ReadInput(input.get());
  const std::string check = Check();
  EXPECT_NE(check.find("* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n"
                       "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg)* NO_LAYERS *\n0 0.0 0\n"),
            std::string::npos);
  EXPECT_NE(check.find("N_CYCLIC *\n0 0 0 0 0.0 0 0\n"), std::string::npos);
  EXPECT_EQ(check.find("not available yet"), std::string::npos) << check;
  EXPECT_EQ(geometry_settings.distanceJudge, 1.0e-6);
  ASSERT_TRUE(run_boundaries);
  EXPECT_EQ(boundary_settings.far_boundary_condition, 0);
  ASSERT_NE(analysis->fieldSources, nullptr);
  EXPECT_EQ(analysis->fieldSources->Count(), 1);
  release_boundaries();
  set_distance_judge(1e-4);
}

}  // namespace
