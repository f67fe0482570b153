#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "post_blocks.h"
#include "support/TestSupport.h"

namespace {

using vxtest::run_program;
using vxtest::RunDirectory;

// A magnetised cube in air read from a native mesh file: a 3 x 3 x 3 grid of cells of
// 0.1 m, each cut into the six tetrahedra around its main diagonal, material 1 (the
// magnet of the example) in the centre cell and 2 (air) elsewhere.
struct TetraModel {
  static constexpr int cells = 3;
  std::vector<std::array<double, 3>> nodes;  // node id k + 1 at index k
  std::vector<std::array<int, 4>> tetrahedra;
  std::vector<int> materials;

  TetraModel() {
    const int n = cells + 1;
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) nodes.push_back({0.1 * i, 0.1 * j, 0.1 * k});
      }
    }
    auto id = [n](int i, int j, int k) { return 1 + i + n * j + n * n * k; };
    const int paths[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
    for (int k = 0; k < cells; ++k) {
      for (int j = 0; j < cells; ++j) {
        for (int i = 0; i < cells; ++i) {
          for (const auto& path : paths) {
            // From the lower corner to the upper one, one axis at a time.
            int at[3] = {i, j, k};
            std::array<int, 4> t{};
            t[0] = id(at[0], at[1], at[2]);
            for (int s = 0; s < 3; ++s) {
              ++at[path[s]];
              t[s + 1] = id(at[0], at[1], at[2]);
            }
            if (Volume(t) < 0.0) std::swap(t[1], t[2]);
            tetrahedra.push_back(t);
            materials.push_back(i == 1 && j == 1 && k == 1 ? 1 : 2);
          }
        }
      }
    }
  }

  double Volume(const std::array<int, 4>& t) const {
    const auto& p = nodes[t[0] - 1];
    double d[3][3];
    for (int r = 0; r < 3; ++r) {
      for (int c = 0; c < 3; ++c) d[r][c] = nodes[t[r + 1] - 1][c] - p[c];
    }
    return (d[0][0] * (d[1][1] * d[2][2] - d[1][2] * d[2][1]) -
            d[0][1] * (d[1][0] * d[2][2] - d[1][2] * d[2][0]) +
            d[0][2] * (d[1][0] * d[2][1] - d[1][1] * d[2][0])) /
           6.0;
  }

  // The native mesh file; a node line of coordinates that are text replaces the node's.
  std::string Text(int textNode = 0, const char* coordinates = "") const {
    std::string text = "GRID\n";
    char line[160];
    for (size_t k = 0; k < nodes.size(); ++k) {
      const int nodeId = static_cast<int>(k) + 1;
      if (nodeId == textNode) {
        std::snprintf(line, sizeof line, "%d %s\n", nodeId, coordinates);
      } else {
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", nodeId, nodes[k][0], nodes[k][1],
                      nodes[k][2]);
      }
      text += line;
    }
    text += "      -1\nCONC\n";
    for (size_t e = 0; e < tetrahedra.size(); ++e) {
      const auto& t = tetrahedra[e];
      std::snprintf(line, sizeof line, "%zu 304 %d %d %d %d %d\n", e + 1, materials[e], t[0], t[1],
                    t[2], t[3]);
      text += line;
    }
    return text + "      -1\n";
  }
};

// The bundled example's cards with the mesh read from "pre_geom" (INPUT_MESH_FILE 2)
// in place of the box division.
std::string mesh_file_input() {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  const std::string meshCard = "\n0 0 1 0 0 0 0 0 0\n";
  const size_t card = input.find(meshCard);
  EXPECT_NE(card, std::string::npos);
  input.replace(card, meshCard.size(), "\n2 0 1 0 0 0 0 0 0\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  const size_t to = input.find("* NO_MAT_IDS");
  EXPECT_TRUE(from != std::string::npos && to != std::string::npos);
  input.erase(from, to - from);
  return input;
}

struct Outcome {
  int exitCode;
  std::string stderrText;
  std::string check;
};

Outcome run_with_mesh(const std::string& mesh) {
  RunDirectory dir;
  dir.Write("input", mesh_file_input());
  dir.Write("pre_geom", mesh);
  const auto result = run_program(dir.Dir(), 1, {});
  return {result.exitCode, dir.Read("stderr"), dir.Read("check")};
}

// The model as written runs to its end; each fault of a user's mesh stops the run with
// its message in "stderr" and "check" and a non-zero exit code, before any field is
// solved (a field with a boundary inside the model, or of NaN, was written before).
TEST(MeshInputRun, AMeshFaultStopsTheRunNamingItWhereTheCleanMeshSolves) {
  const TetraModel model;
  const Outcome clean = run_with_mesh(model.Text());
  EXPECT_EQ(clean.exitCode, 0) << clean.stderrText;
  EXPECT_EQ(clean.stderrText, "");

  // Element 80 lies in the magnet: two of its nodes change places.
  TetraModel inverted = model;
  std::swap(inverted.tetrahedra[79][1], inverted.tetrahedra[79][2]);
  // A fifth tetrahedron of the lower face of the first cell, flat in z = 0.
  TetraModel flat = model;
  flat.tetrahedra.push_back({1, 2, 6, 5});
  flat.materials.push_back(2);

  struct Case {
    const char* what;
    std::string mesh;
    int exitCode;
    const char* message;
  };
  const Case cases[] = {
      {"an inverted tetrahedron", inverted.Text(), 5,
       "** Error:MESH-5 ** Volume of Solid element:80 (Mesh 0) is negative: its nodes are in "
       "the other orientation."},
      {"a zero-volume tetrahedron", flat.Text(), 5,
       "** Error:MESH-5 ** Volume of Solid element:163 (Mesh 0) is zero."},
      {"an empty mesh file", "", 1, "Error in mesh file pre_geom: no elements read.\n"},
      {"a mesh without solids",
       "GRID\n1 0 0 0\n2 1 0 0\n3 0 1 0\n      -1\nCONC\n1 203 1 1 2 3\n      -1\n", 1,
       "Error in mesh file pre_geom: no solid elements read.\n"},
      {"a NaN coordinate", model.Text(22, "0.1 nan 0.1"), 1,
       "Error in line 23 of mesh file pre_geom: a coordinate of node 22 is not a finite "
       "number.\n Job stops.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Outcome run = run_with_mesh(c.mesh);
    EXPECT_EQ(run.exitCode, c.exitCode) << run.stderrText;
    EXPECT_NE(run.stderrText.find(c.message), std::string::npos) << run.stderrText;
    EXPECT_NE(run.check.find(c.message), std::string::npos);
  }
}

}  // namespace

namespace {

// The energy table of a run's "output".
std::string energy_table(const std::string& output) {
  const size_t at = output.find("*** Total magnetic energy in regions");
  if (at == std::string::npos) return "";
  const size_t end = output.find("\n\n", at);
  return output.substr(at, end == std::string::npos ? std::string::npos : end - at);
}

// A layered section (GEOMETRY 4): a 3 x 3 grid of squares of 0.1 m, base material 1 in
// the centre, swept through three layers of 0.1 m whose middle one keeps material 1 (the
// magnet) and whose outer ones make it air; and the native mesh of the same 27
// hexahedra.
struct LayeredModel {
  std::string input;
  std::string section;  // "pre_geom2D"
  std::string layers;   // "2D_to_3D"
  std::string solid;    // the native "pre_geom" of the swept mesh

  LayeredModel() {
    char line[160];
    section = "GRID\n";
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof line, "%d %.17g %.17g 0\n", 1 + i + 4 * j, 0.1 * i, 0.1 * j);
        section += line;
      }
    }
    section += "      -1\nCONC\n";
    solid = "GRID\n";
    for (int k = 0; k < 4; ++k) {
      for (int j = 0; j < 4; ++j) {
        for (int i = 0; i < 4; ++i) {
          std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", 1 + i + 4 * j + 16 * k,
                        0.1 * i, 0.1 * j, 0.1 * k);
          solid += line;
        }
      }
    }
    solid += "      -1\nCONC\n";
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        const int a = 1 + i + 4 * j;
        const int material = i == 1 && j == 1 ? 1 : 2;
        std::snprintf(line, sizeof line, "%d 204 %d %d %d %d %d\n", 1 + i + 3 * j, material, a,
                      a + 1, a + 5, a + 4);
        section += line;
        for (int k = 0; k < 3; ++k) {
          const int b = a + 16 * k;
          std::snprintf(line, sizeof line, "%d 308 %d %d %d %d %d %d %d %d %d\n",
                        1 + i + 3 * j + 9 * k, material == 1 && k == 1 ? 1 : 2, b, b + 1, b + 5,
                        b + 4, b + 16, b + 17, b + 21, b + 20);
          solid += line;
        }
      }
    }
    section += "      -1\n";
    solid += "      -1\n";
    layers =
        "* NO_LAYERS * NO_BASE_MAT * NO_LAYER_DATA* NO_Z_DATA * COORD_ID * NO_SURFS * "
        "EX_DIREC *\n3 2 2 0 0 0 0\n* Z_COORDINATE *\n0.0 0.1 0.2 0.3\n"
        "*  BASE_MAT_IDS *\n1 2\n*  LAYER_FROM * TO *  MAT_IDS *\n1 3 2 2\n2 2 1 2\n"
        "*  BASE_MAT_ID * MAT_ID * LAYER_POSITION *\n";
    const std::string geometryCard =
        "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *\n0";
    input = mesh_file_input();
    const size_t card = input.find(geometryCard);
    if (card != std::string::npos) input[card + geometryCard.size() - 1] = '4';
  }

  void WriteSwept(const RunDirectory& dir) const {
    dir.Write("input", input);
    dir.Write("pre_geom2D", section);
    dir.Write("2D_to_3D", layers);
  }
};

// The layered section runs as the native mesh of the same 27 hexahedra does.
TEST(MeshInputRun, ALayeredSectionRunsAsTheNativeMeshOfItsLayers) {
  const LayeredModel model;
  ASSERT_NE(model.input, mesh_file_input());
  RunDirectory native;
  native.Write("input", mesh_file_input());
  native.Write("pre_geom", model.solid);
  const auto nativeRun = run_program(native.Dir(), 1, {});
  ASSERT_EQ(nativeRun.exitCode, 0) << native.Read("stderr");

  RunDirectory swept;
  model.WriteSwept(swept);
  const auto sweptRun = run_program(swept.Dir(), 1, {});
  ASSERT_EQ(sweptRun.exitCode, 0) << swept.Read("stderr");

  const std::string table = energy_table(swept.Read("output"));
  EXPECT_NE(table.find("            1 "), std::string::npos) << table;
  EXPECT_EQ(table, energy_table(native.Read("output")));
}

// "mesh_data" of a swept model keeps the section mesh and the layer file it was swept
// from: a run without the pre-processing (PRE_PROCESSING 0) after a layer range, a
// Z_COORDINATE or a node of the section changed stops naming the file, the value and both
// values where it printed the first model's field; the same files written otherwise
// (another spelling of a number, Windows line ends in the layer file) run with the first
// run's field, and a fresh run of each changed model gives another field.
TEST(MeshInputRun, ARerunWithoutPreprocessingStopsWhenTheSweptFilesChanged) {
  const LayeredModel model;
  RunDirectory dir;
  model.WriteSwept(dir);
  ASSERT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 0) << dir.Read("stderr");
  const std::string table = energy_table(dir.Read("output"));
  const std::string field = dir.Read("magnetic");
  ASSERT_NE(table, "");
  const std::string rerun =
      vxtest::replaced(model.input, "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n1 1\n",
                       "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n0 1\n");
  const std::string crlf = vxtest::replaced(
      vxtest::replaced(model.layers, "0.0 0.1 0.2 0.3\n", "0.0 0.1 0.2 0.3\r\n"),
      "1 3 2 2\n", "1 3 2 2\r\n");
  const struct {
    const char* name;
    std::string section, layers;
    const char* reason;  // null: runs with the first run's field
  } cases[] = {
      {"the magnet's layers", model.section,
       vxtest::replaced(model.layers, "\n2 2 1 2\n", "\n2 3 1 2\n"),
       "word 2 on line 9 of card \"* LAYER_FROM * TO * MAT_IDS * (file 2D_to_3D)\" is 3 in "
       "this run and was 2 in the pre-processing run"},
      {"a Z_COORDINATE moved", model.section,
       vxtest::replaced(model.layers, "0.0 0.1 0.2 0.3", "0.0 0.1 0.25 0.3"),
       "word 3 on line 4 of card \"* Z_COORDINATE * (file 2D_to_3D)\" is 0.25 in this run and "
       "was 0.2 in the pre-processing run"},
      {"a node of the section moved",
       vxtest::replaced(model.section, "\n6 0.10000000000000001 0.10000000000000001 0\n",
                        "\n6 0.12 0.10000000000000001 0\n"),
       model.layers,
       "file pre_geom2D is not the one that the pre-processing run read: the hash of its "
       "lines is "},
      {"written otherwise", model.section,
       vxtest::replaced(model.layers, "0.0 0.1 0.2 0.3", "0  1e-1 0.20 3e-1"), nullptr},
      {"windows line ends", model.section, crlf, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(c.section != model.section || c.layers != model.layers);
    dir.Write("input", rerun);
    dir.Write("pre_geom2D", c.section);
    dir.Write("2D_to_3D", c.layers);
    const auto result = run_program(dir.Dir(), 1, {});
    if (!c.reason) {
      EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
      EXPECT_EQ(dir.Read("magnetic"), field);
      EXPECT_EQ(energy_table(dir.Read("output")), table);
      continue;
    }
    EXPECT_EQ(result.exitCode, 1);
    const std::string text = dir.Read("stderr");
    EXPECT_NE(text.find("File mesh_data was written by a pre-processing run"), std::string::npos)
        << text;
    EXPECT_NE(text.find(c.reason), std::string::npos) << text;
    EXPECT_NE(text.find("PRE_PROCESSING 1"), std::string::npos) << text;
    RunDirectory fresh;
    fresh.Write("input", model.input);
    fresh.Write("pre_geom2D", c.section);
    fresh.Write("2D_to_3D", c.layers);
    ASSERT_EQ(run_program(fresh.Dir(), 1, {}).exitCode, 0) << fresh.Read("stderr");
    EXPECT_NE(energy_table(fresh.Read("output")), table);
  }
  dir.Write("pre_geom2D", model.section);
  dir.Write("2D_to_3D", model.layers);
  EXPECT_EQ(run_program(dir.Dir(), 1, {}).exitCode, 0) << dir.Read("stderr");
  EXPECT_EQ(dir.Read("magnetic"), field);
}

// A two-dimensional section of 6 x 6 squares of 20 mm with a magnet of 2 x 2 squares in
// the middle, magnetised in its plane, drawn in the x-y plane (GEOMETRY 1, 20 mm thick)
// or, off the axis, in the x-z plane (GEOMETRY 2, a wedge of 10 degrees, magnetised along
// z). The translation across the thickness, or the turn by the wedge's angle, that joins
// the end faces when the card asks for it (-1) gives the field that Bn = 0 end planes
// give: the section's field has no component across them.
TEST(MeshInputRun, PeriodicEndFacesOfASectionGiveTheFieldOfEndPlanes) {
  const struct {
    const char* name;
    const char* geometry;
    bool axisymmetric;
  } cases[] = {{"planar", "1 0.02 0", false}, {"axisymmetric", "2 10.0 0", true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    char line[160];
    std::string section = "GRID\n";
    for (int j = 0; j <= 6; ++j) {
      for (int i = 0; i <= 6; ++i) {
        const double u = 0.02 * i + (c.axisymmetric ? 0.01 : -0.06), w = 0.02 * j - 0.06;
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", 1 + i + 7 * j, u,
                      c.axisymmetric ? 0.0 : w, c.axisymmetric ? w : 0.0);
        section += line;
      }
    }
    section += "      -1\nCONC\n";
    for (int j = 0; j < 6; ++j) {
      for (int i = 0; i < 6; ++i) {
        const int a = 1 + i + 7 * j;
        const int material = i >= 2 && i <= 3 && j >= 2 && j <= 3 ? 1 : 2;
        std::snprintf(line, sizeof line, "%d 204 %d %d %d %d %d\n", 1 + i + 6 * j, material, a,
                      a + 1, a + 8, a + 7);
        section += line;
      }
    }
    section += "      -1\n";
    const std::string geometryCard =
        "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *\n0 0.0 0";
    std::string tables[2];
    for (int periodic = 0; periodic < 2; ++periodic) {
      std::string input = mesh_file_input();
      const size_t card = input.find(geometryCard);
      ASSERT_NE(card, std::string::npos);
      input.replace(card + geometryCard.size() - 7, 7,
                    std::string(c.geometry) + (periodic ? " -1" : ""));
      if (!c.axisymmetric) input = vxtest::replaced(input, "\n1 0 0 0 1.0\n", "\n1 0 1.0 0 0\n");
      RunDirectory dir;
      dir.Write("input", input);
      dir.Write("pre_geom2D", section);
      const auto result = run_program(dir.Dir(), 1, {});
      ASSERT_EQ(result.exitCode, 0) << dir.Read("stderr");
      tables[periodic] = energy_table(dir.Read("output"));
    }
    EXPECT_NE(tables[0].find("            1 "), std::string::npos) << tables[0];
    EXPECT_EQ(tables[1], tables[0]);
  }
}

}  // namespace

namespace {

// A 3 x 3 x 3 grid of hexahedra of 0.1 m, magnet in the centre cell; node 64, the
// box corner (0.3, 0.3, 0.3), is corner 7 of element 27 alone and takes the given
// coordinates.
std::string hexahedron_mesh(const char* lastNode) {
  char line[160];
  std::string text = "GRID\n";
  for (int k = 0; k < 4; ++k) {
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) {
        const int id = 1 + i + 4 * j + 16 * k;
        if (id == 64) {
          std::snprintf(line, sizeof line, "64 %s\n", lastNode);
        } else {
          std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", id, 0.1 * i, 0.1 * j, 0.1 * k);
        }
        text += line;
      }
    }
  }
  text += "      -1\nCONC\n";
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        const int b = 1 + i + 4 * j + 16 * k;
        std::snprintf(line, sizeof line, "%d 308 %d %d %d %d %d %d %d %d %d\n",
                      1 + i + 3 * j + 9 * k, i == 1 && j == 1 && k == 1 ? 1 : 2, b, b + 1, b + 5,
                      b + 4, b + 16, b + 17, b + 21, b + 20);
        text += line;
      }
    }
  }
  return text + "      -1\n";
}

// A hexahedron folded over at one corner, or with two corners at one point, keeps a
// positive volume but would put NaN or an unbounded flux density into the field: the
// run stops naming the element and the corner, on one process and on four.
TEST(MeshInputRun, ATangledOrPinchedHexahedronStopsOnAnyNumberOfProcesses) {
  struct Case {
    const char* what;
    const char* lastNode;
    const char* message;
  };
  const Case cases[] = {
      {"the corner pushed inside", "0.26 0.26 0.26",
       "** Error:MESH-5 ** Jacobian of Solid element:27 (Mesh 0) at its corner 7 (node:64) is "
       "negative: the element is tangled."},
      {"the corner moved onto its neighbour",
       "0.20000000000000001 0.30000000000000004 0.30000000000000004",
       "** Error:MESH-5 ** Solid element:27 (Mesh 0) has two nodes at one point: node:64 and "
       "node:63."},
  };
  for (const int processes : {1, 4}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(processes) + " processes");
      RunDirectory dir;
      dir.Write("input", mesh_file_input());
      dir.Write("pre_geom", hexahedron_mesh(c.lastNode));
      if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
      const auto result = run_program(dir.Dir(), processes, {});
      EXPECT_EQ(result.exitCode, 5) << result.err;
      std::string stderrTexts;
      for (int p = 0; p < processes; ++p) stderrTexts += dir.Read("stderr", p);
      EXPECT_NE(stderrTexts.find(c.message), std::string::npos) << stderrTexts;
      EXPECT_FALSE(dir.Exists("magnetic"));
    }
  }
}

}  // namespace

namespace {

// Element ids just below the largest 32-bit id: on two processes the second mesh's ids
// cannot be raised above the first's, and the run stops naming the ids that fit instead
// of failing a consistency check.
TEST(MeshInputRun, ElementIdsNearTheLargestIdStopOnSeveralProcesses) {
  const TetraModel model;
  std::string mesh = model.Text();
  const size_t conc = mesh.find("CONC\n") + 5;
  std::string elements;
  std::istringstream lines(mesh.substr(conc));
  for (std::string line; std::getline(lines, line);) {
    if (line == "      -1") {
      elements += line + "\n";
      continue;
    }
    const size_t blank = line.find(' ');
    elements += std::to_string(2147483000L + std::stol(line.substr(0, blank))) +
                line.substr(blank) + "\n";
  }
  mesh = mesh.substr(0, conc) + elements;
  RunDirectory dir;
  dir.Write("input", vxtest::replaced(mesh_file_input(), "\n2 0 1 0 0 0 0 0 0\n",
                                      "\n2 0 2 0 2 0 2 1 1\n"));
  dir.Write("pre_geom", mesh);
  dir.PrepareSiblings(2, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), 2, {}, 60);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string stderrText = dir.Read("stderr");
  EXPECT_NE(stderrText.find("**** The ids of mesh 1 ("), std::string::npos) << stderrText;
  EXPECT_NE(stderrText.find("Number the mesh with ids of at most 1073740823 for 2 meshes."),
            std::string::npos)
      << stderrText;
}

}  // namespace

namespace {

// The 3 x 3 x 3 grid of 0.1 m cells as 20-node hexahedra, magnet in the centre cell, the
// nodes on a lattice of half cells (every lattice point with at most one odd index). The
// mid-side node of the box edge at the top back of element 27 (the box corner cell),
// which no other element holds, is moved by `pull` times the cell size down and forward,
// into the cell and (beyond 1) through it, and by `along` times the cell size along its
// edge towards the box corner.
std::string quadratic_hexahedron_mesh(double pull, double along = 0.0) {
  const int n = 7;
  const auto id = [](int i, int j, int k) { return 1 + i + n * j + n * n * k; };
  char line[200];
  std::string text = "GRID\n";
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        if (i % 2 + j % 2 + k % 2 > 1) continue;
        double x[3] = {0.05 * i, 0.05 * j, 0.05 * k};
        if (i == 5 && j == 6 && k == 6) {
          x[0] += 0.1 * along;
          x[1] -= 0.1 * pull;
          x[2] -= 0.1 * pull;
        }
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", id(i, j, k), x[0], x[1], x[2]);
        text += line;
      }
    }
  }
  text += "      -1\nCONC\n";
  // The entry's order: the lower square corner by corner, each followed by the mid-side
  // node of the next edge, the four upright mid-side nodes, then the upper square.
  const int square[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  const int uprights[4][2] = {{0, 0}, {2, 0}, {2, 2}, {0, 2}};
  for (int k = 0; k < 3; ++k) {
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        std::snprintf(line, sizeof line, "%d 320 %d", 1 + i + 3 * j + 9 * k,
                      i == 1 && j == 1 && k == 1 ? 1 : 2);
        text += line;
        const auto put = [&](int a, int b, int c) {
          text += " " + std::to_string(id(2 * i + a, 2 * j + b, 2 * k + c));
        };
        for (const auto& s : square) put(s[0], s[1], 0);
        for (const auto& u : uprights) put(u[0], u[1], 1);
        for (const auto& s : square) put(s[0], s[1], 2);
        text += "\n";
      }
    }
  }
  return text + "      -1\n";
}

// Second-order hexahedra: with straight edges the run solves; a mid-side node pulled
// across its element leaves every corner where it was but folds the element inside, and
// the run stops naming the element and the integration point.
TEST(MeshInputRun, ACurvedElementFoldedInsideStopsAtItsIntegrationPoint) {
  const std::string input = vxtest::replaced(mesh_file_input(), "\n1 1 0 0 0 0 1\n",
                                             "\n2 1 0 0 0 0 1\n");
  for (const double pull : {0.0, 1.6}) {
    SCOPED_TRACE(pull);
    RunDirectory dir;
    dir.Write("input", input);
    dir.Write("pre_geom", quadratic_hexahedron_mesh(pull));
    const auto result = run_program(dir.Dir(), 1, {});
    const std::string stderrText = dir.Read("stderr");
    if (pull == 0.0) {
      EXPECT_EQ(result.exitCode, 0) << stderrText;
      continue;
    }
    EXPECT_EQ(result.exitCode, 5) << stderrText;
    EXPECT_NE(stderrText.find("** Error:MESH-5 ** Jacobian of Solid element:27 (Mesh 0) at its "
                              "integration point "),
              std::string::npos)
        << stderrText;
    EXPECT_NE(stderrText.find("is negative: the element is tangled."), std::string::npos);
    EXPECT_FALSE(dir.Exists("magnetic"));
  }
}

// A mid-side node of a second-order hexahedron moved along its edge to a tenth of the
// edge from the box corner, or replaced by a node there that no element holds: every
// integration point keeps a positive Jacobian, but the map folds at the corner (the edge
// turns back there), and the run stops naming the element and the corner as its node,
// on one process and on two (a block division into two domains, whose second mesh holds
// the element with its ids raised by 1000 and names it by the ids of the file), where it
// ended with exit 0 and the folded element in the field.
TEST(MeshInputRun, ACurvedElementFoldedAtACornerStopsAtThatNode) {
  std::string replaced = vxtest::replaced(quadratic_hexahedron_mesh(0.0), "      -1\nCONC\n",
                                          "400 0.29 0.3 0.3\n      -1\nCONC\n");
  const size_t element = replaced.find("\n27 320 2 ");
  ASSERT_NE(element, std::string::npos);
  replaced.replace(replaced.find(" 342 ", element), 5, " 400 ");
  const struct {
    const char* what;
    std::string mesh;
  } cases[] = {{"moved", quadratic_hexahedron_mesh(0.0, 0.4)}, {"replaced", replaced}};
  const std::string input =
      vxtest::replaced(mesh_file_input(), "\n1 1 0 0 0 0 1\n", "\n2 1 0 0 0 0 1\n");
  for (const int processes : {1, 2}) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.what) + " on " + std::to_string(processes) + " processes");
      RunDirectory dir;
      dir.Write("input", processes == 1 ? input
                                        : vxtest::replaced(input, "\n2 0 1 0 0 0 0 0 0\n",
                                                           "\n2 0 2 0 2 0 2 1 1\n"));
      dir.Write("pre_geom", c.mesh);
      if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
      const auto result = run_program(dir.Dir(), processes, {}, 60);
      EXPECT_EQ(result.exitCode, 5) << result.err;
      std::string stderrTexts;
      for (int p = 0; p < processes; ++p) stderrTexts += dir.Read("stderr", p);
      const std::string message = "** Error:MESH-5 ** Jacobian of Solid element:27 (Mesh " +
                                  std::to_string(processes - 1) +
                                  ") at its node 7 (node:343) is negative: the element is tangled.";
      EXPECT_NE(stderrTexts.find(message), std::string::npos) << stderrTexts;
      EXPECT_NE(stderrTexts.find(" Solid element 27 is entered at line " +
                                 std::to_string(c.mesh == replaced ? 239 : 238) +
                                 " of mesh file pre_geom.\n"),
                std::string::npos)
          << stderrTexts;
      EXPECT_FALSE(dir.Exists("magnetic"));
    }
  }
}

}  // namespace

namespace {

// A quarter annulus about the z axis in cells of 30 degrees and 20 mm height: rings
// 0.05-0.065 and 0.065-0.08 m of material 1 (the magnet), 0.08-0.12 m of air (elements
// 1-9, ring by ring within each sector), and an air core of three wedges (elements
// 10-12) whose inner edge is the axis.
std::string annulus_mesh() {
  const double radii[4] = {0.05, 0.065, 0.08, 0.12};
  const double pi = 3.14159265358979323846;
  char line[160];
  std::string text = "GRID\n";
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 4; ++j) {
      for (int i = 0; i < 4; ++i) {
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", 1 + i + 4 * j + 16 * k,
                      radii[i] * std::cos(j * pi / 6), radii[i] * std::sin(j * pi / 6), 0.02 * k);
        text += line;
      }
    }
  }
  text += "33 0 0 0\n34 0 0 0.02\n      -1\nCONC\n";
  for (int j = 0; j < 3; ++j) {
    for (int i = 0; i < 3; ++i) {
      const int b = 1 + i + 4 * j;
      std::snprintf(line, sizeof line, "%d 308 %d %d %d %d %d %d %d %d %d\n", 1 + i + 3 * j,
                    i < 2 ? 1 : 2, b, b + 1, b + 5, b + 4, b + 16, b + 17, b + 21, b + 20);
      text += line;
    }
  }
  for (int j = 0; j < 3; ++j) {
    const int b = 1 + 4 * j;
    std::snprintf(line, sizeof line, "%d 306 2 33 %d %d 34 %d %d\n", 10 + j, b, b + 4, b + 16,
                  b + 20);
    text += line;
  }
  return text + "      -1\n";
}

// Element id -> volume (m^3) of the volume-element table of a run's "output".
std::map<int, double> volume_table(const std::string& output) {
  std::map<int, double> volumes;
  const size_t head = output.find("Volume(m**3)\n");
  if (head == std::string::npos) return volumes;
  std::istringstream lines(output.substr(head + 13));
  std::string line;
  while (std::getline(lines, line) && !line.empty()) {
    int id = 0;
    char colon = 0;
    std::string type;
    int region = 0, material = 0;
    double x, y, z, volume;
    std::istringstream fields(line);
    if (fields >> id >> colon >> type >> region >> material >> x >> y >> z >> volume)
      volumes[id] = volume;
  }
  return volumes;
}

// With METRIC_MOD 1 a cell between two cylinders about the z axis, two half-planes
// through it and two planes of constant z has its true volume (r2^2 - r1^2) / 2 times
// the angle times the height, where the straight-sided cell of METRIC_MOD 0 has sin of
// the angle in place of the angle; a wedge with an edge on the axis keeps the
// straight-sided volume. The field of the curved cells is checked against closed forms
// below. The bundled example's cards, with the mesh tables printed.
TEST(MeshInputRun, TheModifiedMetricGivesCylindricalCellsTheirTrueVolume) {
  const double pi = 3.14159265358979323846;
  const double angle = pi / 6, height = 0.02;
  const double radii[4] = {0.05, 0.065, 0.08, 0.12};
  std::string outputs[2];
  for (int metric = 0; metric < 2; ++metric) {
    SCOPED_TRACE(metric);
    std::string input = vxtest::replaced(mesh_file_input(), "\n1 1 0 0 0 0 1\n",
                                         "\n1 1 " + std::to_string(metric) + " 0 0 0 1\n");
    input = vxtest::replaced(input, "* J_Q *\n0 0 0 0 0 0\n", "* J_Q *\n1 0 0 0 0 0\n");
    input = vxtest::replaced(input, "\n1 0 0 0 1.0\n", "\n1 0 1.0 0 0\n");
    RunDirectory dir;
    dir.Write("input", input);
    dir.Write("pre_geom", annulus_mesh());
    const auto result = run_program(dir.Dir(), 1, {});
    ASSERT_EQ(result.exitCode, 0) << dir.Read("stderr");
    outputs[metric] = dir.Read("output");
    const std::map<int, double> volumes = volume_table(outputs[metric]);
    ASSERT_EQ(volumes.size(), 12u) << outputs[metric];
    const double measure = metric == 1 ? angle : std::sin(angle);
    for (int e = 1; e <= 9; ++e) {
      const double r1 = radii[(e - 1) % 3], r2 = radii[(e - 1) % 3 + 1];
      EXPECT_NEAR(volumes.at(e), (r2 * r2 - r1 * r1) / 2 * measure * height, 1e-10) << e;
    }
    for (int e = 10; e <= 12; ++e) {
      EXPECT_NEAR(volumes.at(e), radii[0] * radii[0] / 2 * std::sin(angle) * height, 1e-10) << e;
    }
  }
  EXPECT_NEAR(volume_table(outputs[1]).at(1), 9.0321e-6, 1e-10);
}

// A coaxial tube, axially uniform: air on the axis (r < a, one ring of wedges with an
// edge on the axis), the tube a < r < b (material 1) carrying the current density
// J = 1e6 A/m^2 along z (ELMCUR with CURRENT_OP 1, the current of each cell the density
// times the area of its entry face), air b < r < R (material 2), one layer of height h,
// Bn = 0 on the outer cylinder and on the two planes. `sectors` cells round the axis,
// `radial` cells across the tube and across the outer air, the first sector starting at
// the angle `turn`. With wedgesOnly the model is the ring of wedges alone, the tube's
// material on half of them.
struct CoaxModel {
  static constexpr double a = 0.02, b = 0.04, R = 0.08, h = 0.01, J = 1.0e6;
  int sectors;
  int radial;
  double turn = 0.0;  // radians
  bool wedgesOnly = false;

  std::vector<double> Radii() const {
    std::vector<double> radii;
    if (wedgesOnly) return {a};
    for (int i = 0; i < radial; ++i) radii.push_back(a + (b - a) * i / radial);
    for (int i = 0; i <= radial; ++i) radii.push_back(b + (R - b) * i / radial);
    return radii;
  }
  int Node(int i, int j, int k) const {
    const int n = static_cast<int>(Radii().size());
    return 1 + i + n * (j % sectors) + n * sectors * k;
  }
  std::string Mesh() const {
    const double pi = 3.14159265358979323846;
    const std::vector<double> radii = Radii();
    const int n = static_cast<int>(radii.size());
    char line[200];
    std::string text = "GRID\n";
    for (int k = 0; k < 2; ++k) {
      for (int j = 0; j < sectors; ++j) {
        for (int i = 0; i < n; ++i) {
          const double t = 2 * pi * j / sectors + turn;
          std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", Node(i, j, k),
                        radii[i] * std::cos(t), radii[i] * std::sin(t), h * k);
          text += line;
        }
      }
    }
    const int axis = 2 * n * sectors;
    std::snprintf(line, sizeof line, "%d 0 0 0\n%d 0 0 %.17g\n      -1\nCONC\n", axis + 1, axis + 2,
                  h);
    text += line;
    int id = 0;
    for (int j = 0; j < sectors; ++j) {
      for (int i = 0; i + 1 < n; ++i) {
        std::snprintf(line, sizeof line, "%d 308 %d %d %d %d %d %d %d %d %d\n", ++id,
                      i < radial ? 1 : 2, Node(i, j, 0), Node(i + 1, j, 0), Node(i + 1, j + 1, 0),
                      Node(i, j + 1, 0), Node(i, j, 1), Node(i + 1, j, 1), Node(i + 1, j + 1, 1),
                      Node(i, j + 1, 1));
        text += line;
      }
    }
    for (int j = 0; j < sectors; ++j) {
      std::snprintf(line, sizeof line, "%d 306 %d %d %d %d %d %d %d\n", ++id,
                    wedgesOnly && 2 * j < sectors ? 1 : 2, axis + 1, Node(0, j, 0),
                    Node(0, j + 1, 0), axis + 2, Node(0, j, 1), Node(0, j + 1, 1));
      text += line;
    }
    return text + "      -1\n";
  }
  // The cell of hexahedron `id` (1-based) across the radius, and the radius of its centre:
  // sqrt of the mean of its corners' r^2 for the curved cell (the centre of its
  // (r^2 / 2, theta, z) map), the distance of its corners' mean from the axis for the
  // straight-sided one.
  double CentreRadius(int id, bool curved) const {
    const double pi = 3.14159265358979323846;
    const std::vector<double> radii = Radii();
    const int cells = static_cast<int>(radii.size()) - 1;
    const double r1 = radii[(id - 1) % cells], r2 = radii[(id - 1) % cells + 1];
    if (curved) return std::sqrt((r1 * r1 + r2 * r2) / 2);
    return (r1 + r2) / 2 * std::cos(pi / sectors);
  }
  // The closed form: B_theta = mu0 I(r) / (2 pi r), I(r) the current inside r.
  static double FieldAt(double r) {
    const double mu0 = 4e-7 * 3.14159265358979323846;
    if (r <= a) return 0.0;
    return mu0 * J * (std::min(r, b) * std::min(r, b) - a * a) / (2 * r);
  }
  // The field energy (J) of the layer: mu0 I^2 h / (4 pi) times
  // (the tube's integral of ((r^2 - a^2) / (b^2 - a^2))^2 / r dr + ln(R / b)).
  static double Energy() {
    const double pi = 3.14159265358979323846;
    const double current = J * pi * (b * b - a * a);
    const double tube = (b * b * b * b / 4 - a * a * b * b + a * a * a * a * std::log(b / a) +
                         3 * a * a * a * a / 4) /
                        ((b * b - a * a) * (b * b - a * a));
    return 1e-7 * current * current * h * (tube + std::log(R / b));
  }
};

// The bundled example's cards with the coaxial model's mesh and current, METRIC_MOD
// metric, MAT_POINTS matPoints, on `processes` domains divided by METIS.
std::string coax_input(int metric, int matPoints, int processes) {
  std::string input = mesh_file_input();
  input = vxtest::replaced(input, "\n1 1 0 0 0 0 1\n",
                           "\n1 1 " + std::to_string(metric) + " 0 0 0 1\n");
  input = vxtest::replaced(input, "\n2 3 0\n", "\n2 3 " + std::to_string(matPoints) + "\n");
  input = vxtest::replaced(input, "\n1.0e-8 1.03 1.5 100 2", "\n1.0e-10 1.03 1.5 1000 2");
  input = vxtest::replaced(input, "\n2 0 1 0 0 0 0 0 0\n",
                           "\n2 0 " + std::to_string(processes) + " 0 " +
                               std::to_string(processes > 1 ? 1 : 0) + " 0 0 0 0\n");
  const size_t from = input.find("*MAGNET *");
  const size_t to = input.find("*END of SOURCE *");
  EXPECT_TRUE(from != std::string::npos && to != std::string::npos);
  return input.replace(from, to - from, "ELMCUR 1 1 1 0\n1 1 2 1.0e6 0\n");
}

struct CoaxRun {
  double energy = std::nan("");          // total of the energy table (J)
  std::map<int, std::vector<double>> B;  // element -> Bx, By, Bz, |B| at its centre (T)
  std::string magnetic, energyTable;     // of process 0
};

CoaxRun run_coax(const CoaxModel& model, int metric, int matPoints, int processes = 1) {
  RunDirectory dir;
  dir.Write("input", coax_input(metric, matPoints, processes));
  dir.Write("pre_geom", model.Mesh());
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), processes, {});
  CoaxRun run;
  EXPECT_EQ(result.exitCode, 0) << dir.Read("stderr");
  if (result.exitCode != 0) return run;
  for (int p = 0; p < processes; ++p) {
    for (const auto& block : vxtest::element_blocks(dir.Read("magnetic", p)))
      run.B.insert(block.begin(), block.end());
  }
  run.magnetic = dir.Read("magnetic");
  run.energyTable = energy_table(dir.Read("output"));
  const size_t total = run.energyTable.rfind("Total");
  if (total != std::string::npos) run.energy = std::stod(run.energyTable.substr(total + 5));
  return run;
}

// Largest and root-mean-square relative error of |B| at the hexahedra's centres against
// the closed form at their centre radius.
std::pair<double, double> coax_field_errors(const CoaxModel& model, const CoaxRun& run,
                                            bool curved) {
  const int hexahedra = model.sectors * 2 * model.radial;
  double largest = 0.0, squares = 0.0;
  for (int id = 1; id <= hexahedra; ++id) {
    const auto at = run.B.find(id);
    if (at == run.B.end() || at->second.size() < 4) return {INFINITY, INFINITY};
    const double exact = CoaxModel::FieldAt(model.CentreRadius(id, curved));
    const double error = std::fabs(at->second[3] - exact) / exact;
    largest = std::max(largest, error);
    squares += error * error;
  }
  return {largest, std::sqrt(squares / hexahedra)};
}

std::vector<double> sorted_magnitudes(const CoaxRun& run) {
  std::vector<double> magnitudes;
  for (const auto& element : run.B) magnitudes.push_back(element.second.at(3));
  std::sort(magnitudes.begin(), magnitudes.end());
  return magnitudes;
}

// An axially uniform coaxial tube meshed every 30, 15 (turned about the axis) and 7.5
// degrees. With METRIC_MOD 1 its cells are the curved cells of the model, so the field
// at every cell centre is the closed form to the solver's tolerance whatever the angular
// division, and the energy error comes from the radial division alone and falls
// fourfold as it is halved; the straight-sided cells of METRIC_MOD 0 carry less current
// (the entry faces are the chords' sectors) and bend the field, which falls short by
// several per cent at 30 degrees. The energies at the element centres (MAT_POINTS 0,
// with the curved cells' volumes) and at the Gauss points (MAT_POINTS 1) agree, and the
// curved cells give the same field on 2 and 4 domains as on one.
TEST(MeshInputRun, TheModifiedMetricGivesACoaxialConductorItsClosedFormField) {
  const CoaxModel models[] = {{12, 2}, {24, 4, 0.1234}, {48, 8}};
  const double exact = CoaxModel::Energy();
  double previousError[2] = {INFINITY, INFINITY};
  for (const CoaxModel& model : models) {
    SCOPED_TRACE(model.sectors);
    const CoaxRun straight = run_coax(model, 0, 0);
    const CoaxRun curved = run_coax(model, 1, 0);
    const CoaxRun curvedAtPoints = run_coax(model, 1, 1);
    const auto straightErrors = coax_field_errors(model, straight, false);
    const auto curvedErrors = coax_field_errors(model, curved, true);
    EXPECT_LT(curvedErrors.first, 2e-5);
    EXPECT_GT(straightErrors.second, 1e-2);
    const double errors[2] = {std::fabs(straight.energy - exact) / exact,
                              std::fabs(curved.energy - exact) / exact};
    EXPECT_LT(errors[1], errors[0]);
    for (int metric = 0; metric < 2; ++metric) {
      EXPECT_GT(previousError[metric] / errors[metric], 3.0) << metric;
      previousError[metric] = errors[metric];
    }
    EXPECT_NEAR(curvedAtPoints.energy, curved.energy, 1e-4 * exact);
    EXPECT_LT(coax_field_errors(model, curvedAtPoints, true).first, 2e-5);
    if (model.sectors == 24) {
      for (const int processes : {2, 4}) {
        SCOPED_TRACE(processes);
        // The domains number their elements apart: the field is compared as the sorted
        // list of |B| over all elements.
        const CoaxRun split = run_coax(model, 1, 0, processes);
        const std::vector<double> whole = sorted_magnitudes(curved),
                                  parts = sorted_magnitudes(split);
        ASSERT_EQ(parts.size(), whole.size());
        for (size_t e = 0; e < whole.size(); ++e)
          EXPECT_NEAR(parts[e], whole[e], 2e-5 * whole.back());
        EXPECT_NEAR(split.energy, curved.energy, 1e-4 * exact);
      }
    }
  }
  // The finest division, for the record: 0.25 % with the curved cells, 0.77 % without.
  EXPECT_LT(previousError[1], 3e-3);
}

// Every cell of a ring of wedges has an edge on the z axis, so METRIC_MOD 1 integrates
// them all with the Cartesian metric: the field and the energy table are those of
// METRIC_MOD 0 to the last digit.
TEST(MeshInputRun, AModelOfWedgesOnTheAxisKeepsTheCartesianMetric) {
  CoaxModel wedges{12, 1};
  wedges.wedgesOnly = true;
  const CoaxRun cartesian = run_coax(wedges, 0, 0);
  const CoaxRun modified = run_coax(wedges, 1, 0);
  ASSERT_EQ(cartesian.B.size(), 12u);
  EXPECT_NE(cartesian.B.begin()->second[3], 0.0);
  EXPECT_EQ(modified.magnetic, cartesian.magnetic);
  EXPECT_EQ(modified.energyTable, cartesian.energyTable);
}

}  // namespace
