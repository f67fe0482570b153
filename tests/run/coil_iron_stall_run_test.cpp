#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// The induction-heating example with its plate made of conducting iron, on a coarse
// box division (2 8 2 cells across, 3 4 3 through; 3586 unknowns), in the formulation
// `potential` at `frequency` Hz. `unregularised` leaves the coil's source field as it is
// (REGULARIZATION 0); over a plate that does not conduct (sigma 0, a total region of the
// curl-curl operator alone) the system is then singular with a load outside its range.
struct IronPlate {
  int potential;
  const char* frequency;
  double sigma;
  double mu;
  bool unregularised;
};

std::string iron_plate_input(const IronPlate& m, int processes) {
  std::string input =
      vxtest::read_file(vxtest::source_path("examples/induction_heating/input"));
  char plate[80];
  std::snprintf(plate, sizeof plate, "\n1 0 0 %g %g 1.0 0 0\n", m.sigma, m.mu);
  replace_once(input, "\n1 0 0 1.4e6 1.0 1.0 0 0\n", plate);
  replace_once(input, "\n0 0 0 0 0\n", "\n" + std::to_string(m.potential) + " 0 0 0 0\n");
  replace_once(input, "\n1.0e4 0 0 0\n", std::string("\n") + m.frequency + " 0 0 0\n");
  replace_once(input, "\n5 20 5\n", "\n2 8 2\n");
  replace_once(input, "\n5 20 5\n", "\n2 8 2\n");
  replace_once(input, "\n6 10 6\n", "\n3 4 3\n");
  if (m.unregularised) {
    replace_once(input, "\n0 1 0 0 0 0\n", "\n0 0 0 0 0 0\n");
  }
  if (processes > 1) vxtest::divide_example_box(input, processes);
  return input;
}

// The iteration of the status block of the last solve in "output" ("*** ICCG
// converges ***" or "*** ICCG doesn't converge ***" and the line after), or -1.
int last_status_iteration(const std::string& output, const std::string& status) {
  const size_t at = output.rfind(status);
  return at == std::string::npos ? -1 : std::atoi(output.c_str() + at + status.size());
}

struct StallCase {
  const char* name;
  IronPlate model;
  int processes;
  bool stalls;
  int fewest;  // iterations of the AC solve: at least ...
  int most;    // ... and at most
};

// An AC solve of a coil over conducting iron ends in one of two ways. When its best
// residual stops halving (here an unregularised source on a singular system) it stops
// with the reason and what to change, keeps its best iterate and the run ends with
// code 1, on 1 and 2 processes, long before the cap of twice the unknowns. A solve
// that converges slowly but steadily (the iron at 0.01 Hz in POTENTIAL 0, more
// iterations than the stall test's shortest window) is left to converge, and the same
// model in POTENTIAL 2 converges in a few dozen iterations.
TEST(CoilIronStallRun, AStalledSolveEndsWithItsReasonAndASlowOneConverges) {
  const std::vector<StallCase> cases = {
      {"unregularised, POTENTIAL 0", {0, "1.0e4", 0.0, 500, true}, 1, true, 1001, 1500},
      {"unregularised, POTENTIAL 0, 2 processes", {0, "1.0e4", 0.0, 500, true}, 2, true, 1001, 1500},
      {"slow at 0.01 Hz, POTENTIAL 0", {0, "0.01", 1e6, 100, false}, 1, false, 1800, 3500},
      {"slow at 0.01 Hz, POTENTIAL 0, 2 processes", {0, "0.01", 1e6, 100, false}, 2, false, 1800, 5000},
      {"0.01 Hz, POTENTIAL 2", {2, "0.01", 1e6, 100, false}, 1, false, 1, 150},
      {"10 kHz, POTENTIAL 0, 2 processes", {0, "1.0e4", 5e6, 500, false}, 2, false, 1, 300},
  };
  for (const StallCase& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    dir.Write("input", iron_plate_input(c.model, c.processes));
    if (c.processes == 2) dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), c.processes, {}, 120);
    const std::string output = dir.Read("output");
    const std::string errors = dir.Read("stderr");
    const size_t reason = errors.find("**** ICCG stops making progress at iteration ");
    if (c.stalls) {
      EXPECT_EQ(result.exitCode, 1) << result.err;
      ASSERT_NE(reason, std::string::npos) << errors;
      const int stop = std::atoi(errors.c_str() + reason + 45);
      EXPECT_GE(stop, c.fewest);
      EXPECT_LE(stop, c.most);
      for (const char* part : {"its best relative residual, ", "has not halved in ",
                               "the tolerance is 1.00000e-09", "POTENTIAL 2",
                               "REGULARIZATION 1 or 2", "ICCG_CONV", "DIV_ITERATIONS"}) {
        EXPECT_NE(errors.find(part, reason), std::string::npos) << part;
      }
      EXPECT_NE(result.err.find("**** ICCG stops making progress"), std::string::npos);
      EXPECT_NE(errors.find("*** ICCG doesn't converge ***"), std::string::npos);
      EXPECT_NE(errors.find("**** The equation did not converge at step 1:"), std::string::npos);
      EXPECT_NE(output.find("**** ICCG stops making progress at iteration"), std::string::npos);
    } else {
      EXPECT_EQ(result.exitCode, 0) << result.err << errors;
      EXPECT_EQ(reason, std::string::npos) << errors;
      const int iterations = last_status_iteration(output, "*** ICCG converges ***\n");
      EXPECT_GE(iterations, c.fewest);
      EXPECT_LE(iterations, c.most);
    }
  }
}

}  // namespace
