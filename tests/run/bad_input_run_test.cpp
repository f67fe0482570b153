#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "box_meshes.h"
#include "moving_coil_inputs.h"
#include "support/PeriodicModels.h"
#include "support/TestSupport.h"

// Damaged work files, input values that meshes show to be unusable and foreign mesh files
// cut off where their format has no end marker: each stops the run with code 1, its
// file, line or card and the reason, on one and on two processes.
namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

std::string example() { return vxtest::read_file(vxtest::source_path("examples/input")); }

// The bundled example on `processes` blocks of its box.
std::string example_on(int processes) {
  std::string input = example();
  if (processes > 1) vxtest::divide_example_box(input, processes);
  return input;
}

// The run stopped with code 1 and the message once in "stderr" (of process 0) and, with
// `terminal`, on the terminal, before any matrix was made. A stop of process 0 alone
// (the conversion of a mesh file the others wait for) aborts the job, which may end the
// launcher's relay of its terminal lines first.
void expect_stop_before_matrices(const RunDirectory& dir, const vxtest::RunResult& result,
                                 const std::string& message, bool terminal = true) {
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(vxtest::count_of(dir.Read("stderr"), message), 1) << dir.Read("stderr");
  if (terminal) {
    EXPECT_EQ(vxtest::count_of(result.err, message), 1) << result.err;
  }
  EXPECT_EQ(dir.Read("check").find("enter MakeSystemMatrices"), std::string::npos);
}

// A run without the pre-processing reads "mesh_data" of the run before it; a file of
// any process whose bytes changed, that was cut short, or that was written in the former
// layout (without the frame) stops the run on every process before the matrices, where a
// damaged file gave NaN or a field of 1e16 T; no count of a damaged file reaches a
// reader. An intact file still runs; one of another process's domain, of other cards or
// of another run, and a directory in a file's place, stop.
TEST(BadInputRun, ADamagedMeshDataStopsTheRunThatReadsIt) {
  using Bytes = std::function<std::string(std::string)>;
  const auto zeroed = [](std::string s) { return s.replace(s.size() / 2, 4000, 4000, '\0'); };
  const auto cut = [](std::string s) { return s.substr(0, s.size() / 2); };
  const auto former = [](std::string s) { return s.substr(32, s.size() - 56); };
  // The payload's first count (of the stored settings) as large as it goes, which its
  // reader would refuse on its own process with a message of its own.
  const auto huge = [](std::string s) {
    const int32_t count = INT32_MAX;
    return s.replace(32, sizeof count, reinterpret_cast<const char*>(&count), sizeof count);
  };
  const std::string tail =
      " Run the pre-processing again (PRE_PROCESSING 1) to write it anew. "
      "Job stops. ****\n";
  const std::string changed =
      ": it is damaged, its contents do not match the checksum written with them (bytes of it "
      "changed after it was written).";
  struct Case {
    const char* name;
    int processes;
    int damaged;  // the process whose file is damaged
    Bytes damage;  // null: the file is removed
    std::string message;
  };
  const std::vector<Case> cases = {
      {"a range zeroed", 1, 0, zeroed, "**** Error in file mesh_data" + changed + tail},
      {"a range zeroed in the file of process 1", 2, 1, zeroed,
       "**** Error in file mesh_data of process 1" + changed + tail},
      {"the file of process 0 cut short", 2, 0, cut,
       "**** Error in file mesh_data of process 0: it is damaged, its length differs from the "
       "one written with it (the file was cut short or extended)." +
           tail},
      {"the first count of the file of process 2 blown up", 3, 2, huge,
       "**** Error in file mesh_data of process 2" + changed + tail},
      {"a file of the former layout", 1, 0, former,
       "**** Error in file mesh_data: it has no header of this program's work files, so it "
       "was written by an older version of the program or its first bytes are damaged." +
           tail},
      {"the file of process 2 missing", 3, 2, nullptr,
       "**** Error in file mesh_data of process 2: it cannot be opened: No such file or "
       "directory." +
           tail},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    std::string input = example_on(c.processes);
    dir.Write("input", input);
    dir.PrepareSiblings(c.processes, {"input"});
    ASSERT_EQ(run_program(dir.Dir(), c.processes, {}, 120).exitCode, 0) << dir.Read("stderr");
    replace_once(input, "MAKE_SYSTEM_MATRICES *\n1 1\n", "MAKE_SYSTEM_MATRICES *\n0 1\n");
    for (int p = 0; p < c.processes; ++p) dir.Write("input", input, p);
    if (c.name == cases[0].name) {
      SCOPED_TRACE("intact");
      EXPECT_EQ(run_program(dir.Dir(), c.processes, {}, 120).exitCode, 0) << dir.Read("stderr");
    }
    if (c.damage) {
      dir.Write("mesh_data", c.damage(dir.Read("mesh_data", c.damaged)), c.damaged);
    } else {
      ASSERT_TRUE(std::filesystem::remove(dir.File("mesh_data", c.damaged)));
    }
    expect_stop_before_matrices(dir, run_program(dir.Dir(), c.processes, {}, 120), c.message);
    // Every process stops on the fault of one, and says why.
    for (int p = 1; p < c.processes; ++p) {
      EXPECT_EQ(vxtest::count_of(dir.Read("stderr", p), c.message), 1) << p;
    }
  }
  // Intact files of the wrong owner: the two processes' files exchanged, where each read
  // the other's domain (0.703 T for 0.561, or an assertion on three processes), and the
  // files of a cut along x read by a run whose cards cut along y.
  RunDirectory dir;
  std::string input = example_on(2);
  dir.Write("input", input);
  dir.PrepareSiblings(2, {"input"});
  ASSERT_EQ(run_program(dir.Dir(), 2, {}, 120).exitCode, 0) << dir.Read("stderr");
  replace_once(input, "MAKE_SYSTEM_MATRICES *\n1 1\n", "MAKE_SYSTEM_MATRICES *\n0 1\n");
  for (int p = 0; p < 2; ++p) dir.Write("input", input, p);
  const std::string files[2] = {dir.Read("mesh_data", 0), dir.Read("mesh_data", 1)};
  dir.Write("mesh_data", files[1], 0);
  dir.Write("mesh_data", files[0], 1);
  expect_stop_before_matrices(
      dir, run_program(dir.Dir(), 2, {}, 120),
      "**** Error in file mesh_data of processes 0, 1: it holds domain 1 of a division into 2 "
      "domains, and process 0 reads domain 0 of 2 (the work files of the processes were "
      "exchanged, or come from a run on another number of processes)." +
          tail);
  dir.Write("mesh_data", files[0], 0);
  // A directory in the place of the file of process 1, which it does not open, while
  // process 0 reads its sound file.
  const std::string place = dir.File("mesh_data", 1);
  ASSERT_EQ(std::remove(place.c_str()), 0);
  ASSERT_EQ(mkdir(place.c_str(), 0700), 0);
  expect_stop_before_matrices(
      dir, run_program(dir.Dir(), 2, {}, 120),
      "**** Error in file mesh_data of process 1: it is not a regular file (a directory, a pipe "
      "or a device stands in its place)." +
          tail);
  ASSERT_EQ(rmdir(place.c_str()), 0);
  dir.Write("mesh_data", files[1], 1);
  replace_once(input, "\n0 0 0 0 2 1 1 1\n", "\n0 0 0 0 1 2 1 1\n");
  for (int p = 0; p < 2; ++p) dir.Write("input", input, p);
  expect_stop_before_matrices(
      dir, run_program(dir.Dir(), 2, {}, 120),
      "**** File mesh_data was written by a pre-processing run with other settings than this "
      "run's: MESH_NX of card \"* ELEMENT_TYPE * DIVISION_TYPE * RATIO_TYPE * HYBRID * MESH_NX * "
      "MESH_NY * MESH_NZ * DIVIDE *\" is 1 in this run and was 2 in the pre-processing run. The "
      "file holds what the pre-processing made of them, so PRE_PROCESSING 0 cannot use it: run "
      "the pre-processing again (PRE_PROCESSING 1). Job stops. ****\n");
  // The file of process 1 from a run of the same cards on a finer mesh: each file is
  // sound and of its owner, but the domains do not meet (an inter-mesh boundary of
  // other nodes on each side, exit 0 and a wrong field).
  RunDirectory finer;
  const std::string fine = vxtest::replaced(example_on(2), "\n6 4 6\n", "\n6 6 6\n");
  finer.Write("input", fine);
  finer.PrepareSiblings(2, {"input"});
  ASSERT_EQ(run_program(finer.Dir(), 2, {}, 120).exitCode, 0) << finer.Read("stderr");
  replace_once(input, "\n0 0 0 0 1 2 1 1\n", "\n0 0 0 0 2 1 1 1\n");
  for (int p = 0; p < 2; ++p) dir.Write("input", input, p);
  dir.Write("mesh_data", finer.Read("mesh_data", 1), 1);
  expect_stop_before_matrices(
      dir, run_program(dir.Dir(), 2, {}, 120),
      "**** Error in file mesh_data of processes 0, 1: it was written by another run of the "
      "pre-processing than the files of the other processes (the work files of several runs "
      "were put together)." +
          tail);
}

// A DISTANCE_JUDGE that reaches from one node to the next (the example's cells are 10 mm
// inside the magnet): a card error with the reason, where it ended on an internal
// assertion where domains meet.
TEST(BadInputRun, CardsThatTheMeshesShowUnusableStopWithTheReason) {
  const std::string judge = "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n1.0e-6\n";
  struct Case {
    const char* name;
    std::string from;
    std::string to;
    std::string message;
  };
  const std::vector<Case> cases = {
      {"DISTANCE_JUDGE above half the node distance", judge,
       "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n0.012\n",
       "Error in card No.23 in file input\n Line 51 of file input, card \"* DISTANCE_JUDGE(m) * "
       "Distance for judgement (m)\": 0.012\n DISTANCE_JUDGE 1.20000e-02 m is not below half the "
       "smallest distance between two nodes of an element, 1.00000e-02 m: the nodes it takes as "
       "one point would include distinct nodes of the meshes. Give DISTANCE_JUDGE a value below "
       "5.00000e-03 m.\n Job stops.\n"},
  };
  for (const Case& c : cases) {
    for (const int processes : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(processes));
      RunDirectory dir;
      dir.Write("input", vxtest::replaced(example_on(processes), c.from, c.to));
      dir.PrepareSiblings(processes, {"input"});
      expect_stop_before_matrices(dir, run_program(dir.Dir(), processes, {}, 120), c.message);
    }
  }
}

// The example's model as an ABAQUS input file: 8 x 8 x 8 hexahedra over the air box,
// the 2 x 2 x 2 around the centre the magnet (ELSET MAGNET, property 1) and the rest air
// (ELSET AIR, 2), with sections and materials; `part` wraps the mesh in *PART / *END PART
// as ABAQUS/CAE writes it.
std::string abaqus_cube(bool part) {
  const std::vector<double> x = vxtest::axis({-0.16, -0.02, 0.02, 0.16}, {3, 2, 3});
  const int n = static_cast<int>(x.size()) - 1;
  const auto id = [n](int i, int j, int k) { return 1 + i + (n + 1) * (j + (n + 1) * k); };
  std::ostringstream text;
  text.precision(17);
  text << "*HEADING\nthe example's magnet cube in its air box\n";
  if (part) text << "*PART, NAME=BOX\n";
  text << "*NODE\n";
  for (int k = 0; k <= n; ++k) {
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i)
        text << id(i, j, k) << ", " << x[i] << ", " << x[j] << ", " << x[k] << '\n';
    }
  }
  int element = 0;
  for (const bool magnet : {true, false}) {
    text << "*ELEMENT, TYPE=C3D8, ELSET=" << (magnet ? "MAGNET" : "AIR") << '\n';
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          ++element;
          const bool inside = i >= 3 && i < 5 && j >= 3 && j < 5 && k >= 3 && k < 5;
          if (inside != magnet) continue;
          text << element << ", " << id(i, j, k) << ", " << id(i + 1, j, k) << ", "
               << id(i + 1, j + 1, k) << ", " << id(i, j + 1, k) << ", " << id(i, j, k + 1) << ", "
               << id(i + 1, j, k + 1) << ", " << id(i + 1, j + 1, k + 1) << ", "
               << id(i, j + 1, k + 1) << '\n';
        }
      }
    }
  }
  text << "*SOLID SECTION, ELSET=MAGNET, MATERIAL=MAGNET\n,\n"
          "*SOLID SECTION, ELSET=AIR, MATERIAL=AIR\n,\n";
  if (part) text << "*END PART\n";
  text << "*MATERIAL, NAME=MAGNET\n*MATERIAL, NAME=AIR\n";
  return text.str();
}

// The example's cards with the mesh of "pre_geom.inp" (INPUT_MESH_FILE 7), on one
// process or divided by METIS into two.
std::string abaqus_input(int processes) {
  std::string input = example();
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n",
               processes == 1 ? "\n7 0 1 0 0 0 0 0 0\n" : "\n7 0 2 0 2 0 2 1 1\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  input.erase(from, input.find("* NO_MAT_IDS") - from);
  return input;
}

// The text before its line that begins with `line`.
std::string up_to(const std::string& text, const std::string& line) {
  const size_t at = text.find("\n" + line);
  EXPECT_NE(at, std::string::npos) << line;
  return text.substr(0, at + 1);
}

// The text through its line that begins with `line` and `more` lines after it.
std::string through(const std::string& text, const std::string& line, int more) {
  size_t at = up_to(text, line).size() - 1;
  for (int k = 0; k <= more; ++k) at = text.find('\n', at + 1);
  return text.substr(0, at + 1);
}

// The line number of the text's line that begins with `line`.
int line_of(const std::string& text, const std::string& line) {
  return vxtest::count_of(up_to(text, line), "\n") + 1;
}

// An ABAQUS file cut at a record boundary is a whole file to read, with part of the mesh
// (it has no end marker): the run converted what was left and solved a magnet without its
// air. What the file declares and does not give stops it, naming the file, the line and
// the reason; a whole file converts and says how much in "check".
TEST(BadInputRun, AnAbaqusFileCutAtARecordBoundaryStops) {
  const std::string whole = abaqus_cube(false);
  const std::string inPart = abaqus_cube(true);
  const std::string air = "*ELEMENT, TYPE=C3D8, ELSET=AIR";
  struct Case {
    const char* name;
    std::string mesh;
    std::string reason;
  };
  const std::vector<Case> cases = {
      {"cut after the keyword line of the air elements", through(whole, air, 0),
       "Error in line " + std::to_string(line_of(whole, air)) +
           " of mesh file pre_geom.inp: *ELEMENT, ELSET=AIR gives no data line: the end of the "
           "file or another keyword follows it"},
      {"a part cut among its air elements", through(inPart, air, 100),
       "Error in line 3 of mesh file pre_geom.inp: *PART is never closed: the file ends before "
       "its *END PART"},
      {"cut before its materials", up_to(whole, "*MATERIAL"),
       "Error in line " + std::to_string(line_of(whole, "*SOLID SECTION")) +
           " of mesh file pre_geom.inp: *SOLID SECTION names the material MAGNET, which the file "
           "never gives"},
  };
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    {
      SCOPED_TRACE("whole");
      RunDirectory dir;
      dir.Write("input", abaqus_input(processes));
      dir.Write("pre_geom.inp", inPart);
      dir.PrepareSiblings(processes, {"input"});
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << dir.Read("stderr");
      EXPECT_EQ(vxtest::count_of(dir.Read("check"),
                                 " Mesh file pre_geom.inp converted: 729 nodes, 512 elements.\n"),
                1);
    }
    for (const Case& c : cases) {
      SCOPED_TRACE(c.name);
      RunDirectory dir;
      dir.Write("input", abaqus_input(processes));
      dir.Write("pre_geom.inp", c.mesh);
      dir.PrepareSiblings(processes, {"input"});
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      expect_stop_before_matrices(
          dir, result, c.reason + "; the file is incomplete.\n Job stops.\n", processes == 1);
      EXPECT_FALSE(dir.Exists("magnetic"));
    }
  }
}

// Inputs that ran to a wrong field with exit 0, hung or ended on an internal assertion,
// each a row run on one process and on two: the run stops with code 1 and the reason
// naming the motion, the file and line, or the condition, before any matrix is made.
// A moving coil's motion sent towards infinity (it hung in the arc kernel); infinite
// elements on a second-order mesh (an assertion); an ABAQUS block of ten-node tetrahedra,
// which the conversion does not take (a hole in the mesh); a cyclic angle of 120
// degrees on meshes of a 90-degree sector, which pairs no face node; periodic side
// faces paired only in part (an angle 0.1 degrees off the sector's with a DISTANCE_JUDGE
// that pairs the nodes near the axis, side faces whose nodes do not match), where the
// unpaired part was closed by the far boundary; one of two conditions that pairs nothing
// of its faces (an angle or a shift off) while the other pairs its own, whose faces were
// closed by the far boundary unseen; a condition that carries a surface onto itself (an
// angle of a multiple of the angular division, a shift of a multiple of the element
// height along the side faces) and so paired facets of one surface with each other.
TEST(BadInputRun, InputsThatGaveAWrongFieldOrHungStopWithTheReason) {
  const std::string mesh = abaqus_cube(false);
  const std::string sector = vxtest::ring_mesh(1).Text();
  vxtest::GridMesh moved = vxtest::ring_mesh(1);
  const auto place = moved.place;
  // The nodes of radius 0.04 m on the face at 90 degrees move out by 1 mm.
  moved.place = [place](int i, int j, int k) {
    const VX_3dPoint p = place(i, j, k);
    return j == 6 && i == 2 ? VX_3dPoint{p.x, 0.041, p.z} : p;
  };
  const auto cyclic = [](const char* angle, const char* judge) {
    return [angle, judge](int processes) {
      return vxtest::replaced(
          vxtest::periodic_input(std::string("2 1 0 0 0.0 0 1\n") + angle + "\n",
                                 vxtest::ring_magnet, processes, true),
          "0\n1.0e-6\n0\n0\n0\n", std::string("0\n") + judge + "\n0\n0\n0\n");
    };
  };
  const std::string angleLine = std::to_string(line_of(cyclic("90.1", "1.0e-4")(1), "90.1"));
  const auto partly = [&angleLine](const std::string& corners, const std::string& node,
                                   const char* angle, const char* judge, int facets) {
    return "**** A periodic condition (CYCLIC) pairs only part of its faces: " +
           std::to_string(facets) +
           " outer facets in the planes of its paired facets found no image. The facet with "
           "the corners " +
           corners +
           " m lies in the plane n . x = d of periodic facets, n = (1, 0, 0), d = 0 m, but its "
           "node at " +
           node + " m has no image and is the image of no node within DISTANCE_JUDGE " + judge +
           " m, so the far boundary would close it where the field must go on periodically. "
           "Condition 1 (Line " +
           angleLine + " of file input, card \"* ANGLE(deg) *\": " + angle +
           "): its rotation by ANGLE(deg) about the z axis must carry every node of one side "
           "face of the meshes' sector onto a node of the other, so ANGLE(deg) must equal the "
           "sector's angle and the sector's axis must be the z axis, and the two faces must be "
           "meshed alike, node for node and facet for facet. Job stops. ****\n";
  };
  // The quarter ring with two conditions whose faces meet along edges: the rotation by
  // ANGLE about z on the side faces, a translation by DZ on the top and bottom faces
  // (0.06 m apart). With one of them wrong the other still pairs its faces, and only the
  // wrong one leaves its faces to the far boundary.
  const auto twoConditions = [](const char* angle, const char* dz) {
    return [angle, dz](int processes) {
      return vxtest::periodic_input(
          std::string("2 1 0 0 0.0 0 2\n") + angle + "\n1 0\n0 0 " + dz + "\n",
          vxtest::ring_magnet, processes, true);
    };
  };
  const std::string turnRule =
      "its rotation by ANGLE(deg) about the z axis must carry every node of one side face of "
      "the meshes' sector onto a node of the other, so ANGLE(deg) must equal the sector's "
      "angle and the sector's axis must be the z axis";
  const std::string shiftRule =
      "its shift (DX, DY, DZ) must carry every node of one periodic face onto a node of the "
      "other";
  const auto pairsNothing = [](const std::string& condition, const std::string& ties,
                               const std::string& rule) {
    return "**** A periodic condition (CYCLIC) pairs nothing of its faces while another pairs "
           "its own: condition " +
           condition + " ties " + ties +
           " within DISTANCE_JUDGE 1.00000e-06 m, so the far boundary would close its faces "
           "where the field must go on periodically: " +
           rule +
           ", and the two faces must be meshed alike, node for node and facet for facet. Job "
           "stops. ****\n";
  };
  const auto shiftPlace = [&twoConditions](const char* dz) {
    const std::string input = twoConditions("90", dz)(1);
    return "2 (Line " + std::to_string(line_of(input, std::string("0 0 ") + dz + "\n")) +
           " of file input, card \"* DX(m) * DY(m) * DZ(m) *\": 0 0 " + dz + ")";
  };
  const auto sameSurface = [](const std::string& condition, const std::string& corners,
                              const std::string& rule) {
    return "**** A periodic condition (CYCLIC) pairs facets of one surface with each other: "
           "condition " +
           condition + " carries the outer facet with the corners " + corners +
           " m onto an outer facet whose outward normal agrees with the facet's own turned by "
           "the transform, where a periodic face's image must bound the model from the other "
           "side, so the faces that should pair find no image and the far boundary would close "
           "them: " +
           rule +
           ", and the two faces must be meshed alike, node for node and facet for facet. Job "
           "stops. ****\n";
  };
  const std::string tetra10 =
      "*ELEMENT, TYPE=C3D10, ELSET=MORE\n999, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10\n";
  struct Case {
    const char* name;
    std::function<std::string(int)> input;
    std::vector<std::pair<std::string, std::string>> files;
    std::string message;
    bool everyTerminal;  // every process writes the message (not process 0 alone)
  };
  const std::vector<Case> cases = {
      {"a coil's motion sent towards infinity",
       [](int processes) {
         return vxtest::replaced(vxtest::loop_over_iron(processes, 0.0, true),
                                 "\n0 0.01 0 0 0 0 0\n", "\n1e155 0.01 0 0 0 0 0\n");
       },
       {},
       " card \"* MOTIN_ID * X_TIME_ID * Y_TIME_ID * Z_TIME_ID * PHI_TIME_ID * COORD_ID *\": 1 2 "
       "0 0 0 0\n MOTION ID 1 gives X = 1e+155 m at time 0 s (X_TIME_ID 2): a motion's displacement must "
       "be finite and at most 10000 m in magnitude\n Job stops.\n",
       true},
      {"infinite elements on second-order elements",
       [](int processes) {
         std::string input = example_on(processes);
         replace_once(input, "PARALLEL_NO\n1 1 0 0 0 0 1\n", "PARALLEL_NO\n2 1 0 0 0 0 1\n");
         replace_once(input, "* FAR_BOUNDARY_CONDITION\n0\n", "* FAR_BOUNDARY_CONDITION\n2\n");
         return input;
       },
       {},
       "**** FAR_BOUNDARY_CONDITION 2 (infinite elements) is formed on first-order outer facets "
       "(3 and 4 nodes), and NODE_ORDER 2 makes every element second-order: close the model "
       "with FAR_BOUNDARY_CONDITION 0 (Bn = 0) or 1 (Ht = 0), or use NODE_ORDER 1. Job stops. "
       "****\n",
       true},
      {"an ABAQUS block of ten-node tetrahedra",
       [](int processes) { return abaqus_input(processes); },
       {{"pre_geom.inp", mesh + tetra10}},
       "Error in line " + std::to_string(line_of(mesh + tetra10, "*ELEMENT, TYPE=C3D10")) +
           " of mesh file pre_geom.inp: its *ELEMENT block of TYPE=C3D10 holds solid elements of "
           "a type that the conversion does not take (it takes C3D4, C3D6, C3D8 and C3D20 "
           "solids, with the letters R, H, I, M, T, S, W after them): the model would have a "
           "hole where they lie.\n Job stops.\n",
       false},
      {"a cyclic angle of 120 degrees on a 90-degree sector",
       [](int processes) {
         return vxtest::periodic_input("2 1 0 0 0.0 0 1\n120\n", vxtest::ring_magnet, processes,
                                       true);
       },
       {{"pre_geom", vxtest::ring_mesh(1).Text()}},
       "**** The periodic conditions (CYCLIC) pair no node of the meshes: no node of a periodic "
       "face has an image under their transform within DISTANCE_JUDGE. A cyclic condition's "
       "rotation by ANGLE(deg) must carry one side face of the meshes' sector onto the other, "
       "so ANGLE(deg) must equal the sector's angle. Job stops. ****\n",
       true},
      {"a cyclic angle 0.1 degrees off a 90-degree sector",
       cyclic("90.1", "1.0e-4"),
       {{"pre_geom", sector}},
       partly("(0, 0.05, -0.03), (0, 0.07, -0.03), (0, 0.07, -0.01), (0, 0.05, -0.01)",
              "(0, 0.07, -0.01)", "90.1", "1.00000e-04", 16),
       true},
      {"side faces whose nodes do not match",
       cyclic("90", "1.0e-6"),
       {{"pre_geom", moved.Text()}},
       partly("(0, 0.03, -0.03), (0, 0.041, -0.03), (0, 0.041, -0.01), (0, 0.03, -0.01)",
              "(0, 0.041, -0.01)", "90", "1.00000e-06", 16),
       true},
      {"a cyclic angle of 120 degrees beside a translation that pairs its faces",
       twoConditions("120", "0.06"),
       {{"pre_geom", sector}},
       pairsNothing("1 (Line " + std::to_string(line_of(twoConditions("120", "0.06")(1), "120\n")) +
                        " of file input, card \"* ANGLE(deg) *\": 120)",
                    "no node of the meshes to its image", turnRule),
       true},
      {"a translation off the height beside a rotation that pairs its faces",
       twoConditions("90", "0.05"),
       {{"pre_geom", sector}},
       pairsNothing(shiftPlace("0.05"), "no node of the meshes to its image", shiftRule),
       true},
      {"a translation that ties nodes of the side faces but no facet",
       twoConditions("90", "0.02"),
       {{"pre_geom", sector}},
       pairsNothing(shiftPlace("0.02"),
                    "nodes of the meshes to their images, but no outer facet to the image of an "
                    "outer facet,",
                    shiftRule),
       true},
      {"a cyclic angle of 45 degrees that turns the end and cylinder faces onto themselves",
       [](int processes) {
         return vxtest::periodic_input("2 1 0 0 0.0 0 1\n45\n", vxtest::ring_magnet, processes,
                                       true);
       },
       {{"pre_geom", sector}},
       sameSurface("1 (Line " +
                       std::to_string(line_of(vxtest::periodic_input(
                                                  "2 1 0 0 0.0 0 1\n45\n",
                                                  vxtest::ring_magnet, 1, true),
                                              "45\n")) +
                       " of file input, card \"* ANGLE(deg) *\": 45)",
                   "(0.0173205, 0.01, -0.03), (0.0141421, 0.0141421, -0.03), (0.0141421, "
                   "0.0141421, -0.01), (0.0173205, 0.01, -0.01)",
                   turnRule),
       true},
      {"a translation by one element height along the side faces",
       twoConditions("90", "0.01"),
       {{"pre_geom", sector}},
       sameSurface(shiftPlace("0.01"),
                   "(0, 0.02, -0.01), (0, 0.03, -0.01), (0, 0.03, 0), (0, 0.02, 0)", shiftRule),
       true},
  };
  for (const Case& c : cases) {
    for (const int processes : {1, 2}) {
      SCOPED_TRACE(std::string(c.name) + " on " + std::to_string(processes));
      RunDirectory dir;
      dir.Write("input", c.input(processes));
      std::vector<std::string> copied = {"input"};
      for (const auto& [name, text] : c.files) {
        dir.Write(name, text);
        copied.push_back(name);
      }
      dir.PrepareSiblings(processes, copied);
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      expect_stop_before_matrices(dir, result, c.message, c.everyTerminal || processes == 1);
      EXPECT_FALSE(dir.Exists("magnetic"));
    }
  }
}

}  // namespace
