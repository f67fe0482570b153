#include <gtest/gtest.h>

#include "io/VX_DataStore.h"
#include "support/JobStop.h"

namespace {

TEST(DataStore, CreateGivesAStoreOfEveryCountUpToSixAndNoneForZero) {
  EXPECT_EQ(VX_DataStore::Create(0), nullptr);
  for (int n = 1; n <= 6; ++n) {
    const auto store = VX_DataStore::Create(n);
    ASSERT_NE(store, nullptr) << n;
    EXPECT_EQ(store->NumComponents(), n);
    EXPECT_EQ(store->Count(), 0);
    EXPECT_EQ(store->BlockCount(), 0);
  }
  EXPECT_CHECK_FAILS(VX_DataStore::Create(7), "components");
  EXPECT_CHECK_FAILS(VX_DataStore::Create(-1), "components");
}

// Appends count records of n values (ids r, but 0 for the second record, so an id
// comes twice); the writer's array is longer than n.
void fill_store(VX_DataStore& store, int count, double offset) {
  const int n = store.NumComponents();
  for (int r = 0; r < count; ++r) {
    double values[7];
    for (int k = 0; k < 7; ++k) values[k] = k < n ? r + 0.125 * k + offset : -99.0;
    store.Append(r == 1 ? 0 : r, values);
  }
}

// The records of fill_store, read through the record view and through the blocks.
void expect_records(const VX_DataStore& store, int count, double offset) {
  const int n = store.NumComponents();
  const int block = store.BlockRecords();
  ASSERT_EQ(store.Count(), count);
  ASSERT_EQ(store.BlockCount(), (count + block - 1) / block);
  int r = 0;
  for (int b = 0; b < store.BlockCount(); ++b) {
    ASSERT_EQ(store.BlockSize(b), b + 1 < store.BlockCount() ? block : count - b * block);
    for (int j = 0; j < store.BlockSize(b); ++j, ++r) {
      const int id = r == 1 ? 0 : r;
      ASSERT_EQ(store.BlockIds(b)[j], id);
      ASSERT_EQ(store.Id(r), id);
      for (int k = 0; k < n; ++k) {
        ASSERT_EQ(store.BlockValues(b, k)[j], r + 0.125 * k + offset) << n << " " << r << " " << k;
        ASSERT_EQ(store.Value(r, k), r + 0.125 * k + offset);
      }
    }
  }
  EXPECT_EQ(r, count);
}

// Records come back in the order of the calls, duplicates kept, with exactly N values
// copied whatever the writer passed, for counts that end inside a block, on its last
// slot and on the first slot of the next.
TEST(DataStore, KeepsEveryRecordInCallOrderAcrossBlocks) {
  for (int n : {1, 3, 6}) {
    const int block = VX_DataStore(n, nullptr).BlockRecords();
    ASSERT_GT(block, 1000);
    for (int count : {1, block - 1, block, block + 1, 2 * block + 5}) {
      SCOPED_TRACE(count);
      const auto store = VX_DataStore::Create(n);
      fill_store(*store, count, 0.0);
      expect_records(*store, count, 0.0);
      EXPECT_CHECK_FAILS(store->Id(count), "index");
      EXPECT_CHECK_FAILS(store->Value(0, n), "k");
    }
  }
}

// Stores made one after another with a pool, of other component counts, get the blocks
// of the ones before (no new ones while those suffice) and keep their own records.
TEST(DataStore, PooledBlocksServeTheNextStores) {
  VX_DataStore::Pool pool;
  {
    const auto store = VX_DataStore::Create(2, &pool);
    fill_store(*store, 3 * store->BlockRecords(), 0.5);
  }
  EXPECT_EQ(pool.SpareCount(), 3);
  {
    const auto first = VX_DataStore::Create(6, &pool);
    const auto second = VX_DataStore::Create(1, &pool);
    fill_store(*first, first->BlockRecords() + 1, 1.0);
    fill_store(*second, 7, 2.0);
    EXPECT_EQ(pool.SpareCount(), 0);
    expect_records(*first, first->BlockRecords() + 1, 1.0);
    expect_records(*second, 7, 2.0);
  }
  EXPECT_EQ(pool.SpareCount(), 3);
}

}  // namespace
