#pragma once

// The input of the magnetised-cube benchmarks: the bundled example with its box
// division scaled to a number of cube cells per side.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "BenchRun.h"

namespace vxbench {

// The bundled example with the division cards of `cells` cube cells and 2 cells air
// cells on each side, cut into one block per process, with the acceleration factor
// accel when it is not empty.
inline std::string cube_input(int cells, int processes, const std::string& accel) {
  std::ifstream example(VORIX_SOURCE_DIR "/examples/input");
  if (!example) {
    std::fprintf(stderr, "cannot read %s\n", VORIX_SOURCE_DIR "/examples/input");
    std::exit(1);
  }
  std::ostringstream out;
  std::string line;
  std::string previous;
  while (std::getline(example, line)) {
    if (!accel.empty() && previous.rfind("* ICCG_CONV * ACCEL_FACTOR *", 0) == 0) {
      std::istringstream fields(line);
      std::string tolerance;
      std::string factor;
      std::string rest;
      fields >> tolerance >> factor;
      std::getline(fields, rest);
      line = tolerance + " " + accel + rest;
    } else if (previous.find("DIV_AIR_LOWER") != std::string::npos) {
      line = std::to_string(2 * cells) + " " + std::to_string(cells) + " " +
             std::to_string(2 * cells);
    } else if (processes > 1 && previous.rfind("* INPUT_MESH_FILE *", 0) == 0) {
      line = "0 0 " + std::to_string(processes) + " 0 0 0 0 0 0";
    } else if (processes > 1 && previous.rfind("* ELEMENT_TYPE *", 0) == 0) {
      int blocks[3];
      block_counts(processes, blocks);
      line = "0 0 0 0 " + std::to_string(blocks[0]) + " " + std::to_string(blocks[1]) + " " +
             std::to_string(blocks[2]) + " 1";
    }
    out << line << "\n";
    previous = line;
  }
  return out.str();
}

}  // namespace vxbench
