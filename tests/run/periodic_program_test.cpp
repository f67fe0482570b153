#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "support/PeriodicModels.h"
#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;

// The magnitudes of B of the element rows of the "EVAL" block of a "magnetic" file
// (element number, Bx, By, Bz, |B|).
std::vector<double> element_magnitudes(const std::string& magnetic) {
  std::vector<double> rows;
  std::istringstream in(magnetic);
  std::string line;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("EVAL", 0) == 0) {
      inBlock = true;
      continue;
    }
    if (!inBlock) continue;
    std::istringstream fields(line);
    int element = 0;
    double b[4];
    if (!(fields >> element >> b[0] >> b[1] >> b[2] >> b[3])) break;
    rows.push_back(b[3]);
  }
  return rows;
}

// The element magnitudes of B of a run of the ring model by the executable over all
// processes' "magnetic" files, sorted.
std::vector<double> run_ring(int sectors, const std::string& cyclic, int processes) {
  RunDirectory dir;
  dir.Write("input", vxtest::periodic_input(cyclic, vxtest::ring_magnet, processes, true));
  dir.Write("pre_geom", vxtest::ring_mesh(sectors).Text());
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const vxtest::RunResult run = vxtest::run_program(dir.Dir(), processes, {});
  EXPECT_EQ(run.exitCode, 0) << dir.Read("stderr") << run.err;
  std::vector<double> all;
  for (int p = 0; p < processes; ++p) {
    const std::vector<double> own = element_magnitudes(dir.Read("magnetic", p));
    all.insert(all.end(), own.begin(), own.end());
  }
  std::sort(all.begin(), all.end());
  return all;
}

// The executable runs a quarter of the ring magnet with its antiperiodic rotational
// condition, on one process and on three, and writes the flux density of its elements:
// each magnitude of B is that of four elements of the whole ring, one per quarter.
TEST(PeriodicProgram, AQuarterOfTheRingGivesTheFieldOfTheWholeRing) {
  const std::vector<double> full = run_ring(4, "0 0 0 0 0.0 0 0\n", 1);
  ASSERT_EQ(full.size(), 480u);
  ASSERT_GT(full.back(), 0.1);
  for (int processes : {1, 3}) {
    SCOPED_TRACE(processes);
    const std::vector<double> quarter = run_ring(1, "2 1 0 0 0.0 0 1\n90\n", processes);
    ASSERT_EQ(quarter.size(), 120u);
    for (size_t e = 0; e < quarter.size(); ++e) {
      for (size_t q = 0; q < 4; ++q) {
        EXPECT_NEAR(quarter[e], full[4 * e + q], 1e-5 * full.back()) << "element " << e;
      }
    }
  }
}

// A run without pre-processing takes its meshes from "mesh_data". On one domain the
// periodic pairs lie inside the mesh and come back with it: the quarter of the ring run
// again so writes the first run's "magnetic". Across domains the file does not hold
// them, and the run is refused once its input is read, saying why.
TEST(PeriodicProgram, ARunWithoutPreProcessingRepeatsOneDomainAndRefusesSeveral) {
  const std::string cyclic = "2 1 0 0 0.0 0 1\n90\n";
  RunDirectory one;
  one.Write("input", vxtest::periodic_input(cyclic, vxtest::ring_magnet, 1, true));
  one.Write("pre_geom", vxtest::ring_mesh(1).Text());
  ASSERT_EQ(vxtest::run_program(one.Dir(), 1, {}).exitCode, 0) << one.Read("stderr");
  const std::string magnetic = one.Read("magnetic");
  const auto without_pre_processing = [&](int domains) {
    return vxtest::replaced(vxtest::periodic_input(cyclic, vxtest::ring_magnet, domains, true),
                            "r9.0 0\n1 1\n", "r9.0 0\n0 1\n");
  };
  one.Write("input", without_pre_processing(1));
  std::remove(one.File("magnetic").c_str());
  ASSERT_EQ(vxtest::run_program(one.Dir(), 1, {}).exitCode, 0) << one.Read("stderr");
  EXPECT_EQ(one.Read("magnetic"), magnetic);

  RunDirectory three;
  three.Write("input", without_pre_processing(3));
  three.Write("pre_geom", vxtest::ring_mesh(1).Text());
  three.PrepareSiblings(3, {"input", "pre_geom"});
  const vxtest::RunResult refused = vxtest::run_program(three.Dir(), 3, {});
  EXPECT_EQ(refused.exitCode, 1) << refused.err;
  const std::string refusal =
      "**** PRE_PROCESSING 0 takes the meshes from file mesh_data, which does not hold the "
      "periodic boundaries between domains (NO_MESH 3): run the pre-processing. Job stops. "
      "****\n";
  // Every process refuses; the first to stop ends the others before they may write.
  std::string stderrs;
  for (int p = 0; p < 3; ++p) stderrs += three.Read("stderr", p);
  EXPECT_NE(stderrs.find(refusal), std::string::npos) << stderrs;
}

}  // namespace
