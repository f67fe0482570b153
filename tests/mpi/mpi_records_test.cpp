#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "basic/VX_Array.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Records.h"

namespace {

struct Record {
  int32_t id;
  int32_t kind;
  double value;
};
static_assert(sizeof(Record) == 16, "no padding on the wire");

std::vector<int> values_of(const VX_SimpleArray<int>& array) {
  return std::vector<int>(array.Array(), array.Array() + array.Count());
}

VX_SimpleArray<int> ints(int count, int value) {
  VX_SimpleArray<int> array;
  for (int i = 0; i < count; ++i) array.Append(value + i);
  return array;
}

// Process 0 sends to every other process: a record array, an empty one, a missing one.
TEST(RecordTransfer, ArraysSentByProcessZeroArriveWithExactSizes) {
  const int rank = mpi_rank();
  const int size = mpi_size();
  if (size < 2) GTEST_SKIP() << "needs two processes";
  if (rank == 0) {
    for (int p = 1; p < size; ++p) {
      VX_SimpleArray<Record> records;
      for (int i = 0; i < p + 2; ++i) records.Append(Record{i, p, 0.5 * i});
      sendArray(&records, p);
      VX_SimpleArray<int> empty;
      sendArray(&empty, p);
      sendArray<int>(nullptr, p);
      sendArray<int>(nullptr, p);
      sendRecord(Record{-7, p, 2.5}, p);
    }
    return;
  }
  VX_SimpleArray<Record> records(50);
  recieveArray(&records, 0);
  ASSERT_EQ(records.Count(), rank + 2);
  EXPECT_EQ(records.Capacity(), rank + 2);
  for (int i = 0; i < records.Count(); ++i) {
    EXPECT_EQ(records[i].id, i);
    EXPECT_EQ(records[i].kind, rank);
    EXPECT_EQ(records[i].value, 0.5 * i);
  }
  VX_SimpleArray<int> held = ints(10, 1);
  recieveArray(&held, 0);
  EXPECT_EQ(held.Count(), 0);
  EXPECT_EQ(held.Capacity(), 0);
  EXPECT_EQ(held.Array(), nullptr);
  VX_SimpleArray<int> other = ints(3, 1);
  recieveArray(&other, 0);
  EXPECT_EQ(other.Capacity(), 0);
  recieveArray<int>(nullptr, 0);  // a count of 0 into no array is fine
  Record single{};
  recieveRecord(single, 0);
  EXPECT_EQ(single.id, -7);
  EXPECT_EQ(single.kind, rank);
  EXPECT_EQ(single.value, 2.5);
}

// Every process sends rank + 1 values to the next process round the ring and receives
// from the previous one (with one process, from itself).
TEST(RecordTransfer, ExchangeRoundTheRing) {
  const int rank = mpi_rank();
  const int size = mpi_size();
  const int next = (rank + 1) % size;
  const int previous = (rank + size - 1) % size;
  VX_SimpleArray<int> sent = ints(rank + 1, 100 * rank);
  VX_SimpleArray<int> received = ints(20, 0);
  exchangeArray(&sent, next, &received, previous);
  EXPECT_EQ(values_of(received), values_of(ints(previous + 1, 100 * previous)));
  EXPECT_EQ(received.Capacity(), previous + 1);
}

// Only processes 0 and 1 exchange; the others take part in the barriers only and keep
// their receive arrays. One side sends nothing.
TEST(RecordTransfer, ProcessesWithoutPartnersOnlyPassTheBarriers) {
  const int rank = mpi_rank();
  const int size = mpi_size();
  VX_SimpleArray<int> received = ints(4, 9);
  if (size >= 2 && rank == 0) {
    VX_SimpleArray<int> sent = ints(3, 5);
    exchangeArray(&sent, 1, &received, 1);
    EXPECT_EQ(received.Count(), 0);
  } else if (size >= 2 && rank == 1) {
    exchangeArray<int>(nullptr, 0, &received, 0);
    EXPECT_EQ(values_of(received), (std::vector<int>{5, 6, 7}));
  } else {
    exchangeArray<int>(nullptr, -1, &received, -1);
    EXPECT_EQ(values_of(received), values_of(ints(4, 9)));
  }
  // Receive only and send only.
  VX_SimpleArray<int> one = ints(2, 40);
  VX_SimpleArray<int> target = ints(1, 0);
  if (size >= 2 && rank == 0) {
    exchangeArray(&one, 1, &target, -1);
    EXPECT_EQ(values_of(target), std::vector<int>{0});
  } else if (size >= 2 && rank == 1) {
    exchangeArray<int>(nullptr, -1, &target, 0);
    EXPECT_EQ(values_of(target), (std::vector<int>{40, 41}));
  } else {
    exchangeArray<int>(nullptr, -1, nullptr, -1);
  }
}

}  // namespace
