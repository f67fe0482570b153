#include "basic/VX_LargeBlocks.h"

#include <malloc.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <mutex>

namespace {

constexpr size_t huge_page = size_t(2) << 20;
// The data start this far into the mapping, so blocks keep the run-time heap's
// alignment and more.
constexpr size_t data_offset = 64;

// Mapping length for a request; 0 when it does not fit in size_t.
size_t mapping_length(size_t bytes) {
  if (bytes > SIZE_MAX - data_offset - huge_page) return 0;
  return (bytes + data_offset + huge_page - 1) / huge_page * huge_page;
}

// A fresh zeroed mapping of length bytes (a multiple of 2 MB) on a 2 MB boundary.
char* map_aligned(size_t length) {
  if (length > SIZE_MAX - huge_page) return nullptr;
  const size_t span = length + huge_page;
  void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (raw == MAP_FAILED) return nullptr;
  const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
  const uintptr_t aligned = (start + huge_page - 1) & ~(huge_page - 1);
  if (aligned > start) munmap(raw, aligned - start);
  const uintptr_t end = start + span;
  if (end > aligned + length) munmap(reinterpret_cast<void*>(aligned + length), end - aligned - length);
  // Without huge pages the mapping still serves, page by page.
  madvise(reinterpret_cast<void*>(aligned), length, MADV_HUGEPAGE);
  return reinterpret_cast<char*>(aligned);
}

// The live blocks by data address, with their mapping lengths: an open-addressed
// table with linear probing. It is constant-initialised and trivially destroyed, so it
// serves blocks taken or released while static objects are built or destroyed.
class BlockTable {
 public:
  static constexpr size_t capacity = 4096;  // a power of two
  struct Slot {
    uintptr_t data;  // 0 marks a free slot
    size_t length;
  };

  // Null when the address is not live (0, the mark of a free slot, never is).
  Slot* Find(uintptr_t data) {
    if (data == 0) return nullptr;
    for (size_t i = Home(data);; i = (i + 1) & mask) {
      if (slots[i].data == data) return &slots[i];
      if (slots[i].data == 0) return nullptr;
    }
  }
  // False when the table is half full (probes stay short).
  bool Insert(uintptr_t data, size_t length) {
    if (live >= capacity / 2) return false;
    size_t i = Home(data);
    while (slots[i].data != 0) i = (i + 1) & mask;
    slots[i] = {data, length};
    ++live;
    lowest.store(std::min(lowest.load(std::memory_order_relaxed), data), std::memory_order_relaxed);
    highest.store(std::max(highest.load(std::memory_order_relaxed), data), std::memory_order_relaxed);
    return true;
  }
  // Removes the slot and shifts later members of its probe run back, so no search
  // stops early at the hole.
  void Erase(Slot* slot) {
    size_t i = static_cast<size_t>(slot - slots);
    size_t j = i;
    for (;;) {
      slots[i].data = 0;
      for (;;) {
        j = (j + 1) & mask;
        if (slots[j].data == 0) {
          --live;
          return;
        }
        const size_t home = Home(slots[j].data);
        const bool staysPut = i <= j ? (i < home && home <= j) : (i < home || home <= j);
        if (!staysPut) break;
      }
      slots[i] = slots[j];
      i = j;
    }
  }
  // False for every address outside the range of addresses ever inserted: the quick
  // answer for the blocks of the run-time heap, read without the lock.
  bool MayHold(uintptr_t data) const {
    return data >= lowest.load(std::memory_order_relaxed) &&
           data <= highest.load(std::memory_order_relaxed);
  }

 private:
  static constexpr size_t mask = capacity - 1;
  // Data addresses lie data_offset past distinct 2 MB boundaries.
  static size_t Home(uintptr_t data) {
    return static_cast<size_t>(((data >> 21) * 0x9E3779B97F4A7C15ull) >> 52) & mask;
  }

  Slot slots[capacity] = {};
  size_t live = 0;
  std::atomic<uintptr_t> lowest{UINTPTR_MAX};
  std::atomic<uintptr_t> highest{0};
};

// Mappings of released blocks, kept for the next requests: pages the process has
// touched once cost nothing to map again, where fresh ones are faulted in and cleared
// by the kernel. A request that none of them serves unmaps them all before a fresh
// mapping is made, so the memory held never exceeds what was live before. Kept
// mappings that touch end to end are held as one, so a block carved from a mapping
// and released again restores the whole of it.
class ReleasedMappings {
 public:
  // The first length bytes of the smallest kept mapping of at least length bytes; the
  // rest of that mapping stays kept (lengths are multiples of 2 MB, so the rest starts
  // on a 2 MB boundary). Null when there is none.
  char* Take(size_t length) {
    int best = -1;
    for (int k = 0; k < count; ++k) {
      const size_t have = kept[k].length;
      if (have < length) continue;
      if (best < 0 || have < kept[best].length) best = k;
    }
    if (best < 0) return nullptr;
    Mapping& taken = kept[best];
    char* base = taken.base;
    if (taken.length > length) {
      taken.base += length;
      taken.length -= length;
    } else {
      taken = kept[--count];
    }
    return base;
  }
  // For a request that Take does not serve: the largest kept mapping of at least half
  // of length and less than length, grown in place to length, so that only the grown
  // part is fresh memory. Every other kept mapping is unmapped first, as before a
  // fresh mapping, and so is the chosen one when it cannot grow in place; null then
  // (the caller maps afresh).
  char* Grow(size_t length) {
    int best = -1;
    for (int k = 0; k < count; ++k) {
      const size_t have = kept[k].length;
      if (have >= length || have < length - length / 2) continue;
      if (best < 0 || have > kept[best].length) best = k;
    }
    if (best < 0) return nullptr;
    const Mapping chosen = kept[best];
    kept[best] = kept[--count];
    UnmapAll();
    // In place only (no move): see large_block_reallocate.
    if (mremap(chosen.base, chosen.length, length, 0) == MAP_FAILED) {
      munmap(chosen.base, chosen.length);
      return nullptr;
    }
    madvise(chosen.base + chosen.length, length - chosen.length, MADV_HUGEPAGE);
    return chosen.base;
  }
  // Keeps the mapping, joined with the kept mappings that end where it starts or start
  // where it ends, or unmaps it when the list is full.
  void Keep(char* base, size_t length) {
    for (int k = 0; k < count;) {
      if (kept[k].base + kept[k].length == base) {
        base = kept[k].base;
        length += kept[k].length;
      } else if (base + length == kept[k].base) {
        length += kept[k].length;
      } else {
        ++k;
        continue;
      }
      kept[k] = kept[--count];
    }
    if (count == capacity) {
      munmap(base, length);
      return;
    }
    kept[count++] = {base, length};
  }
  void UnmapAll() {
    for (int k = 0; k < count; ++k) munmap(kept[k].base, kept[k].length);
    count = 0;
  }

 private:
  static constexpr int capacity = 64;
  struct Mapping {
    char* base;
    size_t length;
  };
  Mapping kept[capacity] = {};
  int count = 0;
};

BlockTable table;
ReleasedMappings released;
std::mutex table_lock;

// A mapping of length bytes, a kept one when one fits or one of at least half of it
// grows in place to it (its contents are then those of an earlier block, up to the
// grown part), else a fresh zeroed one; null when the kernel refuses. The caller holds
// the lock.
char* take_mapping(size_t length, bool& fresh) {
  char* base = released.Take(length);
  if (!base) base = released.Grow(length);
  fresh = base == nullptr;
  if (base) return base;
  released.UnmapAll();
  return map_aligned(length);
}

// A new large block; zeroed when asked.
void* allocate_block(size_t bytes, bool zeroed) {
  const size_t length = mapping_length(bytes);
  if (bytes == 0 || length == 0) return nullptr;
  std::lock_guard<std::mutex> hold(table_lock);
  bool fresh = false;
  char* base = take_mapping(length, fresh);
  if (!base) return nullptr;
  char* data = base + data_offset;
  if (!table.Insert(reinterpret_cast<uintptr_t>(data), length)) {
    released.Keep(base, length);
    return nullptr;
  }
  if (zeroed && !fresh) std::memset(data, 0, bytes);
  return data;
}

}  // namespace

void* large_block_allocate(size_t bytes) { return allocate_block(bytes, true); }

bool is_large_block(const void* block) {
  const uintptr_t data = reinterpret_cast<uintptr_t>(block);
  if (!block || !table.MayHold(data)) return false;
  std::lock_guard<std::mutex> hold(table_lock);
  return table.Find(data) != nullptr;
}

void large_block_populate(void* block) {
  const size_t capacity = large_block_capacity(block);
  if (capacity == 0) return;
#ifdef MADV_POPULATE_WRITE
  madvise(static_cast<char*>(block) - data_offset, capacity + data_offset, MADV_POPULATE_WRITE);
#endif
}

size_t large_block_capacity(const void* block) {
  std::lock_guard<std::mutex> hold(table_lock);
  const BlockTable::Slot* slot = table.Find(reinterpret_cast<uintptr_t>(block));
  return slot ? slot->length - data_offset : 0;
}

void* large_block_reallocate(void* block, size_t bytes) {
  const size_t length = mapping_length(bytes);
  if (bytes == 0 || length == 0) return nullptr;
  std::lock_guard<std::mutex> hold(table_lock);
  BlockTable::Slot* slot = table.Find(reinterpret_cast<uintptr_t>(block));
  if (!slot) return nullptr;
  char* base = static_cast<char*>(block) - data_offset;
  const size_t old = slot->length;
  if (length <= old) {
    if (length < old) munmap(base + length, old - length);
    slot->length = length;
    return block;
  }
  if (mremap(base, old, length, 0) != MAP_FAILED) {
    slot->length = length;
    return block;
  }
  // A copy rather than a move of the pages by mremap: MPI libraries hook mremap to
  // follow the process's mappings, and some hooks drop its target address.
  bool fresh = false;
  char* target = take_mapping(length, fresh);
  if (!target) return nullptr;
  std::memcpy(target + data_offset, block, old - data_offset);
  released.Keep(base, old);
  table.Erase(slot);
  table.Insert(reinterpret_cast<uintptr_t>(target + data_offset), length);
  return target + data_offset;
}

bool large_block_release(void* block) {
  if (!block || !table.MayHold(reinterpret_cast<uintptr_t>(block))) return false;
  std::lock_guard<std::mutex> hold(table_lock);
  BlockTable::Slot* slot = table.Find(reinterpret_cast<uintptr_t>(block));
  if (!slot) return false;
  released.Keep(static_cast<char*>(block) - data_offset, slot->length);
  table.Erase(slot);
  return true;
}

void* heap_allocate(size_t bytes) {
  if (bytes == 0) return nullptr;
  if (bytes >= large_block_threshold) {
    if (void* block = allocate_block(bytes, false)) return block;
  }
  return std::malloc(bytes);
}

void* heap_allocate_zeroed(size_t count, size_t size) {
  size_t bytes = 0;
  if (!__builtin_mul_overflow(count, size, &bytes) && bytes >= large_block_threshold) {
    if (void* block = large_block_allocate(bytes)) return block;
  }
  return std::calloc(count, size);
}

void* heap_reallocate(void* block, size_t bytes) {
  if (!block) return heap_allocate(bytes);
  if (bytes == 0) {
    heap_release(block);
    return nullptr;
  }
  if (is_large_block(block)) return large_block_reallocate(block, bytes);
  if (bytes < large_block_threshold) return std::realloc(block, bytes);
  void* moved = allocate_block(bytes, false);
  if (!moved) return std::realloc(block, bytes);
  std::memcpy(moved, block, std::min(malloc_usable_size(block), bytes));
  std::free(block);
  return moved;
}

void heap_release(void* block) {
  if (block && !large_block_release(block)) std::free(block);
}
