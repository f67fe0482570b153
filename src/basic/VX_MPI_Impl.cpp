/*
 * Runs the collective operations on the world communicator as non-blocking MPI calls, each
 * completed by a polling wait that can give its core away on a crowded machine. mpi_start must
 * come first: it chooses that way of waiting and makes the separate communicator on which stopping
 * processes find each other. The gathers and broadcasts fall back to the caller's own data when
 * MPI is not running, so serial callers need no branch. Processes must enter the collective calls
 * in the same order, or they wait for each other without end.
 */
#include "basic/VX_MPI_Impl.h"

#include <mpi.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "basic/VX_CallTimes.h"
#include "basic/VX_Check.h"
#include "basic/VX_MPI_Wait.h"

namespace {

bool yield_while_waiting = false;
// A copy of the world communicator for the stop agreement alone, so that its barrier
// never meets an operation of the run in progress on the world communicator.
MPI_Comm stop_world = MPI_COMM_NULL;

// Decides, collectively at start-up, whether waits give their core away: when this
// machine runs more processes of the job than this process has cores to run on.
void choose_wait(MPI_Comm world) {
  MPI_Comm machine;
  // Splits the world into groups of processes that can share memory, which here stand for the
  // processes of one machine.
  MPI_Comm_split_type(world, MPI_COMM_TYPE_SHARED, 0, MPI_INFO_NULL, &machine);
  int processes = 1;
  MPI_Comm_size(machine, &processes);
  MPI_Comm_free(&machine);
  cpu_set_t cores;
  CPU_ZERO(&cores);
  const int available = sched_getaffinity(0, sizeof cores, &cores) == 0 ? CPU_COUNT(&cores) : 1;
  // With 8 processes on the machine and 4 cores open to this one, waits yield; with 4 and 4 they
  // do not. If the core set cannot be read, 1 core is assumed, so two processes are enough to
  // yield.
  yield_while_waiting = processes > available;
}

}  // namespace

void mpi_world_barrier() {
  MPI_Request request;
  MPI_Ibarrier(MPI_COMM_WORLD, &request);
  mpi_wait(&request);
}

// The first test comes before any pause, so finished requests cost no delay and a count of 0
// returns at once. The repeated tests also give MPI the chance to move the transfers on. With
// yielding chosen, polls 0 to 63 yield and later ones sleep for 20 microseconds; otherwise the
// loop tests without pausing.
void mpi_wait_all(int count, MPI_Request* requests) {
  int done = 0;
  MPI_Testall(count, requests, &done, MPI_STATUSES_IGNORE);
  // On a machine with more processes than cores a yield alone hands the core back to the
  // waiter at once whenever the scheduler sees no other runnable process of this core's
  // queue, so a long wait spins in the kernel; after a few yields the waiter sleeps for
  // a short while between polls instead.
  constexpr int yields_before_sleeping = 64;
  const timespec pause{0, 20000};
  for (int polls = 0; !done; ++polls) {
    if (yield_while_waiting) {
      if (polls < yields_before_sleeping)
        sched_yield();
      else
        nanosleep(&pause, nullptr);
    }
    MPI_Testall(count, requests, &done, MPI_STATUSES_IGNORE);
  }
}

void mpi_start(int* argc, char*** argv) {
  int provided = 0;
  MPI_Init_thread(argc, argv, MPI_THREAD_FUNNELED, &provided);
  choose_wait(MPI_COMM_WORLD);
  MPI_Comm_dup(MPI_COMM_WORLD, &stop_world);
}

// MPI permits these two queries before it is started and after it is finalised, so this can guard
// other calls at any time.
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
  if (!mpi_running()) return;
  VX_CallClock clock(call_times().barriers, 0.0);
  mpi_world_barrier();
}

void mpi_allgather_int(int value, int* values) {
  if (!mpi_running()) {
    values[0] = value;
    return;
  }
  // The volume counts one value sent and one received from each process: 4 processes give 4 * (1 +
  // 4) = 20 bytes.
  VX_CallClock clock(call_times().sums, sizeof value * (1.0 + mpi_size()));
  MPI_Request request;
  MPI_Iallgather(&value, 1, MPI_INT, values, 1, MPI_INT, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
}

namespace {

// Every process's values concatenated in rank order, on every process.
template <class T>
std::vector<T> allgather_values(const std::vector<T>& values, MPI_Datatype type) {
  if (!mpi_running()) return values;
  const int n = mpi_size();
  std::vector<int> counts(static_cast<size_t>(n)), offsets(static_cast<size_t>(n), 0);
  // The counts must be known everywhere before the values can move, since they fix where each part
  // lands. Counts of 3, 0 and 2 give offsets 0, 3 and 3 and a total of 5.
  mpi_allgather_int(static_cast<int>(values.size()), counts.data());
  long long total = 0;
  for (int k = 0; k < n; ++k) {
    offsets[static_cast<size_t>(k)] = static_cast<int>(total);
    total += counts[static_cast<size_t>(k)];
  }
  VX_CHECK(total <= INT_MAX);
  std::vector<T> all(static_cast<size_t>(total));
  MPI_Request request;
  MPI_Iallgatherv(values.data(), static_cast<int>(values.size()), type, all.data(), counts.data(),
                  offsets.data(), type, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
  return all;
}

}  // namespace

std::vector<double> mpi_allgather_doubles(const std::vector<double>& values) {
  return allgather_values(values, MPI_DOUBLE);
}

std::vector<int64_t> mpi_allgather_int64s(const std::vector<int64_t>& values) {
  return allgather_values(values, MPI_INT64_T);
}

int mpi_largest_int(int value) {
  // Without MPI there is one entry, which receives value itself, so the maximum needs no separate
  // case.
  std::vector<int> values(static_cast<size_t>(mpi_size()));
  mpi_allgather_int(value, values.data());
  return *std::max_element(values.begin(), values.end());
}

void mpi_smallest_ints(std::vector<int>& values) {
  if (!mpi_running() || values.empty()) return;
  VX_CallClock clock(call_times().sums, sizeof(int) * values.size() * (1.0 + mpi_size()));
  MPI_Request request;
  MPI_Iallreduce(MPI_IN_PLACE, values.data(), static_cast<int>(values.size()), MPI_INT, MPI_MIN,
                 MPI_COMM_WORLD, &request);
  mpi_wait(&request);
}

int mpi_broadcast_int(int value, int root) {
  if (!mpi_running()) return value;
  VX_CallClock clock(call_times().decisions, sizeof value);
  MPI_Request request;
  // value is this function's own copy: root sends from it and the others receive into it.
  MPI_Ibcast(&value, 1, MPI_INT, root, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
  return value;
}

void mpi_broadcast_doubles(std::vector<double>& values, int root) {
  if (mpi_running() && !values.empty()) {
    MPI_Request request;
    MPI_Ibcast(values.data(), static_cast<int>(values.size()), MPI_DOUBLE, root, MPI_COMM_WORLD,
               &request);
    mpi_wait(&request);
  }
}

void mpi_broadcast_string(std::string& text, int root) {
  if (!mpi_running()) return;
  // The length travels first so that the other processes can size their text before the characters
  // arrive. The resize cuts a longer text and, for length 0, already completes the result.
  const int length = mpi_broadcast_int(static_cast<int>(text.size()), root);
  VX_CHECK(length >= 0);
  text.resize(static_cast<size_t>(length));
  if (length == 0) return;
  MPI_Request request;
  MPI_Ibcast(&text[0], length, MPI_CHAR, root, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
}

void mpi_allgather_records(const void* record, int size, void* records) {
  VX_CHECK(size > 0);
  if (!mpi_running()) {
    std::memcpy(records, record, static_cast<size_t>(size));
    return;
  }
  VX_CallClock clock(call_times().sums, size * (1.0 + mpi_size()));
  const int length = size;
  const MPI_Aint displacement = 0;
  const MPI_Datatype byte = MPI_BYTE;
  MPI_Datatype type;
  MPI_Type_create_struct(1, &length, &displacement, &byte, &type);
  MPI_Type_commit(&type);
  MPI_Request request;
  MPI_Iallgather(record, 1, type, records, 1, type, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
  MPI_Type_free(&type);
}

std::vector<unsigned char> mpi_gather_records(const void* record, int size, int root) {
  const auto* bytes = static_cast<const unsigned char*>(record);
  if (!mpi_running()) return std::vector<unsigned char>(bytes, bytes + size);
  std::vector<unsigned char> records;
  if (mpi_rank() == root) records.resize(static_cast<size_t>(size) * static_cast<size_t>(mpi_size()));
  MPI_Request request;
  MPI_Igather(record, size, MPI_BYTE, records.data(), size, MPI_BYTE, root, MPI_COMM_WORLD,
              &request);
  mpi_wait(&request);
  return records;
}

std::vector<std::string> mpi_gather_strings(const std::string& text, int root) {
  if (!mpi_running()) return {text};
  const int length = static_cast<int>(text.size());
  const bool isRoot = mpi_rank() == root;
  const int count = mpi_size();
  // Away from root lengths stays empty, so the loops below do nothing and the result is empty. On
  // root, texts of 2, 0 and 3 characters get offsets 0, 2 and 2.
  std::vector<int> lengths(isRoot ? static_cast<size_t>(count) : 0);
  MPI_Request request;
  MPI_Igather(&length, 1, MPI_INT, lengths.data(), 1, MPI_INT, root, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
  std::vector<int> offsets(lengths.size());
  long long total = 0;
  for (size_t k = 0; k < lengths.size(); ++k) {
    offsets[k] = static_cast<int>(total);
    total += lengths[k];
  }
  VX_CHECK(total <= INT_MAX);
  std::vector<char> all(static_cast<size_t>(total));
  MPI_Igatherv(text.data(), length, MPI_CHAR, all.data(), lengths.data(), offsets.data(),
               MPI_CHAR, root, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
  std::vector<std::string> texts;
  for (size_t k = 0; k < lengths.size(); ++k) {
    texts.emplace_back(all.data() + offsets[k], static_cast<size_t>(lengths[k]));
  }
  return texts;
}

void mpi_finish() {
  mpi_world_barrier();
  // Freeing a communicator is collective and needs MPI still running, so it comes before
  // MPI_Finalize.
  if (stop_world != MPI_COMM_NULL) MPI_Comm_free(&stop_world);
  MPI_Finalize();
}

void mpi_end_process(int code) {
  // Output still held in stdio buffers could be lost if the abort ended the process before
  // std::exit flushes them.
  std::fflush(nullptr);
  if (mpi_running()) {
    if (mpi_size() > 1) MPI_Abort(MPI_COMM_WORLD, code);
    MPI_Finalize();
  }
  std::exit(code);
}

bool mpi_all_processes_stopping(double seconds) {
  if (!mpi_running() || mpi_size() < 2 || stop_world == MPI_COMM_NULL) return false;
  MPI_Request request;
  // This barrier completes only once every process has entered it, so completion before the
  // deadline shows that all are stopping. It is polled about every millisecond instead of waited
  // for, because a process that carries on with the run would never arrive.
  MPI_Ibarrier(stop_world, &request);
  const double deadline = MPI_Wtime() + seconds;
  const timespec pause = {0, 1000000};
  int done = 0;
  MPI_Test(&request, &done, MPI_STATUS_IGNORE);
  while (!done && MPI_Wtime() < deadline) {
    nanosleep(&pause, nullptr);
    MPI_Test(&request, &done, MPI_STATUS_IGNORE);
  }
  return done != 0;
}

void mpi_end_all_processes(int code) {
  std::fflush(nullptr);
  if (mpi_running()) {
    mpi_world_barrier();
    MPI_Finalize();
  }
  std::exit(code);
}
