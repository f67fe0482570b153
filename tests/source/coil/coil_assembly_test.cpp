#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/RecordingPostFile.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Assembly.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/core/VX_FieldSources.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"
#include "support/RectangleCoilReference.h"

namespace {

using vxtest::coil_pi;
using vxtest::distance;
using vxtest::norm;

class AssemblyTest : public ::testing::Test {
 protected:
  // The coil settings the elements read.
  VX_CoilSettings coil;
};

std::unique_ptr<VX_RectangleCOIL> make_rect(const VX_CoilSettings& coil, const VX_3dPoint& c,
                                            double A, double B, double R, double W, double H,
                                            double I) {
  auto rect = std::make_unique<VX_RectangleCOIL>();
  rect->SetSettings(coil);
  rect->centre = c;
  rect->A = A;
  rect->B = B;
  rect->R = R;
  rect->width = W;
  rect->height = H;
  rect->current = I;
  rect->Setup();
  return rect;
}

std::unique_ptr<VX_RaceTrackCOIL> make_race(const VX_CoilSettings& coil, const VX_3dPoint& c,
                                            double A, double R, double W, double H, double I) {
  auto race = std::make_unique<VX_RaceTrackCOIL>();
  race->SetSettings(coil);
  race->centre = c;
  race->A = A;
  race->R = R;
  race->width = W;
  race->height = H;
  race->current = I;
  race->Setup();
  return race;
}

// A thick arc of radius R (section 0.02 x 0.01 m, 100 A) about the centre, turned by
// ALPHA and BETA, from PHI1 to PHI2 (degrees).
std::unique_ptr<VX_COIL_Arc> make_arc_element(const VX_CoilSettings& coil, double R,
                                              const VX_3dPoint& c, double alpha, double beta,
                                              double phi1, double phi2) {
  const double deg = coil_pi / 180.0;
  auto arc = std::make_unique<VX_COIL_Arc>(100.0, c, R, 0.01, 0.02, phi1 * deg, phi2 * deg);
  arc->SetSettings(coil);
  arc->alpha = alpha * deg;
  arc->beta = beta * deg;
  return arc;
}

TEST_F(AssemblyTest, Team7CoilEqualsTheBiotSavartQuadrature) {
  const auto rect = make_rect(coil, {0, 0, 0}, 0.05, 0.05, 0.0375, 0.025, 0.1, 2742.0);
  const vxtest::RectangleCoilReference reference{{0, 0, 0}, 0.05, 0.05, 0.0375, 0.025, 0.1, 2742.0};
  // 1, 5, 10 and 30 cm from the conductor: beside a bar, off a corner, above, inside.
  const std::vector<VX_3dPoint> points = {{0.11, 0.02, 0.03},  {0.12, 0.13, -0.02},
                                          {-0.03, 0.06, 0.15}, {0.02, -0.4, 0.1},
                                          {0.0, 0.0, 0.0},     {-0.09, -0.085, 0.06}};
  for (const VX_3dPoint& p : points) {
    VX_3dVector refA, refB, A, B;
    ASSERT_TRUE(reference.Fields(p, &refA, &refB));
    rect->FieldsAt(p, &A, &B);
    // (A vanishes at the centre.)
    EXPECT_LT(distance(A, refA), 1e-5 * norm(refA) + 1e-12) << p.x << " " << p.y << " " << p.z;
    EXPECT_LT(distance(B, refB), 1e-5 * norm(refB)) << p.x << " " << p.y << " " << p.z;
  }
  // A race track of vanishing straight parts is the thick loop of its section.
  const auto race = make_race(coil, {0, 0, 0.1}, 1e-8, 0.1, 0.01, 0.02, 300.0);
  VX_COIL_Loop loop;
  loop.SetSettings(coil);
  loop.current = 300.0;
  loop.radius = 0.1;
  loop.centre.z = 0.1;
  loop.radialWidth = 0.01;
  loop.axialWidth = 0.02;
  for (const VX_3dPoint& p : {VX_3dPoint{0.12, 0.01, 0.1}, VX_3dPoint{-0.05, 0.07, 0.13},
                              VX_3dPoint{0.0, 0.02, 0.0}, VX_3dPoint{0.3, -0.2, 0.4}}) {
    EXPECT_LT(distance(race->FluxDensityAt(p), loop.FluxDensityAt(p)),
              1e-5 * norm(loop.FluxDensityAt(p)));
    EXPECT_LT(distance(race->VectorPotentialAt(p), loop.VectorPotentialAt(p)),
              1e-5 * norm(loop.VectorPotentialAt(p)));
  }
}

// A coil shifted by a fixed vector: ToRest takes it back.
class ShiftedCoil : public VX_CoilMotion {
 public:
  explicit ShiftedCoil(const VX_3dVector& shift) : shift(shift) {}
  VX_3dPoint ToRest(const VX_3dPoint& point) const override { return point - shift; }
  VX_3dVector Forward(const VX_3dVector& vector) const override { return vector; }
  VX_3dVector Backward(const VX_3dVector& vector) const override { return vector; }
  VX_3dPoint Moved(const VX_3dPoint& rest) const override { return rest + shift; }
  VX_3dPoint Displayed(const VX_3dPoint& rest) const override { return rest + shift; }

 private:
  VX_3dVector shift;
};

// The boxes of a coil's conductors hold every point of them (the corners of the display
// cells of a RECT and of a turned arc), leave out the RECT's hole and the space beyond,
// follow the coil's motion, and a coil with an element of no bounded conductor may meet
// any box.
TEST_F(AssemblyTest, ConductorBoxesHoldTheConductorsAndLeaveTheHoleOut) {
  const VX_3dPoint centre{0.01, 0.02, 0.03};
  VX_COIL rect;
  rect.AddElement(make_rect(coil, centre, 0.014, 0.014, 0.005, 0.008, 0.04, 1000.0));
  VX_COIL arcs;
  arcs.AddElement(make_arc_element(coil, 0.1, {0.2, -0.1, 0.05}, 30.0, 50.0, -20.0, 150.0));
  arcs.AddElement(make_arc_element(coil, 0.1, {0.2, -0.1, 0.05}, 0.0, 0.0, 100.0, 350.0));
  for (VX_COIL* c : {&rect, &arcs}) {
    for (int i = 0; i < c->Count(); ++i) c->Element(i)->SetSettings(coil);
    c->Initialize();
  }
  const auto around = [](const VX_3dPoint& p, double half) {
    const VX_3dVector h{half, half, half};
    return CoilBox{p - h, p + h};
  };
  for (const VX_COIL* c : {&rect, &arcs}) {
    for (int i = 0; i < c->Count(); ++i) {
      CoilVisualMesh mesh;
      c->Element(i)->VisualMesh(&mesh);
      ASSERT_FALSE(mesh.points.empty());
      for (const VX_3dPoint& p : mesh.points) {
        EXPECT_TRUE(c->ConductorMayMeet({p, p})) << p.x << " " << p.y << " " << p.z;
      }
    }
  }
  // The hole of the turn (the core it is wound on) and a box beside the turn.
  EXPECT_FALSE(rect.ConductorMayMeet(around(centre, 0.0139)));
  EXPECT_TRUE(rect.ConductorMayMeet(around(centre, 0.0151)));
  EXPECT_FALSE(rect.ConductorMayMeet(around(centre + VX_3dVector{0.0, 0.0, 0.05}, 0.0299)));
  EXPECT_FALSE(arcs.ConductorMayMeet(around({0.2, -0.1, 0.35}, 0.1)));

  const ShiftedCoil moved({0.5, 0.0, 0.0});
  rect.motion = &moved;
  EXPECT_FALSE(rect.ConductorMayMeet(around(centre + VX_3dVector{0.0, 0.019, 0.0}, 0.001)));
  EXPECT_TRUE(rect.ConductorMayMeet(around(centre + VX_3dVector{0.5, 0.019, 0.0}, 0.001)));
  rect.motion = nullptr;

  auto field = std::make_unique<UNIFORM_FIELD>();
  field->SetSettings(coil);
  rect.AddElement(std::move(field));
  rect.Initialize();
  EXPECT_TRUE(rect.ConductorMayMeet(around({5.0, 5.0, 5.0}, 0.001)));
}

TEST_F(AssemblyTest, FarRaceTrackIsItsCentreLineFilament) {
  coil.lineApproxLimit = 100.0;
  const double A = 0.05, R = 0.03, I = 500.0;
  const auto race = make_race(coil, {0, 0, 0}, A, R, 0.01, 0.02, I);
  const FGENERAL_CURRENT_ELEMENT top({A, R, 0}, {-A, R, 0}, I);
  const FGENERAL_CURRENT_ELEMENT bottom({-A, -R, 0}, {A, -R, 0}, I);
  // Far away a corner of section width w is the filament of radius R + w^2 / (12 R)
  // carrying I R / that radius (the same integral and moment of the current).
  const double Rf = R + 0.01 * 0.01 / (12.0 * R);
  const FARC_ELEMENT right({A, 0, 0}, Rf, 0, 0, -0.5 * coil_pi, 0.5 * coil_pi, I * R / Rf);
  const FARC_ELEMENT left({-A, 0, 0}, Rf, 0, 0, 0.5 * coil_pi, 1.5 * coil_pi, I * R / Rf);
  for (const VX_3dPoint& p :
       {VX_3dPoint{0, 0, 5}, VX_3dPoint{2.0, 1.5, -1.0}, VX_3dPoint{-1.2, 0.3, 2.2}}) {
    const VX_3dVector B = top.FluxDensityAt(p) + bottom.FluxDensityAt(p) + right.FluxDensityAt(p) +
                          left.FluxDensityAt(p);
    const VX_3dVector Avec = top.VectorPotentialAt(p) + bottom.VectorPotentialAt(p) +
                             right.VectorPotentialAt(p) + left.VectorPotentialAt(p);
    EXPECT_LT(distance(race->FluxDensityAt(p), B), 1e-6 * norm(B));
    // On the axis A vanishes to rounding.
    EXPECT_LT(distance(race->VectorPotentialAt(p), Avec), 1e-6 * norm(Avec) + 1e-16);
  }
  const double Bz = race->FluxDensityAt({0, 0, 5}).z;
  // The dipole moment of the filled section: the corners' that of radius
  // sqrt(R^2 + w^2 / 12).
  const double dipole = 2e-7 * I * (4 * A * R + coil_pi * (R * R + 0.01 * 0.01 / 12.0)) / 125.0;
  EXPECT_NEAR(Bz, dipole, 3e-4 * dipole);
}

class AssemblyCards : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    coordinate_systems = nullptr;
    CardFileTest::TearDown();
  }
  // Reads a SOURCE block of the given cards and sets its coils up.
  VX_FieldSources& Read(const std::string& cards) {
    sources = std::make_unique<VX_FieldSources>();
    SourceAnalysis read;
    read.coil = &settings;
    sources->Read(Open("SOURCE\n" + cards + "END\n"), read);
    for (int i = 0; i < sources->Count(); ++i) Coil(i).Initialize();
    return *sources;
  }
  VX_COIL& Coil(int i) { return *static_cast<VX_COIL*>(sources->Source(i)); }
  const VX_COIL_Assembly& Assembly(int coil, int element) {
    return *static_cast<const VX_COIL_Assembly*>(Coil(coil).Element(element));
  }

  // The coil settings the COIL blocks write and their elements read.
  VX_CoilSettings settings;
  std::unique_ptr<VX_FieldSources> sources;
};

std::string rect(double x, double y, double z, int integral) {
  char text[160];
  std::snprintf(text, sizeof text, "RECT 100 %d\n%g %g %g 0.05 0.04 0.03 0.01 0.02\n", integral, x,
                y, z);
  return text;
}

TEST_F(AssemblyCards, BuildsBySymmetryAsOneTable) {
  const struct {
    const char* name;
    std::string block;
    int count;   // sub-elements
    int copies;  // integrated copies
  } cases[] = {
      {"INGEGRAL 0", rect(0, 0, 0, 0), 8, 0},
      {"INGEGRAL 1 without symmetry", rect(0, 0, 0, 1), 16, 8},
      {"XSYM 1 through the coil", "SYMMETRY 1 0 0\n" + rect(0, 0.3, 0, 1), 13, 5},
      {"XSYM 1 beside it", "SYMMETRY 1 0 0\n" + rect(0.5, 0, 0, 1), 16, 8},
      {"XSYM 1 outside", "SYMMETRY 1 0 0\n" + rect(-0.5, 0, 0, 1), 8, 0},
      {"YSYM 1 through it", "SYMMETRY 0 1 0\n" + rect(0.2, 0, 0, 1), 13, 5},
      {"XSYM YSYM quarter", "SYMMETRY 1 1 0\n" + rect(0, 0, 0, 1), 11, 3},
      {"XSYM YSYM on x = 0 only", "SYMMETRY 1 1 0\n" + rect(0, 0.5, 0, 1), 13, 5},
      {"XSYM YSYM on y = 0 only", "SYMMETRY 1 1 0\n" + rect(0.5, 0, 0, 1), 13, 5},
      {"ZSYM -1 below", "SYMMETRY 0 0 -1\n" + rect(0, 0, -0.1, 1), 8, 0},
      {"ZSYM -1 on the plane", "SYMMETRY 0 0 -1\n" + rect(0, 0, 0, 1), 16, 8},
      {"RACE quarter", "SYMMETRY 1 1 0\nRACE 10 1\n0 0 0 0.05 0.03 0.01 0.02\n", 6, 2},
      {"RACE y half", "SYMMETRY 0 1 0\nRACE 10 1\n0.1 0 0 0.05 0.03 0.01 0.02\n", 7, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Read("COIL 1 0 1 0 0\nCONDUCTIVITY 1e6\n" + c.block + "END\n");
    const VX_COIL_Assembly& a = Assembly(0, 0);
    ASSERT_EQ(a.Count(), c.count);
    EXPECT_TRUE(a.Contributes());
    const int first = c.count - c.copies;
    int divisions = 0;
    double resistance = 0.0;
    for (int i = 0; i < a.Count(); ++i) {
      EXPECT_EQ(a.Element(i).Contributes(), i < first) << i;
      EXPECT_EQ(a.Element(i).Conductivity(), i < first ? 0.0 : 1e6) << i;
      divisions += a.Element(i).NumDivisions();
      if (i >= first) resistance += a.Element(i).Resistance();
      if (i < first) {
        EXPECT_EQ(a.Element(i).NumDivisions(), 0);
      }
    }
    EXPECT_EQ(a.NumDivisions(), divisions);
    EXPECT_EQ(divisions > 0, c.copies > 0);
    EXPECT_DOUBLE_EQ(a.Resistance(), resistance);
    EXPECT_EQ(a.Resistance() > 0.0, c.copies > 0);
  }
}

TEST_F(AssemblyCards, CopiesHalvedOnTheZPlaneAndSettingsInForce) {
  // ZSYM -1 with Z = 0: the copies are the upper half, height and current halved.
  Read("COIL 1 0 1 0 0\nSYMMETRY 0 0 -1\n" + rect(0, 0, 0, 1) + "END\n");
  const VX_COIL_Assembly& a = Assembly(0, 0);
  const auto& fullBlock = static_cast<const VX_COIL_Block&>(a.Element(0));
  const auto& copyBlock = static_cast<const VX_COIL_Block&>(a.Element(8));
  const auto& copyArc = static_cast<const VX_COIL_Arc&>(a.Element(12));
  EXPECT_EQ(fullBlock.current, 100.0);
  EXPECT_EQ(fullBlock.w2.z, 0.01);
  EXPECT_EQ(copyBlock.current, 50.0);
  EXPECT_EQ(copyBlock.w2.z, 0.005);
  EXPECT_EQ(copyBlock.start.z, 0.005);
  EXPECT_EQ(copyArc.axialWidth, 0.01);
  EXPECT_EQ(copyArc.centre.z, 0.005);
  const auto full = make_rect(settings, {0, 0, 0}, 0.05, 0.04, 0.03, 0.01, 0.02, 100.0);
  const VX_3dPoint p{0.1, 0.07, -0.03};
  EXPECT_LT(distance(Coil(0).FluxDensityAt(p), full->FluxDensityAt(p)),
            1e-15 * norm(full->FluxDensityAt(p)));

  // The copies take the INTEG default in force when the SOURCE block has ended; the
  // SYMMETRY of one block does not reach the next.
  Read("COIL 1 0 2 0 0\nINTEG 2 3 3 3\n" + rect(0, 0, 0, 1) + "SYMMETRY 1 0 0\n" +
       rect(0, 0, 0, 1) + "END\nCOIL 2 0 1 0 0\nINTEG 3 2 2 0\n" + rect(0, 0, 0, 1) + "END\n");
  EXPECT_EQ(Assembly(0, 0).Count(), 16);
  EXPECT_EQ(Assembly(0, 1).Count(), 13);
  EXPECT_EQ(Assembly(1, 0).Count(), 16);
  EXPECT_EQ(Assembly(0, 0).NumDivisions(), 8 * 3);
  EXPECT_EQ(Assembly(0, 0).Element(9).Integration()->INT_Z, 0);
  EXPECT_EQ(Coil(0).NumDivisionPoints(), 8 * 3 + 5 * 3);

  // A race track's resistance is that of its centre line length.
  Read("COIL 1 0 1 0 0\nCONDUCTIVITY 5.8e7\nRACE 500 1\n0 0 0 0.05 0.03 0.01 0.02\nEND\n");
  EXPECT_NEAR(Assembly(0, 0).Resistance(), 8.3727, 1e-4);
  EXPECT_NEAR(Assembly(0, 0).Resistance(),
              (4 * 0.05 + 2 * coil_pi * 0.03) * 500.0 * 500.0 / (0.01 * 0.02 * 5.8e7), 1e-12);
  const std::string check = Check();
  EXPECT_NE(check.find("*RECE    *  current(A)  * INGEGRAL *\nRACE 500 1\n"
                       "*   X(m)   *   Y(m)   *   Z(m)   *   A(m)   *   R(m)   *   W(m)   *   "
                       "H(m)   *\n0 0 0 0.05 0.03 0.01 0.02\n"),
            std::string::npos)
      << check;
  Read("COIL 1 0 1 0 0\n" + rect(0, 0, 0, 0) + "END\n");
  EXPECT_NE(Check().find("*RECT    *  VARIABLE::CURRENT(A)  * INGEGRAL *\nRECT 100 0\n"
                         "*   X(m)   *   Y(m)   *   Z(m)   *   A(m)   *   B(m)   *   R(m)   *   "
                         "W(m)   *   H(m)   *\n"),
            std::string::npos);
}

TEST_F(AssemblyCards, CardErrorsAndUnsupportedSymmetry) {
  // Each stop names the field at fault and its value.
  const struct {
    const char* cards;
    const char* reason;
  } bad[] = {
      {"RECT 1 0\n0 0 0 0 0.04 0.03 0.01 0.02\n", "A\\(m\\) 0"},
      {"RECT 1 0\n0 0 0 0.05 0 0.03 0.01 0.02\n", "B\\(m\\) 0"},
      {"RECT 1 0\n0 0 0 0.05 0.04 -1 0.01 0.02\n", "R\\(m\\) -1"},
      {"RECT 1 0\n0 0 0 0.05 0.04 0.03 0 0.02\n", "W\\(m\\) 0"},
      {"RECT 1 0\n0 0 0 0.05 0.04 0.03 0.01 0\n", "H\\(m\\) 0"},
      {"RACE 1 0\n0 0 0 0 0.03 0.01 0.02\n", "A\\(m\\) 0"},
      {"RACE 1 0\n0 0 0 0.05 0 0.01 0.02\n", "R\\(m\\) 0"},
      {"RACE 1 0\n0 0 0 0.05 0.03 -0.01 0.02\n", "W\\(m\\) -0\\.01"},
      {"RACE 1 0\n0 0 0 0.05 0.03 0.01 0\n", "H\\(m\\) 0"},
  };
  for (const auto& c : bad) {
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(Read(std::string("COIL 1 0 1 0 0\n") + c.cards + "END\n"), 1,
                std::string("Error in card No.4 in file input\n.*\n ") + c.reason +
                    ": allowed more than 0\n");
  }
  // Flags no build covers stop naming the coil when it is integrated, and are harmless
  // otherwise.
  for (const char* flags : {"-1 0 0", "0 -1 0", "0 0 1", "1 -1 -1"}) {
    SCOPED_TRACE(flags);
    EXPECT_STOP(
        Read(std::string("COIL 7 0 1 0 0\nSYMMETRY ") + flags + "\n" + rect(0, 0, 0, 1) + "END\n"),
        1, "The RECT coil of COIL 7 cannot be integrated in the symmetry XSYM");
    Read(std::string("COIL 7 0 1 0 0\nSYMMETRY ") + flags + "\n" + rect(0, 0, 0, 0) + "END\n");
    EXPECT_EQ(Assembly(0, 0).Count(), 8);
  }
}

TEST_F(AssemblyCards, DisplayAndForceCellsFollowTheSubElements) {
  Read("COIL 1 0 1 0 0\nINTEG 2 2 2 2\n" + rect(0, 0, 0, 1) + "END\n");
  const VX_COIL_Assembly& a = Assembly(0, 0);
  CoilVisualMesh mesh;
  a.VisualMesh(&mesh);
  int nodes = 0, cells = 0;
  a.VisualMeshSize(&nodes, &cells);
  // 8 display parts of the turn (blocks 1 cell, quarter arcs 9) and 8 copies of 2 cells.
  EXPECT_EQ(cells, 4 * 1 + 4 * 9 + 8 * 2);
  EXPECT_EQ(static_cast<int>(mesh.cells.size()), cells);
  EXPECT_EQ(static_cast<int>(mesh.points.size()), nodes);
  int offset = 0;
  size_t cell = 0;
  for (int i = 0; i < a.Count(); ++i) {
    CoilVisualMesh part;
    a.Element(i).VisualMesh(&part);
    for (size_t k = 0; k < part.points.size(); ++k) {
      EXPECT_EQ(distance(mesh.points[static_cast<size_t>(offset) + k], part.points[k]), 0.0);
    }
    for (const auto& c : part.cells) EXPECT_EQ(mesh.cells[cell++][7], c[7] + offset);
    offset += static_cast<int>(part.points.size());
  }
  // The post file gets every sub-element's nodes and cells; force values go to the
  // cells of the copies.
  vxtest::RecordingPostFile post;
  int nodeCounter = 0, cellCounter = 0;
  a.WriteVisualMesh(nullptr, post, true, true, 3, &nodeCounter, &cellCounter);
  EXPECT_EQ(cellCounter, cells);
  EXPECT_EQ(nodeCounter, nodes + a.Count());
  std::vector<double> forces(3 * static_cast<size_t>(a.NumDivisions()), 1.0);
  const double* force = forces.data();
  int forceCell = 0;
  post.lines.clear();
  a.WriteForces(post, nullptr, &force, &forceCell);
  EXPECT_EQ(forceCell, cells);
  EXPECT_EQ(force, forces.data() + forces.size());
  ASSERT_EQ(post.lines.size(), 16u);
  EXPECT_EQ(post.lines.front().rfind("values 41 ", 0), 0u) << post.lines.front();
}

}  // namespace
