#include <gtest/gtest.h>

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

// The cube as a Mirvo file that announces `announced` elements: header (EXPA in
// columns 77 to 80), counts, one line per node, and per hexahedron its line (id, code
// 3080, material) and a line of its eight ids in Mirvo order, top face first. Record e
// begins at line 346 + 2 (e - 1).
std::string cube_mirvo(int announced) {
  const std::string native = cube_mesh();
  char line[160];
  std::snprintf(line, sizeof line, "%-76sEXPA\n%8d%8d\n", "magnet cube", 343, announced);
  std::string text = line;
  for (int n = 2; n <= 344; ++n) {
    int id = 0;
    double p[3] = {};
    std::sscanf(line_of(native, n).c_str(), "%d %lf %lf %lf", &id, &p[0], &p[1], &p[2]);
    std::snprintf(line, sizeof line, "%8d%13.5E%13.5E%13.5E\n", id, p[0], p[1], p[2]);
    text += line;
  }
  for (int e = 1; e <= kElements; ++e) {
    int v[11] = {};
    std::sscanf(line_of(native, element_line(e)).c_str(), "%d %d %d %d %d %d %d %d %d %d %d", &v[0],
                &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7], &v[8], &v[9], &v[10]);
    std::snprintf(line, sizeof line, "%8d%8d%8d\n%8d%8d%8d%8d%8d%8d%8d%8d\n", v[0], 3080, v[2],
                  v[7], v[8], v[9], v[10], v[3], v[4], v[5], v[6]);
    text += line;
  }
  return text;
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
  int meshFile;  // INPUT_MESH_FILE: 2 native, 6 Mirvo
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

// Runs each case in a fresh run directory and checks its exit code, its messages and, for
// a run that goes through, its whole "stderr" and its element count.
void run_cases(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(c.processes) + " processes");
    RunDirectory dir;
    const char* meshName = c.meshFile == 6 ? "pre_geom.mvo" : c.geometry ? "pre_geom2D" : "pre_geom";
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
      {"nodes that no element uses on 3 domains", 2, cornerless, 3, 0, {unused}, 0, 1,
       kElements - 1},
      {"nodes that no element uses on 2 blocks", 2, cornerless, 2, 0, {unused}, 0, 2,
       kElements - 1},
      {"a mesh in millimetres", 2, "UNIT MM\n" + millimetres, 1, 0, {}},
      {"a UNIT line of another unit",
       2,
       "UNIT UM\n" + cube,
       1,
       1,
       {"Error in line 1 of mesh file pre_geom: the UNIT line names the unit \"UM\", and UNIT MM "
        "is the only unit line of the mesh file"}},
      {"a UNIT line of another unit further on",
       2,
       with_line(cube, 346, "UNIT ft\nCONC"),
       2,
       1,
       {"Error in line 346 of mesh file pre_geom: the UNIT line names the unit \"ft\""}},
      {"a section", 2, section, 1, 0, {}, 0, 1, kSweptElements, 1},
      {"a section on 3 domains", 2, section, 3, 0, {}, 0, 1, kSweptElements, 1},
      {"a section with a UNIT line of another unit",
       2,
       "UNIT FT\n" + section,
       3,
       1,
       {"Error in line 1 of mesh file pre_geom2D: the UNIT line names the unit \"FT\""},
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
      {"a Mirvo file announcing fewer elements",
       6,
       cube_mirvo(200),
       1,
       1,
       {"Error in line 746 of mesh file pre_geom.mvo: the file announces 200 elements on line "
        "2, but element records go on from this line, 216 records in all"}},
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
    const auto stderr_of = [&](const RunDirectory& dir) {
      std::string text;
      for (int p = 0; p < cut.processes; ++p) text += dir.Read("stderr", p);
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
