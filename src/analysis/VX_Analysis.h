#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "analysis/VX_ServiceOwned.h"
#include "basic/VX_Function.h"
#include "potential/VX_MeshPotentials.h"

class VX_BinaryFile;
class VX_DomainSymmetricMatrixProfile;
class VX_FieldSources;
class VX_GlobalPotentials;
class VX_HysteresisHistory;
class VX_Mesh;
class VX_MeshSet;
class VX_MeshSetPotentials;
class VX_PropertiesSet;
class VX_SolutionFile;
class VX_StressAnalysis;
class VX_StopWatches;
class VX_TextFile;
struct TimeSteps;
template <typename T>
class VX_DomainVectors;
template <typename T>
class VX_Equation;
template <typename T>
class VX_Matrix;
template <typename T>
class VX_Vector;
struct cg_iteration;
struct VX_AnalysisType;
struct VX_RunServices;
struct VX_Settings;
class VX_AnalysisServices;

// The analysis of a run: the virtual base of every analysis class. It owns what all
// analyses share and fixes the order of the phases; main drives one object through
// ReadInput, Preprocessing, MakeSystemMatrices, SolveEquation and PostProcessing, each
// once, and releases it at the end. The concrete analyses provide the step operations;
// the base behaviour of an operation that every analysis reaching it must provide is an
// internal-check failure.
class VX_Analysis {
 public:
  // Opens input for reading, reads the four head cards, fills VX_AnalysisType and the
  // phase switches, and builds the analysis of the kind the cards ask for. It is also
  // kept in current_analysis while it lives. The input stays open for
  // ReadInput. A bad head card is a card error; a missing one stops the job with
  // "input is insufficient.".
  // services are the run's (borrowed: the run outlives the analysis).
  static std::unique_ptr<VX_Analysis> Create(VX_TextFile* input, const VX_RunServices& services);

  // Every member null; makes the process's stop-watch list.
  VX_Analysis();
  VX_Analysis(const VX_Analysis&) = delete;
  VX_Analysis& operator=(const VX_Analysis&) = delete;
  // Releases the global potentials, mesh set, field sources, properties and stress
  // analysis, writes the "Time performances" list of the stop-watches to "output",
  // releases the stop-watch list and the solution vectors and file.
  virtual ~VX_Analysis();

  // Replaces the process's stop-watch list by a new one holding the standard watches.
  virtual void CreateStopWatches();
  // Reads every card of input after the head cards, the card blocks of the other
  // subsystems included, and closes input.
  virtual void ReadInput(VX_TextFile* input);
  // Stops with "input is insufficient." (the file, its last line and the card wanted)
  // when the input ended before a card block that this run needs: the readers take a
  // missing block as empty, which only a run with the phases that do not use it may
  // have. Every process reads the same input, so all stop together. Called by main once
  // the input is read, before any mesh is made.
  void RefuseIncompleteInput() const;
  // The potentials of one mesh (owned by the caller); the field of the analysis
  // decides their kind.
  virtual std::unique_ptr<VX_MeshPotentials> CreateMeshPotentials(VX_Mesh* mesh) = 0;
  // Builds the global potentials and assembles the linear matrices (with
  // make_system_matrices set).
  virtual void MakeSystemMatrices();
  virtual void AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile* profiles);
  virtual void SetStepMatrix();
  virtual void SaveMatrices();
  virtual void ReleaseMatrices();
  // Runs the step loop (with solve_equation set) and prints the iteration totals.
  virtual void SolveEquation();
  // Initial step, then one Step per step of the time table, then the final step.
  virtual void TimeLoop();
  // The equation that runs the Newton iteration on the step matrix matrices (not owned
  // by it).
  virtual std::unique_ptr<VX_Equation<double>> CreateNonlinearEquation(
      cg_iteration* settings, VX_Matrix<double>* matrices, VX_MeshSetPotentials* potentials);
  virtual void InitializeSolution();
  virtual void SetStepRHS();
  virtual void InitialStep();
  virtual void Step();
  virtual void EndStep();
  virtual void FinalStep();
  // Computes and writes the results (with post_processing set) on meshSet.
  virtual void PostProcessing(VX_MeshSet* meshSet);
  virtual void transient_output_control(VX_MeshSet* meshSet);

  // Binds the field sources to their time functions and builds, reads and reports the
  // mesh set (collective: all processes call it together).
  void Preprocessing();
  // The mesh-set potentials of the global potentials (once MakeSystemMatrices has run).
  VX_MeshSetPotentials* MeshSetPotentials();
  // Copy v (with its accumulated state) into solution or solutionDerivative, creating
  // the member on first use; `steps` are the stored steps whose difference the
  // derivative is (none: an exact derivative), kept in solutionSteps.
  void SetSolution(const VX_DomainVectors<double>& v);
  void SetSolutionDerivative(const VX_DomainVectors<double>& v,
                             const VX_StepDifference& steps = VX_StepDifference());
  // The run's services, given to Create (borrowed).
  const VX_RunServices& Services() const { return *services; }
  // For an analysis built outside Create (the test models and benchmarks subclass the
  // analyses): takes the run's services as Create gives them. The members owned through
  // the services are released through run.analysis; set it before any is made.
  void UseServices(const VX_RunServices& run);
  // The operations of the other subsystems, run.analysis of the run's services.
  VX_AnalysisServices& AnalysisServices() const;
  // The settings of the run (run.settings of the run's services): the card readers write
  // them, the phases and the objects the analysis builds read them.
  VX_Settings& Settings() const;
  // The run's analysis kind, the analysisType of Settings().
  const VX_AnalysisType& AnalysisType() const;
  // The mesh set of the run; null until pre-processing builds one.
  VX_MeshSet* MeshSet() const { return meshSet.get(); }
  // Called by the step drivers after the field solve of a step with the solve's record:
  // a linear solve that ended without converging puts the step in UnconvergedSteps.
  // The first linear solve of an AC or transient run with conductors in formulation
  // POTENTIAL 0 that converges after slow_solve_iterations or more iterations writes to
  // "output" that POTENTIAL 2 solves such a model in far fewer. The record is the same
  // on every process (the solve is collective).
  void NoteFieldSolve(int step, const cg_iteration& record);
  // The steps whose field solve did not converge, in the order they ran. The run still
  // writes its files, then ends with a non-zero code naming them.
  const std::vector<int>& UnconvergedSteps() const { return unconvergedSteps; }

  const VX_RunServices* services = nullptr;
  // Null until set. The destructor releases them in the order global potentials, mesh
  // set, field sources, properties, then (after the stop-watch list) the solution
  // vectors and the solution file.
  VX_ServiceOwned<VX_MeshSet> meshSet;
  VX_ServiceOwned<VX_PropertiesSet> properties;
  VX_ServiceOwned<VX_FieldSources> fieldSources;
  TimeSteps* timeSteps = nullptr;  // not owned: time_steps while the time loop runs
  VX_ServiceOwned<VX_GlobalPotentials> globalPotentials;
  VX_ServiceOwned<VX_DomainSymmetricMatrixProfile> matrixProfile;  // released by the final step
  VX_ServiceOwned<VX_DomainVectors<double>> solution;
  VX_ServiceOwned<VX_DomainVectors<double>> solutionDerivative;
  // The stored steps whose difference solutionDerivative is (levels 0: none).
  VX_StepDifference solutionSteps;
  std::unique_ptr<VX_SolutionFile> solutionFile;
  // The hash of the meshes in this process's "mesh_data" that Preprocessing read them
  // from, the record of the mesh cards left out (0 before, or without meshes): part of
  // the stamp of the stored solution, whose cards compare by value.
  uint64_t meshDataHash = 0;
  // The run's identity, the same on all its processes (draw_run_identity, drawn by
  // Preprocessing; 0 before, or without meshes): the stamp of a solution it stores
  // carries it, so that the files of two solving runs are not taken for one.
  uint64_t runIdentity = 0;
  // The process's stop-watch list, which stop_watches points to while the analysis
  // lives.
  std::unique_ptr<VX_StopWatches> stopWatches;
  // The stress analysis the first head card asks for; null without one.
  std::unique_ptr<VX_StressAnalysis> stressAnalysis;
  // The committed hysteresis states of the output steps (null without hysteresis
  // materials): kept by the Newton iteration, installed by the post calculation of each
  // stored step.
  std::unique_ptr<VX_HysteresisHistory> hysteresisHistory;

 private:
  std::vector<int> unconvergedSteps;
  // The record's totalIterations after the last noted solve, and whether the note on
  // POTENTIAL 0 was written.
  int notedIterations = 0;
  bool slowSolveNoted = false;
};

// A linear solve of conductors in POTENTIAL 0 that takes this many iterations or more
// is slow against POTENTIAL 2, whose solves of the same models take far fewer (a coil
// over iron at low frequency: 145 against 11987).
constexpr int slow_solve_iterations = 1000;

// Whether a material of the run conducts: a solid with a conductivity or a conducting
// surface material. The tables are alike on every process.
bool any_conducting_material(const VX_PropertiesSet* properties);

// Dimension of the system equation, set at the initial step of the step drivers.
extern int number_of_unknowns;

// One record of the solution file: in a DISPLACEMENT 1 run (by type, the run's analysis
// kind) first the field-source block (through services), then the step number (int32),
// the time (float64), then v as its Write puts it.
void write_solution_record(VX_AnalysisServices& services, const VX_AnalysisType& type,
                           VX_BinaryFile* file, int step, double time, const VX_Vector<double>& v);
// Reads one record into the field sources (DISPLACEMENT 1), step, time and v (whose
// layout must match the record), the sliding-set states behind it in a stator/rotor
// analysis (read through services; with slideState, their offset in the file, -1
// without them), and marks v accumulated. False when the source block, the step number,
// the time or the vector cannot be read.
bool read_solution_record(VX_AnalysisServices& services, const VX_AnalysisType& type,
                          VX_BinaryFile* file, int* step, double* time, VX_Vector<double>& v,
                          long* slideState = nullptr);

// The step number of the first record of a transient run's "solution" (step, the zero
// field at its time t0) when the time differences of the stored steps leave it out, else
// -1. A run starts from the field before t0, so a source on at t0 is switched on in the
// first step, and the conductors' eddy currents of that step are the scheme's own
// difference from the start: with a conducting material (solid or surface) the start
// is always a level. A model that conducts nowhere has no memory: each step's field is
// the static field of its sources, and the zero start is that field at t0 only when no
// source drives the field just after t0 (VX_FieldSources::DriveJustAfter); otherwise a
// difference across it would grow as 1/dt, and it is left out. The step after it is
// then differenced as a first record is, over itself and the steps that follow.
int start_record_left_out(const VX_Analysis& analysis, int step, double t0);

// The last line of a run whose field solves did not converge at `steps` (not empty):
// "**** The equation did not converge at step 3, 4 and 7: the result files hold its
// best iterates. Job ends with code 1. ****\n", the list cut after its first 20 steps
// with the count of the others.
std::string unconverged_steps_message(const std::vector<int>& steps);

// The run's analysis (its VX_Analysis part), set by VX_Analysis::Create; borrowed.
extern VX_Analysis* current_analysis;

// A new text file (owned by the caller) for the geometry of mesh index: "pre_geom" for
// 0, "rotor_mesh" for 1 and "rotor_mesh<index>" for larger indices.
VX_TextFile* mesh_geometry_file(int index);

// Numbers of meshes of a stator/rotor analysis with parts parts whose stator and rotor
// meshes have statorElements and rotorElements solid plus facet elements.
struct StatorRotorMeshes {
  int meshes;
  int stator;
  int rotor;
};
// stator = parts x statorElements / (statorElements + rotorElements), truncated, at
// least 1; meshes = parts, or 2 for one part; rotor = meshes - stator.
StatorRotorMeshes split_stator_rotor_meshes(int parts, long long statorElements,
                                            long long rotorElements);
