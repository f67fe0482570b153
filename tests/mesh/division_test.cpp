#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "basic/VX_Process.h"
#include "mesh/SolidFaces.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/gen/VX_Division.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

const std::string division_titles[] = {
    "* ELEMENT_TYPE * DIVISION_TYPE * RATIO_TYPE * HYBRID * MESH_NX   *  MESH_NY  * MESH_NZ * "
    "DIVIDE *\n",
    "* X_AIR_LOWER  * X_MAT_LOWER * X_MAT_UPPER * X_AIR_UPPER *\n",
    "* Y_AIR_LOWER  * Y_MAT_LOWER * Y_MAT_UPPER * Y_AIR_UPPER *\n",
    "* Z_AIR_LOWER  * Z_MAT_LOWER * Z_MAT_UPPER * YZAIR_UPPER *\n",
    "*  XDIV_AIR_LOWER * XDIV_MAT  * XDIV_AIR_UPPER *\n",
    "*  YDIV_AIR_LOWER * YDIV_MAT  * YDIV_AIR_UPPER *\n",
    "*  ZDIV_AIR_LOWER * ZDIV_MAT  * ZDIV_AIR_UPPER *\n",
};
const std::string ratio_title = "* DIVISION_RATIO *\n";

// The seven division cards of a box, each a line; ratio lines follow.
struct DivisionCards {
  std::string lines[7] = {"0 0 0 0 1 1 1 0", "0 1 2 3", "0 1 2 3", "0 1 2 3",
                          "1 1 1",            "1 1 1",   "1 1 1"};
  std::string ratios;
  std::string Text() const {
    std::string text = "* division cards\n";
    for (const std::string& line : lines) text += line + "\n";
    return text + ratios;
  }
};

class DivisionTest : public vxtest::CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    vxtest::record_element_types();
  }
  void TearDown() override {
    process_rank = 0;
    process_count = 1;
    CardFileTest::TearDown();
  }
  // A division read for a run of `domains` domains (NO_MESH), by default one per process.
  std::unique_ptr<VX_Division> Read(const DivisionCards& cards, int domains = 0) {
    auto division = std::make_unique<VX_Division>();
    division->domains = domains > 0 ? domains : process_count;
    division->Read(Open(cards.Text()));
    return division;
  }
};

// A division filled without cards: uniform cells on [0, cells * size] per axis, the
// material block the cells [low, low + mat) of each axis.
void set_axis(VX_Division::Axis& axis, int low, int mat, int up, double size = 1.0) {
  axis.airLower = 0.0;
  axis.matLower = low * size;
  axis.matUpper = (low + mat) * size;
  axis.airUpper = (low + mat + up) * size;
  VX_Division division;
  for (auto [interval, count] : {std::pair{&axis.lowerAir, low}, {&axis.material, mat},
                                 {&axis.upperAir, up}}) {
    interval->count = count;
    interval->uniform = true;
    division.ReadRatios(*interval, nullptr);
  }
}

// Generates block (ix, iy, iz) into a new mesh and runs the volume check on it.
std::unique_ptr<VX_Mesh> generate(const VX_Division& division, int ix = 0, int iy = 0, int iz = 0,
                                  VX_3dPoint origin = {0.0, 0.0, 0.0}) {
  auto mesh = std::make_unique<VX_Mesh>(0);
  EXPECT_EQ(division.Generate(origin, *mesh, ix, iy, iz), 1);
  mesh->CheckVolumes();
  return mesh;
}

vxtest::SolidCollection collect(const VX_Mesh& mesh) {
  vxtest::SolidCollection c;
  vxtest::collect(mesh, c);
  return c;
}

TEST_F(DivisionTest, CardsAreEchoedUnderTheirExactTitlesAndStored) {
  DivisionCards cards;
  cards.lines[0] = "2 1 1 5 0 3 0 1";
  cards.lines[1] = "-1 0 0.5 2";
  cards.lines[2] = "0 0 1 2";
  cards.lines[3] = "1 2 3 4";
  cards.lines[4] = "2 -3 0";
  cards.lines[5] = "0 1 -1";
  cards.lines[6] = "1 1 1";
  cards.ratios = "4\n7\n";
  process_count = 3;
  const std::unique_ptr<VX_Division> d = Read(cards);
  std::string expected;
  for (int k = 0; k < 7; ++k) expected += division_titles[k] + cards.lines[k] + "\n";
  expected += ratio_title + "4\n" + ratio_title + "7\n";
  EXPECT_EQ(Check(), expected);
  EXPECT_EQ(d->ELEMENT_TYPE, 2);
  EXPECT_EQ(d->DIVISION_TYPE, 1);
  EXPECT_EQ(d->RATIO_TYPE, 1);
  EXPECT_TRUE(d->HYBRID);
  EXPECT_EQ(d->MESH_NX, 1);  // 0 stands for 1
  EXPECT_EQ(d->MESH_NY, 3);
  EXPECT_EQ(d->MESH_NZ, 1);
  EXPECT_TRUE(d->DIVIDE);
  EXPECT_EQ(d->x.airLower, -1.0);
  EXPECT_EQ(d->x.matUpper, 0.5);
  EXPECT_EQ(d->z.airUpper, 4.0);
  EXPECT_EQ(d->x.lowerAir.count, 2);
  EXPECT_TRUE(d->x.lowerAir.uniform);
  EXPECT_EQ(d->x.material.count, 3);
  EXPECT_FALSE(d->x.material.uniform);
  EXPECT_EQ(d->x.upperAir.count, 0);
  EXPECT_EQ(d->x.upperAir.ratio.get(), nullptr);
  // Geometric sizes: the last cell 4 times the first over three cells.
  ASSERT_EQ(d->x.material.ratio.size(), 3u);
  EXPECT_DOUBLE_EQ(d->x.material.ratio[0], 1.0);
  EXPECT_DOUBLE_EQ(d->x.material.ratio[1], 2.0);
  EXPECT_DOUBLE_EQ(d->x.material.ratio[2], 4.0);
  // A single cell has the ratio 1 whatever the card says.
  ASSERT_EQ(d->y.upperAir.ratio.size(), 1u);
  EXPECT_EQ(d->y.upperAir.ratio[0], 1.0);
  EXPECT_EQ(d->y.lowerAir.ratio.get(), nullptr);
  EXPECT_EQ(d->z.material.ratio[0], 1.0);
}

TEST_F(DivisionTest, ExplicitRatiosMaySpreadOverSeveralLines) {
  DivisionCards cards;
  cards.lines[4] = "0 -5 -1";
  cards.lines[6] = "-2 1 1";
  cards.ratios = "1 2\n* a comment\n3\n4 5 9 9\n6\n0.5 0.25 extra\n";
  const std::unique_ptr<VX_Division> d = Read(cards);
  const double material[] = {1, 2, 3, 4, 5};
  ASSERT_EQ(d->x.material.ratio.size(), 5u);
  for (int m = 0; m < 5; ++m) EXPECT_EQ(d->x.material.ratio[m], material[m]);
  EXPECT_EQ(d->x.upperAir.ratio[0], 6.0);
  EXPECT_EQ(d->z.lowerAir.ratio[0], 0.5);
  EXPECT_EQ(d->z.lowerAir.ratio[1], 0.25);
  // Continuation lines are counted and echoed without a title.
  EXPECT_NE(Check().find(ratio_title + "1 2\n3\n4 5 9 9\n" + ratio_title + "6\n" + ratio_title +
                         "0.5 0.25 extra\n"),
            std::string::npos);
  EXPECT_EQ(input->cardCount, 7 + 5);
}

TEST_F(DivisionTest, ValuesAgainstTheRulesAreCardErrors) {
  struct Case {
    int line;
    const char* text;
    const char* ratios;
    int card;  // the card number the error names
  };
  const Case cases[] = {
      {0, "4 0 0 0 1 1 1 0", "", 1},
      {0, "0 3 0 0 1 1 1 0", "", 1},
      {0, "0 0 2 0 1 1 1 0", "", 1},
      {0, "0 0 0 0 -1 1 1 0", "", 1},
      {0, "0 0 0 0 1 1 -2 0", "", 1},
      {0, "0 0 0 0 1 1 1 2", "", 1},
      {1, "0 2 1 3", "", 2},
      {3, "0 1 2 1.5", "", 4},
      {4, "1 -3 1", "1 2 0\n", 8},
      {4, "1 -3 1", "1 -2 1\n", 8},
      {4, "1 -2 1", "1\nx\n", 9},
      {4, "1 -2 1", "1 inf\n", 8},
      {5, "-2147483648 1 1", "", 6},
      // Layers of zero thickness with cells in them: on the count card, or on the ratio
      // card whose uneven sizes let a cell vanish in rounding.
      {1, "1 1 1 1", "", 5},
      {3, "0 1 2 2", "", 7},
      {4, "1 -3 1", "1 1e-300 1\n", 8},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    DivisionCards cards;
    cards.lines[c.line] = c.text;
    cards.ratios = c.ratios;
    EXPECT_STOP(Read(cards), 1, "Error in card No\\." + std::to_string(c.card) + " in file input");
  }
  // A geometric ratio of 0 or below.
  DivisionCards cards;
  cards.lines[0] = "0 0 1 0 1 1 1 0";
  cards.lines[6] = "1 -2 1";
  cards.ratios = "0\n";
  EXPECT_STOP(Read(cards), 1, "Error in card No\\.8 in file input");
  // A material layer with a thickness and no cells, which would leave the material
  // without an element.
  for (const auto& [line, text, reason] :
       {std::tuple{4, "2 0 2",
                   "\n XDIV_MAT 0: allowed 1 or more: the material layer from 1 to 2 "
                   "needs cells"},
        std::tuple{6, "1 0 0",
                   "\n ZDIV_MAT 0: allowed 1 or more: the material layer from 1 to 2 "
                   "needs cells"}}) {
    SCOPED_TRACE(text);
    cards = DivisionCards();
    cards.lines[line] = text;
    EXPECT_STOP(
        Read(cards), 1,
        "Error in card No\\." + std::to_string(line + 1) + " in file input\n[^\n]*" + reason);
  }
  // Equal bounds are accepted around a layer without cells.
  cards = DivisionCards();
  cards.lines[1] = "0 1 1 2";
  cards.lines[4] = "1 0 1";
  Read(cards);
  cards.lines[1] = "1 1 1 1";
  cards.lines[4] = "0 0 0";
  Read(cards);
  cards = DivisionCards();
  // A missing ratio card.
  cards.lines[4] = "-1 1 1";
  EXPECT_STOP(Read(cards), 1, "");
  EXPECT_NE(Check().find(ratio_title + "input is insufficient.\n"), std::string::npos);
}

// With DIVIDE every process makes the block of its rank: more processes than blocks
// would leave some outside the box. Copies of the whole box are made by the domains
// only, so a process beyond them is left without one.
TEST_F(DivisionTest, DivideRefusesMoreProcessesThanBlocks) {
  DivisionCards cards;
  cards.lines[0] = "0 0 0 0 2 1 1 1";
  process_count = 2;
  EXPECT_EQ(Read(cards)->MESH_NX, 2);
  process_count = 3;
  EXPECT_STOP(Read(cards, 2), 1, "Error in card No\\.1 in file input");
  cards.lines[0] = "0 0 0 0 2 1 1 0";
  EXPECT_FALSE(Read(cards, 2)->DIVIDE);
}

// With DIVIDE and no mesh divider, fewer processes than blocks would leave the blocks
// of the missing processes out of the model: the job stops naming both counts. A mesh
// divider cuts the whole box itself, so then any number of processes goes.
TEST_F(DivisionTest, DivideNeedsOneProcessPerBlockUnlessAMeshDividerCutsTheBox) {
  DivisionCards cards;
  cards.lines[0] = "0 0 0 0 2 2 1 1";
  process_count = 3;
  EXPECT_STOP(Read(cards, 4), 1,
              "Error in card No\\.1 in file input of process 0\n Line 2 of file input, card "
              "\"\\* ELEMENT_TYPE [^\n]*\": 0 0 0 0 2 2 1 1\n DIVIDE 1 makes one block of the box "
              "on each process, so the 2 x 2 x 1 = 4 blocks need 4 processes, but the run has 3");
  for (int processes : {1, 3, 5}) {
    SCOPED_TRACE(processes);
    process_count = processes;
    auto division = std::make_unique<VX_Division>();
    division->meshDivider = true;
    division->Read(Open(cards.Text()));
    EXPECT_TRUE(division->DIVIDE);
  }
}

// The model of a mesh divider is the whole box whatever DIVIDE says: the same solids
// as the box without DIVIDE, not the first block.
TEST_F(DivisionTest, TheWholeBoxOfAMeshDividerIgnoresDivide) {
  VX_Division d;
  set_axis(d.x, 1, 2, 1);
  set_axis(d.y, 0, 2, 1);
  set_axis(d.z, 1, 1, 0);
  const vxtest::SolidCollection whole = collect(*generate(d));
  d.DIVIDE = true;
  d.MESH_NX = 2;
  d.MESH_NZ = 2;
  VX_Mesh mesh(0);
  EXPECT_EQ(d.GenerateWholeBox(mesh), 1);
  mesh.CheckVolumes();
  const vxtest::SolidCollection box = collect(mesh);
  EXPECT_EQ(box.solids.size(), static_cast<size_t>(4 * 3 * 2));
  std::multiset<std::vector<int>> a, b;
  for (const vxtest::SolidRecord& r : whole.solids) a.insert(r.nodes);
  for (const vxtest::SolidRecord& r : box.solids) b.insert(r.nodes);
  EXPECT_EQ(a, b);
  EXPECT_NEAR(total_volume(box), 24.0, 1e-12);
}

TEST_F(DivisionTest, AxisCoordinatesFollowTheIntervalsWithCells) {
  struct Case {
    const char* what;
    int low, mat, up;
    std::vector<double> matRatios;
    std::vector<double> expected;
  };
  // Bounds 0, 1, 4, 10 on every axis.
  const Case cases[] = {
      {"equal air cells, graded material, no upper air", 2, 3, 0, {1, 2, 3}, {0, 0.5, 1, 1.5, 2.5, 4}},
      {"no lower air: starts at the material", 0, 2, 1, {1, 1}, {1, 2.5, 4, 10}},
      {"no material: the upper air starts at its bound", 1, 0, 2, {}, {0, 4, 7, 10}},
      {"no cells at all", 0, 0, 0, {}, {0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VX_Division::Axis axis;
    axis.airLower = 0;
    axis.matLower = 1;
    axis.matUpper = 4;
    axis.airUpper = 10;
    VX_Division d;
    for (auto [interval, count] : {std::pair{&axis.lowerAir, c.low}, {&axis.material, c.mat},
                                   {&axis.upperAir, c.up}}) {
      interval->count = count;
      d.ReadRatios(*interval, nullptr);
    }
    for (size_t m = 0; m < c.matRatios.size(); ++m) axis.material.ratio[m] = c.matRatios[m];
    const VX_OwnedArray<double> X = VX_Division::AxisCoordinates(axis, axis.Cells());
    ASSERT_EQ(X.size(), c.expected.size());
    for (size_t m = 0; m < X.size(); ++m) EXPECT_DOUBLE_EQ(X[m], c.expected[m]) << m;
  }
}

TEST_F(DivisionTest, ATwoCellBoxOfHexahedraHasTheBoxNumbering) {
  VX_Division d;
  set_axis(d.x, 0, 2, 0, 0.5);
  set_axis(d.y, 0, 1, 0);
  set_axis(d.z, 1, 0, 0, 2.0);
  const std::unique_ptr<VX_Mesh> mesh = generate(d, 0, 0, 0, {10.0, 0.0, 0.0});
  const VX_NodeArray& nodes = *mesh->nodes;
  ASSERT_EQ(nodes.Count(), 12);
  for (int k = 0; k < 12; ++k) EXPECT_EQ(nodes[k].id, k + 1);
  EXPECT_EQ(nodes[4].x, 10.5);  // node 5 = (i 1, j 1, k 0)
  EXPECT_EQ(nodes[4].y, 1.0);
  EXPECT_EQ(nodes[11].z, 2.0);
  EXPECT_EQ(nodes.min, 1);
  EXPECT_EQ(nodes.max, 12);
  const vxtest::SolidCollection c = collect(*mesh);
  ASSERT_EQ(c.solids.size(), 2u);
  EXPECT_EQ(c.solids[0].id, 1);
  EXPECT_EQ(c.solids[0].nodes, (std::vector<int>{1, 2, 5, 4, 7, 8, 11, 10}));
  EXPECT_EQ(c.solids[1].id, 2);
  EXPECT_EQ(c.solids[1].nodes, (std::vector<int>{2, 3, 6, 5, 8, 9, 12, 11}));
  // The cells are air: outside the material block along z.
  EXPECT_EQ(c.solids[0].property, 2);
  EXPECT_EQ(mesh->solids->min, 1);
  EXPECT_EQ(mesh->solids->max, 2);
  EXPECT_EQ(mesh->elementIdRange.max, 2);
  EXPECT_DOUBLE_EQ(c.solids[0].volume, 1.0);
  // Arrays are cut to their counts.
  EXPECT_EQ(nodes.Capacity(), 12);
}

// Every element type and split fills the box without gaps or overlaps: positive
// volumes that add up to the box, faces shared by two solids inside, material cells
// with property 1, unique element ids.
TEST_F(DivisionTest, EveryElementTypeFillsTheBoxConformingly) {
  struct Case {
    const char* what;
    int elementType, divisionType;
    bool hybrid;
    int solidsPerCell;
  };
  const Case cases[] = {
      {"hexahedra", 0, 0, false, 1},      {"prisms", 1, 0, false, 2},
      {"five tetrahedra", 2, 0, false, 5}, {"six tetrahedra, one split", 2, 1, false, 6},
      {"six tetrahedra, alternating", 2, 2, false, 6},
      {"pyramids and tetrahedra", 3, 0, false, 4},
      {"prisms ignore HYBRID", 1, 0, true, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    VX_Division d;
    d.ELEMENT_TYPE = c.elementType;
    d.DIVISION_TYPE = c.divisionType;
    d.HYBRID = c.hybrid;
    set_axis(d.x, 1, 2, 1, 0.25);
    set_axis(d.y, 1, 1, 2, 0.5);
    set_axis(d.z, 0, 2, 1, 1.0);
    const std::unique_ptr<VX_Mesh> mesh = generate(d);
    const vxtest::SolidCollection s = collect(*mesh);
    EXPECT_EQ(s.solids.size(), 4u * 4 * 3 * c.solidsPerCell);
    EXPECT_EQ(check_faces(s), "");
    double smallest;
    EXPECT_NEAR(total_volume(s, &smallest), 1.0 * 2.0 * 3.0, 1e-12);
    EXPECT_GT(smallest, 0.0);
    std::set<int> ids;
    size_t material = 0;
    for (const vxtest::SolidRecord& r : s.solids) {
      ids.insert(r.id);
      material += r.property == 1;
    }
    EXPECT_EQ(ids.size(), s.solids.size());
    EXPECT_EQ(material, 2u * 1 * 2 * c.solidsPerCell);
  }
}

// HYBRID: hexahedra in the material block, six tetrahedra of the first split in every
// air cell, all numbered by one running counter so that no two share an id.
TEST_F(DivisionTest, HybridBoxesHaveHexahedraInTheMaterialAndTetrahedraInTheAir) {
  VX_Division d;
  d.ELEMENT_TYPE = 2;
  d.DIVISION_TYPE = 0;
  d.HYBRID = true;
  set_axis(d.x, 1, 2, 1);
  set_axis(d.y, 1, 1, 1);
  set_axis(d.z, 0, 1, 1);
  const std::unique_ptr<VX_Mesh> mesh = generate(d);
  const vxtest::SolidCollection s = collect(*mesh);
  const int cells = 4 * 3 * 2, materialCells = 2;
  ASSERT_EQ(s.solids.size(), static_cast<size_t>(6 * cells - 5 * materialCells));
  std::set<int> ids;
  int n = 1;
  for (const vxtest::SolidRecord& r : s.solids) {
    const bool hexahedron = r.shape == static_cast<int>(VX_SolidShape::hexahedron);
    EXPECT_EQ(r.property, hexahedron ? 1 : 2);
    EXPECT_EQ(r.id, n++);
    ids.insert(r.id);
  }
  EXPECT_EQ(ids.size(), s.solids.size());
  // The hexahedra meet the tetrahedra of their neighbours face by face, each
  // quadrilateral by two triangles.
  EXPECT_EQ(check_faces(s, true), "");
  EXPECT_NEAR(total_volume(s), 24.0, 1e-12);
}

// DIVIDE cuts the box into blocks along each axis: equal shares of the cells, the last
// block taking the rest; neighbouring blocks share a node plane with the same ids.
TEST_F(DivisionTest, DividedBlocksShareTheirPlanesWithIdenticalIds) {
  VX_Division d;
  d.DIVIDE = true;
  d.MESH_NX = 2;
  set_axis(d.x, 1, 3, 1);
  set_axis(d.y, 0, 1, 0);
  set_axis(d.z, 0, 1, 0);
  const std::unique_ptr<VX_Mesh> block0 = generate(d, 0);
  const std::unique_ptr<VX_Mesh> block1 = generate(d, 1);
  auto planes = [](const VX_Mesh& mesh) {
    std::set<double> xs;
    for (int k = 0; k < mesh.nodes->Count(); ++k) xs.insert((*mesh.nodes)[k].x);
    return std::vector<double>(xs.begin(), xs.end());
  };
  EXPECT_EQ(planes(*block0), (std::vector<double>{0, 1, 2}));
  EXPECT_EQ(planes(*block1), (std::vector<double>{2, 3, 4, 5}));
  EXPECT_EQ(block0->solids->Count(), 2);
  EXPECT_EQ(block1->solids->Count(), 3);
  // Hexahedra keep their cell numbers in the whole box.
  EXPECT_EQ((*block1->solids)[0].id, 3);
  // Plane 2 has the ids 3, 9, 15, 21 in both blocks, at the same positions.
  vxtest::SolidCollection both = collect(*block0);
  vxtest::collect(*block1, both);
  EXPECT_EQ(both.conflicts, "");
  std::set<int> shared;
  for (const VX_Mesh* mesh : {block0.get(), block1.get()}) {
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      if ((*mesh->nodes)[k].x == 2.0) shared.insert((*mesh->nodes)[k].id);
    }
  }
  EXPECT_EQ(shared, (std::set<int>{3, 9, 15, 21}));
  EXPECT_EQ(both.nodes.size(), 24u);
  EXPECT_EQ(check_faces(both), "");

  // Fewer cells than blocks: all blocks but the last hold only the node plane 0.
  d.MESH_NX = 3;
  set_axis(d.x, 0, 2, 0);
  for (int b = 0; b < 2; ++b) {
    const std::unique_ptr<VX_Mesh> empty = generate(d, b);
    EXPECT_EQ(empty->solids->Count(), 0);
    EXPECT_EQ(planes(*empty), (std::vector<double>{0}));
  }
  EXPECT_EQ(generate(d, 2)->solids->Count(), 2);
}

// The alternating splits count their parity from the first cell of the whole box, so
// that blocks that start at an odd cell still meet their neighbours face to face; the
// blocks together are the whole box.
TEST_F(DivisionTest, BlocksOfAlternatingSplitsTogetherAreTheWholeBox) {
  for (int split : {0, 2}) {
    SCOPED_TRACE(split);
    VX_Division d;
    d.ELEMENT_TYPE = 2;
    d.DIVISION_TYPE = split;
    set_axis(d.x, 1, 4, 1);  // 6 cells: blocks of 3
    set_axis(d.y, 1, 1, 1);  // 3 cells: blocks of 1 and 2
    set_axis(d.z, 0, 1, 0);
    const vxtest::SolidCollection whole = collect(*generate(d));
    d.DIVIDE = true;
    d.MESH_NX = 2;
    d.MESH_NY = 2;
    vxtest::SolidCollection blocks;
    for (int b = 0; b < 4; ++b) vxtest::collect(*generate(d, b % 2, b / 2), blocks);
    EXPECT_EQ(blocks.conflicts, "");
    EXPECT_EQ(check_faces(blocks), "");
    EXPECT_NEAR(total_volume(blocks), 18.0, 1e-12);
    std::multiset<std::vector<int>> a, b;
    for (const vxtest::SolidRecord& r : whole.solids) a.insert(r.nodes);
    for (const vxtest::SolidRecord& r : blocks.solids) b.insert(r.nodes);
    EXPECT_EQ(a, b);
  }
}

// Without DIVIDE every process makes the whole box, moved by its block position; with
// DIVIDE it makes the block of its rank.
TEST_F(DivisionTest, TheDomainMeshOfAProcessIsItsBlockOrItsCopy) {
  VX_Division d;
  d.MESH_NX = 2;
  d.MESH_NY = 2;
  d.MESH_NZ = 2;
  set_axis(d.x, 0, 2, 0, 0.5);
  set_axis(d.y, 0, 2, 0, 1.0);
  set_axis(d.z, 0, 2, 0, 2.0);
  process_count = 8;
  process_rank = 6;  // block (0, 1, 1)
  VX_Mesh copy(0);
  EXPECT_EQ(d.MakeDomainMesh(copy), 1);
  EXPECT_EQ(copy.nodes->Count(), 27);
  EXPECT_EQ(copy.solids->Count(), 8);
  EXPECT_EQ((*copy.nodes)[0].id, 1);
  EXPECT_EQ((*copy.nodes)[0].x, 0.0);
  EXPECT_EQ((*copy.nodes)[0].y, 2.0);
  EXPECT_EQ((*copy.nodes)[0].z, 4.0);

  d.DIVIDE = true;
  VX_Mesh block(0);
  d.MakeDomainMesh(block);
  ASSERT_EQ(block.solids->Count(), 1);
  EXPECT_EQ((*block.solids)[0].id, 7);  // cell (0, 1, 1)
  EXPECT_EQ((*block.nodes)[0].id, 13);  // node (0, 1, 1)
  EXPECT_EQ((*block.nodes)[0].y, 1.0);
  EXPECT_EQ((*block.nodes)[0].z, 2.0);
}

}  // namespace
