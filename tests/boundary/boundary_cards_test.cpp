#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "BoundaryMesh.h"
#include "FixRecorder.h"
#include "basic/VX_Geometry.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/VX_BoundaryCards.h"
#include "boundary/cards/VX_FixedLines.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "element/type/VX_ElementSettings.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/gen/VX_Geometry.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

// The cards of the block before the CYCLIC card: far boundary 0, DISTANCE_JUDGE 1e-4,
// no planes, no lines.
const std::string before_cyclic = "0\n1e-4\n0\n0\n0\n";
const std::string no_cyclic = "0 0 0 0 0.0 0 0\n";

class BoundaryCardsTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    model_geometry.reset();
    A_fixed_lines.reset();
    release_boundaries();
    CardFileTest::TearDown();
  }
  void Read(const std::string& cards, bool sliding = false, bool electric = false) {
    BoundaryCardAnalysis analysis;
    analysis.sliding = sliding;
    analysis.electric = electric;
    analysis.magnetostatic = magnetostatic;
    read_boundary_conditions(Open(cards), analysis, settings, geometry);
  }

  // The analysis is a magnetostatic one (infinite elements are accepted).
  bool magnetostatic = false;
  // The run's settings the cards write and the boundaries read.
  VX_BoundarySettings settings;
  VX_GeometrySettings geometry;
  VX_ElementSettings element;
};

TEST_F(BoundaryCardsTest, TheBlockOfTheExampleInstallsTheBoundaries) {
  Read("0\n1.0e-6\n0\n0\n0\n" + no_cyclic);
  ASSERT_TRUE(run_boundaries);
  EXPECT_EQ(potential_boundary_conditions, run_boundaries.get());
  EXPECT_EQ(settings.far_boundary_condition, 0);
  EXPECT_EQ(run_boundaries->settings, &settings);
  EXPECT_TRUE(dynamic_cast<Bn0Condition*>(run_boundaries->condition.get()));
  EXPECT_EQ(geometry.distanceJudge, 1e-6);
  EXPECT_EQ(geometry.distanceJudgeSquare, 1e-12);
  EXPECT_EQ(run_boundaries->bn0Planes->Count(), 0);
  EXPECT_EQ(run_boundaries->ht0Planes->Count(), 0);
  EXPECT_FALSE(A_fixed_lines);
  EXPECT_EQ(Check(),
            "* FAR_BOUNDARY_CONDITION \n0\n"
            "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n1.0e-6\n"
            "* NO_BN0_PLANES *\n0\n* NO_HT0_PLANES *\n0\n* NO_A0_LINE *\n0\n"
            "* CYCLIC  *  SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * "
            "N_CYCLIC *\n0 0 0 0 0.0 0 0\n");
}

// The road of a domain mesh through the boundary steps that the run hands the mesh
// pre-processing, up to the unknowns that the mesh potentials fix.
TEST_F(BoundaryCardsTest, TheMeshReachesTheBoundariesThroughTheirSteps) {
  Read("1\n1e-4\n1\n0 0 1 0\n0\n1\n0 0 4 4 4 4\n" + no_cyclic);
  EXPECT_TRUE(A_fixed_lines);
  VX_MeshSet set(1);
  set.PutMesh(0, vxtest::cube_mesh(4));
  VX_Mesh* mesh = set.Mesh(0);
  const auto take_all = [&] {
    create_far_boundaries(&set, element, geometry);
    flag_fixed_lines(mesh, geometry);
    take_bn0_facets(*mesh, geometry);
    take_ht0_facets(*mesh, geometry);
    take_far_boundary_facets(*mesh);
  };
  take_all();
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Bn0]->Count(), 16);
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Far]->Count(), 80);

  // Tangential field zero outside: only the plane z = 0 and the line on the top face
  // (x = y, z = 4) fix unknowns.
  vxtest::FixRecorder fixed;
  potential_boundary_conditions->FixBoundaryPotentials(mesh, &fixed, 1);
  EXPECT_EQ(fixed.nodes.size(), 25u + 5u);
  EXPECT_EQ(fixed.edges.size(), 40u);
  for (int node : fixed.nodes) {
    const VX_Node& n = (*mesh->nodes)[node];
    EXPECT_TRUE(n.z == 0 || (n.z == 4 && n.x == n.y)) << node;
  }
  fixed.nodes.clear();
  fixed.edges.clear();
  potential_boundary_conditions->FixBoundaryPotentials(mesh, &fixed, 0);
  EXPECT_TRUE(fixed.nodes.empty());

  // Without boundaries the steps take nothing more.
  release_boundaries();
  EXPECT_FALSE(run_boundaries || potential_boundary_conditions);
  take_all();
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Bn0]->Count(), 16);
  EXPECT_EQ((*mesh->perKindFacets)[FacetKind::Far]->Count(), 80);
}

TEST_F(BoundaryCardsTest, FarBoundaryConditionAndDistanceJudge) {
  struct Case {
    std::string cards;
    int kind;             // -1: the job stops
    const char* message;  // of the stop
  };
  const std::string rest = "1e-4\n0\n0\n0\n" + no_cyclic;
  const Case cases[] = {
      {"\n" + rest, 0, ""},
      {"1\n" + rest, 1, ""},
      {"3\n" + rest, 3, ""},
      {"4\n" + rest, -1, "Error in card No.1 in file input"},
      {"-1\n" + rest, -1, "Error in card No.1 in file input"},
      {"2\n" + rest, -1,
       "FAR_BOUNDARY_CONDITION 2 \\(infinite elements\\) closes magnetostatic analyses only"},
      // Every coincidence test is strict: a tolerance of 0 would pair nothing.
      {"0\n0\n0\n0\n0\n" + no_cyclic, -1, "Error in card No.2 in file input"},
      {"0\n-1e-9\n0\n0\n0\n" + no_cyclic, -1, "Error in card No.2 in file input"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cards);
    if (c.kind < 0) {
      EXPECT_STOP(Read(c.cards), 1, c.message);
      continue;
    }
    Read(c.cards);
    EXPECT_EQ(settings.far_boundary_condition, c.kind);
    const FarBoundaryCondition* condition = run_boundaries->condition.get();
    const bool ofKind = c.kind == 0   ? dynamic_cast<const Bn0Condition*>(condition) != nullptr
                        : c.kind == 1 ? dynamic_cast<const Ht0Condition*>(condition) != nullptr
                                      : dynamic_cast<const HtCondition*>(condition) != nullptr;
    EXPECT_TRUE(ofKind);
  }
}

// In a magnetostatic analysis FAR_BOUNDARY_CONDITION 2 makes the infinite elements with
// their defaults, which "check" shows, since no card sets them.
TEST_F(BoundaryCardsTest, InfiniteElementsCloseAMagnetostaticModel) {
  magnetostatic = true;
  Read("2\n1e-4\n0\n0\n0\n" + no_cyclic);
  const std::string shown = Check();
  EXPECT_EQ(settings.far_boundary_condition, 2);
  const auto* condition = dynamic_cast<const InfiniteCondition*>(run_boundaries->condition.get());
  ASSERT_NE(condition, nullptr);
  EXPECT_EQ(condition->parameters.order, 3);
  EXPECT_NE(shown.find("Infinite elements: radial order 3, node unknowns 1, pole at the centre "
                       "of the model, output layers 0"),
            std::string::npos)
      << shown;
  // Periodic conditions pair only the first unknown of an edge: with infinite elements the
  // model is refused.
  EXPECT_STOP(Read("2\n1e-4\n0\n0\n0\n2 0 0 0 0.0 0 0\n90\n"), 1,
              "FAR_BOUNDARY_CONDITION 2 \\(infinite elements\\) cannot be combined with periodic");
}

// Accepted blocks list their conditions (count and kinds in order, the first
// symmetricity); the others stop with the message.
TEST_F(BoundaryCardsTest, CyclicValidationWithoutAndWithSliding) {
  struct Case {
    bool sliding;
    const char* cyclic;   // the CYCLIC card
    const char* after;    // the cards that follow it
    const char* message;  // of the stop; "" when the block is accepted
    const char* kinds;    // of the accepted conditions, in order
    int symmetricity;     // of the first accepted condition
  };
  const Case cases[] = {
      // Without sliding the symmetricity counts only for a periodic kind.
      {false, "0 7 0 0 0.0 0 0", "", "", "", 0},
      {false, "5 0 0 0 0.0 0 0", "", "Error in card No.6 ", "", 0},
      {false, "1 2 0 0 0.0 0 0", "", "Error in card No.6 ", "", 0},
      {false, "0 0 0 0 0.0 0 -1", "", "Error in card No.6 ", "", 0},
      {false, "2 -1 0 0 0.0 0 0", "90\n", "", "2", -1},
      // N_CYCLIC 2 whose second kind is 0: one condition.
      {false, "2 0 0 0 0.0 0 2", "90\n0 5\n", "", "2", 0},
      {false, "3 1 0 0 0.0 0 2", "360\n1 0\n0 0 0.1\n", "", "31", 1},
      {false, "2 0 0 0 0.0 0 2", "90\n2 -1\n", "Error in card No.8 ", "", 0},
      {false, "2 0 0 0 0.0 0 0", "360.5\n", "Error in card No.7 ", "", 0},
      // A rotation by a full turn (from 1.999 pi on) pairs every node with itself.
      {false, "2 0 0 0 0.0 0 0", "359.9\n",
       "No.7 in file input\n[^\n]*\n CYCLIC 2 with ANGLE\\(deg\\) 359.9: a full turn", "", 0},
      {false, "2 0 0 0 0.0 0 0", "359.8\n", "", "2", 0},
      {false, "1 0 0 0 0.0 0 2", "0.1 0 0\n2 1\n360\n",
       "No.9 in file input\n[^\n]*\n CYCLIC 2 with ANGLE\\(deg\\) 360: .* with CYCLIC 0\n", "", 0},
      {true, "2 1 1 1 0.2 0 0", "360\n",
       "No.7 in file input\n[^\n]*\n CYCLIC 2 .* takes no CYCLIC 0\\)\n", "", 0},
      {false, "3 0 0 0 0.0 0 0", "0\n", "Error in card No.7 ", "", 0},
      {false, "1 0 0 0 0.0 0 0", "0 0 0\n", "Error in card No.7 ", "", 0},
      {false, "1 0 0 0 0.0 0 0", "0.1 0 0\n", "", "1", 0},
      {false, "1 0 0 0 0.0 0 0", "0.1 0.1 0\n", "", "1", 0},
      {false, "4 0 0 0 0.0 0 0", "0.01 0 1 1\n", "Error in card No.7 ", "", 0},
      {false, "4 0 0 0 0.0 0 0", "0 0 1 1\n", "", "4", 0},
      {false, "2 0 0 0 0.0 0 4", "90\n2 0\n90\n3 1\n45\n4 0\n0 0 1 1\n",
       "Error in card No.6 [^\n]*\n[^\n]*\n N_CYCLIC 4: allowed 0 to 3", "", 0},
      // With sliding: a rotational, translational or claw-type first kind only.
      {true, "4 0 1 1 0.1 0 0", "", "Error in card No.6 ", "", 0},
      {true, "0 0 1 1 0.1 0 0", "", "Error in card No.6 ", "", 0},
      {true, "2 0 1 1 0.5 0 0", "", "Error in card No.6 ", "", 0},
      {true, "2 0 1 1 0.49 0 0", "90\n", "", "2", 0},
      {true, "2 0 0 1 0.2 0 0", "", "Error in card No.6 ", "", 0},
      {true, "2 0 1 1 0.2 2 0", "", "Error in card No.6 ", "", 0},
      {true, "2 0 1 1 0.2 0 -1", "", "Error in card No.6 ", "", 0},
      // SURFACE_MAT_ID -1 would leave a sliding model without its sliding surface.
      {true, "2 0 0 -1 0.9 1 0", "", "Error in card No.6 ", "", 0},
      {true, "1 0 1 1 0.2 0 0", "0.1 0.1 0\n", "Error in card No.7 ", "", 0},
      {true, "1 0 1 1 0.2 0 0", "-0.1 0 0\n", "Error in card No.7 ", "", 0},
      {true, "1 0 1 1 0.2 0 0", "0 0.1 0\n", "", "1", 0},
      // A helical further condition has no period step for the sliding boundaries.
      {true, "1 0 1 1 0.2 0 2", "0 0.1 0\n4 0\n0 0 1 1\n", "helical periodic condition", "", 0},
      // LINE_INPUT 1 reads the sliding line, whose MESH_NO must not be negative.
      {true, "2 0 1 1 0.2 1 0", "90\n0 0 0 0 0 1 -1\n", "Error in card No.8 ", "", 0},
      {true, "2 0 1 1 0.2 1 0", "90\n0 0 0 0 0 1 2\n", "", "2", 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.sliding ? "sliding: " : "") + c.cyclic + " / " + c.after);
    const std::string cards = before_cyclic + c.cyclic + "\n" + c.after;
    if (*c.message != 0) {
      EXPECT_STOP(Read(cards, c.sliding), 1, c.message);
      continue;
    }
    Read(cards, c.sliding);
    const VX_PeriodicConditions* list = run_boundaries->periodicConditions.get();
    std::string kinds;
    for (int k = 0; list && k < list->Count(); ++k) {
      kinds += std::to_string((*list)[k].Kind());
      EXPECT_EQ(list->Condition(k).ConditionNumber(), k + 1);
    }
    EXPECT_EQ(kinds, c.kinds);
    EXPECT_EQ(run_boundaries->PeriodicCount(), static_cast<int>(kinds.size()));
    if (list) {
      EXPECT_EQ((*list)[0].symmetricity, c.symmetricity);
    }
  }
}

// An antiperiodic rotation fixes A on the z axis: the axis joins the A = 0 lines after
// the lines of the cards; a periodic one adds none.
TEST_F(BoundaryCardsTest, AnAntiperiodicRotationAddsTheAxisToTheFixedLines) {
  Read(before_cyclic + "2 0 0 0 0.0 0 1\n90\n");
  EXPECT_FALSE(A_fixed_lines);
  Read("0\n1e-4\n0\n0\n1\n1 0 0 1 0 1\n2 1 0 0 0.0 0 1\n90\n");
  ASSERT_TRUE(A_fixed_lines);
  ASSERT_EQ(A_fixed_lines->Count(), 2);
  EXPECT_EQ((*A_fixed_lines)[0].start.x, 1.0);
  EXPECT_EQ((*A_fixed_lines)[1].start.x, 0.0);
  EXPECT_EQ((*A_fixed_lines)[1].end.z, 1.0);
  const VX_3dPoint onAxis = {0.0, 0.0, 5.0};
  EXPECT_TRUE((*A_fixed_lines)[1].Contains(&onAxis, geometry));
}

TEST_F(BoundaryCardsTest, TheSlidingLineCardIsReadOnlyWithLineInput) {
  const char* title =
      "*    SX(m) *    SY(m)  *    SZ(m)  *    EX(m)  *    EY(m)  *    EZ(m)  * MESH_NO *\n";
  Read(before_cyclic + "2 0 3 7 0.2 1 0\n90\n0 0 0 0 0 1 2\n", true);
  EXPECT_NE(Check().find(std::string(title) + "0 0 0 0 0 1 2\n"), std::string::npos);
  // The boundaries keep the sliding-surface data of the cards.
  ASSERT_TRUE(run_boundaries && run_boundaries->slideSurface);
  const SlideSurfaceData& data = *run_boundaries->slideSurface;
  EXPECT_EQ(data.division, 3);
  EXPECT_EQ(data.surfaceMaterial, 7);
  EXPECT_EQ(data.fitness, 0.2);
  EXPECT_EQ(data.lineInput, 1);
  EXPECT_TRUE(data.hasLine);
  EXPECT_EQ(data.line.end.z, 1.0);
  Read(before_cyclic + "2 0 1 1 0.2 0 0\n90\n0 0 0 0 0 1 2\n", true);
  EXPECT_EQ(input->cardCount, 7);
  EXPECT_EQ(Check().find(title), std::string::npos);
}

TEST_F(BoundaryCardsTest, EndFacesOfATwoDimensionalModel) {
  model_geometry = std::make_unique<VX_2dGeometry>();
  model_geometry->kind = 1;
  model_geometry->deltaZ = 0.02;
  model_geometry->endFacePlanes = true;
  Read(before_cyclic + no_cyclic);
  const VX_Bn0Surfaces& planes = *run_boundaries->bn0Planes;
  ASSERT_EQ(planes.Count(), 2);
  EXPECT_EQ(planes[0].origin.z, 0.01);
  EXPECT_EQ(planes[1].origin.z, -0.01);
  EXPECT_EQ(planes[1].zAxis.z, 1.0);

  // An axisymmetric wedge of 60 degrees: the half-planes at -30 and +30 degrees.
  model_geometry = std::make_unique<VX_2dCylindricalGeometry>();
  model_geometry->kind = 2;
  model_geometry->angle = M_PI / 3;
  model_geometry->endFacePlanes = true;
  Read(before_cyclic + no_cyclic);
  ASSERT_EQ(run_boundaries->bn0Planes->Count(), 2);
  const VX_3dPoint below = {std::cos(M_PI / 6), -std::sin(M_PI / 6), 0.3};
  const VX_3dPoint above = {std::cos(M_PI / 6), std::sin(M_PI / 6), -2};
  EXPECT_TRUE((*run_boundaries->bn0Planes)[0].Contains(&below, geometry));
  EXPECT_TRUE((*run_boundaries->bn0Planes)[1].Contains(&above, geometry));
  EXPECT_FALSE((*run_boundaries->bn0Planes)[0].Contains(&above, geometry));

}

// Electric analyses, and a GEOMETRY card that asks for it, join the end faces by a
// periodic condition instead of the planes: the planar section's faces z = -+DELTA_Z / 2
// by the translation of DELTA_Z along z, the wedge's by the turn of DELTA_THETA about z.
// It follows the conditions of the CYCLIC card, whose first one a sliding surface runs
// along.
TEST_F(BoundaryCardsTest, PeriodicEndFacesOfATwoDimensionalModel) {
  const auto image_of = [](const VX_Cyclic& c, const VX_3dPoint& p) {
    const double in[3] = {p.x, p.y, p.z};
    double out[3];
    c.TransformPoint(in, out);
    return VX_3dPoint{out[0], out[1], out[2]};
  };
  const auto expect_same = [](const VX_3dPoint& a, const VX_3dPoint& b) {
    EXPECT_NEAR(a.x, b.x, 1e-12);
    EXPECT_NEAR(a.y, b.y, 1e-12);
    EXPECT_NEAR(a.z, b.z, 1e-12);
  };
  model_geometry = std::make_unique<VX_2dGeometry>();
  model_geometry->kind = 1;
  model_geometry->deltaZ = 0.02;
  model_geometry->endFacePlanes = true;
  Read(before_cyclic + no_cyclic, false, true);
  EXPECT_EQ(run_boundaries->bn0Planes->Count(), 0);
  ASSERT_TRUE(run_boundaries->periodicConditions);
  ASSERT_EQ(run_boundaries->PeriodicCount(), 1);
  const VX_Cyclic& shift = run_boundaries->periodicConditions->Condition(0);
  EXPECT_EQ(shift.Kind(), 1);
  EXPECT_EQ(shift.symmetricity, 0);
  expect_same(image_of(shift, {0.3, -0.2, -0.01}), {0.3, -0.2, 0.01});

  model_geometry->endFacePlanes = false;
  Read(before_cyclic + "2 0 3 7 0.2 0 0\n90\n", true);
  ASSERT_EQ(run_boundaries->PeriodicCount(), 2);
  EXPECT_EQ(run_boundaries->periodicConditions->Condition(0).Kind(), 2);
  EXPECT_EQ(run_boundaries->periodicConditions->Condition(1).Kind(), 1);

  model_geometry = std::make_unique<VX_2dCylindricalGeometry>();
  model_geometry->kind = 2;
  model_geometry->angle = M_PI / 3;
  model_geometry->endFacePlanes = false;
  Read(before_cyclic + no_cyclic);
  EXPECT_EQ(run_boundaries->bn0Planes->Count(), 0);
  ASSERT_EQ(run_boundaries->PeriodicCount(), 1);
  const VX_Cyclic& turn = run_boundaries->periodicConditions->Condition(0);
  EXPECT_EQ(turn.Kind(), 2);
  EXPECT_EQ(turn.symmetricity, 0);
  expect_same(image_of(turn, {std::cos(M_PI / 6), -std::sin(M_PI / 6), 0.3}),
              {std::cos(M_PI / 6), std::sin(M_PI / 6), 0.3});
}

TEST_F(BoundaryCardsTest, ALineListOnlyWhenTheCardNamesLines) {
  Read("0\n1e-4\n0\n0\n2\n0 0 0 0 0 1\n1 0 0 1 0 1\n" + no_cyclic);
  ASSERT_TRUE(A_fixed_lines);
  EXPECT_EQ(A_fixed_lines->Count(), 2);
  EXPECT_EQ(A_fixed_lines->Capacity(), 2);
  EXPECT_EQ((*A_fixed_lines)[1].start.x, 1.0);
  EXPECT_EQ((*A_fixed_lines)[1].end.z, 1.0);
  const std::string check = Check();
  EXPECT_NE(check.find("* NO_A0_LINE *\n2\n*    SX(m) *    SY(m)  *    SZ(m)  *    EX(m)  *    "
                       "EY(m)  *    EZ(m)  *\n0 0 0 0 0 1\n1 0 0 1 0 1\n* CYCLIC"),
            std::string::npos);
  const A_FixedLines* kept = A_fixed_lines.get();
  Read(before_cyclic + no_cyclic);
  EXPECT_EQ(A_fixed_lines.get(), kept);
  EXPECT_STOP(Read("0\n1e-4\n0\n0\n-1\n"), 1, "Error in card No.5 ");
  // A count beyond what the rest of the file can hold stops before it sizes the list.
  EXPECT_STOP(Read("0\n1e-4\n0\n0\n999999999\n0 0 0 0 0 1\n"), 1,
              "\n NO_A0_LINE 999999999: allowed 0 or more, one SX");
}

TEST(FixedLines, NodesOnALineAreMarkedAndEdgesOnlyWhenBothEndsLieOnTheSameLine) {
  auto mesh = vxtest::cube_mesh(4);
  A_FixedLines lines;
  lines.Append({{0, 0, 0}, {0, 0, 1}});  // the z axis
  lines.Append({{1, 0, 0}, {1, 0, 1}});  // x = 1, y = 0
  // Through the last node only, which ends every edge it belongs to.
  lines.Append({{4, 4, 4}, {5, 3, 4}});
  lines.FlagFixedEdges(mesh.get(), VX_GeometrySettings{});
  int nodes = 0;
  for (int k = 0; k < mesh->nodes->Count(); ++k) {
    const VX_Node& n = (*mesh->nodes)[k];
    const bool onLine = (n.y == 0 && (n.x == 0 || n.x == 1)) || (n.x == 4 && n.y == 4 && n.z == 4);
    EXPECT_EQ((n.boundaryFlags & VX_Node::OnBn0Plane) != 0, onLine)
        << n.x << " " << n.y << " " << n.z;
    nodes += onLine;
  }
  EXPECT_EQ(nodes, 11);
  // The four vertical edges of each line; the edges from (0, 0, z) to (1, 0, z) join two
  // lines but lie on neither.
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    const VX_Node& a = (*mesh->nodes)[edge.startNode];
    const VX_Node& b = (*mesh->nodes)[edge.endNode];
    const bool vertical = a.x == b.x && a.y == 0 && b.y == 0 && (a.x == 0 || a.x == 1);
    EXPECT_EQ((edge.flags & VX_EdgeElement::OnBn0Plane) != 0, vertical) << e;
  }
}

}  // namespace
