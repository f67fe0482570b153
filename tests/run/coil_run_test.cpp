#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

const char* const coil_blocks =
    "COIL 2 1 2 0 0\n"
    "FGCE 100\n0 0 0.05 0.1 0 0.05\n"
    "FARC 50\n0 0 -0.05 0.05\n0 0 0 25\n"
    "END\n"
    "COIL 3 1 1 0 0 6\n"
    "CONDUCTIVITY 1e6\n"
    "FARC 10\n0 0 0 0.3\n0 90 0 360\n"
    "END\n"
    "COIL 4 1 1 0 0\n"
    "GCE 10\n0 0 0.1 0.1 0 0.1\n0 0.01 0 0 0 0.01\n"
    "END\n";

// The bundled example (MESH on, POST_DATA_FILE 2) with two COIL blocks after its magnet.
std::string example_with_coils(int processes, int coilOption) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "*END of SOURCE *\nEND\n", std::string(coil_blocks) + "END\n");
  if (coilOption != 0) replace_once(input, "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 0 0 0 1\n");
  if (processes == 2) {
    replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 0 0 0 0 0\n");
    replace_once(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 2 1 1 1\n");
  }
  return input;
}

// The coil part of a post geometry file: from its second node block on (the first is
// the mesh's).
std::string coil_part(const std::string& geometry) {
  const size_t first = geometry.find("GRID");
  const size_t second = first == std::string::npos ? first : geometry.find("GRID", first + 1);
  return second == std::string::npos ? std::string() : geometry.substr(second);
}

// The largest node id of the mesh's node block.
int largest_mesh_node(const std::string& geometry) {
  const std::string mesh = geometry.substr(0, geometry.find("CONC"));
  int largest = 0;
  size_t at = mesh.find('\n');
  while (at != std::string::npos && at + 1 < mesh.size()) {
    largest = std::max(largest, std::atoi(mesh.c_str() + at + 1));
    at = mesh.find('\n', at + 1);
  }
  return largest;
}

// A new user's run with two coils: the blocks are echoed, their display meshes join
// the post geometry above every mesh id of every process (the same on each process),
// and the run stops in the load-vector phase, where the coils bind their source potentials.
TEST(CoilRun, TwoCoilBlocksReachThePostGeometryAndStopAtTheLoadVectors) {
  std::string oneProcess;
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    RunDirectory dir;
    dir.Write("input", example_with_coils(processes, 0));
    if (processes == 2) dir.PrepareSiblings(2, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 120);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string check = dir.Read("check");
    EXPECT_NE(check.find("*COIL   * SERIES_NO  *  TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR *\n"
                         "COIL 2 1 2 0 0\n"),
              std::string::npos);
    EXPECT_NE(check.find("*ARC    *  current(A)  *\nFARC 10\n"), std::string::npos);
    EXPECT_NE(check.find("*END of COIL *\nEND\n*COIL   * SERIES_NO  *  TIME_ID * NO_ELEMENTS * "
                         "MOTIN_ID * IN_ROTOR *\nCOIL 3 1 1 0 0 6\n*SYMMETRY * (S/m)  **\n"
                         "CONDUCTIVITY 1e6\n"),
              std::string::npos);
    const std::string logs = dir.Read("stderr", 0) + (processes == 2 ? dir.Read("stderr", 1) : "");
    // The model has no reduced-potential region, so the first coil finds no source
    // potentials to bind in the load-vector phase.
    EXPECT_NE(logs.find("COIL SERIES_NO 2 belongs to potential No.1, but the model has 0 "
                        "reduced-potential region(s)"),
              std::string::npos)
        << logs;
    int largest = 0;
    for (int p = 0; p < processes; ++p) {
      largest = std::max(largest, largest_mesh_node(dir.Read("post_geom", p)));
    }
    const std::string first = coil_part(dir.Read("post_geom", 0));
    ASSERT_FALSE(first.empty()) << dir.Read("post_geom", 0);
    EXPECT_GT(std::atoi(first.c_str() + first.find('\n') + 1), largest);
    for (int p = 1; p < processes; ++p) {
      EXPECT_EQ(coil_part(dir.Read("post_geom", p)), first) << "process " << p;
    }
    if (processes == 1) oneProcess = first;
  }
  // Nodes 5001-5002 (segment), 5004-5007 (arc of 25 degrees), 5009-5045 (full circle),
  // 5047-5054 (bar); lines 5001-5040, the bar's hexahedron 5041; properties 3, 4 and 5
  // after the largest MAT_ID 2.
  // Node records are an id and three coordinates (50 characters), lines an id, 102, the
  // property and two node ids.
  std::string nodes;
  for (size_t at = 0, end; at < oneProcess.size(); at = end + 1) {
    end = oneProcess.find('\n', at);
    if (end == std::string::npos) break;
    if (end - at == 50) nodes += oneProcess.substr(at, 8) + " ";
  }
  EXPECT_EQ(nodes.find("    5001     5002     5004"), 0u) << nodes;
  for (const char* id : {"    5007     5009", "    5045 "}) {
    EXPECT_NE(nodes.find(id), std::string::npos) << id << "\n" << nodes;
  }
  EXPECT_EQ(nodes.find("    5046"), std::string::npos) << nodes;
  EXPECT_NE(nodes.find("    5045     5047"), std::string::npos) << nodes;
  EXPECT_NE(nodes.find("    5054 "), std::string::npos) << nodes;
  EXPECT_EQ(nodes.size(), 9u * (2 + 4 + 37 + 8));
  EXPECT_NE(oneProcess.find("    5001     102       3    5001    5002"), std::string::npos)
      << oneProcess;
  EXPECT_NE(oneProcess.find("    5040     102       4    5044    5045"), std::string::npos)
      << oneProcess;
  EXPECT_NE(oneProcess.find("    5041     308       5"), std::string::npos) << oneProcess;

  RunDirectory dir;
  dir.Write("input", example_with_coils(1, 1));
  const auto result = run_program(dir.Dir(), 1, {}, 120);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(coil_part(dir.Read("post_geom")), "") << "COIL_OPTION 1 writes no coil mesh";
}

// The resistances of the sources in a "load_vector" file (the diagonal matrix's values).
std::vector<double> load_vector_resistances(const std::string& bytes) {
  size_t at = 0;
  const auto next = [&] {
    int32_t v = 0;
    if (at + 4 <= bytes.size()) std::memcpy(&v, bytes.data() + at, 4);
    at += 4;
    return v;
  };
  next();  // unknowns
  // The example's magnet and the two coils, none with a sparse load vector.
  for (int source = 0; source < 3; ++source) {
    next();
    EXPECT_EQ(next(), 0);
  }
  std::vector<double> values(static_cast<size_t>(std::max(next(), 0)));
  if (at + 8 * values.size() <= bytes.size())
    std::memcpy(values.data(), bytes.data() + at, 8 * values.size());
  return values;
}

// The same example with the air in reduced region 1 around the magnet cube, a uniform
// coil field and a conducting race track of that region and the MESH print on, with
// REGULARIZATION 0 and 1: the run builds the coils' source potentials on the cube's
// surface (and their regularisation), prints their interface edges to "output" after the
// mesh's edge potentials, assembles the coils' load vectors with the race track's
// resistance in "load_vector", and solves the field with them.
TEST(CoilRun, AReducedAirRegionAssemblesTheCoilLoadVectorsAndSolves) {
  for (int regularization : {0, 1}) {
    SCOPED_TRACE(regularization);
    std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
    replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
    replace_once(input, "* MESH * A * V * B * B_INTEG * J_Q *\n0 ",
                 "* MESH * A * V * B * B_INTEG * J_Q *\n1 ");
    replace_once(input, "*END of SOURCE *\nEND\n",
                 "COIL 5 1 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n"
                 "COIL 6 1 1 0 0 1\nCONDUCTIVITY 5.8e7\nRACE 500 1\n"
                 "0 0 0 0.05 0.03 0.01 0.02\nEND\nEND\n");
    if (regularization)
      replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
    RunDirectory dir;
    dir.Write("input", input);
    const auto result = run_program(dir.Dir(), 1, {}, 120);
    // Without the regularisation the input warns for each coil on the terminal and in
    // "stderr".
    const std::string logs = dir.Read("stderr");
    const std::string warning =
        "**** Warning: COIL SERIES_NO 6 lies in reduced-potential region No.1 and "
        "REGULARIZATION is 0: such a model needs the regularisation (REGULARIZATION 1 or 2) "
        "for its solution to converge. ****\n";
    EXPECT_EQ(logs.find(warning) != std::string::npos, regularization == 0) << logs;
    EXPECT_EQ(result.err.find(warning) != std::string::npos, regularization == 0) << result.err;
    // Without it the solve does not converge: the files are written all the same and the
    // run ends with code 1, its last line naming the step.
    const std::string unconverged =
        "**** The equation did not converge at step 1: the result files hold its best "
        "iterates. Job ends with code 1. ****\n";
    EXPECT_EQ(result.exitCode, regularization == 0 ? 1 : 0) << result.err << logs;
    EXPECT_EQ(vxtest::ends_with(logs, unconverged), regularization == 0) << logs;
    EXPECT_EQ(vxtest::ends_with(result.err, unconverged), regularization == 0) << result.err;
    // The field at the cube's centre (node 2457, the origin): the magnet's 2/3 T and the
    // uniform source field (0.1, 0.2, 0.3) T, plus the race track's field along z, which
    // is below that of a loop of its end radius, mu0 I / (2 R).
    std::vector<double> B;
    for (const auto& [id, values] : vxtest::noryx_block_lines(dir.Read("magnetic"), "STRE")) {
      if (id == 2457) B = values;
    }
    ASSERT_GE(B.size(), 3u) << dir.Read("magnetic").substr(0, 400);
    EXPECT_NEAR(B[0], 0.1, 1e-3);
    EXPECT_NEAR(B[1], 0.2, 1e-3);
    const double loop = 4e-7 * M_PI * 500.0 / (2 * 0.03);
    EXPECT_GT(B[2], 2.0 / 3.0 + 0.3 + 0.5 * loop);
    EXPECT_LT(B[2], 2.0 / 3.0 + 0.3 + loop);
    // The race track: (4A + 2 pi R) I^2 / (W H sigma); the uniform field has none.
    const double race = (4 * 0.05 + 2 * M_PI * 0.03) * 500.0 * 500.0 / (0.01 * 0.02 * 5.8e7);
    const std::vector<double> resistances = load_vector_resistances(dir.Read("load_vector"));
    ASSERT_EQ(resistances.size(), 3u);
    EXPECT_EQ(resistances[0], 0.0);
    EXPECT_EQ(resistances[1], 0.0);
    EXPECT_NEAR(resistances[2], race, 1e-12 * race);
    const std::string check = dir.Read("check");
    const size_t built = check.find("enter VX_A_SourcePotentialsSet()\n");
    ASSERT_NE(built, std::string::npos) << check;
    EXPECT_LT(check.find("VX_FieldSources::MakeLoadVectors()\n"), built);
    // With REGULARIZATION 1 the interface's regularisation is assembled and its equation set
    // up between the entry's profile and its end.
    const std::string regularizationSteps =
        regularization ? "regularization = new VX_COIL_Regularization\n" : "";
    EXPECT_NE(check.find("DomainVectorProfile(profile)\n" + regularizationSteps, built),
              std::string::npos);
    const size_t pointB = check.find("Point B\n", built);
    const size_t equation = check.find(
        "Exit VX_COIL_Regularization::SetEquation()\n"
        "a_potentials[i]->SetEquation()\n",
        built);
    EXPECT_EQ(pointB != std::string::npos, regularization == 1);
    EXPECT_EQ(equation != std::string::npos, regularization == 1);
    EXPECT_EQ(check.find("Point A\n"), std::string::npos);

    const std::string output = dir.Read("output");
    const size_t mesh = output.find("Edge potentials  ");
    const size_t title = output.find(
        "*                           Edge potentials on Potential "
        "Interfaces                             *\n");
    const size_t number = output.find(
        "*                                    Potential No.1      "
        "                                      *\n");
    ASSERT_NE(mesh, std::string::npos);
    ASSERT_NE(title, std::string::npos) << output.substr(0, 2000);
    EXPECT_LT(mesh, title);
    EXPECT_EQ(number, title + 98);
    // The interface is the surface of the cube of 4 x 4 x 4 cells: 6 x 40 - 12 x 4 edges,
    // listed from 0, before the system matrix's statistics.
    const size_t table = output.find("  Mesh No.1\n", number);
    const size_t statistics = output.find("System matrix", number);
    ASSERT_NE(table, std::string::npos);
    EXPECT_NE(output.substr(table, statistics - table).find("    191:"), std::string::npos);
    EXPECT_EQ(output.substr(table, statistics - table).find("    192:"), std::string::npos);
  }
}

// A run with an ARC, a LOOP, a RECT and a RACE: all are read and echoed, and their
// hexahedra (nine of ten degrees for the quarter arc, 36 for the loop, the rectangle's
// four bars and four quarter arcs, the race track's two bars and two half arcs) join the
// post geometry.
TEST(CoilRun, ArcLoopRectangleAndRaceTrackReachThePostGeometry) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "*END of SOURCE *\nEND\n",
               "COIL 2 1 4 0 0\n"
               "ARC 100\n0 0 0 0.05 0.01 0.01\n0 0 0 90\n"
               "LOOP 50 0.04 0.02 0.005 0.01\n"
               "RECT 20 0\n0 0 0.1 0.05 0.04 0.03 0.01 0.02\n"
               "RACE 20 0\n0 0 -0.1 0.05 0.03 0.01 0.02\n"
               "END\nEND\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {}, 120);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string check = dir.Read("check");
  EXPECT_NE(check.find("*ARC    *  current(A)  *\nARC 100\n"), std::string::npos) << check;
  EXPECT_NE(check.find("*LOOP  * VARIABLE::CURRENT(A) * RADIUS(m)* CENTER_Z(m)* RADIAL_W(m)*  "
                       "AXIAL_W(m) *\nLOOP 50 0.04 0.02 0.005 0.01\n"),
            std::string::npos);
  const std::string coils = coil_part(dir.Read("post_geom"));
  int nodes = 0;
  int hexahedra = 0;
  for (size_t at = 0, end; at < coils.size(); at = end + 1) {
    end = coils.find('\n', at);
    if (end == std::string::npos) break;
    if (end - at == 50) ++nodes;
    if (coils.compare(at + 8, 9, "     308 ") == 0) ++hexahedra;
  }
  EXPECT_NE(check.find("*RECT    *  VARIABLE::CURRENT(A)  * INGEGRAL *\nRECT 20 0\n"),
            std::string::npos);
  EXPECT_NE(check.find("*RECE    *  current(A)  * INGEGRAL *\nRACE 20 0\n"), std::string::npos);
  EXPECT_EQ(nodes, 40 + 4 * 37 + (4 * 8 + 4 * 40) + (2 * 8 + 2 * 76)) << coils;
  EXPECT_EQ(hexahedra, 9 + 36 + (4 + 4 * 9) + (2 + 2 * 18)) << coils;
}

// A meshed coil of two stacked hexahedra whose "COIL_geom" ids repeat the mesh's: the coil
// mesh is read at input, and its nodes and hexahedra join the post geometry above every
// id of the mesh, the same on one and two processes.
TEST(CoilRun, AMeshedCoilJoinsThePostGeometryAboveTheMeshIds) {
  std::string geometry = "GRID\n";
  for (int k = 0; k < 3; ++k) {
    const double corners[4][2] = {{0.0, 0.0}, {0.01, 0.0}, {0.01, 0.02}, {0.0, 0.02}};
    for (int c = 0; c < 4; ++c) {
      geometry += std::to_string(4 * k + c + 1) + " " + std::to_string(corners[c][0]) + " " +
                  std::to_string(corners[c][1]) + " " + std::to_string(0.05 * k) + "\n";
    }
  }
  geometry += "      -1\nCONC\n1 308 7 1 2 3 4 5 6 7 8\n2 308 7 5 6 7 8 9 10 11 12\n      -1\n";
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    std::string input = example_with_coils(processes, 0);
    replace_once(input, coil_blocks, "COIL 2 1 1 0 0\nMESH 100 7\nEND\n");
    RunDirectory dir;
    dir.Write("input", input);
    dir.Write("COIL_geom", geometry);
    if (processes == 2) dir.PrepareSiblings(2, {"input", "COIL_geom"});
    const auto result = run_program(dir.Dir(), processes, {}, 120);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(dir.Read("check").find("* MESH   * VARIABLE::CURRENT * MESH_ID *\nMESH 100 7\n"),
              std::string::npos);
    int largest = 0;
    for (int p = 0; p < processes; ++p) {
      largest = std::max(largest, largest_mesh_node(dir.Read("post_geom", p)));
    }
    const int base = (largest / 1000) * 1000 + 1000;
    const std::string coils = coil_part(dir.Read("post_geom", 0));
    std::string nodes, expected;
    for (size_t at = 0, end; at < coils.size(); at = end + 1) {
      end = coils.find('\n', at);
      if (end == std::string::npos) break;
      if (end - at == 50) nodes += std::to_string(std::atoi(coils.c_str() + at)) + " ";
    }
    for (int k = 1; k <= 12; ++k) expected += std::to_string(base + k) + " ";
    EXPECT_EQ(nodes, expected) << coils;
    // The element records: id, 308, MAT_ID 7, then the first five node ids on the line.
    std::vector<int> hexahedra;
    for (size_t at = coils.find("     308       7"); at != std::string::npos;
         at = coils.find("     308       7", at + 1)) {
      hexahedra.push_back(std::atoi(coils.c_str() + at - 8));
      EXPECT_EQ(std::atoi(coils.c_str() + at + 16), base + (hexahedra.size() == 1 ? 1 : 5));
    }
    ASSERT_EQ(hexahedra.size(), 2u) << coils;
    EXPECT_EQ(hexahedra[1], hexahedra[0] + 1);
    EXPECT_EQ(hexahedra[0] % 1000, 1) << "the first id above the rounded element ids";
    for (int p = 1; p < processes; ++p) EXPECT_EQ(coil_part(dir.Read("post_geom", p)), coils);
  }
}

// The example with the air in reduced region 1: a coil there with magnetic air is refused
// before the matrices are made, and a coil of potential number 2 (no such region) stops
// at its binding; both name the coil.
TEST(CoilRun, ACoilInAMagneticOrMissingReducedRegionStopsWithItsNames) {
  struct Case {
    const char* air;
    const char* coil;
    const char* message;
  } const cases[] = {
      {"\n2 1 0 0.0 1000.0 1.0 0 0\n", "COIL 5 1 1 0 0 1\n",
       "The material MAT_ID 2 is magnetic in reduced-potential region No.1, which holds the "
       "potential of COIL SERIES_NO 5"},
      {"\n2 1 0 0.0 1.0 1.0 0 0\n", "COIL 5 1 1 0 0 2\n",
       "COIL SERIES_NO 5 belongs to potential No.2, but the model has 1 reduced-potential"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.message);
    std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
    replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", c.air);
    replace_once(input, "*END of SOURCE *\nEND\n",
                 std::string(c.coil) + "UNIF 0.1 0.2 0.3 0\nEND\nEND\n");
    RunDirectory dir;
    dir.Write("input", input);
    const auto result = run_program(dir.Dir(), 1, {}, 120);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(dir.Read("stderr").find(c.message), std::string::npos) << dir.Read("stderr");
  }
}

// Coil cards whose counts or sizes no model needs, and which would allocate without
// end, loop for ever or overflow the field kernels, are card errors naming the field
// (the rest of the block after them is well formed); a DELTA that divides an element
// into too many parts stops naming DELTA.
TEST(CoilRun, UnboundedCoilCountsAndSizesStopNamingTheField) {
  const struct {
    const char* block;
    const char* message;
  } cases[] = {
      {"COIL 5 1 2147483647 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n",
       "NO_ELEMENTS 2147483647: allowed at most "},
      {"COIL 5 1 1 0 0 1\nINTEG 2000000000 2 2 2\nGCE- 10\n0 0 0.1 0.1 0 0.1\n"
       "0 0.01 0 0 0 0.01\n-1 2 2 2\nEND\n",
       "NDIV 2000000000: allowed at most 1000000, the integration divisions"},
      {"COIL 5 1 1 0 0 1\nGCE- 10\n0 0 0.1 0.1 0 0.1\n0 0.01 0 0 0 0.01\n"
       "1000001 2 2 2\nEND\n",
       "NDIV 1000001: allowed at most 1000000, the integration divisions"},
      {"COIL 5 1 1 0 0 1\nDELTA 1e-12\nINTEG 0 2 2 2\nGCE- 10\n0 0 0.1 0.1 0 0.1\n"
       "0 0.01 0 0 0 0.01\n-1 2 2 2\nEND\n",
       "DELTA(m) 1e-12 of a COIL divides its GCE of length 0.1 m into more than 1000000"},
      {"COIL 5 1 1 0 0 1\nFARC 100\n1e308 0 0 0.1\n0 0 0 90\nEND\n",
       "X(m) 1e+308 is beyond the 10000 m a coil's coordinates and sizes can take"},
      {"COIL 5 1 1 0 0 1\nLOOP 1000 1e8 0 0.01 0.01\nEND\n",
       "RADIUS(m) 1e+08 is beyond the 10000 m"},
      {"COIL 5 1 1 0 0 1\nARC 100\n0 0 0 0.1 0.01 0.01\n0 0 0 2147483647\nEND\n",
       "PHI2(deg) 2.14748e+09 is beyond the 720 degrees a coil's angles can take"},
      {"COIL 5 1 1 0 0 1\nFARC 100\n0 0 0 0.1\n0 0 -180 270\nEND\n",
       "the arc from PHI1(deg) -180 to PHI2(deg) 270 is more than one turn"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
    replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
    replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
    replace_once(input, "*END of SOURCE *\nEND\n", std::string(c.block) + "END\n");
    RunDirectory dir;
    dir.Write("input", input);
    const auto result = run_program(dir.Dir(), 1, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(dir.Read("stderr").find(c.message), std::string::npos) << dir.Read("stderr");
  }
}

// CALC_IND 1 with a coil in a circuit: the inductance table of the coils is made in the
// load-vector phase. The coil's GCE- bar from (0, 0, 0.1) to (0.1, 0, 0.1), 10 A, in its
// UNIF field (0.1, 0.2, 0.3) T (A_FORM 0: A_x = (B_y z - B_z y) / 2 = 0.01 T m on the
// bar) links I L A_x = 0.01 V s. The example's magnet is source 1, the coil source 2.
TEST(CoilRun, CoilInductancesOfACircuitCoilAreTabulated) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  replace_once(input, "*END of SOURCE *\nEND\n",
               "COIL 5 1 2 0 0 1\nUNIF 0.1 0.2 0.3 0\nGCE- 10\n0 0 0.1 0.1 0 0.1\n"
               "0 0.01 0 0 0 0.01\n1 2 2 2\nEND\nCIRCUIT\n1 1 0 2 2 1\n5\n1 0 1 0.0\nEND\n"
               "END\n");
  replace_once(input, "\n1 1 0 0 0 0 1\n", "\n1 1 0 0 1 0 1\n");
  RunDirectory dir;
  dir.Write("input", input);
  const auto result = run_program(dir.Dir(), 1, {}, 120);
  const std::string output = dir.Read("output");
  EXPECT_NE(
      output.find("\n ************ Inductance between COIL series ***************************\n"
                  "      Series No. 2 -- No. 2 :     1.00000e-02 (H) ***\n"),
      std::string::npos)
      << output.substr(std::min(output.size(), output.find("Inductance between")), 300);
  const std::string check = dir.Read("check");
  EXPECT_NE(check.find("*  Partial inductance from Ser. 2 to Ser. 2 coil 1 =     1.00000e-02\n"),
            std::string::npos)
      << check.substr(std::min(check.size(), check.find("Partial")), 300);
  EXPECT_NE(check.find("*** Time for Inductunce calculation  "), std::string::npos);
}

// The flux linkage that the source table of "output" prints for a source: its fourth column.
double printed_flux_linkage(const std::string& output, int id) {
  const size_t table = output.find("Amplitude(Current)    Voltage              Flux \n");
  if (table == std::string::npos) return 0.0;
  char key[32];
  std::snprintf(key, sizeof key, "\n       %5d ", id);
  const size_t line = output.find(key, table);
  if (line == std::string::npos) return 0.0;
  double current = 0, voltage = 0, flux = 0;
  std::sscanf(output.c_str() + line, "%*d %lf %lf %lf", &current, &voltage, &flux);
  return flux;
}

// The flux linkages of every source table of "output" (one per output step) for a source.
std::vector<double> printed_flux_linkages(const std::string& output, int id) {
  std::vector<double> fluxes;
  const std::string head = "Amplitude(Current)    Voltage              Flux \n";
  for (size_t at = output.find(head); at != std::string::npos; at = output.find(head, at + 1)) {
    fluxes.push_back(printed_flux_linkage(output.substr(at), id));
  }
  return fluxes;
}

// Two coaxial one-turn loops in the air (mu_r 1, reduced region 1) of the example box, R =
// 0.1 m, 0.1 m apart, 5 mm square sections, each the series of a current-driven supply (1 A
// and 0.5 A), CALC_IND 1, with the box divided by division ("6 4 6" as in the example).
std::string two_loops_input(const std::string& division) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  std::string coils;
  for (const char* loop : {"5 0 2 0 0 1\nLOOP 1 0.1 -0.05", "6 0 2 0 0 1\nLOOP 1 0.1 0.05"}) {
    const std::string card(loop);
    const std::string geometry = card.substr(card.find('\n') + 6);
    coils += "COIL " + card + " 0.005 0.005\nLOOP- " + geometry + " 0.005 0.005\n1 4 4 2\nEND\n";
  }
  replace_once(input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
               coils + "CIRCUIT\n2 2 0 2 2 1\n5 6\n1 0 1 0.0\n2 0 2 0.0\nEND\n");
  replace_once(input, "\n1 1 0 0 0 0 1\n", "\n1 1 0 0 1 0 1\n");
  replace_once(input, "* NO_DATA *\n1\n", "* NO_DATA *\n2\n");
  if (division != "6 4 6") {
    for (const char* axis : {"X", "Y", "Z"}) {
      const std::string title = std::string("*  ") + axis + "DIV_AIR_LOWER * " + axis +
                                "DIV_MAT  * " + axis + "DIV_AIR_UPPER *\n";
      replace_once(input, title + "6 4 6\n", title + division + "\n");
    }
  }
  return input +
         "* TIME_ID * OPTION *\n2 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n0.5 0 0 0 0 0 0\n"
         "* TEXP * TCYCLE *\n0 0\n";
}

// The two loops: the flux linkage printed for each series is L I + M I' of the analytic
// self inductance mu0 R (ln(8R/GMD) - 2) and Maxwell's mutual inductance. With no
// magnetic material the field adds no share of its own, so the finer mesh is no farther off.
// The coils lie in the reduced region, so the run is regularised for its solve to converge.
TEST(CoilRun, TwoLoopsInAirLinkTheirAnalyticFluxes) {
  const double L = 4e-7 * M_PI * 0.1 * (std::log(8.0 * 0.1 / (0.44705 * 0.005)) - 2.0);
  const double M = 4.9408e-8;
  const double expected[2] = {L * 1.0 + M * 0.5, L * 0.5 + M * 1.0};
  double errors[2][2] = {};
  const char* const divisions[2] = {"2 2 2", "6 4 6"};
  for (int mesh = 0; mesh < 2; ++mesh) {
    SCOPED_TRACE(divisions[mesh]);
    RunDirectory dir;
    std::string input = two_loops_input(divisions[mesh]);
    replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 1 ");
    dir.Write("input", input);
    const auto result = run_program(dir.Dir(), 1, {}, 120);
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string output = dir.Read("output");
    for (int series = 0; series < 2; ++series) {
      const double flux = printed_flux_linkage(output, 5 + series);
      errors[mesh][series] = std::fabs(flux - expected[series]) / expected[series];
      EXPECT_LT(errors[mesh][series], 0.02)
          << "series " << series + 1 << ": " << flux << " against " << expected[series];
    }
  }
  for (int series = 0; series < 2; ++series) EXPECT_LE(errors[1][series], errors[0][series]);
}

// The two loops' currents switched on at t = 0 in air as a transient run of four steps:
// every step links the static run's fluxes, whatever THETA, from the first step on.
TEST(CoilRun, EveryThetaGivesTheLoopsTheStaticFluxLinkageFromTheFirstStep) {
  const std::string input = two_loops_input("2 2 2");
  RunDirectory staticRun;
  staticRun.Write("input", input);
  const auto reference = run_program(staticRun.Dir(), 1, {}, 120);
  ASSERT_EQ(reference.exitCode, 0) << reference.err << staticRun.Read("stderr");
  const std::string staticOutput = staticRun.Read("output");
  for (const char* theta : {"0.5", "0.6666667", "1.0"}) {
    SCOPED_TRACE(theta);
    std::string cards = input;
    replace_once(cards, "\n1 0 0 0 0 0 0 0\n", "\n0 0 0 1 0 0 0 0\n");
    replace_once(cards, "\n1 0.0 1.0 1 0 0 0 0\n", "\n4 0.0 1.0 1 0 0 0 0\n");
    replace_once(cards, "\n1 1 1 3 0 1\n", "\n1 4 1 3 0 1\n");
    replace_once(cards, "\n1.0e-8 1.03 1.5 100 2 0 0 0\n",
                 std::string("\n1.0e-8 1.03 1.5 100 2 ") + theta + " 0 0\n");
    RunDirectory dir;
    dir.Write("input", cards);
    const auto result = run_program(dir.Dir(), 1, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::string output = dir.Read("output");
    for (int series = 0; series < 2; ++series) {
      const double expected = printed_flux_linkage(staticOutput, 5 + series);
      ASSERT_GT(expected, 0.0);
      const std::vector<double> fluxes = printed_flux_linkages(output, 5 + series);
      ASSERT_EQ(fluxes.size(), 4u) << output;
      for (double flux : fluxes) EXPECT_NEAR(flux, expected, 1e-5 * expected);
    }
  }
}
}  // namespace

namespace {

// With REGULARIZATION 2 each process writes its own "regularization" file in its own run
// directory: the post-file header and the facets of the potential interfaces that its
// domain holds (numbered past the solid ids), and the run goes on to its results.
TEST(CoilRun, RegularisationDiagnosticsGoToEachProcesssOwnFile) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  replace_once(input, "*END of SOURCE *\nEND\n",
               "COIL 5 1 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\nEND\n");
  replace_once(input, "MATRIX_ASYMMETRICITY *\n0 0 ", "MATRIX_ASYMMETRICITY *\n0 2 ");
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n0 0 2 0 0 0 0 0 0\n");
  replace_once(input, "\n0 0 0 0 1 1 1 0\n", "\n0 0 0 0 2 1 1 1\n");
  RunDirectory dir;
  dir.Write("input", input);
  dir.PrepareSiblings(2, {"input"});
  const auto result = run_program(dir.Dir(), 2, {}, 120);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const std::string files[2] = {dir.Read("regularization"),
                                vxtest::read_file(dir.Dir() + "1/regularization")};
  for (const std::string& file : files) {
    // The Noryx text format has no header of its own: the element block follows at once,
    // one facet a line, numbered past the solid ids.
    EXPECT_EQ(file.compare(0, 5, "CONC "), 0) << file.substr(0, 200);
    int facets = 0;
    size_t at = file.find('\n');
    while (at != std::string::npos && at + 1 < file.size()) {
      const int id = std::atoi(file.c_str() + at + 1);
      if (id == -1) break;  // the end of the block
      EXPECT_GT(id, 1000000) << file.substr(at, 80);
      ++facets;
      at = file.find('\n', at + 1);
    }
    EXPECT_GT(facets, 0);
  }
  EXPECT_NE(files[0], files[1]);
}

}  // namespace
