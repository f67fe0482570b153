#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "io/VX_File.h"
#include "mesh/core/VX_MeshSettings.h"

class VX_Analysis;

// The stamp that "solution" begins with: what identifies the model whose solution the
// records after it hold. The run that solves writes it; a run that post-processes the
// stored solution without solving (SOLVE_EQUATION 0) compares it with its own model
// before it writes any result. In the file the head is followed by the card fields, an
// int32 count, then per field its title, name, value and written form, each an int32
// length and its bytes; then the times of the time table, an int32 count and the
// doubles; then the hash (VX_FrameHash, uint64) of the stamp's bytes before it. The
// records of the steps follow the stamp.
struct VX_SolutionStampHead {
  char tag[8];           // "VXSOLVED", not NUL-terminated
  int32_t version;       // raised whenever the layout of the stamp or of the records changes
  int32_t domain;        // the process that solved (each process stores its own domain)
  int64_t bytes;         // of the whole stamp, its card fields, times and hash included
  uint64_t meshHash;     // hash of the meshes in the process's "mesh_data", 0 without
  uint64_t solveId;      // the solving run's identity, the same on all its processes
  double firstTime;      // the start of the time table (s)
  double lastTime;       // the time of its last step (s)
  double frequency;      // FREQUENCY of an AC analysis (Hz), 0 otherwise
  int32_t steps;         // steps of the time table
  int32_t unknowns;      // distinct unknowns of the mesh set (VX_MeshSetPotentials::TotalUnknowns)
  int32_t staticKind;    // the analysis kind, as VX_AnalysisType holds it
  int32_t ac;
  int32_t transient;
  int32_t displacement;  // DISPLACEMENT: 0 to 3
};
static_assert(sizeof(VX_SolutionStampHead) == 88, "the stamp's head is 88 bytes in the file");
static_assert(offsetof(VX_SolutionStampHead, bytes) == 16, "the stamp's length follows its tag");
static_assert(offsetof(VX_SolutionStampHead, solveId) == 32, "the run identity follows the hash");

// The stamp in memory: the head, the card fields that the solved field depends on
// (VX_AnalysisSettings::modelCards: the mesh, material, source, circuit, time function
// and analysis cards), which name the card that changed between the runs, and the times
// of the time table (s; steps + 1 of them, none without a table).
struct VX_SolutionStamp {
  VX_SolutionStampHead head{};
  std::vector<VX_CardField> cards;
  std::vector<double> times;
};

// The stamp of the analysis's model: its "mesh_data", its model cards, the unknowns of its
// mesh set (0 before MakeSystemMatrices), its kind, its time table, its AC frequency and
// the run's identity (VX_Analysis::runIdentity). Not collective.
VX_SolutionStamp solution_stamp(VX_Analysis& analysis);

// The seal after the records of "solution": what the solving run wrote after its stamp.
struct VX_SolutionSeal {
  int64_t bytes;  // of the records
  uint64_t hash;  // of the records (VX_FrameHash)
  char tag[8];    // "VXSOLEND", not NUL-terminated
};
static_assert(sizeof(VX_SolutionSeal) == 24, "the seal is 24 bytes in the file");
static_assert(offsetof(VX_SolutionSeal, hash) == 8, "the hash follows the length");

// The analyses' binary solution file: the stamp, then one record per stored step, then
// the seal of the records.
class VX_SolutionFile : public VX_BinaryFile {
 public:
  using VX_BinaryFile::VX_BinaryFile;
  // Opens the file for writing and writes the stamp; the records follow, hashed as they
  // go out.
  void Create(const VX_SolutionStamp& stamp);
  // Ends the records that Create began: writes their seal and closes the file. Does
  // nothing when no records are being written.
  void Seal();
  // Collective: opens the file for reading (or goes back to its start; a file whose
  // records this run is writing is sealed first), passes over the stamp and reads the
  // records through to check them against their seal, so that the stream stands at the
  // first record and the data end before the seal (AtDataEnd). A missing file stops the
  // job as VX_File::Open does; a file without a whole stamp stops it naming the file;
  // records without a seal, cut short, extended or with a byte changed since the solving
  // run wrote them stop every process (refuse_stored_solution) before any result is
  // written.
  void OpenRecords();
  // Reads the stamp into stamp and closes the file: "" when it has a whole one, else why
  // not (the file is missing or no regular file, of an older format, cut short, or
  // changed since the solving run wrote it).
  std::string ReadStamp(VX_SolutionStamp* stamp);

 private:
  // Whether the stamp of `bytes` (at the start of the open file) ends with the hash of
  // its bytes before it; the read position is kept.
  bool StampIsSound(int64_t bytes);
  // Why the records after a stamp of stampBytes do not match their seal, "" when they
  // do; with bytes the records' length.
  std::string CheckRecords(int64_t stampBytes, int64_t* bytes);

  bool writingRecords = false;
};

// Collective: a run that post-processes a stored solution without solving
// (SOLVE_EQUATION 0) checks, on every process, that its "solution" was solved for this
// run's model. When any process's file is missing, has no stamp, holds the solution
// of another mesh, model cards (mesh, material, source, circuit, time function and
// analysis cards), number of unknowns, analysis kind, time table (step times compare
// within 1e-9 of the step length) or AC frequency, or was written by another solving
// run than the files of the other processes, every process stops with code 1 and one
// message naming the file, the processes whose file fails, what differs on the first of
// them (the card, the field and both values of a changed card) and that SOLVE_EQUATION 1
// is needed. The phase switches, the output cards and the solver's convergence controls
// may differ. Before this run's unknowns are known (0 in its stamp), they
// are not compared. A sliding model (DISPLACEMENT 2) always stops: only the run that
// solves it sets up the layout of its slide unknowns.
void refuse_stored_solution_of_another_model(VX_Analysis& analysis);

// Collective: reason is why this process's file cannot be post-processed, "" when it
// can. When it is not "" on some process, every process stops with code 1 and one
// message naming the file, the processes whose file fails, the reason of the first of
// them and that SOLVE_EQUATION 1 is needed.
void refuse_stored_solution(const VX_SolutionFile& file, std::string reason);

// Collective: every process has read (read true) or failed to read the next record of
// its own file, whose step number is step. True when all read the same step, false
// when none read one (the records end on every process). When one process read
// another step than the others, or one found no record where another read one, every
// process stops with code 1 naming the file, the process and the step, so that no
// process waits for the others in a step they do not post-process.
bool agree_stored_step(const VX_SolutionFile& file, bool read, int32_t step);

// Collective: a number drawn on process 0 (from the random device, the clock and the
// process id) and handed to every process: the identity of a run.
uint64_t draw_run_identity();
