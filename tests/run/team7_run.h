#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "support/SolutionRecords.h"
#include "support/Team7Model.h"
#include "support/TestSupport.h"

namespace vxtest {

// What the tests read of a run of the TEAM 7 model.
struct Team7Run {
  std::map<int, std::vector<double>> B;  // model element id -> B over every process
  std::string solution;                  // the records of process 0's "solution" file
  std::string loadVector;                // process 0's "load_vector" file
};

// Runs the input on the model's mesh ("pre_geom") on the given number of processes,
// expecting it to end with exitCode: 0, or 1 for a model whose solve cannot converge,
// whose files are written all the same.
inline Team7Run run_team7(const Team7Model& model, const std::string& input, int processes = 1,
                          int exitCode = 0) {
  RunDirectory dir;
  dir.Write("input", input);
  dir.Write("pre_geom", model.NativeMesh());
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), processes, {}, 600);
  EXPECT_EQ(result.exitCode, exitCode) << result.err << dir.Read("stderr");
  Team7Run run;
  for (int p = 0; p < processes; ++p)
    read_element_B(model, dir.Read("magnetic", p), dir.Read("post_geom", p), &run.B);
  run.solution = vxtest::stored_records(dir.Read("solution"));
  run.loadVector = dir.Read("load_vector");
  return run;
}

// Matrix block `which` (0 the resistance, 1 the inductance matrix) of a "load_vector"
// file of `sources` sources without sparse load vectors: its stored values.
inline std::vector<double> load_vector_block(const std::string& bytes, int sources, int which) {
  size_t at = 4 + 8 * static_cast<size_t>(sources);
  for (int block = 0;; ++block) {
    int32_t n = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&n, bytes.data() + at, 4);
    at += 4;
    std::vector<double> values(static_cast<size_t>(n > 0 ? n : 0));
    if (block < which) {
      at += 8 * values.size();
      continue;
    }
    if (at + 8 * values.size() <= bytes.size())
      std::memcpy(values.data(), bytes.data() + at, 8 * values.size());
    return values;
  }
}

}  // namespace vxtest
