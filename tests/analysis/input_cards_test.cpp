#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

#include "AnalysisFixture.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/wiring/VX_Run.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "io/VX_File.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/solver/VX_SolverKind.h"
#include "mesh/core/VX_MeshSettings.h"
#include "support/CardErrorPattern.h"
#include "support/JobStop.h"
#include "support/TestRun.h"

namespace {

using vxtest::AnalysisInput;
using Card = AnalysisInput::Card;

// The analysis cards read with fake readers of the card blocks.
class InputCardTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    UseAnalysisServices(fakes);
  }
  void Read(const AnalysisInput& in) {
    fakes.blocks.clear();
    CreateFrom(in.Text());
    analysis->ReadInput(input.get());
  }
  // Reads the input with one card changed.
  void ReadWith(Card card, const std::string& line, AnalysisInput in = AnalysisInput()) {
    in[card] = line;
    Read(in);
  }
  // The input must stop with a card error on the data line of card.
  void ExpectCardError(const AnalysisInput& in, Card card) {
    SCOPED_TRACE(in.cards.at(card));
    EXPECT_STOP(Read(in), 1, "^Error in card No\\.");
    // The head line, the card's place and a reason end "check".
    EXPECT_TRUE(vxtest::contains_match(Check(), vxtest::card_error_pattern(in.Number(card)) + "$"))
        << in.cards.at(card) << "\n"
        << Check();
  }

  const cg_iteration& cg() const { return *cg_iteration_record; }
  const non_linear_iteration& newton() const { return *non_linear_iteration_record; }
  bool BlockRead(const std::string& block) const {
    return std::find(fakes.blocks.begin(), fakes.blocks.end(), block) != fakes.blocks.end();
  }

  vxtest::FakeAnalysisServices fakes;
};

const char* const transientKind = "0 0 0 1 0 0 0 0";
const char* const acKind = "0 0 1 0 0 0 0 0";

// No solver solves a non-symmetric system: the card that asks for one (MATRIX_ASYMMETRICITY
// 1, or STEADY_CURRENT 1 on the analysis-kind card) is refused, before the cards after it.
TEST_F(InputCardTest, EverySolverValueGivesTheDistributedSolverKind) {
  for (const char* solver : {"0", "1", "2", "3", "11"}) {
    SCOPED_TRACE(solver);
    AnalysisInput in;
    in[AnalysisInput::kSolver] = std::string("1.0e-8 1.2 1.5 100 ") + solver + " 0 0 0";
    Read(in);
    EXPECT_EQ(cg().solverKind, 14);
    EXPECT_EQ(cg().solver, 2);
    EXPECT_EQ(cg().solverFlag, 1);
    EXPECT_EQ(cg().newtonMode, 0);
    in[AnalysisInput::kGauge] = "0 0 0 0 0 1";
    EXPECT_STOP(Read(in), 1,
                "^Error in card No\\.6 in file input\n Line [0-9]+ of file input, card "
                "\"\\* TREE_GAUGE [^\n]*\": 0 0 0 0 0 1\n MATRIX_ASYMMETRICITY 1: the system "
                "matrix is not symmetric: no solver of this program solves it");
    EXPECT_NE(Check().find("MATRIX_ASYMMETRICITY 1: the system matrix is not symmetric"),
              std::string::npos);
  }
  AnalysisInput steady;
  steady[AnalysisInput::kKind] = "0 0 0 0 0 0 0 1";
  EXPECT_STOP(Read(steady), 1,
              "^Error in card No\\.4 in file input\n[^\n]*\n STEADY_CURRENT 1: the system "
              "matrix is not symmetric");
}

TEST_F(InputCardTest, SolverCardValues) {
  ReadWith(AnalysisInput::kSolver, "1e-6 -1.2 1.7 5 2 0.5 0.3 0.1");
  EXPECT_EQ(cg().tolerance, 1e-6);
  EXPECT_EQ(cg().accelerationFactor, 1.2);
  EXPECT_TRUE(cg().negativeAcceleration);
  EXPECT_EQ(cg().divFactor, 1.7);
  EXPECT_EQ(cg().divIterations, 5);
  // A static analysis integrates with theta 1 whatever the card says.
  EXPECT_EQ(Settings().analysis.theta.theta, 1.0);
  EXPECT_EQ(Settings().analysis.theta.theta_network, 0.3);

  ReadWith(AnalysisInput::kSolver, "1e-6 0 1.7 5 2 0 0 0");
  EXPECT_EQ(cg().accelerationFactor, 1.0);
  EXPECT_FALSE(cg().negativeAcceleration);
  EXPECT_EQ(Settings().analysis.theta.theta_network, 0.5);

  ReadWith(AnalysisInput::kSolver, "1e-6 1.3 1.7 5 2 0.5 0 0");
  EXPECT_EQ(cg().accelerationFactor, 1.3);
  EXPECT_FALSE(cg().negativeAcceleration);

  AnalysisInput transient;
  transient[AnalysisInput::kKind] = transientKind;
  ReadWith(AnalysisInput::kSolver, "1e-6 1 1.7 5 2 0 0 0", transient);
  EXPECT_DOUBLE_EQ(Settings().analysis.theta.theta, 2.0 / 3.0);
  ReadWith(AnalysisInput::kSolver, "1e-6 1 1.7 5 2 0.6 0 0", transient);
  EXPECT_EQ(Settings().analysis.theta.theta, 0.6);
}

TEST_F(InputCardTest, NewtonCardValues) {
  ReadWith(AnalysisInput::kNewton, "1e-3 0.7 30 1 0 -0.2 1 1");
  EXPECT_EQ(newton().convergence, 1e-3);
  EXPECT_EQ(newton().relaxation, 0.7);
  EXPECT_EQ(newton().maxIterations, 30);
  EXPECT_EQ(newton().initOption, 1);
  EXPECT_EQ(newton().checkB, 0.2);
  EXPECT_EQ(newton().checkBStop, 1);
  EXPECT_EQ(newton().deltaA, 1);
  EXPECT_EQ(newton().extraSwitch, 1);
  // ICCG_CONV / NON_LINERAR_CONV when ICCG_CONV_RATIO is 0.
  AnalysisInput in;
  in[AnalysisInput::kSolver] = "1e-6 1 1.5 100 2 0 0 0";
  ReadWith(AnalysisInput::kNewton, "1e-3 0.7 30 0 0 0.2 0 0", in);
  EXPECT_DOUBLE_EQ(newton().convRatio, 1e-3);
  EXPECT_EQ(newton().checkB, 0.2);
  EXPECT_EQ(newton().checkBStop, 0);
  ReadWith(AnalysisInput::kNewton, "1e-3 0.7 30 0 0.05 0 0 0");
  EXPECT_EQ(newton().convRatio, 0.05);
  // The line search relaxes by 1.
  in[AnalysisInput::kGauge] = "0 0 0 0 1 0";
  ReadWith(AnalysisInput::kNewton, "1e-3 0.7 30 0 0 0 0 0", in);
  EXPECT_EQ(newton().lineSearch, 1);
  EXPECT_EQ(newton().relaxation, 1.0);
}

TEST_F(InputCardTest, GaugeAndElementOrderCards) {
  AnalysisInput in;
  in[AnalysisInput::kGauge] = "4 2 -1 -1 0 0";
  in[AnalysisInput::kOrder] = "0 2 1 1 1 1 0";
  Read(in);
  EXPECT_EQ(Settings().analysis.analysis.tree_gauge, 4);
  EXPECT_EQ(Settings().analysis.analysis.regularization_on, 1);
  EXPECT_EQ(Settings().analysis.analysis.regularization_second, 1);
  EXPECT_EQ(cg().renumbering, 0);
  EXPECT_EQ(cg().scaling, 0);
  EXPECT_EQ(Settings().mesh.nodeOrder, 1);
  EXPECT_EQ(Settings().element.edge_order, 2);
  EXPECT_EQ(Settings().element.modified_metric, 1);
  EXPECT_EQ(Settings().mesh.quadTri, 1);
  EXPECT_EQ(Settings().analysis.analysis.calc_ind, 1);
  EXPECT_EQ(Settings().analysis.analysis.thin_elem, 1.0);

  for (const auto& [value, parts] : {std::pair{"-1", 1}, {"0", 1}, {"3", 3}}) {
    ReadWith(AnalysisInput::kOrder, std::string("1 1 0 0 0 0 ") + value);
    EXPECT_EQ(Settings().analysis.analysis.parallel_no, parts) << value;
  }
  EXPECT_EQ(cg().renumbering, 1);
  EXPECT_EQ(cg().scaling, 1);
  EXPECT_EQ(Settings().analysis.analysis.regularization_on, 0);
}

TEST_F(InputCardTest, ThePotentialValueSetsTheFormulationPerAnalysisKind) {
  struct Case {
    const char* kind;
    int potential;
    int edgeOnly, totalReduced, reducedEverywhere;
  };
  const Case cases[] = {
      {"1 0 0 0 0 0 0 0", 0, 1, 0, 0}, {"1 0 0 0 0 0 0 0", 1, 1, 1, 0},
      {"1 0 0 0 0 0 0 0", 2, 1, 0, 0}, {transientKind, 2, 0, 0, 0},
      {acKind, 2, 0, 0, 0},            {"1 0 0 0 0 0 0 0", 3, 0, 1, 0},
      {"1 0 0 0 0 0 0 0", 4, 0, 0, 1},
  };
  for (const Case& c : cases) {
    Settings().mesh.totalReducedOption = 0;
    AnalysisInput in;
    in[AnalysisInput::kKind] = c.kind;
    in[AnalysisInput::kPotential] = std::to_string(c.potential) + " 1 1 0 2";
    Read(in);
    EXPECT_EQ(Settings().potential.edge_only_option, c.edgeOnly) << c.kind << " " << c.potential;
    EXPECT_EQ(Settings().mesh.totalReducedOption, c.totalReduced) << c.potential;
    EXPECT_EQ(Settings().analysis.analysis.reduced_everywhere_option, c.reducedEverywhere)
        << c.potential;
    EXPECT_EQ(Settings().analysis.analysis.nodal_force_option, 1);
    EXPECT_EQ(Settings().analysis.analysis.phi_option, 1);
    EXPECT_EQ(Settings().analysis.analysis.a_source_method, 2);
  }
  // POTENTIAL 4 leaves the total-reduced option as it was.
  Settings().mesh.totalReducedOption = 1;
  ReadWith(AnalysisInput::kPotential, "4 0 0 0 0");
  EXPECT_EQ(Settings().mesh.totalReducedOption, 1);
}

TEST_F(InputCardTest, AReleaseBeforeTwoFiveReadsTheNextLineRawAsTheSolverLine) {
  AnalysisInput in;
  in[AnalysisInput::kRelease] = "r2.4 0";
  in[AnalysisInput::kSolver] = "1  1e-7  30 1e-4 0.8";
  Read(in);
  // Solver type 1 gives the incomplete-Cholesky kind 4, which is solved as kind 14.
  EXPECT_EQ(cg().solverKind, 14);
  EXPECT_NE(Check().find("**** Solver kind 4 of the input is solved as kind 14: domain ICCG with "
                         "additive-Schwarz preconditioning. ****\n"),
            std::string::npos);
  EXPECT_EQ(cg().tolerance, 1e-7);
  EXPECT_EQ(newton().maxIterations, 30);
  EXPECT_EQ(newton().convergence, 1e-4);
  EXPECT_EQ(newton().relaxation, 0.8);
  EXPECT_DOUBLE_EQ(Settings().analysis.theta.theta, 2.0 / 3.0);
  EXPECT_EQ(input->cardCount, 15) << "the raw line is not counted";
  EXPECT_EQ(Check().find("1  1e-7"), std::string::npos) << "the raw line is not echoed";

  // Missing values leave the records as they were.
  in[AnalysisInput::kSolver] = "3";
  Read(in);
  EXPECT_EQ(cg().solverKind, 14);
  EXPECT_NE(Check().find("**** Solver kind 0 of the input is solved as kind 14"),
            std::string::npos);
  EXPECT_EQ(cg().tolerance, 0.0);
  // An asymmetric system of such a release is refused like any other, on its card.
  in[AnalysisInput::kSolver] = "2  1e-7  30 1e-4 0.8";
  in[AnalysisInput::kGauge] = "0 0 0 0 0 1";
  EXPECT_STOP(Read(in), 1, "\n MATRIX_ASYMMETRICITY 1: the system matrix is not symmetric");

  // A comment line is not skipped there: it is the solver line, and the solver values
  // are then read as the integration card.
  in[AnalysisInput::kGauge] = "0 0 0 0 0 0";
  in[AnalysisInput::kSolver] = "* a comment\n11  1e-7  30 1e-4 0.8";
  ExpectCardError(in, AnalysisInput::kIntegration);
}

TEST_F(InputCardTest, IntegrationAndInitialStepCards) {
  AnalysisInput in;
  in[AnalysisInput::kIntegration] = "12 -3 1";
  in[AnalysisInput::kInitialStep] = "-1 2 30.0 4";
  Read(in);
  EXPECT_EQ(Settings().analysis.analysis.mat_points, 1);
  EXPECT_EQ(Settings().analysis.analysis.points_in_1d, 12);
  EXPECT_EQ(Settings().analysis.analysis.point_in_triangle, -3);
  EXPECT_EQ(Settings().analysis.analysis.data_type, 2);
  EXPECT_EQ(Settings().analysis.analysis.multi, 4);
  EXPECT_EQ(fakes.integrationRules, (std::vector<int>{12, -3, 5}));
}

// The head and analysis cards fill the settings record of the run whose services the
// analysis was created with, and no other: a second run of the process keeps its own.
TEST_F(InputCardTest, TheCardsFillTheSettingsOfTheirRunOnly) {
  VX_Settings own;
  services.settings = &own;
  AnalysisInput in;
  in[AnalysisInput::kKind] = acKind;
  in[AnalysisInput::kGauge] = "4 2 0 0 0 0";
  in[AnalysisInput::kFrequency] = "60 0 0 0";
  Read(in);
  EXPECT_STREQ(own.analysis.release_text, "r9.0");
  EXPECT_EQ(own.analysis.analysis.pre_processing, 1);
  EXPECT_EQ(own.analysis.analysis.tree_gauge, 4);
  EXPECT_EQ(own.analysis.analysis.parallel_no, 1);
  EXPECT_EQ(own.analysis.ac.frequency, 60.0);

  const VX_AnalysisSettings& other = vxtest::test_run().Settings().analysis;
  EXPECT_STREQ(other.release_text, "");
  EXPECT_EQ(other.analysis.pre_processing, 0);
  EXPECT_EQ(other.analysis.tree_gauge, 0);
  EXPECT_EQ(other.analysis.parallel_no, 0);
  EXPECT_EQ(other.ac.frequency, VX_AcFrequency().frequency);
  analysis.reset();  // before the record it reads goes
}

TEST_F(InputCardTest, AnACAnalysisReadsTheFrequencyByRelease) {
  AnalysisInput in;
  in[AnalysisInput::kKind] = acKind;
  in[AnalysisInput::kInitialStep] = "0 3 0 0";
  in[AnalysisInput::kFrequency] = "50.5 60 0.5 3";
  in[AnalysisInput::kPhase] = "10 10 5";
  Read(in);
  const VX_AcFrequency& f = Settings().analysis.ac;
  EXPECT_EQ(f.frequency, 50.5);
  EXPECT_DOUBLE_EQ(f.AngularFrequency(), 2.0 * 3.141592653589793 * 50.5);
  EXPECT_EQ(Settings().analysis.ac.initial_phase, 10.0);
  EXPECT_EQ(Settings().analysis.ac.last_phase, 10.0);
  EXPECT_EQ(Settings().analysis.ac.phase_interval, 5.0);
  EXPECT_EQ(Settings().analysis.analysis.data_type, 1);
  ASSERT_NE(time_steps, nullptr);
  EXPECT_EQ(time_steps->numGroups, 1);
  EXPECT_EQ(time_steps->groups.size(), 1u);
  EXPECT_FALSE(BlockRead("time steps"));
  EXPECT_FALSE(BlockRead("output steps"));

  // Before release 7.9 the frequency is an integer, and the card holds nothing else; a
  // real there is a card error rather than its integer part.
  in[AnalysisInput::kRelease] = "r7.5 0";
  EXPECT_STOP(Read(in), 1, "^Error in card No\\.");
  in[AnalysisInput::kFrequency] = "50 60 0.5 3";
  Read(in);
  EXPECT_EQ(Settings().analysis.ac.frequency, 50.0);
}

// A phase sweep of more samples than the bound, also one whose interval is lost against
// its angles, stops at the phase card naming its three values.
TEST_F(InputCardTest, APhaseSweepOfTooManySamplesIsACardError) {
  AnalysisInput in;
  in[AnalysisInput::kKind] = acKind;
  in[AnalysisInput::kInitialStep] = "0 3 0 0";
  in[AnalysisInput::kFrequency] = "50 0 0 0";
  for (const char* phase : {"0 1e308 30", "0 1 1e-300", "0 1000000 1"}) {
    SCOPED_TRACE(phase);
    in[AnalysisInput::kPhase] = phase;
    EXPECT_STOP(
        Read(in), 1,
        "^Error in card No\\." + std::to_string(in.Number(AnalysisInput::kPhase)) +
            " in file input\n[^\n]*\n the phases from INITIAL_PHASE .* are more than 1000000 "
            "samples");
  }
  in[AnalysisInput::kPhase] = "0 999998 1";
  Read(in);
  EXPECT_EQ(Settings().analysis.ac.last_phase, 999998.0);
}

TEST_F(InputCardTest, OtherAnalysesReadTheTimeTableCards) {
  Read(AnalysisInput());
  ASSERT_NE(time_steps, nullptr);
  EXPECT_TRUE(time_steps->dtChanged);
  EXPECT_EQ(time_steps->dt, -1.0);
  EXPECT_EQ(time_steps->numGroups, 0);
  // The time table and its output steps are the first blocks, read with the cards
  // that follow them.
  AnalysisInput cards;
  cards[AnalysisInput::kInitialStep] += "\n* block\ntime steps\n* block\noutput steps";
  fakes.cardPerBlock = true;
  EXPECT_STOP(Read(cards), 1, "input is insufficient");
  ASSERT_GE(fakes.blocks.size(), 2u);
  EXPECT_EQ(fakes.blocks[0], "time steps");
  EXPECT_EQ(fakes.blocks[1], "output steps");
  EXPECT_TRUE(fakes.postFileTypeMade);
  fakes.cardPerBlock = false;

  // A time-periodic correction with a negative TP_EEC_OPTION asks for material lists
  // after the output steps. The record is released when the input is read again.
  struct CorrectionSteps : vxtest::FakeAnalysisServices {
    void read_time_steps(TimeSteps* steps, VX_TextFile* file) override {
      FakeAnalysisServices::read_time_steps(steps, file);
      settings->timePeriodicCorrection.record.Allocate(1);
      settings->timePeriodicCorrection.record[0].tp_eec_option = option;
    }
    VX_AnalysisSettings* settings = nullptr;
    int option = -2;
  } correction;
  correction.settings = &Settings().analysis;
  UseAnalysisServices(correction);
  AnalysisInput lists;
  lists[AnalysisInput::kInitialStep] +=
      "\n* block\ntime steps\n* block\noutput steps\n* block\nphase material lists";
  correction.cardPerBlock = true;
  EXPECT_STOP(Read(lists), 1, "input is insufficient");
  ASSERT_GE(correction.blocks.size(), 3u);
  EXPECT_EQ(correction.blocks[2], "phase material lists");
  correction.cardPerBlock = false;
  correction.option = 1;
  correction.blocks.clear();
  Read(AnalysisInput());
  EXPECT_EQ(std::count(correction.blocks.begin(), correction.blocks.end(), "phase material lists"),
            0);
  analysis.reset();  // before the services that release its members
}

TEST_F(InputCardTest, MeshInputCard) {
  struct Case {
    const char* kind;
    const char* card;
    int meshes, meshless, division;
  };
  const char* rotor = "1 0 0 0 2 0 0 0";
  const Case cases[] = {
      {"1 0 0 0 0 0 0 0", "2 1 3 0 1 0 0 0 0", 3, 0, 1},
      {"1 0 0 0 0 0 0 0", "2 1 1 0 1 0 0 0 0", 1, 0, 0},  // one mesh is never divided
      {"1 0 0 0 0 0 0 0", "2 1 0 0 1 0 0 0 0", 1, 0, 0},
      {"1 0 0 0 0 0 0 0", "2 1 5 1 0 0 0 0 0", 0, 1, 0},  // meshless: no meshes
      {"1 0 0 0 0 0 0 0", "0 2 4 0 2 3 1 4 1", 4, 0, 2},
      {rotor, "2 0 0 0 0 0 0 0 0", 2, 0, 0},
      {rotor, "2 0 3 7 0 0 0 0 0", 0, 1, 0},  // MESHLESS unchecked with NO_MESH >= 2
  };
  // A run of four processes, every phase off (a meshless analysis is read only so).
  const vxtest::ScopedProcessCount processes(4);
  for (const Case& c : cases) {
    AnalysisInput in;
    in[AnalysisInput::kKind] = c.kind;
    // A stator/rotor run names its two domains at least (PARALLEL_NO) and runs on as
    // many processes.
    const bool statorRotor = std::string(c.kind) == rotor;
    const vxtest::ScopedProcessCount domains(statorRotor ? 2 : 4);
    if (statorRotor) in[AnalysisInput::kOrder] = "1 1 0 0 0 0 2";
    in[AnalysisInput::kPhases1] = "0 0";
    in[AnalysisInput::kPhases2] = "0 0 0";
    ReadWith(AnalysisInput::kMesh, c.card, in);
    EXPECT_EQ(Settings().mesh.noMeshes, c.meshes) << c.card;
    EXPECT_EQ(Settings().mesh.meshless, c.meshless != 0) << c.card;
    EXPECT_EQ(Settings().mesh.divisionMethod, c.division) << c.card;
  }
  EXPECT_EQ(Settings().mesh.inputMeshFile, 2);
  ReadWith(AnalysisInput::kMesh, "0 2 4 0 2 3 1 4 1");
  EXPECT_EQ(Settings().mesh.inputMeshFile, 0);
  EXPECT_EQ(Settings().mesh.meshUnit, 2);
  EXPECT_EQ(Settings().mesh.refineLevel, 3);
  EXPECT_EQ(Settings().mesh.blockDivisions[0], 1);
  EXPECT_EQ(Settings().mesh.blockDivisions[1], 4);
  EXPECT_EQ(Settings().mesh.blockDivisions[2], 1);

  // A stator/rotor analysis of more than two parts without METIS reads the mesh counts.
  AnalysisInput in;
  in[AnalysisInput::kKind] = rotor;
  in[AnalysisInput::kOrder] = "1 1 0 0 0 0 4";
  in[AnalysisInput::kMesh] = "2 0 4 0 0 0 0 0 0\n* NO_STATOR_MESH * NO_ROTOR_MESH *\n1 3";
  Read(in);
  EXPECT_EQ(Settings().mesh.noStatorMeshes, 1);
  EXPECT_EQ(Settings().mesh.noRotorMeshes, 3);
  EXPECT_NE(Check().find("* NO_STATOR_MESH * NO_ROTOR_MESH *\n1 3\n"), std::string::npos);
  // Each domain then reads a mesh file of its own: the stator is "pre_geom" alone, and the
  // rotor takes the other domains, so other counts are refused at the card.
  for (const auto& [counts, reason] : std::vector<std::pair<std::string, std::string>>{
           {"3 1", "NO_STATOR_MESH 3: allowed 1: with METIS 0 the stator is one domain"},
           {"1 2", "NO_ROTOR_MESH 2: allowed PARALLEL_NO - 1 = 3: the rotor's domains read"}}) {
    SCOPED_TRACE(counts);
    in[AnalysisInput::kMesh] = "2 0 4 0 0 0 0 0 0\n* NO_STATOR_MESH * NO_ROTOR_MESH *\n" + counts;
    EXPECT_STOP(Read(in), 1, " " + reason);
  }
  // A later input of this process without the card (METIS divides) has both counts 0
  // again: the split over the processes takes the largest value of every process.
  in[AnalysisInput::kMesh] = "2 0 4 0 1 0 0 0 0";
  Read(in);
  EXPECT_EQ(Settings().mesh.noStatorMeshes, 0);
  EXPECT_EQ(Settings().mesh.noRotorMeshes, 0);
}

// Mesh cards that the run cannot carry out stop at the card, naming the field: more
// domains than processes (one process solves one domain), a negative number of
// domains, and a meshless analysis with a phase switched on. A one-process run whose
// environment shows that another MPI's launcher started more processes (each then a
// one-process run of its own) says so and names the launcher to use, whatever NO_MESH.
TEST_F(InputCardTest, MeshCardsTheRunCannotCarryOutAreCardErrors) {
  struct Case {
    const char* phases1;
    const char* phases2;
    const char* card;
    std::string reason;
    int processes = 2;
    const char* ompiSize = nullptr;  // OMPI_COMM_WORLD_SIZE (null: not set)
    const char* pmiSize = nullptr;   // PMI_SIZE (null: not set)
  };
  const std::string launcher =
      " processes of the run \\(one process per domain\\); another MPI's launcher started ";
  const std::string plain = " processes of the run \\(one process per domain\\)\n";
  const Case cases[] = {
      {"0 0", "0 0 0", "2 0 3 0 0 0 0 0 0", "NO_MESH 3 is more than the 2 processes of the run"},
      {"0 0", "0 0 0", "2 0 2147483647 0 1 0 0 0 0",
       "NO_MESH 2147483647 is more than the 2 processes"},
      {"1 1", "1 1 0", "2 0 1 1 0 0 0 0 0", "MESHLESS 1: a meshless analysis is not available"},
      {"1 0", "0 0 0", "2 0 0 2 0 0 0 0 0", "MESHLESS 2: a meshless analysis is not available"},
      {"0 0", "0 0 0", "2 0 -3 0 0 0 0 0 0", "NO_MESH -3 is not a number of domains"},
      {"0 0", "0 0 0", "2 0 2 0 3 0 2 1 1", "METIS 3: allowed 0, 1 or 2"},
      {"0 0", "0 0 0", "2 0 2 0 -1 0 0 0 0", "METIS -1: allowed 0, 1 or 2"},
      {"0 0", "0 0 0", "2 0 2 0 0 0 0 0 0",
       "NO_MESH 2 is more than the 1" + launcher +
           "2 separate one-process runs of this program: start it with MPICH's mpiexec.mpich "
           "-n 2\n",
       1, "2"},
      {"0 0", "0 0 0", "2 0 3 0 0 0 0 0 0",
       "NO_MESH 3 is more than the 1" + launcher + "4 separate .* mpiexec.mpich -n 3\n", 1, nullptr,
       "4"},
      {"0 0", "0 0 0", "2 0 1 0 0 0 0 0 0",
       "each of the 2 processes runs alone and writes the same run files: another MPI's "
       "launcher started 2 separate one-process runs of this program: start it with MPICH's "
       "mpiexec.mpich -n 1\n",
       1, "2"},
      // One process asked for (or a launcher's count that is no number) is this run's own.
      {"0 0", "0 0 0", "2 0 2 0 0 0 0 0 0", "NO_MESH 2 is more than the 1" + plain, 1, "1", "x2"},
      {"0 0", "0 0 0", "2 0 2 0 0 0 0 0 0", "NO_MESH 2 is more than the 1" + plain, 1},
      // With several processes the run is the launcher's own job.
      {"0 0", "0 0 0", "2 0 3 0 0 0 0 0 0", "NO_MESH 3 is more than the 2" + plain, 2, "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.card);
    const vxtest::ScopedProcessCount processes(c.processes);
    const vxtest::ScopedEnvironment ompi("OMPI_COMM_WORLD_SIZE", c.ompiSize);
    const vxtest::ScopedEnvironment pmi("PMI_SIZE", c.pmiSize);
    AnalysisInput in;
    in[AnalysisInput::kPhases1] = c.phases1;
    in[AnalysisInput::kPhases2] = c.phases2;
    in[AnalysisInput::kMesh] = c.card;
    EXPECT_STOP(Read(in), 1,
                "^Error in card No\\." + std::to_string(in.Number(AnalysisInput::kMesh)) +
                    " in file input( of process 0)?\n[^\n]*\n " + c.reason);
  }
  // As many domains as processes, or fewer (a process without a domain), are read.
  const vxtest::ScopedProcessCount processes(2);
  for (const char* card : {"2 0 2 0 0 0 0 0 0", "2 0 1 0 0 0 0 0 0", "2 0 0 0 0 0 0 0 0"}) {
    ReadWith(AnalysisInput::kMesh, card);
    EXPECT_LE(Settings().mesh.noMeshes, 2) << card;
  }
}

// A stator/rotor run solves its stator and its rotor in PARALLEL_NO domains of their
// own, one process each: fewer than two domains (-1 and 0 mean one), more domains than
// processes or more processes than domains stop at the card, saying why.
TEST_F(InputCardTest, AStatorRotorRunHasTwoDomainsAtLeastAndAProcessForEach) {
  const struct {
    const char* parts;
    int processes;
    const char* reason;  // "": read
  } cases[] = {
      {"-1", 2,
       "PARALLEL_NO -1: a stator/rotor run \\(DISPLACEMENT 2\\) solves its stator and "
       "its rotor in domains of their own, PARALLEL_NO of them, one process each; "
       "give PARALLEL_NO 2 or more"},
      {"0", 2, "PARALLEL_NO 0: .*; give PARALLEL_NO 2 or more"},
      {"1", 2, "PARALLEL_NO 1: .*; give PARALLEL_NO 2 or more"},
      {"4", 2,
       "PARALLEL_NO 4: .* one process each, and this run has 2 processes; run it with 4 "
       "processes \\(mpiexec -n 4\\)"},
      {"2", 1, "PARALLEL_NO 2: .* and this run has 1 process; run it with 2 processes"},
      {"2", 3,
       "PARALLEL_NO 2: .* one process each, and this run has 3 processes; run it with 2 "
       "processes \\(mpiexec -n 2\\)"},
      {"3", 4, "PARALLEL_NO 3: .* and this run has 4 processes; run it with 3 processes"},
      {"2", 2, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.parts) + " on " + std::to_string(c.processes));
    const vxtest::ScopedProcessCount processes(c.processes);
    AnalysisInput in;
    in[AnalysisInput::kKind] = "1 0 0 0 2 0 0 0";
    in[AnalysisInput::kPhases1] = "0 0";
    in[AnalysisInput::kPhases2] = "0 0 0";
    in[AnalysisInput::kOrder] = std::string("1 1 0 0 0 0 ") + c.parts;
    if (*c.reason == 0) {
      Read(in);
      EXPECT_EQ(Settings().analysis.analysis.parallel_no, 2);
      continue;
    }
    EXPECT_STOP(Read(in), 1,
                "^Error in card No\\." + std::to_string(in.Number(AnalysisInput::kOrder)) +
                    " in file input( of process 0)?\n[^\n]*\n " + c.reason);
  }
}

TEST_F(InputCardTest, PostFileCardWithItsMaterialList) {
  AnalysisInput in;
  in[AnalysisInput::kPost] = "5 0 1 5 1 2 1 7 1\n* MAT_ID_NOS *\n 11 12\n* more\n13 14 15 16";
  // AVERAGE 1 averages the heat of a transient run (Q_AVERAGE of the print card).
  in[AnalysisInput::kKind] = transientKind;
  in[AnalysisInput::kFlux] = "1 0 0 0";
  Read(in);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.post_data_file, 5);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.elem_out, 0);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.node_out, 1);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.number_output_mats, 5);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.average, 1);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.wide, 2);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.suf_option, 1);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.coil_option, 1);
  ASSERT_NE(vxtest::test_run().Settings().postFileOut.mat_nos, nullptr);
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(vxtest::test_run().Settings().postFileOut.mat_nos[k], 11 + k);
  EXPECT_NE(Check().find("* MAT_ID_NOS *\n 11 12\n13 14 15 16\n"), std::string::npos);

  ReadWith(AnalysisInput::kPost, "2 1 1 0 0 0 0 0 0");
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.mat_nos, nullptr);

  // A material number below 1 is an error on the line that holds it.
  in[AnalysisInput::kPost] = "5 0 1 2 1 2 1 7 1\n* MAT_ID_NOS *\n 11 0";
  EXPECT_STOP(Read(in), 1, "^Error in card No\\.");
  EXPECT_NE(Check().find("* MAT_ID_NOS *\n 11 0\nError in card No." +
                         std::to_string(in.Number(AnalysisInput::kPost) + 1) + " in file input\n"),
            std::string::npos);
}

// The NASTRAN and ABAQUS post-file types write meshes only: their codes stop at the card
// naming the format and what to take instead.
TEST_F(InputCardTest, PostFileCodesWithoutARunResultFormatAreCardErrors) {
  AnalysisInput in;
  const std::pair<const char*, const char*> cases[] = {
      {"3 1 1 0 0 0 0 0 0", "3: the NASTRAN post-file type writes meshes only, no results"},
      {"7 1 1 0 0 0 0 0 0", "7: the ABAQUS post-file type writes meshes only, no results"}};
  for (const auto& c : cases) {
    in[AnalysisInput::kPost] = c.first;
    EXPECT_STOP(Read(in), 1,
                "^Error in card No\\." + std::to_string(in.Number(AnalysisInput::kPost)) +
                    " in file input\n[^\n]*\n POST_DATA_FILE " + c.second);
  }
}

TEST_F(InputCardTest, OlderReleasesReadTheShortPostAndSwitchCards) {
  AnalysisInput in;
  in[AnalysisInput::kRelease] = "r5.0 0";
  in[AnalysisInput::kPost] = "4";
  in[AnalysisInput::kSwitches] = "1 1 -2 1 1";
  Read(in);
  EXPECT_NE(Check().find("* POST_DATA_FILE *\n4\n* MESH *  CURRENT * MAGNETIC * FORCE_J_B* "
                         "FORCE_NODAL *\n1 1 -2 1 1\n"),
            std::string::npos);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.post_data_file, 4);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.elem_out, 1);
  EXPECT_EQ(vxtest::test_run().Settings().postFileOut.node_out, 1);
  EXPECT_EQ(Settings().analysis.output.magnetic, -2);
  EXPECT_EQ(Settings().analysis.output.force_nodal, 1);
  EXPECT_EQ(Settings().analysis.output.disp, 0);
  EXPECT_EQ(Settings().analysis.output.elem, 0);

  // Before release 1.85 an INPUT_MESH_FILE of 1 means 3.
  in[AnalysisInput::kRelease] = "r6.0 0";
  in[AnalysisInput::kPost] = "4 1 1 0 0 0 0 0 0";
  in[AnalysisInput::kSwitches] = "0 0 0 0 0 0 0 0 0 0 0 0";
  in[AnalysisInput::kMesh] = "1 0 1 0 0 0 0 0 0";
  Read(in);
  EXPECT_EQ(Settings().mesh.inputMeshFile, 1);
}

// File IRON_LOSS would be evaluated with a parameter card that is never read unless
// print IRON_LOSS chooses a method: the input is refused; with a method it is read.
TEST_F(InputCardTest, FileIronLossNeedsAnIronLossMethod) {
  AnalysisInput in;
  in[AnalysisInput::kSwitches] = "1 0 1 0 0 0 0 0 0 1 0 0";
  in[AnalysisInput::kCalc] = "0 0 0 0";
  EXPECT_STOP(Read(in), 1, "File IRON_LOSS needs print IRON_LOSS 1 or 2");
  in[AnalysisInput::kCalc] = "0 0 0 2";
  Read(in);
  EXPECT_EQ(Settings().analysis.output.iron_loss, 1);
  EXPECT_EQ(Settings().analysis.output.calc_iron_loss, 2);
}

TEST_F(InputCardTest, OutputSwitchCard) {
  // File IRON_LOSS is accepted only with an iron-loss method (print IRON_LOSS).
  AnalysisInput withMethod;
  withMethod[AnalysisInput::kCalc] = "0 0 1 2";
  ReadWith(AnalysisInput::kSwitches, "1 1 2 -2 -1 1 2 1 -1 2 1 1", withMethod);
  PostOutputOptions& P = Settings().analysis.output;
  EXPECT_EQ(P.mesh, 1);
  EXPECT_EQ(P.current, 1);
  EXPECT_EQ(P.magnetic, 2);
  EXPECT_EQ(P.force_j_b, 2);
  EXPECT_EQ(P.force_j_b_negative, 1);
  EXPECT_EQ(P.force_nodal, 1);
  EXPECT_EQ(P.force_nodal_negative, 1);
  EXPECT_EQ(P.disp, 0) << "no motion";
  EXPECT_EQ(P.elem, 2);
  EXPECT_EQ(P.heat, 0) << "switched off in a static analysis";
  EXPECT_EQ(P.magnetization, -1);
  EXPECT_EQ(P.iron_loss, 2);
  EXPECT_EQ(P.electric, 0);
  EXPECT_EQ(P.coil_force, 1);

  AnalysisInput motion;
  motion[AnalysisInput::kKind] = "0 0 0 1 1 0 0 0";
  motion[AnalysisInput::kCalc] = "0 0 1 2";
  ReadWith(AnalysisInput::kSwitches, "1 1 2 -2 -1 1 2 1 -1 2 1 0", motion);
  EXPECT_EQ(P.disp, 1);
  EXPECT_EQ(P.heat, 1);

  AnalysisInput electric;
  electric[AnalysisInput::kKind] = "2 0 0 0 0 0 0 0";
  electric[AnalysisInput::kPhases1] = "1 0";  // an electrostatic run builds no system
  electric[AnalysisInput::kPhases2] = "0 0 0";
  ReadWith(AnalysisInput::kSwitches, "1 1 2 0 0 0 0 0 0 0 0 0", electric);
  EXPECT_EQ(P.current, 0);
  EXPECT_EQ(P.magnetic, 0);
  EXPECT_EQ(P.electric, 1);

  AnalysisInput ac2;
  ac2[AnalysisInput::kKind] = "0 0 2 0 0 0 0 0";
  ReadWith(AnalysisInput::kSwitches, "1 1 2 0 0 0 0 0 0 0 7 0", ac2);
  EXPECT_EQ(P.electric, 7);
  EXPECT_EQ(P.current, 1);

  // POST_DATA_FILE 0: no result files at all.
  AnalysisInput none;
  none[AnalysisInput::kPost] = "0 1 1 0 0 0 0 0 0";
  ReadWith(AnalysisInput::kSwitches, "1 1 2 2 2 1 2 1 1 2 0 1", none);
  EXPECT_EQ(P.mesh + P.elem + P.current + P.magnetic + P.force_j_b + P.force_nodal + P.disp, 0);
  EXPECT_EQ(P.iron_loss, 2);
}

TEST_F(InputCardTest, PrintAndCalculationCards) {
  AnalysisInput in;
  in[AnalysisInput::kKind] = transientKind;
  in[AnalysisInput::kPrint] = "1 1 1 1 2 1";
  in[AnalysisInput::kFlux] = "1 1 1 1";
  in[AnalysisInput::kCalc] = "1 2 1 2";
  Read(in);
  PostOutputOptions& P = Settings().analysis.output;
  EXPECT_EQ(Settings().mesh.printMesh, 1);
  EXPECT_EQ(P.print_a, 1);
  EXPECT_EQ(P.print_v, 1);
  EXPECT_EQ(P.b_integration, 1);
  EXPECT_EQ(P.b_integration_option, 1);
  EXPECT_EQ(P.q_average, 1);
  EXPECT_EQ(P.q_heat, 1);
  EXPECT_EQ(Settings().analysis.analysis.mag_flux, 1);
  EXPECT_EQ(Settings().analysis.output.cur_flux, 1);
  EXPECT_EQ(P.calc_force_j_b, 1);
  EXPECT_EQ(P.calc_force_nodal, 2);
  EXPECT_EQ(P.calc_magnetic_energy, 1);
  EXPECT_EQ(P.calc_iron_loss, 2);

  // A magnetostatic analysis switches the heat output off and keeps the current surfaces,
  // through which its current sources' currents flow.
  in[AnalysisInput::kKind] = "1 0 0 0 0 0 0 0";
  Read(in);
  EXPECT_TRUE(BlockRead("current surfaces"));
  EXPECT_EQ(Settings().analysis.output.cur_flux, 1);
  EXPECT_EQ(P.print_v + P.q_average + P.q_heat + P.heat, 0);
  EXPECT_EQ(P.print_a, 1);
}

TEST_F(InputCardTest, ValuesOutOfRangeAreCardErrorsOnTheirDataLine) {
  const vxtest::ScopedProcessCount processes(4);  // NO_MESH 4 below is a run of 4
  const std::pair<Card, const char*> cases[] = {
      {AnalysisInput::kPotential, "5 0 0 0 0"},
      {AnalysisInput::kPotential, "0 0 0 2 0"},
      {AnalysisInput::kPotential, "0 0 0 0 3"},
      {AnalysisInput::kGauge, "5 0 0 0 0 0"},
      {AnalysisInput::kGauge, "0 3 0 0 0 0"},
      {AnalysisInput::kGauge, "0 0 1 0 0 0"},
      {AnalysisInput::kGauge, "0 0 0 0 0 2"},
      {AnalysisInput::kOrder, "3 1 0 0 0 0 1"},
      {AnalysisInput::kOrder, "1 1 0 0 0 0 -2"},
      {AnalysisInput::kSolver, "1.0 1.2 1.5 100 2 0 0 0"},
      {AnalysisInput::kSolver, "1e-8 1.2 0 100 2 0 0 0"},
      {AnalysisInput::kSolver, "1e-8 1.2 1.5 2 2 0 0 0"},
      {AnalysisInput::kSolver, "1e-8 1.2 1.5 100 4 0 0 0"},
      {AnalysisInput::kSolver, "1e-8 1.2 1.5 100 2 1.1 0 0"},
      {AnalysisInput::kSolver, "1e-8 1.2 1.5 100 2 0 0 -0.1"},
      {AnalysisInput::kNewton, "0 1.0 20 0 0 0 0 0"},
      {AnalysisInput::kNewton, "1e-3 2.5 20 0 0 0 0 0"},
      {AnalysisInput::kNewton, "1e-3 1.0 101 0 0 0 0 0"},
      {AnalysisInput::kNewton, "1e-3 1.0 20 0 -1 0 0 0"},
      {AnalysisInput::kNewton, "1e-3 1.0 20 0 0 0 0 2"},
      {AnalysisInput::kIntegration, "11 3 0"},
      {AnalysisInput::kIntegration, "2 2 0"},
      {AnalysisInput::kInitialStep, "-2 0 0 0"},
      {AnalysisInput::kInitialStep, "0 4 0 0"},
      {AnalysisInput::kInitialStep, "0 0 0 -1"},
      {AnalysisInput::kMesh, "8 0 1 0 0 0 0 0 0"},
      {AnalysisInput::kMesh, "2 3 1 0 0 0 0 0 0"},
      {AnalysisInput::kMesh, "2 0 1 2 2 0 0 0 0"},
      {AnalysisInput::kMesh, "2 0 1 0 0 -1 0 0 0"},
      // Codes that name no post-file type.
      {AnalysisInput::kPost, "9 1 1 0 0 0 0 0 0"},
      {AnalysisInput::kPost, "10 1 1 0 0 0 0 0 0"},
      {AnalysisInput::kPost, "12 1 1 0 0 0 0 0 0"},
      {AnalysisInput::kPost, "14 1 1 0 0 0 0 0 0"},
      {AnalysisInput::kPost, "16 1 1 0 0 0 0 0 0"},
      {AnalysisInput::kPost, "2 1 1 -1 0 0 0 0 0"},
      {AnalysisInput::kPost, "2 1 1 0 0 3 0 0 0"},
      {AnalysisInput::kSwitches, "2 0 1 0 0 0 0 0 0 0 0 0"},
      {AnalysisInput::kSwitches, "1 0 3 0 0 0 0 0 0 0 0 0"},
      {AnalysisInput::kSwitches, "1 0 1 -3 0 0 0 0 0 0 0 0"},
      {AnalysisInput::kSwitches, "1 0 1 0 0 0 3 0 0 0 0 0"},
      {AnalysisInput::kSwitches, "1 0 1 0 0 0 0 0 2 0 0 0"},
      {AnalysisInput::kSwitches, "1 0 1 0 0 0 0 0 0 0 0 2"},
      {AnalysisInput::kPrint, "0 0 0 0 4 0"},
      {AnalysisInput::kFlux, "0 0 2 0"},
      {AnalysisInput::kCalc, "2 0 0 0"},
      {AnalysisInput::kCalc, "0 0 0 3"},
  };
  for (const auto& [card, line] : cases) {
    AnalysisInput in;
    in[card] = line;
    ExpectCardError(in, card);
  }
  // Every block count of METIS 2 at least 1: the error names the counts and the domains.
  AnalysisInput blocks;
  blocks[AnalysisInput::kMesh] = "2 0 4 0 2 0 2 0 2";
  EXPECT_STOP(Read(blocks), 1,
              "^Error in card No\\.[0-9]+ in file input\n[^\n]*\n METIS 2 divides the mesh into "
              "NX\\*NY\\*NZ = 2\\*0\\*2 = 0 blocks, one per domain: .*\\(NO_MESH 4\\)\n Job "
              "stops\\.\n$");
  AnalysisInput ac;
  ac[AnalysisInput::kKind] = acKind;
  for (const auto& [card, line] :
       {std::pair{AnalysisInput::kFrequency, "0 0 0 0"}, {AnalysisInput::kFrequency, "50 40 0 0"},
        {AnalysisInput::kFrequency, "50 0 -1 0"}, {AnalysisInput::kPhase, "10 5 1"},
        {AnalysisInput::kPhase, "0 90 0"}}) {
    AnalysisInput in = ac;
    in[card] = line;
    ExpectCardError(in, card);
  }
  AnalysisInput old;
  old[AnalysisInput::kRelease] = "r5.0 0";
  old[AnalysisInput::kSwitches] = "1 0 1 0 0";
  AnalysisInput in = old;
  in[AnalysisInput::kPost] = "5";
  ExpectCardError(in, AnalysisInput::kPost);
  // The NASTRAN type writes no results, in either form of the card: the stop says so.
  for (const auto& [form, line] : {std::pair{old, "3"}, {AnalysisInput(), "3 1 1 0 0 0 0 0 0"}}) {
    AnalysisInput nastran = form;
    nastran[AnalysisInput::kPost] = line;
    EXPECT_STOP(Read(nastran), 1,
                "^Error in card No\\.[0-9]+ in file input( of process 0)?\n[^\n]*\n "
                "POST_DATA_FILE 3: the NASTRAN post-file type writes meshes only, no results");
  }
}

// Values that the scanner would wrap or take as infinite or not-a-number are card
// errors on their own line, also in fields that have no range rule of their own.
TEST_F(InputCardTest, IntegersBeyondTheIntRangeAndNonFiniteRealsAreCardErrors) {
  const std::pair<Card, const char*> cases[] = {
      {AnalysisInput::kRelease, "r9.0 4294967297"},
      {AnalysisInput::kPhases1, "4294967297 1"},
      {AnalysisInput::kKind, "1 0 0 0 0 0 0 -4294967296"},
      {AnalysisInput::kOrder, "1 1 0 0 0 0 99999999999"},
      {AnalysisInput::kOrder, "1 1 0 0 0 0 2147483648"},
      {AnalysisInput::kSolver, "1e-8 inf 1.5 100 2 0 0 0"},
      {AnalysisInput::kSolver, "1e-8 nan 1.5 100 2 0 0 0"},
      {AnalysisInput::kSolver, "1e-8 1e999 1.5 100 2 0 0 0"},
      {AnalysisInput::kNewton, "1e-3 1.0 20 0 0 nan 0 0"},
      {AnalysisInput::kNewton, "1e-3 1.0 20 0 0 -inf 0 0"},
      {AnalysisInput::kInitialStep, "0 0 nan 0"},
      {AnalysisInput::kInitialStep, "0 0 infinity 0"},
      {AnalysisInput::kMesh, "2 0 1 0 0 0 4294967297 0 0"},
  };
  for (const auto& [card, line] : cases) {
    AnalysisInput in;
    in[card] = line;
    ExpectCardError(in, card);
  }
  AnalysisInput ac;
  ac[AnalysisInput::kKind] = acKind;
  for (const auto& [card, line] :
       {std::pair{AnalysisInput::kFrequency, "inf 0 0 0"}, {AnalysisInput::kPhase, "-inf 90 1"},
        {AnalysisInput::kPhase, "0 inf 1"}, {AnalysisInput::kPhase, "0 90 nan"}}) {
    AnalysisInput in = ac;
    in[card] = line;
    ExpectCardError(in, card);
  }
  // The largest and smallest ints themselves are read as they are.
  ReadWith(AnalysisInput::kOrder, "1 1 0 0 0 0 2147483647");
  EXPECT_EQ(Settings().analysis.analysis.parallel_no, 2147483647);
  // So are the words of a value list.
  AnalysisInput in;
  in[AnalysisInput::kPost] = "2 1 1 2 0 0 0 0 0\n* MAT_ID_NOS *\n 11 4294967308";
  EXPECT_STOP(Read(in), 1, "^Error in card No\\.");
  const std::string card = std::to_string(in.Number(AnalysisInput::kPost) + 1);
  EXPECT_NE(Check().find(" 11 4294967308\nA value of card No." + card +
                         " in file input is not a valid integer: \"4294967308\".\n"
                         "Error in card No." +
                         card + " in file input\n"),
            std::string::npos);
}

TEST_F(InputCardTest, TheIntegerFrequencyOfOlderReleasesMustBePositive) {
  AnalysisInput in;
  in[AnalysisInput::kRelease] = "r7.5 0";
  in[AnalysisInput::kKind] = acKind;
  for (const char* frequency : {"0", "-50", "4294967346"}) {
    in[AnalysisInput::kFrequency] = frequency;
    ExpectCardError(in, AnalysisInput::kFrequency);
  }
  in[AnalysisInput::kFrequency] = "60";
  Read(in);
  EXPECT_EQ(Settings().analysis.ac.frequency, 60.0);
}

TEST_F(InputCardTest, TheInputEndsWithItsClosingLineAfterTheLastCard) {
  Read(AnalysisInput());
  EXPECT_EQ(input->State(), 0);
  const std::string check = Check();
  const std::string last = "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 0 1 0\n";
  const std::string end = "\n* File input end *  17 cards are read.\n\n\n";
  EXPECT_EQ(check.substr(check.size() - last.size() - end.size()), last + end);
}

TEST(SolverKind, TableOfTypesAndSymmetry) {
  const int symmetric[] = {0, 4, 14, 0, 0, 0};
  const int asymmetric[] = {7, 6, 8, 9, 10, 7};
  for (int type = 0; type <= 5; ++type) {
    cg_iteration record = {};
    set_solver_kind(&record, type, true);
    EXPECT_EQ(record.solverKind, symmetric[type]) << type;
    EXPECT_EQ(record.kindParameter, 0);
    set_solver_kind(&record, type, false);
    EXPECT_EQ(record.solverKind, asymmetric[type]) << type;
    EXPECT_EQ(record.kindParameter, type == 4 ? 10 : 0) << type;
  }
}

}  // namespace
