#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "box_meshes.h"
#include "support/TestSupport.h"

namespace {

using vxtest::RunDirectory;

// A magnet cube of 40 mm (material 1) in an air box of 160 mm (material 2): 6 x 6 x 6
// hexahedra. In its native file line 1 is GRID, the 343 node lines follow, the -1 line
// is line 345, CONC line 346, and element e stands at line 346 + e.
std::string cube_mesh() {
  const std::vector<double> x = vxtest::axis({-0.08, -0.02, 0.02, 0.08}, {2, 2, 2});
  return vxtest::box_mesh(x, x, x, [](double px, double py, double pz) {
    return px * px < 4e-4 && py * py < 4e-4 && pz * pz < 4e-4 ? 1 : 2;
  });
}
constexpr int kElements = 216;
int element_line(int element) { return 346 + element; }

// The cube's middle as a section in the x-y plane that GEOMETRY 1 sweeps 40 mm along z:
// 6 x 6 quadrilaterals, the magnet's 2 x 2 in the middle. Line 1 is GRID, the 49 node
// lines follow, the -1 line is line 51, CONC line 52, and facet e stands at line 52 + e.
// The swept mesh holds the 36 hexahedra and the 36 facets.
std::string section_mesh() {
  const std::vector<double> x = vxtest::axis({-0.08, -0.02, 0.02, 0.08}, {2, 2, 2});
  std::string text = "GRID\n";
  char line[160];
  for (int j = 0; j < 7; ++j) {
    for (int i = 0; i < 7; ++i) {
      std::snprintf(line, sizeof line, "%d %.17g %.17g 0\n", 1 + i + 7 * j, x[i], x[j]);
      text += line;
    }
  }
  text += "      -1\nCONC\n";
  for (int j = 0; j < 6; ++j) {
    for (int i = 0; i < 6; ++i) {
      const int a = 1 + i + 7 * j;
      const int material = i >= 2 && i < 4 && j >= 2 && j < 4 ? 1 : 2;
      std::snprintf(line, sizeof line, "%d 204 %d %d %d %d %d\n", 1 + i + 6 * j, material, a,
                    a + 1, a + 8, a + 7);
      text += line;
    }
  }
  return text + "      -1\n";
}
constexpr int kSweptElements = 72;
int facet_line(int facet) { return 52 + facet; }

// The text of line `line` (from 1) of text.
std::string line_of(const std::string& text, int line) {
  size_t at = 0;
  for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
  return text.substr(at, text.find('\n', at) - at);
}

// text with line `line` replaced.
std::string with_line(const std::string& text, int line, const std::string& by) {
  size_t at = 0;
  for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
  return text.substr(0, at) + by + text.substr(text.find('\n', at));
}

// The words of an entry line.
std::vector<std::string> words_of(const std::string& entry) {
  std::vector<std::string> words;
  size_t at = 0;
  while (at < entry.size()) {
    const size_t end = entry.find(' ', at);
    words.push_back(entry.substr(at, end - at));
    at = end == std::string::npos ? entry.size() : end + 1;
  }
  return words;
}

std::string joined(const std::vector<std::string>& words) {
  std::string text;
  for (const std::string& w : words) text += (text.empty() ? "" : " ") + w;
  return text;
}

// The entry with word `word` (from 0: id, code, material, node ids) replaced.
std::string with_word(const std::string& entry, int word, const std::string& by) {
  std::vector<std::string> words = words_of(entry);
  words[static_cast<size_t>(word)] = by;
  return joined(words);
}

// The hexahedron turned inside out: its two faces exchanged.
std::string inverted(const std::string& entry) {
  const std::vector<std::string> words = words_of(entry);
  std::vector<std::string> turned = words;
  for (size_t k = 0; k < 8; ++k) turned[3 + k] = words[3 + (k + 4) % 8];
  return joined(turned);
}

// The cube as a Mirvo file that announces `announced` elements and `nodes` nodes: node
// n stands at line n + 2, and element record e (its line and a line of its ids) begins
// at line 346 + 2 (e - 1).
std::string cube_mirvo(int announced, int nodes = 343) {
  return vxtest::mirvo_mesh(cube_mesh(), nodes, announced);
}

// The nodes (id, x, y, z) and hexahedra (id, material, eight node ids) of the cube.
struct CubeRecords {
  std::vector<std::pair<int, std::vector<double>>> nodes;
  std::vector<std::vector<int>> elements;
};
CubeRecords cube_records() {
  const std::string native = cube_mesh();
  CubeRecords cube;
  for (int n = 2; n <= 344; ++n) {
    int id = 0;
    std::vector<double> p(3);
    std::sscanf(line_of(native, n).c_str(), "%d %lf %lf %lf", &id, &p[0], &p[1], &p[2]);
    cube.nodes.emplace_back(id, p);
  }
  for (int e = 1; e <= kElements; ++e) {
    int v[11] = {};
    std::sscanf(line_of(native, element_line(e)).c_str(), "%d %d %d %d %d %d %d %d %d %d %d", &v[0],
                &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]);
    cube.elements.push_back({v[0], v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9], v[10]});
  }
  return cube;
}

// The cube in a foreign format of INPUT_MESH_FILE: I-DEAS datasets 2411 and 2412 (1),
// NASTRAN small fields (3), Pelto blocks 12 and 13 (4), ABAQUS with the magnet's *ELEMENT
// block (ELSET 1) before the air's (7). Element e is the only record that begins with
// "<e>," (ABAQUS), "CHEXA   <e>" (NASTRAN) or its id in the id columns.
std::string cube_foreign(int meshFile) {
  const CubeRecords cube = cube_records();
  std::string text;
  char line[200];
  const auto add = [&](const char* format, auto... values) {
    std::snprintf(line, sizeof line, format, values...);
    text += line;
  };
  if (meshFile == 1) text += "    -1\n  2411\n";
  if (meshFile == 3) text += "BEGIN BULK\n";
  if (meshFile == 4) text += " 1\nmagnet cube\n12\n";
  if (meshFile == 7) text += "*HEADING\nmagnet cube\n*NODE\n";
  for (const auto& [id, p] : cube.nodes) {
    if (meshFile == 1) add("%10d%10d%10d%10d\n%25.16E%25.16E%25.16E\n", id, 1, 1, 11, p[0], p[1], p[2]);
    if (meshFile == 3) add("GRID    %8d        %8.4f%8.4f%8.4f\n", id, p[0], p[1], p[2]);
    if (meshFile == 4) add("  %8d%31s%13.5E%13.5E%13.5E\n", id, "", p[0], p[1], p[2]);
    if (meshFile == 7) add("%d, %.6f, %.6f, %.6f\n", id, p[0], p[1], p[2]);
  }
  if (meshFile == 1) text += "    -1\n    -1\n  2412\n";
  if (meshFile == 4) text += "-1\n13\n";
  for (const int material : {1, 2}) {
    if (meshFile == 7) text += material == 1 ? "*ELEMENT, TYPE=C3D8, ELSET=MAGNET\n" : "*ELEMENT, TYPE=C3D8, ELSET=AIR\n";
    for (const std::vector<int>& v : cube.elements) {
      if (meshFile == 7 && v[1] != material) continue;
      if (meshFile != 7 && material == 2) break;
      if (meshFile == 1) {
        add("%10d%10d%10d%10d%10d%10d\n", v[0], 115, 1, v[1], 7, 8);
        add("%10d%10d%10d%10d%10d%10d%10d%10d\n", v[2], v[3], v[4], v[5], v[6], v[7], v[8], v[9]);
      }
      if (meshFile == 3) {
        add("CHEXA   %8d%8d%8d%8d%8d%8d%8d%8d\n+       %8d%8d\n", v[0], v[1], v[2], v[3], v[4],
            v[5], v[6], v[7], v[8], v[9]);
      }
      if (meshFile == 4) {
        add("  %8d%6d%8s%8d%8d%8d%8d%8d%8d%8d\n%8s%8d%8d\n", v[0], 308, "", v[1], v[2], v[3],
            v[4], v[5], v[6], v[7], "", v[8], v[9]);
      }
      if (meshFile == 7) {
        add("%d, %d, %d, %d, %d, %d, %d, %d, %d\n", v[0], v[2], v[3], v[4], v[5], v[6], v[7],
            v[8], v[9]);
      }
    }
  }
  if (meshFile == 1) text += "    -1\n";
  if (meshFile == 3) text += "ENDDATA\n";
  if (meshFile == 4) text += "-1\n";
  return text;
}

// The first line (from 1) of text after the text `after` that begins with `start`.
int line_starting(const std::string& text, const std::string& start,
                  const std::string& after = "") {
  const size_t at = text.find("\n" + start, text.find(after));
  EXPECT_NE(at, std::string::npos) << start;
  return static_cast<int>(std::count(text.begin(), text.begin() + static_cast<long>(at) + 1, '\n')) + 1;
}

// text with its line `line` (from 1) cut to its first `keep` characters and the rest of
// the file left off.
std::string cut_in_line(const std::string& text, int line, size_t keep) {
  size_t at = 0;
  for (int n = 1; n < line; ++n) at = text.find('\n', at) + 1;
  return text.substr(0, at + keep);
}

// The bundled example's cards reading the mesh from a file (INPUT_MESH_FILE 2, or 6 for
// Mirvo) on `processes` domains cut by METIS (method 1) or into blocks along x (method
// 2), each element split `refine` times; with GEOMETRY 1 the file is a section swept
// 40 mm along z, its magnet magnetised along y, in the section's plane.
std::string input_for(int meshFile, int processes, int refine = 0, int method = 1,
                      int geometry = 0) {
  std::string input = vxtest::example();
  if (geometry == 1) {
    vxtest::replace_once(input, "NO_LAYERS *\n0 0.0 0\n", "NO_LAYERS *\n1 0.04 0\n");
    vxtest::replace_once(input, "* MZ *\n1 0 0 0 1.0\n", "* MZ *\n1 0 0 1.0 0\n");
  }
  const int blocks = method == 2 ? processes : 0;
  vxtest::replace_once(input, "\n0 0 1 0 0 0 0 0 0\n",
                       "\n" + std::to_string(meshFile) + " 0 " + std::to_string(processes) + " 0 " +
                           std::to_string(processes > 1 ? method : 0) + " " +
                           std::to_string(refine) + " " + std::to_string(blocks) + " " +
                           (blocks ? "1 1" : "0 0") + "\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  input.erase(from, input.find("* NO_MAT_IDS") - from);
  return input;
}

// The cube with its corner element 1 left out: node 1 is used by no element.
std::string cube_without_its_corner_element() {
  const std::string cube = cube_mesh();
  const size_t at = cube.find("\n1 308 ") + 1;
  return cube.substr(0, at) + cube.substr(cube.find('\n', at) + 1);
}

// The warning of a mesh file with nodes that no element uses.
std::string unused_nodes_warning(int unused, int nodes, const std::string& file) {
  return "**** Warning: " + std::to_string(unused) + " of the " + std::to_string(nodes) +
         " nodes of mesh file " + file +
         " are used by no element: the elements that held them may be missing (a file cut "
         "short, or elements of a kind that is not read), and the field is solved without "
         "them. ****\n";
}

struct Case {
  const char* what;
  int meshFile;  // INPUT_MESH_FILE: 2 native, or a foreign format
  std::string mesh;
  int processes;
  int exitCode;
  // Each in "stderr" of some process; for a run that goes through, the whole of the
  // processes' "stderr" put together.
  std::vector<std::string> messages;
  int refine = 0;
  int method = 1;  // the cut of several domains: 1 METIS, 2 blocks along x
  int elements = kElements;
  int geometry = 0;  // 1: the mesh is the section "pre_geom2D" (section_mesh)
};

// The extension of the mesh file of INPUT_MESH_FILE (2: the native file, none).
const char* foreign_extension(int meshFile) {
  switch (meshFile) {
    case 1:
      return ".ids";
    case 3:
      return ".nas";
    case 4:
      return ".pto";
    case 6:
      return ".mvo";
    case 7:
      return ".inp";
    default:
      return "";
  }
}

// Runs each case in a fresh run directory and checks its exit code, its messages and, for
// a run that goes through, its whole "stderr" and its element count.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(c.processes) + " processes");
    RunDirectory dir;
    const std::string meshName = std::string(c.geometry ? "pre_geom2D" : "pre_geom") +
                                 foreign_extension(c.meshFile);
    dir.Write("input", input_for(c.meshFile, c.processes, c.refine, c.method, c.geometry));
    dir.Write(meshName, c.mesh);
    // The other processes read their copy of the input only: the mesh is process 0's.
    if (c.processes > 1) dir.PrepareSiblings(c.processes, {"input"});
    const auto result = vxtest::run_program(dir.Dir(), c.processes, {});
    std::string stderrTexts;
    for (int p = 0; p < c.processes; ++p) stderrTexts += dir.Read("stderr", p);
    EXPECT_EQ(result.exitCode, c.exitCode) << stderrTexts;
    if (c.exitCode == 0) {
      std::string warnings;
      for (const std::string& message : c.messages) warnings += message;
      EXPECT_EQ(stderrTexts, warnings);
      EXPECT_NE(dir.Read("check").find("Number of elements " + std::to_string(c.elements)),
                std::string::npos);
      continue;
    }
    for (const std::string& message : c.messages) {
      EXPECT_NE(stderrTexts.find(message), std::string::npos) << message << "\n" << stderrTexts;
    }
    EXPECT_FALSE(dir.Exists("magnetic"));
  }
}

// Each mesh file that would lose elements or misread them stops the run naming the file,
// its line and what is wrong; the same meshes mended run to their end, and a mesh with
// nodes that no element uses warns of them once, on any cut.
TEST(MeshReaderStopRun, MeshFilesThatWouldLoseElementsStopNamingTheLine) {
  const std::string cube = cube_mesh();
  const auto entry = [&](int e) { return line_of(cube, element_line(e)); };
  const auto at = [](int e) { return std::to_string(element_line(e)); };
  const std::string cut = cube.substr(0, cube.find("\n", cube.find("\n100 308 ") + 1) + 1);
  const std::string blank = vxtest::replaced(cube, "      -1\nCONC\n", "      -1\n\nCONC\n");
  const std::string misspelt = with_line(cube, 346, "CONK");
  const std::string cornerless = cube_without_its_corner_element();
  const std::string unused = unused_nodes_warning(1, 343, "pre_geom");
  const std::string section = section_mesh();
  const std::string millimetres = vxtest::box_mesh(
      vxtest::axis({-80, -20, 20, 80}, {2, 2, 2}), vxtest::axis({-80, -20, 20, 80}, {2, 2, 2}),
      vxtest::axis({-80, -20, 20, 80}, {2, 2, 2}), [](double px, double py, double pz) {
        return px * px < 400 && py * py < 400 && pz * pz < 400 ? 1 : 2;
      });
  // The Mirvo cube, its line 2 with other counts, and cut after the first line of its last
  // element record.
  const std::string mirvo = cube_mirvo(kElements);
  const auto counted = [&](const char* counts) {
    return vxtest::replaced(mirvo, "     343     216\n", counts);
  };
  const std::string mirvoCut = mirvo.substr(0, mirvo.rfind('\n', mirvo.size() - 2) + 1);

  const std::vector<Case> cases = {
      {"a valid mesh", 2, cube, 1, 0, {}},
      {"a valid mesh on 3 domains", 2, cube, 3, 0, {}},
      {"a valid mesh ending in blank lines", 2, cube + "\n\n", 1, 0, {}},
      {"a Mirvo file with its count", 6, cube_mirvo(kElements), 1, 0, {}},
      {"an unknown element code",
       2,
       with_line(cube, element_line(22), with_word(entry(22), 1, "309")),
       1,
       1,
       {"Error in line " + at(22) +
        " of mesh file pre_geom: element 22 has the code 309, which is no element code of the "
        "mesh file"}},
      {"an element block cut short",
       2,
       cut,
       1,
       1,
       {"Error in mesh file pre_geom: the element block of the CONC line at line 346 ends at the "
        "end of the file, line " +
        at(100) + ", after element 100 without its -1 line"}},
      {"a node block cut short",
       2,
       cube.substr(0, cube.find("\n101 ") + 1),
       1,
       1,
       {"Error in mesh file pre_geom: the node block of the GRID line at line 1 ends at the end "
        "of the file, line 101, without its -1 line"}},
      {"text after a blank line",
       2,
       blank,
       1,
       1,
       {"Error in line 346 of mesh file pre_geom: the line is blank, which ends the mesh file, "
        "but the file goes on at line 347 (CONC)"}},
      {"a second -1 line after the node block",
       2,
       with_line(cube, 345, "      -1\n      -1"),
       1,
       1,
       {"Error in line 346 of mesh file pre_geom: a -1 line stands where a GRID, CONC or UNIT "
        "line is expected (the block before it ended with its -1 line at line 345): it ends no "
        "block"}},
      {"an element block ended too early",
       2,
       with_line(cube, element_line(100), "      -1\n" + entry(100)),
       1,
       1,
       {"Error in line " + std::to_string(element_line(100) + 1) +
        " of mesh file pre_geom: a node line or element entry stands where a GRID, CONC or "
        "UNIT line is expected (the block before it ended with its -1 line at line " +
        at(100) + "): it would be left out"}},
      {"a misspelt element block header",
       2,
       misspelt,
       1,
       1,
       {"Error in line 346 of mesh file pre_geom: the line begins with \"CONK\", which is no "
        "keyword of the mesh file (GRID, CONC, UNIT): the block it heads would be left out"}},
      {"a misspelt element block header on 3 domains",
       2,
       misspelt,
       3,
       1,
       {"Error in line 346 of mesh file pre_geom: the line begins with \"CONK\""}},
      {"an entry with more ids than its code takes",
       2,
       with_line(cube, element_line(22), entry(22) + " 5"),
       1,
       1,
       {"Error in line " + at(22) +
        " of mesh file pre_geom: element 22 has the code 308, which takes 8 node ids, but its "
        "entry goes on with more numbers on line " +
        at(22) + ": they would be left out"}},
      {"a node line with more numbers than it takes",
       2,
       with_line(cube, 50, line_of(cube, 50) + " 0.5"),
       1,
       1,
       {"Error in line 50 of mesh file pre_geom: the line of node 49 holds more numbers than its "
        "id and x, y, z"}},
      {"nodes that no element uses", 2, cornerless, 1, 0, {unused}, 0, 1, kElements - 1},
      {"nodes that no element uses on 3 domains",
       2,
       cornerless,
       3,
       0,
       {unused},
       0,
       1,
       kElements - 1},
      {"nodes that no element uses on 2 blocks",
       2,
       cornerless,
       2,
       0,
       {unused},
       0,
       2,
       kElements - 1},
      {"a mesh in millimetres", 2, "UNIT MM\n" + millimetres, 1, 0, {}},
      // Another unit than MM changes nothing, as stored files rely on, but is warned of.
      {"a UNIT line of another unit",
       2,
       "UNIT UM\n" + cube,
       1,
       0,
       {"**** Warning: line 1 of mesh file pre_geom: the UNIT line names the unit \"UM\", which "
        "changes nothing: only UNIT MM scales the coordinates that follow (to millimetres); "
        "they are read in the unit of the mesh card's UNIT field. ****\n"}},
      {"a UNIT line of another unit further on",
       2,
       with_line(cube, 346, "UNIT ft\nCONC"),
       2,
       0,
       {"**** Warning: line 346 of mesh file pre_geom: the UNIT line names the unit \"ft\", "
        "which changes nothing: only UNIT MM scales the coordinates that follow (to "
        "millimetres); they are read in the unit of the mesh card's UNIT field. ****\n"}},
      {"a section", 2, section, 1, 0, {}, 0, 1, kSweptElements, 1},
      {"a section on 3 domains", 2, section, 3, 0, {}, 0, 1, kSweptElements, 1},
      {"a section with a UNIT line of another unit",
       2,
       "UNIT FT\n" + section,
       3,
       0,
       {"**** Warning: line 1 of mesh file pre_geom2D: the UNIT line names the unit \"FT\", "
        "which changes nothing: only UNIT MM scales the coordinates that follow (to "
        "millimetres); they are read in the unit of the mesh card's UNIT field. ****\n"},
       0,
       1,
       kSweptElements,
       1},
      {"a section with a solid entry",
       2,
       with_line(section, facet_line(14), "14 308 1 16 17 24 23 16 17 24 23"),
       1,
       1,
       {"Error in line " + std::to_string(facet_line(14)) +
        " of mesh file pre_geom2D: element 14 has the code 308 of a solid, but the file holds a "
        "two-dimensional mesh"},
       0,
       1,
       kSweptElements,
       1},
      {"a section facet of property 0, a hole in the swept model",
       2,
       with_line(section, facet_line(14), with_word(line_of(section, facet_line(14)), 2, "0")),
       2,
       1,
       {"Error in line " + std::to_string(facet_line(14)) +
        " of mesh file pre_geom2D: element 14 has the property number 0, which no material "
        "has; its elements of the three-dimensional mesh would be left out, a hole in the "
        "model. Allowed: a property number of 1 or more.\n Job stops.\n"},
       0,
       1,
       kSweptElements,
       1},
      // The refined cells of REFINE 8 are more than the element ids can number.
      {"a refinement beyond the element ids",
       2,
       cube,
       1,
       1,
       {"REFINE 8, Line 33 of file input, card \"* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * "
        "METIS* REFINE * NX * NY *NZ *\": 2 0 1 0 0 8 0 0 0: the refinement makes 3623878656 "
        "solids, 0 facets and 0 lines of the 216, 0 and 0 of the mesh read, more than the "
        "2147483647 element ids the program numbers"},
       8},
      {"a Mirvo file announcing fewer elements",
       6,
       cube_mirvo(200),
       1,
       1,
       {"Error in line 746 of mesh file pre_geom.mvo: the file announces 200 elements on line "
        "2, but element records go on from this line, 216 element records in all"}},
      {"a Mirvo file announcing no elements on 2 processes",
       6,
       cube_mirvo(0),
       2,
       1,
       {"Error in line 346 of mesh file pre_geom.mvo: the file announces 0 elements on line 2, "
        "but element records go on from this line, 216 element records in all"}},
      {"a Mirvo file announcing more elements",
       6,
       cube_mirvo(kElements + 1),
       1,
       1,
       {"Error in line 777 of mesh file pre_geom.mvo: the file announces 217 elements on line "
        "2, but the file ends on this line, 216 element records in all: the file is cut short, "
        "or the count is wrong.\n Job stops.\n"}},
      {"a Mirvo file announcing more elements on 2 processes",
       6,
       cube_mirvo(kElements + 1),
       2,
       1,
       {"Error in line 777 of mesh file pre_geom.mvo: the file announces 217 elements on line "
        "2, but the file ends on this line, 216 element records in all"}},
      {"a Mirvo file cut inside an element record",
       6,
       mirvoCut,
       1,
       1,
       {"Error in line 776 of mesh file pre_geom.mvo: the file ends inside the record of element "
        "216 that begins at line 776: its code 3080 takes 8 node ids, and the file ends after 0 "
        "of them.\n Job stops.\n"}},
      {"a Mirvo file announcing a negative element count on 2 processes",
       6,
       counted("     343    -216\n"),
       2,
       1,
       {"Error in line 2 of mesh file pre_geom.mvo: columns 9-16 hold \"    -216\", which is not "
        "a number of elements. Give the number of element records there.\n Job stops.\n"}},
      {"a Mirvo file announcing fewer nodes",
       6,
       cube_mirvo(kElements, 300),
       1,
       1,
       {"Error in line 303 of mesh file pre_geom.mvo: the file announces 300 nodes on line 2, "
        "but node records go on from this line, 343 node records in all: the records beyond "
        "the count would be read as elements."}},
      {"a Mirvo file announcing more nodes on 3 domains",
       6,
       cube_mirvo(kElements, 400),
       3,
       1,
       {"Error in line 346 of mesh file pre_geom.mvo: the file announces 400 nodes on line 2, "
        "but element records begin on this line, 343 node records in all: the element records "
        "would be read as nodes."}},
      {"a Mirvo file announcing a negative node count",
       6,
       counted("      -5     216\n"),
       1,
       1,
       {"Error in line 2 of mesh file pre_geom.mvo: columns 1-8 hold \"      -5\", which is not "
        "a number of nodes. Give the number of node records there.\n Job stops.\n"}},
      {"a Mirvo file announcing a negative node count on 2 processes",
       6,
       counted("      -5     216\n"),
       2,
       1,
       {"Error in line 2 of mesh file pre_geom.mvo: columns 1-8 hold \"      -5\""}},
  };
  run_cases(cases);
}

// A node coordinate with its exponent cut short is no number, in a mesh as on a card: it
// stops naming the line and the coordinate instead of reading the digits before it.
TEST(MeshReaderStopRun, ACoordinateWithACutExponentStopsNamingTheLine) {
  const std::string cube = cube_mesh();
  const std::string section = section_mesh();
  std::vector<Case> cases;
  for (const char* word : {"1e", "2e+", "0.5e-"}) {
    cases.push_back({word, 2, with_line(cube, 23, with_word(line_of(cube, 23), 2, word)), 1, 1,
                     {"Error in line 23 of mesh file pre_geom: the y of node 22 is no number as "
                      "written"}});
    cases.push_back({word, 2, with_line(section, 23, with_word(line_of(section, 23), 3, word)),
                     2, 1,
                     {"Error in line 23 of mesh file pre_geom2D: the z of node 22 is no number "
                      "as written"},
                     0, 1, kSweptElements, 1});
  }
  run_cases(cases);
}

// Each foreign mesh file whose records its converter cannot read stops the run naming the
// user's file, the line and what is wrong, where the run went on without the element or
// the native reader named the converted "pre_geom"; an element card that NASTRAN's
// converter does not take is warned of with its line. The same files whole run.
TEST(MeshReaderStopRun, ForeignRecordsThatWouldBeLostStopNamingTheLine) {
  const std::string ideas = cube_foreign(1);
  const std::string nastran = cube_foreign(3);
  const std::string pelto = cube_foreign(4);
  const std::string abaqus = cube_foreign(7);
  const auto error = [](int line, const char* file) {
    return "Error in line " + std::to_string(line) + " of mesh file " + file + ": ";
  };
  // Pelto: the record of element 22, and the lines of element 100 and node 97.
  const int pelto22 = line_starting(pelto, "        22   308");
  const int pelto100 = line_starting(pelto, "       100   308");
  const int peltoNode97 = line_starting(pelto, "        97 ");
  const std::string peltoWhole = pelto.substr(0, pelto.rfind("-1\n"));
  // ABAQUS: the line of element 22, and its text.
  const int abaqus22 = line_starting(abaqus, "22, ", "*ELEMENT");
  const std::string line22 = line_of(abaqus, abaqus22);
  const std::string inAll = abaqus + "*ELSET, ELSET=ALL, GENERATE\n1, 216, 1\n";
  // I-DEAS: the record of element 22, and the first line of node 50's.
  const int ideas22 = line_starting(ideas, "        22       115");
  const int ideasNode50 = line_starting(ideas, "        50         1");
  const int nastran100 = line_starting(nastran, "CHEXA        100");

  const std::vector<Case> cases = {
      {"a Pelto file", 4, pelto, 1, 0, {}},
      {"a Pelto file on 3 domains", 4, pelto, 3, 0, {}},
      {"a Pelto element of an unknown type",
       4,
       vxtest::replaced(pelto, "        22   308", "        22   999"),
       1,
       1,
       {error(pelto22, "pre_geom.pto") +
        "element 22 has the Pelto element type 999, which the conversion does not take"}},
      {"a Pelto solid that does not convert on 2 blocks",
       4,
       vxtest::replaced(pelto, "        22   308", "        22   307"),
       2,
       1,
       {error(pelto22, "pre_geom.pto") + "element 22 has the Pelto element type 307",
        "the mesh would have a hole where it stands.\n Job stops.\n"},
       0,
       2},
      {"a stray line among the Pelto elements",
       4,
       vxtest::replaced(pelto, "\n       100   308", "\ngarbage\n       100   308"),
       1,
       1,
       {error(pelto100, "pre_geom.pto") +
        "the line stands in the element block that begins at line 348, but columns 3-10 hold "
        "no element id: it is neither a record of the block nor the -1 line that closes it.\n"}},
      {"a Pelto file cut inside an element line",
       4,
       cut_in_line(pelto, pelto100, 30),
       1,
       1,
       {error(pelto100, "pre_geom.pto") +
        "element 100 of type 308 takes 8 node ids (6 on this line), but the line gives none.\n"}},
      {"a Pelto file without its last -1 line on 3 domains",
       4,
       peltoWhole,
       3,
       1,
       {error(vxtest::count_of(peltoWhole, "\n"), "pre_geom.pto") +
        "the file ends with this line, without the -1 line that closes its element block; the "
        "last record read is\n"}},
      {"a Pelto file cut inside a node line",
       4,
       cut_in_line(pelto, peltoNode97, 50),
       1,
       1,
       {error(peltoNode97, "pre_geom.pto") + "node 97 has no y coordinate in columns 55-67.\n"}},
      {"an ABAQUS file", 7, abaqus, 1, 0, {}},
      {"an ABAQUS file with an element set on 2 domains", 7, inAll, 2, 0, {}},
      {"an ABAQUS element with a node id too few",
       7,
       with_line(inAll, abaqus22, line22.substr(0, line22.rfind(','))),
       1,
       1,
       {error(abaqus22, "pre_geom.inp") +
        "element 22 of TYPE=C3D8 lists 7 node ids, but the type takes 8.\n Job stops.\n"}},
      {"an ABAQUS element with a node id too many on 3 domains",
       7,
       with_line(abaqus, abaqus22, line22 + ", 1"),
       3,
       1,
       {error(abaqus22, "pre_geom.inp") + "element 22 of TYPE=C3D8 lists 9 node ids"}},
      {"an ABAQUS element id with a fraction",
       7,
       with_line(abaqus, abaqus22, "22.5" + line22.substr(2)),
       1,
       1,
       {error(abaqus22, "pre_geom.inp") + "the element id 22.5 is no whole number.\n"}},
      {"an ABAQUS file cut after a comma of an element line",
       7,
       cut_in_line(abaqus, abaqus22, line22.find(',', line22.find(',', 3) + 1) + 1),
       1,
       1,
       {error(abaqus22, "pre_geom.inp") +
        "element 22 of TYPE=C3D8 lists 2 node ids on a line that ends with a comma, but the "
        "file ends after it; the type takes 8.\n"}},
      {"an I-DEAS file", 1, ideas, 1, 0, {}},
      {"an I-DEAS element of an unknown descriptor",
       1,
       vxtest::replaced(ideas, "        22       115", "        22       119"),
       1,
       1,
       {error(ideas22, "pre_geom.ids") +
        "element 22 has the FE descriptor 119, which the conversion does not take"}},
      {"an I-DEAS element with another node count on 2 domains",
       1,
       with_line(ideas, ideas22, line_of(ideas, ideas22).substr(0, 50) + "        20"),
       2,
       1,
       {error(ideas22, "pre_geom.ids") +
        "element 22 has the FE descriptor 115, whose elements have 8 nodes, but its record "
        "gives the node count 20 (columns 51-60).\n"}},
      {"an I-DEAS file cut inside a node record",
       1,
       cut_in_line(ideas, ideasNode50 + 1, 0),
       1,
       1,
       {error(ideasNode50, "pre_geom.ids") + "the file ends inside the record of node 50"}},
      {"a NASTRAN file", 3, nastran, 1, 0, {}},
      {"a misspelt NASTRAN element card on 3 domains",
       3,
       with_line(nastran, nastran100, "CHEXX" + line_of(nastran, nastran100).substr(5)),
       3,
       0,
       {"**** Warning: 1 element cards of pre_geom.nas are not converted (the first: CHEXX at "
        "line " +
        std::to_string(nastran100) + "): their elements are left out. ****\n"},
       0,
       1,
       kElements - 1},
  };
  run_cases(cases);
}

// Each mesh fault found after the mesh is cut into domains (and refined) stops the run
// naming the element and node ids, the file and the line as the user wrote them.
TEST(MeshReaderStopRun, MeshFaultsNameTheFileLineAndIdsTheUserWrote) {
  const std::string cube = cube_mesh();
  const auto entry = [&](int e) { return line_of(cube, element_line(e)); };
  const auto at = [](int e) { return std::to_string(element_line(e)); };
  const std::string inside = with_line(cube, element_line(200), inverted(entry(200)));
  const std::string refinedInverted = " Solid element 200 is entered at line " + at(200) +
                                      " of mesh file pre_geom; the element met is a cell that "
                                      "REFINE made of it.\n";
  // The section's faults name its file, lines and ids, not those of the swept mesh.
  const std::string section = section_mesh();
  const auto facet = [&](int e) { return line_of(section, facet_line(e)); };
  const auto facetAt = [](int e) { return std::to_string(facet_line(e)); };
  const std::string unknownMaterial =
      with_line(section, facet_line(20), with_word(facet(20), 2, "7"));
  const std::string sweptPlace = " Facet element 20 is entered at line " + facetAt(20) +
                                 " of mesh file pre_geom2D; the element met is ";
  const std::vector<Case> cases = {
      {"an inverted element",
       2,
       inside,
       1,
       5,
       {"** Error:MESH-5 ** Volume of Solid element:200 (Mesh 0) is negative",
        " Solid element 200 is entered at line " + at(200) + " of mesh file pre_geom.\n"}},
      {"an inverted element on 3 domains",
       2,
       inside,
       3,
       5,
       {"** Error:MESH-5 ** Volume of Solid element:200 (Mesh ",
        " Solid element 200 is entered at line " + at(200) + " of mesh file pre_geom.\n"}},
      {"a node id that no node line gives",
       2,
       with_line(cube, element_line(50), with_word(entry(50), 3, "9999")),
       1,
       1,
       {"** Error:MESH-1 ** Node(9999) of 1-th node in",
        " Element 50 stands at line " + at(50) +
            " of mesh file pre_geom, and no node line of the file gives the node id 9999.\n"}},
      {"a material without its card on 3 domains",
       2,
       with_line(cube, element_line(180), with_word(entry(180), 2, "7")),
       3,
       4,
       {"** Error:MESH-4 ** Property:7 of Solid element:180 is not found.",
        " Solid element 180 is entered at line " + at(180) + " of mesh file pre_geom.\n"}},
      {"an element id entered twice",
       2,
       with_line(cube, element_line(30), with_word(entry(30), 0, "29")),
       1,
       6,
       {"** Error:MESH-6 ** Solid element:29 is entered twice in mesh file pre_geom (lines " +
        at(29) + " and " + at(30) + ").\n"}},
      {"a node id that no node line of a section gives",
       2,
       with_line(section, facet_line(14), with_word(facet(14), 3, "999")),
       1,
       1,
       {"** Error:MESH-1 ** Node(999) of 1-th node in Facet Element(14) is not found.",
        " Element 14 stands at line " + facetAt(14) +
            " of mesh file pre_geom2D, and no node line of the file gives the node id 999.\n"},
       0,
       1,
       kElements,
       1},
      {"a node id that two node lines of a section give",
       2,
       with_line(section, 10, "8 0.5 0.5 0"),
       1,
       1,
       {"** Error:MESH-1 ** Node(8) is defined twice in mesh file pre_geom2D (lines 9 and 10).\n"},
       0,
       1,
       kElements,
       1},
      {"a facet id entered twice in a section",
       2,
       with_line(section, facet_line(15), with_word(facet(15), 0, "14")),
       1,
       6,
       {"** Error:MESH-6 ** Facet element:14 is entered twice in mesh file pre_geom2D (lines " +
        facetAt(14) + " and " + facetAt(15) + ").\n"},
       0,
       1,
       kElements,
       1},
      {"a material without its card in a section",
       2,
       unknownMaterial,
       1,
       4,
       {"** Error:MESH-4 ** Property:7 of Solid element:20 is not found.",
        sweptPlace + "a solid that GEOMETRY 1 swept from it.\n"},
       0,
       1,
       kElements,
       1},
      {"a material without its card in a section on 3 domains",
       2,
       unknownMaterial,
       3,
       4,
       {"** Error:MESH-4 ** Property:7 of Solid element:20 is not found.",
        sweptPlace + "a solid that GEOMETRY 1 swept from it.\n"},
       0,
       1,
       kElements,
       1},
      {"a material without its card in a section on 2 blocks",
       2,
       unknownMaterial,
       2,
       4,
       {"** Error:MESH-4 ** Property:7 of Solid element:20 is not found.",
        sweptPlace + "a solid that GEOMETRY 1 swept from it.\n"},
       1,
       2,
       kElements,
       1},
      {"an inverted element refined",
       2,
       inside,
       1,
       5,
       {"** Error:MESH-5 ** Volume of Solid element:200 (Mesh 0) is negative", refinedInverted},
       1},
      {"an inverted element refined on 3 domains",
       2,
       inside,
       3,
       5,
       {"** Error:MESH-5 ** Volume of Solid element:200 (Mesh ", refinedInverted},
       1},
      {"an inverted element refined on 2 blocks",
       2,
       inside,
       2,
       5,
       {"** Error:MESH-5 ** Volume of Solid element:200 (Mesh ", refinedInverted},
       1,
       2},
  };
  run_cases(cases);
}

// The example's cards with the phase switches of PRE_PROCESSING, and the card of the
// material 7 when asked.
std::string with_material_seven(std::string input, bool card, bool preProcessing) {
  if (card) {
    vxtest::replace_once(input, "* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS\n2 0 0\n",
                         "* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS\n3 0 0\n");
    vxtest::replace_once(input, "\n2 0 0 0.0 1.0 1.0 0 0\n",
                         "\n2 0 0 0.0 1.0 1.0 0 0\n7 0 0 0.0 1.0 1.0 0 0\n");
  }
  if (!preProcessing) {
    vxtest::replace_once(input, "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n1 1\n",
                         "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n0 1\n");
  }
  return input;
}

// A run that takes the meshes from the "mesh_data" of an earlier run (PRE_PROCESSING 0)
// and meets a mesh check names the ids, file and line that a run with the pre-processing
// names, on any cut: here the material card of element 180 is gone in the second run.
TEST(MeshReaderStopRun, ARunWithoutPreProcessingNamesTheIdsOfTheMeshFile) {
  const std::string cube = cube_mesh();
  const std::string mesh = with_line(cube, element_line(180),
                                     with_word(line_of(cube, element_line(180)), 2, "7"));
  struct Cut {
    int processes;
    int method;
    int refine;
  };
  for (const Cut& cut : {Cut{1, 1, 0}, Cut{2, 2, 0}, Cut{3, 1, 0}, Cut{3, 1, 1}}) {
    SCOPED_TRACE(std::to_string(cut.processes) + " processes, cut " + std::to_string(cut.method) +
                 ", REFINE " + std::to_string(cut.refine));
    const std::string input = input_for(2, cut.processes, cut.refine, cut.method);
    // Each process's "stderr", its run directory (which differs between runs) masked.
    const auto stderr_of = [&](const RunDirectory& dir) {
      std::string text;
      for (int p = 0; p < cut.processes; ++p) text += dir.Read("stderr", p);
      const std::string base = dir.Dir();
      for (size_t at = text.find(base); at != std::string::npos; at = text.find(base, at)) {
        text.replace(at, base.size(), "RUN/");
      }
      return text;
    };
    // The stop of a run with the pre-processing, for comparison.
    RunDirectory direct;
    direct.Write("input", with_material_seven(input, false, true));
    direct.Write("pre_geom", mesh);
    if (cut.processes > 1) direct.PrepareSiblings(cut.processes, {"input"});
    ASSERT_EQ(vxtest::run_program(direct.Dir(), cut.processes, {}).exitCode, 4);

    RunDirectory dir;
    dir.Write("input", with_material_seven(input, true, true));
    dir.Write("pre_geom", mesh);
    if (cut.processes > 1) dir.PrepareSiblings(cut.processes, {"input"});
    const auto first = vxtest::run_program(dir.Dir(), cut.processes, {});
    ASSERT_EQ(first.exitCode, 0) << stderr_of(dir);
    for (int p = 0; p < cut.processes; ++p) {
      dir.Write("input", with_material_seven(input, false, false), p);
    }
    const auto again = vxtest::run_program(dir.Dir(), cut.processes, {});
    EXPECT_EQ(again.exitCode, 4);
    const std::string stop = stderr_of(dir);
    const std::string place =
        " Solid element 180 is entered at line " + std::to_string(element_line(180)) +
        " of mesh file pre_geom" + (cut.refine ? "; the element met is a cell that REFINE made of it.\n" : ".\n");
    EXPECT_NE(stop.find("** Error:MESH-4 ** Property:7 of Solid element:180 is not found."),
              std::string::npos)
        << stop;
    EXPECT_NE(stop.find(place), std::string::npos) << stop;
    // The first run checks before the refinement, so it names the element itself.
    if (!cut.refine) {
      EXPECT_EQ(stop, stderr_of(direct));
    }
  }
}

}  // namespace
