#include <gtest/gtest.h>

#include <string>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example made nonlinear, the air of material 2 given either the
// temperature-dependent curve set 1 (curves at 20 and 100 degrees) or, as an ordinary
// curve, the set's curve at 100 degrees.
std::string example_with_air(bool temperatureDependent) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n1 0 0 0 0 0 0 0\n",
               temperatureDependent ? "\n1 0 0 0 0 1 1 0\n" : "\n1 0 0 0 0 1 0 0\n");
  replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n",
               temperatureDependent ? "\n2 0 1 0.0 1.0 1.0 2 0\n" : "\n2 0 1 0.0 1.0 1.0 0 0\n");
  input += "* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n";
  input += temperatureDependent
               ? "0 1 0\n1 3 2\n*\n20 100\n*\n0 0 0\n100 0.8 0.6\n1000 1.5 1.2\n*\n3 80\n*\n"
                 "0 50 150\n*\n1.6 1.55 1.3\n"
               : "1 0 0\n1 3 0 0.0\n0 0\n100 0.6\n1000 1.2\n";
  return input;
}

// Every element of the 16 x 16 x 16 box at 20 degrees at time 0 and 100 at time 1 s.
std::string temperature_file() {
  const int elements = 16 * 16 * 16;
  std::string text = "2 " + std::to_string(elements) + " 1\nthe box\n";
  for (int e = 1; e <= elements; ++e) text += std::to_string(e) + " ";
  for (const char* row : {"\n0.0", "\n1.0"}) {
    text += row;
    for (int e = 1; e <= elements; ++e) text += row[1] == '0' ? " 20" : " 100";
  }
  return text + "\n";
}

// The step at t = 1 s evaluates the air at 100 degrees: the field of the ordinary curve.
TEST(TemperatureRun, TheStepTemperatureGivesTheFieldOfThatTemperaturesCurve) {
  RunDirectory reference;
  reference.Write("input", example_with_air(false));
  const auto expected = run_program(reference.Dir(), 1, {});
  ASSERT_EQ(expected.exitCode, 0) << expected.err;

  RunDirectory dir;
  dir.Write("input", example_with_air(true));
  dir.Write("temperature.dat", temperature_file());
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  const std::string check = dir.Read("check");
  EXPECT_EQ(check.find("skipped: TEMPERATURE"), std::string::npos) << check;
  EXPECT_EQ(dir.Read("magnetic"), reference.Read("magnetic"));

  // Without the file the run stops when it opens it.
  RunDirectory missing;
  missing.Write("input", example_with_air(true));
  EXPECT_NE(run_program(missing.Dir(), 1, {}).exitCode, 0);
}

// The same runs cut into domains, by METIS on three processes and into 2 x 1 x 1 blocks
// of the box division on two: a domain's element ids move above those of the domains
// before it, but the file (the whole model's, in every process's directory) is read by
// the ids of the mesh as the input made it, so every process writes the field of the
// ordinary curve of the same cut.
TEST(TemperatureRun, TheElementsOfEveryDomainTakeTheirTemperaturesByTheirIdsInTheInput) {
  const struct {
    int processes;
    const char* meshCard;
    const char* divisionCard;
  } cuts[] = {{3, "\n0 0 3 0 1 0 0 0 0\n", nullptr},
              {2, "\n0 0 2 0 0 0 0 0 0\n", "\n0 0 0 0 2 1 1 1\n"}};
  for (const auto& cut : cuts) {
    SCOPED_TRACE(cut.processes);
    const auto divided = [&](bool temperatureDependent) {
      std::string input = example_with_air(temperatureDependent);
      replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", cut.meshCard);
      if (cut.divisionCard) replace_once(input, "\n0 0 0 0 1 1 1 0\n", cut.divisionCard);
      return input;
    };
    RunDirectory reference;
    reference.Write("input", divided(false));
    reference.PrepareSiblings(cut.processes, {"input"});
    const auto expected = run_program(reference.Dir(), cut.processes, {});
    ASSERT_EQ(expected.exitCode, 0) << expected.err << reference.Read("stderr");

    RunDirectory dir;
    dir.Write("input", divided(true));
    dir.Write("temperature.dat", temperature_file());
    dir.PrepareSiblings(cut.processes, {"input", "temperature.dat"});
    const auto result = run_program(dir.Dir(), cut.processes, {});
    ASSERT_EQ(result.exitCode, 0) << result.err;
    for (int p = 0; p < cut.processes; ++p) {
      EXPECT_EQ(dir.Read("stderr", p), "") << p;
      EXPECT_EQ(dir.Read("magnetic", p), reference.Read("magnetic", p)) << p;
    }
  }
}

}  // namespace
