/*
 * Checks the NETWORK block from its cards to its solved element currents. A test writes card text,
 * the fixture's Read turns it into a network together with its time functions, MakeStructure picks
 * the independent elements that close loops, and Solve finds the currents; Solve needs the
 * structure, so that order is fixed. Fixed examples pin down parsing, messages and printed output,
 * while random networks are held against both of Kirchhoff's laws and a separate nodal analysis.
 * The time functions sit in one global object shared by the tests, which is why the fixture resets
 * it around them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "TimeEvolutionsReset.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "source/circuit/VX_Network.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

// The NETWORK block, the loop structure of the network and its static solution.
namespace {

// Owns the source container that the networks under test hang on. Read and Solved return
// references reached through that container, and the next Read replaces it, so a test must finish
// with one network before it asks for another.
class NetworkTest : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    vxtest::reset_time_evolutions();
    CardFileTest::TearDown();
  }
  // Reads a SOURCE block of a source with SERIES_NO 7 and the network of the cards
  // (up to the network's END), then the time functions given.
  VX_Network& Read(const std::string& cards,
                   const std::string& functions = "1\n1 0\n1 0 0 0 0 0 0\n0 0\n",
                   SourceAnalysis settings = SourceAnalysis{}) {
    // A new container and cleared time functions let one test read many blocks in turn without
    // elements or TIME_IDs left from the block before, even when that block stopped half read.
    sources = std::make_unique<VX_FieldSources>();
    vxtest::reset_time_evolutions();
    // Source index 0 with SERIES_NO 7 is in place before the cards are read, so that a FEM card
    // ending in 7 has a field source to be tied to.
    sources->Add(std::make_unique<VX_FieldSource>(elmcur_source))->ID = 7;
    // SOURCE is card 1 and NETWORK card 2, so the first card handed in is card No.3, the number
    // the expected messages use. The first END closes the network and the second the SOURCE block;
    // the time functions follow in the same file.
    VX_TextFile* file = Open("SOURCE\nNETWORK 0\n" + cards + "END\nEND\n" + functions);
    ReadSources(file, settings);
    time_evolutions.Read(file, TimeFunctionContext{});
    // The TIME_IDs of the sources can be bound only now, because their functions stand after the
    // SOURCE block and have just been read.
    sources->BindTimeEvolutions();
    VX_CHECK(sources->network);
    return *sources->network;
  }
  // Reads, builds the structure and solves at t = 0.
  VX_Network& Solved(const std::string& cards, const std::string& functions) {
    VX_Network& network = Read(cards, functions);
    // The null output skips the printed structure; the loops are still built, and Solve works on
    // them.
    network.MakeStructure(nullptr);
    network.Solve(0.0, *sources);
    return network;
  }

  // Reads a SOURCE block with settings; the NETWORK card writes the fixture's scaling.
  void ReadSources(VX_TextFile* input, SourceAnalysis settings) {
    // The settings arrive as a copy, so setting the pointer leaves the caller's object alone; it
    // points to a fixture member, which lives as long as the test.
    settings.sourceScaling = &scaling;
    sources->Read(input, settings);
  }

  // Holds what the NETWORK card gives as region factor: 1.0 after NETWORK 0 and 2.5 after NETWORK
  // 2.5.
  VX_SourceScaling scaling;
  std::unique_ptr<VX_FieldSources> sources;
};

// Time functions of constant values, TIME_ID 1, 2, ... in order (a block holds at least
// one).
std::string constants(std::vector<double> values) {
  if (values.empty()) values.push_back(0.0);
  std::ostringstream text;
  // Seventeen significant digits bring a double back unchanged from its text, so the solver and
  // the reference calculation start from the same numbers.
  text.precision(17);
  text << values.size() << "\n";
  for (size_t k = 0; k < values.size(); ++k) {
    // For constants({3.0}) the text is "1", "1 0", "3 0 0 0 0 0 0", "0 0": the count, then for
    // TIME_ID 1 its head card, the value with six zeros, and a closing pair.
    text << k + 1 << " 0\n" << values[k] << " 0 0 0 0 0 0\n0 0\n";
  }
  return text.str();
}

// The coefficient of the element in the loop of k (0 when not in it).
int loop_coefficient(const NetworkElement& e, const NetworkElement* k) {
  // Loops are told apart by the address of their independent element, so k must come from the same
  // network as e.
  for (const NetworkLoopEntry& entry : e.loops) {
    if (entry.independent == k) return entry.coefficient;
  }
  return 0;
}

// Six cards give four elements, since M and TR go to lists of their own. The elements join nodes
// 1, 2 and 3, each met more than once, hence a node count of 3.
TEST_F(NetworkTest, CardsAreReadInAnyCaseAndNodesCountedOnce) {
  VX_Network& network =
      Read("r 1 1 2 5\nVps 2 2 3 1\nfem 3 3 1 7\nl 4 1 3 1e-3\nM 5 1 4 0.1\ntr 6 2 4 0.2\n");
  EXPECT_EQ(network.nodeCount, 3);
  ASSERT_EQ(network.elements.size(), 4u);
  const int types[] = {network_resistor, network_vps, network_fem, network_inductor};
  for (size_t k = 0; k < 4; ++k) {
    EXPECT_EQ(network.elements[k]->type, types[k]);
    // The number of an element is its zero-based place among the elements and is independent of
    // the ID on its card: the resistor with ID 1 has number 0.
    EXPECT_EQ(network.elements[k]->number, static_cast<int>(k));
  }
  EXPECT_EQ(network.elements[2]->source, sources->Source(0));
  EXPECT_TRUE(sources->Source(0)->inCircuit);
  ASSERT_EQ(network.mutuals.size(), 1u);
  // The card M 5 1 4 names elements by ID; its second one, ID 4, is the inductor at index 3.
  EXPECT_EQ(network.mutuals[0].second, network.elements[3].get());
  ASSERT_EQ(network.transformers.size(), 1u);
  EXPECT_FALSE(network.nonlinear);
  // The value 1e30 stands for "no SETV given"; a real 0 V could not be told from a missing one
  // otherwise.
  EXPECT_EQ(network.elements[0]->initialVoltage, 1e30);
  EXPECT_EQ(scaling.region_factor, 1.0);
  // The check listing repeats a card as it was typed, under the title of its kind, so the
  // lower-case "fem" survives.
  const std::string check = Check();
  EXPECT_NE(check.find("*FEM * ID * NODE1 * NODE2 * SERIED_ID *\nfem 3 3 1 7\n"),
            std::string::npos);
  EXPECT_NE(check.find("*END *\nEND\n"), std::string::npos);
}

// Each case is one block that must stop. Card numbers count from SOURCE as 1: in the case with
// TABLE before TAB, the table takes cards 3 to 6 and the TAB whose TABLE_ID does not match is card
// No.7.
TEST_F(NetworkTest, BadCardsStop) {
  const struct {
    const char* cards;
    const char* message;
  } cases[] = {
      {"R 1 2 2 5\n", "Error in card No.3[^\n]*\n[^\n]*\n NODE2 2: allowed a node number of 1 or "
                       "more other than NODE1"},
      {"R 0 1 2 5\n", "Error in card No.3[^\n]*\n[^\n]*\n ID 0: allowed 1 or more"},
      {"R 1 1 2 -1\n", "Error in card No.3"},
      {"VPS 1 1 2 -1\n", "Error in card No.3"},
      {"D1 1 1 2 -0.1 1\n", "Error in card No.3"},
      {"D2 1 1 2 0.025 0\n", "Error in card No.3"},
      {"FEM 1 1 2 0\n", "Error in card No.3"},
      {"SWITCH 1 1 2 2 1\n1 0 0 0\n0 1\n", "Error in card No.3"},
      {"SWITCH 1 1 2 0 1\n2 0 0 0\n0 1\n1 2\n", "Error in card No.6"},
      {"SWITCH 1 1 2 0 1\n1 0 1 0\n0 1\n",
       "Error in card No.4[^\n]*\n[^\n]*\n PHASE_OP 1: allowed 0, or 1 \\(phase angles"},
      {"TABLE 1\n1 1\n0 0\n", "Error in card No.4"},
      {"TAB 1 1 2 1\nTABLE 1\n1 2\n0 0\n1 1\n", "Error in card No.3"},
      {"TABLE 1\n2 2\n0 0\n1 1\nTAB 1 1 2 1\n", "Error in card No.7"},
      {"R 1 1 2 1\nR 2 2 1 1\nM 3 1 1 0.1\n",
       "Error in card No.5[^\n]*\n[^\n]*\n NODE2 1: allowed an element ID of 1 or more other"},
      {"EQ 1 1 2\nf(I) = -5*I;;\nR 0 1 2 1\n", "Error in card No.6"},
      {"SETV 2 1.0\nR 2 1 2 1\n", "Network element ID=2 cannot be found. Job is stopped.\n"},
      {"R 1 1 2 1\nM 3 1 9 0.1\n", "Network element ID=9 cannot be found"},
      {"VPS 1 1 2 0\nSETV 1 1.0\n", "Voltage cannot be assigned to network element ID=1.\n"},
      {"R 1 1 2 1\nSETI 1 1.0\n", "Current cannot be assigned to network element ID=1.\n"},
      {"FEM 1 1 2 9\n",
       "Field source data series_no 9 is not found \\(the field source ID of FEM 1, Line 3 of file "
       "input, .*: FEM 1 1 2 9\\): no source card of the SOURCE block has this SERIES_NO\\.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    // The message is matched as a pattern, which is why parentheses and full stops are escaped in
    // the longer cases, and [^\n]* steps over the echoed card.
    EXPECT_STOP(Read(c.cards), 1, c.message);
  }
  // A block without its END.
  sources = std::make_unique<VX_FieldSources>();
  // ReadSources is called directly here because Read would add the missing END itself.
  EXPECT_STOP(ReadSources(Open("SOURCE\nNETWORK 0\nR 1 1 2 1\n"), SourceAnalysis{}), 1,
              "^input is insufficient.\n File input ends at line 3 before the card \"\\* NETWORK "
              "element card or END \\*\"\\.\n$");
  // The TAB with no table before it names its TABLE_ID.
  EXPECT_STOP(Read("TAB 1 1 2 4\n"), 1, "");
  // The empty pattern above accepts whatever the stop prints, so the reason is looked up in the
  // check listing instead.
  EXPECT_NE(Check().find("no TABLE card before it defines TABLE_ID 4"), std::string::npos);
  sources = std::make_unique<VX_FieldSources>();
  EXPECT_STOP(ReadSources(Open("SOURCE\nNETWORK -1\nEND\nEND\n"), SourceAnalysis{}), 1,
              "Error in card No.2");
}

TEST_F(NetworkTest, RegionFactorInitialValuesSwitchTimingAndTables) {
  sources = std::make_unique<VX_FieldSources>();
  ReadSources(Open("SOURCE\nNETWORK 2.5\nEND\nEND\n"), SourceAnalysis{});
  EXPECT_EQ(scaling.region_factor, 2.5);

  VX_Network& network = Read(
      "SWITCH 1 1 2 0.1 1e6\n1 0.02 1 0\n0 180\n"
      "VPS 2 2 3 1\nSETI 2 0.5\nC 3 3 1 1e-6\nSETV 3 4.0\n"
      "TABLE 2\n1 2\n0 0\n1 1\n2 3\n-1 1\n0 0\n1 -2\nTAB 4 1 3 2\n");
  // The switch's timing card has period 0.02 s and PHASE_OP 1, so the pair "0 180" is in degrees:
  // on at 0 s, off at 180/360 * 0.02 = 0.01 s. A period of 0 with phase angles is refused in
  // BadCardsStop.
  const NetworkSwitchTiming& timing = *network.elements[0]->timing;
  ASSERT_EQ(timing.onTimes.size(), 1u);
  EXPECT_EQ(timing.onTimes[0], 0.0);
  EXPECT_DOUBLE_EQ(timing.offTimes[0], 0.01);
  EXPECT_EQ(timing.timeIdGiven, 0);
  const NetworkElement& vps = *network.elements[1];
  EXPECT_EQ(vps.current, 0.5);
  // SETI leaves a flag as well as the current, and the flag is what distinguishes a given initial
  // current from the plain value.
  EXPECT_TRUE(vps.flags & network_initial_current);
  EXPECT_EQ(network.elements[2]->initialVoltage, 4.0);
  EXPECT_TRUE(network.nonlinear);
  // The TAB takes table 2: -1 -> 1, 0 -> 0, 1 -> -2.
  double V = 0.0, dVdI = 0.0;
  // A current of 0.5 lies halfway between the points (0, 0) and (1, -2) of the table, so the
  // voltage is -1 and the slope -2.
  network.elements[3]->nonlinear->Characteristic(0.5, V, dVdI);
  EXPECT_DOUBLE_EQ(V, -1.0);
  EXPECT_DOUBLE_EQ(dVdI, -2.0);
}

TEST_F(NetworkTest, MisspeltWordsAndUnsolvedKindsAreWarnedOf) {
  // The error log has to be open before the cards are read, as the warnings are written during the
  // reading.
  OpenErrorLog();
  Read("R 1 1 2 1\nRR 2 1 2 1\nC 3 1 2 1e-6\nL 4 1 2 1\nL 5 1 2 1\nM 6 4 5 0.1\n");
  const std::string errors = ErrorLog();
  const std::string check = Check();
  const std::string named =
      "card No.4 of file input in the NETWORK block begins with \"RR\", which is no network "
      "card: the card is skipped.";
  EXPECT_NE(errors.find(named), std::string::npos);
  EXPECT_NE(check.find(named), std::string::npos);
  // The capacitor, the two inductors and the mutual inductance are accepted but warned of. Finding
  // the same place from the front and from the back proves that the two L cards share one warning.
  for (const char* kind : {"capacitors (C)", "inductors (L)", "mutual inductances (M)"}) {
    const std::string warning = std::string("NETWORK holds ") + kind;
    EXPECT_NE(errors.find(warning), std::string::npos) << kind;
    EXPECT_EQ(check.find(warning), check.rfind(warning)) << "one warning per kind: " << kind;
  }
  // The cards hold neither a switch nor a transformer, so a warning about them would mean that the
  // kinds are not looked at one by one.
  EXPECT_EQ(errors.find("switches"), std::string::npos);
  EXPECT_EQ(errors.find("transformers"), std::string::npos);
}

TEST_F(NetworkTest, AnalysesThatDoNotSolveTheNetworkRefuseIt) {
  for (const bool ac : {true, false}) {
    SourceAnalysis settings;
    settings.ac = ac;
    settings.transient = !ac;
    // The time functions can be left empty because the stop comes at the NETWORK card itself,
    // before they are reached.
    EXPECT_STOP(Read("R 1 1 2 1\n", "", settings), 1,
                std::string("NETWORK \\(card No.2 of file input\\): the ") +
                    (ac ? "AC" : "transient") + " analysis does not solve a network");
  }
}

TEST(NetworkCharacteristics, DiodesFollowTheirLaws) {
  NonlinearNetworkElement d1(NonlinearNetworkElement::two_slope);
  d1.p1 = 0.1;
  d1.p2 = 1e6;
  double V = 0.0, dVdI = 0.0;
  d1.Characteristic(2.0, V, dVdI);
  EXPECT_DOUBLE_EQ(V, -0.2);
  EXPECT_EQ(dVdI, -0.1);
  d1.Characteristic(-2.0, V, dVdI);
  EXPECT_DOUBLE_EQ(V, 2e6);
  EXPECT_EQ(dVdI, -1e6);

  // This diode follows V = -p1 ln((I + p2) / p2), whose slope is -p1 / (I + p2), that is -p1 / p2
  // at zero current.
  NonlinearNetworkElement d2(NonlinearNetworkElement::diode);
  d2.p1 = 0.025;
  d2.p2 = 1e-12;
  d2.Characteristic(0.0, V, dVdI);
  EXPECT_EQ(V, 0.0);
  EXPECT_DOUBLE_EQ(dVdI, -0.025 / 1e-12);
  d2.Characteristic(1e-3, V, dVdI);
  EXPECT_DOUBLE_EQ(V, -0.025 * std::log((1e-3 + 1e-12) / 1e-12));
  // Below -0.99e-12 a straight line of slope -0.025/1e-14, continuous at the bend.
  const double c = -0.99e-12;
  double Vc = 0.0;
  // At the bend I + 1e-12 is 1e-14, which gives the slope -0.025/1e-14 and the logarithm of 0.01.
  // The factor 1 + 1e-9 moves the current just to the far side, so it is the straight line that is
  // evaluated.
  d2.Characteristic(c * (1 + 1e-9), Vc, dVdI);
  EXPECT_NEAR(dVdI, -0.025 / 1e-14, 1e-3 * 0.025 / 1e-14);
  double V1 = 0.0, V2 = 0.0, s1 = 0.0, s2 = 0.0;
  // Both currents lie below -1e-12, where the logarithm has no value. Equal slopes that also match
  // the difference quotient show that V and dVdI belong to the same line.
  d2.Characteristic(-2e-12, V1, s1);
  d2.Characteristic(-3e-12, V2, s2);
  EXPECT_EQ(s1, s2);
  EXPECT_NEAR((V2 - V1) / -1e-12, s1, 1e-6 * std::fabs(s1));
  EXPECT_NEAR(Vc, -0.025 * std::log(0.01), 1e-6);
}

TEST_F(NetworkTest, ASourceAndAResistorMakeOneLoopPrintedByteForByte) {
  VX_Network& network = Read("VPS 1 1 2 1\nR 2 2 1 5\n", constants({10.0}));
  // The source goes into the tree and resistor 2 closes the only loop. The card directions 1 to 2
  // and 2 to 1 follow each other round that loop, so both coefficients in the printed table are 1.
  const std::string printed = vxtest::printed([&](FILE* out) { network.MakeStructure(out); });
  EXPECT_EQ(printed,
            "******* Network structure ********************************************************\n"
            "Number of independent elements = 1\n"
            "Independent elements \n"
            "          No.      ID \n"
            "           1       2 \n"
            "Node voltage dependences\n"
            "  Node ID: Element IDs\n"
            "        2;\n"
            "        1;    -1  \n"
            " Element dependences \n"
            "          1    2\n"
            "    2:    1    1\n"
            "**********************************************************************************\n");
  EXPECT_EQ(network.loopCount, 1);
  network.Solve(0.0, *sources);
  // 10 V across 5 ohm give 2 A. The sign is left open here, and the next check makes sure that
  // both elements carry the same current in the direction of their cards.
  EXPECT_DOUBLE_EQ(std::fabs(network.elements[0]->current), 2.0);
  EXPECT_DOUBLE_EQ(network.elements[1]->current, network.elements[0]->current);
}

TEST_F(NetworkTest, CurrentSourcesAndForcedSources) {
  // A CPS across a resistor: no loop current, the resistor carries the source's current
  // back.
  VX_Network& parallel = Solved("CPS 1 1 2 1\nR 2 1 2 4\n", constants({3.0}));
  // The loop of a current source has a known current: it counts among the independent elements, 1,
  // but not among the loops to be solved, 0.
  EXPECT_EQ(parallel.loopCount, 0);
  EXPECT_EQ(parallel.independentCount, 1);
  EXPECT_EQ(parallel.elements[0]->current, 3.0);
  EXPECT_EQ(parallel.elements[1]->current, -3.0);

  // Two parts joined only through a CPS.
  VX_Network& apart = Read("R 1 1 2 1\nR 2 3 4 1\nCPS 3 2 3 1\n", constants({1.0}));
  // Resistor 1 joins nodes 1 and 2, resistor 2 joins 3 and 4, and the source from 2 to 3 has no
  // way back. The stop is expected inside the printing call so that the text written before it is
  // captured too.
  const std::string output = vxtest::printed([&](FILE* out) {
    EXPECT_STOP(apart.MakeStructure(out), 1,
                "^-- The network element \\( ID=3 \\) does not close a loop. Job is stopped!\n$");
  });
  EXPECT_NE(output.find("does not close a loop"), std::string::npos);

  // A VPS with SETI leaves the tree to the resistor.
  VX_Network& forced = Solved("VPS 1 1 2 1\nR 2 2 1 5\nSETI 1 0.25\n", constants({10.0}));
  // SETI makes the VPS the independent element, where the same circuit without it picks the
  // resistor. The 0.25 is only a starting value: the solved current is still 10 / 5 = 2.
  ASSERT_EQ(forced.independent.size(), 1u);
  EXPECT_EQ(forced.independent[0]->ID, 1);
  EXPECT_EQ(forced.independent[0]->loopIndex, 0);
  EXPECT_DOUBLE_EQ(std::fabs(forced.elements[1]->current), 2.0);
}

// A random connected network of resistors, voltage and current sources: a spanning tree
// of resistors and voltage sources, then further elements. Voltage sources never close
// a loop among themselves, and current sources never join what the other elements do
// not, so the network has one solution.
struct RandomNetwork {
  struct Element {
    char kind;  // 'R', 'V', 'I'
    int node1, node2;
    // Ohm for a resistor, volt for a voltage source and ampere for a current source.
    double value;
  };
  int nodes = 0;
  std::vector<Element> elements;

  std::string Cards() const {
    std::ostringstream cards;
    cards.precision(17);
    int timeId = 0;
    for (size_t k = 0; k < elements.size(); ++k) {
      const Element& e = elements[k];
      const char* word = e.kind == 'R' ? "R" : e.kind == 'V' ? "VPS" : "CPS";
      cards << word << " " << k + 1 << " " << e.node1 << " " << e.node2 << " ";
      if (e.kind == 'R') {
        cards << e.value << "\n";
      } else {
        cards << ++timeId << "\n";
      }
    }
    return cards.str();
  }
  // Must visit the elements in the same order as Cards, because constants numbers its functions by
  // position.
  std::vector<double> SourceValues() const {
    std::vector<double> values;
    for (const Element& e : elements) {
      if (e.kind != 'R') values.push_back(e.value);
    }
    return values;
  }
};

RandomNetwork random_network(std::mt19937& random) {
  RandomNetwork n;
  n.nodes = std::uniform_int_distribution<int>(2, 12)(random);
  std::uniform_real_distribution<double> resistance(0.5, 20.0), value(-10.0, 10.0);
  // Of the six kinds drawn, 0 to 2 make a resistor, 3 and 4 a voltage source, and 5 a current
  // source, or a voltage source where current sources are not allowed.
  std::uniform_int_distribution<int> node(1, n.nodes), kind(0, 5);
  // Components of the voltage sources alone.
  std::vector<int> vpsRoot(static_cast<size_t>(n.nodes + 1));
  for (int i = 0; i <= n.nodes; ++i) vpsRoot[static_cast<size_t>(i)] = i;
  // Follows the parents up to the node that is its own parent; two nodes with the same root are
  // already joined through voltage sources.
  auto root = [&](int i) {
    while (vpsRoot[static_cast<size_t>(i)] != i) i = vpsRoot[static_cast<size_t>(i)];
    return i;
  };
  auto add = [&](int a, int b, bool currentSourceAllowed) {
    const int k = kind(random);
    char c = k < 3 ? 'R' : (k < 5 || !currentSourceAllowed) ? 'V' : 'I';
    // A voltage source inside one such component would close a loop of sources alone, whose
    // voltages could contradict each other; it becomes a resistor, which always has a solution.
    if (c == 'V' && root(a) == root(b)) c = 'R';
    if (c == 'V') vpsRoot[static_cast<size_t>(root(a))] = root(b);
    // Half of the elements are turned round, so both card directions occur; the components joined
    // above do not depend on the direction.
    if (random() % 2) std::swap(a, b);
    n.elements.push_back({c, a, b, c == 'R' ? resistance(random) : value(random)});
  };
  // Node i is tied to some lower node, which connects all nodes by the time the loop ends. No
  // current source is allowed here, so the tree stands without them.
  for (int i = 2; i <= n.nodes; ++i) {
    add(std::uniform_int_distribution<int>(1, i - 1)(random), i, false);
  }
  const int extra = std::uniform_int_distribution<int>(1, 2 * n.nodes)(random);
  for (int k = 0; k < extra; ++k) {
    const int a = node(random), b = node(random);
    if (a != b) add(a, b, true);
  }
  // Shuffling hides which elements formed the tree, so the structure has to be found from the
  // cards in arbitrary order.
  std::shuffle(n.elements.begin(), n.elements.end(), random);
  return n;
}

// The element currents by nodal analysis: node potentials (node 1 grounded) and the
// currents of the voltage sources, by Gaussian elimination with partial pivoting.
std::vector<double> nodal_currents(const RandomNetwork& n) {
  std::vector<int> vps;
  for (size_t k = 0; k < n.elements.size(); ++k) {
    if (n.elements[k].kind == 'V') vps.push_back(static_cast<int>(k));
  }
  // The unknowns are the potentials of nodes 2 and up, then one current per voltage source: 3
  // nodes and 1 source give 2 + 1 = 3. The extra last column holds the right-hand side.
  const int size = n.nodes - 1 + static_cast<int>(vps.size());
  std::vector<std::vector<double>> A(static_cast<size_t>(size),
                                     std::vector<double>(static_cast<size_t>(size) + 1, 0.0));
  auto phi = [](int node) { return node - 2; };  // -1 for the grounded node
  for (size_t k = 0; k < n.elements.size(); ++k) {
    const RandomNetwork::Element& e = n.elements[k];
    // The current leaves node1 and enters node2.
    for (int side = 0; side < 2; ++side) {
      const int row = phi(side == 0 ? e.node1 : e.node2);
      // The current balance of the grounded node follows from the balances of the others, so it
      // gets no row.
      if (row < 0) continue;
      const double sign = side == 0 ? 1.0 : -1.0;
      std::vector<double>& r = A[static_cast<size_t>(row)];
      if (e.kind == 'R') {
        if (phi(e.node1) >= 0) r[static_cast<size_t>(phi(e.node1))] += sign / e.value;
        if (phi(e.node2) >= 0) r[static_cast<size_t>(phi(e.node2))] -= sign / e.value;
      } else if (e.kind == 'I') {
        // A current source is known, so its current moves to the right-hand side, which turns its
        // sign.
        r[static_cast<size_t>(size)] -= sign * e.value;
      } else {
        const auto v = std::find(vps.begin(), vps.end(), static_cast<int>(k)) - vps.begin();
        r[static_cast<size_t>(n.nodes - 1 + v)] += sign;
      }
    }
  }
  // The row of a voltage source states that the potential of node2 minus that of node1 equals its
  // value; a grounded node drops out as zero.
  for (size_t v = 0; v < vps.size(); ++v) {
    const RandomNetwork::Element& e = n.elements[static_cast<size_t>(vps[v])];
    std::vector<double>& r = A[static_cast<size_t>(n.nodes - 1) + v];
    if (phi(e.node2) >= 0) r[static_cast<size_t>(phi(e.node2))] += 1.0;
    if (phi(e.node1) >= 0) r[static_cast<size_t>(phi(e.node1))] -= 1.0;
    r[static_cast<size_t>(size)] = e.value;
  }
  // Each column is cleared above and below its pivot, so no back substitution is needed and x is a
  // plain division. The pivot search is necessary: a source row has no entry in the column of its
  // own current.
  for (int c = 0; c < size; ++c) {
    int pivot = c;
    for (int r = c + 1; r < size; ++r) {
      if (std::fabs(A[static_cast<size_t>(r)][static_cast<size_t>(c)]) >
          std::fabs(A[static_cast<size_t>(pivot)][static_cast<size_t>(c)]))
        pivot = r;
    }
    std::swap(A[static_cast<size_t>(c)], A[static_cast<size_t>(pivot)]);
    for (int r = 0; r < size; ++r) {
      if (r == c) continue;
      const double f = A[static_cast<size_t>(r)][static_cast<size_t>(c)] /
                       A[static_cast<size_t>(c)][static_cast<size_t>(c)];
      for (int j = c; j <= size; ++j)
        A[static_cast<size_t>(r)][static_cast<size_t>(j)] -=
            f * A[static_cast<size_t>(c)][static_cast<size_t>(j)];
    }
  }
  auto x = [&](int i) {
    return A[static_cast<size_t>(i)][static_cast<size_t>(size)] /
           A[static_cast<size_t>(i)][static_cast<size_t>(i)];
  };
  std::vector<double> currents;
  for (size_t k = 0; k < n.elements.size(); ++k) {
    const RandomNetwork::Element& e = n.elements[k];
    if (e.kind == 'R') {
      const double a = phi(e.node1) >= 0 ? x(phi(e.node1)) : 0.0;
      const double b = phi(e.node2) >= 0 ? x(phi(e.node2)) : 0.0;
      currents.push_back((a - b) / e.value);
    } else if (e.kind == 'I') {
      currents.push_back(e.value);
    } else {
      const auto v = std::find(vps.begin(), vps.end(), static_cast<int>(k)) - vps.begin();
      currents.push_back(x(n.nodes - 1 + static_cast<int>(v)));
    }
  }
  return currents;
}

TEST_F(NetworkTest, KirchhoffsLawsHoldOnRandomNetworks) {
  // The fixed seed repeats the same draws on every run, and the trace below prints the cards of a
  // failing network.
  std::mt19937 random(20261215);
  for (int trial = 0; trial < 40; ++trial) {
    const RandomNetwork n = random_network(random);
    SCOPED_TRACE(n.Cards());
    VX_Network& network = Solved(n.Cards(), constants(n.SourceValues()));
    const auto& elements = network.elements;
    // The loops below use one index for both lists, so a difference in length must end the test
    // here.
    ASSERT_EQ(elements.size(), n.elements.size());
    double largest = 0.0;
    for (const auto& e : elements) largest = std::max(largest, std::fabs(e->current));

    // The current law at every node.
    std::map<int, double> net;
    for (const auto& e : elements) {
      net[e->node1->ID] += e->current;
      net[e->node2->ID] -= e->current;
    }
    for (const auto& node : net) EXPECT_NEAR(node.second, 0.0, 1e-12 * largest) << node.first;

    // The voltage law around every loop, with the element voltages of the currents
    // found (source sense: a resistor -R I, a VPS its value); a CPS takes the voltage
    // that closes its loop.
    std::vector<double> voltage(elements.size(), 0.0);
    for (size_t k = 0; k < elements.size(); ++k) {
      const RandomNetwork::Element& card = n.elements[k];
      voltage[k] = card.kind == 'R'   ? -card.value * elements[k]->current
                   : card.kind == 'V' ? card.value
                                      : 0.0;
    }
    double power = 0.0, heat = 0.0, scale = 0.0;
    for (const NetworkElement* k : network.independent) {
      double sum = 0.0, magnitude = 0.0;
      for (size_t e = 0; e < elements.size(); ++e) {
        // The coefficient carries the direction of the element relative to the loop, so voltages
        // against the loop are subtracted.
        const int T = loop_coefficient(*elements[e], k);
        sum += T * voltage[e];
        magnitude += std::fabs(voltage[e]);
      }
      if (k->type == network_cps) {
        // The source must supply what the rest of its loop lacks. For 3 A into 4 ohm the sum is
        // -12 V, so the source delivers 36 W, the same as the heat 4 * 3 * 3.
        power += -sum * k->current;  // its own voltage is 0 in the sum
        scale += std::fabs(sum * k->current);
      } else {
        EXPECT_NEAR(sum, 0.0, 1e-12 * magnitude) << "loop of " << k->ID;
      }
    }
    for (size_t e = 0; e < elements.size(); ++e) {
      const RandomNetwork::Element& card = n.elements[e];
      const double I = elements[e]->current;
      if (card.kind == 'R') heat += card.value * I * I;
      if (card.kind == 'V') power += card.value * I;
      if (card.kind == 'V') scale += std::fabs(card.value * I);
    }
    // Sources may feed one another and nearly cancel, so the tolerance follows the larger of the
    // heat and the summed magnitudes, not the net power.
    EXPECT_NEAR(power, heat, 1e-10 * std::max(heat, scale));

    const std::vector<double> nodal = nodal_currents(n);
    for (size_t e = 0; e < elements.size(); ++e) {
      EXPECT_NEAR(elements[e]->current, nodal[e], 1e-10 * largest) << "element " << e + 1;
    }
  }
}

TEST_F(NetworkTest, NonlinearElementsAreIteratedToTheirRoot) {
  // 1 V through 10 ohm and a diode: V0 ln(1 + I/I0) + R I = 1.
  VX_Network& diode = Solved("VPS 1 1 2 1\nR 2 2 3 10\nD2 3 3 1 0.025 1e-12\n", constants({1.0}));
  // The left side grows with the current, is 0 at 0 and above 1 at 0.1, so the root is bracketed.
  // Two hundred halvings shrink the bracket to the resolution of a double.
  double low = 0.0, high = 0.1;
  for (int k = 0; k < 200; ++k) {
    const double mid = 0.5 * (low + high);
    (0.025 * std::log1p(mid / 1e-12) + 10.0 * mid < 1.0 ? low : high) = mid;
  }
  EXPECT_NEAR(diode.elements[2]->current, low, 1e-9 * low);
  // Without a source the iteration ends at once with no current.
  EXPECT_EQ(Solved("VPS 1 1 2 1\nR 2 2 3 10\nD2 3 3 1 0.025 1e-12\n", constants({0.0}))
                .elements[2]
                ->current,
            0.0);

  // A user law of -5 I and a straight-line table act as a 5 ohm resistor.
  const std::string functions = constants({10.0});
  // The current is copied out within the same statement, because the next Solved replaces this
  // network. The value is 10 V over 2 + 5 ohm.
  const double resistor =
      Solved("VPS 1 1 2 1\nR 2 2 3 2\nR 3 3 1 5\n", functions).elements[2]->current;
  EXPECT_DOUBLE_EQ(resistor, 10.0 / 7.0);
  const double user =
      Solved("VPS 1 1 2 1\nR 2 2 3 2\nEQ 3 3 1\nf(I) = -5*I;;\n", functions).elements[2]->current;
  EXPECT_NEAR(user, resistor, 1e-12 * resistor);
  // The table runs from (-10, 50) to (10, -50), a slope of -5 that covers the solution at 10/7.
  const double table =
      Solved("VPS 1 1 2 1\nR 2 2 3 2\nTABLE 1\n4 2\n-10 50\n10 -50\nTAB 3 3 1 4\n", functions)
          .elements[2]
          ->current;
  EXPECT_NEAR(table, resistor, 1e-12 * resistor);
}

TEST_F(NetworkTest, ANetworkThatDoesNotConvergeStopsNamingTheTime) {
  // Newton's method on I^3 - 2 I + 2 = 0 from 0 jumps between 0 and 1 for ever.
  VX_Network& network =
      Read("VPS 1 1 2 1\nEQ 2 2 1\nf(I) = -(I*I*I - 2*I + 2);;\n", constants({0.0}));
  // The structure is built outside the expected stop, so only Solve can be the one that stops.
  // From 0 the value 2 and slope -2 lead to 1; there the value 1 and slope 1 lead back to 0.
  network.MakeStructure(nullptr);
  EXPECT_STOP(network.Solve(0.5, *sources), 1,
              "nonlinear network has not converged at time 0.5 s after 100 passes: the last "
              "correction of the loop currents is");
}

}  // namespace
