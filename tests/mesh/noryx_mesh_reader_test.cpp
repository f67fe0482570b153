#include <gtest/gtest.h>

#include <unistd.h>
#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_SolidGeometry.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

// Registry indices the element types publish; any distinct values do for the reader.
enum TypeIndex {
  kTriangle = 20, kQuad, kTriangle6, kQuad8,
  kTetra = 10, kPrism, kPyramid, kHexa, kTetra10, kPrism15, kPyramid13, kHexa20
};

VX_NoryxElementType entry(int index, int nodeCount, std::vector<int> order) {
  VX_NoryxElementType type;
  type.registryIndex = index;
  type.nodeCount = nodeCount;
  type.fileNodeCount = static_cast<int>(order.size());
  for (size_t k = 0; k < order.size(); ++k) type.order[k] = order[k];
  return type;
}

// The native codes with the node orders of the element types, for NODE_ORDER 2
// (second_order) or 1 (every second-order code takes the linear type of its shape).
VX_NoryxElementTypes element_types(bool second_order) {
  VX_NoryxElementTypes t;
  t.triangle = entry(kTriangle, 3, {1, 2, 3});
  t.quadrilateral = entry(kQuad, 4, {1, 2, 3, 4});
  t.triangle6 = entry(kTriangle6, 6, {1, 4, 2, 5, 3, 6});
  t.quadrilateral8 = entry(kQuad8, 8, {1, 5, 2, 8, 3, 6, 4, 7});
  t.tetra = entry(kTetra, 4, {1, 2, 3, 4});
  t.prism = entry(kPrism, 6, {1, 2, 3, 4, 5, 6});
  t.pyramid = entry(kPyramid, 5, {1, 3, 2, 1, 4, 5});
  t.hexa = entry(kHexa, 8, {1, 2, 3, 4, 5, 6, 7, 8});
  if (second_order) {
    t.tetra10 = entry(kTetra10, 10, {1, 5, 2, 8, 3, 6, 7, 10, 9, 4});
    t.prism15 = entry(kPrism15, 15, {1, 7, 2, 8, 3, 9, 13, 14, 15, 4, 10, 5, 11, 6, 12});
    t.pyramid13 = entry(kPyramid13, 13, {1, 11, 3, 6, 2, 10, 1, 9, 8, 1, 12, 4, 7, 5, 13});
    t.hexa20 = entry(kHexa20, 20, {1, 9, 2, 16, 3, 10, 4, 13, 17, 18, 19, 20, 5, 12, 6, 15,
                                   7, 11, 8, 14});
  } else {
    t.triangle6 = t.triangle;
    t.quadrilateral8 = t.quadrilateral;
    t.tetra10 = t.tetra;
    t.prism15 = t.prism;
    t.pyramid13 = t.pyramid;
    t.hexa20 = t.hexa;
  }
  return t;
}

template <class T>
std::vector<int> node_list(const VX_ElementArray<T>& array, int e, int count) {
  const int* start = array.nodeList.Array() + array[e].nodeStart;
  return std::vector<int>(start, start + count);
}

// One native file per test in a temporary run directory, with the reader's globals
// restored afterwards.
class NoryxReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_directory = dir.Dir() + "/";
    savedTypes = noryx_element_types;
    noryx_element_types = element_types(true);
  }
  void TearDown() override {
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
    run_directory.clear();
    noryx_element_types = savedTypes;
  }

  // Reads text with the card loop only, so node lists keep the ids as read.
  void ReadCards(VX_PrimitiveMesh* mesh, const std::string& text, bool keepSolids = true) {
    dir.Write("mesh", text);
    VX_TextFile file("mesh");
    VX_NoryxMeshReader reader(&file, meshUnit);
    EXPECT_EQ(reader.ReadCards(mesh, 1, keepSolids, true, true, true), 1);
  }
  // The whole read of VX_Mesh::ReadFile, with "check" open.
  void ReadFile(VX_Mesh* mesh, const std::string& text, const std::string& name = "mesh") {
    dir.Write(name, text);
    check_stream = std::fopen(dir.File("check").c_str(), "w");
    VX_TextFile file(name.c_str());
    mesh->ReadFile(&file, meshUnit, 1, true, true, true, true, &deformation);
    EXPECT_EQ(file.State(), 0) << "the file stays open";
  }
  std::string CheckText() {
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
    return dir.Read("check");
  }
  // The solid entry read alone, in free format.
  std::unique_ptr<VX_Mesh> ReadSolid(const std::string& code, const std::string& ids) {
    auto mesh = std::make_unique<VX_Mesh>(0);
    ReadCards(mesh.get(), "CONC\n1 " + code + " 1 " + ids + "\n      -1\n");
    return mesh;
  }

  vxtest::RunDirectory dir;
  VX_NoryxElementTypes savedTypes;
  VX_DeformationInput deformation;  // none unless a test sets one
  int meshUnit = 0;  // MESH_UNIT of the files the helpers read
};

// Counts the control volumes the mesh hands the deformation.
class ControlVolumeCount : public vxtest::FakeMeshRun {
 public:
  void PublishControlVolumes(int count, VX_ControlSolidElement*) override { published = count; }
  int published = -1;
};

std::string format_line(const char* format, int id, double x, double y, double z) {
  char line[128];
  std::snprintf(line, sizeof line, format, id, x, y, z);
  return line;
}

TEST_F(NoryxReaderTest, GridLayoutWordChoosesTheScanOfNodeLines) {
  struct Case {
    const char* gridLine;
    int row;  // row of noryx_grid_formats whose write format makes the lines, -1 free
  };
  const Case cases[] = {{"GRID    (I8,3E14.5)", 0},  {"grid (i8,3e14.5)", 0},
                        {"GRID    (I8,3E17.8)", 1},  {"Grid (I12,3E24.15)", 2},
                        {"GRID", -1},                {"GRID    (I9,3E14.5)", -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.gridLine);
    const char* format = c.row >= 0 ? noryx_grid_formats[c.row].writeFormat : "%d %g %g %g\n";
    std::string text = std::string(c.gridLine) + "\n" + format_line(format, 1, 1.0, 2.0, 3.0) +
                       format_line(format, 40, -0.5, 1e-3, 2.5e4) + "      -1\n";
    VX_Mesh mesh(0);
    ReadCards(&mesh, text);
    ASSERT_EQ(mesh.nodes->Count(), 2);
    const VX_Node& a = (*mesh.nodes)[0];
    const VX_Node& b = (*mesh.nodes)[1];
    EXPECT_EQ(a.id, 1);
    EXPECT_EQ(a.x, 1.0);
    EXPECT_EQ(a.y, 2.0);
    EXPECT_EQ(a.z, 3.0);
    EXPECT_EQ(b.id, 40);
    EXPECT_EQ(b.x, -0.5);
    EXPECT_EQ(b.y, 1e-3);
    EXPECT_EQ(b.z, 2.5e4);
    EXPECT_EQ(mesh.nodes->min, 1);
    EXPECT_EQ(mesh.nodes->max, 40);
    // A new node is in the initial state.
    EXPECT_EQ(a.boundaryFlags, 0);
    EXPECT_EQ(a.relatedNode, nullptr);
    EXPECT_EQ(a.relationSign, 1);
    EXPECT_EQ(a.state, VX_Node::PeriodicSignMask);
  }
}

TEST_F(NoryxReaderTest, FixedLayoutReadsFieldsByWidthWhereFreeFormatCannot) {
  // An 8-digit id runs straight into the first coordinate.
  VX_Mesh fixed(0);
  ReadCards(&fixed, "GRID    (I8,3E14.5)\n1234567812.5 2.5 3.5\n      -1\n");
  ASSERT_EQ(fixed.nodes->Count(), 1);
  EXPECT_EQ((*fixed.nodes)[0].id, 12345678);
  EXPECT_EQ((*fixed.nodes)[0].x, 12.5);
  EXPECT_EQ((*fixed.nodes)[0].z, 3.5);
}

TEST_F(NoryxReaderTest, UnitCardsAndMeshUnitScaleCoordinates) {
  struct Case {
    int meshUnit;
    const char* cards;
    double scale;
  };
  const Case cases[] = {
      {0, "", 1.0},
      {0, "unit mm\n", 0.001},
      {0, "Unit MM\n", 0.001},
      {0, "UNITS MM\n", 0.001},
      {0, "UNIT M\n", 1.0},
      {0, "UNIT MM\nUNIT MM\n", 0.001},
      {1, "", 0.001},
      {2, "", 1e-6},
      {2, "UNIT M\n", 1e-6},
      {1, "UNIT UM\n", 0.001},
      {1, "UNIT MM\n", 0.001},
      {2, "UNITSWITHALONGNAME mm and more words\n", 0.001},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.cards) + " mesh_unit " + std::to_string(c.meshUnit));
    meshUnit = c.meshUnit;
    VX_Mesh mesh(0);
    ReadCards(&mesh, std::string(c.cards) + "GRID\n1 0.1 -2000 3e5\n      -1\n");
    ASSERT_EQ(mesh.nodes->Count(), 1);
    if (c.scale == 1.0) {
      EXPECT_EQ((*mesh.nodes)[0].x, 0.1);  // stored exactly as read
    } else {
      EXPECT_EQ((*mesh.nodes)[0].x, 0.1 * c.scale);
    }
    EXPECT_EQ((*mesh.nodes)[0].y, -2000 * c.scale);
    EXPECT_EQ((*mesh.nodes)[0].z, 3e5 * c.scale);
  }
}

// A blank line ends the file: blank lines at its end read as its end, and text after one
// stops the read naming both lines, since what follows would be left out.
TEST_F(NoryxReaderTest, BlankLineEndsTheFileAndTextAfterItStops) {
  const std::string grid = "GRID\n1 0 0 0\n2 1 0 0\n      -1\n";
  const std::string conc = "CONC\n1 102 1 1 2\n      -1\n";
  for (const char* blank : {"\n", "   \t \n", "\r\n"}) {
    VX_Mesh mesh(0);
    ReadCards(&mesh, grid + conc + blank + blank);
    EXPECT_EQ(mesh.nodes->Count(), 2);
    EXPECT_EQ(mesh.lines->Count(), 1);
    VX_Mesh cut(0);
    EXPECT_STOP(ReadCards(&cut, grid + blank + blank + conc), 1,
                "^Error in line 5 of mesh file mesh: the line is blank, which ends the mesh file, "
                "but the file goes on at line 7 \\(CONC\\)");
  }
}

TEST_F(NoryxReaderTest, CardWordsAreCutAndCommentLinesSkipped) {
  VX_Mesh mesh(0);
  ReadCards(&mesh,
            "$ a comment line\n"
            "GRIDDED (I8,3E14.5)\n" +
                format_line(noryx_grid_formats[0].writeFormat, 3, 1, 2, 3) +
                "      -1\n"
                "GRID (I8,3E14.5)-and-a-layout-word-longer-than-26\n"
                "4 5.5 6.5 7.5\n"
                "      -1\n"
                "CONCENTRATE anything\n"
                "7 102 2 3 4\n"
                "      -1\n");
  ASSERT_EQ(mesh.nodes->Count(), 2);
  EXPECT_EQ((*mesh.nodes)[1].id, 4);
  EXPECT_EQ((*mesh.nodes)[1].x, 5.5);  // the cut word matches no layout: free format
  ASSERT_EQ(mesh.lines->Count(), 1);
  EXPECT_EQ(node_list(*mesh.lines, 0, 2), (std::vector<int>{3, 4}));
}

TEST_F(NoryxReaderTest, EntriesSpanLinesAndEndTheirLastLine) {
  VX_Mesh mesh(0);
  ReadCards(&mesh,
            "CONC\n"
            "  5  308  3\n"
            "  1 2 3 4 5 6 7 8   trailing text 99 99\n"
            "  6\n"
            "  304\n"
            "  4 11 12 13 14\n"
            " 10 101 8 21 $ text after the id\n"
            " 11 102 9 21 22\n"
            " 13 203 4 1 2 3\n"
            " 14 208 4 1 2 3 4 5 6 7 8\n"
            "      -1 rest of the end line\n"
            "CONC\n"
            " 20 204 4 4 3 2 1\n"
            "      -1\n");
  ASSERT_EQ(mesh.solids->Count(), 2);
  EXPECT_EQ((*mesh.solids)[0].id, 5);
  EXPECT_EQ((*mesh.solids)[0].typeIndex, kHexa);
  EXPECT_EQ((*mesh.solids)[0].property, 3);
  EXPECT_EQ(node_list(*mesh.solids, 0, 8), (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));
  EXPECT_EQ((*mesh.solids)[1].id, 6);
  EXPECT_EQ((*mesh.solids)[1].nodeStart, 8);
  EXPECT_EQ((*mesh.solids)[1].property, 4);
  EXPECT_EQ(node_list(*mesh.solids, 1, 4), (std::vector<int>{11, 12, 13, 14}));
  EXPECT_EQ(mesh.solids->min, 5);
  EXPECT_EQ(mesh.solids->max, 6);

  ASSERT_EQ(mesh.points->Count(), 1);
  EXPECT_EQ((*mesh.points)[0].typeCode, 101);
  EXPECT_EQ(node_list(*mesh.points, 0, 1), (std::vector<int>{21}));
  ASSERT_EQ(mesh.lines->Count(), 1);
  EXPECT_EQ((*mesh.lines)[0].typeCode, 102);
  EXPECT_EQ((*mesh.lines)[0].property, 9);

  ASSERT_EQ(mesh.facets->Count(), 3);
  EXPECT_EQ((*mesh.facets)[0].typeIndex, kTriangle);
  EXPECT_EQ((*mesh.facets)[1].typeIndex, kQuad8);
  EXPECT_EQ(node_list(*mesh.facets, 1, 8), (std::vector<int>{1, 3, 5, 7, 2, 6, 8, 4}));
  EXPECT_EQ((*mesh.facets)[2].id, 20);
  EXPECT_EQ(mesh.facets->min, 13);
  EXPECT_EQ(mesh.facets->max, 20);
}

TEST_F(NoryxReaderTest, SolidTypesAndDegenerateSolidsBecomePyramids) {
  struct Case {
    const char* code;
    const char* ids;
    int type;
    std::vector<int> nodes;
  };
  const Case cases[] = {
      {"304", "1 2 3 4", kTetra, {1, 2, 3, 4}},
      {"310", "11 12 13 14 15 16 17 18 19 20", kTetra10, {11, 13, 15, 20, 12, 16, 17, 14, 19, 18}},
      {"306", "1 2 3 4 5 6", kPrism, {1, 2, 3, 4, 5, 6}},
      {"306", "1 2 3 1 5 6", kPyramid, {1, 3, 2, 5, 6}},
      {"306", "1 2 3 4 2 6", kPyramid, {2, 1, 3, 6, 4}},
      {"306", "1 2 3 4 5 3", kPyramid, {3, 2, 1, 4, 5}},
      {"308", "1 2 3 4 5 6 7 8", kHexa, {1, 2, 3, 4, 5, 6, 7, 8}},
      {"308", "1 1 1 1 5 6 7 8", kPyramid, {1, 5, 8, 7, 6}},  // bottom face collapsed
      {"308", "1 2 3 4 5 5 5 5", kPyramid, {5, 4, 1, 2, 3}},  // top face collapsed
      {"308", "1 1 3 4 1 1 7 8", kPyramid, {1, 8, 4, 3, 7}},
      {"308", "1 2 2 4 5 2 2 8", kPyramid, {2, 5, 1, 4, 8}},
      {"308", "1 2 3 3 5 6 3 3", kPyramid, {3, 6, 2, 1, 5}},
      {"308", "1 2 3 1 1 6 7 1", kPyramid, {1, 7, 3, 2, 6}},
      {"308", "1 2 3 1 5 6 3 5", kPyramid, {3, 2, 1, 5, 6}},  // doubly collapsed
      {"315", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", kPrism15,
       {1, 3, 5, 10, 12, 14, 2, 4, 6, 11, 13, 15, 7, 8, 9}},
      // Collapsed side edge 1-10 (with its middle node 7).
      {"315", "1 2 3 4 5 6 1 8 9 1 11 12 13 14 15", kPyramid13,
       {1, 5, 3, 12, 14, 4, 13, 9, 8, 6, 2, 11, 15}},
      // Collapsed 3-12 and 5-14: the collapsed edge is moved first.
      {"315", "1 2 3 4 5 6 7 3 9 10 11 3 13 14 15", kPyramid13,
       {3, 1, 5, 14, 10, 6, 15, 7, 9, 2, 4, 13, 11}},
      {"315", "1 2 3 4 5 6 7 8 5 10 11 12 13 5 15", kPyramid13,
       {5, 3, 1, 10, 12, 2, 11, 8, 7, 4, 6, 15, 13}},
      {"320", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", kHexa20,
       {1, 3, 5, 7, 13, 15, 17, 19, 2, 6, 18, 14, 8, 20, 16, 4, 9, 10, 11, 12}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.code) + ": " + c.ids);
    const auto mesh = ReadSolid(c.code, c.ids);
    ASSERT_EQ(mesh->solids->Count(), 1);
    EXPECT_EQ((*mesh->solids)[0].typeIndex, c.type);
    EXPECT_EQ(mesh->solids->nodeList.Count(), static_cast<int>(c.nodes.size()));
    EXPECT_EQ(node_list(*mesh->solids, 0, static_cast<int>(c.nodes.size())), c.nodes);
  }
}

// The type and node list of the one element (solid, else facet) a mesh holds.
struct ReadElement {
  int type = -1;
  std::vector<int> nodes;
};
template <class T>
ReadElement element_of(const VX_ElementArray<T>& array) {
  const int* list = array.nodeList.Array();
  return {array[0].typeIndex, std::vector<int>(list, list + array.nodeList.Count())};
}
ReadElement read_element(const VX_Mesh& mesh) {
  EXPECT_EQ(mesh.solids->Count() + mesh.facets->Count(), 1);
  return mesh.solids->Count() == 1 ? element_of(*mesh.solids) : element_of(*mesh.facets);
}

// With NODE_ORDER 1 a second-order entry is the first-order element of its corners:
// the same corner nodes, in the same order, as the first nodes of the second-order
// element that NODE_ORDER 2 reads from the entry (the second-order types number their
// corners first), never a mix of corners and mid-side nodes.
TEST_F(NoryxReaderTest, NodeOrderOneReadsASecondOrderEntryAsTheElementOfItsCorners) {
  struct Case {
    const char* what;
    const char* code;
    const char* ids;
    int type;  // the first-order type index with NODE_ORDER 1
  };
  const Case cases[] = {
      {"tetrahedron", "310", "1 2 3 4 5 6 7 8 9 10", kTetra},
      {"prism", "315", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15", kPrism},
      {"pyramid as a prism with a collapsed side edge", "315", "1 2 3 4 5 6 7 8 9 1 11 12 13 14 15",
       kPyramid},
      {"hexahedron", "320", "1 2 3 4 5 6 7 8 9 10 11 12 13 14 15 16 17 18 19 20", kHexa},
      {"triangle", "206", "1 2 3 4 5 6", kTriangle},
      {"quadrilateral", "208", "1 2 3 4 5 6 7 8", kQuad},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    noryx_element_types = element_types(true);
    const ReadElement second = read_element(*ReadSolid(c.code, c.ids));
    noryx_element_types = element_types(false);
    const ReadElement first = read_element(*ReadSolid(c.code, c.ids));
    EXPECT_EQ(first.type, c.type);
    ASSERT_LT(first.nodes.size(), second.nodes.size());
    EXPECT_EQ(first.nodes,
              std::vector<int>(second.nodes.begin(), second.nodes.begin() + first.nodes.size()));
  }
}

// The element of the corners of a second-order hexahedron of the unit cube is that
// cube: volume 1, where the first eight ids of the entry span no volume.
TEST_F(NoryxReaderTest, NodeOrderOneGivesASecondOrderHexahedronItsVolume) {
  noryx_element_types = element_types(false);
  std::string grid = "GRID\n";
  int id = 0;
  for (int k = 0; k <= 2; ++k) {
    for (int j = 0; j <= 2; ++j) {
      for (int i = 0; i <= 2; ++i) {
        grid += std::to_string(++id) + " " + std::to_string(0.5 * i) + " " +
                std::to_string(0.5 * j) + " " + std::to_string(0.5 * k) + "\n";
      }
    }
  }
  // Grid id of (i, j, k) in half steps: 1 + i + 3 j + 9 k. The native order of the
  // 20-node hexahedron: corner, mid-side, corner ... around the bottom, the four
  // vertical mid-sides, then the top the same way.
  const std::string entry = "1 320 1 1 2 3 6 9 8 7 4 10 12 18 16 19 20 21 24 27 26 25 22\n";
  VX_Mesh mesh(0);
  ReadFile(&mesh, grid + "      -1\nCONC\n" + entry + "      -1\n");
  ASSERT_EQ(mesh.solids->Count(), 1);
  ASSERT_EQ(mesh.solids->nodeList.Count(), 8);
  VX_3dPoint corners[8];
  for (int k = 0; k < 8; ++k) {
    const VX_Node& node = (*mesh.nodes)[mesh.solids->nodeList[k]];
    corners[k] = {node.x, node.y, node.z};
  }
  EXPECT_NEAR(solid_volume(VX_SolidShape::hexahedron, corners), 1.0, 1e-12);
}

// With NODE_ORDER 2 and EDGE_ORDER 2 a six-node triangle entry has the seven-node
// type, whose centre node no entry gives: the stop says so, instead of failing to find
// a node -1.
TEST_F(NoryxReaderTest, ATypeWithANodeNoEntryGivesStopsSayingWhy) {
  noryx_element_types.triangle6 = entry(kTriangle6, 7, {1, 4, 2, 5, 3, 6});
  VX_Mesh mesh(0);
  EXPECT_STOP(ReadCards(&mesh, "CONC\n5 206 1 1 2 3 4 5 6\n      -1\n"), 1,
              "Error in line 2 of mesh file mesh: element 5 \\(code 206\\) gives 6 node ids, "
              "but the element type that NODE_ORDER and EDGE_ORDER choose for it has 7 nodes, "
              "and no entry of a mesh file gives its node 7");
}

TEST_F(NoryxReaderTest, UnkeptSolidsAreReadAndDropped) {
  VX_Mesh mesh(0);
  ReadCards(&mesh,
            "CONC\n"
            "1 308 1 1 2 3 4\n 5 6 7 8\n"
            "2 204 2 1 2 3 4\n"
            "3 102 3 1 2\n"
            "4 304 1 1 2 3 4\n"
            "5 101 4 7\n"
            "      -1\n",
            false);
  EXPECT_EQ(mesh.solids->Count(), 0);
  EXPECT_EQ(mesh.solids->nodeList.Count(), 0);
  EXPECT_TRUE(mesh.solids->IsEmpty());
  EXPECT_EQ(mesh.facets->Count(), 1);
  EXPECT_EQ(mesh.lines->Count(), 1);
  EXPECT_EQ(mesh.points->Count(), 1);
}

TEST_F(NoryxReaderTest, ControlVolumeSolidsGoToTheControlArrayOfAFullMesh) {
  deformation = {true, 7};
  const std::string text =
      "GRID\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n5 1 1 1\n      -1\n"
      "CONC\n10 304 7 1 2 3 4\n11 304 3 2 3 4 5\n12 304 7 5 4 3 2\n      -1\n";
  ControlVolumeCount run;
  VX_Mesh mesh(0, &run);
  ReadFile(&mesh, text);
  ASSERT_NE(mesh.controlVolumes, nullptr);
  ASSERT_EQ(mesh.controlVolumes->Count(), 2);
  EXPECT_EQ(mesh.solids->Count(), 1);
  EXPECT_EQ((*mesh.solids)[0].id, 11);
  const VX_ControlSolidElement& control = (*mesh.controlVolumes)[1];
  EXPECT_EQ(control.id, 12);
  EXPECT_EQ(control.typeIndex, kTetra);
  EXPECT_EQ(control.box[0].min, DBL_MAX);
  EXPECT_EQ(control.box[0].max, DBL_MIN);
  // Node ids resolved to indices in the control array too.
  EXPECT_EQ(node_list(*mesh.controlVolumes, 1, 4), (std::vector<int>{4, 3, 2, 1}));
  EXPECT_EQ(run.published, 2);
  EXPECT_EQ(mesh.elementIdRange.min, 10);
  EXPECT_EQ(mesh.elementIdRange.max, 12);

  // A primitive mesh has no control array: the solids stay solids.
  VX_PrimitiveMesh primitive(0);
  ReadCards(&primitive, text);
  EXPECT_EQ(primitive.solids->Count(), 3);
}

TEST_F(NoryxReaderTest, ReadFileResolvesNodeIdsAndWritesTheSummary) {
  VX_Mesh mesh(0);
  ReadFile(&mesh,
           "GRID\n30 0 0 0\n10 1 0 0\n20 0 1 0\n40 0 0 1\n      -1\n"
           "CONC\n"
           "5 304 1 10 20 30 40\n"
           "6 203 2 40 30 20\n"
           "7 102 3 10 40\n"
           "9 101 4 20\n"
           "      -1\n",
           "pre_geom");
  EXPECT_EQ(node_list(*mesh.solids, 0, 4), (std::vector<int>{1, 2, 0, 3}));
  EXPECT_EQ(node_list(*mesh.facets, 0, 3), (std::vector<int>{3, 0, 2}));
  EXPECT_EQ(node_list(*mesh.lines, 0, 2), (std::vector<int>{1, 3}));
  EXPECT_EQ(node_list(*mesh.points, 0, 1), (std::vector<int>{2}));
  EXPECT_EQ(mesh.solids->Capacity(), 1);  // shrunk to size
  EXPECT_EQ(mesh.elementIdRange.min, 5);
  EXPECT_EQ(mesh.elementIdRange.max, 9);
  EXPECT_EQ(CheckText(),
            "*** pre_geom file has been read ******************\n"
            "    Number of elements 3 : min 5 : max 9\n"
            "    Number of nodes    4 : min 10 : max 40\n\n");
}

TEST_F(NoryxReaderTest, MissingNodeStopsWithMesh1) {
  struct Case {
    const char* elements;
    const char* message;
  };
  const Case cases[] = {
      {"1 304 1 1 2 3 4\n2 304 1 1 2 99 4\n3 304 1 99 98 2 1\n",
       "Node(98) of 2-th node in Solid Element(3) is not found."},
      {"1 304 1 1 2 3 4\n4 204 1 1 77 3 4\n",
       "Node(77) of 2-th node in Facet Element(4) is not found."},
      {"1 304 1 1 2 3 4\n6 101 1 55\n", "Node(55) of 1-th node in Point Element(6) is not found."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.elements);
    VX_Mesh mesh(0);
    const std::string text =
        std::string("GRID\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n      -1\nCONC\n") +
        c.elements + "      -1\n";
    EXPECT_STOP(ReadFile(&mesh, text), 1, "");
    const std::string expected = std::string("** Error:MESH-1 ** ") + c.message + "\n";
    EXPECT_NE(CheckText().find(expected), std::string::npos) << expected;
  }
  // Without any node every id is missing; the smallest is reported.
  VX_Mesh empty(0);
  EXPECT_STOP(ReadFile(&empty, "CONC\n8 304 1 5 6 3 4\n      -1\n"), 1,
              "\\*\\* Error:MESH-1 \\*\\* Node\\(3\\) of 3-th node in Solid Element\\(8\\) is not "
              "found\\.");
}

// Node ids far apart (a range of millions over four nodes) resolve as dense ones do, and
// an id between them, below them or above them is missing.
TEST_F(NoryxReaderTest, SparseNodeIdsResolveAndMissingOnesStop) {
  const std::string grid = "GRID\n7 0 0 0\n1000000 1 0 0\n5000000 0 1 0\n3 0 0 1\n      -1\nCONC\n";
  VX_Mesh mesh(0);
  ReadFile(&mesh, grid + "1 304 1 1000000 5000000 7 3\n      -1\n", "pre_geom");
  EXPECT_EQ(node_list(*mesh.solids, 0, 4), (std::vector<int>{1, 2, 0, 3}));
  for (const char* id : {"4000000", "2", "6000000"}) {
    SCOPED_TRACE(id);
    VX_Mesh spoilt(0);
    EXPECT_STOP(ReadFile(&spoilt, grid + "1 304 1 1000000 " + id + " 7 3\n      -1\n"), 1,
                std::string("\\*\\* Error:MESH-1 \\*\\* Node\\(") + id +
                    "\\) of 2-th node in Solid Element\\(1\\) is not found\\.");
  }
}

TEST_F(NoryxReaderTest, UnreadableNumbersStopNamingFileAndLine) {
  struct Case {
    const char* text;
    int line;
  };
  const Case cases[] = {
      {"GRID\n1 0 0 0\n2 1.0 x 0\n      -1\n", 3},
      {"GRID (I8,3E14.5)\n       1\n", 2},
      {"GRID\n1 0 0 0\n\n", 3},
      {"CONC\n1 304 1 1 2 3 4\n2 304 1 1 2\n 3 four\n", 4},
      {"CONC\n1 304 1 1 2 3 4\n2 304 1 1 2 3\n", 3},
      {"CONC\n1 304 1 1 2 3 4\nGRID\n1 0 0 0\n", 3},
      {"CONC\n1 304 1 1 2 3 4\n2 304\n 1", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VX_Mesh mesh(0);
    EXPECT_STOP(ReadCards(&mesh, c.text), 1,
                "Error in line " + std::to_string(c.line) + " of mesh file mesh: ");
  }
}

// An element code that the format does not have, a block that the end of the file cuts
// off before its -1 line, a -1 line that ends no block, a node line or entry outside a
// block, a word that is no keyword where a block header is expected, a node line or
// entry with more numbers than it takes would each leave lines out or misread them: the
// read stops naming the file, the line and what is wrong.
TEST_F(NoryxReaderTest, LinesThatWouldBeLeftOutStopNamingFileAndLine) {
  const std::string grid = "GRID\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n      -1\n";
  const std::string conc = "CONC\n1 304 1 1 2 3 4\n      -1\n";
  struct Case {
    std::string text;
    const char* message;
  };
  const Case cases[] = {
      {grid + "CONC\n1 304 1 1 2 3 4\n  9 305 1 1 2 3 4 5\n      -1\n",
       "^Error in line 9 of mesh file mesh: element 9 has the code 305, which is no element "
       "code of the mesh file"},
      {grid + "CONC\n 12 125 9 1 2 3 4 5\n      -1\n",
       "^Error in line 8 of mesh file mesh: element 12 has the code 125"},
      {grid + "CONC\n1 304 1 1 2 3 4\n\n 3\n  0 1\n      -1\n",
       "^Error in line 10 of mesh file mesh: element 3 has the code 0"},
      {grid + "CONC\n1 -304 1 1 2 3 4\n      -1\n", "element 1 has the code -304"},
      {grid + "CONC\n1 304 1 1 2 3 4\n2 304 1 1 2 3 4\n",
       "^Error in mesh file mesh: the element block of the CONC line at line 7 ends at the end "
       "of the file, line 9, after element 2 without its -1 line"},
      {grid + "CONC (8I8)\n",
       "^Error in mesh file mesh: the element block of the CONC line at line 7 ends at the end "
       "of the file, line 7, without its -1 line"},
      {"GRID\n1 0 0 0\n2 1 0 0\n",
       "^Error in mesh file mesh: the node block of the GRID line at line 1 ends at the end of "
       "the file, line 3, without its -1 line"},
      // A second end line.
      {grid + "      -1\n" + conc,
       "^Error in line 7 of mesh file mesh: a -1 line stands where a GRID, CONC or UNIT line is "
       "expected \\(the block before it ended with its -1 line at line 6\\): it ends no block"},
      // An end line first.
      {"  -1\n" + grid + conc,
       "^Error in line 1 of mesh file mesh: a -1 line stands where a GRID, CONC or UNIT line is "
       "expected: it ends no block"},
      // An element block ended early.
      {grid + "CONC\n1 304 1 1 2 3 4\n  -1\n2 304 1 4 3 2 1\n  -1\n",
       "^Error in line 10 of mesh file mesh: a node line or element entry stands "
       "where a GRID, CONC or UNIT line is expected \\(the block before it ended with its -1 line "
       "at line 9\\): it would be left out"},
      // A node block ended early.
      {"GRID\n1 0 0 0\n  -1\n2 1 0 0\n  -1\n" + conc,
       "^Error in line 4 of mesh file mesh: a node line or element entry stands where"},
      // A misspelt element header.
      {grid + "CONK\n1 304 1 1 2 3 4\n      -1\n",
       "^Error in line 7 of mesh file mesh: the line begins with \"CONK\", which is no keyword of "
       "the mesh file \\(GRID, CONC, UNIT\\): the block it heads would be left out"},
      // A node header of another word.
      {"NODES\n1 0 0 0\n      -1\n" + conc,
       "^Error in line 1 of mesh file mesh: the line begins with \"NODES\""},
      // An entry with an id too many.
      {grid + "CONC\n1 304 1 1 2 3 4 2\n      -1\n",
       "^Error in line 8 of mesh file mesh: element 1 has the code 304, which takes 4 node ids, "
       "but its entry goes on with more numbers on line 8: they would be left out"},
      // A continued entry with an id too many.
      {grid + "CONC\n1 308 1\n 1 2 3 4\n 1 2 3 4 -5\n      -1\n",
       "^Error in line 8 of mesh file mesh: element 1 has the code 308, which takes 8 node ids, "
       "but its entry goes on with more numbers on line 10"},
      // Two entries on one line.
      {grid + "CONC\n1 102 1 1 2 2 102 1 2 3\n      -1\n",
       "^Error in line 8 of mesh file mesh: element 1 has the code 102"},
      // A node line with a number too many.
      {"GRID\n1 0 0 0\n2 1 0 0 .5\n      -1\n",
       "^Error in line 3 of mesh file mesh: the line of node 2 holds more numbers than its id "
       "and x, y, z \\(2 1 0 0 \\.5\\): the rest would be left out"},
      // A fixed-layout node line with a number too many.
      {"GRID    (I8,3E14.5)\n       1   1.00000E+00   2.00000E+00   3.00000E+00       4\n",
       "^Error in line 2 of mesh file mesh: the line of node 1 holds more numbers"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    VX_Mesh mesh(0);
    EXPECT_STOP(ReadCards(&mesh, c.text), 1, c.message);
  }
}

// Tabs, trailing blanks, Windows line ends, comment lines between the blocks and text
// after the numbers of a line read as the bare file does.
TEST_F(NoryxReaderTest, SpacingCommentsAndTrailingTextReadAsTheBareFile) {
  const std::string bare =
      "UNIT MM\nGRID\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n      -1\n"
      "CONC\n1 304 1 1 2 3 4\n2 203 5 1 2 3\n3 102 6 1 4\n      -1\n";
  const std::string spaced =
      "$ written by hand\r\n  unit\tmm  \r\n# nodes\r\nGRID (free)\r\n"
      "1\t0 0 0   \r\n 2 1 0 0 node B\r\n3 0 1 0\t\r\n4 0 0 1\r\n      -1   \r\n"
      "/ elements\r\nCONC (8I8) \r\n1\t304 1 1 2\r\n 3 4   solid\r\n2 203 5 1 2 3 \t\r\n"
      "3 102 6 1 4 $ a line\r\n      -1 end\r\n\r\n   \r\n";
  VX_Mesh expected(0);
  ReadCards(&expected, bare);
  VX_Mesh mesh(0);
  ReadCards(&mesh, spaced);
  ASSERT_EQ(mesh.nodes->Count(), expected.nodes->Count());
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    EXPECT_EQ((*mesh.nodes)[i].id, (*expected.nodes)[i].id);
    EXPECT_EQ((*mesh.nodes)[i].x, (*expected.nodes)[i].x);
    EXPECT_EQ((*mesh.nodes)[i].z, (*expected.nodes)[i].z);
  }
  ASSERT_EQ(mesh.solids->Count(), 1);
  EXPECT_EQ(node_list(*mesh.solids, 0, 4), node_list(*expected.solids, 0, 4));
  ASSERT_EQ(mesh.facets->Count(), 1);
  EXPECT_EQ(node_list(*mesh.facets, 0, 3), node_list(*expected.facets, 0, 3));
  ASSERT_EQ(mesh.lines->Count(), 1);
  EXPECT_EQ((*mesh.lines)[0].property, 6);
}

// Files that would give a mesh without elements, or nodes that would put a wrong
// position into the field, stop the read naming the file (and the line, the node or
// the element).
TEST_F(NoryxReaderTest, MeshFilesThatCannotGiveAFieldStopNamingTheFile) {
  const std::string tetra =
      "GRID\n1 0 0 0\n2 1 0 0\n3 0 1 0\n4 0 0 1\n      -1\nCONC\n1 304 1 1 2 3 4\n      -1\n";
  std::string utf16 = "\xff\xfe";
  for (char c : tetra) utf16 += std::string(1, c) + '\0';
  struct Case {
    const char* what;
    std::string text;
    int code;
    const char* message;
  };
  const std::string noElements = "^Error in mesh file mesh: no elements read\\.\n Job stops\\.\n$";
  const Case cases[] = {
      {"empty", "", 1, noElements.c_str()},
      {"binary",
       std::string("\x7f"
                   "ELF\x02\x01\x01\0\0\0\n\x03\0>\0\x01\0\0\0",
                   19),
       1, noElements.c_str()},
      {"gzip", std::string("\x1f\x8b\x08\0\0\0\0\0\0\x03\xcb\x48\xcd\xc9\xc9\x07\0", 17), 1,
       noElements.c_str()},
      {"UTF-16", utf16, 1, noElements.c_str()},
      {"no element block", "GRID\n1 0 0 0\n2 1 0 0\n      -1\n", 1, noElements.c_str()},
      {"NaN coordinate", "GRID\n1 0 0 0\n2 nan 0 0\n", 1,
       "^Error in line 3 of mesh file mesh: a coordinate of node 2 is not a finite number\\."},
      {"infinite coordinate", "GRID\n1 0 0 0\n2 0 0 0\n7 0 -inf 0\n", 1,
       "^Error in line 4 of mesh file mesh: a coordinate of node 7 is not a finite number\\."},
      {"coordinate beyond a double", "GRID\n5 1e999 0 0\n", 1,
       "Error in line 2 of mesh file mesh: a coordinate of node 5"},
      {"NaN in the fixed layout",
       "GRID (I8,3E14.5)\n       3           NaN   0.00000E+00   0.00000E+00\n", 1,
       "Error in line 2 of mesh file mesh: a coordinate of node 3"},
      {"node defined twice",
       "GRID\n1 0 0 0\n2 1 0 0\n3 0 1 0\n2 5 5 5\n4 0 0 1\n      -1\nCONC\n1 304 1 1 2 3 4\n"
       "      -1\n",
       1,
       "^\\*\\* Error:MESH-1 \\*\\* Node\\(2\\) is defined twice in mesh file mesh \\(lines 3 "
       "and 5\\)\\.\n$"},
      {"solid entered twice", tetra + "CONC\n1 304 1 1 2 3 4\n      -1\n", 6,
       "^\\*\\* Error:MESH-6 \\*\\* Solid element:1 is entered twice in mesh file mesh "
       "\\(lines 8 and 11\\)\\.\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VX_Mesh mesh(0);
    EXPECT_STOP(ReadFile(&mesh, c.text), c.code, c.message);
    CheckText();
  }
  // A name that leads to no data at all.
  ASSERT_EQ(symlink("/dev/null", dir.File("null_mesh").c_str()), 0);
  check_stream = std::fopen(dir.File("check").c_str(), "w");
  VX_TextFile file("null_mesh");
  VX_Mesh mesh(0);
  EXPECT_STOP(mesh.ReadFile(&file, meshUnit, 1, true, true, true, true), 1,
              "^Error in mesh file null_mesh: no elements read\\.");
  EXPECT_NE(CheckText().find("Error in mesh file null_mesh: no elements read.\n"),
            std::string::npos);
}

// The system's writer layout: "GRID    (I12,3E24.15)" node lines, then entries of three
// 12-column head fields and 12-column ids with line breaks after the 5th and 13th id
// and after the last; both blocks end with "      -1". Id k of an entry is the node at
// position order[k] of the element's type (identity but for the 20-node hexahedron).
std::string write_native(const VX_Mesh& mesh, const char* lineEnd) {
  std::string text = std::string("GRID    ") + noryx_grid_formats[2].notation + lineEnd;
  char field[128];
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    const VX_Node& node = (*mesh.nodes)[i];
    std::snprintf(field, sizeof field, "%12d%24.15e%24.15e%24.15e", node.id, node.x, node.y,
                  node.z);
    text += std::string(field) + lineEnd;
  }
  text += std::string("      -1") + lineEnd + "CONC    (12I12)" + lineEnd;
  const VX_SolidElementArray& solids = *mesh.solids;
  for (int e = 0; e < solids.Count(); ++e) {
    const int count = e + 1 < solids.Count() ? solids[e + 1].nodeStart - solids[e].nodeStart
                                             : solids.nodeList.Count() - solids[e].nodeStart;
    std::snprintf(field, sizeof field, "%12d%12d%12d", solids[e].id, 300 + count,
                  solids[e].property);
    text += field;
    const VX_NoryxElementType hexa20 = element_types(true).hexa20;
    for (int k = 0; k < count; ++k) {
      const int position = solids[e].typeIndex == kHexa20 ? hexa20.order[k] - 1 : k;
      std::snprintf(field, sizeof field, "%12d", solids.nodeList[solids[e].nodeStart + position]);
      text += field;
      if (k == 4 || k == 12 || k == count - 1) text += lineEnd;
    }
  }
  return text + "      -1" + lineEnd;
}

// A coordinate as the 15 decimals of the writer keep it.
double printed(double v) {
  char field[32];
  std::snprintf(field, sizeof field, "%24.15e", v);
  return std::strtod(field, nullptr);
}

TEST_F(NoryxReaderTest, WrittenMeshReadsBackIdenticallyWithEitherLineEnd) {
  struct Case {
    vxtest::BoxCells cells;
    int type;
  };
  for (const Case& c : {Case{vxtest::BoxCells::Hexahedra, kHexa},
                        Case{vxtest::BoxCells::Prisms, kPrism},
                        Case{vxtest::BoxCells::Tetrahedra, kTetra}}) {
    vxtest::BoxMesh box;
    box.nx = 3;
    box.ny = 2;
    box.nz = 2;
    box.dx = 0.1;
    box.dy = 1.0 / 3.0;
    box.dz = 2.5e-3;
    box.origin = {-1.0, 0.7, 1e-5};
    box.cells = c.cells;
    box.typeIndex = c.type;
    box.property = 4;
    box.resolved = false;  // node lists hold ids, as the file does
    VX_Mesh original(0);
    box.Fill(&original);

    for (const char* lineEnd : {"\n", "\r\n"}) {
      SCOPED_TRACE(std::string("cells ") + std::to_string(c.type) +
                   (lineEnd[0] == '\r' ? " CRLF" : " LF"));
      VX_Mesh read(0);
      ReadCards(&read, write_native(original, lineEnd));
      ASSERT_EQ(read.nodes->Count(), original.nodes->Count());
      for (int i = 0; i < read.nodes->Count(); ++i) {
        const VX_Node& a = (*read.nodes)[i];
        const VX_Node& b = (*original.nodes)[i];
        ASSERT_EQ(a.id, b.id);
        ASSERT_EQ(a.x, printed(b.x));
        ASSERT_EQ(a.y, printed(b.y));
        ASSERT_EQ(a.z, printed(b.z));
      }
      ASSERT_EQ(read.solids->Count(), original.solids->Count());
      for (int e = 0; e < read.solids->Count(); ++e) {
        ASSERT_EQ((*read.solids)[e].id, (*original.solids)[e].id);
        ASSERT_EQ((*read.solids)[e].typeIndex, c.type);
        ASSERT_EQ((*read.solids)[e].property, 4);
        ASSERT_EQ((*read.solids)[e].nodeStart, (*original.solids)[e].nodeStart);
      }
      for (int k = 0; k < read.solids->nodeList.Count(); ++k) {
        ASSERT_EQ(read.solids->nodeList[k], original.solids->nodeList[k]);
      }
      EXPECT_EQ(read.solids->nodeList.Count(), original.solids->nodeList.Count());
      EXPECT_EQ(read.solids->min, original.solids->min);
      EXPECT_EQ(read.solids->max, original.solids->max);
      // Written again, the mesh gives the same file.
      EXPECT_EQ(write_native(read, "\n"), write_native(original, "\n"));
    }
  }
}

TEST_F(NoryxReaderTest, TwentyNodeHexahedronWrittenOnThreeLinesReadsBack) {
  VX_Mesh original(0);
  for (int id = 1; id <= 20; ++id) {
    VX_Node node;
    node.id = 100 + id;
    node.x = 0.25 * id;
    original.nodes->Append(node);
    original.nodes->Widen(node.id);
  }
  int* slots = original.solids->Append(7, kHexa20, 2, 20);
  for (int k = 0; k < 20; ++k) slots[k] = 100 + (k * 7) % 20 + 1;
  const std::string text = write_native(original, "\n");
  // Head and five ids, eight ids, seven ids.
  const size_t conc = text.find("CONC");
  const std::string entry = text.substr(text.find('\n', conc) + 1);
  EXPECT_EQ(entry.find('\n'), 8u * 12);
  EXPECT_EQ(entry.find('\n', 8 * 12 + 1), 8u * 12 + 1 + 8 * 12);
  EXPECT_EQ(entry.find('\n', 2 * 8 * 12 + 2), 8u * 12 + 1 + 8 * 12 + 1 + 7 * 12);

  VX_Mesh read(0);
  ReadCards(&read, text);
  ASSERT_EQ(read.solids->Count(), 1);
  EXPECT_EQ((*read.solids)[0].typeIndex, kHexa20);
  EXPECT_EQ(node_list(*read.solids, 0, 20), node_list(*original.solids, 0, 20));
}

TEST_F(NoryxReaderTest, PyramidWrittenAsPrismReadsIntoTheSamePyramid) {
  const auto first = ReadSolid("306", "1 2 3 4 2 6");
  const std::vector<int> pyramid = node_list(*first->solids, 0, 5);
  EXPECT_EQ(pyramid, (std::vector<int>{2, 1, 3, 6, 4}));
  // Written back: id k of the entry is the node at position order[k].
  const int order[6] = {1, 3, 2, 1, 4, 5};
  std::string ids;
  for (int k : order) ids += std::to_string(pyramid[k - 1]) + " ";
  const auto again = ReadSolid("306", ids);
  EXPECT_EQ((*again->solids)[0].typeIndex, kPyramid);
  EXPECT_EQ(node_list(*again->solids, 0, 5), pyramid);
}

TEST_F(NoryxReaderTest, MissingFileObjectFailsTheCheck) {
  EXPECT_CHECK_FAILS(VX_NoryxMeshReader reader(nullptr, 0),
                     "Assertion failed: pFile, file src/io/VX_FixedFormatReader.cpp, line 13");
}

}  // namespace
