#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "post_blocks.h"
#include "support/TestSupport.h"

namespace {

using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example (a box of 16 x 16 x 16 hexahedra) with the mesh-input card and
// the division card replaced.
std::string example_with(const std::string& meshInputCard, const std::string& divisionCard) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  for (const auto& [from, to] : {std::pair{std::string("\n0 0 1 0 0 0 0 0 0\n"), meshInputCard},
                                 std::pair{std::string("\n0 0 0 0 1 1 1 0\n"), divisionCard}}) {
    const size_t at = input.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos) input.replace(at, from.size(), "\n" + to + "\n");
  }
  return input;
}

// The number of element lines of the element block ("EVAL") of a post-file result.
int element_lines(const std::string& result) {
  const size_t eval = result.find("EVAL");
  if (eval == std::string::npos) return -1;
  std::istringstream in(result.substr(eval, result.find("STRE") - eval));
  std::string line;
  std::getline(in, line);
  int count = 0;
  while (std::getline(in, line)) ++count;
  return count;
}

// Every way of writing NO_MESH, the mesh divider (METIS, NX NY NZ) and the box
// division's blocks (MESH_NX MESH_NY MESH_NZ, DIVIDE) either runs the one box of the
// cards, cut into domains as it may be, or stops while the input is read naming both
// cards. Without a mesh divider every domain makes one block of the box (one copy of it
// with DIVIDE 0), so a block product other than NO_MESH made a model of several boxes
// (twice the energy) or left blocks out (half of it). The box here has 8 x 8 x 8 cells.
// DIVIDE 0 with blocks for the domains makes that many boxes side by side.
TEST(BoxDivisionRun, BlocksAndDomainsRunTheOneBoxOrStopNamingBothCards) {
  // What the division card allows, naming the mesh card that NO_MESH stands on.
  const auto allowed = [](int domains, const char* meshCard) {
    const std::string n = std::to_string(domains);
    return "allowed blocks that multiply to the " + n + (domains == 1 ? " domain" : " domains") +
           " of the run (NO_MESH " + n +
           ", Line 33 of file input, card \"* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * "
           "METIS* REFINE * NX * NY *NZ *\": " + meshCard + ")";
  };
  const struct {
    int processes;
    const char* meshCard;      // INPUT_MESH_FILE ... NZ
    const char* divisionCard;  // ELEMENT_TYPE ... DIVIDE
    std::string stop;          // the card error's reason, "" for a run
    std::string note = "";     // a further line that stderr holds
    int boxes = 1;             // the boxes of the model
  } cases[] = {
      {1, "0 0 1 0 0 0 0 0 0", "0 0 0 0 1 1 1 0", ""},
      {2, "0 0 2 0 0 0 0 0 0", "0 0 0 0 2 1 1 1", ""},
      {2, "0 0 2 0 0 0 0 0 0", "0 0 0 0 1 2 1 1", ""},
      // A mesh divider cuts the whole box, whatever the blocks and DIVIDE say.
      {2, "0 0 2 0 1 0 0 0 0", "0 0 0 0 2 1 1 1", ""},
      {2, "0 0 2 0 1 0 0 0 0", "0 0 0 0 1 1 1 0", ""},
      {2, "0 0 2 0 2 0 1 1 2", "0 0 0 0 3 1 1 0", ""},
      {2, "0 0 2 0 0 0 0 0 0", "0 0 0 0 2 1 1 0", "", "", 2},
      // One domain on two processes: process 1 solves nothing and is told so.
      {2, "0 0 1 0 0 0 0 0 0", "0 0 0 0 1 1 1 0", "",
       "process 1 holds no domain and solves nothing"},
      // NO_MESH 2 without a divider on a box of one block: two boxes.
      {2, "0 0 2 0 0 0 0 0 0", "0 0 0 0 1 1 1 0",
       "MESH_NX 1, MESH_NY 1, MESH_NZ 1: " + allowed(2, "0 0 2 0 0 0 0 0 0") +
           ": without a mesh divider every domain makes one block of the "
           "box, or with DIVIDE 0 one copy of it, and these cards give 1 x 1 x 1 = 1 block. "
           "Give NO_MESH 1 or blocks that multiply to 2, or let METIS cut the whole box "
           "(METIS 1)."},
      {2, "0 0 2 0 0 0 0 0 0", "0 0 0 0 3 1 1 1",
       "MESH_NX 3, MESH_NY 1, MESH_NZ 1: " + allowed(2, "0 0 2 0 0 0 0 0 0")},
      {3, "0 0 3 0 0 0 0 0 0", "0 0 0 0 1 2 1 0",
       "MESH_NX 1, MESH_NY 2, MESH_NZ 1: " + allowed(3, "0 0 3 0 0 0 0 0 0")},
      // NO_MESH 1 takes no divider, METIS 1 or not: the model would be one of two blocks.
      {2, "0 0 1 0 0 0 0 0 0", "0 0 0 0 2 1 1 1",
       "MESH_NX 2, MESH_NY 1, MESH_NZ 1: " + allowed(1, "0 0 1 0 0 0 0 0 0")},
      {1, "0 0 1 0 1 0 0 0 0", "0 0 0 0 2 1 1 1",
       "MESH_NX 2, MESH_NY 1, MESH_NZ 1: " + allowed(1, "0 0 1 0 1 0 0 0 0")},
      {1, "0 0 0 0 0 0 0 0 0", "0 0 0 0 1 1 0 0", ""},
      {1, "0 0 0 0 0 0 0 0 0", "0 0 0 0 1 1 2 0",
       "MESH_NX 1, MESH_NY 1, MESH_NZ 2: allowed blocks that multiply to the 1 domain of the "
       "run (NO_MESH 0, Line 33"},
      // The blocks of METIS 2 are the domains too.
      {2, "0 0 2 0 2 0 3 1 1", "0 0 0 0 1 1 1 0",
       "METIS 2 divides the mesh into NX*NY*NZ = 3*1*1 = 3 blocks, one per domain: NX, NY and "
       "NZ must each be at least 1 and multiply to the number of domains (NO_MESH 2)"},
  };
  std::vector<std::vector<double>> oneDomain;
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.processes) + " processes, mesh card " + c.meshCard +
                 ", division " + c.divisionCard);
    RunDirectory dir;
    std::string input = example_with(c.meshCard, c.divisionCard);
    for (int axis = 0; axis < 3; ++axis) vxtest::replace_once(input, "\n6 4 6\n", "\n3 2 3\n");
    dir.Write("input", input);
    dir.PrepareSiblings(c.processes, {"input"});
    const auto result = run_program(dir.Dir(), c.processes, {});
    const std::string err = dir.Read("stderr");
    if (!c.note.empty()) {
      EXPECT_NE(err.find(c.note), std::string::npos) << err;
    }
    if (!c.stop.empty()) {
      EXPECT_EQ(result.exitCode, 1) << result.err;
      EXPECT_NE(err.find(c.stop), std::string::npos) << err;
      EXPECT_FALSE(dir.Exists("magnetic"));
      continue;
    }
    ASSERT_EQ(result.exitCode, 0) << result.err << err;
    int elements = 0;
    for (int p = 0; p < c.processes; ++p) {
      if (dir.Exists("magnetic", p)) elements += element_lines(dir.Read("magnetic", p));
    }
    EXPECT_EQ(elements, c.boxes * 8 * 8 * 8);
    // Material 1, material 2 and the total, summed over the domains.
    const auto energies = vxtest::energy_rows(dir.Read("output"));
    ASSERT_EQ(energies.size(), 3u);
    if (oneDomain.empty()) oneDomain = energies;
    // Boxes side by side touch only through their far air: each holds nearly the field
    // of one box.
    const double tolerance = c.boxes == 1 ? 1e-6 : 1e-3;
    for (size_t k = 0; k < energies.size(); ++k) {
      const double expected = c.boxes * oneDomain[k][0];
      EXPECT_NEAR(energies[k][0], expected, tolerance * std::fabs(expected)) << "row " << k;
    }
  }
}

// A mesh divider (METIS) cuts the whole box into the domains whatever DIVIDE says: the
// two domains together hold all 4,096 elements, with two blocks or one.
TEST(BoxDivisionRun, AMeshDividerDividesTheWholeBox) {
  for (const char* division : {"0 0 0 0 2 1 1 1", "0 0 0 0 1 1 1 1"}) {
    SCOPED_TRACE(division);
    RunDirectory dir;
    dir.Write("input", example_with("0 0 2 0 1 0 0 0 0", division));
    dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), 2, {});
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const int first = element_lines(dir.Read("magnetic", 0));
    const int second = element_lines(dir.Read("magnetic", 1));
    EXPECT_GT(first, 0);
    EXPECT_GT(second, 0);
    EXPECT_EQ(first + second, 16 * 16 * 16);
  }
}

}  // namespace
