#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "analysis/VX_Analysis.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_RunFiles.h"

namespace {

// True when the text is a non-empty run of decimal digits.
bool all_digits(const char* text) {
  if (*text == '\0') return false;
  for (const char* c = text; *c; ++c) {
    if (*c < '0' || *c > '9') return false;
  }
  return true;
}

// A value option as the last argument has nothing to take.
const char* option_value(int argc, char** argv, int& i) {
  if (i + 1 >= argc) {
    std::fprintf(stderr, " option %.2s needs a value\n", argv[i]);
    mpi_end_process(1);
  }
  return argv[++i];
}

std::string current_directory() {
  std::string buffer(256, '\0');
  while (getcwd(&buffer[0], buffer.size()) == nullptr) {
    if (errno != ERANGE) {
      std::fprintf(stderr, " the current directory cannot be read\n");
      mpi_end_process(1);
    }
    buffer.resize(buffer.size() * 2);
  }
  buffer.resize(std::strlen(buffer.c_str()));
  return buffer;
}

void completion_line(const char* phase, int pair) {
  double& utime = phase_times[pair][0];
  double& stime = phase_times[pair][1];
  mpi_barrier();
  phase_lap(utime, stime);
  std::fprintf(check_stream, "*******  %s is completed ********\n", phase);
  std::fprintf(check_stream, "          utime  %10.1f  stime  %10.1f\n", utime, stime);
  std::fflush(check_stream);
}

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_count = mpi_size();
  process_rank = mpi_rank();
  const std::string machine = mpi_processor_name();

  if (process_rank == 0) {
    std::printf(" number of Processes = %d\n", process_count);
    std::fflush(stdout);
  }
  mpi_barrier();
  for (int i = 0; i < process_count; ++i) {
    if (i == process_rank) {
      std::printf(" process_ID = %d,   machine_name = %s\n", process_rank, machine.c_str());
      std::fflush(stdout);
    }
    mpi_barrier();
  }
  mpi_barrier();

  std::string directory = current_directory() + "/";
  int pool_megabytes = 0;
  for (int i = 1; i < argc; ++i) {
    const char* argument = argv[i];
    if (std::strncmp(argument, "-a", 2) == 0) {
      const char* value = option_value(argc, argv, i);
      if (all_digits(value)) {
        const long long megabytes = std::strtoll(value, nullptr, 10);
        if (megabytes != 0) pool_megabytes = megabytes > INT_MAX ? INT_MAX : static_cast<int>(megabytes);
      }
    } else if (std::strncmp(argument, "-d", 2) == 0) {
      directory = option_value(argc, argv, i);
    } else if (std::strncmp(argument, "-f", 2) == 0) {
      file_names[0] = option_value(argc, argv, i);
    }
  }
  if (!directory.empty() && directory.back() == '/') directory.pop_back();
  if (process_rank > 0) directory += std::to_string(process_rank);

  mpi_barrier();
  for (int i = 0; i < process_count; ++i) {
    if (i == process_rank) {
      std::printf(" run_directory = %s\n", directory.c_str());
      std::fflush(stdout);
    }
    mpi_barrier();
  }
  run_directory = directory + "/";

  open_stderr_file();
  set_up_allocator(pool_megabytes);
  mpi_barrier();
  double discardedU = 0.0;
  double discardedS = 0.0;
  phase_lap(discardedU, discardedS);
  open_run_files();
  std::fputs("Init\n", check_stream);
  std::fflush(check_stream);

  VX_Analysis* analysis = VX_Analysis::Create(ffile_input);
  analysis->ReadInput(ffile_input);
  delete ffile_input;
  ffile_input = nullptr;
  mpi_barrier();

  analysis->Preprocessing();
  completion_line("Pre_processing", 0);
  analysis->MakeSystemMatrices();
  completion_line("Make_system_matrices", 1);
  analysis->SolveEquation();
  completion_line("Solve_equation", 3);
  std::fputs("*******  Post_processing is started ********\n", check_stream);
  std::fflush(check_stream);

  analysis->PostProcessing(analysis->MeshSet());
  mpi_barrier();
  phase_lap(phase_times[4][0], phase_times[4][1]);

  delete analysis;
  close_run_files();
  mpi_finish();
  return 0;
}
