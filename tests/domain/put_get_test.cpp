/*
 * These tests check how the put/get objects turn a profile's per-domain index lists into send and
 * receive buffers, and how Put and Exchange then act on vectors and matrices. No test needs a
 * second process: each sets the global rank, builds a profile or takes one from a slab, and
 * constructs the put/get object, which picks the lists of that rank. The rank must therefore be
 * set before construction. Apart from the last test, each runs for real and complex scalars.
 */
#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <vector>

#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_BlockPutGetProfiles.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "domain/VX_PutGet.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "support/JobStop.h"
#include "support/SlabLaplace.h"

namespace {

// Overrides the global process_rank for one test. The destructor restores it even when a fatal
// assertion returns early, so later tests don't inherit a foreign rank.
struct RankScope {
  explicit RankScope(int rank) : saved(process_rank) { process_rank = rank; }
  ~RankScope() { process_rank = saved; }
  int saved;
};

// The bool is the sign passed on to signed_index: true sends the value as it is, false sends it
// negated. The list is heap-allocated and ownership passes to the caller, which appends it to a
// profile.
VX_PutGetVectorProfile* make_list(int from, int to, const std::vector<std::pair<int, bool>>& entries) {
  auto* list = new VX_PutGetVectorProfile();
  list->fromDomain = from;
  list->toDomain = to;
  for (const auto& e : entries) list->Append(signed_index(e.first, e.second));
  return list;
}

template <class T>
class PutGetTest : public ::testing::Test {};
using Scalars = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(PutGetTest, Scalars);

// Rank 2 has a list to 4, a null slot and an empty list to 1. The null is skipped, the empty list
// still makes domain 1 a neighbour with zero-length buffers, and the order becomes 1, 4 although 4
// was appended first. The list from 0 to 3 belongs to another rank, so Entry(3) is null.
TYPED_TEST(PutGetTest, EntriesFollowTheOwnListsAndNeighboursAscend) {
  using T = TypeParam;
  RankScope rank(2);
  VX_BlockVectorPutGetProfile profile(5, 0);
  profile.GetLists(2).Append(make_list(2, 4, {{0, true}, {3, false}}));
  profile.GetLists(2).Append(nullptr);
  profile.GetLists(2).Append(make_list(2, 1, {}));
  profile.GetLists(0).Append(make_list(0, 3, {{1, true}}));
  VX_VectorPutGet<T> putGet(profile);
  EXPECT_EQ(putGet.NumDomains(), 5);
  EXPECT_EQ(putGet.Neighbours(), (std::vector<int>{1, 4}));
  ASSERT_NE(putGet.Entry(4), nullptr);
  // Pointer equality: the entry refers to the profile's own list instead of a copy, so the profile
  // has to outlive the put/get object.
  EXPECT_EQ(putGet.Entry(4)->indices, profile.GetLists(2)[0]);
  EXPECT_EQ(putGet.Entry(4)->sendBuffer.Count(), 2);
  EXPECT_EQ(putGet.Entry(4)->receiveBuffer.Count(), 2);
  EXPECT_EQ(putGet.Entry(1)->sendBuffer.Count(), 0);
  EXPECT_EQ(putGet.Entry(3), nullptr);

  // Put gathers with the signs of the own list.
  VX_BlockVectorProfile blocks;
  blocks.AppendBlock(4);
  VX_BlockVector<T> vector(&blocks);
  for (int i = 0; i < 4; ++i) vector.At(i) = T(i + 1.0);
  // A nonzero imaginary part tells negation from conjugation: 4-2i must arrive as -4+2i.
  if constexpr (!std::is_same<T, double>::value) vector.At(3) = T(4.0, -2.0);
  putGet.Put(vector);
  EXPECT_EQ(putGet.Entry(4)->sendBuffer[0], T(1.0));
  EXPECT_EQ(putGet.Entry(4)->sendBuffer[1], -vector.Get(3));
}

TYPED_TEST(PutGetTest, WithoutNeighboursAnExchangeChangesNothing) {
  using T = TypeParam;
  RankScope rank(0);
  vxtest::SlabLaplace slab(3, 1, 0);
  VX_VectorPutGet<T> vectorPutGet(*slab.putGet);
  EXPECT_TRUE(vectorPutGet.Neighbours().empty());
  VX_BlockVector<T> vector(slab.vectorProfile.get());
  for (int i = 0; i < slab.NumLocal(); ++i) vector.At(i) = T(i);
  vectorPutGet.Exchange(vector);
  for (int i = 0; i < slab.NumLocal(); ++i) EXPECT_EQ(vector.Get(i), T(i));

  VX_BlockMatrixPutGetProfile matrixProfile(1, 0, 0, slab.matrixProfile.get(), slab.putGet.get());
  VX_MatrixPutGet<T> matrixPutGet(matrixProfile);
  auto matrix = slab.Matrix<T>();
  const VX_Matrix<T>* block = matrix->GetBlock(0, 0);
  // A copy is needed because block points to the matrix's live values, which are read again after
  // the exchange.
  const std::vector<T> before(block->GetValues(), block->GetValues() + block->GetSize());
  matrixPutGet.Exchange(*matrix);
  EXPECT_EQ(std::vector<T>(block->GetValues(), block->GetValues() + block->GetSize()), before);
}

TYPED_TEST(PutGetTest, OnlyTheVectorExchangeIsTimed) {
  using T = TypeParam;
  RankScope rank(0);
  vxtest::SlabLaplace slab(3, 1, 0);
  VX_BlockVector<T> vector(slab.vectorProfile.get());
  auto matrix = slab.Matrix<T>();
  VX_BlockMatrixPutGetProfile matrixProfile(1, 0, 0, slab.matrixProfile.get(), slab.putGet.get());
  VX_VectorPutGet<T> vectorPutGet(*slab.putGet);
  VX_MatrixPutGet<T> matrixPutGet(matrixProfile);
  // Without the run's stop-watches nothing is timed.
  vectorPutGet.Exchange(vector);
  VX_StopWatches watches;
  watches.RegisterStandardWatches();
  // Declared after the watches and confined to an inner scope, so the global pointer is cleared
  // before the counts are read and before the watches are destroyed.
  struct Installed {
    explicit Installed(VX_StopWatches* w) { stop_watches = w; }
    ~Installed() { stop_watches = nullptr; }
  };
  {
    Installed installed(&watches);
    vectorPutGet.Exchange(vector);
    matrixPutGet.Exchange(*matrix);
  }
  // One vector exchange accounts for two put/add counts and one send/receive. The exchange before
  // installation and the matrix exchange add nothing; a timed matrix exchange would raise these
  // numbers.
  EXPECT_EQ(watches[watch_put_add].count, 2);
  EXPECT_EQ(watches[watch_sendrecv].count, 1);
  for (int w = 0; w < watches.Count(); ++w) {
    if (w != watch_put_add && w != watch_sendrecv) {
      EXPECT_EQ(watches[w].count, 0) << w;
    }
  }
}

// Both classes take either kind of argument at compile time, so a mismatch only shows at run time,
// in each of Exchange, Put and Add.
TYPED_TEST(PutGetTest, TheWrongKindOfArgumentFailsTheCheck) {
  using T = TypeParam;
  RankScope rank(0);
  vxtest::SlabLaplace slab(3, 1, 0);
  VX_VectorPutGet<T> vectorPutGet(*slab.putGet);
  VX_MatrixPutGet<T> matrixPutGet(*slab.putGet);
  VX_BlockVector<T> vector(slab.vectorProfile.get());
  auto matrix = slab.Matrix<T>();
  const std::string base = "Assertion failed: false, file src/domain/VX_PutGet.cpp";
  EXPECT_CHECK_FAILS(vectorPutGet.Exchange(*matrix), base);
  EXPECT_CHECK_FAILS(vectorPutGet.Put(*matrix), base);
  EXPECT_CHECK_FAILS(vectorPutGet.Add(*matrix), base);
  EXPECT_CHECK_FAILS(matrixPutGet.Exchange(vector), base);
  EXPECT_CHECK_FAILS(matrixPutGet.Put(vector), base);
  EXPECT_CHECK_FAILS(matrixPutGet.Add(vector), base);
}

TYPED_TEST(PutGetTest, ListsThatCannotTravelFailAtConstruction) {
  using T = TypeParam;
  RankScope rank(0);
  VX_BlockVectorPutGetProfile twice(2, 0);
  // Two lists to the same domain would compete for one entry, so the second is rejected.
  twice.GetLists(0).Append(make_list(0, 1, {{0, true}}));
  twice.GetLists(0).Append(make_list(0, 1, {{1, true}}));
  EXPECT_CHECK_FAILS(VX_VectorPutGet<T>{twice}, "entries\\[");
  VX_BlockVectorPutGetProfile outside(2, 0);
  // With two domains the valid targets are 0 and 1; target 2 fails even though its list is empty.
  outside.GetLists(0).Append(make_list(0, 2, {}));
  EXPECT_CHECK_FAILS(VX_VectorPutGet<T>{outside}, "toDomain < numDomains");
  VX_BlockVectorPutGetProfile negative(2, 0);
  // make_list accepts the -1; the failure comes only when the put/get object is constructed.
  negative.GetLists(0).Append(make_list(0, 1, {{-1, true}}));
  EXPECT_CHECK_FAILS(VX_VectorPutGet<T>{negative}, "index >= 0");

  // An index beyond the block is caught once per exchange, before any value moves.
  VX_BlockVectorPutGetProfile beyond(2, 0);
  // Construction succeeds because the block length is unknown until a vector is passed. Index 4
  // then fails against a block of length 4, whose last valid index is 3.
  beyond.GetLists(0).Append(make_list(0, 1, {{4, true}}));
  VX_VectorPutGet<T> putGet(beyond);
  VX_BlockVectorProfile blocks;
  blocks.AppendBlock(4);
  VX_BlockVector<T> vector(&blocks);
  EXPECT_CHECK_FAILS(putGet.Put(vector), "maxIndex < length");
}

TEST(PutGets, OnePutGetPerProfileInListOrder) {
  RankScope rank(0);
  VX_VectorPutGetProfiles vectors;
  auto* first = new VX_BlockVectorPutGetProfile(2, 3);
  first->GetLists(0).Append(make_list(0, 1, {{0, true}}));
  auto* second = new VX_BlockVectorPutGetProfile(2, 1);
  second->GetLists(0).Append(make_list(0, 1, {}));
  vectors.AddProfile(first);
  // The null slot yields no put/get, so positions close up: the profile in slot 2 is served by
  // putGets[1].
  vectors.Append(nullptr);
  vectors.AddProfile(second);
  VX_PutGets<double> putGets(vectors);
  ASSERT_EQ(putGets.Count(), 2);
  EXPECT_EQ(&putGets[0]->Profile(), first);
  EXPECT_EQ(&putGets[1]->Profile(), second);
  // The kind of profile collection decides the concrete class behind the common base pointer.
  EXPECT_NE(dynamic_cast<VX_VectorPutGet<double>*>(putGets[0]), nullptr);

  VX_MatrixPutGetProfiles matrices;
  auto* matrix = new VX_BlockMatrixPutGetProfile(2, 3, 0, nullptr, first);
  matrix->GetLists(0).Append(make_list(0, 1, {}));
  matrices.AddProfile(matrix);
  VX_PutGets<std::complex<double>> matrixPutGets(matrices);
  ASSERT_EQ(matrixPutGets.Count(), 1);
  EXPECT_NE(dynamic_cast<VX_MatrixPutGet<std::complex<double>>*>(matrixPutGets[0]), nullptr);
}

}  // namespace
