/*
 * Buffers result records in fixed-size blocks, each holding an id column followed by one column
 * per component. Append fills the last block through cached pointers and calls AddBlock when it is
 * full, while the readers find a record by dividing its index by the records per block.
 */
#include "io/VX_DataStore.h"

#include "basic/VX_Check.h"

namespace {

// The values start on a cache line after the ids.
constexpr size_t kValuesAlignment = 64;

// For 3 components this gives (524288 - 64) / (4 + 24) = 18722 records. Their ids take 74888 bytes
// and the values start at 74944; the 64 bytes held back cover this rounding up.
int records_per_block(int components) {
  return static_cast<int>((VX_DataStore::blockBytes - kValuesAlignment) /
                          (sizeof(int) + static_cast<size_t>(components) * sizeof(double)));
}

}  // namespace

std::unique_ptr<unsigned char[]> VX_DataStore::Pool::Take() {
  if (spare.empty()) return std::unique_ptr<unsigned char[]>(new unsigned char[blockBytes]);
  std::unique_ptr<unsigned char[]> block = std::move(spare.back());
  spare.pop_back();
  return block;
}

std::unique_ptr<VX_DataStore> VX_DataStore::Create(int components, Pool* pool) {
  VX_CHECK(components >= 0 && components <= maxComponents);
  if (components == 0) return nullptr;
  return std::make_unique<VX_DataStore>(components, pool);
}

// Starting with fill equal to blockRecords makes the first Append call AddBlock, so an empty store
// holds no block.
VX_DataStore::VX_DataStore(int components, Pool* pool)
    : components(components),
      blockRecords(records_per_block(components)),
      valuesOffset((blockRecords * sizeof(int) + kValuesAlignment - 1) / kValuesAlignment *
                   kValuesAlignment),
      fill(blockRecords),
      pool(pool) {
  VX_CHECK(components >= 1 && components <= maxComponents);
}

VX_DataStore::~VX_DataStore() {
  if (!pool) return;
  for (std::unique_ptr<unsigned char[]>& block : blocks) pool->Give(std::move(block));
}

// The block's storage is not cleared: every slot is written by Append before a reader
// can reach it.
void VX_DataStore::AddBlock() {
  blocks.push_back(pool ? pool->Take()
                        : std::unique_ptr<unsigned char[]>(new unsigned char[blockBytes]));
  // These stay valid when blocks grows, since only the owning pointers move, not the storage.
  lastIds = Ids(blocks.back().get());
  lastValues = Values(blocks.back().get());
  fill = 0;
}

int VX_DataStore::Id(int index) const {
  VX_CHECK_INDEX(index, Count());
  return BlockIds(index / blockRecords)[index % blockRecords];
}

double VX_DataStore::Value(int index, int k) const {
  VX_CHECK_INDEX(index, Count());
  VX_CHECK_INDEX(k, components);
  return BlockValues(index / blockRecords, k)[index % blockRecords];
}
