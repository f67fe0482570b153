/*
 * Drives the slide potentials of a small hand-made sliding surface through creation, shift, saving
 * and the step update. Positions must come first, as it places the own edges on the surface;
 * CreateAndShift then creates the slide unknowns and ties each own edge to the ones it covers. The
 * ties end up in the ordinary edge potentials, so the tests look there as well as in the slide
 * object. Write, Read and Skip share one record layout, checked with both good and damaged files.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingPotentials.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_EdgePotentials.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// An own edge position: {edge, start ring, end ring, start h, end h}.
struct Edge {
  // a and b count divisions, not lengths or angles; Positions multiplies them by the pitch.
  int edge, startRing, endRing;
  double a, b;
};

// Four chain edges, eight divisions of a 45-degree antiperiodic sector; a bare mesh of
// 12 edges (no elements), edges 5 to 11 on the sliding surface, edges 0 to 2 with
// ordinary unknowns 0 to 2; the own edge positions are given per test.
class SlidingPotentialsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    run_directory = dir.Dir() + "/";
    conditions.Append(std::make_unique<VX_RotationalPeriodicBoundary>(1, 45.0));
    data.division = 8;
    mesh = std::make_unique<VX_Mesh>(0);
    for (int e = 0; e < 12; ++e) {
      VX_EdgeElement edge;
      edge.number = e + 1;
      if (e >= 5) edge.state = static_cast<uint16_t>(1u << 7);
      mesh->edges->Append(edge);
    }
    x = std::make_unique<VX_SlidingMeshExtruction>(1, mesh.get(), 1, &conditions, &data, settings,
                                                   geometry);
    for (int k = 0; k < 4; ++k) {
      SimpleMesh::Edge e;
      e.edge = k;
      e.start = k;
      e.end = k + 1;
      x->surfaceEdges->Append(e);
    }
    // PeriodicKind fills in the period, so it has to run before the pitch is derived from it.
    conditions.Condition(0).PeriodicKind(x->coordinateKind, x->period);
    x->pitch = x->period / data.division;
    x->firstRingFree = x->lastRingFree = 1;
    x->hasSlidingNodes = true;
    ordinary = std::make_unique<VX_EdgePotentials>(mesh.get());
    ordinary->mesh = mesh.get();
    ordinary->ownerName = magnetic_variable_name;
    for (int e = 0; e < 3; ++e) ordinary->SetEdgeVariable(e, -1, 1.0);
    // The slide object is given plain pointers to x and ordinary. It is declared after both in the
    // fixture, so it is destroyed before them.
    slide = std::make_unique<VX_SlidingMeshPotentials>(x.get(), ordinary.get());
  }
  void TearDown() override { run_directory.clear(); }

  // With moving 0 the set gets motion -1, and the tests then pass no shift function; with 1 it
  // gets motion 0 and a function that returns the displacement.
  void Positions(const std::vector<Edge>& edges, int moving) {
    x->edgePositions = std::make_unique<EdgePositionArray>();
    x->edgePositions->fixed = moving;
    x->edgePositions->motion = moving ? 0 : -1;
    for (const Edge& e : edges) {
      EDGE_POSITION p;
      p.edge = e.edge;
      p.startRing = e.startRing;
      p.endRing = e.endRing;
      p.startCoordinate = e.a * x->pitch;
      p.endCoordinate = e.b * x->pitch;
      x->edgePositions->Append(p);
    }
  }
  // The three check lines of creation and one shift (without shift only the first).
  std::string CreateAndShift(const SlideShiftOf& shiftOf, bool shift = true) {
    // Creation has to precede the shift, which works on the unknowns that creation makes. The
    // return values go to created and used, because the function itself returns the check text.
    std::string text(4096, '\0');
    FILE* saved = check_stream;
    check_stream = fmemopen(text.data(), text.size() - 1, "w");
    created = slide->CreatePotentials();
    if (shift) used = slide->ShiftConnections(shiftOf);
    std::fclose(check_stream);
    check_stream = saved;
    // Going through c_str() cuts the string at its first zero byte, so the padding of the
    // 4096-byte buffer does not take part in comparisons.
    return text.c_str();
  }
  // Returns a copy, so terms taken before a Read can still be compared after it. A reference
  // without variables gives an empty vector.
  static std::vector<VARIABLE> Variables(VX_PotentialRef ref) {
    int count = 0;
    const VARIABLE* v = ref.Variables(count);
    return v ? std::vector<VARIABLE>(v, v + count) : std::vector<VARIABLE>();
  }

  vxtest::RunDirectory dir;
  VX_PeriodicConditions conditions;
  SlideSurfaceData data;
  VX_BoundarySettings settings;
  std::unique_ptr<VX_Mesh> mesh;
  std::unique_ptr<VX_SlidingMeshExtruction> x;
  std::unique_ptr<VX_EdgePotentials> ordinary;
  std::unique_ptr<VX_SlidingMeshPotentials> slide;
  int created = 0, used = 0;

  VX_GeometrySettings geometry;
};

const std::vector<Edge> three_edges = {
    {5, 1, 1, 0.25, 2.5},  // ring 1, divisions 0 .. 2
    {7, 1, 2, 9.3, 9.3},   // column 1 in the second period
    {9, 0, 1, 0.2, 0.6},   // skewed inside cell 0 of column 0
};

// Nothing is written in this case, so Read and Skip meet an empty file and must return without
// asking it for a count.
TEST_F(SlidingPotentialsTest, ADomainWithoutSlidingNodesHasNoSlideUnknownsAndNoRecord) {
  x->hasSlidingNodes = false;
  Positions(three_edges, 0);
  EXPECT_EQ(slide->CreatePotentials(), 0);
  EXPECT_EQ(slide->ShiftConnections(nullptr), 0);
  VX_BinaryFile file("solution");
  file.Open("w");
  slide->Write(&file);
  file.Close();
  file.Open("r");
  EXPECT_EQ(file.BytesLeft(), 0);
  slide->Read(&file);
  slide->Skip(&file);
  file.Close();
  EXPECT_EQ(ordinary->NumPotentials(), 3);
}

TEST_F(SlidingPotentialsTest, AShiftNumbersTheUsedUnknownsUpwardAndTiesTheEdges) {
  Positions(three_edges, 1);
  const double slideBy = 0.5 * x->pitch;
  const std::string check = CreateAndShift([slideBy](const EdgePositionArray&) { return slideBy; });
  // The 72 slide unknowns fit five rings and four columns of eight divisions each: 40 + 32.
  EXPECT_EQ(created, 72 + 3);
  EXPECT_EQ(slide->Offset(), 3);
  EXPECT_EQ(check, "Domain 0: numDOF=72 on slide\nDomain=0, fixed=1\nDomain=0, NumDOF=" +
                       std::to_string(used) + "\n");
  // The used positions are exactly those of the terms, numbered upward.
  const SlidingVariableTable& table = *x->variableTable;
  // The expected set is gathered from the terms themselves. Edges may share an unknown, so
  // duplicates are removed after sorting, and the sorted order is the numbering the table must
  // show.
  std::vector<int> marked;
  for (int i = 0; i < 3; ++i) {
    for (const VARIABLE& v : Variables(slide->Ref(slide->SlideIndex(i)))) {
      marked.push_back(v.position);
    }
  }
  std::sort(marked.begin(), marked.end());
  marked.erase(std::unique(marked.begin(), marked.end()), marked.end());
  ASSERT_EQ(used, static_cast<int>(marked.size()));
  EXPECT_EQ(slide->numVariables, used);
  for (int k = 0; k < used; ++k) {
    // The two tables are inverse to each other: usedPositions leads from the compact number to the
    // position, compactIndex back again.
    EXPECT_EQ((*table.usedPositions)[k], marked[static_cast<size_t>(k)]);
    EXPECT_EQ((*table.compactIndex)[marked[static_cast<size_t>(k)]], k);
  }
  // Every own edge is its slide potential, shifted by half a division: ring 1 from
  // 0.75 h to 3.0 h.
  const std::vector<VARIABLE> ring = Variables(ordinary->EdgePotential(5));
  // From 0.75 to 3.0 the edge covers the last quarter of division 0 and all of divisions 1 and 2,
  // hence three terms with 0.25 first and 1.0 last.
  ASSERT_EQ(ring.size(), 3u);
  EXPECT_EQ(ring[0].position, x->ringVariables[1][0].position);
  EXPECT_DOUBLE_EQ(ring[0].coefficient, 0.25);
  EXPECT_DOUBLE_EQ(ring[2].coefficient, 1.0);
  EXPECT_EQ(ring[0].name, sliding_variable_name);
  // The ordinary unknowns of the other edges stay.
  EXPECT_EQ(Variables(ordinary->EdgePotential(1))[0].position, 1);
}

TEST_F(SlidingPotentialsTest, TheSlideStateIsWrittenReadBackAndSkipped) {
  Positions(three_edges, 0);
  CreateAndShift(nullptr);
  std::vector<std::vector<VARIABLE>> before;
  for (int e : {5, 7, 9}) before.push_back(Variables(ordinary->EdgePotential(e)));
  VX_BinaryFile file("solution");
  file.Open("w");
  // Two equal states are written so that Skip can pass the first and Read take the second. The
  // number behind them shows whether either one consumed too much or too little.
  slide->Write(&file);
  slide->Write(&file);
  file.WriteInt(12345);
  file.Close();

  file.Open("r");
  slide->Skip(&file);
  // Read restores every edge in the domain's unknowns: the sliding ones after the
  // ordinary unknowns.
  ordinary->FixEdge(5);
  slide->Read(&file);
  EXPECT_EQ(file.ReadInt(), 12345) << "Skip and Read end after the third record";
  file.Close();
  int k = 0;
  for (int e : {5, 7, 9}) {
    const std::vector<VARIABLE> after = Variables(ordinary->EdgePotential(e));
    const std::vector<VARIABLE>& was = before[static_cast<size_t>(k++)];
    ASSERT_EQ(after.size(), was.size()) << "edge " << e;
    for (size_t j = 0; j < was.size(); ++j) {
      // After the shift the terms carried the sliding name and positions counted from 0 on the
      // slide. Read turns them into the domain's own unknowns, so a slide position p becomes
      // Offset() + p, with the coefficient unchanged.
      EXPECT_EQ(after[j].name, magnetic_variable_name);
      EXPECT_EQ(after[j].position, slide->Offset() + was[j].position);
      EXPECT_EQ(after[j].coefficient, was[j].coefficient);
    }
  }
  EXPECT_EQ(Variables(ordinary->EdgePotential(0)).size(), 1u);
}

// Before a shift links them the sliding edges have no unknowns: each record is its edge
// number and a count of 0, and reading the records back restores no potential.
TEST_F(SlidingPotentialsTest, AnEdgeWithoutUnknownsIsRecordedAsItsNumberAndZero) {
  Positions(three_edges, 0);
  CreateAndShift(nullptr, false);
  VX_BinaryFile file("solution");
  file.Open("w");
  slide->Write(&file);
  file.WriteInt(12345);
  file.Close();
  file.Open("r");
  // The state opens with the number of own edges, followed by one record per edge in the order of
  // the positions.
  EXPECT_EQ(file.ReadInt(), 3);
  for (int e : {5, 7, 9}) {
    EXPECT_EQ(file.ReadInt(), e);
    EXPECT_EQ(file.ReadInt(), 0) << "edge " << e;
  }
  EXPECT_EQ(file.ReadInt(), 12345);
  file.Close();
  // Counted just before Read, so that a potential made for an empty record would show up as a
  // difference.
  const int potentials = ordinary->NumPotentials();
  file.Open("r");
  slide->Read(&file);
  EXPECT_EQ(file.ReadInt(), 12345);
  file.Close();
  EXPECT_EQ(ordinary->NumPotentials(), potentials);
  for (int e : {5, 7, 9}) EXPECT_TRUE(Variables(ordinary->EdgePotential(e)).empty()) << e;
}

TEST_F(SlidingPotentialsTest, ASlideStateThatDoesNotFitTheMeshStopsNamingTheFile) {
  Positions(three_edges, 0);
  CreateAndShift(nullptr);
  struct Case {
    const char* name;
    std::vector<int> ints;
    const char* message;
  };
  // Each case breaks the state one field further on: the edge count, the first edge number, its
  // variable count, then the entries. In the last one two variables are claimed but only two ints,
  // 8 bytes, follow, which is too little for even one entry, hence "at most 0".
  const Case cases[] = {
      {"another count", {4}, "edge positions 4, expected 3"},
      {"another edge", {3, 6, 0}, "edge 6, expected 5"},
      {"a negative variable count", {3, 5, -2}, "variables of an edge -2"},
      {"entries past the file's end", {3, 5, 2, 1, 0}, "past the file's end 2, expected at most 0"},
  };
  for (const Case& c : cases) {
    VX_BinaryFile file("solution");
    file.Open("w");
    for (int v : c.ints) file.WriteInt(v);
    file.Close();
    const std::string message = std::string("sliding state in file solution .*") + c.message;
    SCOPED_TRACE(c.name);
    file.Open("r");
    EXPECT_STOP(slide->Read(&file), 1, message);
    file.Close();
    // The file is opened again because Read has already moved through it; Skip must make the same
    // checks although it restores nothing.
    file.Open("r");
    EXPECT_STOP(slide->Skip(&file), 1, message);
    file.Close();
  }
}

TEST_F(SlidingPotentialsTest, TheStepUpdateForgetsTheSlidePotentials) {
  Positions(three_edges, 0);
  CreateAndShift(nullptr);
  EXPECT_EQ(slide->NumPotentials(), 3);
  // An entry of -1 has no new number yet. Numbering starts at 10, so the three potentials take 10
  // to 12 and 13 is returned as the next free number.
  int table[3] = {-1, -1, -1};
  EXPECT_EQ(slide->RenumberPotentials(table, 10), 13);
  EXPECT_EQ(slide->SlideIndex(2), 12);
  slide->UpdateStep();
  // After the update -1 stands for a position without a potential, and the counts of potentials
  // and variable records drop to 0 along with it.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(slide->SlideIndex(i), -1);
  EXPECT_EQ(slide->NumPotentials(), 0);
  EXPECT_EQ(slide->NumVariableRecords(), 0);
}

}  // namespace
