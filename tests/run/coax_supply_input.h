#pragma once

#include <string>

#include "support/TestSupport.h"

namespace vxtest {

// A coax run: the example's box (16 x 16 cm, 4 cm deep, Bn = 0 on its faces) with a
// stranded conductor along z in its middle (ELMCUR, material 1, 4 elements of 5.8e7 S/m)
// and nothing conducting, fed by a supply: current-driven (CIRCUIT TYPE 0, 1 A) or
// voltage-driven (TYPE 1) through 1e-4 ohm, an L/R circuit of some 8 steps of 2.5e-4 s.
struct CoaxSupplyRun {
  bool statics = false;  // the same model as a static run
  int steps = 4;         // every step an output step
  std::string initialTime = "0.0";
  std::string dt = "1.0e-3";
  std::string theta = "0.5";
  std::string thetaNetwork = "0.5";
  bool voltageDriven = false;
  int timeDiff = 3;
  // The OPTION of the supply current's time function and its cards; empty: the constant
  // 1 A.
  std::string function;
  int wide = 0;  // the result files' WIDE switch: 1 or 2 write nine digits
};

inline std::string coax_supply_input(const CoaxSupplyRun& run) {
  std::string input = read_file(source_path("examples/input"));
  if (!run.statics) input = replaced(input, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
  input = replaced(input, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n",
                   "\n1e-12 1.0 1.5 100000 2 " + run.theta + " " + run.thetaNetwork + " 0\n");
  const std::string steps = std::to_string(run.steps);
  input = replaced(input, "\n1 0.0 1.0 1 0 0 0 0\n",
                   "\n" + steps + " " + run.initialTime + " " + run.dt + " 1 0 0 0 0\n");
  input = replaced(input, "\n1 1 1 3 0 1\n",
                   "\n1 " + steps + " 1 " + std::to_string(run.timeDiff) + " 0 1\n");
  if (run.wide != 0) {
    input = replaced(input, "\n2 1 1 0 0 0 0 0 0\n",
                     "\n2 1 1 0 0 " + std::to_string(run.wide) + " 0 0 0\n");
  }
  input = replaced(input, "\n0 0 1 0\n", "\n0 0 0 0\n");
  // The box's x, y and z lines and divisions, in this order.
  for (const char* line :
       {"\n-0.08 -0.02 0.02 0.08\n", "\n-0.08 -0.02 0.02 0.08\n", "\n-0.02 -0.02 0.02 0.02\n"}) {
    input = replaced(input, "\n-0.16 -0.02 0.02 0.16\n", line);
  }
  for (const char* line : {"\n3 2 3\n", "\n3 2 3\n", "\n0 1 0\n"}) {
    input = replaced(input, "\n6 4 6\n", line);
  }
  const size_t magnet = input.find("*MAGNET *");
  const size_t end = input.find("*END of SOURCE *\n");
  const std::string supply = run.voltageDriven ? "1 1 0 2 1 1\n1\n1.0e-4\n1 1 1 0.0\n"
                                                : "1 1 0 2 2 1\n1\n1 0 1 0\n";
  input.replace(magnet, end + 17 - magnet,
                "ELMCUR 1 1 0 0\n1 1 2 1.0 58000000\nCIRCUIT\n" + supply + "END\n");
  if (!run.function.empty()) {
    const std::string head = "* TIME_ID * OPTION *\n1 ";
    input = input.substr(0, input.find(head) + head.size()) + run.function;
  }
  return input;
}

}  // namespace vxtest
