#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "support/TestSupport.h"

namespace vxtest {

// Replaces the one occurrence of what in text (an input edited for one test).
inline void replace_once(std::string& text, const std::string& what, const std::string& by) {
  const size_t at = text.find(what);
  ASSERT_NE(at, std::string::npos) << what;
  text.replace(at, what.size(), by);
}

// The bundled example's input.
inline std::string example() { return read_file(source_path("examples/input")); }

// examples/rotor_sector (a rotor turning in a stator sector) written into dir, ready for
// two processes: its input and rotor mesh in both run directories.
inline void write_rotor_sector(const RunDirectory& dir) {
  for (const char* name : {"input", "pre_geom", "rotor_mesh"}) {
    dir.Write(name, read_file(source_path(std::string("examples/rotor_sector/") + name)));
  }
  dir.PrepareSiblings(2, {"input", "rotor_mesh"});
}

// The bundled example with each (what, with) pair replaced once, in order.
inline std::string example_with(const std::vector<std::pair<std::string, std::string>>& edits) {
  std::string input = example();
  for (const auto& [what, with] : edits) replace_once(input, what, with);
  return input;
}

// The smallest input of a complete run: head cards that switch every phase off and the
// analysis cards of a meshless AC analysis. Its only tracked allocations are the two
// iteration records of the analysis input (96 and 64 bytes).
// The bundled example's box cut into one block per process along x (NO_MESH and the box
// division's MESH_NX with DIVIDE 1).
inline void divide_example_box(std::string& input, int processes) {
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n",
               "\n0 0 " + std::to_string(processes) + " 0 0 0 0 0 0\n");
  replace_once(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 " + std::to_string(processes) + " 1 1 1\n");
}

// The bundled example's first `lines` lines: the input as if the file ended there.
inline std::string example_cut_after(int lines) {
  const std::string input = example();
  size_t end = 0;
  for (int n = 0; n < lines && end != std::string::npos; ++n) {
    end = input.find('\n', end);
    if (end != std::string::npos) ++end;
  }
  return end == std::string::npos ? input : input.substr(0, end);
}

inline const char* const phases_off_input =
    "* head cards: every phase switched off\n"
    "r9.0 0\n0 0\n0 0 0\n0 0 1 0 0 0 0 0\n"
    "* analysis cards of a meshless AC run\n"
    "0 0 0 0 0\n0 0 0 0 0 0\n1 1 0 0 0 0 1\n1e-6 1.0 1.5 100 2 0 0 0\n"
    "1e-3 1.0 20 0 0 0 0 0\n2 3 0\n0 0 0 0\n50 0 0 0\n0 0 10\n"
    "0 0 0 1 0 0 0 0 0\n0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n"
    "0 0 0 0 0 0\n0 0 0 0\n0 0 0 0\n"
    "* geometry card, COORDINATE block and boundary conditions: read in a meshless run too\n"
    "0 0.0 0\n"
    "COORDINATE 0\n"
    "0\n1e-4\n0\n0\n0\n0 0 0 0 0.0 0 0\n";

}  // namespace vxtest
