/*
 * Runs one analysis in every MPI process, from start-up to the exit status. Main first settles the
 * rank, the working directory and the input name, then opens the run files, and after that takes a
 * single analysis object through reading, pre-processing, matrix making, solving and
 * post-processing. Each phase records what is being done for a stop when memory runs out, and its
 * times go into phase_times. The order is binding: check_stream is written only after
 * open_run_files, and ffile_input is kept until the input has been read.
 */
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "analysis/VX_Analysis.h"
#include "analysis/wiring/VX_Run.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_CommandLine.h"
#include "basic/VX_Error.h"
#include "basic/VX_Lists.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_OutOfMemory.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "boundary/VX_Boundaries.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_RunFiles.h"

namespace {

std::string current_directory() {
  std::string buffer(256, '\0');
  // getcwd fails with ERANGE when the path and its closing null do not fit, so the buffer doubles
  // (256, 512, 1024) until they do; another error ends the run.
  while (getcwd(&buffer[0], buffer.size()) == nullptr) {
    if (errno != ERANGE) stop_run(1, StopLog::errors, " the current directory cannot be read\n");
    buffer.resize(buffer.size() * 2);
  }
  // Cuts the string at the null that getcwd wrote; otherwise its length would stay 256 or more,
  // and what the caller appends would land behind the padding.
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

// Collective: one line of every process on the terminal, in rank order. The launcher
// forwards each process's output on its own, so lines that the processes print in turn
// can still arrive out of order under load; process 0 prints them all.
void print_in_rank_order(const std::string& line) {
  const std::vector<std::string> lines = mpi_gather_strings(line, 0);
  if (process_rank == 0) {
    for (const std::string& text : lines) std::fputs(text.c_str(), stdout);
    std::fflush(stdout);
  }
  mpi_barrier();
}

void completion_line(const char* phase, int pair) {
  double& utime = phase_times[pair][0];
  double& stime = phase_times[pair][1];
  // The barrier comes before the lap, so the times are taken once every process has finished the
  // phase. utime and stime refer into phase_times[pair], so the values stay there after they are
  // printed.
  mpi_barrier();
  phase_lap(utime, stime);
  std::fprintf(check_stream, "*******  %s is completed ********\n", phase);
  std::fprintf(check_stream, "          utime  %10.1f  stime  %10.1f\n", utime, stime);
  std::fflush(check_stream);
  check_run_file_writes();
}

// Where the input is read, for a stop when memory runs out.
std::string input_position() {
  if (!ffile_input) return std::string();
  return " (after card No." + std::to_string(ffile_input->cardCount) + " of file " +
         ffile_input->Name() + ")";
}

}  // namespace

int main(int argc, char** argv) {
  take_file_size_limit_as_write_error();
  mpi_start(&argc, &argv);
  VX_Run run;
  process_count = mpi_size();
  process_rank = mpi_rank();
  const std::string machine = mpi_processor_name();

  if (process_rank == 0) {
    std::printf(" number of Processes = %d\n", process_count);
    std::fflush(stdout);
  }
  mpi_barrier();
  char line[512];
  std::snprintf(line, sizeof line, " process_ID = %d,   machine_name = %s\n", process_rank,
                machine.c_str());
  print_in_rank_order(line);
  mpi_barrier();

  const CommandLine options = parse_command_line(argc, argv);
  if (!options.missingValue.empty()) {
    stop_runf(1, StopLog::errors, " option %s is the last argument and has no value\n",
              options.missingValue.c_str());
  }
  if (options.inputGiven) file_names[0] = options.inputFile;
  const std::string directory = process_directory(
      options.directoryGiven ? options.directory : current_directory() + "/", process_rank);

  mpi_barrier();
  print_in_rank_order(" run_directory = " + directory + "\n");
  run_directory = directory + "/";

  const StartUpState startUp = check_start_up(input_file_name());
  set_up_allocator(options.poolMegabytes);
  mpi_barrier();
  // This lap only sets the starting point: its values are thrown away, so that the start-up does
  // not count towards Pre_processing.
  double discardedU = 0.0;
  double discardedS = 0.0;
  phase_lap(discardedU, discardedS);
  open_run_files();
  install_out_of_memory_stop();
  std::fputs("Init\n", check_stream);
  std::fflush(check_stream);
  const std::string inputWarning = differing_input_warning(startUp, input_file_name());
  if (!inputWarning.empty()) {
    warn_everywhere(inputWarning.c_str());
  }
  init_bit_arrays();

  set_memory_activity("reading the input", &input_position);
  std::unique_ptr<VX_Analysis> analysis = VX_Analysis::Create(ffile_input, run.Services());
  analysis->ReadInput(ffile_input);
  analysis->RefuseIncompleteInput();
  delete ffile_input;
  // input_position reads this pointer when it is called; null makes it return an empty string
  // instead of reading the deleted object.
  ffile_input = nullptr;

  set_memory_activity("pre-processing the meshes");
  analysis->Preprocessing();
  completion_line("Pre_processing", 0);
  set_memory_activity("making the system matrices");
  analysis->MakeSystemMatrices();
  completion_line("Make_system_matrices", 1);
  set_memory_activity("solving the equations");
  analysis->SolveEquation();
  // The solution's times go to pair 3; main leaves pair 2 untouched.
  completion_line("Solve_equation", 3);
  std::fputs("*******  Post_processing is started ********\n", check_stream);
  std::fflush(check_stream);

  set_memory_activity("post-processing the results");
  analysis->PostProcessing(analysis->MeshSet());
  mpi_barrier();
  phase_lap(phase_times[4][0], phase_times[4][1]);
  check_run_file_writes();

  // The list is fetched before the reset, because the analysis it comes from is gone by the time
  // the message is written.
  const std::vector<int> unconverged = analysis->UnconvergedSteps();
  analysis.reset();
  release_boundaries();
  release_integration_rules();
  close_run_files();
  // The files of a run whose solves did not converge are complete, but a batch script
  // must not take its results for a solution.
  if (!unconverged.empty()) {
    stop_run_together(1, StopLog::errors, unconverged_steps_message(unconverged));
  }
  mpi_finish();
  return 0;
}
