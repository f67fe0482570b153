/*
 * Tests coils read from card text and coils built directly in code. The card tests feed a SOURCE
 * block through one fixture helper, then inspect the resulting sources, the shared coil settings,
 * the echoed text or the message of an expected stop. The field tests skip the reader: they add
 * elements to a coil, initialize it, and compare its fields and forces with those of elements
 * placed directly in global or moved positions. A final test checks which mesh elements count as
 * lying in a current source. Several tests point program-wide variables at local objects, so these
 * are cleared again before the next test.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "io/VX_File.h"
#include "source/SourceFixtures.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_RegionalSource.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

// Gives each test one coil settings object that outlives single reads, so values written by one
// read are still there in the next read of the same test. The sources are rebuilt by every Read,
// while the settings are not.
class CoilBlockTest : public vxtest::CardFileTest {
 protected:
  // Closes the stream if a test left it open, and drops the pointer to coordinate systems that
  // belonged to a test's local variable. By this time that local is already destroyed, so keeping
  // the pointer would leave the next test with a dangling one.
  void TearDown() override {
    if (stderr_stream) std::fclose(stderr_stream);
    stderr_stream = nullptr;
    coordinate_systems = nullptr;
    CardFileTest::TearDown();
  }
  // Reads a SOURCE block of the given cards.
  VX_FieldSources& Read(const std::string& cards, SourceAnalysis settings = {}) {
    // Replacing the sources destroys those of the previous Read, so a reference obtained through
    // Coil() must not be used after another Read.
    sources = std::make_unique<VX_FieldSources>();
    // The settings come in by value, so this overwrites only the copy; a caller may reuse its own
    // object.
    settings.coil = &coilSettings;
    // SOURCE is card 1 and the caller's text starts at card 2, which is what the card numbers in
    // the expected messages count from. The END added here closes SOURCE, so the caller must
    // supply the END of each COIL block itself.
    sources->Read(Open("SOURCE\n" + cards + "END\n"), settings);
    return *sources;
  }
  // The cast is unchecked: source i must exist and must have been read from a COIL block.
  VX_COIL& Coil(int i) { return *static_cast<VX_COIL*>(sources->Source(i)); }

  // The coil settings the COIL blocks write.
  VX_CoilSettings coilSettings;
  std::unique_ptr<VX_FieldSources> sources;
};

// One complete element in two cards, the current and then the two end points. It raises the card
// count by two but NO_ELEMENTS by one.
const char* const segment = "FGCE 2.0\n0 0 0 1 0 0\n";

TEST_F(CoilBlockTest, TitlesEchoesAndSettings) {
  // The head line announces two elements, met by the FGCE segment and the UNIF field; the setting
  // cards between them and the head are not counted.
  Read(std::string("COIL 3 2 2 0 0\nCONDUCTIVITY 5.8e7\nCOORDID 0\nINTEG 2 3 4 0\n"
                   "LINE_APPROX 50\nDELTA 0.5\nSYMMETRY 1 0 -1\n") +
       segment + "UNIF 0 0 1 0\nEND\n");
  const std::string check = Check();
  // Searched for as one unbroken string, so the order of the titles and cards matters, and extra
  // text between them would fail the test too.
  const std::string expected =
      "*COIL   * SERIES_NO  *  TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR *\nCOIL 3 2 2 0 0\n"
      "*SYMMETRY * (S/m)  **\nCONDUCTIVITY 5.8e7\n"
      "*COORDID * COORDINATE_ID *\nCOORDID 0\n"
      "*INTEG   * NDIV *  INTX *  INTY  * INTZ  *\nINTEG 2 3 4 0\n"
      "*LINE_APPROX * LIMIT *\nLINE_APPROX 50\n"
      "*DELTA   * DELTA(m) *\nDELTA 0.5\n"
      "*SYMMETRY * XSYM * YSYM * ZSYM  **\nSYMMETRY 1 0 -1\n"
      "*FGCE   * VARIABLE::CURRENT(A)*\nFGCE 2.0\n"
      "*            XS(m)  *   YS(m)  *  ZS(m)  *  XE(m)  *  YE(m)  *  ZE(m)  *\n0 0 0 1 0 0\n"
      "*UNIF  *   BX(T)    *    BY(T)   *   BZ(T)    * A_FORM *\nUNIF 0 0 1 0\n"
      "*END of COIL *\nEND\n"
      "*END of SOURCE *\nEND\n";
  EXPECT_NE(check.find(expected), std::string::npos) << check;
  ASSERT_EQ(sources->Count(), 1);
  EXPECT_TRUE(sources->coilsPresent);
  VX_COIL& coil = Coil(0);
  EXPECT_EQ(coil.typeCode, coil_source);
  EXPECT_EQ(coil.ID, 3);
  EXPECT_EQ(coil.TIME_ID, 2);
  EXPECT_EQ(coil.Count(), 2);
  EXPECT_EQ(coil.Element(1)->Conductivity(), 5.8e7);
  EXPECT_EQ(coilSettings.lineApproxLimit, 50.0);
  EXPECT_EQ(coilSettings.delta, 0.5);
  EXPECT_EQ(coilSettings.integration.INT_Y, 4);
  EXPECT_TRUE(coilSettings.hasSymmetry);
  EXPECT_EQ(coilSettings.symmetry.z, -1);
}

TEST_F(CoilBlockTest, PotentialNumbersMotionAndRotor) {
  // The optional sixth number of the head line selects the potential. Left out, 0, 1 and 5 all
  // give 1, while 6 gives 2 and 7 gives 3.
  const struct {
    const char* line;
    int potential;
  } cases[] = {{"COIL 1 0 1 0 0\n", 1},   {"COIL 1 0 1 0 1 5\n", 1}, {"COIL 1 0 1 0 0 6\n", 2},
               {"COIL 1 0 1 0 0 7\n", 3}, {"COIL 1 0 1 0 0 1\n", 1}, {"COIL 1 0 1 0 0 0\n", 1}};
  for (const auto& c : cases) {
    Read(std::string(c.line) + segment + "END\n");
    EXPECT_EQ(Coil(0).PotentialNumber(), c.potential) << c.line;
  }
  // The same head line is read twice, first with default settings and then with displacement on.
  // MOTIN_ID 4 becomes 0 in the first read and stays 4 in the second, whereas IN_ROTOR is kept
  // without displacement.
  Read(std::string("COIL 1 0 1 4 1\n") + segment + "END\n");
  EXPECT_EQ(Coil(0).MOTIN_ID, 0) << "MOTIN_ID is kept only with DISPLACEMENT 1";
  EXPECT_EQ(Coil(0).IN_ROTOR, 1);
  SourceAnalysis moving;
  moving.displacement = true;
  Read(std::string("COIL 1 0 1 4 1\n") + segment + "END\n", moving);
  EXPECT_EQ(Coil(0).MOTIN_ID, 4);
}

TEST_F(CoilBlockTest, BadCardsStop) {
  // The messages are patterns, hence the escaped asterisks and brackets. Card numbers can be
  // counted from the text: in the LINE_APPROX case SOURCE is 1, COIL 2, the first limit 3, a
  // segment 4 and 5, the repeated limit 6, another segment 7 and 8, so the changed limit is card
  // 9.
  const struct {
    std::string cards;
    const char* message;
  } cases[] = {
      // The head line's stop names the field at fault, its value and what is allowed.
      {std::string("COIL 0 0 1 0 0\n") + segment,
       "Error in card No.2 in file input\n[^\n]*\n SERIES_NO 0: allowed 1 or more"},
      {std::string("COIL 1 -1 1 0 0\n") + segment, "\n TIME_ID -1: allowed 0 "},
      {std::string("COIL 1 0 0 0 0\n") + segment, "\n NO_ELEMENTS 0: allowed 1 or more"},
      {std::string("COIL 1 0 1 -1 0\n") + segment, "\n MOTIN_ID -1: allowed 0 "},
      {std::string("COIL 1 0 1 0 2\n") + segment, "\n IN_ROTOR 2: allowed 0 or 1"},
      {std::string("COIL 1 0 1 0 -1\n") + segment, "\n IN_ROTOR -1: allowed 0 or 1"},
      {std::string("COIL 1 0 1 0 0 4\n") + segment, "\n the potential number [^\n]* 4: allowed"},
      {std::string("COIL 1 0 1 0 0 8\n") + segment, "\n the potential number [^\n]* 8: allowed"},
      {std::string("COIL 1 0 1 0 0 -5\n") + segment, "\n the potential number [^\n]* -5: allowed"},
      {std::string("COIL 1 0 1 0 0\n") + segment + "ENDE\n", "Error in card No.5 in file input"},
      {std::string("COIL 1 0 1 0 0\nLINE_APPROX -1\n") + segment,
       "Error in card No.3 in file input"},
      {std::string("COIL 1 0 1 0 0\nDELTA 0\n") + segment, "Error in card No.3 in file input"},
      // A second LINE_APPROX may repeat the limit but not change it.
      {std::string("COIL 1 0 3 0 0\nLINE_APPROX 20\n") + segment + "LINE_APPROX 20\n" + segment +
           "LINE_APPROX 30\n",
       "Error in card No.9 in file input\n[^\n]*\n LINE_APPROX 30 differs from the LIMIT 20 of an "
       "earlier "
       "card"},
      {std::string("COIL 1 0 1 0 0\nINTEG 1 13 5 3\n") + segment,
       "Error in card No.3 in file input"},
      {std::string("COIL 1 0 1 0 0\nINTEG 1 5 0 3\n") + segment,
       "Error in card No.3 in file input"},
      {std::string("COIL 1 0 1 0 0\nINTEG -1 5 5 3\n") + segment,
       "Error in card No.3 in file input"},
      {std::string("COIL 1 0 1 0 0\nSYMMETRY 2 0 0\n") + segment,
       "Error in card No.3 in file input"},
      {std::string("COIL 1 0 1 0 0\nCONDUCTIVITY -1\n") + segment,
       "Error in card No.3 in file input"},
      {std::string("COIL 1 0 1 0 0\nCOORDID -1\n") + segment, "Error in card No.3 in file input"},
      {"COIL 1 0 1 0 0\nWIRE 1\n", "Error in card No.3 in file input"},
      {"COIL 1 0 1 0 0\nCOORDID 7\n",
       "\\*\\*\\*\\* Coordinate ID 7 is not found \\(the COORDINATE_ID of COORDID, Line 3 of file "
       "input.*: COORDID 7\\): no COORDINATE card has this ID\\. \\*\\*\\*\\*\\*\\*\\*"},
      {"COIL 1 0 1 0 0\nMESH- 1\n", "Error in card No.3 in file input"},
  };
  for (const auto& c : cases) {
    // Opening with "w" empties the file, so each case starts without the message of the case
    // before it.
    stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
    SCOPED_TRACE(c.cards);
    EXPECT_STOP(Read(c.cards + "END\n"), 1, c.message);
    std::fclose(stderr_stream);
    stderr_stream = nullptr;
  }
  sources = std::make_unique<VX_FieldSources>();
  SourceAnalysis read;
  read.coil = &coilSettings;
  // Calls the reader directly because the Read helper would append an END. Here the text must run
  // out inside the block, after one of the two announced elements.
  EXPECT_STOP(sources->Read(Open("SOURCE\nCOIL 1 0 2 0 0\nFGCE 1\n0 0 0 1 0 0\n"), read), 1,
              "input is insufficient");
  // A meshed coil without its MESH_ID, in either case of the keyword.
  for (const char* keyword : {"MESH", "mesh-"}) {
    EXPECT_STOP(Read(std::string("COIL 1 0 1 0 0\n") + keyword + " 1\nEND\n"), 1,
                "Error in card No.3 in file input");
  }
}

TEST_F(CoilBlockTest, SettingsCarryIntoTheNextBlockWhileSymmetryIsReset) {
  auto systems = std::make_unique<VX_Coordinates>(1);
  auto frame = std::make_unique<VX_CartecianCoordinate>(4, VX_3dPoint{1.0, 0.0, 0.0});
  // Taken before release() empties the unique_ptr, so that the element's system can later be
  // compared by address.
  const VX_Coordinate* system = frame.get();
  systems->Append(frame.release());
  coordinate_systems = systems.get();
  // The second block has no CONDUCTIVITY, COORDID or INTEG card, so the values checked below can
  // only come from the first block. Its LINE_APPROX 0 must leave the limit of 20 alone.
  Read(std::string("COIL 1 0 1 0 0\nCONDUCTIVITY 2.0\nCOORDID 4\nLINE_APPROX 20\nINTEG 0 2 2 "
                   "0\nSYMMETRY 0 1 0\n") +
       segment + "END\nCOIL 2 0 2 0 0\nLINE_APPROX 0\nFGCE 1\n0 0 0 1 0 0\nUNIF 0 0 1 0\nEND\n");
  ASSERT_EQ(sources->Count(), 2);
  VX_COIL& second = Coil(1);
  EXPECT_EQ(second.Count(), 2) << "sub-cards do not count as elements";
  EXPECT_EQ(second.Element(1)->Conductivity(), 2.0);
  EXPECT_EQ(second.Element(1)->Coordinate(), system);
  EXPECT_EQ(coilSettings.lineApproxLimit, 20.0) << "LINE_APPROX 0 keeps the limit";
  EXPECT_EQ(coilSettings.integration.NDIV, 0);
  EXPECT_FALSE(coilSettings.hasSymmetry) << "each block starts from the model's symmetry";
}

// A turn by angle about z and a shift: the coil's rest geometry moved to its place.
class TurnAndShift : public VX_CoilMotion {
 public:
  TurnAndShift(double angle, VX_3dVector shift)
      : c(std::cos(angle)), s(std::sin(angle)), shift(shift) {}
  // Turning back needs only the opposite sine, since the cosine is the same for an angle and its
  // negative.
  VX_3dPoint Turn(const VX_3dPoint& p, double sine) const {
    return {c * p.x - sine * p.y, sine * p.x + c * p.y, p.z};
  }
  // The shift has to come off before the turn back, the reverse of the order in Moved; otherwise
  // the two would not be inverses.
  VX_3dPoint ToRest(const VX_3dPoint& p) const override { return Turn(p - shift, -s); }
  VX_3dVector Forward(const VX_3dVector& v) const override { return Turn(v, s); }
  VX_3dVector Backward(const VX_3dVector& v) const override { return Turn(v, -s); }
  VX_3dPoint Moved(const VX_3dPoint& p) const override { return Turn(p, s) + shift; }
  VX_3dPoint Displayed(const VX_3dPoint& p) const override { return Moved(p); }
  double c, s;
  VX_3dVector shift;
};

TEST(CoilField, ElementsInLocalSystemsAndAMovedCoilGiveTheFieldOfTheirGlobalGeometry) {
  VX_CartecianCoordinate turned(1, {0.3, -0.2, 0.5});
  // The three axes must stay perpendicular unit vectors: 0.6 and 0.8 give length 1, and ex cross
  // ey gives ez.
  turned.ex = {0.0, 0.6, 0.8};
  turned.ey = {0.0, -0.8, 0.6};
  turned.ez = {1.0, 0.0, 0.0};
  VX_CylindricalCoordinate cylinder(2, {-0.1, 0.4, 0.0});
  cylinder.ex = {0.0, 1.0, 0.0};
  cylinder.ey = {-1.0, 0.0, 0.0};
  const VX_3dPoint S{0.1, 0.2, -0.3};
  const VX_3dPoint E{0.4, -0.1, 0.2};
  for (const VX_Coordinate* system :
       {static_cast<const VX_Coordinate*>(&turned), static_cast<const VX_Coordinate*>(&cylinder)}) {
    VX_3dPoint gS, gE;
    system->LocalToGlobalPoint(&gS, &S);
    system->LocalToGlobalPoint(&gE, &E);
    // The reference is an element built straight from the converted end points, so it involves no
    // local system when its field is evaluated.
    const FGENERAL_CURRENT_ELEMENT global(gS, gE, 50.0);
    VX_COIL coil;
    coil.AddElement(std::make_unique<FGENERAL_CURRENT_ELEMENT>(S, E, 50.0), system);
    coil.Initialize();
    for (const VX_3dPoint& p : {VX_3dPoint{1.0, 0.5, -0.2}, VX_3dPoint{-0.3, 0.1, 0.7}}) {
      const VX_3dVector B = global.FluxDensityAt(p);
      const VX_3dVector A = global.VectorPotentialAt(p);
      // The tolerance is scaled by the size of the field, making it a relative error. FieldsAt is
      // checked separately below because it returns both vectors in one call.
      EXPECT_LT(vxtest::distance(coil.FluxDensityAt(p), B), 1e-12 * vxtest::norm(B));
      EXPECT_LT(vxtest::distance(coil.VectorPotentialAt(p), A), 1e-12 * vxtest::norm(A));
      VX_3dVector a, b;
      coil.FieldsAt(p, &a, &b);
      EXPECT_LT(vxtest::distance(b, B), 1e-12 * vxtest::norm(B));
      EXPECT_LT(vxtest::distance(a, A), 1e-12 * vxtest::norm(A));
    }
  }
  // A coil sums its contributing elements; a moved coil is its moved geometry.
  VX_COIL coil;
  coil.AddElement(std::make_unique<FGENERAL_CURRENT_ELEMENT>(S, E, 50.0));
  coil.AddElement(
      std::make_unique<FARC_ELEMENT>(VX_3dPoint{0, 0, 0.1}, 0.2, 0.3, 0.4, 0.0, 2.0, 30.0));
  // This element carries 80 A, yet the expected sum below leaves it out: with the integration set
  // here it must add nothing to the coil's field. The last check of the test expects one division
  // point, matching the 1 given here.
  auto silent = std::make_unique<FGENERAL_CURRENT_ELEMENT>(E, S, 80.0);
  silent->SetIntegration({1, 2, 2, 2});
  coil.AddElement(std::move(silent));
  coil.Initialize();
  const TurnAndShift motion(0.7, {0.05, -0.1, 0.2});
  const FGENERAL_CURRENT_ELEMENT movedSegment(motion.Moved(S), motion.Moved(E), 50.0);
  const FARC_ELEMENT restArc(VX_3dPoint{0, 0, 0.1}, 0.2, 0.3, 0.4, 0.0, 2.0, 30.0);
  for (const VX_3dPoint& p : {VX_3dPoint{1.0, 0.5, -0.2}, VX_3dPoint{-0.3, 0.1, 0.7}}) {
    const FGENERAL_CURRENT_ELEMENT segmentAtRest(S, E, 50.0);
    const VX_3dVector sum = segmentAtRest.FluxDensityAt(p) + restArc.FluxDensityAt(p);
    EXPECT_LT(vxtest::distance(coil.FluxDensityAt(p), sum), 1e-12 * vxtest::norm(sum));
    coil.motion = &motion;
    // The segment is rebuilt from its moved ends. The arc is left at rest instead: the field point
    // is taken back to the rest position, and the resulting vector is turned forward into the
    // present axes.
    const VX_3dVector moved =
        movedSegment.FluxDensityAt(p) + motion.Forward(restArc.FluxDensityAt(motion.ToRest(p)));
    EXPECT_LT(vxtest::distance(coil.FluxDensityAt(p), moved), 1e-12 * vxtest::norm(moved));
    // Cleared so that the next point again starts with the comparison at rest.
    coil.motion = nullptr;
  }
  EXPECT_EQ(coil.NumDivisionPoints(), 1);
}

// The J x B forces of a moved coil, in a field that varies in space, are those of its
// moved geometry, in the present axes.
TEST(CoilField, AMovedCoilFeelsTheForceOfItsMovedGeometry) {
  const VX_3dPoint S{0.1, 0.2, -0.3};
  const VX_3dPoint E{0.4, -0.1, 0.2};
  // The field must vary with position; in a uniform one, forces taken at unshifted points would
  // agree as well and the shift would go untested.
  const vxtest::FunctionForceField field([](const VX_3dPoint& p) {
    return VX_3dVector{0.1 + p.y, 0.2 * p.z, 0.3 + p.x * p.x};
  });
  const TurnAndShift motion(0.7, {0.05, -0.1, 0.2});
  const VX_CoilSettings settings;
  // A bar of 50 A and section 0.01 m x 0.02 m, integrated in two divisions.
  const auto coil_of = [&settings, &motion](const VX_3dPoint& start, const VX_3dPoint& end,
                                            bool turned) {
    VX_3dVector w1{0.0, 0.0, 0.01}, w2{0.02, 0.0, 0.0};
    // The section edges are directions, so they are turned but not shifted. Without this the
    // placed bar would have moved ends but a section still in its rest orientation.
    if (turned) w1 = motion.Forward(w1), w2 = motion.Forward(w2);
    auto coil = std::make_unique<VX_COIL>();
    auto bar = std::make_unique<VX_COIL_Block>(50.0, start, end, w1, w2);
    bar->SetSettings(settings);
    bar->SetIntegration({2, 2, 2, 3});
    coil->AddElement(std::move(bar));
    coil->Initialize();
    return coil;
  };
  const auto moving = coil_of(S, E, false);
  moving->motion = &motion;
  const auto placed = coil_of(motion.Moved(S), motion.Moved(E), true);
  ASSERT_EQ(moving->NumDivisionPoints(), 2);
  double forces[6] = {}, expected[6] = {};
  // Two divisions with three components each fill six values. The returned pointer stands just
  // past the last one written.
  EXPECT_EQ(moving->ForceIntegrals(3.0, forces, field), forces + 6);
  placed->ForceIntegrals(3.0, expected, field);
  double largest = 0.0;
  for (double f : expected) largest = std::max(largest, std::abs(f));
  // Guards the comparison below, which would mean nothing if all the expected forces were zero.
  ASSERT_GT(largest, 0.0);
  for (int k = 0; k < 6; ++k) EXPECT_NEAR(forces[k], expected[k], 1e-12 * largest) << k;
  // The counter-check: the same coil without its motion must give clearly different forces, which
  // shows that the agreement above depends on the motion being applied.
  moving->motion = nullptr;
  double still[6] = {};
  moving->ForceIntegrals(3.0, still, field);
  EXPECT_GT(std::abs(still[0] - expected[0]) + std::abs(still[2] - expected[2]), 1e-3 * largest);
}

// A source kind of the tests whose regions hold one material.
class RegionSource : public VX_FieldSource {
 public:
  RegionSource(int code, VX_MagneticSolidProperty* material)
      : VX_FieldSource(code), region(material, 0) {}
  // Matches by the address of the material, not by its number or values. The pointer returned
  // refers into this source and is valid only as long as the source lives.
  VX_SolidElementRegion* FindRegion(const VX_MagneticSolidProperty* m) override {
    return m == region.material ? &region : nullptr;
  }
  VX_SolidElementRegion region;
};

TEST(CoilField, ElementInCurrentSourceTruthTable) {
  VX_MeshSet set(1);
  VX_Mesh* mesh = set.OwnMesh();
  VX_PropertiesSet properties{MaterialAnalysis{}};
  properties.solids = std::make_unique<VX_SolidProperties>();
  properties.solids->Add(vxtest::linear_material(1, 1.0));
  properties.solids->Add(vxtest::linear_material(2, 1.0));
  VX_MagneticSolidProperty* conductor = (*properties.solids)[0];
  VX_MagneticSolidProperty* air = (*properties.solids)[1];
  // Only the first material gets a conductivity; this is what sets the conductor apart from the
  // air, as both are otherwise made with the same value.
  conductor->conductivity = std::make_unique<VX_LinearProperty<double>>(1e6);
  current_properties = &properties;
  const int order[4] = {0, 1, 2, 3};
  // The last argument ties the element to a material by its position in the solids list, counted
  // from 0, not by the material's number, which starts at 1 here.
  vxtest::add_tetrahedron(mesh, {0, 0, 0}, 1.0, order, 0);
  vxtest::add_tetrahedron(mesh, {2, 0, 0}, 1.0, order, 1);
  const VX_SolidRef inConductor(0, mesh);
  const VX_SolidRef inAir(1, mesh);
  SourceAnalysis transient;
  SourceAnalysis statics;
  statics.staticAnalysis = true;
  VX_FieldSources none;
  VX_FieldSources regional;
  // Both sources claim the air, the magnet first. The ELMCUR case therefore also shows that
  // finding a magnet region does not end the search with a no.
  regional.Add(std::make_unique<RegionSource>(magnet_source, air));
  regional.Add(std::make_unique<RegionSource>(elmcur_source, air));
  VX_FieldSources magnetOnly;
  magnetOnly.Add(std::make_unique<RegionSource>(magnet_source, air));
  VX_FieldSources phicoil;
  phicoil.Add(std::make_unique<RegionSource>(phicoil_source, conductor));
  // The rows hold references, so the elements, sources and settings above must outlive the table.
  // Conductivity alone counts only in the transient case; in the static one the conductor needs
  // the PHICOIL region.
  const struct {
    const char* name;
    const VX_SolidRef& element;
    const VX_FieldSources& sources;
    const SourceAnalysis& settings;
    bool expected;
  } cases[] = {
      {"conductor, transient", inConductor, none, transient, true},
      {"conductor, static", inConductor, none, statics, false},
      {"conductor, static, in a PHICOIL region", inConductor, phicoil, statics, true},
      {"air in an ELMCUR region", inAir, regional, statics, true},
      {"air in a magnet", inAir, magnetOnly, transient, false},
      {"air alone", inAir, none, transient, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(element_in_current_source(c.element, c.sources, c.settings), c.expected) << c.name;
  }
  // The properties are local to this test, so the global pointer must be cleared before they go.
  // The checks in the loop are EXPECT, not ASSERT, so a failed row still reaches this line.
  current_properties = nullptr;
}

}  // namespace
