/*
 * Runs the collective calls of the MPI layer with any number of processes and compares each result
 * with a value that every process can work out from the ranks alone. Work is split with one
 * slicing rule, so gathered parts can be checked against the one-process result. The calls are
 * collective: all processes must reach them in the same order, also those that get nothing back.
 */
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <numeric>
#include <string>
#include <vector>

#include "basic/VX_MPI_Impl.h"

namespace {

// The part [begin, end) of n items that process rank of size processes takes.
struct Slice {
  int begin;
  int end;
};
// The end of one slice is computed like the begin of the next, so the slices cover all items
// without gap or overlap, even when n is not a multiple of size. With n = 10 and size = 3 they are
// [0, 3), [3, 6) and [6, 10). The products are int, so n * size must fit.
Slice slice_of(int n, int rank, int size) {
  return {n * rank / size, n * (rank + 1) / size};
}

const std::string text =
    "Every process takes its own slice of this text; gathered in rank order the slices "
    "give back the whole text, whatever the number of processes.";

TEST(MpiLayer, AllgatherGivesEveryProcessTheValueOfEachRank) {
  const int size = mpi_size();
  const int rank = mpi_rank();
  std::vector<int> values(static_cast<size_t>(size), -1);
  mpi_allgather_int(rank * rank + 1, values.data());
  for (int k = 0; k < size; ++k) EXPECT_EQ(values[k], k * k + 1) << "rank " << rank;
}

// Entry by entry the smallest over the processes, whichever rank holds it: the lowest
// rank, the highest, and a value that only one process lowers.
TEST(MpiLayer, SmallestIntsAreTakenEntryByEntry) {
  const int size = mpi_size();
  const int rank = mpi_rank();
  // With four processes the entries give 0 from rank 0, -3 from rank 3, -5 from rank 2 alone, and
  // the common 3.
  std::vector<int> values = {rank, -rank, rank == size / 2 ? -5 : 7, 3};
  mpi_smallest_ints(values);
  EXPECT_EQ(values, (std::vector<int>{0, 1 - size, -5, 3})) << "rank " << rank;
}

TEST(MpiLayer, AllgatheredRecordsArriveWholeInRankOrder) {
  struct Record {
    int32_t a, b, c;
  };
  const int size = mpi_size();
  const int rank = mpi_rank();
  const Record own = {rank, rank * rank, -7 * rank - 1};
  // No rank has a = -1, so a record that was never filled in is noticed.
  std::vector<Record> all(static_cast<size_t>(size), Record{-1, -1, -1});
  mpi_allgather_records(&own, static_cast<int>(sizeof own), all.data());
  for (int k = 0; k < size; ++k) {
    EXPECT_EQ(all[k].a, k);
    EXPECT_EQ(all[k].b, k * k);
    EXPECT_EQ(all[k].c, -7 * k - 1);
  }
}

TEST(MpiLayer, GatheredStringSlicesRebuildTheWholeText) {
  const int size = mpi_size();
  const int rank = mpi_rank();
  const Slice mine = slice_of(static_cast<int>(text.size()), rank, size);
  const std::string part = text.substr(mine.begin, mine.end - mine.begin);
  // Processes other than the root go on with the loop instead of returning, because they must take
  // part in the gather for the next root too.
  for (const int root : {0, size - 1}) {
    const std::vector<std::string> parts = mpi_gather_strings(part, root);
    if (rank != root) {
      EXPECT_TRUE(parts.empty());
      continue;
    }
    ASSERT_EQ(parts.size(), static_cast<size_t>(size));
    EXPECT_EQ(std::accumulate(parts.begin(), parts.end(), std::string()), text);
  }
  // Empty texts travel as empty texts.
  const std::vector<std::string> empty = mpi_gather_strings(rank % 2 ? "" : "x", 0);
  if (rank == 0) {
    for (int k = 0; k < size; ++k) EXPECT_EQ(empty[k], k % 2 ? "" : "x");
  }
}

// Partial sums of a fixed integer series: the root's total equals the one-process sum.
TEST(MpiLayer, GatheredRecordsAddUpToTheOneProcessSum) {
  struct Partial {
    int64_t sum;
    int32_t rank;
    int32_t terms;
  };
  static_assert(sizeof(Partial) == 16, "no padding travels");
  const int n = 1000;
  const int size = mpi_size();
  const int rank = mpi_rank();
  const Slice mine = slice_of(n, rank, size);
  Partial own{};
  own.rank = rank;
  own.terms = mine.end - mine.begin;
  for (int64_t i = mine.begin; i < mine.end; ++i) own.sum += i * i;
  const std::vector<unsigned char> bytes = mpi_gather_records(&own, sizeof own, 0);
  if (rank != 0) {
    EXPECT_TRUE(bytes.empty());
    return;
  }
  ASSERT_EQ(bytes.size(), sizeof own * static_cast<size_t>(size));
  int64_t total = 0;
  int terms = 0;
  for (int k = 0; k < size; ++k) {
    Partial p;
    // The gathered bytes hold one record of 16 bytes per rank, so that of rank k starts at 16 k.
    // It is copied out because a byte buffer does not promise the alignment of the struct.
    std::memcpy(&p, bytes.data() + k * sizeof p, sizeof p);
    EXPECT_EQ(p.rank, k);
    total += p.sum;
    terms += p.terms;
  }
  EXPECT_EQ(terms, n);
  // The closed form for the squares of 0 to n - 1; for n = 1000 it gives 332833500.
  EXPECT_EQ(total, int64_t{n - 1} * n * (2 * n - 1) / 6);
}

// After a barrier every process sees what each wrote before it.
TEST(MpiLayer, BarrierOrdersWritesToSharedFiles) {
  const int size = mpi_size();
  const int rank = mpi_rank();
  std::vector<int> ids(static_cast<size_t>(size));
  // All processes build the file names from the process id of rank 0, so they agree on the prefix
  // while another run gets a different one.
  mpi_allgather_int(static_cast<int>(getpid()), ids.data());
  const std::string base = ::testing::TempDir() + "vx_mpi_barrier_" + std::to_string(ids[0]) + "_";
  FILE* out = std::fopen((base + std::to_string(rank)).c_str(), "w");
  ASSERT_NE(out, nullptr);
  std::fprintf(out, "%d\n", rank + 10);
  // Closing before the barrier writes the buffered number out; otherwise a reader could find the
  // file empty.
  std::fclose(out);
  mpi_barrier();
  for (int k = 0; k < size; ++k) {
    FILE* in = std::fopen((base + std::to_string(k)).c_str(), "r");
    ASSERT_NE(in, nullptr) << k;
    int value = 0;
    EXPECT_EQ(std::fscanf(in, "%d", &value), 1);
    EXPECT_EQ(value, k + 10);
    std::fclose(in);
  }
  // No process may remove its file until the others have read it.
  mpi_barrier();
  std::remove((base + std::to_string(rank)).c_str());
}

}  // namespace
