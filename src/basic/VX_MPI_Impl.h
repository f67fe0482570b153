#pragma once

#include <cstdint>
#include <string>
#include <vector>

// The system's own layer over MPI. Every other file reaches MPI through these
// functions; all of them act on the world communicator. Failed MPI calls go to the
// world communicator's error handler (MPI's default: the job ends).

// Starts MPI with the program's arguments. Only the thread that starts MPI calls it;
// other threads of the process (background file writes) never do.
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
// Collective: every process's values, concatenated in rank order, on every process
// (the counts may differ). Without MPI running, the caller's own values.
std::vector<double> mpi_allgather_doubles(const std::vector<double>& values);
// The same for 64-bit integers.
std::vector<int64_t> mpi_allgather_int64s(const std::vector<int64_t>& values);
// Collective: the largest of every process's value (the value itself without MPI).
int mpi_largest_int(int value);
// Collective: each entry becomes the smallest of that entry over every process
// (unchanged without MPI). Every process passes as many values.
void mpi_smallest_ints(std::vector<int>& values);
// Collective: process root's value on every process (the value itself without MPI).
int mpi_broadcast_int(int value, int root);
// Collective: process root's values on every process (unchanged without MPI). Every
// process passes as many values.
void mpi_broadcast_doubles(std::vector<double>& values, int root);
// Collective: process root's text on every process (unchanged without MPI).
void mpi_broadcast_string(std::string& text, int root);
// Collective: gathers one record of size bytes from every process into records
// (mpi_size() records in rank order, size bytes each), the record travelling as a
// committed struct datatype of one size-byte block. Every process passes the same
// size. Without MPI running, records receives the caller's own record.
void mpi_allgather_records(const void* record, int size, void* records);
// Collective: gathers one record of size bytes from every process to process root.
// On root the result holds mpi_size() records in rank order (size bytes each); on the
// other processes it is empty. Every process passes the same size. Without MPI
// running, the result is the caller's own record.
std::vector<unsigned char> mpi_gather_records(const void* record, int size, int root);
// Collective: gathers one text from every process to process root; texts may differ in
// length. On root the result holds mpi_size() texts in rank order, elsewhere it is
// empty. Without MPI running, the result is the caller's own text.
std::vector<std::string> mpi_gather_strings(const std::string& text, int root);
// Finalises MPI (collective).
void mpi_finish();
// Ends the process with the exit code: finalises MPI when this is the only process,
// aborts the world communicator when several run (so no other process waits for
// ever), and only exits when MPI is not running. Flush files before calling it.
[[noreturn]] void mpi_end_process(int code);
// Called by a process that is about to end on a stop of its own: waits at most `seconds`
// for every other process to call it too (a stop that every process meets, as a card
// error in the input that each of them reads). True when all did, so each has written
// its message before any of them aborts; false with one process, without MPI, or when
// some process did not stop within the time (it is then ended by the abort).
bool mpi_all_processes_stopping(double seconds);
// Collective: every process ends with the exit code together, after a barrier that
// lets each one flush its output; MPI is finalised (no abort), so the launcher passes
// on every line written before. Flush files before calling it.
[[noreturn]] void mpi_end_all_processes(int code);
