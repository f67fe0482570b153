/*
 * Runs the phases of an analysis one at a time and checks what each leaves behind: preprocessing,
 * matrix assembly, the time loop, post-processing and destruction. Most tests call a phase on a
 * recording analysis that only counts its step operations, while a fake service object notes the
 * calls the phase makes; the notes, the files in the run directory and the stop watch counts are
 * then compared. Settings, file objects and iteration records are globals, so they must exist
 * before a phase runs and be cleared after it. The later tests use the run's own services with
 * real files and meshes.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "AnalysisFixture.h"
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_SolutionFile.h"
#include "analysis/VX_TimeSteps.h"
#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"
#include "analysis/wiring/VX_Run.h"
#include "analysis/wiring/VX_RunAnalysisServices.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "basic/VX_StopWatch.h"
#include "element/type/HEXA_N8E12.h"
#include "io/VX_FramedFile.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestRun.h"

namespace {

using vxtest::fake;

// What a phase made the analysis's own step operations do.
struct StepLog {
  // Stays null until an assembly runs, so a missing call can be told from a call with other
  // profiles.
  VX_DomainSymmetricMatrixProfile* assembledOn = nullptr;
  int assembled = 0;
  int initialSteps = 0;
  int steps = 0;
  int finalSteps = 0;
  VX_MeshSet* outputOf = nullptr;
  int outputs = 0;
};

// A magnetostatic analysis whose step operations keep what they were given; each Step
// adds 3 solver and 2 Newton iterations.
class RecordingAnalysis : public VX_MagneticStaticAnalysis {
 public:
  // The pointer is only stored for comparison and nothing here follows it, so a fake address will
  // do.
  void AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile* profiles) override {
    log.assembledOn = profiles;
    ++log.assembled;
  }
  void InitialStep() override {
    // The sum is 0 only while neither a step nor the final step has been logged. A failed
    // expectation does not end the call, so the initial step is still counted.
    EXPECT_EQ(log.steps + log.finalSteps, 0) << "the initial step comes first";
    ++log.initialSteps;
  }
  // Writes through the two global iteration records, so both must exist before the time loop
  // starts.
  void Step() override {
    ++log.steps;
    cg_iteration_record->totalIterations += 3;
    non_linear_iteration_record->totalIterations += 2;
  }
  void FinalStep() override { ++log.finalSteps; }
  void transient_output_control(VX_MeshSet* set) override {
    log.outputOf = set;
    ++log.outputs;
  }

  // Public so that tests can read it and assign a fresh StepLog between cases that share one
  // analysis.
  StepLog log;
};

// Phases driven directly, with fake services and the settings filled by hand; "check",
// "output", "mesh_data" and "potentials" in the run directory.
class PhaseTest : public vxtest::AnalysisTest {
 protected:
  void SetUp() override {
    AnalysisTest::SetUp();
    Open("");
    // Of the three files only "output" is opened here; "mesh_data" and "potentials" are just
    // constructed, and the phases open them when they need them.
    ffile_print_out = new VX_TextFile("output");
    ffile_print_out->Open("w");
    ffile_mesh_data = new VX_BinaryFile("mesh_data");
    ffile_potentials = new VX_BinaryFile("potentials");
    cg_iteration_record = new cg_iteration{};
    non_linear_iteration_record = new non_linear_iteration{};
    recording = new RecordingAnalysis();
    recording->UseServices(vxtest::run_services());
    // The smart pointer owns the analysis from here on; recording stays a plain pointer to the
    // same object and dangles once analysis is reset.
    analysis.reset(recording);
    // The fakes are used in place, not copied: tests that assign a new FakeAnalysisServices to the
    // member still find the later calls noted in it.
    UseAnalysisServices(fakes);
  }
  void TearDown() override {
    // The analysis has to go first, because its destructor still prints the stop watch table to
    // "output", which is deleted next.
    analysis.reset();
    delete ffile_print_out;
    delete ffile_mesh_data;
    delete ffile_potentials;
    // Nulled as well as deleted, since the globals outlive the fixture and would otherwise point
    // at freed files in the next test.
    ffile_print_out = nullptr;
    ffile_mesh_data = nullptr;
    ffile_potentials = nullptr;
    delete cg_iteration_record;
    delete non_linear_iteration_record;
    cg_iteration_record = nullptr;
    non_linear_iteration_record = nullptr;
    AnalysisTest::TearDown();
  }
  // Closes the file before reading it, so that buffered text has reached the disk. Nothing more
  // can be printed to it afterwards, so call this once the phase is done.
  std::string Output() {
    ffile_print_out->Close();
    return dir.Read("output");
  }
  // One Start and Stop pair adds 1 to the count. Needs a living analysis: its destructor leaves
  // stop_watches null.
  static int Count(StopWatchPosition watch) { return stop_watch_at(watch)->count; }
  // The fake's mesh set and boundaries records in the frame of "mesh_data": tag,
  // version, owner (this process's domain) and zeroes before them, their
  // length, hash and the stamp of the set (of this one process's file) after them.
  std::string FramedRecords(const std::string& records = std::string("\1\0\0\0\2\0\0\0", 8)) {
    // The size is that of the whole tag array, so the copy does not stop at a zero byte.
    std::string file(mesh_data_frame.tag, sizeof mesh_data_frame.tag);
    const VX_FrameOwner owner = mesh_data_owner();
    const int32_t head[4] = {mesh_data_frame.version, owner.domain, owner.domains, 0};
    const int64_t length = static_cast<int64_t>(records.size());
    VX_FrameHash h;
    // The hash covers the records alone; the header before them and the length after them are not
    // part of it.
    h.Add(records.data(), records.size());
    const uint64_t hash = h.Value();
    VX_FrameHash set;
    // The stamp is a hash over the hashes of the files in the set. With one process there is one
    // entry, so it is the hash of a single hash and still differs from it in the way it is built.
    set.Add(&hash, sizeof hash);
    const uint64_t stamp = set.Value();
    file.append(reinterpret_cast<const char*>(head), sizeof head);
    // With the last entry of head, this makes twelve zero bytes between the owner and the records.
    file.append(8, '\0');
    file += records;
    file.append(reinterpret_cast<const char*>(&length), sizeof length);
    file.append(reinterpret_cast<const char*>(&hash), sizeof hash);
    file.append(reinterpret_cast<const char*>(&stamp), sizeof stamp);
    return file;
  }
  // "mesh_data" as an earlier run left it.
  void WriteMeshData() { dir.Write("mesh_data", FramedRecords()); }

  vxtest::FakeAnalysisServices fakes;
  RecordingAnalysis* recording = nullptr;
};

// With pre-processing switched on, one call covers the whole chain: build the set, write it, read
// it back, report it, write the result files and build the network.
TEST_F(PhaseTest, PreprocessingBuildsWritesReadsAndReportsTheMeshSet) {
  Settings().mesh.noMeshes = 2;
  Settings().analysis.analysis.pre_processing = 1;
  Settings().analysis.output.mesh = 1;
  Settings().analysis.output.elem = 1;
  vxtest::test_run().Settings().postFileOut.post_data_file = 2;
  fakes.network = true;
  recording->Preprocessing();
  EXPECT_TRUE(fakes.timeEvolutionsBound);
  EXPECT_FALSE(fakes.layersRead);
  EXPECT_EQ(fakes.meshSetMeshes, 2);
  EXPECT_TRUE(fakes.preprocessed);
  // The set and the boundaries written to "mesh_data" are read back from it.
  EXPECT_EQ(dir.Read("mesh_data"), FramedRecords());
  EXPECT_EQ(fakes.meshSetRead, 1);
  EXPECT_EQ(fakes.boundariesRead, 2);
  EXPECT_TRUE(fakes.meshReported);
  for (const char* file : {"post_geom", "t_r_interface", "boundary_surface", "elem"}) {
    EXPECT_TRUE(dir.Exists(file)) << file;
  }
  EXPECT_TRUE(fakes.facetArraysReleased);
  EXPECT_TRUE(fakes.networkBuilt);
  EXPECT_EQ(recording->meshSet.get(), fake<VX_MeshSet>());
  // Without a separate rotor the stator takes all the meshes, so both of them are counted here.
  EXPECT_EQ(Settings().mesh.noStatorMeshes, 2);
  EXPECT_EQ(ffile_mesh_data->State(), 0);
  EXPECT_EQ(Count(watch_total_preprocessing), 1);
  // One count for writing "mesh_data" and one for reading it back; a run that only reads the file
  // gives 1.
  EXPECT_EQ(Count(watch_rw_mesh_data), 2);
  EXPECT_EQ(Count(watch_output_geom), 1);
  EXPECT_EQ(Check(),
            "enter VX_Analysis::Preprocessing()\n"
            "\n *** no_meshes=2, no_stator_meshes=2, no_rotor_meshes=0 ***\n\n");
}

// With pre-processing off, the file written beforehand is the only source of the mesh set, so it
// must be read once and left byte for byte as it was.
TEST_F(PhaseTest, PreprocessingWithoutPreProcessingReadsTheMeshesOfAnEarlierRun) {
  Settings().mesh.noMeshes = 1;
  fakes.geometryKind = 4;
  WriteMeshData();
  recording->Preprocessing();
  // The meshless test sets the same geometryKind and expects no layers, so reading them also
  // depends on the run having a mesh.
  EXPECT_TRUE(fakes.layersRead);
  EXPECT_EQ(fakes.meshSetMeshes, 1);
  EXPECT_FALSE(fakes.preprocessed);
  EXPECT_EQ(dir.Read("mesh_data"), FramedRecords()) << "the earlier run's file is kept";
  EXPECT_EQ(fakes.meshSetRead, 1);
  EXPECT_EQ(fakes.boundariesRead, 2);
  EXPECT_TRUE(fakes.meshReported);
  EXPECT_TRUE(fakes.facetArraysReleased);
  // No result output was asked for, and there is no network.
  for (const char* file : {"post_geom", "t_r_interface", "boundary_surface", "elem"}) {
    EXPECT_FALSE(dir.Exists(file)) << file;
  }
  EXPECT_FALSE(fakes.networkBuilt);
  EXPECT_EQ(Count(watch_rw_mesh_data), 1);

  // Bytes that this run's reads leave over: the file was written for other mesh cards.
  dir.Write("mesh_data", FramedRecords(std::string("\1\0\0\0\2\0\0\0left over", 17)));
  // The frame was built around all 17 bytes, so its length and hash agree with the records. Only
  // the reads, which use 8 bytes and leave 9, show that the file belongs to other cards.
  EXPECT_STOP(recording->Preprocessing(), 1,
              "File mesh_data does not match the mesh cards of this run");
  // The next case is about opening the file, so it starts from a closed one.
  ffile_mesh_data->Close();

  // Without the file of the earlier run the job stops at its opening.
  std::remove(dir.File("mesh_data").c_str());
  // The words after the last colon are the system's own text for a missing file.
  EXPECT_STOP(recording->Preprocessing(), 1,
              "Error in file mesh_data: it cannot be opened: No such file or directory");
}

// The output switches are set on purpose: with no meshes they must not produce a file, and the
// line with the mesh counts is missing from "check" too.
TEST_F(PhaseTest, AMeshlessRunSkipsEveryMeshStep) {
  Settings().mesh.noMeshes = 0;
  fakes.geometryKind = 4;
  Settings().analysis.output.mesh = 1;
  vxtest::test_run().Settings().postFileOut.post_data_file = 2;
  recording->Preprocessing();
  EXPECT_TRUE(fakes.timeEvolutionsBound);
  EXPECT_FALSE(fakes.layersRead);
  EXPECT_EQ(fakes.meshSetMeshes, 0);
  EXPECT_FALSE(fakes.meshReported);
  EXPECT_FALSE(fakes.facetArraysReleased);
  EXPECT_FALSE(dir.Exists("mesh_data"));
  EXPECT_FALSE(dir.Exists("post_geom"));
  EXPECT_EQ(recording->meshSet.get(), nullptr);
  EXPECT_EQ(Check(), "enter VX_Analysis::Preprocessing()\n");
}

// The number of parts replaces the mesh count of the cards. Of 4 parts, a stator with 3000 of 4000
// elements gets 3 and the rotor 1; a single part is raised to 2, because each side needs a mesh of
// its own.
TEST_F(PhaseTest, StatorAndRotorMeshesAreSharedOutByTheirElementCounts) {
  struct Case {
    int parts, stator, rotor;
    const char* line;
    int meshes;
  };
  const Case cases[] = {
      {4, 3000, 1000, " *** no_meshes=4, no_stator_meshes=3, no_rotor_meshes=1 ***", 4},
      {4, 1000, 3000, " *** no_meshes=4, no_stator_meshes=1, no_rotor_meshes=3 ***", 4},
      {1, 3000, 1000, " *** no_meshes=2, no_stator_meshes=1, no_rotor_meshes=1 ***", 2},
  };
  // Turns on the split into stator and rotor, for which the elements of meshes 0 and 1 are counted
  // first.
  Settings().analysisType.displacement2 = 1;
  for (const Case& c : cases) {
    Open("");
    // As the earlier run of these cards left it: for the meshes of its split.
    Settings().mesh.noMeshes = c.meshes;
    WriteMeshData();
    // Back to the count the cards give. The case's own count was needed only while the frame was
    // written, so that its owner fits the split this run arrives at.
    Settings().mesh.noMeshes = 2;
    // Cards that give no split (the card of the stator's and rotor's meshes is read only
    // without a cut), as before the first case.
    Settings().mesh.noStatorMeshes = 0;
    Settings().mesh.noRotorMeshes = 0;
    Settings().analysis.analysis.parallel_no = c.parts;
    fakes.elements[0] = c.stator;
    fakes.elements[1] = c.rotor;
    // The fake appends every mesh it counts, so the list has to start empty for each case.
    fakes.meshesCounted.clear();
    recording->Preprocessing();
    EXPECT_NE(Check().find(c.line), std::string::npos) << c.line;
    EXPECT_EQ(fakes.meshesCounted, (std::vector<int>{0, 1})) << "stator and rotor counted";
    EXPECT_EQ(fakes.meshSetMeshes, c.meshes) << c.line;
  }
}

TEST(StatorRotorSplit, CountsFollowTheShareOfElements) {
  struct Case {
    int parts;
    long long stator, rotor;
    StatorRotorMeshes expected;
  };
  const Case cases[] = {
      {4, 3000, 1000, {4, 3, 1}}, {4, 1000, 3000, {4, 1, 3}}, {1, 3000, 1000, {2, 1, 1}},
      {3, 1, 1000, {3, 1, 2}},    {6, 1, 1, {6, 3, 3}},       {4, 0, 0, {4, 1, 3}},
      // Counts of large meshes do not overflow the product.
      {8, 3000000000LL, 1000000000LL, {8, 6, 2}},
  };
  // The stator gets parts * stator / (stator + rotor). For 8 parts that is 8 * 3/4 = 6, with a
  // product of 24,000,000,000, beyond 32 bits. For 3 parts and 1 element against 1000 the share is
  // near 0 and is raised to 1. With no elements at all the stator also gets 1, and the rotor takes
  // the rest.
  for (const Case& c : cases) {
    const StatorRotorMeshes s = split_stator_rotor_meshes(c.parts, c.stator, c.rotor);
    EXPECT_EQ(s.meshes, c.expected.meshes) << c.parts << " " << c.stator << " " << c.rotor;
    EXPECT_EQ(s.stator, c.expected.stator) << c.parts << " " << c.stator << " " << c.rotor;
    EXPECT_EQ(s.rotor, c.expected.rotor) << c.parts << " " << c.stator << " " << c.rotor;
  }
}

TEST_F(PhaseTest, MakeSystemMatricesBuildsThePotentialsAndAssembles) {
  Settings().analysis.analysis.make_system_matrices = 1;
  // An arbitrary number, chosen to be recognised again in loadVectorUnknowns.
  fakes.unknowns = 1234;
  recording->MakeSystemMatrices();
  EXPECT_EQ(fakes.sourceMaterialsMarked, 1);
  EXPECT_TRUE(fakes.globalPotentialsBuilt);
  EXPECT_EQ(recording->globalPotentials.get(), fake<VX_GlobalPotentials>());
  EXPECT_EQ(recording->log.assembled, 1);
  EXPECT_EQ(recording->log.assembledOn, fake<VX_DomainSymmetricMatrixProfile>());
  EXPECT_EQ(fakes.loadVectorUnknowns, 1234) << "the load vectors of every unknown";
  // The profiles are needed only for the assembly and are given back within the phase.
  EXPECT_TRUE(fakes.profilesReleased);
  EXPECT_EQ(Count(watch_make_system_matrices), 1);
  // The assembly line stands twice in the log although log.assembled is 1, so these lines do not
  // count calls.
  EXPECT_EQ(Check(),
            " enter MakeSystemMatrices()\n"
            " set_mat_properties_of_current_and_magnet()\n"
            "new VX_GlobalPotentials(\n"
            "  globalPotentials->MeshSetPotentials()\n"
            "  AssembleLinearMatrices\n"
            "  AssembleLinearMatrices\n"
            " exit MakeSystemMatrices()\n");
}

TEST_F(PhaseTest, MakeSystemMatricesSwitchedOffWritesOnlyItsEnterLine) {
  recording->MakeSystemMatrices();
  EXPECT_EQ(fakes.sourceMaterialsMarked, 0);
  EXPECT_FALSE(fakes.globalPotentialsBuilt);
  EXPECT_EQ(recording->log.assembled, 0);
  // The fake starts from -1, which tells "never asked" from a request for zero unknowns.
  EXPECT_EQ(fakes.loadVectorUnknowns, -1);
  EXPECT_EQ(recording->globalPotentials.get(), nullptr);
  EXPECT_EQ(Count(watch_make_system_matrices), 0);
  EXPECT_EQ(Check(), " enter MakeSystemMatrices()\n");
}

TEST_F(PhaseTest, MissingDomainMatrixProfilesFailTheirCheck) {
  Settings().analysis.analysis.make_system_matrices = 1;
  fakes.noProfiles = true;
  // The expected text holds the checked expression and the source path, so renaming the variable
  // or moving the file means changing it here too.
  EXPECT_CHECK_FAILS(recording->MakeSystemMatrices(),
                     "Assertion failed: domainSymmetricMatrixProfiles, file src/analysis/VX_Analysis.cpp");
}

TEST_F(PhaseTest, SolveEquationRunsTheTimeLoopAndPrintsTheTotals) {
  Settings().analysis.analysis.solve_equation = 1;
  Settings().analysis.analysis.make_system_matrices = 1;
  // Left-over totals that the phase has to clear: two steps of 3 iterations must print 6, not 105.
  cg_iteration_record->totalIterations = 99;
  non_linear_iteration_record->totalIterations = 99;
  time_steps = new TimeSteps();
  // The fake drives the time loop, and this is how often it makes the analysis step.
  fakes.steps = 2;
  recording->SolveEquation();
  EXPECT_EQ(fakes.sourceMaterialsMarked, 1);
  EXPECT_EQ(fakes.potentialsRead, "") << "the potentials of this run are in memory";
  EXPECT_EQ(recording->log.initialSteps, 1);
  EXPECT_EQ(recording->log.steps, 2);
  EXPECT_EQ(recording->log.finalSteps, 1);
  EXPECT_EQ(recording->timeSteps, time_steps);
  // The whole output is compared, so a linear run must not print a line for the Newton iterations.
  EXPECT_EQ(Output(), "**** Total number of ICCG interations:      6 *********\n\n");
}

TEST_F(PhaseTest, SolveEquationOfANonlinearRunAfterStoredMatricesAlsoPrintsTheNewtonTotal) {
  Settings().analysis.analysis.solve_equation = 1;
  Settings().analysisType.effectiveNonLinear = 1;
  fakes.steps = 1;
  dir.Write("potentials", "stored potentials");
  // The matrices were not made in this run, so the potentials have to come from the file before
  // the loop can start. The fake keeps the text it read there.
  recording->SolveEquation();
  EXPECT_EQ(fakes.potentialsRead, "stored potentials");
  EXPECT_EQ(ffile_potentials->State(), 0);
  EXPECT_EQ(fakes.sourceMaterialsMarked, 1);
  EXPECT_EQ(recording->log.steps, 1);
  EXPECT_EQ(recording->log.finalSteps, 1);
  EXPECT_EQ(Output(),
            "**** Total number of ICCG interations:      3 *********\n"
            "**** Total number of nonlinear interations: 2 *********\n\n");
}

TEST_F(PhaseTest, SolveEquationSwitchedOffDoesNothing) {
  // Switched on to show that making the matrices does not by itself lead to a solve.
  Settings().analysis.analysis.make_system_matrices = 1;
  recording->SolveEquation();
  EXPECT_EQ(fakes.sourceMaterialsMarked, 0);
  EXPECT_EQ(recording->log.initialSteps + recording->log.steps + recording->log.finalSteps, 0);
  EXPECT_EQ(Output(), "");
}

TEST_F(PhaseTest, PostProcessingForEachCombinationOfSwitches) {
  struct Case {
    int solve, make, temp;
    const char* potentials;  // read back from "potentials"
    bool loadVectorsRead;
    int sourceMaterialsMarked;
    const char* temperatures;
  };
  // What post-processing must fetch depends on what the run did before. After a solve nothing is
  // read or marked again. Without one the source materials are marked, and if the matrices were
  // not made either, potentials and load vectors are read from file. With temperature dependence
  // the temperatures are linked after a solve and set without one.
  const Case cases[] = {
      {1, 1, 0, "", false, 0, ""},      {0, 1, 0, "", false, 1, ""},
      {0, 0, 0, "stored", true, 1, ""}, {1, 0, 1, "", false, 0, "linked"},
      {0, 1, 1, "", false, 1, "set"},
  };
  dir.Write("potentials", "stored");
  // The stored solution of the runs without the solve: solved for this model.
  VX_SolutionFile solution("solution");
  // Stamped once, before the loop changes the switches. The cases without a solve accept it for
  // both values of make and temp, so those two do not decide whether a stored solution fits.
  solution.Create(solution_stamp(*recording));
  solution.Seal();
  Settings().analysis.analysis.post_processing = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.solve << c.make << c.temp);
    Settings().analysis.analysis.solve_equation = c.solve;
    Settings().analysis.analysis.make_system_matrices = c.make;
    Settings().analysisType.tempDepend = c.temp;
    // Assigning a new object clears every note of the previous case at once; the step log is reset
    // separately because it belongs to the analysis.
    fakes = vxtest::FakeAnalysisServices();
    recording->log = StepLog();
    recording->PostProcessing(fake<VX_MeshSet>());
    EXPECT_EQ(fakes.potentialsRead, c.potentials);
    EXPECT_EQ(fakes.loadVectorsRead, c.loadVectorsRead);
    EXPECT_EQ(fakes.sourceMaterialsMarked, c.sourceMaterialsMarked);
    EXPECT_EQ(fakes.temperatures, c.temperatures);
    EXPECT_TRUE(fakes.postOutputMarked);
    EXPECT_EQ(recording->log.outputs, 1);
    EXPECT_EQ(recording->log.outputOf, fake<VX_MeshSet>());
    EXPECT_EQ(fakes.forceRegionsFreed, 1) << "every force region is freed";
  }
  // One solved for another analysis kind stops before the post calculation starts.
  Settings().analysisType.staticKind = 2;
  fakes = vxtest::FakeAnalysisServices();
  // The last case left solve_equation at 0, so the stored solution is what this run would use, and
  // its stamp no longer fits the changed kind.
  EXPECT_STOP(recording->PostProcessing(fake<VX_MeshSet>()), 1,
              "file solution cannot be post-processed by this run: it holds the solution of");
  EXPECT_FALSE(fakes.postOutputMarked);
  Settings().analysis.analysis.post_processing = 0;
  fakes = vxtest::FakeAnalysisServices();
  recording->log = StepLog();
  // The kind still differs from that of the stored solution, yet the job goes on: with
  // post-processing off the file is not checked.
  recording->PostProcessing(fake<VX_MeshSet>());
  EXPECT_FALSE(fakes.postOutputMarked);
  EXPECT_EQ(recording->log.outputs, 0);
  // The fake's starting value, so no force region was even asked to be freed.
  EXPECT_EQ(fakes.forceRegionsFreed, -1);
}

TEST_F(PhaseTest, TheDestructorReleasesTheMembersAndListsTheStopWatchesInRoleOrder) {
  // Fills the owning members by hand. Each object comes from the fakes, which note its name in
  // released when the analysis lets go of it.
  fakes.new_global_potentials(recording);
  recording->meshSet = fakes.new_mesh_set(1, vxtest::run_services());
  recording->fieldSources = fakes.Owned(fake<VX_FieldSources>());
  recording->properties = fakes.Owned(fake<VX_PropertiesSet>());
  stop_watch_at(watch_mesh_generation)->Start();
  stop_watch_at(watch_mesh_generation)->Stop();
  analysis.reset();
  std::vector<std::string> released = fakes.released;
  // Sorting leaves the order of release out of the comparison. The one order that matters, global
  // potentials before mesh set, is checked by its own flag below.
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (std::vector<std::string>{"field sources", "global potentials", "mesh set",
                                                "properties"}));
  EXPECT_FALSE(fakes.meshSetReleasedUnderPotentials) << "the global potentials borrow the mesh set";
  EXPECT_EQ(stop_watches, nullptr);
  const std::string output = Output();
  // A search from the end limited to position 0 finds only a match at the very start. The expected
  // text ends before the measured time, which differs from run to run.
  EXPECT_EQ(output.rfind("\n********** Time performances *************\n"
                         "**********  0  Mesh_Generation           : 1 :       ",
                         0),
            0u)
      << output;
  EXPECT_NE(output.find("**********  9  Total_Preprocessing       : 0 :"), std::string::npos);
  EXPECT_NE(output.find("**********  60  VX_A_SourceMeshSetPotentials::AssembleLoadVector : 0"),
            std::string::npos);
}

TEST_F(PhaseTest, MeshPotentialsFollowTheFieldOfTheAnalysis) {
  VX_MagneticStaticAnalysis statics;
  VX_ElectroStaticAnalysis electric;
  VX_QuasiStaticMagneticTransientAnalysis transient;
  VX_QuasiStaticMagneticAC_Analysis ac;
  struct Case {
    VX_Analysis* analysis;
    int edgeOnly;
    const char* kind;
  };
  const Case cases[] = {
      {&statics, 1, "A"},       {&statics, 0, "A"}, {&electric, 0, "Phi"}, {&transient, 1, "A"},
      {&transient, 0, "A-Phi"}, {&ac, 1, "A"},      {&ac, 0, "A-Phi"},
  };
  // edge_only_option changes the result only for the transient and AC analyses, which add Phi when
  // it is 0. The static ones give the same kind whatever it is.
  for (const Case& c : cases) {
    c.analysis->UseServices(services);
    Settings().potential.edge_only_option = c.edgeOnly;
    fakes.meshPotentials.clear();
    c.analysis->CreateMeshPotentials(nullptr);
    EXPECT_EQ(fakes.meshPotentials, c.kind) << c.edgeOnly;
  }
}

TEST_F(PhaseTest, StepOperationsThatAnAnalysisMustProvideFailTheirCheck) {
  VX_ElectroStaticAnalysis electric;
  EXPECT_CHECK_FAILS(electric.SetStepMatrix(),
                     "Assertion failed: false, file src/analysis/VX_Analysis.cpp");
  // Operations that only some analyses need do nothing in the others.
  electric.SaveMatrices();
  electric.ReleaseMatrices();
  electric.EndStep();
}

using PendingServiceTest = vxtest::AnalysisTest;

// Uses the base fixture directly, so no fakes are put in and the phase meets the run's own
// services.
TEST_F(PendingServiceTest, APhaseThatReachesAMissingSubsystemStopsNamingIt) {
  Open("");
  const std::string log = dir.File("stderr");
  // The stop message goes to this stream; pointing it at a file lets the text be compared.
  stderr_stream = std::fopen(log.c_str(), "w");
  ffile_mesh_data = new VX_BinaryFile("mesh_data");
  {
    // The inner scope ends the analysis before the files and the stream it may still use are
    // closed.
    VX_MagneticStaticAnalysis statics;
    Adopt(&statics);
    Settings().mesh.noMeshes = 1;
    Settings().mesh.inputMeshFile = 0;  // no mesh file: the box division's empty mesh
    Settings().analysis.analysis.pre_processing = 1;
    EXPECT_STOP(statics.Preprocessing(), 1, "needs the materials of the run");
  }
  delete ffile_mesh_data;
  ffile_mesh_data = nullptr;
  // Closing flushes the message, which is read from the file below. The same text is expected in
  // "check" as well.
  std::fclose(stderr_stream);
  stderr_stream = nullptr;
  const std::string message =
      "**** The mesh-set check needs the materials of the run, which were not read. Job "
      "stops. ****\n";
  EXPECT_EQ(dir.Read("stderr"), message);
  EXPECT_EQ(Check(),
            "enter VX_Analysis::Preprocessing()\n"
            "\n *** no_meshes=1, no_stator_meshes=1, no_rotor_meshes=0 ***\n\n" +
                message);
}

// The mesh operations of the run's services see the INPUT_MESH_FILE card: a foreign format is
// converted from the file of its extension first.
TEST_F(PendingServiceTest, MeshLoadingReadsTheMeshFileKindOfTheInput) {
  Open("");
  Settings().mesh.inputMeshFile = 5;
  set_mesh_conversion(Settings().meshConversion, 5, 0);
  // The first argument is a mesh index, and index 1 gives the base name rotor_mesh. The expected
  // text is a pattern, hence the escaped dot.
  EXPECT_STOP(services.analysis->mesh_element_count(1, services), 1,
              "file rotor_mesh\\.neu cannot be opened");
  // Drops the conversion set above, so that the second load does not look for a foreign file.
  Settings().meshConversion = MeshConversionRecord();
  Settings().mesh.inputMeshFile = 2;
  // Here the 1 is the number of meshes in the set. Loading must leave the two mesh cards checked
  // below as they are.
  VX_ServiceOwned<VX_MeshSet> set = services.analysis->new_mesh_set(1, services);
  EXPECT_EQ(Settings().mesh.inputMeshFile, 2);
  EXPECT_EQ(Settings().mesh.geometryKind, 0);
  ASSERT_NE(set->OwnMesh(), nullptr);
}

// A run that skips the pre-processing takes its mesh from the "mesh_data" an earlier
// run wrote, resolves its material ids again and reports it.
TEST_F(PendingServiceTest, WithoutPreprocessingTheMeshComesFromMeshData) {
  Open("");
  ffile_mesh_data = new VX_BinaryFile("mesh_data");
  ffile_print_out = new VX_TextFile("output");
  ffile_print_out->Open("w");
  auto properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
  // Added out of numerical order, so that an id cannot pass for a position: material 3 ends up at
  // index 1.
  for (int id : {5, 3}) {
    auto material = std::make_unique<VX_MagneticSolidProperty>();
    material->id = id;
    properties->solids->Add(std::move(material));
  }
  // A borrowed pointer: the local properties stays the owner, so the global is cleared before the
  // test ends.
  current_properties = properties.get();
  {
    // The earlier run: a one-cell box whose solid carries material 3.
    VX_MeshSet earlier(1, vxtest::run_services().meshRun);
    auto mesh = std::make_unique<VX_Mesh>(0);
    vxtest::BoxMesh box;
    box.property = 3;
    box.typeIndex = HEXA_N8E12::Instance()->RegistryIndex();
    box.Fill(mesh.get());
    mesh->GetEdges();
    earlier.PutMesh(0, std::move(mesh));
    // In the frame that the run's pre-processing writes around the sections, for the
    // cards of this run (one domain).
    Settings().mesh.noMeshes = 1;
    ffile_mesh_data->Open("w+");
    // The frame has to enclose the written set, and the mesh count set above must come first
    // because the owner is taken from the run's settings.
    begin_frame(*ffile_mesh_data, mesh_data_frame, mesh_data_owner());
    earlier.Write(ffile_mesh_data);
    end_frame(*ffile_mesh_data);
    ffile_mesh_data->Close();
  }
  // The run's own services, without the boundaries (none were written) and without
  // the pre-processing, which must not run.
  struct MeshOnly : VX_RunAnalysisServices {
    using VX_RunAnalysisServices::VX_RunAnalysisServices;
    // The earlier run wrote only the mesh set, so there are no bytes a boundary read could use.
    void read_boundaries(VX_BinaryFile*) override {}
    void delete_boundary_facet_arrays(VX_MeshSet*) override {}
    void mesh_set_pre_processing(VX_MeshSet*, const VX_RunServices&) override {
      ADD_FAILURE() << "pre-processing ran";
    }
  } meshOnly{Settings()};
  UseAnalysisServices(meshOnly);
  {
    VX_MagneticStaticAnalysis statics;
    Adopt(&statics);
    Settings().mesh.noMeshes = 1;
    Settings().analysis.analysis.pre_processing = 0;
    statics.Preprocessing();
    const VX_Mesh* mesh = statics.MeshSet()->OwnMesh();
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(mesh->nodes->Count(), 8);
    EXPECT_EQ(mesh->edges->Count(), 12);
    ASSERT_EQ(mesh->solids->Count(), 1);
    EXPECT_EQ((*mesh->solids)[0].property, 1);  // material 3 is the second of the list
    // Zero once the solids hold positions in the material list instead of the ids the file
    // carried.
    EXPECT_EQ(mesh->solids->propertyIds, 0);
  }
  current_properties = nullptr;
  delete ffile_mesh_data;
  ffile_mesh_data = nullptr;
  ffile_print_out->Close();
  delete ffile_print_out;
  ffile_print_out = nullptr;
  const std::string output = dir.Read("output");
  EXPECT_NE(output.find("Material properties"), std::string::npos);
  EXPECT_NE(output.find("total number of nodes                   =      8\n"), std::string::npos);
  EXPECT_NE(output.find("total number of edges                   =     12\n"), std::string::npos);
}

TEST(MeshGeometryFile, NamesFollowTheMeshIndex) {
  // Index 0 has a name of its own, index 1 has no number, and from 2 on the index is appended.
  const std::pair<int, const char*> cases[] = {
      {0, "pre_geom"}, {1, "rotor_mesh"}, {2, "rotor_mesh2"}, {12, "rotor_mesh12"}};
  for (const auto& [index, name] : cases) {
    // The caller owns the returned file object. It is not opened yet, so no such file has to
    // exist.
    std::unique_ptr<VX_TextFile> file(mesh_geometry_file(index));
    EXPECT_EQ(file->Name(), name);
    EXPECT_EQ(file->State(), 0);
  }
}

}  // namespace
