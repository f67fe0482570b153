/*
 * Parses parameter cards written to a temporary input, checking that accepted values reach the
 * record unchanged and that rejected ones stop with the card number in the message.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_HeatAveraging.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using IronLossCardTest = vxtest::CardFileTest;

// The parameter card: FREQUENCY > 0 and exponents >= 0, read into the record given.
TEST_F(IronLossCardTest, FrequencyAndExponents) {
  struct Case {
    const char* line;
    bool accepted;
  };
  // Zero is the limit on both sides: accepted for the exponents, rejected for the frequency. Each
  // rejected row breaks one value only.
  const Case cases[] = {
      {"50 1.5 2.0 1.6", true}, {"60 0 0 0", true},       {"0 1.5 2.0 1.6", false},
      {"-50 1.5 2 1.6", false}, {"50 -1.5 2 1.6", false}, {"50 1.5 -2 1.6", false},
      {"50 1.5 2 -1.6", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    IronLossParameters p;
    VX_TextFile* input = Open(std::string("* FREQUENCY * ALPHA * BETA * GAMMA *\n") + c.line + "\n");
    if (!c.accepted) {
      EXPECT_STOP(read_iron_loss_parameters(input, p), 1, "Error in card No.1 in file");
      continue;
    }
    read_iron_loss_parameters(input, p);
    double v[4] = {};
    // Expected values come from the same text, so exact comparison holds even for 1.6.
    std::sscanf(c.line, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(p.frequency, v[0]);
    EXPECT_EQ(p.alpha, v[1]);
    EXPECT_EQ(p.beta, v[2]);
    EXPECT_EQ(p.gamma, v[3]);
  }
}

}  // namespace
