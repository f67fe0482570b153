/*
 * Checks that the put/get exchange between MPI processes leaves every process that shares an
 * unknown with the combined value, for block vectors and matrices, real and complex. Each test
 * fills its data from the rank alone, makes one collective exchange, and compares with an
 * expectation worked out locally from the partner's rank, so checking needs no further messages.
 * The exchange lists name a partner domain and signed indices, and take their own domain from
 * process_rank, which must therefore be set before a list is built. The last test sends the signed
 * indices themselves round a ring.
 */
#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <memory>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Records.h"
#include "basic/VX_Process.h"
#include "domain/VX_BlockPutGetProfiles.h"
#include "domain/VX_PutGet.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "support/ScalarValue.h"
#include "support/SlabLaplace.h"

namespace {

// The process rank and count as the run sets them at start-up.
class RankEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    process_rank = mpi_rank();
    process_count = mpi_size();
  }
};
// Registered during static initialisation, so SetUp runs before the first test and make_list reads
// the real rank. GoogleTest owns the environment and deletes it; the pointer is kept only so that
// the call has a namespace-scope initialiser.
[[maybe_unused]] ::testing::Environment* const rank_environment = ::testing::AddGlobalTestEnvironment(new RankEnvironment);

template <class T>
class ExchangeTest : public ::testing::Test {};
using Scalars = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(ExchangeTest, Scalars);

using vxtest::value_of;

// Each side lists a shared unknown under its own local number; the bool is its sign, true for
// positive. The list is allocated here and handed over through the Append of the caller's profile.
VX_PutGetVectorProfile* make_list(int to, const std::vector<std::pair<int, bool>>& entries) {
  auto* list = new VX_PutGetVectorProfile();
  list->fromDomain = process_rank;
  list->toDomain = to;
  for (const auto& e : entries) list->Append(signed_index(e.first, e.second));
  return list;
}

// A block vector of one block of n unknowns.
struct OneBlock {
  explicit OneBlock(int n) { blocks.AppendBlock(n); }
  VX_BlockVectorProfile blocks;
};

TYPED_TEST(ExchangeTest, SlabProductAccumulatesToTheGlobalProduct) {
  using T = TypeParam;
  const int n = 6;
  const vxtest::SlabLaplace slab(n, mpi_size(), mpi_rank());
  std::vector<T> x(static_cast<size_t>(slab.NumGlobal()));
  // Built from the global number alone, so every process holds the same x without communicating: g
  // = 8 gives 1.25 and 0.5 as the arguments.
  for (size_t g = 0; g < x.size(); ++g) x[g] = value_of<T>(1.0 + 0.25 * static_cast<double>(g % 7), 0.5 * static_cast<double>(g % 3) - 0.5);

  // The distributed product: each slab's matrix part times x.
  auto matrix = slab.Matrix<T>();
  VX_BlockVector<T> y(slab.vectorProfile.get());
  const VX_SparseMatrix<T>* block = matrix->SparseBlock(0);
  const auto* heads = block->RowHeads();
  const auto* columns = block->Columns();
  const T* values = block->GetValues();
  for (int r = 0; r < slab.NumLocal(); ++r) {
    for (auto p = heads[r]; p < heads[r + 1]; ++p) {
      const int c = static_cast<int>(columns[p]);
      y.At(r) += values[p] * x[static_cast<size_t>(slab.Global(c))];
      // Only one triangle is stored, so an off-diagonal entry also acts as its mirror image. The
      // diagonal is left out here, or it would count twice.
      if (c != r) y.At(c) += values[p] * x[static_cast<size_t>(slab.Global(r))];
    }
  }
  VX_VectorPutGet<T> putGet(*slab.putGet);
  putGet.Exchange(y);
  for (int u = 0; u < slab.NumLocal(); ++u) {
    const T expected = slab.GlobalProduct(x, slab.Global(u));
    EXPECT_NEAR(std::abs(y.Get(u) - expected), 0.0, 1e-12) << "unknown " << u;
  }
}

TYPED_TEST(ExchangeTest, SlabMatrixAccumulatesToTheGlobalLaplacian) {
  using T = TypeParam;
  const vxtest::SlabLaplace slab(5, mpi_size(), mpi_rank());
  auto matrix = slab.Matrix<T>();
  VX_BlockMatrixPutGetProfile profile(mpi_size(), 0, 0, slab.matrixProfile.get(), slab.putGet.get());
  VX_MatrixPutGet<T> putGet(profile);
  putGet.Exchange(*matrix);
  const VX_SparseMatrix<T>* block = matrix->SparseBlock(0);
  for (int r = 0; r < slab.NumLocal(); ++r) {
    for (auto p = block->RowHeads()[r]; p < block->RowHeads()[r + 1]; ++p) {
      // Entries that two slabs share hold only a part of these values before the exchange; the sum
      // must be exactly 6 on the diagonal and -1 elsewhere.
      const T expected = T(block->Columns()[p] == static_cast<unsigned>(r) ? 6.0 : -1.0);
      EXPECT_EQ(block->GetValues()[p], expected) << "row " << r;
    }
  }
}

TYPED_TEST(ExchangeTest, OppositeSignsGiveTheDifferenceOnBothSides) {
  using T = TypeParam;
  if (mpi_size() < 2) GTEST_SKIP() << "needs two processes";
  // Pairs (0, 1), (2, 3): unknown 0 positive on both sides, unknown 1 positive on the
  // lower rank and negative on the higher one. A rank without a partner stays alone.
  const int rank = mpi_rank();
  // Flipping the lowest bit pairs 0 with 1 and 2 with 3. With three processes rank 2 gets partner
  // 3, which does not exist, so it appends no list.
  const int partner = rank ^ 1;
  const bool lower = rank < partner;
  VX_BlockVectorPutGetProfile profile(mpi_size(), 0);
  if (partner < mpi_size()) profile.GetLists(rank).Append(make_list(partner, {{0, true}, {1, lower}}));
  OneBlock one(3);
  VX_BlockVector<T> v(&one.blocks);
  // For ranks 0 and 1 the first arguments are 10 and 20: unknown 0 becomes 30 on both, while
  // unknown 1 becomes -10 on rank 0 and 10 on rank 1. Unknown 2 is in no list and must stay as it
  // is.
  const T a = value_of<T>(10.0 * (rank + 1), 1.0 + rank);
  v.At(0) = a;
  v.At(1) = a;
  v.At(2) = a;
  VX_VectorPutGet<T> putGet(profile);
  putGet.Exchange(v);
  if (partner >= mpi_size()) {
    EXPECT_EQ(v.Get(1), a);
    return;
  }
  const T b = value_of<T>(10.0 * (partner + 1), 1.0 + partner);
  EXPECT_EQ(v.Get(0), a + b);
  EXPECT_EQ(v.Get(1), a - b);  // own value minus the partner's, on either side
  EXPECT_EQ(v.Get(2), a);
}

TYPED_TEST(ExchangeTest, AnUnknownOfThreeDomainsHoldsTheSumEverywhere) {
  using T = TypeParam;
  if (mpi_size() < 3) GTEST_SKIP() << "needs three processes";
  // Domains 0, 1 and 2 share one unknown, each under its own number; a fourth process
  // has no neighbour and keeps its values.
  const int rank = mpi_rank();
  VX_BlockVectorPutGetProfile profile(mpi_size(), 0);
  const int own = rank;  // the shared unknown is number `rank` on each process
  if (rank < 3) {
    // Neighbours are appended from the highest rank down, so the lists are not in ascending order.
    for (int d = 2; d >= 0; --d) {
      if (d != rank) profile.GetLists(rank).Append(make_list(d, {{own, true}}));
    }
  }
  OneBlock one(4);
  VX_BlockVector<T> v(&one.blocks);
  for (int i = 0; i < 4; ++i) v.At(i) = value_of<T>(100.0 * (rank + 1) + i, -static_cast<double>(rank));
  VX_VectorPutGet<T> putGet(profile);
  putGet.Exchange(v);
  T sum = T(0.0);
  // The first arguments add up to 100 + 201 + 302 = 603. Each process must receive its neighbours'
  // original values; passing on a partly accumulated sum would count a contribution twice.
  for (int d = 0; d < 3; ++d) sum += value_of<T>(100.0 * (d + 1) + d, -static_cast<double>(d));
  for (int i = 0; i < 4; ++i) {
    const T original = value_of<T>(100.0 * (rank + 1) + i, -static_cast<double>(rank));
    EXPECT_EQ(v.Get(i), rank < 3 && i == own ? sum : original) << "unknown " << i;
  }
}

TYPED_TEST(ExchangeTest, EmptyListsMeetTheirPartnersAndMoveNothing) {
  using T = TypeParam;
  // Every process lists every other one with an empty list, and a second put/get
  // exchanges one value around the ring afterwards, so a lost pairing would hang or
  // mix up the values.
  const int rank = mpi_rank();
  const int size = mpi_size();
  VX_BlockVectorPutGetProfile empty(size, 0);
  for (int d = 0; d < size; ++d) {
    if (d != rank) empty.GetLists(rank).Append(make_list(d, {}));
  }
  OneBlock one(2);
  VX_BlockVector<T> v(&one.blocks);
  v.At(0) = value_of<T>(rank + 1.0, 2.0);
  v.At(1) = value_of<T>(-1.0, rank);
  VX_VectorPutGet<T> emptyPutGet(empty);
  emptyPutGet.Exchange(v);
  EXPECT_EQ(v.Get(0), value_of<T>(rank + 1.0, 2.0));
  EXPECT_EQ(v.Get(1), value_of<T>(-1.0, rank));
  if (size < 2) return;
  VX_BlockVectorPutGetProfile next(size, 0);
  // Both sides mark unknown 0 as negative. Equal signs add, so the result is the plain sum, just
  // as for two positive entries.
  next.GetLists(rank).Append(make_list(rank ^ 1, {{0, false}}));
  if ((rank ^ 1) >= size) next.GetLists(rank)[0]->toDomain = rank;  // an odd last rank pairs with itself
  VX_VectorPutGet<T> putGet(next);
  putGet.Exchange(v);
  const int partner = (rank ^ 1) < size ? rank ^ 1 : rank;
  // A rank paired with itself ends with twice its own value: rank 2 of three expects 3 + 3 in the
  // first argument.
  EXPECT_EQ(v.Get(0), value_of<T>(rank + 1.0, 2.0) + value_of<T>(partner + 1.0, 2.0));
}

TEST(SignedIndexTransfer, ListsArriveByteForByte) {
  const int rank = mpi_rank();
  const int size = mpi_size();
  VX_PutGetIndices<SIGNED_INDEX> sent;
  // The length depends on the rank, so a receiver cannot rely on its own count: with three
  // processes, rank 0 holds 5 entries and receives 7 from rank 2.
  for (int k = 0; k < 5 + rank; ++k) sent.Append(signed_index(1000 * rank + k, k % 2 == 0));
  VX_PutGetIndices<SIGNED_INDEX> received;
  // A process on its own has no neighbour in the ring; it still makes the call, with -1 for both
  // partners, and then has nothing to compare.
  const int dest = size > 1 ? (rank + 1) % size : -1;
  const int source = size > 1 ? (rank + size - 1) % size : -1;
  exchangeArray(&sent, dest, &received, source);
  if (source == -1) return;
  VX_PutGetIndices<SIGNED_INDEX> expected;
  for (int k = 0; k < 5 + source; ++k) expected.Append(signed_index(1000 * source + k, k % 2 == 0));
  ASSERT_EQ(received.Count(), expected.Count());
  // The counts were asserted equal first, so the comparison of 8 bytes per entry stays within both
  // arrays.
  EXPECT_EQ(std::memcmp(received.Array(), expected.Array(), 8u * static_cast<unsigned>(expected.Count())), 0);
}

}  // namespace
