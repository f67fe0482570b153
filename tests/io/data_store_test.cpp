#include <gtest/gtest.h>

#include "io/VX_DataStore.h"
#include "support/JobStop.h"

namespace {

TEST(DataStore, CreateGivesAStoreOfEveryCountUpToSixAndNoneForZero) {
  EXPECT_EQ(VX_DataStoreBase::Create(0), nullptr);
  for (int n = 1; n <= 6; ++n) {
    const auto store = VX_DataStoreBase::Create(n);
    ASSERT_NE(store, nullptr) << n;
    EXPECT_EQ(store->NumComponents(), n);
    EXPECT_EQ(store->Count(), 0);
  }
  EXPECT_CHECK_FAILS(VX_DataStoreBase::Create(7), "components");
  EXPECT_CHECK_FAILS(VX_DataStoreBase::Create(-1), "components");
}

// Records come back in the order of the calls, duplicates kept, with exactly N values
// copied whatever the writer passed; a record of the store appended to itself across
// the growth of its storage arrives intact.
TEST(DataStore, KeepsEveryRecordInCallOrderAndCopiesItsOwnRecordsSafely) {
  const auto store = VX_DataStoreBase::Create(6);
  const double first[7] = {1, 2, 3, 4, 5, 6, 99};
  store->Append(5, first);
  store->Append(5, first);
  for (int k = 0; k < 40; ++k) {
    int id = 0;
    const double* values = nullptr;
    store->Get(store->Count() - 1, &id, &values);
    store->Append(id + 1, values);
  }
  ASSERT_EQ(store->Count(), 42);
  for (int i = 0; i < store->Count(); ++i) {
    int id = 0;
    const double* values = nullptr;
    EXPECT_EQ(store->Get(i, &id, &values), id);
    EXPECT_EQ(id, i == 0 ? 5 : 4 + i);
    for (int k = 0; k < 6; ++k) EXPECT_EQ(values[k], k + 1.0) << i;
  }
}

}  // namespace
