#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_ProfileExchange.h"

namespace {

// The lower triangle of an n x n symmetric pattern in which row i holds the columns
// i - band .. i, band = owner % 3: a different shape for every process.
std::unique_ptr<VX_SymmetricMatrixProfile> banded_profile(int n, int owner) {
  const int band = owner % 3;
  auto heads = std::make_unique<VX_ProfileRowHeads>();
  auto columns = std::make_unique<VX_ProfileColumns>();
  heads->Append(0);
  for (int i = 0; i < n; ++i) {
    for (int j = i - band < 0 ? 0 : i - band; j <= i; ++j) columns->Append(static_cast<unsigned>(j));
    heads->Append(static_cast<unsigned long long>(columns->Count()));
  }
  auto profile = std::make_unique<VX_SymmetricMatrixProfile>();
  profile->Adopt(std::move(heads), std::move(columns));
  return profile;
}

std::vector<unsigned long long> heads_of(const VX_MatrixProfile& p) {
  const int n = p.RowHeads() ? p.RowHeads()->Count() : 0;
  return std::vector<unsigned long long>(p.RowHeadData(), p.RowHeadData() + n);
}

std::vector<unsigned> columns_of(const VX_MatrixProfile& p) {
  return std::vector<unsigned>(p.ColumnData(), p.ColumnData() + p.ColumnCount());
}

void expect_empty_profile(const VX_MatrixProfile& p) {
  EXPECT_EQ(p.GetDimension(), 0);
  EXPECT_EQ(heads_of(p), std::vector<unsigned long long>{0});
  EXPECT_EQ(p.ColumnCount(), 0);
  EXPECT_EQ(p.AllocatedValues(), 0u);
}

// Every process sends its profile to the next one round the ring (to itself alone);
// what arrives is what the previous process built.
TEST(ProfileExchange, RingReturnsWhatWasSent) {
  const int rank = mpi_rank();
  const int size = mpi_size();
  const int next = (rank + 1) % size;
  const int previous = (rank + size - 1) % size;
  auto sent = banded_profile(3 + rank, rank);
  VX_SymmetricMatrixProfile received;
  exchangeMatrixProfile(sent.get(), next, &received, previous);
  auto expected = banded_profile(3 + previous, previous);
  EXPECT_EQ(received.GetDimension(), 3 + previous);
  EXPECT_EQ(heads_of(received), heads_of(*expected));
  EXPECT_EQ(columns_of(received), columns_of(*expected));
  EXPECT_EQ(received.AllocatedValues(), static_cast<uint64_t>(expected->ColumnCount()));
  EXPECT_EQ(received.NumEntries(), expected->NumEntries());
}

// Process 0 sends nothing (a null profile) to process 1, which sends its profile back
// in a second call; the others take part in the barriers only.
TEST(ProfileExchange, NoProfileAndNoPartner) {
  const int rank = mpi_rank();
  const int size = mpi_size();
  VX_SymmetricMatrixProfile first;
  VX_SymmetricMatrixProfile second;
  if (size >= 2 && rank == 0) {
    exchangeMatrixProfile(nullptr, 1, &first, -1);
    exchangeMatrixProfile(nullptr, -1, &second, 1);
    expect_empty_profile(first);
    auto expected = banded_profile(4, 1);
    EXPECT_EQ(columns_of(second), columns_of(*expected));
    EXPECT_EQ(second.GetDimension(), 4);
  } else if (size >= 2 && rank == 1) {
    exchangeMatrixProfile(nullptr, -1, &first, 0);
    expect_empty_profile(first);  // a partner without a profile gives the empty profile
    exchangeMatrixProfile(banded_profile(4, 1).get(), 0, &second, -1);
    expect_empty_profile(second);
  } else {
    exchangeMatrixProfile(nullptr, -1, nullptr, -1);
    exchangeMatrixProfile(nullptr, -1, &second, -1);
    expect_empty_profile(second);
  }
  // Every process passed the same number of barriers: a gather now lines up.
  std::vector<int> ranks(static_cast<size_t>(size));
  mpi_allgather_int(rank, ranks.data());
  for (int p = 0; p < size; ++p) EXPECT_EQ(ranks[static_cast<size_t>(p)], p);
}

}  // namespace
