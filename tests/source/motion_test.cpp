#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <string>

#include "TimeEvolutionsReset.h"
#include "basic/VX_Coordinate.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "element/VX_ElementRef.h"
#include "io/VX_RunFiles.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "parser/VX_EquationParser.h"
#include "source/SourceFixtures.h"
#include "source/coil/VX_COIL.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_DynamicMotion.h"
#include "source/motion/VX_Motion.h"
#include "support/JobStop.h"

namespace {

constexpr double pi = 3.141592653589793;
const char* const card_error = "Error in card No\\.[0-9]+ in file input";

// TIME_ID 1: x = t (m); TIME_ID 2: phi = 30 t (degrees).
const std::string functions = "2\n1 0\n0 1 0 0 0 0 0\n0 0\n2 0\n0 30 0 0 0 0 0\n0 0\n";

// The motion, deformation and mechanical-system readers over the process tables, on a
// mesh set of one domain with solid materials 1 to 6.
class MotionTest : public vxtest::SourceMeshTest {
 protected:
  void SetUp() override {
    SourceMeshTest::SetUp();
    for (int id = 1; id <= 6; ++id) AddMaterial(id, 1.0);
  }
  void TearDown() override {
    motion_table.Clear();
    deformed_mesh.reset();
    vxtest::reset_time_evolutions();
    last_dynamic_motion = nullptr;
    psim_function_count = 0;
    psim_output_count = 0;
    delete ffile_motion;
    ffile_motion = nullptr;
    SourceMeshTest::TearDown();
  }
  // Reads the time functions and then the MOTION block of the cards.
  void Read(const std::string& cards, int displacement, double release = 9.0,
            bool motionInput = false) {
    motion_table.Clear();
    vxtest::reset_time_evolutions();
    VX_TextFile* file = Open(cards);
    time_evolutions.Read(file, TimeFunctionContext{});
    VX_MotionContext context;
    context.release = release;
    context.displacement = displacement;
    context.noMeshes = 1;
    context.motionInput = motionInput;
    context.deformedMesh = &deformation;
    read_motions(file, context);
  }
  MOTION& Motion(size_t i) { return motion_table.motions[i]; }

  VX_DeformationInput deformation;
};

// The two card layouts, the assignment by DISPLACEMENT and the direction rule.
TEST_F(MotionTest, MotionCardsByReleaseAndDisplacement) {
  // Release 7.8 without PHI reads no centre card: the next card is the global id.
  Read(functions + "MOTION 1\n1 1 0 0 0\n1\n", 1, 7.8);
  EXPECT_EQ(Motion(0).axis, nullptr);
  EXPECT_EQ(motion_table.global, &Motion(0));
  EXPECT_EQ(Motion(0).direction, 1);
  // With PHI a centre card follows; its axis becomes the motion's z axis.
  Read(functions + "MOTION 1\n1 0 0 0 2\n0.1 0 0 0 0 2\n1\n", 1, 7.8);
  ASSERT_NE(Motion(0).axis, nullptr);
  EXPECT_DOUBLE_EQ(Motion(0).axis->origin.x, 0.1);
  EXPECT_DOUBLE_EQ(Motion(0).axis->ez.z, 1.0);
  EXPECT_EQ(Motion(0).direction, 4);
  // From release 7.9 the card names a coordinate system (0: the global one).
  Read(functions + "MOTION 1\n1 0 0 0 2 0\n0\n", 1);
  EXPECT_EQ(Motion(0).axis, global_coordinate);
  EXPECT_EQ(motion_table.global, nullptr) << "GLOBAL_MOTION_ID 0 leaves no global motion";
  // X and PHI together: no single direction, accepted without a mechanical system.
  Read(functions + "MOTION 1\n1 1 0 0 2 0\n1\n", 1);
  EXPECT_EQ(Motion(0).direction, 0);
  // Two records of one id: the first is found.
  Read(functions + "MOTION 2\n5 1 0 0 0 0\n5 0 0 0 2 0\n5\n", 1);
  EXPECT_EQ(motion_table.global, &Motion(0));

  const struct {
    std::string cards;
    int displacement;
    double release;
    const char* stop;
  } stops[] = {
      {"MOTION 1\n1 0 0 0 2\n0 0 0 0 0 0\n1\n", 1, 7.8, card_error},  // axis (0, 0, 0)
      {"MOTION 0\n", 1, 9.0, card_error},
      {"MOTION 1\n0 1 0 0 0 0\n1\n", 1, 9.0, card_error},
      {"MOTION 1\n1 1 0 0 0 0\n0\n", 3, 9.0, card_error},
      {"MOTION 1\n1 1 0 0 0 0\n7\n", 1, 9.0,
       "^\\*\\*\\*\\* MOTION ID 7 is not found \\(the GLOBAL_MOTION_ID, Line [0-9]+ of file input, "
       "card \"\\* GLOBAL_MOTION_ID \\*\": 7\\): no MOTION card has MOTIN_ID 7\\. "
       "\\*\\*\\*\\*\\*\\*\\*\n$"},
      {"MOTION 1\n1 1 0 0 2 0\n1\n0 90 1 1 0 0\n1\n2\n", 3, 9.0,
       "^MOTION data is invalid\\. Motion must be one directional\\. Job is stopped\\.\n$"},
      {"MOTION 1\n1 0 0 0 9 0\n1\n", 1, 9.0,
       "Time Evolution ID 9 is not found \\(the PHI_TIME_ID of MOTION 1\\)"},
  };
  for (const auto& c : stops) {
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(Read(functions + c.cards, c.displacement, c.release), 1, c.stop);
  }
  // A mechanical system asks for one direction in a DISPLACEMENT 1 run too.
  EXPECT_STOP(Read(functions + "MOTION 1\n1 1 0 0 2 0\n1\n", 1, 9.0, true), 1,
              "Motion must be one directional");
}

// DISPLACEMENT 2: one motion per further mesh, each allowed by the first periodic
// condition, along which the meshes slide; a further condition does not judge the
// motion (the translation along x here refuses a motion along y).
TEST_F(MotionTest, MeshMotionsMustSuitTheFirstPeriodicCondition) {
  const double shift[3] = {0.1, 0.0, 0.0};
  auto read = [&](bool translationFirst, const std::string& motions) {
    run_boundaries = std::make_unique<VX_Boundaries>();
    run_boundaries->periodicConditions = std::make_unique<VX_PeriodicConditions>();
    auto translation = std::make_unique<VX_TransitionalPeriodicBoundary>(1, shift);
    auto any = std::make_unique<VX_Cyclic>();
    if (translationFirst) run_boundaries->periodicConditions->Append(std::move(translation));
    run_boundaries->periodicConditions->Append(std::move(any));
    if (!translationFirst) run_boundaries->periodicConditions->Append(std::move(translation));
    motion_table.Clear();
    vxtest::reset_time_evolutions();
    VX_TextFile* file = Open(functions + motions);
    time_evolutions.Read(file, TimeFunctionContext{});
    VX_MotionContext context;
    context.release = 9.0;
    context.noMeshes = 3;
    context.ac = true;
    context.displacement = 2;
    read_motions(file, context);
  };
  read(false, "MOTION 2\n1 1 0 0 0 0\n2 1 0 0 0 0\n2 0.25\n1 0\n");
  ASSERT_EQ(motion_table.meshMotions.size(), 2u);
  EXPECT_EQ(motion_table.meshMotions[0], &Motion(1));
  EXPECT_DOUBLE_EQ(Motion(1).SUBERI_S, 0.25);
  EXPECT_EQ(motion_table.global, nullptr);
  EXPECT_EQ(mesh_motion(2), &Motion(0));
  const std::string alongY = "MOTION 2\n1 1 0 0 0 0\n2 0 1 0 0 0\n1 0\n2 0\n";
  read(false, alongY);
  EXPECT_EQ(motion_table.meshMotions[1], &Motion(1));
  EXPECT_STOP(read(true, alongY), 1,
              "^cyclic data and motion data are not compatible\\. MOTION ID 2 \\(GLOBAL_MOTION_ID "
              "of mesh 3\\) moves in Y, and the first periodic condition takes a translation "
              "along its shift \\(0\\.1, 0, 0\\) m \\(X\\) and no rotation: .* Job is "
              "stopped\\.\n$");
  run_boundaries.reset();
}

// update_motions evaluates the functions; without PHI the angle keeps its value.
TEST_F(MotionTest, UpdateAndMotionValue) {
  Read(functions + "MOTION 2\n1 0 0 0 2 0\n2 1 0 0 0 0\n1\n", 1);
  update_motions(3.0);
  EXPECT_DOUBLE_EQ(motion_value(&Motion(0)), 90.0) << "degrees, not radians";
  EXPECT_NEAR(Motion(0).cos, 0.0, 1e-15);
  EXPECT_DOUBLE_EQ(Motion(0).sin, 1.0);
  EXPECT_DOUBLE_EQ(motion_value(&Motion(1)), 3.0);
  EXPECT_DOUBLE_EQ(Motion(1).phi, 0.0);
  VX_3dVector v = {1, 0, 0};
  rotate_vector_by_motion(&v, &Motion(0));
  EXPECT_NEAR(v.x, 0.0, 1e-15);
  EXPECT_NEAR(v.y, 1.0, 1e-15);
  v = {1, 0, 0};
  rotate_vector(&v, global_coordinate, 0.0, 1.0);
  EXPECT_NEAR(v.x, 0.0, 1e-15);
  EXPECT_NEAR(v.y, -1.0, 1e-15);
}

// A motion whose function runs away (beyond the bound, or not finite at all) is a card
// error of the motion naming the component, its TIME_ID and the time, whether found
// ahead of the steps (check_motions_at) or while stepping (update_motions); values up
// to the bound pass.
TEST_F(MotionTest, ARunawayMotionIsACardErrorNamingItsTimeFunction) {
  // TIME_ID 3: x = 1e155 + 0.01 t; TIME_ID 4: x = 1e308 t; TIME_ID 5: x = 5000 t;
  // TIME_ID 6: phi = 1e8 t.
  const std::string runaway =
      "6\n1 0\n0 1 0 0 0 0 0\n0 0\n2 0\n0 30 0 0 0 0 0\n0 0\n3 0\n1e155 0.01 0 0 0 0 0\n"
      "0 0\n4 0\n0 1e308 0 0 0 0 0\n0 0\n5 0\n0 5000 0 0 0 0 0\n0 0\n6 0\n"
      "0 1e8 0 0 0 0 0\n0 0\n";
  const struct {
    const char* motion;
    double t;
    const char* message;
  } cases[] = {
      {"7 0 3 0 0 0", 1.0, "MOTION ID 7 gives Y = 1e\\+155 m at time 1 s \\(Y_TIME_ID 3\\)"},
      {"7 4 0 0 0 0", 2.0, "MOTION ID 7 gives X = inf m at time 2 s \\(X_TIME_ID 4\\)"},
      {"7 0 0 5 0 0", 3.0, "MOTION ID 7 gives Z = 15000 m at time 3 s \\(Z_TIME_ID 5\\)"},
      {"7 0 0 0 6 0", 20.0,
       "MOTION ID 7 gives PHI = 2e\\+09 degrees at time 20 s \\(PHI_TIME_ID 6\\): a motion's "
       "angle must be finite and at most 1e\\+09 degrees"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.motion);
    Read(runaway + "MOTION 1\n" + c.motion + "\n7\n", 1);
    // The motion's own card line is named, though the stop comes after the cards are read.
    const std::string expected =
        std::string("^Error in card No\\.[0-9]+ in file input\n Line [0-9]+ of file input, card "
                    "\"\\* MOTIN_ID [^\n]*\": ") +
        c.motion + "\n " + c.message + "[^\n]*\n Job stops\\.\n$";
    EXPECT_STOP(check_motions_at(c.t), 1, expected);
    EXPECT_STOP(update_motions(c.t), 1, expected);
  }
  EXPECT_STOP(Read(runaway + "MOTION 1\n7 0 -2 0 0 0\n7\n", 1), 1,
              "\n Y_TIME_ID -2: allowed 0 \\(no motion\\) or a TIME_ID of 1 or more\n");
  Read(runaway + "MOTION 1\n7 5 0 0 0 0\n7\n", 1);
  update_motions(2.0);
  EXPECT_DOUBLE_EQ(Motion(0).x, motion_max_displacement);
}

// Random motions about random axes: move_point is undone by inverse_motion_point;
// motion_point (translation first) is not when the motion also turns.
TEST_F(MotionTest, PointTransformsAndTheirInverse) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 50; ++trial) {
    VX_Coordinate* axis = create_axis_coordinate(u(random), u(random), u(random), u(random),
                                                 u(random), u(random) + 2.0);
    TIME_EVOLUTION turning;
    MOTION m;
    m.PHI = &turning;
    m.axis = axis;
    m.x = u(random);
    m.y = u(random);
    m.z = u(random);
    m.phi = 180.0 * u(random);
    m.cos = std::cos(m.phi * pi / 180);
    m.sin = std::sin(m.phi * pi / 180);
    m.SetRotation();
    const VX_3dPoint p = {u(random), u(random), u(random)};
    VX_3dPoint q = p;
    move_point(&q, &m);
    VX_3dPoint back;
    inverse_motion_point(&q, &m, &back);
    EXPECT_NEAR(point_distance(&p, &back), 0.0, 1e-12);
    // The moved point keeps its distance to the axis line after the translation.
    motion_point(&p, &m, &q);
    inverse_motion_point(&q, &m, &back);
    EXPECT_GT(point_distance(&p, &back), 1e-6);
    release_axis_coordinate(axis);
  }
}

// Node vectors of every mesh, mesh after mesh: a mesh without a turning motion keeps
// its vectors and still moves the position on by its node count.
TEST_F(MotionTest, MeshVectorsTurnWithTheirOwnMeshOnly) {
  set = std::make_unique<VX_MeshSet>(2);
  vxtest::BoxMesh box;
  for (int i = 0; i < 2; ++i) {
    auto m = std::make_unique<VX_Mesh>(i);
    box.Fill(m.get());
    m->motionIndex = i;
    set->PutMesh(i, std::move(m));
  }
  Read(functions + "MOTION 2\n1 1 0 0 0 0\n2 0 0 0 2 0\n1\n", 1);
  motion_table.hasMeshList = true;
  motion_table.meshMotions = {&Motion(1)};
  update_motions(3.0);
  std::vector<double> v(2 * 8 * 3, 0.0);
  for (size_t k = 0; k < v.size(); k += 3) v[k] = 1.0;
  rotate_mesh_vectors(v.data(), *set);
  EXPECT_DOUBLE_EQ(v[0], 1.0);
  EXPECT_DOUBLE_EQ(v[3 * 7], 1.0);
  EXPECT_NEAR(v[3 * 8], 0.0, 1e-15);
  EXPECT_NEAR(v[3 * 8 + 1], 1.0, 1e-15);
  EXPECT_NEAR(v[3 * 15 + 1], 1.0, 1e-15);
  EXPECT_EQ(motion_rotation_of_mesh(*set->Mesh(0)), nullptr);
  EXPECT_EQ(motion_rotation_of_mesh(*set->Mesh(1)), Motion(1).R);
}

// The slide of a sliding surface's edge-position list is its owning mesh's motion:
// the angle in radians for a turning motion, the displacement along the sliding axis
// otherwise, 0 for a list without a motion.
TEST_F(MotionTest, TheSlideOfAnEdgePositionListIsItsMeshMotion) {
  // Motion 1 moves along x (x = t), motion 2 turns (phi = 30 t degrees).
  Read(functions + "MOTION 2\n1 1 0 0 0 0\n2 0 0 0 2 0\n1\n", 1);
  motion_table.hasMeshList = true;
  motion_table.meshMotions = {&Motion(0), &Motion(1)};
  update_motions(3.0);
  EdgePositionArray list;
  list.fixed = 1;
  list.motion = 2;
  EXPECT_NEAR(sliding_list_shift(list, 3), 90.0 * pi / 180.0, 1e-15);
  list.motion = 1;
  EXPECT_DOUBLE_EQ(sliding_list_shift(list, 0), 3.0);
  EXPECT_DOUBLE_EQ(sliding_list_shift(list, 1), 0.0);
  list.motion = -1;
  EXPECT_EQ(sliding_list_shift(list, 3), 0.0);
  list.motion = 7;  // beyond the mesh list
  EXPECT_EQ(sliding_list_shift(list, 3), 0.0);
}

// The meshes ride on the global motion and the coil on its own: a mesh point is carried
// forward by the global motion, then the coil's motion is undone; a field vector turns
// by the coil's rotation, then back by the global one. Moved and Backward invert ToRest
// and Forward; the display shows the coil moved by its own motion alone. Motion 1 shifts
// x by 3 m, motion 2 turns by 90 degrees about z.
TEST_F(MotionTest, CoilMotionCarriesThePointWithTheGlobalMotionThenUndoesItsOwn) {
  struct Case {
    const char* name;
    int global, own;
    VX_3dPoint point, rest;
    VX_3dVector forward;  // of (1, 0, 0)
    VX_3dPoint displayed;  // of the rest point (1, 0, 0)
  } cases[] = {
      // (3, 1) shifted to (6, 1), turned back by 90 degrees: (1, -6).
      {"shifted meshes, turning coil", 1, 2, {3.0, 1.0, 0.0}, {1.0, -6.0, 0.0}, {0.0, 1.0, 0.0},
       {0.0, 1.0, 0.0}},
      // (1, 0) turned to (0, 1), shifted back: (-3, 1); the vector turned back by 90.
      {"turning meshes, shifted coil", 2, 1, {1.0, 0.0, 0.0}, {-3.0, 1.0, 0.0}, {0.0, -1.0, 0.0},
       {4.0, 0.0, 0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Read(functions + "MOTION 2\n1 1 0 0 0 0\n2 0 0 0 2 0\n" + std::to_string(c.global) + "\n", 1);
    update_motions(3.0);
    const VX_CoilMotion* motion = bind_coil_motion(c.own);
    const VX_3dPoint rest = motion->ToRest(c.point);
    EXPECT_NEAR(rest.x, c.rest.x, 1e-12);
    EXPECT_NEAR(rest.y, c.rest.y, 1e-12);
    const VX_3dPoint back = motion->Moved(rest);
    EXPECT_NEAR(back.x, c.point.x, 1e-12);
    EXPECT_NEAR(back.y, c.point.y, 1e-12);
    const VX_3dVector forward = motion->Forward({1.0, 0.0, 0.0});
    EXPECT_NEAR(forward.x, c.forward.x, 1e-15);
    EXPECT_NEAR(forward.y, c.forward.y, 1e-15);
    const VX_3dVector backward = motion->Backward(forward);
    EXPECT_NEAR(backward.x, 1.0, 1e-15);
    EXPECT_NEAR(backward.y, 0.0, 1e-15);
    const VX_3dPoint displayed = motion->Displayed({1.0, 0.0, 0.0});
    EXPECT_NEAR(displayed.x, c.displayed.x, 1e-12);
    EXPECT_NEAR(displayed.y, c.displayed.y, 1e-12);
    EXPECT_NE(bind_coil_motion(0), nullptr) << "the global motion alone moves the coil";
  }
}

// The mechanical system of OPTION 3: its cards and their limits.
const std::string mechanical_head = "1\n1 3\n0 0 0 0 0 0 0 0\n";
const std::string mechanical_rest = "-999 999 0 0\n1 0 0 0\n0 0 0\n1 1 0\n";

TEST_F(MotionTest, MechanicalSystemCards) {
  const struct {
    std::string cards;
    bool ok;
  } cases[] = {
      {"1\n1 3\n-5000 0 0 0 0 0 0 0\n-999 999 0 0\n1 0 0 0\n0 0 0\n1 1 0\n", true},
      {"1\n1 3\n-5000 0 0 0 0 0 0 0\n-998 999 0 0\n1 0 0 0\n0 0 0\n1 1 0\n", false},
      {mechanical_head + "-999 999 1 0\n1 0 0 0\n0 0 0\n1 1 0\n", true},
      {mechanical_head + "-999 999 1.01 0\n1 0 0 0\n0 0 0\n1 1 0\n", false},
      {mechanical_head + "-999 999 0 0\n0 0 0 0\n0 0 0\n1 1 0\n", false},
      {mechanical_head + "-999 999 0 0\n1 0 0 0\n0 -1 0\n1 1 0\n", false},
      {mechanical_head + "-999 999 0 0\n1 0 0 0\n0 1 0\n2 0 1\n1 1 0\n", false},
      {mechanical_head + "-999 999 0 0\n1 0 0 0\n1 0 0\n1 0 1\n2\n1 5\n0 6\n1 1 0\n", false},
      {mechanical_head + "-999 999 0 0\n1 0 0 0\n0 0 0\n0 1 0\n", false},
      {mechanical_head + "-999 999 0 0\n1 0 0 0\n0 0 0\n1 -1 0\n", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    vxtest::reset_time_evolutions();
    if (c.ok) {
      time_evolutions.Read(Open(c.cards), TimeFunctionContext{});
      EXPECT_NE(dynamic_cast<DYNAMIC_MOTION*>(time_evolutions.Find(1)->function.get()), nullptr);
    } else {
      EXPECT_STOP(time_evolutions.Read(Open(c.cards), TimeFunctionContext{}), 1, card_error);
    }
  }
}

// Springs, dampers, the force law and the force materials over several lines.
TEST_F(MotionTest, MechanicalSystemParts) {
  bool mechanicalSystemInput = false;
  TimeFunctionContext context;
  context.motion = true;
  context.mechanicalSystemInput = &mechanicalSystemInput;
  time_evolutions.Read(Open(mechanical_head + "-999 999 0 0\n2 0 0 0\n2 1 1\n"
                                              "0 -1 1\n100 0.5\n1 -1 1\n2\n0 1\n1 3\n"
                                              "0 -1 1\n0.1 2 3 4\n"
                                              "F(x, v) = -2*x - v\n;;\n"
                                              "0 1.5 6\n1 2\n3 4\n5 6\n"),
                       context);
  auto* d = dynamic_cast<DYNAMIC_MOTION*>(time_evolutions.Find(1)->function.get());
  ASSERT_NE(d, nullptr);
  EXPECT_TRUE(mechanicalSystemInput);
  EXPECT_EQ(last_dynamic_motion, d);
  const MECHANICAL_SYSTEM& s = *d->system;
  ASSERT_EQ(s.springs.size(), 2u);
  EXPECT_DOUBLE_EQ(s.springs[0].SPRING_CONST, 100);
  ASSERT_NE(s.springs[1].force, nullptr);
  EXPECT_EQ(s.springs[1].force->count, 2);
  ASSERT_EQ(s.dampers.size(), 1u);
  EXPECT_DOUBLE_EQ(s.dampers[0].polynomial->c[3], 4);
  const double x = 2.0, v = 3.0;
  EXPECT_DOUBLE_EQ(s.F->Evaluate(&x, &v, nullptr, nullptr, nullptr, nullptr), -7.0);
  ASSERT_EQ(d->forceRegion.size(), 6u);
  EXPECT_EQ(d->forceRegion[5]->id, 6);
  EXPECT_DOUBLE_EQ(d->REGEON_FACTOR, 1.5);
  EXPECT_EQ(input->cardCount, 21) << "the definition (its lines and one more) counts as cards";
}

// A rotating mechanical system gets the motion's axis and its mass in degrees; the
// "motion" file then replaces its function (and only its function) by a table of the
// rows the file holds.
TEST_F(MotionTest, MotionTablesReplaceOnlyTheMechanicalSystems) {
  Read(
      "2\n1 3\n0 0 0 0 0 0 0 0\n-999 999 0 0\n2 0 0 0\n0 0 0\n1 1 0\n"
      "2 0\n0 30 0 0 0 0 0\n0 0\n"
      "MOTION 1\n1 0 0 0 1 0\n1\n",
      1, 9.0, true);
  auto* d = dynamic_cast<DYNAMIC_MOTION*>(time_evolutions.Find(1)->function.get());
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(d->direction, 4);
  EXPECT_EQ(d->axis, global_coordinate);
  EXPECT_DOUBLE_EQ(d->system->MASS, 2 * pi / 180);
  const VX_TimeFunction* coilFunction = time_evolutions.Find(2)->function.get();

  ffile_motion = new VX_TextFile("motion");
  dir.Write("motion", "5\n0 0\n1 10\n2 40\n");
  load_motion_time_tables();
  const auto* table = dynamic_cast<const TIME_TABLE*>(time_evolutions.Find(1)->function.get());
  ASSERT_NE(table, nullptr);
  EXPECT_EQ(table->N, 3);
  EXPECT_DOUBLE_EQ(time_evolution_value(1.5, time_evolutions.Find(1), 0), 25.0);
  EXPECT_EQ(time_evolutions.Find(2)->function.get(), coilFunction);
  load_motion_time_tables();  // nothing left to replace
  EXPECT_EQ(time_evolutions.Find(1)->function.get(), table);

  vxtest::reset_time_evolutions();
  time_evolutions.Read(Open("1\n1 3\n0 0 0 0 0 0 0 0\n-999 999 0 0\n1 0 0 0\n0 0 0\n1 1 0\n"),
                       TimeFunctionContext{});
  dir.Write("motion", "2\n");
  EXPECT_STOP(load_motion_time_tables(), 1, "motion holds no time point");
}

// The table takes the rows its count line declares: a row after them, or a count the
// file does not reach, is warned of; a number whose exponent is cut short stops at its
// row instead of reading its leading digits.
TEST_F(MotionTest, MotionRowsBeyondTheCountAreWarnedOfAndCutNumbersStop) {
  const std::string system = "1\n1 3\n0 0 0 0 0 0 0 0\n-999 999 0 0\n1 0 0 0\n0 0 0\n1 1 0\n";
  const struct {
    const char* motion;
    int points;           // of the table; 0: the job stops
    const char* message;  // in "stderr"
  } cases[] = {
      {"2\n0 0\n\n1 10\n", 2, ""},
      {"2\n0 0\n1 10\n2 40\n", 2,
       "**** Warning: line 4 of file motion is not read: the file holds more time points than "
       "the 2 its first line declares. ****\n"},
      {"3\n0 0\n1 10\n", 2,
       "**** Warning: file motion holds 2 time points where its first line declares 3: the "
       "table takes the 2 it holds. ****\n"},
      {"2\n0 0\n1e 10\n", 0,
       "Error in line 3 of file motion: a time or value of the row is no number as written "
       "\\(1e 10\\)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.motion);
    vxtest::reset_time_evolutions();
    time_evolutions.Read(Open(system), TimeFunctionContext{});
    delete ffile_motion;
    ffile_motion = new VX_TextFile("motion");
    dir.Write("motion", c.motion);
    OpenErrorLog();
    if (c.points == 0) {
      EXPECT_STOP(load_motion_time_tables(), 1, c.message);
      ErrorLog();
      continue;
    }
    load_motion_time_tables();
    const auto* table = dynamic_cast<const TIME_TABLE*>(time_evolutions.Find(1)->function.get());
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->N, c.points);
    EXPECT_EQ(ErrorLog(), c.message);
  }
}

// The deformation cards, the node flags and the second positions of "deform_mesh".
class DeformationTest : public MotionTest {
 protected:
  // Two hexahedra along x: element 1 of material 1 (deformable), element 2 of material 3
  // (fixed); mesh nodes 1-12, x = 0, 1, 2.
  void MakeMesh() {
    vxtest::BoxMesh box;
    box.nx = 2;
    box.Fill(mesh);
    (*mesh->solids)[1].property = 3;
  }
  void ReadCards(const std::string& cards, const MOTION* motion = nullptr) {
    read_deformed_mesh(Open(cards), motion, deformation);
  }
  void ReadFile(const std::string& text, int meshUnit = 0) {
    dir.Write("deform_mesh", text);
    VX_TextFile file("deform_mesh");
    read_deform_mesh(set.get(), &file, meshUnit);
  }
};

TEST_F(DeformationTest, CardsAndNodeFlags) {
  for (const char* bad :
       {"1 1 1 1 0 0\n1\n2\n", "0 1 0 1 0 0\n2\n", "0 1 1 1 -1 0\n1\n2\n", "0 1 1 1 0 2\n1\n2\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_STOP(ReadCards(bad), 1, card_error);
  }
  ReadCards("0 1 1 2\n2\n1 2\n");
  EXPECT_EQ((*properties->solids)[0]->solidFlags & (rigid_flag | deformable_flag), deformable_flag)
      << "a material in both lists ends deformable";
  EXPECT_EQ((*properties->solids)[1]->solidFlags & deformable_flag, deformable_flag);
  MakeMesh();
  set_deform_node_flags(set.get());
  for (int k = 0; k < mesh->nodes->Count(); ++k) {
    const VX_Node& n = (*mesh->nodes)[k];
    EXPECT_EQ((n.state & VX_Node::OnlyInMovingRegions) != 0, n.x == 0.0) << "node " << n.id;
  }
}

TEST_F(DeformationTest, SecondPositionsUnitsAndTheEndOfABlock) {
  MakeMesh();
  ReadCards("0 2 1 1 0 0\n2\n1\n");
  set_deform_node_flags(set.get());
  ReadFile(
      "unit mm\nGRID    (I8,3E14.5)\n"
      "       1   5.00000E+02   0.00000E+00   0.00000E+00\n"
      "      99   1.00000E+00   1.00000E+00   1.00000E+00\n"
      "      -1\n"
      "       4   7.00000E+02   0.00000E+00   0.00000E+00\n");
  const VX_DeformedMesh& d = *deformed_mesh;
  ASSERT_EQ(d.nodes.size(), 4u);
  EXPECT_DOUBLE_EQ(d.nodes2[0][0], 0.5);
  EXPECT_DOUBLE_EQ(d.nodes2[1][0], 0.0) << "after -1 the lines are not node lines";
  EXPECT_NE(Check().find("         1      5.00000e+02      0.00000e+00      0.00000e+00 \n"),
            std::string::npos);

  // A translation of x = t: the node moves linearly, beyond the two positions too.
  TIME_EVOLUTION along;
  MOTION m;
  m.X = &along;
  m.direction = 1;
  deformed_mesh->motion = &m;
  for (const double s : {1.0, 4.0, -2.0}) {
    m.x = s;
    interpolate_deformed_mesh();
    EXPECT_DOUBLE_EQ((*mesh->nodes)[0].x, 0.5 * s / 2) << s;
  }

  EXPECT_STOP(ReadFile("GRID    (I8,3E14.5)\n       1   5.00000E+02   abc\n"), 1,
              "Line 2 of file .*deform_mesh does not fit the GRID format \\(I8,3E14\\.5\\)");
  EXPECT_STOP(ReadFile("GRID    (Q8)\n"), 1, "Line 1 of file .*deform_mesh gives a GRID format");
}

// A GRID block without a layout word reads as the mesh file's free format: the same
// positions as the fixed columns give, each rounded by half a unit of the last digit it
// writes (a zero exactly); a line the free format cannot read, or with a further number,
// stops naming the line, and a layout word that is no format names the two choices.
TEST_F(DeformationTest, AFreeFormatBlockReadsAsTheMeshFileDoes) {
  MakeMesh();
  ReadCards("0 2 1 1 0 0\n2\n1\n");
  set_deform_node_flags(set.get());
  ReadFile("GRID    (I8,3E14.5)\n       1   5.00000E-01   2.50000E-02  -1.25000E-03\n      -1\n");
  const std::array<double, 3> fixed = deformed_mesh->nodes2[0];
  ReadFile("GRID\n1 0.5 2.5e-2 -0.00125\n4  0 0.0 -1\n   -1\n");
  const VX_DeformedMesh& d = *deformed_mesh;
  for (int k = 0; k < 3; ++k) EXPECT_DOUBLE_EQ(d.nodes2[0][k], fixed[k]) << k;
  EXPECT_DOUBLE_EQ(d.rounding[0], 0.05) << "the coarsest last digit, that of 0.5";
  EXPECT_DOUBLE_EQ(d.rounding[1], 0.5) << "the integer -1, its zeros exact";
  EXPECT_EQ(d.nodes2[1], (std::array<double, 3>{0.0, 0.0, -1.0}));

  const struct {
    const char* line;
    const char* why;
  } bad[] = {{"1 0.5 abc 0\n", "an unreadable number"},
             {"1 0.5 0 0 7\n", "a fourth coordinate"},
             {"1 0.5 nan 0\n", "a coordinate that is no finite number"},
             {"1 0.5 0\n", "a coordinate missing"}};
  for (const auto& c : bad) {
    SCOPED_TRACE(c.why);
    EXPECT_STOP(ReadFile(std::string("GRID\n") + c.line + "-1\n"), 1,
                "Line 2 of file .*deform_mesh does not fit the free format of its GRID block");
  }
  EXPECT_STOP(ReadFile("GRID FREE\n"), 1,
              "Line 1 of file .*deform_mesh gives a GRID format that cannot be read: FREE: "
              "after GRID give no layout word for free format");
}

// Without a UNIT line the positions are in the mesh card's unit; a line that names M,
// MM or UM gives the unit of the positions after it whatever the mesh card's UNIT (the
// nodes are metres from every mesh source, the box division's cards included); any
// other word stops naming it.
TEST_F(DeformationTest, AUnitLineNamesTheUnitOfItsPositions) {
  MakeMesh();
  ReadCards("0 2 1 1 0 0\n2\n1\n");
  set_deform_node_flags(set.get());
  const std::string block =
      "GRID    (I8,3E14.5)\n       1   5.00000E+02   0.00000E+00   0.00000E+00\n";
  const struct {
    int meshUnit;
    const char* unit;  // the UNIT line's word, "" for no line
    double x;          // node 1's second x (m); 0 for a stop
  } cases[] = {{0, "", 500.0},  {1, "", 0.5},    {2, "", 5e-4},   {0, "M", 500.0},
               {1, "mm", 0.5},  {2, "UM", 5e-4}, {0, "MM", 0.5},  {2, "mm", 0.5},
               {1, "M", 500.0}, {1, "m", 500.0}, {0, "UM", 5e-4}, {0, "CM", 0.0},
               {1, "FT", 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.unit) + " for UNIT " + std::to_string(c.meshUnit));
    const std::string text = (c.unit[0] ? std::string("UNIT ") + c.unit + "\n" : "") + block;
    if (c.x == 0.0) {
      EXPECT_STOP(ReadFile(text, c.meshUnit), 1,
                  std::string("Line 1 of file .*deform_mesh gives the unit ") + c.unit +
                      ", which is none of M, MM and UM");
      continue;
    }
    ReadFile(text, c.meshUnit);
    EXPECT_DOUBLE_EQ(deformed_mesh->nodes2[0][0], c.x);
  }
}

// A body turned alike takes one branch at every angle of its nodes, the cut of the angle
// at +-pi included, with the sense that the motion's turn gives: turns of half a turn
// and beyond, either way. A node that does not turn stays (also under a half-turn
// motion), unless the motion turns by whole turns: then a body back at its angle goes
// round with it. A turn half a turn from the motion's takes the smaller value at every
// node. The positions are rounded as a file of six digits rounds them.
TEST(TurnBetween, EveryNodeOfABodyTurnedAlikeTakesOneBranch) {
  const double degree = pi / 180.0;
  const struct {
    double turn;      // the body's turn, degrees
    double expected;  // the motion's turn, degrees
    double taken;     // the turn every node must take, degrees
  } cases[] = {{170, 170, 170},   {179, 179, 179},   {180, 180, 180},   {181, 181, 181},
               {190, 190, 190},   {-180, -180, -180}, {270, 270, 270},   {-190, -190, -190},
               {30, 1, 30},       {180, 1, 180},     {-170, 1, -170},   {0, 180, 0},
               {0, -180, 0},      {360, 360, 360},   {-720, -720, -720}, {0, 360.5, 0},
               {181, 1, -179},    {-181, -1, 179}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.turn) + " degrees under a motion of " +
                 std::to_string(c.expected));
    for (int k = -720; k <= 720; ++k) {
      const double from = std::atan2(std::sin(k * 0.25 * degree), std::cos(k * 0.25 * degree));
      double x = std::cos(from + c.turn * degree), y = std::sin(from + c.turn * degree);
      x = std::round(x * 1e6) / 1e6;
      y = std::round(y * 1e6) / 1e6;
      const double to = std::atan2(y, x);
      const double tolerance = 1e-9 + 2.0 * std::sqrt(3.0) * 5e-7;
      ASSERT_NEAR(turn_between(from, to, c.expected * degree, tolerance), c.taken * degree, 3e-6)
          << "node at " << from / degree << " degrees";
    }
  }
}

// A rotating deformation from 170 to -170 degrees turns through +20 degrees.
TEST_F(DeformationTest, RotationTakesTheShortWayInTheDirectionOfMotion) {
  MakeMesh();
  const double a = 170 * pi / 180;
  VX_Node& node = (*mesh->nodes)[0];
  node.x = std::cos(a);
  node.y = std::sin(a);
  TIME_EVOLUTION turning;
  MOTION m;
  m.PHI = &turning;
  m.axis = global_coordinate;
  m.direction = 4;
  ReadCards("0 20 1 1 0 0\n2\n1\n", &m);
  set_deform_node_flags(set.get());
  char line[80];
  std::snprintf(line, sizeof line, "%8d%14.6E%14.6E%14.6E\n", node.id, std::cos(-a), std::sin(-a),
                0.0);
  ReadFile(std::string("GRID (I8,3E14.6)\n") + line);
  for (const double phi : {10.0, 30.0}) {
    m.phi = phi;
    interpolate_deformed_mesh();
    const double expected = (170 + phi) * pi / 180;
    EXPECT_NEAR(node.x, std::cos(expected), 1e-6) << phi;
    EXPECT_NEAR(node.y, std::sin(expected), 1e-6) << phi;
  }
}

// A rigid element must keep its edges at every step's positions: a translation and a
// turn reached at the step pass (also when the positions carry five digits), a scale
// and a turn interpolated node by node half-way (which squeezes) stop naming the
// element, its rigid material, the step and the edge. The rigid element's move that
// passes is the turn and shift of the step, to the positions' digits: it takes each
// node's present position back to its first one.
TEST_F(DeformationTest, ARigidElementKeepsItsEdgesAtEveryStep) {
  MakeMesh();
  ReadCards("0 1 1 1 0 0\n1\n3\n");
  set_deform_node_flags(set.get());
  TIME_EVOLUTION along;
  MOTION m;
  m.X = &along;
  m.direction = 1;
  deformed_mesh->motion = &m;
  const double c = std::cos(37 * pi / 180), s = std::sin(37 * pi / 180);
  const struct {
    const char* name;
    VX_3dPoint (*place)(const VX_3dPoint&, double, double);
    double motionValue;
    bool stops;
  } cases[] = {
      {"translation",
       [](const VX_3dPoint& p, double, double) {
         return p + VX_3dPoint{5, -3, 2};
       },
       0.5, false},
      {"turn at the step",
       [](const VX_3dPoint& p, double c, double s) {
         return VX_3dPoint{c * p.x - s * p.y + 0.3, s * p.x + c * p.y, p.z};
       },
       1.0, false},
      {"turn half-way",
       [](const VX_3dPoint& p, double c, double s) {
         return VX_3dPoint{c * p.x - s * p.y, s * p.x + c * p.y, p.z};
       },
       0.5, true},
      {"scale", [](const VX_3dPoint& p, double, double) { return 0.5 * p; }, 1.0, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.name);
    std::string text = "GRID (I8,3E14.5)\n";
    for (int n = 0; n < mesh->nodes->Count(); ++n) {
      const VX_Node& node = (*mesh->nodes)[n];
      const VX_3dPoint q = k.place({node.x, node.y, node.z}, c, s);
      char line[80];
      std::snprintf(line, sizeof line, "%8d%14.5E%14.5E%14.5E\n", node.id, q.x, q.y, q.z);
      text += line;
    }
    ReadFile(text);
    m.x = k.motionValue;
    interpolate_deformed_mesh();
    if (k.stops) {
      EXPECT_STOP(check_deformed_solids(2), 1,
                  "The node positions of file .*deform_mesh at step 2 \\(motion value [0-9.]+\\) "
                  "change the shape of Solid element:1 \\(Mesh [0-9]+\\) of the rigid material "
                  "MAT_ID 1: its edge from node:[0-9]+ to node:[0-9]+ is [0-9.]+ m long at the "
                  "step and 1 m in the mesh");
    } else {
      check_deformed_solids(2);
      // Linear interpolation from the mesh (POSITION0 0) to the file (POSITION1 1).
      const double t = k.motionValue;
      VX_RigidMove move;
      ASSERT_TRUE(moved_solid(VX_SolidRef(0, mesh), &move));
      for (const VX_3dPoint& p :
           {VX_3dPoint{0, 0, 0}, VX_3dPoint{1, 0, 0}, VX_3dPoint{0, 1, 0}, VX_3dPoint{1, 1, 1}}) {
        const VX_3dPoint expected = (1.0 - t) * p + t * k.place(p, c, s);
        const VX_3dPoint got = move.Turn(p) + move.shift;
        const VX_3dPoint back = move.Back(expected);
        EXPECT_LT(point_distance(&got, &expected), 1e-4);
        EXPECT_LT(point_distance(&back, &p), 1e-4);
      }
    }
    m.x = 0.0;
    interpolate_deformed_mesh();
  }
}

}  // namespace
