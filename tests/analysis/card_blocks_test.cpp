#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_Settings.h"
#include "analysis/wiring/VX_RunAnalysisServices.h"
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

// The card blocks read by fake readers: with cardPerBlock each reads one card, whose
// line is the name of the block it belongs to, so that a reader that meets another
// block's card shows.
class CardBlockTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    UseAnalysisServices(fakes);
  }
  void Read(const AnalysisInput& in) {
    fakes.blocks.clear();
    fakes.regularMeshesLinked = false;
    CreateFrom(in.Text());
    analysis->ReadInput(input.get());
  }
  // The input with one card per block, in the order of blocks: the time-table blocks
  // at their place after the initial-step card, the others after the analysis cards.
  void ReadCards(AnalysisInput in, const std::vector<std::string>& blocks) {
    fakes.cardPerBlock = true;
    for (const std::string& block : blocks) {
      if (block == "time steps" || block == "output steps") {
        in[AnalysisInput::kInitialStep] += "\n* block\n" + block;
      } else {
        in.extra += "* block\n" + block + "\n";
      }
    }
    Read(in);
  }
  std::string Blocks() const {
    std::string text;
    for (const std::string& block : fakes.blocks) text += (text.empty() ? "" : ", ") + block;
    return text;
  }

  vxtest::FakeAnalysisServices fakes;
};

TEST_F(CardBlockTest, EveryBlockInItsOrderWhenTheInputAsksForAll) {
  AnalysisInput in;
  // Transient with motion and nonlinear materials, whose several data types (DATA_TYPE 2,
  // MULTI 1) read the regular meshes; no mesh file.
  in[AnalysisInput::kKind] = "0 0 0 1 1 1 0 0";
  in[AnalysisInput::kInitialStep] = "0 2 0 1";
  in[AnalysisInput::kMesh] = "0 0 1 0 0 0 0 0 0";
  in[AnalysisInput::kPrint] = "0 0 0 0 1 0";
  in[AnalysisInput::kFlux] = "0 0 1 1";
  in[AnalysisInput::kCalc] = "0 2 0 1";
  fakes.geometryKind = 0;
  const std::vector<std::string> blocks = {"time steps",
                                           "output steps",
                                           "flux loops",
                                           "current surfaces",
                                           "B integration points",
                                           "nodal force regions",
                                           "iron loss parameters",
                                           "geometry",
                                           "coordinates",
                                           "boundary conditions",
                                           "regular meshes",
                                           "box division",
                                           "properties",
                                           "field sources",
                                           "time evolutions",
                                           "motions",
                                           "B-H curves"};
  ReadCards(in, blocks);
  EXPECT_EQ(fakes.blocks, blocks) << Blocks();
  EXPECT_TRUE(fakes.postFileTypeMade);
  EXPECT_EQ(fakes.integrationRules, (std::vector<int>{2, 3, 5}));
  EXPECT_EQ(fakes.rulesGeometryKind, 0);
  EXPECT_TRUE(fakes.elementTypesSelected);
  // The links and the release of the expression text come after the input is closed.
  EXPECT_TRUE(fakes.forceRegionsLinked);
  EXPECT_FALSE(fakes.inputOpenAtLinks);
  EXPECT_TRUE(fakes.equationFreed);
}

// A steady-current analysis, whose system no solver solves, is refused on its own card
// (the analysis kind), before any block is read: its later cards (the regular meshes)
// cannot stop it first with an error of their own.
TEST_F(CardBlockTest, ASteadyCurrentRunStopsOnItsKindCardBeforeAnyBlock) {
  AnalysisInput in;
  in[AnalysisInput::kKind] = "0 0 0 1 1 1 0 1";
  EXPECT_STOP(ReadCards(in, {"time steps", "regular meshes"}), 1,
              "^Error in card No\\.4 in file input\n Line [0-9]+ of file input, card \"\\* STATIC "
              "[^\n]*\": 0 0 0 1 1 1 0 1\n STEADY_CURRENT 1: the system matrix is not symmetric");
  EXPECT_TRUE(fakes.blocks.empty()) << Blocks();
}

TEST_F(CardBlockTest, OnlyTheBlocksOfEveryRunWhenTheInputAsksForNone) {
  const std::vector<std::string> blocks = {"time steps",    "output steps",        "geometry",
                                           "coordinates",   "boundary conditions", "properties",
                                           "field sources", "time evolutions"};
  ReadCards(AnalysisInput(), blocks);
  EXPECT_EQ(fakes.blocks, blocks) << Blocks();
  EXPECT_TRUE(fakes.postFileTypeMade);
  EXPECT_EQ(fakes.integrationRules, (std::vector<int>{2, 3, 5}));
  EXPECT_TRUE(fakes.elementTypesSelected);
  EXPECT_TRUE(fakes.forceRegionsLinked);
  EXPECT_FALSE(fakes.regularMeshesLinked);
  EXPECT_FALSE(fakes.inputOpenAtLinks);
  EXPECT_TRUE(fakes.equationFreed);
}

TEST_F(CardBlockTest, ConditionsOfTheOptionalBlocks) {
  struct Case {
    const char* what;
    AnalysisInput::Card card;
    const char* line;
    const char* block;  // expected among the blocks read
    bool read;
  };
  const Case cases[] = {
      {"B integration by the coil force", AnalysisInput::kSwitches, "1 0 1 0 0 0 0 0 0 0 0 1",
       "B integration points", true},
      {"nodal forces without regions", AnalysisInput::kCalc, "0 1 0 0", "nodal force regions",
       false},
      {"iron loss of kind 2", AnalysisInput::kCalc, "0 0 0 2", "iron loss parameters", false},
      {"COORDINATE from release 2.16", AnalysisInput::kRelease, "r2.16 0", "coordinates", true},
      {"no COORDINATE up to release 2.15", AnalysisInput::kRelease, "r2.15 0", "coordinates",
       false},
      {"regular meshes of DATA_TYPE 2 with MULTI", AnalysisInput::kInitialStep, "0 2 0 1",
       "regular meshes", true},
      {"no regular meshes of DATA_TYPE 2 alone", AnalysisInput::kInitialStep, "0 2 0 0",
       "regular meshes", false},
      {"no box division in a meshless run", AnalysisInput::kMesh, "0 0 1 1 0 0 0 0 0",
       "box division", false},
      {"motions of DISPLACEMENT 3", AnalysisInput::kKind, "1 0 0 0 3 0 0 0", "motions", true},
      {"B-H curves of nonlinear materials", AnalysisInput::kKind, "1 0 0 0 0 1 0 0", "B-H curves",
       true},
      {"B-H curves for temperature dependence", AnalysisInput::kKind, "1 0 0 0 0 0 1 0",
       "B-H curves", true},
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
    const bool read =
        std::find(fakes.blocks.begin(), fakes.blocks.end(), c.block) != fakes.blocks.end();
    EXPECT_EQ(read, c.read) << c.what << ": " << Blocks();
  }
  // Regular meshes of DATA_TYPE 2 are not linked to materials; only a steady current is.
  AnalysisInput in;
  in[AnalysisInput::kInitialStep] = "0 2 0 1";
  Read(in);
  EXPECT_FALSE(fakes.regularMeshesLinked);
  // With a mesh but no mesh file the division cards follow the boundaries and the
  // regular meshes.
  in[AnalysisInput::kMesh] = "0 0 1 0 0 0 0 0 0";
  const std::vector<std::string> blocks = {
      "time steps",     "output steps", "geometry",   "coordinates",   "boundary conditions",
      "regular meshes", "box division", "properties", "field sources", "time evolutions"};
  ReadCards(in, blocks);
  EXPECT_EQ(fakes.blocks, blocks) << Blocks();
  fakes.cardPerBlock = false;
  in[AnalysisInput::kMesh] = "2 0 1 0 0 0 0 0 0";
  Read(in);
  EXPECT_EQ(std::count(fakes.blocks.begin(), fakes.blocks.end(), "box division"), 0);
}

// The bundled example read with its time-table cards taken by readers of their own:
// every card is read, the material block and the SOURCE block with its magnet included,
// and nothing stops the run.
TEST_F(CardBlockTest, TheBundledExampleIsReadToItsEnd) {
  const std::string example = vxtest::read_file(vxtest::source_path("examples/input"));
  // The run's own readers, but for the time-table cards.
  struct OwnReaders : VX_RunAnalysisServices {
    using VX_RunAnalysisServices::VX_RunAnalysisServices;
    void read_time_steps(TimeSteps*, VX_TextFile* file) override {
      read_card(file, "* NO_STEPS *\n");
    }
    void read_output_steps(VX_TextFile* file) override { read_card(file, "* INITIAL_STEP *\n"); }
  } readers{Settings()};
  UseAnalysisServices(readers);
  CreateFrom(example);
  analysis->ReadInput(input.get());
  const std::string check = Check();
  EXPECT_NE(check.find("* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n"
                       "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg)* NO_LAYERS *\n0 0.0 0\n"),
            std::string::npos);
  EXPECT_NE(check.find("N_CYCLIC *\n0 0 0 0 0.0 0 0\n"), std::string::npos);
  EXPECT_EQ(check.find("not available yet"), std::string::npos) << check;
  EXPECT_EQ(services.settings->geometry.distanceJudge, 1.0e-6);
  ASSERT_TRUE(run_boundaries);
  EXPECT_EQ(Settings().boundary.far_boundary_condition, 0);
  ASSERT_NE(analysis->fieldSources, nullptr);
  EXPECT_EQ(analysis->fieldSources->Count(), 1);
  release_boundaries();
  analysis.reset();  // before the readers that release its members
}

}  // namespace
