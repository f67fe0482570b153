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
// Mirvo) on `processes` domains cut by METIS.
std::string input_for(int meshFile, int processes) {
  std::string input = vxtest::example();
  vxtest::replace_once(input, "\n0 0 1 0 0 0 0 0 0\n",
                       "\n" + std::to_string(meshFile) + " 0 " + std::to_string(processes) + " 0 " +
                           (processes > 1 ? "1" : "0") + " 0 0 0 0\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  input.erase(from, input.find("* NO_MAT_IDS") - from);
  return input;
}

struct Case {
  const char* what;
  int meshFile;  // INPUT_MESH_FILE: 2 native, 6 Mirvo
  std::string mesh;
  int processes;
  int exitCode;
  std::vector<std::string> messages;  // each in "stderr" of some process
};

// Each mesh that would lose elements, and each mesh fault found after the mesh is cut
// into domains, stops the run naming the file, its line and the ids as the file has
// them; the same meshes mended run to their end.
TEST(MeshReaderStopRun, MeshFaultsNameTheFileLineAndIdsTheUserWrote) {
  const std::string cube = cube_mesh();
  const auto entry = [&](int e) { return line_of(cube, element_line(e)); };
  const auto at = [](int e) { return std::to_string(element_line(e)); };
  const std::string cut = cube.substr(0, cube.find("\n", cube.find("\n100 308 ") + 1) + 1);
  const std::string blank = vxtest::replaced(cube, "      -1\nCONC\n", "      -1\n\nCONC\n");
  const std::string inside = with_line(cube, element_line(200), inverted(entry(200)));

  std::vector<Case> cases = {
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
      {"a Mirvo file announcing fewer elements",
       6,
       cube_mirvo(200),
       1,
       1,
       {"Error in line 746 of mesh file pre_geom.mvo: the file announces 200 elements on line "
        "2, but element records go on from this line, 216 records in all"}},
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
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(c.processes) + " processes");
    RunDirectory dir;
    const char* meshName = c.meshFile == 6 ? "pre_geom.mvo" : "pre_geom";
    dir.Write("input", input_for(c.meshFile, c.processes));
    dir.Write(meshName, c.mesh);
    // The other processes read their copy of the input only: the mesh is process 0's.
    if (c.processes > 1) dir.PrepareSiblings(c.processes, {"input"});
    const auto result = vxtest::run_program(dir.Dir(), c.processes, {});
    std::string stderrTexts;
    for (int p = 0; p < c.processes; ++p) stderrTexts += dir.Read("stderr", p);
    EXPECT_EQ(result.exitCode, c.exitCode) << stderrTexts;
    if (c.exitCode == 0) {
      EXPECT_EQ(stderrTexts, "");
      EXPECT_NE(dir.Read("check").find("Number of elements " + std::to_string(kElements)),
                std::string::npos);
      continue;
    }
    for (const std::string& message : c.messages) {
      EXPECT_NE(stderrTexts.find(message), std::string::npos) << message << "\n" << stderrTexts;
    }
    EXPECT_FALSE(dir.Exists("magnetic"));
  }
}

}  // namespace
