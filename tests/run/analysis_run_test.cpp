#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/SolutionRecords.h"
#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;
using vxtest::run_program;

std::string tail(const std::string& text, size_t n) {
  return text.substr(text.size() - std::min(n, text.size()));
}

// The lines after the first line that starts the block `word` of a post file.
std::vector<std::string> block_lines(const std::string& text, const char* word) {
  std::istringstream in(text.substr(text.find(word)));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> lines;
  while (std::getline(in, line)) lines.push_back(line);
  return lines;
}

// The line of a node in the node block ("STRE") of a post-file result.
std::string node_line(const std::string& result, int node) {
  for (const std::string& line : block_lines(result, "STRE")) {
    std::istringstream fields(line);
    int id = 0;
    if (fields >> id && id == node) return line;
  }
  return "";
}

// Checks the flux density of the cube's centre (node 2457, the origin) in a "magnetic"
// result: along z, 2/3 T within `relative`, the other components within `across`.
void expect_centre_field(const std::string& magnetic, double across, double relative) {
  std::istringstream centre(node_line(magnetic, 2457));
  int id = 0;
  double B[4] = {1, 1, 0, 0};
  ASSERT_TRUE(centre >> id >> B[0] >> B[1] >> B[2] >> B[3]);
  EXPECT_NEAR(B[0], 0.0, across);
  EXPECT_NEAR(B[1], 0.0, across);
  EXPECT_NEAR(B[2], 2.0 / 3.0, relative * 2.0 / 3.0);
}

// The bundled example (a magnetised cube, mu0 M = 1 T along z) runs through every phase
// and writes the flux density; at the centre of the cube (node 2457 of its 17^3 grid,
// the origin) B is 2/3 T along z.
TEST(AnalysisRun, TheExampleRunsToItsEndWithTheFieldOfTheCubeAtItsCentre) {
  RunDirectory dir;
  dir.Write("input", vxtest::read_file(vxtest::source_path("examples/input")));
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  const std::string check = dir.Read("check");
  EXPECT_NE(check.find("**** Execution module: VORIX  r4.2.2  June 12, 2014 ****\n"),
            std::string::npos);
  EXPECT_NE(check.find("*** ICCG converges ***\n"), std::string::npos);
  EXPECT_NE(check.find("*******  Post_processing is started ********\n"), std::string::npos);
  EXPECT_NE(dir.Read("output").find("*** Total magnetic energy in regions  ******************"
                                    "****\n        MAT No.       energy           co_energy   "
                                    "     BH/2\n"),
            std::string::npos);
  EXPECT_NE(dir.Read("output").find("*                            Step No.     1    Time   "
                                    "1.0000000000e+00 sec                             *\n"),
            std::string::npos);
  EXPECT_TRUE(dir.Exists("solution"));
  EXPECT_NE(dir.Read("post_geom").find("\n    2457   0.00000e+00   0.00000e+00   0.00000e+00\n"),
            std::string::npos);
  expect_centre_field(dir.Read("magnetic"), 1e-6, 0.03);
}

// The example with HYBRID on the division card: hexahedra in the cube, six tetrahedra in
// every air cell. The faces where the cube's hexahedra meet the split air cells lie
// inside the mesh, so the cube stays joined to the air and B at its centre is 2/3 T as
// on the all-hexahedral mesh, not the zero of a cube fenced in by Bn = 0.
TEST(AnalysisRun, TheHybridExampleHasTheFieldOfTheCubeAtItsCentre) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  const std::string card = "\n0 0 0 0 1 1 1 0\n";
  const size_t at = input.find(card);
  ASSERT_NE(at, std::string::npos);
  input.replace(at, card.size(), "\n0 0 0 1 1 1 1 0\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 0) << result.err;
  EXPECT_EQ(dir.Read("stderr"), "");
  EXPECT_EQ(dir.Read("check").find("System matrix is disconected"), std::string::npos);
  expect_centre_field(dir.Read("magnetic"), 1e-3, 0.04);
}

// The example is one domain: run on three processes, processes 1 and 2 hold no domain,
// say so, take part in every collective step and write empty results, and process 0
// writes the same solution and flux density as a run on one process.
TEST(AnalysisRun, ProcessesWithoutADomainLeaveTheOneProcessResultUnchanged) {
  const std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  RunDirectory one;
  one.Write("input", input);
  const auto single = run_program(one.Dir(), 1, {});
  ASSERT_EQ(single.exitCode, 0) << single.err;
  RunDirectory three;
  three.Write("input", input);
  three.PrepareSiblings(3, {"input"});
  const auto result = run_program(three.Dir(), 3, {});
  ASSERT_EQ(result.exitCode, 0) << result.err;
  // Every process says that the processes beyond the model's domain solve nothing.
  const std::string idleWarning =
      "**** Warning: the model has 1 domain (NO_MESH) and the run 3 processes: processes 1 to "
      "2 hold no domain and solve nothing; run it with 1 process (mpiexec -n 1). ****\n";
  for (int k = 0; k < 3; ++k) EXPECT_EQ(three.Read("stderr", k), idleWarning) << k;
  EXPECT_EQ(three.Read("magnetic"), one.Read("magnetic"));
  EXPECT_EQ(vxtest::without_run_identity(three.Read("solution")),
            vxtest::without_run_identity(one.Read("solution")));
  for (int k = 1; k < 3; ++k) {
    const std::string idle = three.Read("magnetic", k);
    EXPECT_EQ(idle.substr(idle.find("EVAL")), "EVAL   1(I8,6E14.0)\nSTRE   1(I8,6E14.0)\n") << k;
  }
}

// The example's input with one card replaced (the card must be there).
void replace_card(std::string& input, const std::string& card, const std::string& by) {
  const size_t at = input.find("\n" + card + "\n");
  ASSERT_NE(at, std::string::npos) << card;
  input.replace(at + 1, card.size(), by);
}

// The magnet alone in air, solved, with MAT_POINTS 1: the energy total (1/2 of the
// integral of B . H over the model) is below 1e-6 of the air's energy, since B = curl A
// and H are discretely orthogonal.
TEST(AnalysisRun, TheExamplesEnergyTotalVanishesAgainstTheAirsEnergy) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_card(input, "2 3 0", "2 3 1");
  replace_card(input, "1.0e-8 1.03 1.5 100 2 0 0 0", "1.0e-13 1.2 1.5 1000 2 0 0 0");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::string output = dir.Read("output");
  const size_t table = output.find("*** Total magnetic energy in regions");
  ASSERT_NE(table, std::string::npos);
  std::istringstream lines(output.substr(table));
  std::string line;
  double air = 0.0, total = 1.0;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string first;
    double energy = 0.0;
    if (!(fields >> first >> energy)) continue;
    if (first == "2") air = energy;
    if (first == "Total") {
      total = energy;
      break;
    }
  }
  EXPECT_GT(air, 0.0);
  EXPECT_LT(std::fabs(total), 1e-6 * air) << output.substr(table, 400);
}

using Point = std::array<long, 3>;

// Node id -> point (in micrometres) of the GRID block of a "post_geom".
std::map<int, Point> grid_points(const std::string& geometry) {
  std::map<int, Point> points;
  for (const std::string& line : block_lines(geometry, "GRID")) {
    std::istringstream fields(line);
    int id = 0;
    double x[3];
    if (!(fields >> id >> x[0] >> x[1] >> x[2])) break;
    points[id] = {std::lround(x[0] * 1e6), std::lround(x[1] * 1e6), std::lround(x[2] * 1e6)};
  }
  return points;
}

using NodeValues = std::array<double, 4>;

// The node block (STRE) of a "magnetic" result by the points of its nodes.
std::vector<std::pair<Point, NodeValues>> node_block(const std::string& result,
                                                     const std::map<int, Point>& points) {
  std::vector<std::pair<Point, NodeValues>> block;
  for (const std::string& line : block_lines(result, "STRE")) {
    std::istringstream fields(line);
    int id = 0;
    NodeValues B;
    if (!(fields >> id >> B[0] >> B[1] >> B[2] >> B[3])) break;
    const auto point = points.find(id);
    EXPECT_NE(point, points.end()) << "node " << id;
    if (point != points.end()) block.emplace_back(point->second, B);
  }
  return block;
}

// A cut of the example into one domain per process: the mesh card, the division card
// and, when above 0, how many domains hold the cube's centre.
struct Cut {
  int processes;
  const char* meshCard;
  const char* divisionCard;
  int holdersOfTheCentre;
};

// Runs input (the example's cards, one domain) on one process and then on every cut:
// every process writes, at every node of its domain, the flux density of the
// one-process run to 1e-8 of the largest, and the processes together write every node.
void expect_every_cut_gives_the_one_domain_field(const std::string& input,
                                                  const std::vector<Cut>& cuts) {
  RunDirectory one;
  one.Write("input", input);
  const auto single = run_program(one.Dir(), 1, {});
  ASSERT_EQ(single.exitCode, 0) << single.err << one.Read("stderr");
  std::map<Point, NodeValues> reference;
  double largest = 0.0;
  for (const auto& [point, B] :
       node_block(one.Read("magnetic"), grid_points(one.Read("post_geom")))) {
    reference[point] = B;
    largest = std::max(largest, B[3]);
  }
  // Every node of the 17^3 grid but those with B = 0 (lines of zeros are left out).
  ASSERT_GT(reference.size(), 17u * 17u * 17u - 17u * 12u);

  for (const Cut& cut : cuts) {
    SCOPED_TRACE(cut.meshCard);
    std::string divided = input;
    replace_card(divided, "0 0 1 0 0 0 0 0 0", cut.meshCard);
    replace_card(divided, "0 0 0 0 1 1 1 0", cut.divisionCard);
    RunDirectory several;
    several.Write("input", divided);
    several.PrepareSiblings(cut.processes, {"input"});
    const auto result = run_program(several.Dir(), cut.processes, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << several.Read("stderr");
    std::map<Point, int> holders;
    for (int k = 0; k < cut.processes; ++k) {
      const auto block =
          node_block(several.Read("magnetic", k), grid_points(several.Read("post_geom", k)));
      EXPECT_GT(block.size(), 0u) << "process " << k;
      for (const auto& [point, B] : block) {
        ++holders[point];
        const auto r = reference.find(point);
        ASSERT_NE(r, reference.end());
        for (int m = 0; m < 4; ++m) {
          EXPECT_NEAR(B[m], r->second[m], 1e-8 * largest)
              << "process " << k << ", node at (" << point[0] << ", " << point[1] << ", "
              << point[2] << ") um, column " << m;
        }
      }
    }
    EXPECT_EQ(holders.size(), reference.size());
    if (cut.holdersOfTheCentre > 0) {
      EXPECT_EQ((holders[Point{0, 0, 0}]), cut.holdersOfTheCentre);
    }
  }
}

// The example's cards solved to 1e-11 and written with WIDE 1, so that a comparison to
// 1e-8 is blurred by neither.
std::string precise_example() {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_card(input, "1.0e-8 1.03 1.5 100 2 0 0 0", "1.0e-11 1.2 1.5 100 2 0 0 0");
  replace_card(input, "2 1 1 0 0 0 0 0 0", "2 1 1 0 0 1 0 0 0");
  return input;
}

// The example cut into one domain per process, as example.sh cuts it (2 x 2 x 1 blocks
// on four processes) and by METIS on three: every process writes, at every node of its
// domain, the flux density of the one-process run, also at the nodes on the cuts
// (their average runs over the elements of all the domains around them, four on the z
// axis of the blocks). The blocks cut the cube along its planes of symmetry, where the
// two sides agree anyway; the METIS cut runs across the field.
TEST(AnalysisRun, TheNodeFluxDensityOnSeveralProcessesEqualsTheOneProcessRun) {
  expect_every_cut_gives_the_one_domain_field(
      precise_example(), {{4, "0 0 4 0 0 0 0 0 0", "0 0 0 0 2 2 1 1", 4},
                          {3, "0 0 3 0 1 0 0 0 0", "0 0 0 0 1 1 1 0", 0}});
}

// Two formulations whose unknowns the domains share in their own way, on two box
// blocks, METIS 3 and 2 x 2 blocks, each equal to one domain at every node: POTENTIAL 4
// (the source potential subtracted everywhere, which leaves a magnetostatic run with
// edge unknowns only), and infinite elements (FAR_BOUNDARY_CONDITION 2, with node
// unknowns of their own) around a coil in an air of reduced potential, whose source
// potentials carry no unknowns of the infinite elements.
TEST(AnalysisRun, PotentialFourAndInfiniteElementsAroundACoilGiveTheOneDomainFieldOnAnyCut) {
  const std::vector<Cut> cuts = {{2, "0 0 2 0 0 0 0 0 0", "0 0 0 0 2 1 1 1", 0},
                                 {3, "0 0 3 0 1 0 0 0 0", "0 0 0 0 1 1 1 0", 0},
                                 {4, "0 0 4 0 0 0 0 0 0", "0 0 0 0 2 2 1 1", 4}};
  {
    SCOPED_TRACE("POTENTIAL 4");
    std::string input = precise_example();
    replace_card(input,
                 "* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * "
                 "A_SOURCE_METHOD *\n0 0 0 0 0",
                 "* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * "
                 "A_SOURCE_METHOD *\n4 0 0 0 0");
    expect_every_cut_gives_the_one_domain_field(input, cuts);
  }
  {
    SCOPED_TRACE("infinite elements around a coil");
    std::string input = precise_example();
    replace_card(input,
                 "* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * "
                 "MATRIX_ASYMMETRICITY *\n0 0 0 0 0 0",
                 "* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * "
                 "MATRIX_ASYMMETRICITY *\n0 1 0 0 0 0");
    replace_card(input, "1.0e-11 1.2 1.5 100 2 0 0 0", "1.0e-11 1.2 1.5 100000 2 0 0 0");
    replace_card(input, "* FAR_BOUNDARY_CONDITION\n0", "* FAR_BOUNDARY_CONDITION\n2");
    replace_card(input, "2 0 0 0.0 1.0 1.0 0 0", "2 1 0 0.0 1.0 1.0 0 0");
    replace_card(input, "*END of SOURCE *\nEND",
                 "*END of SOURCE *\nCOIL 2 1 1 0 0 1\nRECT 20 0\n"
                 "0 0 0.1 0.05 0.04 0.03 0.01 0.02\nEND\nEND");
    expect_every_cut_gives_the_one_domain_field(input, cuts);
  }
}

TEST(AnalysisRun, AHeadCardOutOfRangeStopsTheRunWithACardError) {
  RunDirectory dir;
  dir.Write("input", "r9.0 0\n1 1\n1 1 0\n1 0 0 0 4 0 0 0\n");
  const auto result = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string error =
      "1 0 0 0 4 0 0 0\nError in card No.4 in file input\n Line 4 of file input, card \"* STATIC "
      "* STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * STEADY_CURRENT *\": 1 0 "
      "0 0 4 0 0 0\n DISPLACEMENT 4: allowed 0 to 3\n Job stops.\n";
  EXPECT_EQ(tail(dir.Read("check"), error.size()), error);
}

// The input (the example's head cards) with its phase switches replaced: PRE_PROCESSING
// and MAKE_SYSTEM_MATRICES on the first card, SOLVE_EQUATION and POST_PROCESSING on the
// second; empty when the input lacks the example's cards.
std::string with_phases(std::string input, const char* first, const char* second) {
  const std::string cards =
      "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n1 1\n"
      "* SOLVE_EQUATION * POST_PROCESSING *\n1 1 0\n";
  const size_t at = input.find(cards);
  if (at == std::string::npos) return "";
  input.replace(at, cards.size(),
                std::string("* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n") + first +
                    "\n* SOLVE_EQUATION * POST_PROCESSING *\n" + second + "\n");
  return input;
}

std::string example_with_phases(const char* first, const char* second) {
  return with_phases(vxtest::read_file(vxtest::source_path("examples/input")), first, second);
}

// A second run in the directory of a finished run takes that run's work files: the
// meshes of "mesh_data" without the pre-processing, the stored steps without the solve.
// Either it gives the field of the first run, or it stops naming the file it cannot use
// and leaves the first run's "magnetic" whole.
TEST(AnalysisRun, ASecondRunWorksFromTheWorkFilesOfTheFirstOrKeepsItsResults) {
  RunDirectory dir;
  dir.Write("input", vxtest::read_file(vxtest::source_path("examples/input")));
  ASSERT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 0);
  const std::string magnetic = dir.Read("magnetic");
  const std::string meshData = dir.Read("mesh_data");
  ASSERT_FALSE(magnetic.empty());

  struct Case {
    const char* why;
    const char* first;
    const char* second;
  };
  const Case cases[] = {
      {"meshes from the stored file", "0 1", "1 1 0"},
      {"results from the stored steps", "1 1", "0 1 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.why);
    const std::string input = example_with_phases(c.first, c.second);
    ASSERT_FALSE(input.empty());
    dir.Write("input", input);
    dir.Write("mesh_data", meshData);
    const auto result = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    EXPECT_EQ(dir.Read("stderr"), "");
    expect_centre_field(dir.Read("magnetic"), 1e-6, 0.03);
  }

  // Without the stored steps the run stops before it opens a result file.
  dir.Write("magnetic", magnetic);
  std::remove(dir.File("solution").c_str());
  dir.Write("input", example_with_phases("1 1", "0 1 0"));
  const auto stopped = run_program(dir.Dir(), 1, {});
  EXPECT_EQ(stopped.exitCode, 1) << stopped.err;
  EXPECT_NE(dir.Read("stderr").find("file solution cannot be opened"), std::string::npos);
  EXPECT_EQ(dir.Read("magnetic"), magnetic);

  // A "mesh_data" cut short or with a broken index stops naming the file.
  dir.Write("input", example_with_phases("0 1", "1 1 0"));
  std::string broken = meshData;
  const int32_t node = 1 << 20;
  std::memcpy(&broken[0], &node, sizeof node);
  for (const std::string& file : {meshData.substr(0, meshData.size() / 2), broken}) {
    dir.Write("mesh_data", file);
    const auto bad = run_program(dir.Dir(), 1, {});
    EXPECT_EQ(bad.exitCode, 1) << bad.err;
    EXPECT_NE(dir.Read("stderr").find("in file mesh_data"), std::string::npos);
  }
}

// The work and result files of every process of a run directory.
// The file `name` of every process; a "solution" without the identity of its solving run.
std::vector<std::string> run_files(const RunDirectory& dir, int processes, const char* name) {
  std::vector<std::string> files;
  for (int k = 0; k < processes; ++k) {
    const std::string file = dir.Read(name, k);
    files.push_back(std::string(name) == "solution" ? vxtest::without_run_identity(file) : file);
  }
  return files;
}

// A run of the example cut into `processes` domains by METIS (or on one), then every
// later run in the same directories that reads the first run's work files: the meshes
// of "mesh_data" (PRE_PROCESSING 0), the stored steps of "solution" (SOLVE_EQUATION 0)
// or both. Each writes, on every process, the first run's "magnetic", "solution" and
// "post_geom" again, the static run and the one driven through three steps (STEP 1)
// alike; the runs without pre-processing say in "check" that their post geometry has
// no boundary facets.
TEST(AnalysisRun, RunsThatReadTheWorkFilesOfTheFirstRunWriteItsResultsOnAnyCut) {
  const std::string example = vxtest::read_file(vxtest::source_path("examples/input"));
  const struct {
    int processes;
    bool steps;
  } runs[] = {{1, false}, {3, false}, {1, true}, {3, true}};
  const struct {
    const char* first;
    const char* second;
  } rereads[] = {{"0 1", "1 1 0"}, {"1 1", "0 1 0"}, {"0 1", "0 1 0"}};
  const char* const files[] = {"magnetic", "solution", "post_geom"};
  const std::string note = "The post geometry has no boundary facets";
  for (const auto& run : runs) {
    SCOPED_TRACE(std::to_string(run.processes) + (run.steps ? " processes, STEP 1" : " processes"));
    std::string input = example;
    if (run.processes > 1) {
      replace_card(input, "0 0 1 0 0 0 0 0 0",
                   "0 0 " + std::to_string(run.processes) + " 0 1 0 0 0 0");
    }
    if (run.steps) {
      replace_card(input, "1 0 0 0 0 0 0 0", "1 1 0 0 0 0 0 0");
      replace_card(input, "1 0.0 1.0 1 0 0 0 0", "3 0.0 1.0 1 0 0 0 0");
      replace_card(input, "1 1 1 3 0 1", "1 3 1 3 0 1");
    }
    RunDirectory dir;
    dir.Write("input", input);
    if (run.processes > 1) dir.PrepareSiblings(run.processes, {"input"});
    const auto first = run_program(dir.Dir(), run.processes, {});
    ASSERT_EQ(first.exitCode, 0) << first.err << dir.Read("stderr");
    std::map<std::string, std::vector<std::string>> expected;
    for (const char* name : files) expected[name] = run_files(dir, run.processes, name);
    ASSERT_GE(vxtest::count_of(expected["magnetic"][0], "STEP"), run.steps ? 3 : 1);

    for (const auto& reread : rereads) {
      SCOPED_TRACE(std::string(reread.first) + " / " + reread.second);
      const std::string again = with_phases(input, reread.first, reread.second);
      ASSERT_FALSE(again.empty());
      const bool solves = reread.second[0] == '1';
      for (int k = 0; k < run.processes; ++k) {
        dir.Write("input", again, k);
        std::remove(dir.File("magnetic", k).c_str());
        if (solves) std::remove(dir.File("solution", k).c_str());
      }
      const auto result = run_program(dir.Dir(), run.processes, {});
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
      for (const char* name : files) {
        EXPECT_EQ(run_files(dir, run.processes, name), expected[name]) << name;
      }
      for (int k = 0; k < run.processes; ++k) {
        EXPECT_EQ(dir.Read("stderr", k), "") << k;
        EXPECT_EQ(dir.Read("check", k).find(note) != std::string::npos, reread.first[0] == '0')
            << k;
      }
    }
  }
}

// The example cut into blocks as example.sh cuts it (2 x 1 x 1 on two processes,
// 2 x 2 x 1 on four), run again in the same directories with PRE_PROCESSING 0: every
// process writes the "magnetic" of the first run.
TEST(AnalysisRun, TheBlockCutExampleRunAgainWithoutPreProcessingWritesTheSameField) {
  for (int processes : {2, 4}) {
    SCOPED_TRACE(processes);
    std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
    replace_card(input, "0 0 1 0 0 0 0 0 0", "0 0 " + std::to_string(processes) + " 0 0 0 0 0 0");
    replace_card(input, "0 0 0 0 1 1 1 0", processes == 2 ? "0 0 0 0 2 1 1 1" : "0 0 0 0 2 2 1 1");
    RunDirectory dir;
    dir.Write("input", input);
    dir.PrepareSiblings(processes, {"input"});
    const auto first = run_program(dir.Dir(), processes, {});
    ASSERT_EQ(first.exitCode, 0) << first.err << dir.Read("stderr");
    const std::vector<std::string> magnetic = run_files(dir, processes, "magnetic");
    for (int k = 0; k < processes; ++k) {
      dir.Write("input", with_phases(input, "0 1", "1 1 0"), k);
      std::remove(dir.File("magnetic", k).c_str());
    }
    const auto again = run_program(dir.Dir(), processes, {});
    ASSERT_EQ(again.exitCode, 0) << again.err << dir.Read("stderr");
    EXPECT_EQ(run_files(dir, processes, "magnetic"), magnetic);
  }
}

}  // namespace
