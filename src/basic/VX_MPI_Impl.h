#pragma once

#include <string>

// The system's own layer over MPI. Every other file reaches MPI through these
// functions; all of them act on the world communicator. Failed MPI calls go to the
// world communicator's error handler (MPI's default: the job ends).

// Starts MPI with the program's arguments.
void mpi_start(int* argc, char*** argv);
// True between mpi_start and mpi_finish (false in unit tests that never start MPI).
bool mpi_running();
int mpi_rank();
int mpi_size();
std::string mpi_processor_name();
// Collective: waits until every process has reached it. No-op when MPI is not running.
void mpi_barrier();
// Collective: gathers one int from every process into values (mpi_size() entries, in
// rank order). Without MPI running, values[0] = value.
void mpi_allgather_int(int value, int* values);
// Finalises MPI (collective).
void mpi_finish();
// Ends the process with the exit code: finalises MPI when this is the only process,
// aborts the world communicator when several run (so no other process waits for
// ever), and only exits when MPI is not running. Flush files before calling it.
[[noreturn]] void mpi_end_process(int code);
