#include "basic/VX_MPI_Impl.h"

#include <mpi.h>

#include <cstdio>
#include <cstdlib>

void mpi_start(int* argc, char*** argv) { MPI_Init(argc, argv); }

bool mpi_running() {
  int initialized = 0;
  int finalized = 0;
  MPI_Initialized(&initialized);
  MPI_Finalized(&finalized);
  return initialized && !finalized;
}

int mpi_rank() {
  int rank = 0;
  if (mpi_running()) MPI_Comm_rank(MPI_COMM_WORLD, &rank);
  return rank;
}

int mpi_size() {
  int size = 1;
  if (mpi_running()) MPI_Comm_size(MPI_COMM_WORLD, &size);
  return size;
}

std::string mpi_processor_name() {
  char name[MPI_MAX_PROCESSOR_NAME + 1] = {};
  int length = 0;
  MPI_Get_processor_name(name, &length);
  return std::string(name, static_cast<size_t>(length));
}

void mpi_barrier() {
  if (mpi_running()) MPI_Barrier(MPI_COMM_WORLD);
}

void mpi_allgather_int(int value, int* values) {
  if (!mpi_running()) {
    values[0] = value;
    return;
  }
  MPI_Allgather(&value, 1, MPI_INT, values, 1, MPI_INT, MPI_COMM_WORLD);
}

void mpi_finish() { MPI_Finalize(); }

void mpi_end_process(int code) {
  std::fflush(nullptr);
  if (mpi_running()) {
    if (mpi_size() > 1) MPI_Abort(MPI_COMM_WORLD, code);
    MPI_Finalize();
  }
  std::exit(code);
}
