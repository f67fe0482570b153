/*
 * Checks the coil field elements from card input to output. The card tests open a text of cards,
 * load the keyword line, let a factory build the element and have it read the rest, then compare
 * the echo, the state left behind or the message that stops the job. The field tests set members
 * or constructor arguments directly and compare potentials and flux densities with difference
 * quotients and known values. The last tests follow the node, cell and force counters that callers
 * pass from one element to the next, so the order of calls there decides the numbers expected.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>

#include "basic/VX_Coordinate.h"
#include "io/VX_CardInput.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/RecordingPostFile.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::coil_pi;
using Factory = std::function<std::unique_ptr<VX_COIL_Element>()>;

// Wraps a kind as a callable, so a case table can name it and each call builds a fresh
// default-constructed element. No state left by one case can reach the next.
template <class Kind>
Factory make() {
  return [] { return std::make_unique<Kind>(); };
}

// An element with a length and a one-hexahedron display mesh, for the base's rules.
class BarForTest : public VX_COIL_Element {
 public:
  const char* Tag() const override { return "BAR"; }
  void Read(VX_TextFile*) override {}
  // Deliberately not a whole number: with coil.delta at 1.0 the integration test expects 3
  // divisions from it.
  double Length() const override { return 2.5; }
  VX_3dVector VectorPotentialAt(const VX_3dPoint&) const override { return {0, 0, 0}; }
  VX_3dVector FluxDensityAt(const VX_3dPoint&) const override { return {0, 0, 0}; }
  void VisualMesh(CoilVisualMesh* mesh) const override {
    mesh->kind = 0;
    mesh->points.clear();
    // The bits of k are the coordinates: bit 0 is x, bit 1 is y and bit 2 is z, so k = 3 is (1, 1,
    // 0) and k = 4 is (0, 0, 1).
    for (int k = 0; k < 8; ++k)
      mesh->points.push_back({double(k & 1), double((k >> 1) & 1), double(k >> 2)});
    // Corners run around each face, so 3 comes before 2: (0,0), (1,0), (1,1), (0,1). Plain
    // counting order would cross the quadrilateral.
    mesh->cells = {{0, 1, 3, 2, 4, 5, 7, 6}};
  }
};

class CoilElementCards : public vxtest::CardFileTest {
 protected:
  // Reads the element whose keyword line starts the cards.
  std::unique_ptr<VX_COIL_Element> ReadElement(const std::string& cards, const Factory& kind) {
    VX_TextFile* file = Open(cards);
    // Read starts with the keyword line already in CARD_INPUT.line, and kinds such as UNIF take
    // their values from that same line.
    read_card_line(CARD_INPUT.line, card_line_length, file->Stream());
    // The keyword line counts as card 1, which is why an error in the line after it is expected as
    // card No.2.
    ++file->cardCount;
    std::unique_ptr<VX_COIL_Element> element = kind();
    element->Read(file);
    return element;
  }

  // The coil settings the elements read.
  VX_CoilSettings coil;
};

TEST_F(CoilElementCards, TitlesAndEchoesAsWritten) {
  struct Case {
    const char* cards;
    Factory kind;
    const char* check;
    const char* tag;
  };
  const Case cases[] = {
      {"CONSTA 1 2 3\n", make<CONST_A_FIELD>(),
       "*CONSTA  *   AX(T)    *    AY(T)   *   AZ(T)    *\nCONSTA 1 2 3\n", "CONSTA"},
      {"UNIF 0 0 1 2\n", make<UNIFORM_FIELD>(),
       "*UNIF  *   BX(T)    *    BY(T)   *   BZ(T)    * A_FORM *\nUNIF 0 0 1 2\n", "UINF"},
      {"DIPO 0.5\n", make<DIPOLE_FIELD>(), "*DIPO   *  DBZDX(T/m) *\nDIPO 0.5\n", "DIPO"},
      {"LINE 10\n0 0 0 0 0 2\n", make<INFINITE_LINE>(),
       "*LINE    * VARIABLE::CURRENT(A) *\nLINE 10\n"
       "*            X0(m)    *  Y0(m)  *  Z0(m)   *   DX   *   DY   *   DZ    *\n0 0 0 0 0 2\n",
       "LINE"},
      {"FGCE 0\n0 0 0 1 0 0\n", make<FGENERAL_CURRENT_ELEMENT>(),
       "*FGCE   * VARIABLE::CURRENT(A)*\nFGCE 0\n"
       "*            XS(m)  *   YS(m)  *  ZS(m)  *  XE(m)  *  YE(m)  *  ZE(m)  *\n0 0 0 1 0 0\n",
       "FGCE"},
      {"FARC 5\n0 0 0 1\n0 0 10 35\n", make<FARC_ELEMENT>(),
       "*ARC    *  current(A)  *\nFARC 5\n*          X(m)  *  Y(m)  *   Z(m)  * RADIUS(m)*\n0 0 0 "
       "1\n*          ALPHA(deg)* BETA(deg) * PHI1(deg)   * PHI2(deg) *\n0 0 10 35\n",
       "FARC"},
  };
  for (const Case& c : cases) {
    std::unique_ptr<VX_COIL_Element> element = ReadElement(c.cards, c.kind);
    EXPECT_EQ(Check(), c.check);
    EXPECT_STREQ(element->Tag(), c.tag);
    // An element that has read no integration card contributes to the field and has no divisions;
    // ReadIntegration changes the first of these.
    EXPECT_TRUE(element->Contributes());
    EXPECT_EQ(element->NumDivisions(), 0);
  }
}

TEST_F(CoilElementCards, BadValuesAndMissingLinesStopTheJob) {
  struct Case {
    const char* cards;
    Factory kind;
    const char* message;
  };
  // The card number shows which line is refused: UNIF fails on its keyword line, coincident FGCE
  // ends, a zero LINE direction and a FARC radius of 0 or -1 on card 2, and a PHI2 not above PHI1
  // on card 3. A line that is absent gives the insufficient input message instead.
  const Case cases[] = {
      {"UNIF 0 0 1 3\n", make<UNIFORM_FIELD>(),
       "Error in card No.1 in file input\n[^\n]*\n A_FORM 3: allowed 0, 1 or 2\n Job stops.\n"},
      {"UNIF 0 0 1 -1\n", make<UNIFORM_FIELD>(), "Error in card No.1 in file input"},
      {"FGCE 1\n1 2 3 1 2 3\n", make<FGENERAL_CURRENT_ELEMENT>(),
       "Error in card No.2 in file input"},
      {"FARC 1\n0 0 0 0\n0 0 0 90\n", make<FARC_ELEMENT>(), "Error in card No.2 in file input"},
      {"FARC 1\n0 0 0 -1\n0 0 0 90\n", make<FARC_ELEMENT>(), "Error in card No.2 in file input"},
      {"FARC 1\n0 0 0 1\n0 0 30 30\n", make<FARC_ELEMENT>(), "Error in card No.3 in file input"},
      {"FARC 1\n0 0 0 1\n0 0 40 30\n", make<FARC_ELEMENT>(), "Error in card No.3 in file input"},
      {"LINE 1\n0 0 0 0 0 0\n", make<INFINITE_LINE>(), "Error in card No.2 in file input"},
      {"FGCE 1\n", make<FGENERAL_CURRENT_ELEMENT>(), "input is insufficient"},
      {"FARC 1\n0 0 0 1\n", make<FARC_ELEMENT>(), "input is insufficient"},
      {"LINE 1\n", make<INFINITE_LINE>(), "input is insufficient"},
  };
  for (const Case& c : cases) {
    EXPECT_STOP(ReadElement(c.cards, c.kind), 1, c.message);
  }
}

TEST_F(CoilElementCards, IntegrationCardRangesAndTheCoilDefault) {
  // NDIV 0 leaves the number of divisions to the element's length and delta. The other three
  // values differ from those on the -1 cards, so a value taken from the wrong place shows up.
  coil.integration = {0, 4, 6, 0};
  coil.delta = 1.0;
  struct Case {
    const char* card;
    Factory kind;
    int ndiv;  // -2: a card error
    CoilIntegration expected;
  };
  // NDIV must be -1 or at least 1. INT_X accepts 1 to 12, while INT_Z also accepts 0. With -1 the
  // coil's values replace the card's, yet the card is still range checked: "-1 9 9 9" ends as 4,
  // 6, 0 but "-1 0 1 1" is refused.
  const Case cases[] = {
      {"2 3 4 5\n", make<FGENERAL_CURRENT_ELEMENT>(), 2, {2, 3, 4, 5}},
      {"1 12 1 0\n", make<FGENERAL_CURRENT_ELEMENT>(), 1, {1, 12, 1, 0}},
      {"1 1 1 12\n", make<FGENERAL_CURRENT_ELEMENT>(), 1, {1, 1, 1, 12}},
      {"-1 1 1 1\n", make<BarForTest>(), 3, {3, 4, 6, 0}},
      {"-1 0 1 1\n", make<FGENERAL_CURRENT_ELEMENT>(), -2, {}},
      {"-1 9 9 9\n", make<FGENERAL_CURRENT_ELEMENT>(), 0, {0, 4, 6, 0}},
      {"0 5 5 3\n", make<FGENERAL_CURRENT_ELEMENT>(), -2, {}},
      {"-2 5 5 3\n", make<FGENERAL_CURRENT_ELEMENT>(), -2, {}},
      {"1 13 5 3\n", make<FGENERAL_CURRENT_ELEMENT>(), -2, {}},
      {"1 5 0 3\n", make<FGENERAL_CURRENT_ELEMENT>(), -2, {}},
      {"1 0 5 3\n", make<FGENERAL_CURRENT_ELEMENT>(), -2, {}},
      {"1 5 5 13\n", make<FGENERAL_CURRENT_ELEMENT>(), -2, {}},
      {"1 5 5 -1\n", make<FGENERAL_CURRENT_ELEMENT>(), -2, {}},
  };
  for (const Case& c : cases) {
    // Unlike Read, ReadIntegration fetches its own line, so no line is loaded beforehand and a bad
    // one is card No.1.
    VX_TextFile* file = Open(c.card);
    std::unique_ptr<VX_COIL_Element> element = c.kind();
    element->SetSettings(coil);
    if (c.ndiv == -2) {
      EXPECT_STOP(element->ReadIntegration(file), 1, "Error in card No.1 in file input");
      continue;
    }
    element->ReadIntegration(file);
    EXPECT_EQ(Check(), std::string("* NDIV * INT_X * INT_Y * INT_Z *\n") + c.card);
    // Reading an integration card by itself takes the element out of the field sum, whatever
    // values the card holds.
    EXPECT_FALSE(element->Contributes()) << c.card;
    // The division count is compared with ndiv, not with expected.NDIV. For the -1 cards it
    // follows the length: 2.5 at delta 1.0 gives 3, and the default-built FGCE gives 0.
    EXPECT_EQ(element->NumDivisions(), c.ndiv) << c.card;
    const CoilIntegration* r = element->Integration();
    EXPECT_EQ(r->INT_X, c.expected.INT_X) << c.card;
    EXPECT_EQ(r->INT_Y, c.expected.INT_Y) << c.card;
    EXPECT_EQ(r->INT_Z, c.expected.INT_Z) << c.card;
  }
  // The record form keeps NDIV 0 and the contributes flag.
  CoilIntegration record{};
  VX_COIL_Element::ReadIntegrationRecord(&record, Open("-1 1 1 1\n"), coil);
  EXPECT_EQ(record.NDIV, 0);
  EXPECT_EQ(record.INT_X, 4);
  BarForTest bar;
  bar.SetSettings(coil);
  // Setting the record directly must act like reading the card: NDIV 0 becomes 3 divisions and the
  // element stops contributing.
  bar.SetIntegration({0, 2, 2, 2});
  EXPECT_EQ(bar.NumDivisions(), 3);
  EXPECT_FALSE(bar.Contributes());
}

// The closed-form kinds, each with the field it is read with.
// size: the length over which the field changes at a point (its distance from the
// conductor, or from the origin), which sets the difference step.
struct ClosedForm {
  const char* name;
  std::function<std::unique_ptr<VX_COIL_Element>()> make;
  // The floor of 1e-3 keeps the difference step above zero for a point at or very near the origin.
  std::function<double(const VX_3dPoint&)> size = [](const VX_3dPoint& p) {
    return std::fmax(vxtest::norm(p), 1e-3);
  };
};

// Distance of p from the segment from a to b.
double segment_distance(const VX_3dPoint& p, const VX_3dPoint& a, const VX_3dPoint& b) {
  const VX_3dVector ab = b - a;
  const VX_3dVector ap = p - a;
  // The projection parameter is clamped to the segment, so beyond an end the distance is to that
  // end. For a = (0,0,0), b = (2,0,0) and p = (3,1,0), t = 6/4 becomes 1 and the distance is
  // sqrt(2). The points a and b must differ, or this divides zero by zero.
  const double t = std::fmin(1.0, std::fmax(0.0, vector_dot(&ap, &ab) / vector_dot(&ab, &ab)));
  return vxtest::distance(p, a + t * ab);
}

std::vector<ClosedForm> closed_forms() {
  std::vector<ClosedForm> kinds;
  for (int form = 0; form < 3; ++form) {
    // Every A_FORM shares one B, so each form's potential must have the same curl. The form is
    // captured by value because the factory runs after this loop has ended.
    kinds.push_back({"UNIF", [form] {
                       auto e = std::make_unique<UNIFORM_FIELD>();
                       e->B = {0.3, -1.2, 0.7};
                       e->A_FORM = form;
                       return std::unique_ptr<VX_COIL_Element>(std::move(e));
                     }});
  }
  kinds.push_back({"DIPO", [] {
                     auto e = std::make_unique<DIPOLE_FIELD>();
                     e->G = 2.5;
                     return std::unique_ptr<VX_COIL_Element>(std::move(e));
                   }});
  kinds.push_back({"LINE",
                   [] {
                     auto e = std::make_unique<INFINITE_LINE>();
                     e->I = 700.0;
                     e->P0 = {0.1, -0.2, 0.05};
                     // The direction is set without going through Read, so it is given with unit
                     // length: 4/9 + 1/9 + 4/9 = 1.
                     e->d = {2.0 / 3.0, -1.0 / 3.0, 2.0 / 3.0};
                     return std::unique_ptr<VX_COIL_Element>(std::move(e));
                   },
                   [](const VX_3dPoint& p) {
                     const VX_3dPoint a{0.1, -0.2, 0.05};
                     const VX_3dVector d{2.0 / 3.0, -1.0 / 3.0, 2.0 / 3.0};
                     // A stretch of 1000 to each side stands for the infinite line. Test points
                     // stay within about 35 of the origin, so the clamp in segment_distance does
                     // not act. The point and direction must match P0 and d above.
                     return segment_distance(p, a - 1e3 * d, a + 1e3 * d);
                   }});
  kinds.push_back({"FGCE",
                   [] {
                     return std::unique_ptr<VX_COIL_Element>(
                         new FGENERAL_CURRENT_ELEMENT({0.1, 0.2, -0.3}, {-0.4, 0.3, 0.5}, 150.0));
                   },
                   [](const VX_3dPoint& p) {
                     // These ends repeat the constructor's; if they differ, the step no longer
                     // fits the distance to the conductor.
                     return segment_distance(p, {0.1, 0.2, -0.3}, {-0.4, 0.3, 0.5});
                   }});
  return kinds;
}

TEST(CoilFieldElements, CurlOfAIsBAndBIsFreeOfDivergenceNearAndFar) {
  // A fixed seed gives the same points on each run, so a failure can be repeated.
  std::mt19937 rng(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const ClosedForm& kind : closed_forms()) {
    const std::unique_ptr<VX_COIL_Element> e = kind.make();
    const auto A = [&](const VX_3dPoint& p) { return e->VectorPotentialAt(p); };
    const auto B = [&](const VX_3dPoint& p) { return e->FluxDensityAt(p); };
    for (double scale : {0.05, 1.0, 20.0}) {
      for (int i = 0; i < 10; ++i) {
        const VX_3dPoint p{scale * u(rng), scale * u(rng), scale * u(rng)};
        const double size = kind.size(p);
        // Scaling the step with the distance over which the field varies keeps the relative
        // difference error alike at scales 0.05 and 20.
        const double h = 1e-4 * size;
        const VX_3dVector b = B(p);
        const VX_3dVector curl = vxtest::central_curl(A, p, h);
        EXPECT_LT(vxtest::distance(curl, b), 1e-7 * vxtest::norm(b)) << kind.name << " " << scale;
        // A divergence is a field over a length, so the bound is |B| divided by size.
        EXPECT_LT(std::fabs(vxtest::central_divergence(B, p, h)), 1e-7 * vxtest::norm(b) / size)
            << kind.name;
        VX_3dVector a2, b2;
        // FieldsAt must agree with the two separate calls to rounding. The added 1.0 turns the
        // bound into an absolute one where the field is small.
        e->FieldsAt(p, &a2, &b2);
        EXPECT_LT(vxtest::distance(a2, A(p)), 1e-15 * (1.0 + vxtest::norm(a2))) << kind.name;
        EXPECT_LT(vxtest::distance(b2, b), 1e-15 * (1.0 + vxtest::norm(b))) << kind.name;
      }
    }
  }
}

TEST(CoilFieldElements, InfiniteLineOnItsAxisAndAtFiveCentimetres) {
  INFINITE_LINE line;
  line.I = 1000.0;
  line.P0 = {1.0, 2.0, 3.0};
  line.d = {0.0, 1.0, 0.0};
  // Both points lie on the axis, the second 5 m along d from P0. The potential there is finite, as
  // if the distance were 1e-10, and B is exactly zero.
  for (const VX_3dPoint& p : {VX_3dPoint{1.0, 2.0, 3.0}, VX_3dPoint{1.0, 7.0, 3.0}}) {
    const VX_3dVector A = line.VectorPotentialAt(p);
    EXPECT_NEAR(A.y, -2e-7 * 1000.0 * std::log(1e-10), 1e-15);
    EXPECT_EQ(vxtest::norm(line.FluxDensityAt(p)), 0.0);
    VX_3dVector a, b;
    line.FieldsAt(p, &a, &b);
    EXPECT_NEAR(a.y, A.y, 1e-15);
    EXPECT_EQ(vxtest::norm(b), 0.0);
  }
  // At rho = 0.05 m along x: |B| = 4e-3 T along d x r = y x x = -z.
  const VX_3dVector B = line.FluxDensityAt({1.05, 0.5, 3.0});
  // 2e-7 * 1000 / 0.05 = 4e-3. The point's y of 0.5 only moves it along the line and does not
  // matter.
  EXPECT_NEAR(B.z, -4.0e-3, 1e-12);
  EXPECT_NEAR(std::hypot(B.x, B.y), 0.0, 1e-18);
}

TEST(CoilFieldElements, DisplayMeshesAndTheirSizes) {
  FARC_ELEMENT arc({0, 0, 0}, 2.0, 0.0, 0.0, 10.0 * coil_pi / 180, 35.0 * coil_pi / 180, 1.0);
  CoilVisualMesh mesh;
  arc.VisualMesh(&mesh);
  EXPECT_EQ(mesh.kind, 1);
  ASSERT_EQ(mesh.points.size(), 4u);
  ASSERT_EQ(mesh.cells.size(), 3u);
  // The 25 degrees from 10 to 35 take three lines of 10 degrees each, with nodes at 10, 20, 30 and
  // 40 degrees.
  EXPECT_NEAR(mesh.points[3].x, 2.0 * std::cos(40.0 * coil_pi / 180), 1e-14);
  EXPECT_NEAR(mesh.points[3].y, 2.0 * std::sin(40.0 * coil_pi / 180), 1e-14);
  EXPECT_EQ(mesh.cells[2][0], 2);
  EXPECT_EQ(mesh.cells[2][1], 3);
  EXPECT_EQ(arc.NumApproxSegments(), 3);
  int nodes = 5, cells = 6;
  // The sizes are added to the counters, not stored: 5 + 4 points and 6 + 3 lines both give 9.
  arc.VisualMeshSize(&nodes, &cells);
  EXPECT_EQ(nodes, 9);
  EXPECT_EQ(cells, 9);
  // A quarter is nine lines exactly; a turned arc places its nodes in its frame.
  FARC_ELEMENT quarter({1, 0, 0}, 1.0, coil_pi / 2, coil_pi / 2, 0.0, coil_pi / 2, 1.0);
  // The same mesh object is filled again, so VisualMesh has to replace the earlier points and
  // cells, not append to them.
  quarter.VisualMesh(&mesh);
  EXPECT_EQ(mesh.cells.size(), 9u);
  EXPECT_EQ(quarter.NumApproxSegments(), 9);
  // Rz(90) Rx(90) takes (1, 0, 0) to (0, 1, 0) and (0, 1, 0) to (0, 0, 1).
  EXPECT_NEAR(vxtest::distance(mesh.points[0], {1, 1, 0}), 0.0, 1e-14);
  EXPECT_NEAR(vxtest::distance(mesh.points[9], {1, 0, 1}), 0.0, 1e-14);

  FGENERAL_CURRENT_ELEMENT segment({1, 2, 3}, {4, 5, 6}, 1.0);
  segment.VisualMesh(&mesh);
  ASSERT_EQ(mesh.points.size(), 2u);
  ASSERT_EQ(mesh.cells.size(), 1u);
  EXPECT_EQ(mesh.points[1].z, 6.0);
  nodes = cells = 0;
  segment.VisualMeshSize(&nodes, &cells);
  EXPECT_EQ(nodes, 2);
  EXPECT_EQ(cells, 1);
}

TEST(CoilElementOutput, VisualMeshIsNumberedFromTheCountersAndPlacedGlobally) {
  VX_CartecianCoordinate frame(3, {1.0, 2.0, 3.0});
  // The frame is turned 90 degrees about z, so local (1,0,0) lands at (1,2,3) + (0,1,0) = (1,3,3),
  // as node 101 shows.
  frame.ex = {0, 1, 0};
  frame.ey = {-1, 0, 0};
  FGENERAL_CURRENT_ELEMENT segment({1, 0, 0}, {0, 0, 2}, 1.0);
  segment.SetCoordinateSystem(&frame, 0);
  BarForTest bar;
  vxtest::RecordingPostFile writer;
  int nodes = 100, cells = 50;
  segment.WriteVisualMesh(nullptr, writer, true, true, 7, &nodes, &cells);
  bar.WriteVisualMesh(nullptr, writer, true, false, 8, &nodes, &cells);
  // Each element moves the node counter by one more than its points: 100 + 2 + 1 = 103, so the
  // bar's first node is 104, and 103 + 8 + 1 = 112. The bar is called with its last flag false and
  // writes no nodes, but its cell still refers to them and the counter still moves.
  const std::vector<std::string> expected = {
      "nodes", "node 101 1 3 3", "node 102 1 2 5",
      "end",   "elements",       "line 51 101 102 p7",
      "end",   "elements",       "solid 52 HEXA_N8E12 104 105 107 106 108 109 111 110 p8 v0 c124",
      "end"};
  EXPECT_EQ(writer.lines, expected);
  EXPECT_EQ(nodes, 112);
  EXPECT_EQ(cells, 52);
}

TEST(CoilElementOutput, ForcesKeepTheirDisplayCellNumbers) {
  vxtest::RecordingPostFile writer;
  FGENERAL_CURRENT_ELEMENT segment({0, 0, 0}, {1, 0, 0}, 1.0);
  FARC_ELEMENT arc({0, 0, 0}, 1.0, 0, 0, 0.0, 25.0 * coil_pi / 180, 1.0);
  BarForTest bar;
  bar.SetIntegration({3, 1, 1, 1});
  // Three components for each of the bar's three divisions, with magnitudes 3, 0 and 5.
  const double forces[9] = {1, 2, 2, 0, 0, 0, 3, 0, -4};
  const double* f = forces;
  int cell = 10;
  segment.WriteForces(writer, nullptr, &f, &cell);
  EXPECT_EQ(cell, 11);
  // Without divisions an element writes nothing and leaves the force pointer alone, but still uses
  // up its display cells: one for the segment, three for the 25 degree arc. Later elements would
  // otherwise be numbered against the wrong cells.
  arc.WriteForces(writer, nullptr, &f, &cell);
  EXPECT_EQ(cell, 14);
  EXPECT_TRUE(writer.lines.empty());
  bar.WriteForces(writer, nullptr, &f, &cell);
  EXPECT_EQ(cell, 17);
  EXPECT_EQ(f, forces + 9);
  // The bar owns cells 15 to 17. Its zero force in cell 16 gives no line but keeps its number, so
  // the third division is still 17. The fourth value is the magnitude, as in sqrt(9 + 16) = 5.
  const std::vector<std::string> expected = {"values 15 n4 1 2 2 3 w8", "values 17 n4 3 0 -4 5 w8"};
  EXPECT_EQ(writer.lines, expected);

  // Two divisions give two printed rows, numbered from 1 after the tag, each with its three
  // components.
  segment.SetIntegration({2, 1, 1, 1});
  const double two[6] = {1, 2, -3, 0.5, 0, 1e-9};
  EXPECT_EQ(vxtest::printed([&](FILE* out) { segment.PrintForces(out, 7, two); }),
            "    7  FGCE 1    1.00000e+00     2.00000e+00   -3.00000e+00\n"
            "    7  FGCE 2    5.00000e-01     0.00000e+00    1.00000e-09\n");
}

}  // namespace
