#include <gtest/gtest.h>

#include <string>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_HeatAveraging.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::AnalysisInput;

class IronLossCardTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    run_settings = {};
    CardFileTest::TearDown();
  }
};

// The parameter card: FREQUENCY > 0 and exponents >= 0, read into the run's settings.
TEST_F(IronLossCardTest, FrequencyAndExponents) {
  struct Case {
    const char* line;
    bool accepted;
  };
  const Case cases[] = {
      {"50 1.5 2.0 1.6", true}, {"60 0 0 0", true},       {"0 1.5 2.0 1.6", false},
      {"-50 1.5 2 1.6", false}, {"50 -1.5 2 1.6", false}, {"50 1.5 -2 1.6", false},
      {"50 1.5 2 -1.6", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    run_settings = {};
    VX_TextFile* input = Open(std::string("* FREQUENCY * ALPHA * BETA * GAMMA *\n") + c.line + "\n");
    if (!c.accepted) {
      EXPECT_STOP(read_iron_loss_parameters(input), 1, "Error in card No.1 in file");
      continue;
    }
    read_iron_loss_parameters(input);
    double v[4] = {};
    std::sscanf(c.line, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
    const IronLossParameters& p = run_settings.ironLoss;
    EXPECT_EQ(p.frequency, v[0]);
    EXPECT_EQ(p.alpha, v[1]);
    EXPECT_EQ(p.beta, v[2]);
    EXPECT_EQ(p.gamma, v[3]);
  }
}

class IronLossInputTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    vxtest::record_services();
  }
  void Read(const AnalysisInput& in) {
    CreateFrom(in.Text());
    analysis->ReadInput(input.get());
  }
};

// File IRON_LOSS would be evaluated with a parameter card that is never read unless
// print IRON_LOSS chooses a method: the input is refused; with a method it is read.
TEST_F(IronLossInputTest, TheFileNeedsAnIronLossMethod) {
  AnalysisInput in;
  in[AnalysisInput::kSwitches] = "1 0 1 0 0 0 0 0 0 1 0 0";
  in[AnalysisInput::kCalc] = "0 0 0 0";
  EXPECT_STOP(Read(in), 1, "File IRON_LOSS needs print IRON_LOSS 1 or 2");
  in[AnalysisInput::kCalc] = "0 0 0 2";
  Read(in);
  EXPECT_EQ(run_settings.output.iron_loss, 1);
  EXPECT_EQ(run_settings.output.calc_iron_loss, 2);
}

}  // namespace
