#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/TestSupport.h"

namespace {

using vxtest::run_program;
using vxtest::RunDirectory;

// The bundled example's cards with the mesh card replaced and the box division's cards
// taken out: the meshes come from files of the foreign format `code`.
std::string foreign_mesh_input(const std::string& meshCard) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  const std::string exampleCard = "\n0 0 1 0 0 0 0 0 0\n";
  const size_t card = input.find(exampleCard);
  EXPECT_NE(card, std::string::npos);
  input.replace(card, exampleCard.size(), "\n" + meshCard + "\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  const size_t to = input.find("* NO_MAT_IDS");
  EXPECT_TRUE(from != std::string::npos && to != std::string::npos);
  input.erase(from, to - from);
  return input;
}

// The lines of the block that starts with `word` in a Noryx file, up to its end line.
std::vector<std::string> block(const std::string& text, const std::string& word) {
  std::istringstream in(text.substr(text.find(word)));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> lines;
  while (std::getline(in, line) && line.find_first_not_of(' ') != line.find("-1"))
    lines.push_back(line);
  return lines;
}

// gmsh's I-DEAS export writes each element's physical group in the column of the
// physical property table (21-30) and leaves the material column (31-40) 0: the group is
// copied there, as a user gives the regions their materials.
std::string ideas_materials_from_groups(const std::string& text) {
  const std::map<int, int> nodes = {{11, 2}, {21, 2}, {22, 3}, {24, 3}, {41, 3}, {42, 6},
                                    {44, 4}, {45, 8}, {91, 3}, {92, 6}, {94, 4}, {95, 8},
                                    {111, 4}, {112, 6}, {113, 15}, {115, 8}, {116, 20},
                                    {118, 10}, {161, 1}};
  std::istringstream in(text);
  std::string out, line, previous;
  bool elements = false;
  while (std::getline(in, line)) {
    if (line == "    -1") {
      elements = false;
    } else if (elements) {
      const int descriptor = std::atoi(line.substr(10, 10).c_str());
      line.replace(30, 10, line.substr(20, 10));
      out += line + "\n";
      const int extra = descriptor == 11 || descriptor == 21 || descriptor == 22 ||
                        descriptor == 24;
      for (int k = 0; k < extra + (nodes.at(descriptor) + 7) / 8; ++k) {
        std::getline(in, line);
        out += line + "\n";
      }
      continue;
    } else if (line == "  2412" && previous == "    -1") {
      elements = true;
    }
    previous = line;
    out += line + "\n";
  }
  return out;
}

// A user's model from gmsh: the example's magnetised cube inside its air box as two
// gmsh volumes (1 the magnet, 2 air: NASTRAN's property is the volume number, ABAQUS's
// element sets Volume1 and Volume2 are numbered in that order, I-DEAS's material the
// group copied), exported with first- or second-order elements (`options`), runs with
// the example's cards (NODE_ORDER 1) to its result files without a warning, and B at
// the centre of the cube is 2/3 T along z.
void expect_gmsh_model_solves(const char* format, const char* file, const char* meshCard,
                              const char* options = "") {
  RunDirectory dir;
  const std::string geo = vxtest::source_path("tests/postfile/meshes/cube_in_air.geo");
  const std::string command = "gmsh -3 " + std::string(options) + " " + geo + " -format " +
                              format + " -o " + dir.File(file) + " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "gmsh (Debian's package gmsh): " << command;
  if (std::string(format) == "unv") dir.Write(file, ideas_materials_from_groups(dir.Read(file)));
  dir.Write("input", foreign_mesh_input(meshCard));
  const auto result = run_program(dir.Dir(), 1, {});
  ASSERT_EQ(result.exitCode, 0) << dir.Read("stderr");
  EXPECT_EQ(dir.Read("stderr"), "");
  EXPECT_TRUE(dir.Exists("pre_geom"));

  int centre = 0;
  for (const std::string& line : block(dir.Read("post_geom"), "GRID")) {
    std::istringstream fields(line);
    int id = 0;
    double x = 1, y = 1, z = 1;
    if (fields >> id >> x >> y >> z && x == 0.0 && y == 0.0 && z == 0.0) centre = id;
  }
  ASSERT_NE(centre, 0) << "no node at the origin";
  double B[4] = {0, 0, 0, 0};
  bool found = false;
  for (const std::string& line : block(dir.Read("magnetic"), "STRE")) {
    std::istringstream fields(line);
    int id = 0;
    if (fields >> id && id == centre)
      found = static_cast<bool>(fields >> B[0] >> B[1] >> B[2] >> B[3]);
  }
  ASSERT_TRUE(found);
  EXPECT_NEAR(B[2], 2.0 / 3.0, 0.05 * 2.0 / 3.0);
  EXPECT_NEAR(B[0], 0.0, 0.02);
  EXPECT_NEAR(B[1], 0.0, 0.02);
}

TEST(ForeignMeshRun, GmshModelSolves) {
  {
    SCOPED_TRACE("NASTRAN bulk data");
    expect_gmsh_model_solves("bdf", "pre_geom.nas", "3 0 1 0 0 0 0 0 0");
  }
  {
    SCOPED_TRACE("ABAQUS input");
    expect_gmsh_model_solves("inp", "pre_geom.inp", "7 0 1 0 0 0 0 0 0");
  }
  // NODE_ORDER 1 reads the corners of second-order elements: their mid-side nodes are
  // the elements' own, and no warning of unused nodes is given.
  for (const char* options : {"", "-order 2"}) {
    SCOPED_TRACE(std::string("I-DEAS universal file ") + options);
    expect_gmsh_model_solves("unv", "pre_geom.ids", "1 0 1 0 0 0 0 0 0", options);
  }
}

// The count of the nodes of an ABAQUS file that none of its *ELEMENT data lines names.
int unused_abaqus_nodes(const std::string& text) {
  std::istringstream in(text);
  std::string line;
  std::map<int, bool> used;
  char block = ' ';
  while (std::getline(in, line)) {
    if (line.empty()) continue;
    if (line[0] == '*') {
      block = line.rfind("*NODE", 0) == 0 ? 'n' : line.rfind("*ELEMENT", 0) == 0 ? 'e' : ' ';
      continue;
    }
    std::istringstream fields(line);
    std::string field;
    bool first = true;
    while (std::getline(fields, field, ',')) {
      const int id = std::atoi(field.c_str());
      if (block == 'n' && first) used.emplace(id, false);
      if (block == 'e' && !first) used[id] = true;
      first = false;
    }
  }
  int unused = 0;
  for (const auto& node : used) unused += node.second ? 0 : 1;
  return unused;
}

// A gmsh model exported as ABAQUS input and cut at a record boundary among its air
// elements reads as a whole file with part of the mesh: the run warns once, on the
// terminal, in "stderr" and in "check", of the nodes that no element uses, on any cut.
TEST(ForeignMeshRun, AGmshAbaqusFileCutAtARecordWarnsOfItsUnusedNodes) {
  RunDirectory made;
  const std::string geo = vxtest::source_path("tests/postfile/meshes/cube_in_air.geo");
  const std::string command = "gmsh -3 " + geo + " -format inp -o " + made.File("whole.inp") +
                              " > /dev/null 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << "gmsh (Debian's package gmsh): " << command;
  const std::string whole = made.Read("whole.inp");
  ASSERT_EQ(unused_abaqus_nodes(whole), 0);
  // The first 3000 records of the air block.
  size_t at = whole.find("*ELEMENT, type=C3D4, ELSET=Volume2");
  ASSERT_NE(at, std::string::npos);
  for (int k = 0; k <= 3000; ++k) at = whole.find('\n', at) + 1;
  const std::string cut = whole.substr(0, at);
  const int unused = unused_abaqus_nodes(cut);
  ASSERT_GT(unused, 0);
  const int nodes = vxtest::count_of(
      whole.substr(whole.find("*NODE"), whole.find("******* E L E M E N T S") - whole.find("*NODE")),
      "\n") - 1;
  const std::string warning = "**** Warning: " + std::to_string(unused) + " of the " +
                              std::to_string(nodes) +
                              " nodes of mesh file pre_geom.inp are used by no element";
  for (const char* card : {"7 0 1 0 0 0 0 0 0", "7 0 2 0 2 0 2 1 1", "7 0 3 0 1 0 0 0 0"}) {
    SCOPED_TRACE(card);
    const int processes = card[4] - '0';
    RunDirectory dir;
    dir.Write("input", foreign_mesh_input(card));
    dir.Write("pre_geom.inp", cut);
    dir.PrepareSiblings(processes, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 120);
    std::string errors;
    for (int p = 0; p < processes; ++p) errors += dir.Read("stderr", p);
    EXPECT_EQ(result.exitCode, 0) << errors;
    EXPECT_EQ(vxtest::count_of(errors, warning), 1) << errors;
    EXPECT_EQ(vxtest::count_of(result.err, warning), 1);
    EXPECT_EQ(vxtest::count_of(dir.Read("check"), warning), 1);
  }
}

// What follows a stop of process 0 in its "stderr": on several processes, process 0
// converts the whole mesh alone and names itself as the process that stopped the job.
std::string stopped_alone(const RunDirectory& dir, int processes) {
  if (processes == 1) return std::string();
  return "**** Process 0 (run directory " + dir.Dir() +
         "/) stopped the job alone: the message above is its own. ****\n";
}

// A file that cannot be converted ends the job with the report of its line and exit code
// 1, also when the other process waits for its domain mesh.
TEST(ForeignMeshRun, FailedConversionReportsTheCardAndEndsTheJob) {
  const std::string bulk =
      "GRID           1             0.0     0.0     0.0\n"
      "CHEXA          1       1       1       2       3       4       5       6+H1\n"
      "+H2             7       8\n";
  const std::string report =
      "**** Error in File pre_geom near data ****\n** CARD ** +H2             7       8\n"
      "Error in line 2 of mesh file pre_geom.nas: the CHEXA card of element 1 goes on to a "
      "continuation line marked \"H1\" (columns 74-80), but the next line, 3, gives \"H2\" in "
      "columns 2-8.\n Job stops.\n";
  for (int processes : {1, 2}) {
    SCOPED_TRACE(processes);
    RunDirectory dir;
    dir.Write("input",
              foreign_mesh_input(processes == 1 ? "3 0 1 0 0 0 0 0 0" : "3 0 2 0 2 0 2 1 1"));
    dir.Write("pre_geom.nas", bulk);
    dir.PrepareSiblings(processes, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 60);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_EQ(dir.Read("stderr"), report + stopped_alone(dir, processes));
  }
}

// The element vectors of the last output set of a FEMAP result file: per vector title
// ("BMAG-elem-3") the values by element id.
std::map<std::string, std::map<int, double>> femap_element_vectors(const std::string& text) {
  std::map<std::string, std::map<int, double>> vectors;
  std::istringstream in(text);
  std::string line;
  std::string title;
  int skip = 0;
  while (std::getline(in, line)) {
    if (line.find("-elem-") != std::string::npos) {
      title = line;
      skip = 5;  // limits, component ids (two lines), entity type, flags
      continue;
    }
    if (title.empty()) continue;
    if (skip > 0) {
      --skip;
      continue;
    }
    if (line.compare(0, 2, "-1") == 0) {
      title.clear();
      continue;
    }
    std::istringstream fields(line);
    int id = 0;
    char comma = 0;
    double value = 0.0;
    if (fields >> id >> comma >> value) vectors[title][id] = value;
  }
  return vectors;
}

// The bundled example writes its mesh and results as FEMAP neutral files; its
// "post_geom", given back as "pre_geom.neu" with INPUT_MESH_FILE 5, gives the same
// element flux density.
TEST(ForeignMeshRun, FemapPostGeometryRunsAgain) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  const std::string postCard = "\n2 1 1 0 0 0 0 0 0\n";
  ASSERT_NE(input.find(postCard), std::string::npos);
  input.replace(input.find(postCard), postCard.size(), "\n5 1 1 0 0 2 0 0 0\n");
  RunDirectory first;
  first.Write("input", input);
  const auto boxRun = run_program(first.Dir(), 1, {});
  ASSERT_EQ(boxRun.exitCode, 0) << first.Read("stderr");
  const std::string geometry = first.Read("post_geom");
  const std::string header = "   -1\n   100\n<NULL>\n4.41,\n   -1\n";
  ASSERT_EQ(geometry.compare(0, header.size(), header), 0) << geometry.substr(0, 200);

  std::string again = foreign_mesh_input("5 0 1 0 0 0 0 0 0");
  again.replace(again.find(postCard), postCard.size(), "\n5 1 1 0 0 2 0 0 0\n");
  RunDirectory second;
  second.Write("input", again);
  second.Write("pre_geom.neu", geometry);
  const auto fileRun = run_program(second.Dir(), 1, {});
  ASSERT_EQ(fileRun.exitCode, 0) << second.Read("stderr");
  EXPECT_EQ(fileRun.out.find("Version: 4.4\n") != std::string::npos, true) << fileRun.out;

  const auto expected = femap_element_vectors(first.Read("magnetic"));
  const auto actual = femap_element_vectors(second.Read("magnetic"));
  ASSERT_EQ(expected.size(), 4u);
  ASSERT_EQ(actual.size(), expected.size());
  for (const auto& [title, values] : expected) {
    const auto& other = actual.at(title);
    ASSERT_EQ(other.size(), values.size()) << title;
    for (const auto& [id, value] : values) {
      // The files hold nine significant digits.
      EXPECT_NEAR(other.at(id), value, 1e-8 * std::fabs(value) + 1e-14) << title << " " << id;
    }
  }
}

}  // namespace

namespace {

// Per entity id the values of the lines of a text block: an id and its numbers.
std::map<int, std::vector<double>> value_lines(const std::vector<std::string>& lines) {
  std::map<int, std::vector<double>> values;
  for (const std::string& line : lines) {
    std::istringstream fields(line);
    int id = 0;
    if (!(fields >> id)) continue;
    std::vector<double>& row = values[id];
    for (double v; fields >> v;) row.push_back(v);
  }
  return values;
}

// The lines of post.hwascii between "$BINDING = <binding>" and the next "$BINDING".
std::vector<std::string> hyperview_block(const std::string& text, const std::string& binding) {
  std::istringstream in(text.substr(text.find("$BINDING = " + binding + "\n")));
  std::string line;
  std::getline(in, line);
  std::vector<std::string> lines;
  while (std::getline(in, line) && line.compare(0, 8, "$BINDING") != 0) lines.push_back(line);
  return lines;
}

// The bundled example as a new user tries HyperView: POST_DATA_FILE 8 writes the bulk
// data "post_geom" and the combined result file "post.hwascii", whose BMAG element lines
// hold the values of the Noryx run (which leaves out all-zero lines) to the written
// precision.
TEST(ForeignMeshRun, TheExampleWritesHyperviewFiles) {
  const std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  const std::string postCard = "\n2 1 1 0 0 0 0 0 0\n";
  ASSERT_NE(input.find(postCard), std::string::npos);
  RunDirectory noryx;
  noryx.Write("input", input);
  ASSERT_EQ(run_program(noryx.Dir(), 1, {}).exitCode, 0) << noryx.Read("stderr");
  RunDirectory hyperview;
  hyperview.Write("input", vxtest::replaced(input, postCard, "\n8 1 1 0 0 0 0 0 0\n"));
  const auto run = run_program(hyperview.Dir(), 1, {});
  ASSERT_EQ(run.exitCode, 0) << hyperview.Read("stderr");
  EXPECT_EQ(hyperview.Read("stderr"), "");

  const std::string geometry = hyperview.Read("post_geom");
  EXPECT_EQ(geometry.compare(0, 11, "BEGIN BULK\n"), 0);
  EXPECT_EQ(geometry.substr(geometry.size() - 8), "ENDDATA\n");
  EXPECT_EQ(vxtest::count_of(geometry, "\nGRID    "), 17 * 17 * 17);
  EXPECT_EQ(vxtest::count_of(geometry, "\nCHEXA   "), 16 * 16 * 16);

  const std::string results = hyperview.Read("post.hwascii");
  const std::string header =
      "ALTAIR ASCII FILE\n$TITLE   = $TITLE = ELECTROMAGNETIC ANALYSIS BY VORIXFIELD\n"
      "$SUBCASE = 1\tSubcase 1\n$BINDING = ELEMENT\n$COLUMN_INFO = ENTITY_ID\n"
      "$RESULT_TYPE = B-elem(v), B-elem-abs(s)\n$TIME =    1.000e+00\n";
  ASSERT_EQ(results.compare(0, header.size(), header), 0) << results.substr(0, 400);
  const auto expected = value_lines(block(noryx.Read("magnetic"), "EVAL"));
  const auto actual = value_lines(hyperview_block(results, "ELEMENT"));
  ASSERT_EQ(actual.size(), 16u * 16u * 16u);
  for (const auto& [id, values] : actual) {
    ASSERT_EQ(values.size(), 4u) << id;
    const auto found = expected.find(id);
    for (size_t k = 0; k < values.size(); ++k) {
      EXPECT_EQ(values[k], found == expected.end() ? 0.0 : found->second[k]) << id;
    }
  }
  EXPECT_EQ(value_lines(hyperview_block(results, "NODE")).size(), 17u * 17u * 17u);
}

}  // namespace

namespace {

// The bundled example as a new user tries the I-DEAS (1), Pelto (4) and Mirvo (6)
// formats: the mesh and the switched flux density go through each type, and a second run
// of the same input writes the same files (the Pelto header's date and time masked).
TEST(ForeignMeshRun, TheExampleWritesIdeasPeltoAndMirvoFilesAgainAlike) {
  const std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  const std::string postCard = "\n2 1 1 0 0 0 0 0 0\n";
  struct Format {
    int code;
    std::vector<std::string> files;
    std::vector<std::string> pieces;  // in the result file (the last of files)
  };
  const Format formats[] = {
      {1, {"post_geom", "magnetic"}, {"         1         6\n  1.14066e-04  1.14066e-04"}},
      {4, {"post_geom", "magnetic"}, {"95       3 ELEMENT - BX, BY, BZ, |B|\n", "\n93       4 "}},
      {6, {"post_geom", "post.mvo"}, {"B-X             11", "B-SQR           10", "\n!"}},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.code);
    std::vector<std::string> texts[2];
    for (auto& run : texts) {
      RunDirectory dir;
      dir.Write("input", vxtest::replaced(input, postCard,
                                          "\n" + std::to_string(f.code) + " 1 1 0 0 0 0 0 0\n"));
      const auto result = run_program(dir.Dir(), 1, {});
      ASSERT_EQ(result.exitCode, 0) << dir.Read("stderr");
      EXPECT_EQ(dir.Read("stderr"), "");
      for (const std::string& name : f.files) {
        std::string text = dir.Read(name);
        const size_t date = text.find("DATE");
        if (f.code == 4 && date != std::string::npos) text.replace(date, 26, "DATE<masked>");
        run.push_back(text);
      }
    }
    ASSERT_EQ(texts[0].size(), f.files.size());
    EXPECT_EQ(texts[0], texts[1]);
    for (const std::string& piece : f.pieces) {
      EXPECT_NE(texts[0].back().find(piece), std::string::npos) << piece;
    }
  }
}

}  // namespace

namespace {

// The bundled example's mesh as the system writes it in three foreign formats, cut off
// after a whole record before the marker that closes its element block (NASTRAN: half
// its CHEXA cards, then no ENDDATA), given back as the run's mesh: the run stops naming
// the file and the last record read (NASTRAN: and its line), where it solved on part of
// the mesh before.
TEST(ForeignMeshRun, AMeshFileCutOffAtARecordBoundaryStops) {
  const std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  const std::string postCard = "\n2 1 1 0 0 0 0 0 0\n";
  struct Format {
    int postCode;
    const char* meshCard;
    const char* file;
    const char* marker;
  };
  const Format formats[] = {
      {8, "3 0 1 0 0 0 0 0 0", "pre_geom.nas", "ENDDATA"},
      {1, "1 0 1 0 0 0 0 0 0", "pre_geom.ids", "the delimiter \"    -1\" that closes a dataset"},
      {5, "5 0 1 0 0 0 0 0 0", "pre_geom.neu", "the delimiter \"   -1\" that closes its block 404"},
  };
  for (const Format& f : formats) {
    SCOPED_TRACE(f.file);
    RunDirectory writer;
    writer.Write("input", vxtest::replaced(input, postCard,
                                           "\n" + std::to_string(f.postCode) + " 1 1 0 0 0 0 0 0\n"));
    ASSERT_EQ(run_program(writer.Dir(), 1, {}).exitCode, 0) << writer.Read("stderr");
    const std::string geometry = writer.Read("post_geom");
    size_t cut = std::string::npos;
    if (f.postCode == 8) {
      size_t at = geometry.find("\nCHEXA");
      for (int k = 0; k < 16 * 16 * 16 / 2 && at != std::string::npos; ++k) {
        at = geometry.find("\nCHEXA", at + 1);
      }
      cut = at;
    } else {
      const size_t block = geometry.find(f.postCode == 1 ? "\n  2412\n" : "\n   404\n");
      ASSERT_NE(block, std::string::npos);
      cut = geometry.find(f.postCode == 1 ? "\n    -1\n" : "\n   -1\n", block + 1);
    }
    ASSERT_NE(cut, std::string::npos);
    const std::string kept = geometry.substr(0, cut + 1);
    const size_t lastLine = kept.rfind('\n', kept.size() - 2) + 1;
    // The NASTRAN and I-DEAS stops name the line the file ends with.
    const std::string line = "Error in line " + std::to_string(vxtest::count_of(kept, "\n")) +
                             " of mesh file " + f.file;
    const std::string ends =
        f.postCode == 1   ? line + ": the file ends with this line, without "
        : f.postCode == 8 ? line + ": the file ends without "
                          : std::string("Error in mesh file ") + f.file + ": the file ends without ";
    const std::string message =
        ends + f.marker + "; the last record read is\n" + kept.substr(lastLine) + " Job stops.\n";
    for (const int processes : {1, 2}) {
      SCOPED_TRACE(processes);
      RunDirectory dir;
      dir.Write("input", foreign_mesh_input(processes == 1
                                                ? f.meshCard
                                                : std::string(1, f.meshCard[0]) +
                                                      " 0 2 0 2 0 2 1 1"));
      dir.Write(f.file, kept);
      dir.PrepareSiblings(processes, {"input"});
      const auto result = run_program(dir.Dir(), processes, {}, 60);
      EXPECT_EQ(result.exitCode, 1) << result.err;
      EXPECT_EQ(dir.Read("stderr"), message + stopped_alone(dir, processes));
      EXPECT_NE(dir.Read("check").find(message), std::string::npos);
      EXPECT_FALSE(dir.Exists("magnetic"));
    }
  }
}

}  // namespace
