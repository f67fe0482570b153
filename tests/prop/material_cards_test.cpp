/*
 * Reads blocks of material cards into a VX_PropertiesSet and checks what comes out: the properties
 * and their flags, the printed table, the run-wide settings and the messages for bad cards. The
 * fixture's Read does this for a given analysis, which small builder functions supply, and makes
 * the set the current one. The makers of nonlinear magnetic models are swapped for recorders, so a
 * test can see which one a card called and with what values. Globals such as material_block are
 * reset around each test, and the results of one Read end with the next.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Coordinate.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_PropertiesSet.h"
#include "prop/VX_TemperatureCurves.h"
#include "support/CardErrorPattern.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

// What the recording model makers saw: "<maker> <curve id> <mu/mu0> <packing>".
std::vector<std::string> made;

// Takes the place of a model maker: it notes its arguments in made and reads nothing from the
// input, so a material must not be followed by model cards while recorders are installed. kind is
// both the index into names and the kind of the returned model; 0 and 3 have no recorder and stay
// empty.
template <int kind>
std::unique_ptr<VX_MagneticProperty> record_model(VX_TextFile*, const MagneticModelCard& card) {
  static const char* const names[] = {"",          "anisotropic", "laminated",  "",
                                      "coupled2D", "temperature", "hysteresis", "isotropic"};
  char text[120];
  std::snprintf(text, sizeof text, "%s %d %g %g", names[kind], card.curveId, card.mu / mu0,
                card.packing);
  made.emplace_back(text);
  return std::make_unique<VX_MagneticProperty>(kind);
}

MaterialAnalysis linear_static() {
  MaterialAnalysis a;
  a.staticKind = 1;
  return a;
}

MaterialAnalysis nonlinear_static() {
  MaterialAnalysis a = linear_static();
  a.nonLinear = 1;
  return a;
}

MaterialAnalysis temperature_static() {
  MaterialAnalysis a = nonlinear_static();
  a.tempDepend = 1;
  return a;
}

MaterialAnalysis transient() { return MaterialAnalysis{}; }

// At namespace scope because linear_ac stores its address in the analysis it returns; a local
// would be gone by then.
const VX_AcFrequency fifty_hertz{50.0};

MaterialAnalysis linear_ac() {
  MaterialAnalysis a;
  a.ac = 1;
  a.frequency = &fifty_hertz;
  return a;
}

class MaterialCardTest : public vxtest::CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    material_block = MaterialBlock();
    made.clear();
    // These follow the order of the struct's members. The makers share one type, so the compiler
    // would accept two swapped entries; the recorded names would show it.
    magnetic_model_readers = {&record_model<isotropic_model>,   &record_model<laminated_model>,
                              &record_model<anisotropic_model>, &record_model<temperature_model>,
                              &record_model<coupled_2d_model>,  &record_model<hysteresis_model>};
  }
  void TearDown() override {
    magnetic_model_readers = VX_MagneticModelReaders::Defaults();
    set.reset();
    material_block = MaterialBlock();
    CardFileTest::TearDown();
  }
  // Reads the material block from the cards for the analysis into meshSettings; the set
  // becomes the run's current set.
  VX_PropertiesSet& Read(const std::string& cards, const MaterialAnalysis& analysis) {
    // Replacing set destroys the previous one, so references from an earlier Read, Solid or Face
    // are invalid afterwards. meshSettings is not renewed and carries over from one Read to the
    // next.
    set = std::make_unique<VX_PropertiesSet>(analysis);
    current_properties = set.get();
    set->Read(Open(cards), meshSettings);
    return *set;
  }
  // i is the position in card order, counted from 0, not the MAT_ID.
  const VX_MagneticSolidProperty& Solid(int i) const { return *(*set->solids)[i]; }
  const VX_FaceProperty& Face(int i) const { return *(*set->faces)[i]; }

  std::unique_ptr<VX_PropertiesSet> set;
  VX_MeshSettings meshSettings;
};

std::string table_of(const VX_SolidProperties& solids) {
  return vxtest::printed([&](FILE* stream) { solids.PrintTable(stream); });
}

const std::string stars(97, '*');
const std::string dashes(97, '-');

TEST_F(MaterialCardTest, NoMaterialsLeaveBothListsEmptyAndTheTablePrintsItsHeadOnly) {
  // The head card holds the number of materials, EXTEND_TOTAL and the number of surface materials.
  VX_PropertiesSet& p = Read("0 1 0\n", linear_static());
  EXPECT_EQ(p.solids->Count(), 0);
  EXPECT_EQ(p.faces->Count(), 0);
  EXPECT_EQ(p.curves, nullptr);
  EXPECT_TRUE(meshSettings.extendTotal);
  EXPECT_EQ(table_of(*p.solids),
            stars +
                "\n*                     Material properties           no_mat_propertie =     0 "
                "                   *\n" +
                stars + "\n\n");
}

// The model that each card chooses. Nonlinear makers are recorders here.
TEST_F(MaterialCardTest, TheCardChoosesTheMagneticModelByAnalysisCurveAnisotropyAndPacking) {
  struct Case {
    const char* what;
    MaterialAnalysis analysis;
    // The columns are MAT_ID, POTENTIAL, curve ID, conductivity, MU, PACKING, ANISOTROPY and
    // IRON_LOSS. So 1 0 3 0.0 0.0 0.95 0 0 is material 1 with curve 3 and packing 0.95, which a
    // nonlinear analysis turns into a laminated model.
    const char* card;
    int kind;
    const char* maker;  // "" when the linear model is made
  } cases[] = {
      {"no curve: linear also when nonlinear", nonlinear_static(), "1 0 0 0.0 1000.0 0.0 0 0", 0,
       ""},
      {"no curve, ANISOTROPY 1", nonlinear_static(), "1 0 0 0.0 1000.0 0.0 1 0", 1,
       "anisotropic 0 1000 0"},
      {"PACKING 1.0: isotropic", nonlinear_static(), "1 0 3 0.0 0.0 1.0 0 0", 7, "isotropic 3 0 1"},
      {"PACKING 0: isotropic", nonlinear_static(), "1 0 3 0.0 1.0 0.0 0 0", 7, "isotropic 3 1 0"},
      {"PACKING 0.95: laminated", nonlinear_static(), "1 0 3 0.0 0.0 0.95 0 0", 2,
       "laminated 3 0 0.95"},
      {"ANISOTROPY 2 without curve: linear", nonlinear_static(), "1 0 0 0.0 5.0 0.0 2 0", 0, ""},
      {"ANISOTROPY 2", temperature_static(), "1 0 4 0.0 0.0 0.0 2 0", 5, "temperature 4 0 0"},
      {"ANISOTROPY 3", nonlinear_static(), "1 0 0 0.0 1.0 0.0 3 0", 4, "coupled2D 0 1 0"},
      {"ANISOTROPY 4", nonlinear_static(), "1 0 0 0.0 1.0 0.0 4 0", 6, "hysteresis 0 1 0"},
      {"a curve in a linear analysis", linear_static(), "1 0 3 0.0 1000.0 0.95 1 0", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // made grows with each recorded call and only its first entry is compared below, so it has to
    // be empty before the read.
    made.clear();
    Read(std::string("1 0 0\n") + c.card + "\n", c.analysis);
    ASSERT_NE(Solid(0).model, nullptr);
    EXPECT_EQ(Solid(0).model->kind, c.kind);
    EXPECT_EQ(made.empty() ? "" : made[0], c.maker);
    EXPECT_EQ(Solid(0).model->IsLinear(), c.kind == 0);
    if (c.kind == 0) {
      const VX_LinearProperty<double>* mu = Solid(0).model->LinearProperty();
      EXPECT_TRUE(mu->IsScalar());
      // Character 10 of the card is the first digit of MU, because 1 0 0 0.0 and a space take up
      // characters 0 to 9. A new linear row has to keep these widths and use 5 or 1000.
      EXPECT_DOUBLE_EQ(mu->Value(0), (c.card[10] == '5' ? 5.0 : 1000.0) * mu0);
    }
  }
}

// Runs the real makers, some of which read further cards after the material's own: one for the
// laminated, anisotropic and coupled models, three for the hysteresis model. A maker that took too
// many or too few would make the next material start on the wrong line.
TEST_F(MaterialCardTest, TheDefaultMakersBuildEveryModel) {
  magnetic_model_readers = VX_MagneticModelReaders::Defaults();
  Read(
      "3 0 0\n1 0 3 0.0 0.0 0.95 0 0\n0 0 0 1\n2 0 3 0.0 0.0 1.0 0 0\n"
      "3 0 0 0.0 1.0 0.0 1 0\n0 1 0 2 0 10 0\n",
      nonlinear_static());
  EXPECT_EQ(Solid(0).model->kind, laminated_model);
  EXPECT_EQ(Solid(1).model->kind, isotropic_model);
  EXPECT_EQ(Solid(2).model->kind, anisotropic_model);
  Read("1 0 0\n1 0 4 0.0 0.0 0.0 2 0\n", temperature_static());
  // An ASSERT, because the cast below is valid only for this kind.
  ASSERT_EQ(Solid(0).model->kind, temperature_model);
  EXPECT_EQ(static_cast<const TemparatureDependentNonlinear&>(*Solid(0).model).curveSetId, 4);
  Read(
      "2 0 0\n1 0 0 0.0 1.0 0.0 3 0\n0 7 0 500\n2 0 0 0.0 1.0 0.0 4 0\n0 200 0.005\n"
      "1.6e6 400 0.2 1100 1.6e-3\n1.5e6 500 0.25 1200 0\n",
      nonlinear_static());
  EXPECT_EQ(Solid(0).model->kind, coupled_2d_model);
  EXPECT_EQ(Solid(1).model->kind, hysteresis_model);
}

// Whether MU 0 is an error depends on the analysis: it is refused without a curve, and also beside
// a curve when the analysis is linear, since the curve is not used then. Beside a curve in a
// nonlinear analysis it is accepted, as the model choices above show.
TEST_F(MaterialCardTest, ValuesOutsideTheirChecksAreCardErrorsOnTheirLine) {
  struct Case {
    const char* what;
    MaterialAnalysis analysis;
    const char* cards;
    // The line with the bad value, counted from 1: the block's head is 1, the first material 2 and
    // a card that belongs to it, such as a tensor, 3.
    int card;
  } cases[] = {
      {"negative NO_MAT_IDS", linear_static(), "-1 0 0\n", 1},
      {"EXTEND_TOTAL 2", linear_static(), "0 2 0\n", 1},
      {"MAT_ID 0", linear_static(), "1 0 0\n0 0 0 0.0 1.0 0.0 0 0\n", 2},
      {"negative POTENTIAL", linear_static(), "1 0 0\n1 -1 0 0.0 1.0 0.0 0 0\n", 2},
      {"POTENTIAL beyond its two bits", linear_static(), "1 0 0\n1 4 0 0.0 1.0 0.0 0 0\n", 2},
      {"MU 0 without curve", nonlinear_static(), "1 0 0\n1 0 0 0.0 0.0 0.0 0 0\n", 2},
      {"MU 0 with a curve in a linear analysis", linear_static(), "1 0 0\n1 0 3 0.0 0.0 0.0 0 0\n",
       2},
      {"negative curve id", nonlinear_static(), "1 0 0\n1 0 -2 0.0 1.0 0.0 0 0\n", 2},
      {"ANISOTROPY 5", nonlinear_static(), "1 0 0\n1 0 3 0.0 1.0 0.0 5 0\n", 2},
      {"IRON_LOSS 2", linear_static(), "1 0 0\n1 0 0 0.0 1.0 0.0 0 2\n", 2},
      {"PACKING above 1", nonlinear_static(), "1 0 0\n1 0 3 0.0 0.0 1.5 0 0\n", 2},
      {"negative PACKING", nonlinear_static(), "1 0 0\n1 0 3 0.0 0.0 -0.5 0 0\n", 2},
      {"negative tensor factor", linear_static(), "1 0 0\n1 0 0 -1.0 1.0 0.0 0 0\n0 1 -1 1\n", 3},
      // Permeabilities whose reluctivity no solve can carry (a NaN field before).
      {"MU 1e-300", linear_static(), "1 0 0\n1 0 0 0.0 1e-300 0.0 0 0\n", 2},
      {"MU 1e300", linear_static(), "1 0 0\n1 0 0 0.0 1e300 0.0 0 0\n", 2},
      {"MU 1e-300 beside a curve", nonlinear_static(), "1 0 0\n1 0 3 0.0 1e-300 0.0 0 0\n", 2},
      {"permeability tensor factor 0", linear_static(), "1 0 0\n1 0 0 0.0 -1.0 0.0 0 0\n0 1 0 1\n",
       3},
      {"negative loss coordinate", linear_static(), "1 0 0\n1 0 0 0.0 1.0 0.0 0 1\n-1 7800 1 1\n",
       3},
      {"zero mass density", linear_static(), "1 0 0\n1 0 0 0.0 1.0 0.0 0 1\n0 0 1 1\n", 3},
      {"SMAT_ID 0", transient(), "0 0 1\n0 2 0 1.0 0.001 0\n", 2},
      {"TYPE 3 with MU 1.5", transient(), "0 0 1\n1 3 1e6 1.5 0.001 0\n", 2},
      {"TYPE 3 without thickness", transient(), "0 0 1\n1 3 1e6 1.0 0 0\n", 2},
      {"TYPE 2 with MU below 1", transient(), "0 0 1\n1 2 0 0.5 0.001 0\n", 2},
      {"TYPE 1 with IMP_TYPE 5", transient(), "0 0 1\n1 1 1e6 1.0 5 0\n", 2},
      {"TYPE 1 with a fifth value in linear AC", linear_ac(), "0 0 1\n1 1 1e6 1.0 2\n", 2},
      {"TYPE 1 without conductivity", transient(), "0 0 1\n1 1 0 1.0 0 0\n", 2},
      {"TYPE 11 without frequency", transient(), "0 0 1\n1 11 1e6 1.0 2 0\n", 2},
      {"TYPE 11 in linear AC without order", linear_ac(), "0 0 1\n1 11 1e6 1.0 0\n", 2},
      {"TYPE 7", transient(), "0 0 1\n1 7 1e6 1.0 1 0\n", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_STOP(Read(c.cards, c.analysis), 1, "^" + vxtest::card_error_pattern(c.card) + "$");
  }
}

// The temperature model needs the element temperatures that only a TEMP_DEPEND run
// reads: without it the card is refused, not the first evaluation.
TEST_F(MaterialCardTest, TheTemperatureModelWithoutTemperatureDependenceIsACardError) {
  EXPECT_STOP(
      Read("1 0 0\n1 0 4 0.0 0.0 0.0 2 0\n", nonlinear_static()), 1,
      "^Error in card No\\.2 in file input\n[^\n]*\n ANISOTROPY 2 \\(temperature-dependent B-H "
      "curves\\) needs TEMP_DEPEND 1\\.\n Job stops\\.\n$");
  // No recorder ran, so the card was refused before a model was made.
  EXPECT_TRUE(made.empty());
}

// A negative constant calls for a tensor card, whose factors are multiplied by its absolute value.
// Material 5 has -1, -2 and -3 for conductivity, MU and permittivity, so the second permittivity
// is 3 * 2 = 6 eps0 and the third permeability 2 * 30 = 60 mu0. The tensor cards have to come in
// the order permittivity, conductivity, permeability.
TEST_F(MaterialCardTest, NegativeConstantsReadTheTensorCardAndFlagsFollowTheMaterial) {
  MaterialAnalysis ac2 = linear_ac();
  // With this option the material cards below carry a ninth value, the permittivity.
  ac2.acOption2 = 1;
  VX_PropertiesSet& p = Read(
      "3 0 0\n"
      "5 1 0 -1.0 -2.0 0.0 0 0 -3.0\n"
      "0 1 2 3\n"        // permittivity
      "0 2.0 3.0 4.0\n"  // conductivity
      "0 10 20 30\n"     // permeability
      "6 2 0 1e6 1.0 0.0 0 1 1.0\n"
      "0 7650 1.5 2.5\n"  // iron loss
      "7 0 0 0.0 1.0 0.0 0 0 0.0\n",
      ac2);
  ASSERT_EQ(p.solids->Count(), 3);
  const VX_MagneticSolidProperty& tensor = Solid(0);
  EXPECT_FALSE(tensor.conductivity->IsScalar());
  EXPECT_EQ(tensor.conductivity->coordinate, global_coordinate);
  EXPECT_EQ(tensor.conductivity->Value(0), 2.0);
  EXPECT_EQ(tensor.conductivity->Value(2), 4.0);
  EXPECT_DOUBLE_EQ(tensor.permittivity->Value(1), 3.0 * 2 * eps0);
  EXPECT_DOUBLE_EQ(tensor.model->LinearProperty()->Value(2), 2.0 * mu0 * 30);
  EXPECT_EQ(tensor.Potential(), 1);
  // The mask keeps the six lowest flag bits, so higher ones do not affect the comparison.
  EXPECT_EQ(tensor.solidFlags & 0x3F, conductive_flag | current_flag | magnetic_flag | active_flag);

  const VX_MagneticSolidProperty& scalar = Solid(1);
  EXPECT_EQ(scalar.Potential(), 2);
  EXPECT_EQ(scalar.conductivity->Value(0), 1e6);
  EXPECT_FALSE(scalar.model->IsMagnetic());  // MU 1
  EXPECT_EQ(scalar.solidFlags & 0x3F, conductive_flag | current_flag | active_flag);
  ASSERT_NE(scalar.model->loss, nullptr);
  EXPECT_EQ(scalar.model->loss->massDensity, 7650.0);
  EXPECT_EQ(scalar.model->loss->kh, 2.5);

  EXPECT_EQ(Solid(2).solidFlags, 0);  // air: neither conducting nor magnetic
  EXPECT_EQ(Solid(2).conductivity, nullptr);
  EXPECT_EQ(material_block.maxPotential, 2);
  EXPECT_EQ(potential_interface_count, 2);  // the mesh makes two interfaces per mesh
  // The fixture's own SetUp and TearDown do not reset this global, so the test puts it back
  // itself.
  potential_interface_count = 0;
  EXPECT_EQ(p.solids->smallestId, 5);
  EXPECT_EQ(p.solids->largestId, 7);
  EXPECT_EQ(meshSettings.solidMaterialMaxId, 7);  // what the mesh code reads

  // A static analysis without steady current carries no current in its conductors.
  Read("1 0 0\n5 0 0 1e6 1.0 0.0 0 0\n", linear_static());
  EXPECT_EQ(meshSettings.solidMaterialMaxId, 5);  // the new block's, not the earlier one's
  EXPECT_EQ(Solid(0).solidFlags, conductive_flag | active_flag);
}

TEST_F(MaterialCardTest, ElectricCardsGiveAPermittivityAndAConductivityByIop) {
  MaterialAnalysis electric = transient();
  electric.electricKind = 2;
  // Chosen so that the angular frequency is 100; the imaginary permittivity 5 then becomes a
  // conductivity of 500 eps0.
  const VX_AcFrequency frequency{100.0 / (2.0 * 3.141592653589793)};
  electric.frequency = &frequency;
  // IOP, the second value, decides how the third is read: 4 makes it the imaginary permittivity, 1
  // the conductivity.
  VX_PropertiesSet& p = Read("3 0 0\n1 0 0 0\n2 4 5 1\n3 1 0.5 2\n", electric);
  ASSERT_EQ(p.solids->Count(), 3);
  EXPECT_DOUBLE_EQ(Solid(0).permittivity->Value(0), eps0);  // EPS 0 reads as 1
  EXPECT_EQ(Solid(0).conductivity, nullptr);
  EXPECT_EQ(Solid(0).solidFlags, 0);
  EXPECT_EQ(Solid(0).model, nullptr);
  // The imaginary EPS.
  EXPECT_DOUBLE_EQ(Solid(1).conductivity->Value(0), 5 * frequency.AngularFrequency() * eps0);
  EXPECT_EQ(Solid(1).solidFlags, active_flag);
  EXPECT_EQ(Solid(2).conductivity->Value(0), 0.5);

  electric.electricKind = 1;  // electrostatic: no conductivity
  // The card gives a conductivity of 0.5, which this analysis has to drop.
  Read("1 0 0\n1 1 0.5 0\n", electric);
  EXPECT_EQ(Solid(0).conductivity, nullptr);
  EXPECT_EQ(Solid(0).solidFlags, 0);
}

// TYPE on the card and Kind of the object differ: TYPE 2 gives Kind 3 and TYPE 3 gives Kind 4,
// while TYPE 1 keeps 1. The SIGMA of -1 on the third card calls for a tensor card, as it does for
// solids.
TEST_F(MaterialCardTest, SurfaceCardsMakeTheirKindsAndSetTheRunWideFlags) {
  VX_PropertiesSet& p = Read(
      "0 0 4\n"
      "3 1 5e7 1.0 2 50\n"  // long card, IMP_TYPE 2, linear analysis
      "4 2 0 1.0 0.001 0\n"
      "5 3 -1 1.0 0.0005 0\n0 1 2 3\n"
      "6 11 5e7 2.0 3 50\n",
      transient());
  ASSERT_EQ(p.faces->Count(), 4);
  EXPECT_EQ(Face(0).id, 3);
  EXPECT_EQ(Face(0).Kind(), 1);
  EXPECT_TRUE(Face(0).IsImpedance());
  EXPECT_DOUBLE_EQ(Face(0).Permeability(), mu0);
  EXPECT_EQ(Face(1).Kind(), 3);
  EXPECT_TRUE(Face(1).IsGap());
  EXPECT_EQ(Face(1).Thickness(), 0.001);
  EXPECT_EQ(Face(2).Kind(), 4);
  EXPECT_EQ(Face(2).ConductivityProperty()->Value(1), 2.0);
  EXPECT_EQ(Face(2).Thickness(), 0.0005);
  const auto& polynomial = dynamic_cast<const VX_PolinomialImpedanceProperty&>(Face(3));
  EXPECT_EQ(polynomial.order, 3);
  // The skin depth is sqrt(2 / (omega sigma mu)); with omega = 314.16, sigma = 5e7 and mu = 2 mu0
  // that is about 7.1 mm.
  EXPECT_DOUBLE_EQ(polynomial.skinDepth,
                   std::sqrt(2.0 / (50 * 6.283185307179586 * 5e7 * 2.0 * mu0)));
  EXPECT_TRUE(material_block.impedanceSurfaces);
  EXPECT_TRUE(meshSettings.gapSurfaces);
  ASSERT_NE(material_block.thinConductorElements, nullptr);
  EXPECT_EQ(material_block.thinConductorElements->Count(), 0);
  EXPECT_EQ(material_block.noSmatIds, 4);
  EXPECT_CHECK_FAILS(Face(1).ConductivityProperty(), "Assertion failed: false");

  // The linear AC card has five values and takes the analysis frequency.
  Read("0 0 1\n7 1 5e7 1.0 0\n", linear_ac());
  EXPECT_DOUBLE_EQ(dynamic_cast<const VX_LinearImpedanceProperty&>(Face(0)).angularFrequency,
                   2.0 * 3.141592653589793 * 50.0);
  EXPECT_NE(Check().find("* SMAT_ID*TYPE*  SIGMA  *  MU   *  THICK or ORDER *\n7 1 5e7 1.0 0\n"),
            std::string::npos);
}

// The block's head is card 1 and the thin element card comes second: the criterion and the number
// of MAT_IDs, then the IDs, which may run over several lines, as 4 5 and 9 do for a count of 3. A
// criterion of 1.5, a count of 0 and an ID of 0 are refused.
TEST_F(MaterialCardTest, TheThinElementCardFollowsWhenAskedAndNeedsACriterionOfTwo) {
  MaterialAnalysis thin = linear_static();
  thin.thinElements = true;
  EXPECT_STOP(Read("0 0 0\n1.5 1\n", thin), 1, "^Error in card No\\.2 in file input");
  EXPECT_STOP(Read("0 0 0\n2.0 0\n", thin), 1, "^Error in card No\\.2 in file input");
  EXPECT_STOP(Read("0 0 0\n2.0 2\n3 0\n", thin), 1, "^Error in card No\\.3 in file input");
  Read("0 0 0\n2.0 3\n4 5\n9\n", thin);
  EXPECT_NE(Check().find("* THIN_CRITERION * NO_MAT_IDS *\n2.0 3\n* MAT_IDS *\n4 5\n9\n"),
            std::string::npos);
}

// A lookup takes the first card of a MAT_ID; a later card with the same MAT_ID is read,
// never used, and warned about with both lines.
TEST_F(MaterialCardTest, LookupByIdFindsTheFirstMaterialAndStopsOnAnUnknownId) {
  Read("3 0 0\n4 0 0 0.0 1.0 0.0 0 0\n8 0 0 0.0 2.0 0.0 0 0\n4 0 0 0.0 3.0 0.0 0 0\n",
       linear_static());
  EXPECT_EQ(get_mat_property(4), &Solid(0));
  EXPECT_EQ(get_mat_property(8), &Solid(1));
  EXPECT_STOP(get_mat_property(99), 1, "^\\*\\*\\*\\*\\* mat_property 99 is not found\\. \n$");
  // The message is 37 characters long with its final space and newline. Just the end of the check
  // file is compared, because earlier output stands before it.
  EXPECT_EQ(Check().substr(Check().size() - 37), "***** mat_property 99 is not found. \n");
  EXPECT_STOP(
      get_mat_property(99, "MAT_ID of ELMCUR 3"), 1,
      "^\\*\\*\\*\\*\\* mat_property 99 is not found \\(the MAT_ID of ELMCUR 3\\): no material "
      "card has this MAT_ID\\. \n$");
  const std::string check = Check();
  EXPECT_NE(check.find("**** Warning: Line 4 of file input, "), std::string::npos) << check;
  EXPECT_NE(check.find(": 4 0 0 0.0 3.0 0.0 0 0\n     MAT_ID 4: the material card on line 2 of "
                       "file input has this MAT_ID already; that card is used and this one is "
                       "not. ****\n"),
            std::string::npos)
      << check;
}

// One list of IDs serves both solids and surfaces: the 4 marks solid 4 and also surface 4, though
// they are separate materials. A null list with count 0 marks solid 8 as well.
TEST_F(MaterialCardTest, PostOutputMarksTheListedMaterialsOrAllOfThem) {
  VX_PropertiesSet& p =
      Read("2 0 1\n4 0 0 0.0 1.0 0.0 0 0\n8 0 0 0.0 2.0 0.0 0 0\n4 2 0 1.0 0.001 0\n", transient());
  const int ids[] = {4};
  p.MarkPostOutputMaterials(ids, 1);
  EXPECT_EQ(Solid(0).flags, 1);
  EXPECT_EQ(Solid(1).flags, 0);
  EXPECT_EQ(Face(0).flags, 1);
  p.MarkPostOutputMaterials(nullptr, 0);
  EXPECT_EQ(Solid(1).flags, 1);
}

// The table numbers the materials in card order and prints the ID beside it. Material 1 has no
// conductivity entry because its value is 0. For material 12 the MU of -1 with the factors 1, 2
// and 3 gives mu0, 2 mu0 and 3 mu0. In material 3 a conductivity factor of 0 is accepted, unlike a
// permeability factor of 0.
TEST_F(MaterialCardTest, TheMaterialTableIsWrittenByteForByte) {
  VX_PropertiesSet& p = Read(
      "3 0 0\n"
      "1 0 0 0.0 1.0 0.0 0 0\n"
      "12 1 0 5.8e7 -1.0 0.0 0 0\n0 1 2 3\n"
      "3 2 0 -1.0 1000.0 0.0 0 0\n0 1e6 2e6 0\n",
      transient());
  const std::string expected =
      stars +
      "\n"
      "*                     Material properties           no_mat_propertie =     3            "
      "        *\n" +
      stars +
      "\n"
      "  No.:   1   ID:   1:  Potential Region No.:0      Magnetic Permeability (H/m): "
      "1.25664e-06\n" +
      dashes +
      "\n"
      "  No.:   2   ID:  12:  Potential Region No.:1      Electric Conductivity (S/m); "
      "5.80000e+07\n"
      "     Magnetic Permeability (H/m):( 1.25664e-06,  2.51327e-06,  3.76991e-06)\n" +
      dashes +
      "\n"
      "  No.:   3   ID:   3:  Potential Region No.:2      Electric Conductivity (S/m);( "
      "1.00000e+06, "
      " 2.00000e+06,  0.00000e+00)\n"
      "     Magnetic Permeability (H/m): 1.25664e-03\n" +
      dashes + "\n\n";
  EXPECT_EQ(table_of(*p.solids), expected);
}

}  // namespace
