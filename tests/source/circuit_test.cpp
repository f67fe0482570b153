#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Lists.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "source/circuit/VX_Circuit.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/core/calculate_load_vector.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

// The external circuit: its cards, its supply matrices and load vectors, its file block
// and its static currents.
namespace {

constexpr int unknowns = 6;

// A one-domain load profile over `unknowns` unknowns in one block, listing `listed`.
std::unique_ptr<VX_DomainVectorProfile> sparse_profile(std::vector<int> listed) {
  VX_BlockVectorProfile blocks;
  blocks.AppendBlock(unknowns);
  BLOCKED_ARRAY_LIST* pool = create_blocked_array_list(static_cast<int>(sizeof(SORTED_INT_NODE)));
  SORTED_INT_LIST list = {pool, nullptr};
  sorted_int_list_merge(&list, listed.data(), static_cast<int>(listed.size()));
  auto profile = std::make_unique<VX_DomainVectorProfile>(1);
  profile->SetOwnProfile(new VX_BlockVectorProfile(blocks, list));
  free_blocked_array_list(&pool);
  return profile;
}

// A current source of the tests: its load vector holds `load` at the listed unknowns
// (zero where it is 0) and it reports resistance r.
class CircuitTestSource : public VX_FieldSource {
 public:
  CircuitTestSource(int id, int code, std::vector<double> load, double r)
      : VX_FieldSource(code), values(std::move(load)), r(r) {
    ID = id;
    circuit = std::make_unique<circuit_parm>();
  }
  void AssembleLoadVector(VX_MeshPotentials*, double& resistance) override {
    std::vector<int> listed;
    for (int i = 0; i < unknowns; ++i) {
      if (values[static_cast<size_t>(i)] != 0.0) listed.push_back(i);
    }
    vectorProfile = sparse_profile(listed);
    loadVector = std::make_unique<VX_DomainVectors<double>>(vectorProfile.get());
    loadVector->Zero();
    for (int i : listed) loadVector->Own()->GetBlock(0)->At(i) = values[static_cast<size_t>(i)];
    resistance = r;
  }
  std::vector<double> values;
  double r;
};

// A full one-domain vector of `unknowns` values.
struct FullVector {
  FullVector() : profile(1) {
    auto* blocks = new VX_BlockVectorProfile();
    blocks->AppendBlock(unknowns);
    profile.SetOwnProfile(blocks);
    vector = std::make_unique<VX_DomainVectors<double>>(&profile);
    vector->Zero();
  }
  double operator[](int i) const { return vector->Own()->GetBlock(0)->Get(i); }
  VX_DomainVectorProfile profile;
  std::unique_ptr<VX_DomainVectors<double>> vector;
};

double value_of(const VX_DomainVectors<double>& v, int i) { return v.Own()->GetBlock(0)->Get(i); }

// A time-function entry of value c at every time.
std::unique_ptr<TIME_EVOLUTION> constant(double c) {
  auto entry = std::make_unique<TIME_EVOLUTION>();
  auto function = std::make_unique<VX_SimpleFunction>();
  function->C0 = c;
  entry->function = std::move(function);
  return entry;
}

class CircuitTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    if (stderr_stream) std::fclose(stderr_stream);
    stderr_stream = nullptr;
    CardFileTest::TearDown();
  }
  // Sources 1 (a potential-driven coil), 2 (an element current), 3 (a surface current)
  // and 4 (a second element current), then the cards read as a SOURCE block.
  VX_FieldSources& ReadBlock(const std::string& cards, SourceAnalysis settings = Static()) {
    NewSources();
    Add(1, phicoil_source, {1, 0, 0, 0, 0, 0});
    Add(2, elmcur_source, {0, 2, 0, 0, 0, 0});
    Add(3, sufcur_source, {});
    Add(4, elmcur_source, {0, 0, 3, 0, 0, 0});
    ReadSources(Open("SOURCE\n" + cards + "END\n"), settings);
    return *sources;
  }
  // Reads a SOURCE block with settings; the CIRCUIT card writes the fixture's scaling.
  void ReadSources(VX_TextFile* input, SourceAnalysis settings) {
    settings.sourceScaling = &scaling;
    sources->Read(input, settings);
  }
  CircuitTestSource* Add(int id, int code, std::vector<double> load, double r = 0.0) {
    load.resize(unknowns, 0.0);
    return static_cast<CircuitTestSource*>(
        sources->Add(std::make_unique<CircuitTestSource>(id, code, std::move(load), r)));
  }
  static SourceAnalysis Static() {
    SourceAnalysis s;
    s.staticAnalysis = true;
    s.release = 9.0;
    return s;
  }
  void OpenErrorLog() { stderr_stream = std::fopen(dir.File("stderr").c_str(), "w"); }
  std::string ErrorLog() {
    std::fclose(stderr_stream);
    stderr_stream = nullptr;
    return dir.Read("stderr");
  }
  // A new container; those made before stay alive to the end of the test.
  void NewSources() {
    kept.push_back(std::make_unique<VX_FieldSources>());
    sources = kept.back().get();
  }
  VX_SourceScaling scaling;
  std::vector<std::unique_ptr<VX_FieldSources>> kept;
  VX_FieldSources* sources = nullptr;
};

// The matrices of a circuit read from the cards, packed lower triangles.
std::vector<double> packed(const VX_DenseSymmetricMatrix<double>& m) {
  return std::vector<double>(m.GetData(), m.GetData() + m.GetSize());
}

TEST_F(CircuitTest, TheCardFamilyReadsItsMatricesConnectionAndSupplies) {
  struct Case {
    const char* name;
    std::string cards;
    double release;
    std::vector<double> inductance, resistance;
    std::vector<std::vector<double>> connection;
    std::vector<int> inRotor;
    double regionFactor;
  };
  const std::vector<Case> cases = {
      {"IN_IND 2 and IN_RES 2 read nothing: the next line is the connection",
       "2 1 0.5 2 2 0\n2 4\n1.0\n-1.0\n7 1 0 0.0\n",
       9.0,
       {0, 0, 0},
       {0, 0, 0},
       {{1.0}, {-1.0}},
       {0},
       0.5},
      {"IN_IND 0 takes rows of 1, 2 and 3 values, row 3 over two lines; IN_RES 1 the diagonal",
       "3 3 0.0 0 1 1\n2 4 1\n1.5\n2.5 3.5\n4.5 5.5\n6.5\n7 8 9\n1 0 0 2.0\n2 1 0 0.0\n"
       "3 0 0 0.0\n",
       9.0,
       {1.5, 2.5, 3.5, 4.5, 5.5, 6.5},
       {7, 0, 8, 0, 0, 9},
       {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},
       {0, 0, 0},
       1.0},
      {"release 7.8 takes IN_ROTOR from the fifth value",
       "2 2 0 2 2 1\n2 4\n1 0 0 0.0 1\n2 0 0 0.0 0\n",
       7.8,
       {0, 0, 0},
       {0, 0, 0},
       {{1, 0}, {0, 1}},
       {1, 0},
       1.0},
      {"release 7.9 ignores a fifth value",
       "2 2 0 2 2 1\n2 4\n1 0 0 0.0 1\n2 0 0 0.0 0\n",
       7.9,
       {0, 0, 0},
       {0, 0, 0},
       {{1, 0}, {0, 1}},
       {0, 0},
       1.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SourceAnalysis settings = Static();
    settings.release = c.release;
    VX_FieldSources& s = ReadBlock("CIRCUIT\n" + c.cards + "END\n", settings);
    ASSERT_NE(s.circuit, nullptr);
    const VX_Circuit& circuit = *s.circuit;
    EXPECT_EQ(packed(*circuit.seriesInductance), c.inductance);
    EXPECT_EQ(packed(*circuit.seriesResistance), c.resistance);
    ASSERT_EQ(circuit.NO_SERIES, static_cast<int>(c.connection.size()));
    for (int i = 0; i < circuit.NO_SERIES; ++i) {
      for (int j = 0; j < circuit.NO_POWER_SUPPLIES; ++j) {
        EXPECT_EQ(circuit.C(i, j), c.connection[i][j]) << i << " " << j;
      }
    }
    ASSERT_EQ(circuit.supplies.size(), c.inRotor.size());
    for (size_t k = 0; k < c.inRotor.size(); ++k) {
      EXPECT_EQ(circuit.supplies[k]->inRotor, c.inRotor[k] != 0);
      EXPECT_EQ(circuit.supplies[k]->index, static_cast<int>(k));
    }
    EXPECT_EQ(scaling.region_factor, c.regionFactor);
    // The series are the named sources, now driven by the circuit.
    EXPECT_TRUE(s.Source(1)->inCircuit);
    EXPECT_TRUE(s.Source(3)->inCircuit);
    EXPECT_NE(Check().find("* END 0f CIRCUIT\nEND\n*END of SOURCE *\n"), std::string::npos);
  }
  // The supply line's values.
  VX_FieldSources& s = ReadBlock("CIRCUIT\n1 1 0 2 2 1\n2\n5 1 3 2.5\nEND\n");
  const VX_PowerSupply& supply = *s.circuit->supplies[0];
  EXPECT_EQ(supply.PS_ID, 5);
  EXPECT_TRUE(supply.VoltageDriven());
  EXPECT_EQ(supply.TIME_ID, 3);
  EXPECT_EQ(supply.current, std::complex<double>(2.5, 0.0));
  // A circuit card followed by END is an empty circuit.
  VX_FieldSources& empty = ReadBlock("CIRCUIT\nEND\n");
  ASSERT_NE(empty.circuit, nullptr);
  EXPECT_EQ(empty.circuit->NO_SERIES, 0);
  EXPECT_TRUE(empty.circuit->supplies.empty());
}

TEST_F(CircuitTest, WrongCardsStop) {
  struct Case {
    const char* name;
    std::string cards;
    const char* message;
    bool errorLog;  // the message goes to "stderr" only
  };
  const std::vector<Case> cases = {
      {"a negative region factor", "1 1 -1.0 2 2 1\n", "Error in card No.3", false},
      {"IN_IND 3", "1 1 0 3 2 1\n", "Error in card No.3", false},
      {"no supplies", "1 0 0 2 2 1\n",
       "Error in card No.3[^\n]*\n[^\n]*\n NO_POWER_SUPPLIES 0: allowed 1 or more", false},
      {"a connection mode 3", "1 1 0 3 2 1\n", "\n IN_IND 3: allowed 0, 1 or 2", false},
      {"a series id 0", "1 1 0 2 2 1\n0\n",
       "Error in card No.4[^\n]*\n Line 4 of file input, card \"\\* SERIES_IDS \\*\": 0\n "
       "SERIES_IDS 0: allowed",
       false},
      {"a supply of TYPE 2", "1 1 0 2 2 1\n2\n1 2 0 0.0\n",
       "Error in card No.5[^\n]*\n[^\n]*\n TYPE 2: allowed 0 or 1", false},
      {"a supply of TYPE 1.5", "1 1 0 2 2 1\n2\n1 1.5 0 0.0\n", "\n Field 2 \\(TYPE\\) \"1\\.5\"",
       false},
      {"the unit connection with other counts", "2 1 0 2 2 1\n",
       "IN_CON 1 \\(the unit connection\\) needs NO_SERIES equal to NO_POWER_SUPPLIES, here 2 "
       "and 1",
       false},
      {"a series named before its source", "1 1 0 2 2 1\n9\n",
       "^\\*\\*\\*\\*  Field source is not found for Field_source ID 9 \\(the SERIES_IDS of the "
       "CIRCUIT card, Line 4 of file input.*: 9\\): no source card of the SOURCE block has this "
       "SERIES_NO\\.\\*\\*\\*\\*\n$",
       true},
      {"a surface current as a series", "1 1 0 2 2 1\n3\n",
       "SERIES_ID 3 of the CIRCUIT card names a field source \\(type code 3\\) that makes no "
       "load vector",
       false},
      {"a supply without series", "2 2 0 2 2 0\n2 4\n1 0\n1 0\n1 0 0 0.0\n8 0 0 0.0\n",
       "Power supply #8 of the CIRCUIT card feeds no series", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenErrorLog();
    EXPECT_STOP(ReadBlock("CIRCUIT\n" + c.cards + "END\n"), 1, c.message);
    const std::string log = ErrorLog();
    if (c.errorLog) {
      EXPECT_TRUE(vxtest::contains_match(log, c.message)) << log;
    }
  }
  // The input ends inside the lower triangle.
  NewSources();
  Add(2, elmcur_source, {0, 1});
  Add(4, elmcur_source, {0, 0, 1});
  EXPECT_STOP(ReadSources(Open("SOURCE\nCIRCUIT\n2 2 0 0 2 1\n2 4\n1.0\n"), Static()), 1,
              "input is insufficient");
}

// In an AC run with stator and rotor meshes (release 7.9) a supply may feed only rotor
// or only stator sources.
TEST_F(CircuitTest, RotorAndStatorSuppliesOfAnAcRunStopAtInput) {
  SourceAnalysis ac;
  ac.ac = true;
  ac.rotorStator = true;
  ac.release = 7.9;
  const std::string cards = "CIRCUIT\n2 2 0 2 2 0\n2 4\n1 1\n0 1\n1 0 0 0.0\n2 0 0 0.0\nEND\n";
  NewSources();
  Add(2, elmcur_source, {0, 1})->IN_ROTOR = 1;
  Add(4, elmcur_source, {0, 0, 1});
  OpenErrorLog();
  EXPECT_STOP(ReadSources(Open("SOURCE\n" + cards + "END\n"), ac), 1, "");
  EXPECT_EQ(ErrorLog(),
            "Power supply #2 is connected to sources in rotor and stator regions. Job is "
            "stopped.\n");

  // Supply 1 feeds the rotor source only: in rotor, and the run goes on to the check of
  // the AC frequency (0 here).
  NewSources();
  Add(2, elmcur_source, {0, 1})->IN_ROTOR = 1;
  Add(4, elmcur_source, {0, 0, 1});
  const std::string apart = "CIRCUIT\n2 2 0 2 2 1\n2 4\n1 0 0 0.0\n2 0 0 0.0\nEND\n";
  EXPECT_STOP(ReadSources(Open("SOURCE\n" + apart + "END\n"), ac), 1,
              "an AC analysis with a circuit needs a FREQUENCY other than 0");
  EXPECT_TRUE(sources->circuit->supplies[0]->inRotor);
  EXPECT_FALSE(sources->circuit->supplies[1]->inRotor);

  // A transient run takes current- and voltage-driven supplies.
  SourceAnalysis transient;
  transient.release = 9.0;
  ReadBlock("CIRCUIT\n1 1 0 2 2 1\n2\n1 0 0 0.0\nEND\n", transient);
  EXPECT_TRUE(ReadBlock("CIRCUIT\n1 1 0 2 2 1\n2\n6 1 0 0.0\nEND\n", transient)
                  .circuit->supplies[0]
                  ->VoltageDriven());
}

// Two series (sources 2 and 4) on three supplies: L_ps = C^T L C and R_ps = C^T R C
// with the sources' resistances on the diagonal of R only; b_j = sum C(s, j) b_s.
TEST_F(CircuitTest, SupplyMatricesAndLoadVectorsFollowTheConnection) {
  VX_FieldSources& s = ReadBlock(
      "CIRCUIT\n2 3 0 0 0 0\n2 4\n0.1\n0.02 0.3\n1.0\n0.5 2.0\n1 1 0\n1 0 2\n1 0 0 0.0\n"
      "2 1 0 0.0\n3 1 0 0.0\nEND\n");
  static_cast<CircuitTestSource*>(s.Source(1))->r = 4.0;
  static_cast<CircuitTestSource*>(s.Source(3))->r = 6.0;
  Open("");
  s.MakeLoadVectors(nullptr, nullptr, Static());
  const VX_Circuit& c = *s.circuit;
  // Series resistance: the card's 1.0, 0.5, 2.0 plus the sources' 4 and 6 on the
  // diagonal.
  EXPECT_EQ(packed(*c.seriesResistance), (std::vector<double>{5.0, 0.5, 8.0}));
  // Supply 1 (C = (1, 1)): L11 + 2 L21 + L22 and b_1 + b_2.
  EXPECT_DOUBLE_EQ((*c.supplyInductance)(0, 0), 0.1 + 2 * 0.02 + 0.3);
  EXPECT_DOUBLE_EQ((*c.supplyResistance)(0, 0), 5.0 + 2 * 0.5 + 8.0);
  // Supply 3 (C = (0, 2)) with supply 1: C(2,1) C(2,3) L22 = 2 L22, and R likewise.
  EXPECT_DOUBLE_EQ((*c.supplyInductance)(2, 0), 2 * 0.3 + 2 * 0.02);
  EXPECT_DOUBLE_EQ((*c.supplyResistance)(2, 2), 4 * 8.0);
  const VX_DomainVectors<double>& b1 = *c.supplies[0]->loadVector;
  const VX_DomainVectors<double>& b3 = *c.supplies[2]->loadVector;
  EXPECT_EQ(value_of(b1, 1), 2.0);
  EXPECT_EQ(value_of(b1, 2), 3.0);
  EXPECT_EQ(value_of(b1, 0), 0.0);
  EXPECT_EQ(value_of(*c.supplies[1]->loadVector, 1), 2.0);
  EXPECT_EQ(value_of(*c.supplies[1]->loadVector, 2), 0.0);
  EXPECT_EQ(value_of(b3, 2), 6.0);
  EXPECT_EQ(value_of(b3, 1), 0.0);

  // Random C and L: L_ps = C^T L C to 1e-14.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (int trial = 0; trial < 3; ++trial) {
    const int ns = 3, np = 4;
    std::vector<std::vector<double>> C(ns, std::vector<double>(np)), L(ns, std::vector<double>(ns));
    std::string cards = "CIRCUIT\n3 4 0 0 2 0\n2 4 1\n";
    char text[64];
    for (int i = 0; i < ns; ++i) {
      for (int j = 0; j <= i; ++j) {
        L[i][j] = L[j][i] = u(random);
        std::snprintf(text, sizeof text, "%.17g ", L[i][j]);
        cards += text;
      }
      cards += "\n";
    }
    for (int i = 0; i < ns; ++i) {
      for (int j = 0; j < np; ++j) {
        C[i][j] = u(random);
        std::snprintf(text, sizeof text, "%.17g ", C[i][j]);
        cards += text;
      }
      cards += "\n";
    }
    for (int j = 0; j < np; ++j) cards += std::to_string(j + 1) + " 0 0 0.0\n";
    VX_FieldSources& r = ReadBlock(cards + "END\n");
    Open("");
    r.MakeLoadVectors(nullptr, nullptr, Static());
    for (int a = 0; a < np; ++a) {
      for (int b = 0; b < np; ++b) {
        double expected = 0.0;
        for (int k = 0; k < ns; ++k) {
          for (int m = 0; m < ns; ++m) expected += C[k][a] * L[k][m] * C[m][b];
        }
        EXPECT_NEAR((*r.circuit->supplyInductance)(a, b), expected, 1e-14);
      }
    }
  }
}

// The circuit's block of "load_vector": with 2 series and 3 supplies the counts 3, 3,
// 6, 6 and their values, read back identically; a count that does not fit stops.
TEST_F(CircuitTest, TheLoadVectorFileCarriesTheFourMatrices) {
  VX_FieldSources& s = ReadBlock(
      "CIRCUIT\n2 3 0 0 0 0\n2 4\n0.1\n0.02 0.3\n1.0\n0.5 2.0\n1 1 0\n1 0 2\n1 0 0 0.0\n"
      "2 1 0 0.0\n3 1 0 0.0\nEND\n");
  Open("");
  s.MakeLoadVectors(nullptr, nullptr, Static());
  VX_BinaryFile file("load_vector");
  file.Open("w");
  s.WriteLoadVectors(&file, 6, Static());
  file.Close();
  const std::string bytes = dir.Read("load_vector");
  // Item 1, 4 x (ID, flag), resistance (4 + 32) and inductance (4 + 80) of the four
  // sources, then the circuit's block.
  const size_t head = 4 + 32 + (4 + 32) + (4 + 80);
  ASSERT_EQ(bytes.size(), head + 2 * (4 + 24) + 2 * (4 + 48));
  const size_t offsets[4] = {head, head + 28, head + 56, head + 108};
  const int counts[4] = {3, 3, 6, 6};
  const VX_DenseSymmetricMatrix<double>* matrices[4] = {
      s.circuit->seriesResistance.get(), s.circuit->seriesInductance.get(),
      s.circuit->supplyResistance.get(), s.circuit->supplyInductance.get()};
  for (int k = 0; k < 4; ++k) {
    int32_t count = 0;
    std::memcpy(&count, bytes.data() + offsets[k], 4);
    EXPECT_EQ(count, counts[k]);
    EXPECT_EQ(std::memcmp(bytes.data() + offsets[k] + 4, matrices[k]->GetData(), 8 * count), 0);
  }

  VX_FieldSources& read =
      ReadBlock("CIRCUIT\n2 3 0 2 2 0\n2 4\n1 1 0\n1 0 2\n1 0 0 0.0\n2 1 0 0.0\n3 1 0 0.0\nEND\n");
  file.Open("r");
  read.ReadLoadVectors(&file, Static());
  file.Close();
  EXPECT_EQ(packed(*read.circuit->seriesInductance), packed(*s.circuit->seriesInductance));
  EXPECT_EQ(packed(*read.circuit->supplyResistance), packed(*s.circuit->supplyResistance));
  EXPECT_EQ(packed(*read.circuit->supplyInductance), packed(*s.circuit->supplyInductance));

  // A circuit of 3 supplies reads counts of 6 for its supply matrices: 2 supplies refuse.
  VX_FieldSources& other =
      ReadBlock("CIRCUIT\n2 2 0 2 2 0\n2 4\n1 1\n1 0\n1 0 0 0.0\n2 1 0 0.0\nEND\n");
  OpenErrorLog();
  file.Open("r");
  EXPECT_STOP(other.ReadLoadVectors(&file, Static()), 1, "load_vector is incorrect");
  file.Close();
  EXPECT_EQ(ErrorLog(), "**** File load_vector is incorrect. Job is stopped.. *******\n");
}

// Static currents: the voltage-driven supplies follow R_ps, the current-driven ones their
// functions; the right-hand side is sum I_j b_j and the supply lines show I and V.
TEST_F(CircuitTest, StaticCurrentsFollowOhmsLaw) {
  VX_FieldSources& s = ReadBlock("CIRCUIT\n2 2 0 2 2 1\n2 4\n1 0 0 0.0\n2 1 0 0.0\nEND\n");
  Open("");
  s.MakeLoadVectors(nullptr, nullptr, Static());
  VX_Circuit& c = *s.circuit;
  (*c.supplyResistance)(0, 1) = 2.0;
  (*c.supplyResistance)(1, 1) = 5.0;
  const auto current = constant(10.0), voltage = constant(100.0);
  c.supplies[0]->timeEvolution = current.get();
  c.supplies[1]->timeEvolution = voltage.get();
  FullVector load;
  calculate_load_vector(s, 0.0, *load.vector);
  EXPECT_DOUBLE_EQ(c.supplies[1]->current.real(), 16.0);
  EXPECT_DOUBLE_EQ(c.supplies[0]->current.real(), 10.0);
  // Sources 1 is outside the circuit at amplitude 1 (no time function); 2 and 4 carry
  // 10 and 16 A.
  EXPECT_DOUBLE_EQ(load[0], 1.0);
  EXPECT_DOUBLE_EQ(load[1], 20.0);
  EXPECT_DOUBLE_EQ(load[2], 48.0);

  // At an output time the series take their currents and the supplies their voltages.
  FullVector solution;
  solution.vector->Own()->GetBlock(0)->At(2) = 0.5;
  solution.vector->SetAccumulated(true);
  c.SetCurrents(0.0, s, solution.vector.get(), nullptr, true, nullptr);
  EXPECT_DOUBLE_EQ(s.Source(3)->amplitude, 16.0);
  EXPECT_DOUBLE_EQ(s.Source(3)->circuit->fluxLinkage, 1.5);
  EXPECT_DOUBLE_EQ(s.Source(0)->amplitude, 1.0);
  const std::string table = vxtest::printed([&](FILE* f) { s.Print(f); });
  const std::string lines =
      std::string(
          "***  Power Sources   ***************************************************\n"
          "       ID No.         Current            Voltage  \n") +
      "       " + "    1" + "       " + "  1.00000e+01" + "      " + "  0.00000e+00\n" + "       " +
      "    2" + "       " + "  1.60000e+01" + "      " + "  1.00000e+02\n\n\n";
  EXPECT_NE(table.find(lines), std::string::npos) << table;

  // Without voltage-driven supplies nothing is inverted: a zero R_ps is no error.
  VX_FieldSources& given = ReadBlock("CIRCUIT\n1 1 0 2 2 1\n2\n1 0 0 0.0\nEND\n");
  Open("");
  given.MakeLoadVectors(nullptr, nullptr, Static());
  given.circuit->supplies[0]->timeEvolution = current.get();
  given.circuit->CurrentInStaticCase(0.0);
  EXPECT_DOUBLE_EQ(given.circuit->supplies[0]->current.real(), 10.0);

  // Two voltage-driven supplies with a singular R_ps stop naming them.
  VX_FieldSources& singular = ReadBlock("CIRCUIT\n2 2 0 2 2 1\n2 4\n3 1 0 0.0\n4 1 0 0.0\nEND\n");
  Open("");
  singular.MakeLoadVectors(nullptr, nullptr, Static());
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j <= i; ++j) (*singular.circuit->supplyResistance)(i, j) = 2.0;
  }
  EXPECT_STOP(singular.circuit->CurrentInStaticCase(0.0), 1,
              "The resistance matrix of the voltage-driven power supplies #3, #4 is singular");
}

// The right-hand sides of current-driven supplies in AC and transient steps: an AC
// supply of amplitude 2 and phase pi/2 adds 2j b_j; a constant current I adds
// theta I b_j + (1 - theta) I b_j = I b_j; a supply without a function adds nothing.
TEST_F(CircuitTest, CurrentDrivenSuppliesInAcAndTransientRightHandSides) {
  SourceAnalysis transient;
  transient.release = 9.0;
  VX_FieldSources& s =
      ReadBlock("CIRCUIT\n2 2 0 2 2 0\n2 4\n1 0\n1 1\n1 0 1 0.0\n2 0 0 0.0\nEND\n", transient);
  Open("");
  s.MakeLoadVectors(nullptr, nullptr, transient);
  VX_Circuit& c = *s.circuit;
  const auto current = constant(4.0);
  current->OPTION = 2;
  current->phasor = {2.0, 100.0, 1.5707963267948966};
  c.supplies[0]->timeEvolution = current.get();

  VX_DomainVectorProfile profile(1);
  auto* blocks = new VX_BlockVectorProfile();
  blocks->AppendBlock(unknowns);
  profile.SetOwnProfile(blocks);
  VX_DomainVectors<std::complex<double>> ac(&profile);
  ac.Zero();
  c.AddAC_RHS(ac, 100.0);
  // b_1 = b_2 + b_4: 2 at unknown 1, 3 at unknown 2.
  EXPECT_NEAR(ac.Own()->GetBlock(0)->Get(1).real(), 0.0, 1e-15);
  EXPECT_NEAR(ac.Own()->GetBlock(0)->Get(1).imag(), 4.0, 1e-15);
  EXPECT_NEAR(ac.Own()->GetBlock(0)->Get(2).imag(), 6.0, 1e-15);
  EXPECT_EQ(c.supplies[1]->current, std::complex<double>(0.0, 0.0));

  FullVector step, previous;
  previous.vector->SetAccumulated(true);
  c.AddNewStepRHS(*step.vector, 1.0, 0.1, 2.0 / 3.0, 0.5);
  c.AddPreviousStepRHS(*step.vector, *previous.vector, 0.9, 0.1, 2.0 / 3.0, 0.5, false);
  EXPECT_NEAR(step[1], 4.0 * 2.0, 1e-14);
  EXPECT_NEAR(step[2], 4.0 * 3.0, 1e-14);
  EXPECT_EQ(step[0], 0.0);
}

}  // namespace
