#include <gtest/gtest.h>

#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "box_meshes.h"
#include "support/TestSupport.h"

// Files that a run cannot write as it means to: a disk that refuses the writes (full,
// or a file standing for /dev/full), a file-size limit, and a two-dimensional model
// whose mesh file is missing or bad. The run stops naming the file and the reason on
// one and on two processes, never ends with code 0 over a cut-short file, and leaves
// the files it would have read as they were.
namespace {

using vxtest::count_of;
using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;
using vxtest::RunResult;

// The bundled example on `processes` blocks of its box.
std::string example_on(int processes) {
  std::string input = vxtest::example();
  if (processes > 1) vxtest::divide_example_box(input, processes);
  return input;
}

// The run stopped with code 1, its message in the "stderr" of the process that stopped
// and on the terminal.
void expect_stop(const RunDirectory& dir, const RunResult& result, int process,
                 const std::string& message, int processes = 1) {
  EXPECT_EQ(result.exitCode, 1) << result.err;
  EXPECT_EQ(count_of(dir.Read("stderr", process), message), 1) << dir.Read("stderr", process);
  EXPECT_GE(count_of(result.err, message), 1) << result.err;
  // The other processes' "stderr" say why the job ended too.
  for (int p = 0; p < processes; ++p) {
    EXPECT_EQ(count_of(dir.Read("stderr", p), message), 1) << p << ": " << dir.Read("stderr", p);
  }
}

// A planar section in the x-y plane of n x n square cells of 10 mm (quadrilaterals of
// code 204), the middle ones the magnet (material 1), the others air (material 2); with
// `badProperty` the first cell has the property -3, which no material has.
std::string section_mesh(int n, bool badProperty = false) {
  std::ostringstream text;
  text << "GRID\n";
  for (int j = 0; j <= n; ++j) {
    for (int i = 0; i <= n; ++i) {
      text << j * (n + 1) + i + 1 << " " << 0.01 * i << " " << 0.01 * j << " 0\n";
    }
  }
  text << "      -1\nCONC\n";
  const auto middle = [n](int i) { return 2 * i + 1 >= n - 1 && 2 * i + 1 <= n + 1; };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      const int a = j * (n + 1) + i + 1;
      const int material = badProperty && i + j == 0 ? -3 : middle(i) && middle(j) ? 1 : 2;
      text << j * n + i + 1 << " 204 " << material << " " << a << " " << a + 1 << " "
           << a + n + 2 << " " << a + n + 1 << "\n";
    }
  }
  text << "      -1\n";
  return text.str();
}

// The bundled example's cards reading the mesh in the format `code` (INPUT_MESH_FILE)
// in place of the box division, on `processes` METIS domains; `geometry` replaces the
// GEOMETRY card's line when given.
std::string mesh_file_input(int code, int processes, const char* geometry = nullptr) {
  const std::string mesh = std::to_string(code) + " 0 " + std::to_string(processes) +
                           (processes > 1 ? " 0 1" : " 0 0") + " 0 0 0 0";
  std::string input = vxtest::example_with({{"\n0 0 1 0 0 0 0 0 0\n", "\n" + mesh + "\n"}});
  if (geometry) replace_once(input, "NO_LAYERS *\n0 0.0 0\n", geometry);
  const size_t box = input.find("* ELEMENT_TYPE");
  input.erase(box, input.find("* NO_MAT_IDS") - box);
  return input;
}

// The bundled example's cards with the section extruded by GEOMETRY 1 (DELTA_Z 10 mm)
// in place of the box division, on `processes` METIS domains.
std::string section_input(int processes) {
  return mesh_file_input(2, processes, "NO_LAYERS *\n1 0.01 0\n");
}

// GEOMETRY 1 reads the section from "pre_geom2D" and writes the extruded mesh to
// "pre_geom": a section given as "pre_geom" alone, where it once was emptied by the
// stop, and a section file that the reader refuses leave "pre_geom" byte for byte as
// it was, and the stop names the file the run wants. The section under its name runs
// and writes the extruded mesh there: 49 nodes in each of two layers (ids from 1001 in
// the second) and a hexahedron (308) per cell.
TEST(FileWriteFailureRun, AGeometryOneRunLeavesTheMeshFileItWouldWriteAsItWas) {
  const std::string own = section_mesh(6);
  struct Case {
    const char* name;
    int processes;
    const char* section;  // "pre_geom2D", when given
    std::string message;  // of the stop; "" for a run that goes through
  };
  const std::string missing =
      "file pre_geom2D cannot be opened: No such file or directory: with GEOMETRY 1 the run "
      "reads the two-dimensional mesh from pre_geom2D and writes the three-dimensional mesh "
      "made of it to pre_geom **** \n";
  const std::string refused =
      "Error in line 53 of mesh file pre_geom2D: element 1 has the negative property number -3";
  const std::string bad = section_mesh(6, true);
  const std::vector<Case> cases = {
      {"the section as pre_geom", 1, nullptr, missing},
      {"the section as pre_geom, 2 processes", 2, nullptr, missing},
      {"a section with a negative property", 1, bad.c_str(), refused},
      {"a section with a negative property, 2 processes", 2, bad.c_str(), refused},
      {"the section as pre_geom2D", 1, own.c_str(), ""},
      {"the section as pre_geom2D, 2 processes", 2, own.c_str(), ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    dir.Write("input", section_input(c.processes));
    dir.Write("pre_geom", own);
    if (c.section) dir.Write("pre_geom2D", c.section);
    dir.PrepareSiblings(c.processes, {"input"});
    const RunResult result = run_program(dir.Dir(), c.processes, {}, 60);
    if (!c.message.empty()) {
      EXPECT_EQ(result.exitCode, 1) << result.err;
      EXPECT_EQ(count_of(dir.Read("stderr"), c.message), 1) << dir.Read("stderr");
      EXPECT_EQ(dir.Read("pre_geom"), own);
      continue;
    }
    ASSERT_EQ(result.exitCode, 0) << dir.Read("stderr");
    const std::string mesh = dir.Read("pre_geom");
    EXPECT_EQ(count_of(mesh, " 308 "), 36);
    EXPECT_NE(mesh.find("\n    1049 "), std::string::npos) << mesh.substr(0, 400);
  }
}

// The corners of the unit cube, ids 1 to 8, in the layout of `format` ("%8d%13.6f..."
// for Mirvo, NASTRAN's GRID card, ABAQUS's "id, x, y, z").
std::string cube_corners(const char* format) {
  std::string text;
  for (int k = 0; k < 8; ++k) {
    char line[96];
    std::snprintf(line, sizeof line, format, k + 1, 1.0 * (k & 1), 1.0 * (k >> 1 & 1),
                  1.0 * (k >> 2));
    text += line;
  }
  return text;
}

// A foreign mesh that the conversion refuses, at an element of a kind it does not take,
// at a continuation line that breaks off, at an end without the file's closing marker,
// at an element record with another count of node ids than its type takes or at an id
// that is no whole number, stops the run naming the file, the line and the fault, and
// leaves the user's own "pre_geom" byte for byte as it was, with nothing of the
// conversion beside it, on one and on two processes (where process 0 converts and the
// other waits). A file that converts takes the place of "pre_geom".
TEST(FileWriteFailureRun, AForeignMeshThatIsRefusedLeavesTheNativeMeshAsItWas) {
  const std::string own = section_mesh(4);
  const std::string abaqus = "** the cube\n*NODE\n" + cube_corners("%d, %.1f, %.1f, %.1f\n") +
                             "*ELEMENT, TYPE=C3D5, ELSET=MAGNET\n1, 1, 2, 4, 3, 5\n";
  // The cube's hexahedron in ABAQUS input: its record at line 12.
  const std::string abaqusHexa = vxtest::replaced(
      vxtest::replaced(abaqus, "C3D5", "C3D8"), "1, 1, 2, 4, 3, 5\n", "1, 1, 2, 4, 3, 5, 6, 8, 7\n");
  std::string mirvo = "the cube";
  mirvo.resize(76, ' ');
  mirvo += "EXPA\n       8       1\n" + cube_corners("%8d%13.6f%13.6f%13.6f\n") +
           "       1    3070       1\n       1       2       4       3       5       6       8"
           "       7\n";
  const std::string grid = cube_corners("GRID    %8d        %8.1f%8.1f%8.1f\n");
  const std::string hexa =
      "CHEXA          1       1       1       2       4       3       5       6+H1\n";
  const std::string bulk = "BEGIN BULK\n" + grid + hexa + "+H1            8       7\n";
  // The cube's hexahedron in each format: its record (Mirvo, I-DEAS) or its card (NASTRAN)
  // at line 11, 22 and 10, its node ids at line 12 and 23, in Pelto over lines 14 and 15.
  std::string mirvoHexa = mirvo.substr(0, mirvo.find("    3070")) + "    3080" +
                          mirvo.substr(mirvo.find("    3070") + 8);
  const std::string mirvoIds = "       1       2       4       3       5       6       8       7";
  std::string ideas = "    -1\n  2411\n";
  for (int k = 0; k < 8; ++k) {
    char record[120];
    std::snprintf(record, sizeof record, "%10d%10d%10d%10d\n%25.16E%25.16E%25.16E\n", k + 1, 1, 1,
                  11, 1.0 * (k & 1), 1.0 * (k >> 1 & 1), 1.0 * (k >> 2));
    ideas += record;
  }
  const std::string ideasIds =
      "         1         2         4         3         5         6         8         7";
  ideas +=
      "    -1\n    -1\n  2412\n         1       115         1         1         7         8\n" +
      ideasIds + "\n    -1\n";
  std::string pelto = " 1\nthe cube\n12\n";
  for (int k = 0; k < 8; ++k) {
    char node[100];
    std::snprintf(node, sizeof node, "  %8d%31s%13.5E%13.5E%13.5E\n", k + 1, "", 1.0 * (k & 1),
                  1.0 * (k >> 1 & 1), 1.0 * (k >> 2));
    pelto += node;
  }
  pelto +=
      "-1\n13\n         1   308               1       1       2       4       3       5"
      "       6\n               8       7\n-1\n";
  const std::string tetra = "CTETRA         1       1       1       2       4       5";
  struct Case {
    const char* name;
    int code;  // INPUT_MESH_FILE
    const char* file;
    std::string text;
    int processes;
    std::string message;  // a piece of the stop; "" for a file that converts
  };
  const std::string typeRefused = "its *ELEMENT block of TYPE=C3D5 holds solid elements of a type";
  const std::string codeRefused = "has the Mirvo element code 3070, which is not converted";
  const std::string unended =
      "Error in line 11 of mesh file pre_geom.nas: the file ends without ENDDATA; the last "
      "record read is\n+H1            8       7\n";
  const std::string broken =
      "**** Error in File pre_geom near data ****\n** CARD ** +H2            8       7\n"
      "Error in line 10 of mesh file pre_geom.nas: the CHEXA card of element 1 goes on to a "
      "continuation line marked \"H1\" (columns 74-80), but the next line, 11, gives \"H2\" in "
      "columns 2-8.\n";
  const std::vector<Case> cases = {
      {"ABAQUS C3D5", 7, "pre_geom.inp", abaqus, 1, typeRefused},
      {"ABAQUS C3D5, 2 processes", 7, "pre_geom.inp", abaqus, 2, typeRefused},
      {"ABAQUS cut inside its last id", 7, "pre_geom.inp",
       abaqusHexa.substr(0, abaqusHexa.size() - 1), 1,
       "Error in line 12 of mesh file pre_geom.inp: the file ends inside this line, which has no "
       "line end: the file is cut short, and the last number of the line may be cut too.\n"},
      {"ABAQUS node id 2^32 + 3, 2 processes", 7, "pre_geom.inp",
       vxtest::replaced(abaqusHexa, ", 3, 5,", ", 4294967299, 5,"), 2,
       "Error in line 12 of mesh file pre_geom.inp: the node id 4 of element 1 of TYPE=C3D8 is "
       "4294967299, above the largest id this program reads, 2147483647.\n"},
      {"ABAQUS element id 0", 7, "pre_geom.inp", vxtest::replaced(abaqusHexa, "\n1, 1,", "\n0, 1,"),
       1,
       "Error in line 12 of mesh file pre_geom.inp: the element id is 0, which is no element id: "
       "element ids are whole numbers from 1.\n"},
      {"ABAQUS that converts", 7, "pre_geom.inp", abaqusHexa, 1, ""},
      {"Mirvo 3070", 6, "pre_geom.mvo", mirvo, 1, codeRefused},
      {"Mirvo 3070, 2 processes", 6, "pre_geom.mvo", mirvo, 2, codeRefused},
      {"NASTRAN without ENDDATA", 3, "pre_geom.nas", bulk, 1, unended},
      {"NASTRAN without ENDDATA, 2 processes", 3, "pre_geom.nas", bulk, 2, unended},
      {"NASTRAN broken continuation", 3, "pre_geom.nas",
       "BEGIN BULK\n" + grid + hexa + "+H2            8       7\nENDDATA\n", 1, broken},
      {"NASTRAN that converts", 3, "pre_geom.nas", bulk + "ENDDATA\n", 1, ""},
      {"NASTRAN element id -1", 3, "pre_geom.nas",
       vxtest::replaced(bulk, "CHEXA          1", "CHEXA         -1") + "ENDDATA\n", 1,
       "Error in line 10 of mesh file pre_geom.nas: the element id of the CHEXA card in columns "
       "9-16 is -1, which is no element id: element ids are whole numbers from 1.\n"},
      {"NASTRAN grid id 0 on a continuation line, 2 processes", 3, "pre_geom.nas",
       vxtest::replaced(bulk, "8       7\n", "8       0\n") + "ENDDATA\n", 2,
       "Error in line 11 of mesh file pre_geom.nas: the grid id 8 of the CHEXA card of element 1 "
       "in columns 17-24 is 0, which is no grid id: grid ids are whole numbers from 1.\n"},
      {"Mirvo 3080 with 9 node ids", 6, "pre_geom.mvo",
       vxtest::replaced(mirvoHexa, mirvoIds, mirvoIds + "       9"), 1,
       "Error in line 12 of mesh file pre_geom.mvo: element 1 has the Mirvo element code 3080, "
       "which takes 8 node ids (8 on this line), but the line gives 9.\n"},
      {"Mirvo 3080 with 7 node ids, 2 processes", 6, "pre_geom.mvo",
       vxtest::replaced(mirvoHexa, mirvoIds, mirvoIds.substr(0, 56)), 2,
       "Error in line 12 of mesh file pre_geom.mvo: element 1 has the Mirvo element code 3080, "
       "which takes 8 node ids (8 on this line), but the line gives 7.\n"},
      {"Mirvo node id with a letter", 6, "pre_geom.mvo",
       vxtest::replaced(mirvoHexa, "       4       3", "      4x       3"), 1,
       "Error in line 12 of mesh file pre_geom.mvo: the node id 3 of element 1 in columns 17-24 "
       "is \"4x\", which is no whole number.\n"},
      {"Mirvo cut inside its last record", 6, "pre_geom.mvo",
       mirvoHexa.substr(0, mirvoHexa.size() - 17), 1,
       "Error in line 12 of mesh file pre_geom.mvo: the file ends inside this line, which has no "
       "line end: the file is cut short, and the last number of the line may be cut too.\n"},
      {"Mirvo cut inside its last id, 2 processes", 6, "pre_geom.mvo",
       mirvoHexa.substr(0, mirvoHexa.size() - 2), 2,
       "Error in line 12 of mesh file pre_geom.mvo: the file ends inside this line"},
      {"Mirvo code -3080", 6, "pre_geom.mvo",
       vxtest::replaced(mirvoHexa, "    3080", "   -3080"), 1,
       "Error in line 11 of mesh file pre_geom.mvo: element 1 has the Mirvo element code -3080 "
       "in columns 9-16, which is no element code"},
      {"I-DEAS element id -13070, 2 processes", 1, "pre_geom.ids",
       vxtest::replaced(ideas, "         1       115", "    -13070       115"), 2,
       "Error in line 22 of mesh file pre_geom.ids: the element id in columns 1-10 is -13070, "
       "which is no element id: element ids are whole numbers from 1.\n"},
      {"I-DEAS node id 2^32 + 4", 1, "pre_geom.ids",
       vxtest::replaced(ideas, "         4         3", "4294967300         3"), 1,
       "Error in line 23 of mesh file pre_geom.ids: the node id 3 of element 1 in columns 21-30 "
       "is 4294967300, above the largest id this program reads, 2147483647.\n"},
      {"Pelto cut inside its last record", 4, "pre_geom.pto",
       pelto.substr(0, pelto.rfind("       7\n-1\n") + 8), 1,
       "Error in line 15 of mesh file pre_geom.pto: the file ends with this line, without the -1 "
       "line that closes its element block"},
      {"I-DEAS 115 with 9 node ids", 1, "pre_geom.ids",
       vxtest::replaced(ideas, ideasIds, ideasIds + "         9"), 1,
       "Error in line 23 of mesh file pre_geom.ids: element 1 has the FE descriptor 115, which "
       "takes 8 node ids (8 on this line), but the line gives 9.\n"},
      {"I-DEAS node id with a letter", 1, "pre_geom.ids",
       vxtest::replaced(ideas, "         4         3", "        4x         3"), 1,
       "Error in line 23 of mesh file pre_geom.ids: the node id 3 of element 1 in columns 21-30 "
       "is \"4x\", which is no whole number.\n"},
      {"NASTRAN CTETRA with 3 grid ids", 3, "pre_geom.nas",
       "BEGIN BULK\n" + grid + tetra.substr(0, tetra.size() - 8) + "\nENDDATA\n", 1,
       "Error in line 10 of mesh file pre_geom.nas: the CTETRA card of element 1 gives 3 grid "
       "ids, where it takes 4 to 10.\n"},
      {"NASTRAN CHEXA with 4 grid ids and no continuation", 3, "pre_geom.nas",
       "BEGIN BULK\n" + grid + "CHEXA " + tetra.substr(6) + "\nENDDATA\n", 1,
       "Error in line 10 of mesh file pre_geom.nas: the CHEXA card of element 1 gives 4 grid "
       "ids, where it takes 8 or 20.\n"},
      {"NASTRAN grid id with a letter", 3, "pre_geom.nas",
       vxtest::replaced(bulk, "       4       3", "      4x       3") + "ENDDATA\n", 1,
       "Error in line 10 of mesh file pre_geom.nas: the grid id 3 of the CHEXA card of element 1 "
       "in columns 41-48 is \"4x\", which is no whole number.\n"},
      {"Pelto 308 with 9 node ids", 4, "pre_geom.pto",
       vxtest::replaced(pelto, "       8       7\n", "       8       7       9\n"), 1,
       "Error in line 15 of mesh file pre_geom.pto: element 1 of type 308 takes 8 node ids (2 on "
       "this line), but the line gives 3.\n"},
      {"Pelto that converts", 4, "pre_geom.pto", pelto, 1, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    dir.Write("input", mesh_file_input(c.code, c.processes));
    dir.Write("pre_geom", own);
    dir.Write(c.file, c.text);
    dir.PrepareSiblings(c.processes, {"input"});
    const RunResult result = run_program(dir.Dir(), c.processes, {}, 60);
    EXPECT_FALSE(dir.Exists("pre_geom.partial"));
    if (c.message.empty()) {
      EXPECT_NE(dir.Read("pre_geom"), own) << result.err;
      EXPECT_EQ(dir.Read("pre_geom").rfind("GRID ", 0), 0u) << dir.Read("pre_geom");
      continue;
    }
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(count_of(dir.Read("stderr"), c.message), 1) << dir.Read("stderr");
    EXPECT_EQ(dir.Read("pre_geom"), own);
  }
}

// A card file under the name of a mesh file that the run writes in this configuration
// only, the native file of a foreign mesh it converts or the mesh it sweeps from a
// section, would be written over: once the cards are read the run stops, naming the
// card file and the file, on one and on two processes (where process 0 makes the mesh
// and every process says why). A run that makes its mesh by the box division writes no
// mesh file and takes the name. A file whose name only the mesh tells, the METIS mesh
// file of a divided mesh, is refused as the run comes to write it, by process 0 that
// writes it.
TEST(FileWriteFailureRun, ACardFileUnderTheNameOfAMeshFileTheRunWritesIsLeftAsItWas) {
  const std::string grid = cube_corners("GRID    %8d        %8.1f%8.1f%8.1f\n");
  const std::string bulk = "BEGIN BULK\n" + grid +
                           "CHEXA          1       1       1       2       4       3       5"
                           "       6+H1\n+H1            8       7\nENDDATA\n";
  struct Case {
    const char* name;
    std::string input;
    const char* other;  // the further file the run reads, when given
    std::string text;
    int processes;
    const char* cards;  // the card file's name
    enum { runs, atTheCards, atTheWrite } refused;
  };
  const std::vector<Case> cases = {
      {"a NASTRAN mesh converted", mesh_file_input(3, 1), "pre_geom.nas", bulk, 1, "pre_geom",
       Case::atTheCards},
      {"a NASTRAN mesh converted, 2 processes", mesh_file_input(3, 2), "pre_geom.nas", bulk, 2,
       "pre_geom", Case::atTheCards},
      {"a section swept", section_input(1), "pre_geom2D", section_mesh(6), 1, "pre_geom",
       Case::atTheCards},
      {"a section swept, 2 processes", section_input(2), "pre_geom2D", section_mesh(6), 2,
       "pre_geom", Case::atTheCards},
      {"the box division", vxtest::example(), nullptr, "", 1, "pre_geom", Case::runs},
      {"the METIS mesh file", section_input(2), "pre_geom2D", section_mesh(6), 2, "graphfile.0",
       Case::atTheWrite},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    RunDirectory dir;
    dir.Write(c.cards, c.input);
    if (c.other) dir.Write(c.other, c.text);
    dir.PrepareSiblings(c.processes, {c.cards});
    const RunResult result = run_program(dir.Dir(), c.processes, {"-f", c.cards}, 60);
    for (int p = 0; p < c.processes; ++p) EXPECT_EQ(dir.Read(c.cards, p), c.input) << p;
    EXPECT_FALSE(dir.Exists(std::string(c.cards) + ".partial"));
    if (c.refused == Case::runs) {
      EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
      continue;
    }
    const std::string stop = "****  process 0 (run directory " + dir.Dir() + "/): the input file " +
                             c.cards + " is the file " + c.cards +
                             " that the run writes, which would overwrite the input: give the "
                             "input another name **** \n";
    expect_stop(dir, result, 0, stop);
    if (c.refused == Case::atTheWrite) continue;
    for (int p = 1; p < c.processes; ++p) {
      EXPECT_EQ(count_of(dir.Read("stderr", p), stop), 1) << dir.Read("stderr", p);
    }
    EXPECT_EQ(dir.Read("check").find("enter VX_Analysis::Preprocessing"), std::string::npos);
  }
}

// Every file of a run on a disk that refuses its writes, work file, result or
// "output", stops the run where the write is found refused, naming the file and the
// reason: here the file stands for /dev/full, whose every write fails as on a full disk.
// Also on the second of two processes, which ends the job on both and is named in the
// "stderr" of both. A directory in the
// place of a file cannot be opened for writing at all: the stop names the process, its
// run directory, the file and the system's reason.
TEST(FileWriteFailureRun, AFileOnAFullDiskStopsTheRunNamingIt) {
  if (access("/dev/full", W_OK) != 0) GTEST_SKIP() << "no /dev/full";
  struct Case {
    const char* file;
    int processes;
    int process;     // whose file it is
    bool directory;  // a directory in the file's place, else a link to /dev/full
  };
  const std::vector<Case> cases = {
      {"magnetic", 1, 0, false},        {"output", 1, 0, false},
      {"system_matrices", 1, 0, false}, {"mesh_data", 2, 1, false},
      {"system_t_matrix", 2, 1, false}, {"magnetic", 2, 1, false},
      {"post_geom", 2, 0, false},       {"magnetic", 1, 0, true},
      {"magnetic", 2, 1, true},         {"mesh_data", 2, 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.file) + " on " + std::to_string(c.processes) +
                 (c.directory ? ", a directory" : ""));
    RunDirectory dir;
    dir.Write("input", example_on(c.processes));
    dir.PrepareSiblings(c.processes, {"input"});
    const std::string path = dir.File(c.file, c.process);
    if (c.directory) {
      ASSERT_EQ(mkdir(path.c_str(), 0755), 0);
      expect_stop(dir, run_program(dir.Dir(), c.processes, {}, 60), c.process,
                  "****  process " + std::to_string(c.process) + " (run directory " +
                      dir.Dir(c.process) + "/): file " + c.file +
                      " cannot be opened: Is a directory **** \n",
                  c.processes);
      continue;
    }
    ASSERT_EQ(symlink("/dev/full", path.c_str()), 0);
    const std::string whose =
        c.processes > 1 ? " of process " + std::to_string(c.process) : std::string();
    expect_stop(dir, run_program(dir.Dir(), c.processes, {}, 60), c.process,
                "**** File " + std::string(c.file) + whose +
                    " cannot be written: No space left on device (the disk may be full). "
                    "Job stops. ****\n",
                c.processes);
  }
}

// The bundled example's cards reading the mesh from the foreign mesh file of
// INPUT_MESH_FILE `code` in place of the box division.
std::string foreign_mesh_input(int code) {
  std::string input = vxtest::example_with(
      {{"\n0 0 1 0 0 0 0 0 0\n", "\n" + std::to_string(code) + " 0 1 0 0 0 0 0 0\n"}});
  const size_t box = input.find("* ELEMENT_TYPE");
  input.erase(box, input.find("* NO_MAT_IDS") - box);
  return input;
}

// The example's magnet cube (material 1) in its air box (2) as 8 x 8 x 8 hexahedra, whose
// native file takes some 80 KB.
std::string cube_in_air_mesh() {
  const std::vector<double> x = vxtest::axis({-0.16, -0.02, 0.02, 0.16}, {3, 2, 3});
  return vxtest::box_mesh(x, x, x, [](double px, double py, double pz) {
    return px * px < 4e-4 && py * py < 4e-4 && pz * pz < 4e-4 ? 1 : 2;
  });
}

// A file-size limit (ulimit -f) below a file of the run: the write beyond it is refused
// (EFBIG, where the process was once ended by SIGXFSZ with no word) and the run stops
// naming the file. 64 KB stops the first work file, "mesh_data"; 1.5 MB lets it through
// (1.35 MB) and stops "system_matrices" (2.1 MB), which the run writes on a helper
// thread. 48 KB stops the native mesh file that a foreign mesh file (Pelto, Mirvo,
// ABAQUS) is converted into, in the middle of its writing ("pre_geom.partial", put in
// place as "pre_geom" only when whole), where the run once read on from the cut-short
// file; nothing of it is left. MPI keeps to the network on these runs, as its
// shared-memory files would meet the limit first.
TEST(FileWriteFailureRun, AFileSizeLimitStopsTheRunNamingTheFile) {
  const char* const transports = std::getenv("UCX_TLS");
  const std::string kept = transports ? transports : "";
  setenv("UCX_TLS", "self,tcp", 1);
  struct Case {
    long long limit;
    int processes;
    const char* file;
    int meshFile = 0;  // INPUT_MESH_FILE: 0 the box division, else the foreign format
  };
  const std::vector<Case> cases = {
      {64 << 10, 1, "mesh_data"},   {1536 << 10, 1, "system_matrices"},
      {64 << 10, 2, "mesh_data"},
      {48 << 10, 1, "pre_geom.partial", 4},
      {48 << 10, 1, "pre_geom.partial", 6},
      {48 << 10, 1, "pre_geom.partial", 7},
  };
  const std::string native = cube_in_air_mesh();
  const std::map<int, std::pair<const char*, std::string>> foreign = {
      {4, {"pre_geom.pto", vxtest::pelto_mesh(native)}},
      {6, {"pre_geom.mvo", vxtest::mirvo_mesh(native)}},
      {7, {"pre_geom.inp", vxtest::abaqus_mesh(native)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.limit) + " bytes on " + std::to_string(c.processes) +
                 ", mesh file " + std::to_string(c.meshFile));
    RunDirectory dir;
    if (c.meshFile == 0) {
      dir.Write("input", example_on(c.processes));
    } else {
      dir.Write("input", foreign_mesh_input(c.meshFile));
      dir.Write(foreign.at(c.meshFile).first, foreign.at(c.meshFile).second);
    }
    dir.PrepareSiblings(c.processes, {"input"});
    const RunResult result =
        vxtest::run_program_with_file_limit(dir.Dir(), c.processes, {}, c.limit, 60);
    const std::string reason =
        " cannot be written: File too large (the file reached the file-size limit of the "
        "process, as ulimit -f sets it). Job stops. ****\n";
    const std::string whose = c.processes > 1 ? " of process 0" : "";
    expect_stop(dir, result, 0, "**** File " + std::string(c.file) + whose + reason);
    EXPECT_EQ(dir.Read("magnetic"), "");
    if (c.meshFile != 0) {
      EXPECT_FALSE(dir.Exists("pre_geom"));
      EXPECT_FALSE(dir.Exists("pre_geom.partial"));
    }
  }
  if (transports) {
    setenv("UCX_TLS", kept.c_str(), 1);
  } else {
    unsetenv("UCX_TLS");
  }
}

// A run directory on a small file system that fills while the run writes: at 400 KB
// while the work files are written, at 7.2 MB while the results are (the run needs
// 7.5 MB), where the run once ended with code 0 and an empty "magnetic". The stop's
// message reaches "stderr" too, whose room is taken when the run starts. Needs the
// right to mount a file system (root); skipped otherwise.
TEST(FileWriteFailureRun, ADiskThatFillsStopsTheRun) {
  struct Case {
    const char* size;
    int processes;
    const char* file;
  };
  const std::vector<Case> cases = {
      {"400k", 1, "mesh_data"},
      {"7200k", 1, "magnetic"},
      {"400k", 2, "mesh_data"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " on " + std::to_string(c.processes));
    RunDirectory dir;
    dir.PrepareSiblings(c.processes, {});
    const std::string options = std::string("size=") + c.size;
    if (mount("tmpfs", dir.Dir(c.processes - 1).c_str(), "tmpfs", 0, options.c_str()) != 0) {
      GTEST_SKIP() << "a tmpfs cannot be mounted here";
    }
    dir.Write("input", example_on(c.processes));
    dir.PrepareSiblings(c.processes, {"input"});
    const RunResult result = run_program(dir.Dir(), c.processes, {}, 60);
    const std::string whose =
        c.processes > 1 ? " of process " + std::to_string(c.processes - 1) : std::string();
    const std::string message = "**** File " + std::string(c.file) + whose +
                                " cannot be written: No space left on device (the disk may "
                                "be full). Job stops. ****\n";
    expect_stop(dir, result, c.processes - 1, message);
    umount2(dir.Dir(c.processes - 1).c_str(), MNT_DETACH);
  }
}

}  // namespace
