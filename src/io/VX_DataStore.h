#pragma once

#include <cstddef>
#include <memory>
#include <vector>

// The values of one result, buffered entity by entity for the formats that write a
// result component by component: every value call of a result appends one record
// {id, values}, and the flush reads the records back in the order they came. A store
// never merges or sorts.
//
// The records are kept column by column in blocks of blockBytes: appending never moves
// or clears what is stored, and a writer that lists one component reads it from
// contiguous memory, block by block. Blocks come from a pool when one is given, so the
// results of a run after the largest one touch no new memory.
class VX_DataStore {
 public:
  // The largest number of values per record; the current result with its V column
  // carries six values per node.
  static constexpr int maxComponents = 6;
  static constexpr size_t blockBytes = size_t(1) << 19;

  // Spare blocks for the stores made with it: a store hands its blocks back when it is
  // destroyed and takes spare ones before it allocates. The pool must outlive them.
  class Pool {
   public:
    std::unique_ptr<unsigned char[]> Take();
    void Give(std::unique_ptr<unsigned char[]> block) { spare.push_back(std::move(block)); }
    // Blocks kept for the next stores.
    int SpareCount() const { return static_cast<int>(spare.size()); }

   private:
    std::vector<std::unique_ptr<unsigned char[]>> spare;
  };

  // A new empty store of `components` values per record (owned by the caller, taking
  // its blocks from the pool when it is not null); null for 0. A count outside
  // 0 .. maxComponents fails the consistency check: no result of the system has more
  // values per entity.
  static std::unique_ptr<VX_DataStore> Create(int components, Pool* pool = nullptr);

  VX_DataStore(int components, Pool* pool);
  ~VX_DataStore();
  VX_DataStore(const VX_DataStore&) = delete;
  VX_DataStore& operator=(const VX_DataStore&) = delete;

  // Appends {id, values[0 .. NumComponents()-1]}; exactly NumComponents() values are
  // copied.
  void Append(int id, const double* values) {
    if (fill == blockRecords) AddBlock();
    lastIds[fill] = id;
    double* slot = lastValues + fill;
    for (int k = 0; k < components; ++k) slot[static_cast<size_t>(k) * blockRecords] = values[k];
    ++fill;
  }
  int Count() const {
    return blocks.empty() ? 0 : static_cast<int>(blocks.size() - 1) * blockRecords + fill;
  }
  int NumComponents() const { return components; }

  // For 0 <= index < Count(): the record's id and its value of 0 <= k < NumComponents().
  int Id(int index) const;
  double Value(int index, int k) const;

  // The records as blocks of BlockRecords() (the last one of BlockSize): the ids of
  // block b and the values of its component k, each contiguous and valid while the
  // store lives.
  int BlockRecords() const { return blockRecords; }
  int BlockCount() const { return static_cast<int>(blocks.size()); }
  int BlockSize(int b) const { return b + 1 < BlockCount() ? blockRecords : fill; }
  const int* BlockIds(int b) const { return Ids(blocks[static_cast<size_t>(b)].get()); }
  const double* BlockValues(int b, int k) const {
    return Values(blocks[static_cast<size_t>(b)].get()) + static_cast<size_t>(k) * blockRecords;
  }

 private:
  // A block holds the ids of its records, then from valuesOffset their values,
  // component by component.
  static int* Ids(unsigned char* block) { return reinterpret_cast<int*>(block); }
  double* Values(unsigned char* block) const {
    return reinterpret_cast<double*>(block + valuesOffset);
  }
  void AddBlock();

  const int components;
  const int blockRecords;
  const size_t valuesOffset;
  // Records in the last block; blockRecords when a new block must be started.
  int fill;
  int* lastIds = nullptr;
  double* lastValues = nullptr;
  Pool* const pool;
  std::vector<std::unique_ptr<unsigned char[]>> blocks;
};
