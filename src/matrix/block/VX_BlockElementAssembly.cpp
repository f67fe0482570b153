#include "matrix/block/VX_BlockElementAssembly.h"

#include <utility>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "matrix/sparse/VX_SparseMatrix.h"

VX_BlockElementAssembly::VX_BlockElementAssembly(VX_BlockSymmetricMatrix<double>& matrix)
    : blockRows(matrix.GetNumBlockRows()), shift(matrix.RowShift()) {
  blocks.resize(static_cast<size_t>(blockRows) * static_cast<size_t>(blockRows + 1) / 2);
  for (int i = 0; i < blockRows; ++i) {
    for (int j = 0; j <= i; ++j) {
      auto* sparse = dynamic_cast<VX_SparseMatrix<double>*>(matrix.GetBlock(i, j));
      if (!sparse || !sparse->GetProfile()) continue;
      Block& block = blocks[static_cast<size_t>(i * (i + 1) / 2 + j)];
      block.profile = sparse->GetProfile();
      block.rowHeads = block.profile->RowHeadData();
      block.columns = block.profile->ColumnData();
      block.values = sparse->GetData();
      block.rows = block.profile->GetDimension();
    }
  }
}

int VX_BlockElementAssembly::BlockRowOf(int position) const {
  if (position < 0 || blockRows == 0 || position >= static_cast<int>(shift[blockRows])) return -1;
  // The last block row that starts at or before the position (a block row may be
  // empty, so equal starts are passed over).
  int low = 0, high = blockRows - 1;
  while (low < high) {
    const int middle = (low + high + 1) / 2;
    if (static_cast<int>(shift[middle]) <= position) {
      low = middle;
    } else {
      high = middle - 1;
    }
  }
  return low;
}

void VX_BlockElementAssembly::PrefetchRow(int blockRow, int row) const {
  if (blockRow < 0) return;
  // The diagonal block holds the row's own entries; the blocks to its left are small.
  const Block& diagonal = blocks[static_cast<size_t>(blockRow * (blockRow + 1) / 2 + blockRow)];
  if (!diagonal.rowHeads || !diagonal.values || row >= diagonal.rows) return;
  const unsigned long long head = diagonal.rowHeads[row];
  __builtin_prefetch(diagonal.columns + head);
  __builtin_prefetch(diagonal.values + head, 1);
  __builtin_prefetch(diagonal.values + head + 8, 1);
  __builtin_prefetch(diagonal.columns + head + 16);
  __builtin_prefetch(diagonal.values + head + 16, 1);
}

void VX_BlockElementAssembly::LocationError(const Place& a, const Place& b) const {
  stop_runf(1, StopLog::errors, "*** Location error in VX_BlockMatrix::Add i=%d, j=%d\n",
            a.variable->position, b.variable->position);
}

void VX_BlockElementAssembly::AddAt(const Place& first_, const Place& second_, double v) {
  const Place* a = &first_;
  const Place* b = &second_;
  if (a->variable->position < b->variable->position) std::swap(a, b);
  if (a->blockRow < 0 || b->blockRow < 0) LocationError(*a, *b);
  const Block& block =
      blocks[static_cast<size_t>(a->blockRow * (a->blockRow + 1) / 2 + b->blockRow)];
  if (!block.profile) LocationError(*a, *b);
  if (block.values && block.rowHeads && a->row < block.rows) {
    const unsigned int column = static_cast<unsigned int>(b->row);
    const unsigned long long end = block.rowHeads[a->row + 1];
    for (unsigned long long k = block.rowHeads[a->row]; k < end; ++k) {
      if (block.columns[k] == column) {
        block.values[k] += v;
        return;
      }
    }
  }
  // Not in the pattern: the profile reports the pair and stops the job.
  block.profile->Address(a->row, b->row, true);
  VX_CHECK(false);
}

void VX_BlockElementAssembly::LocatePairs(int count) {
  const size_t n = static_cast<size_t>(count);
  if (targets.size() < n * n) targets.resize(n * n);
  if (sorted.size() < n) sorted.resize(n);
  const Place* place = places.data();
  // Insertion sort of the places by position, starting from the previous element's
  // order when it had as many: the elements of a mesh come in few patterns, so the
  // order is mostly right already and each place costs one comparison. Places of one
  // position may come in any order: they share their row and column, and so every
  // stored value found for them.
  Sorted* order = sorted.data();
  if (count != sortedCount) {
    for (int a = 0; a < count; ++a) order[a].place = a;
    sortedCount = count;
  }
  for (int s = 0; s < count; ++s) {
    const int a = order[s].place;
    const Place& pa = place[a];
    int k = s;
    while (k > 0 && order[k - 1].position > pa.position) {
      order[k] = order[k - 1];
      --k;
    }
    order[k] = {pa.position, pa.blockRow, pa.row, a};
  }
  // The rows of an element lie far apart in the profile: all of them are asked for at
  // once, so the merges below and the additions after wait for the memory once rather
  // than row by row.
  for (int a = 0; a < count; ++a) PrefetchRow(place[a].blockRow, place[a].row);
  double** target = targets.data();
  for (int a = 0; a < count; ++a) {
    const Place& pa = place[a];
    const int position = pa.position;
    // The places of smaller or equal position, ascending: block column after block
    // column, each in ascending row, merged with row pa.row of the block.
    int s = 0;
    while (s < count && order[s].position <= position) {
      const int column = order[s].blockRow;
      const Block* block = nullptr;
      if (pa.blockRow >= 0 && column >= 0) {
        const Block& candidate =
            blocks[static_cast<size_t>(pa.blockRow * (pa.blockRow + 1) / 2 + column)];
        if (candidate.profile && candidate.values && candidate.rowHeads &&
            pa.row < candidate.rows) {
          block = &candidate;
        }
      }
      unsigned long long k = block ? block->rowHeads[pa.row] : 0;
      const unsigned long long end = block ? block->rowHeads[pa.row + 1] : 0;
      for (; s < count && order[s].position <= position && order[s].blockRow == column; ++s) {
        const int b = order[s].place;
        double* value = nullptr;
        if (block) {
          const unsigned int wanted = static_cast<unsigned int>(order[s].row);
          while (k < end && block->columns[k] < wanted) ++k;
          if (k < end && block->columns[k] == wanted) value = block->values + k;
        }
        target[static_cast<size_t>(a) * n + static_cast<size_t>(b)] = value;
        target[static_cast<size_t>(b) * n + static_cast<size_t>(a)] = value;
      }
    }
  }
}

inline void VX_BlockElementAssembly::AddPair(const Place& pa, const Place& pb, double scaled,
                                             double* stored) {
  double value = scaled * pb.coefficient;
  if (pa.position == pb.position && pa.variable != pb.variable) value += value;
  if (stored) {
    *stored += value;
  } else {
    AddAt(pa, pb, value);
  }
}

void VX_BlockElementAssembly::AddOneVariableEach(int n, const double* signs, const double* packed) {
  const Place* place = places.data();
  double* const* target = targets.data();
  const size_t stride = static_cast<size_t>(n);
  for (int i = 0; i < n; ++i) {
    const double* row = packed + i * (i + 1) / 2;
    const Place& pa = place[i];
    double* const* stored = target + static_cast<size_t>(i) * stride;
    for (int j = 0; j <= i; ++j) {
      // The general loop's factor and coefficients, in its order.
      AddPair(pa, place[j], signs[i] * signs[j] * row[j] * pa.coefficient, stored[j]);
    }
  }
}

void VX_BlockElementAssembly::Prefetch(int n, const VX_PotentialRef* potentials) const {
  for (int i = 0; i < n; ++i) {
    int variables = 0;
    const VARIABLE* v = potentials[i].Variables(variables);
    for (int k = 0; k < variables; ++k) {
      const int block = BlockRowOf(v[k].position);
      if (block >= 0) PrefetchRow(block, v[k].position - static_cast<int>(shift[block]));
    }
  }
}

void VX_BlockElementAssembly::AddSymmetric(int n, const VX_PotentialRef* potentials,
                                           const double* signs, const double* packed) {
  if (first.size() < static_cast<size_t>(n) + 1) first.resize(static_cast<size_t>(n) + 1);
  int count = 0;
  bool oneEach = true;
  first[0] = 0;
  for (int i = 0; i < n; ++i) {
    int variables = 0;
    const VARIABLE* v = potentials[i].Variables(variables);
    oneEach = oneEach && variables == 1;
    if (places.size() < static_cast<size_t>(count + variables))
      places.resize(static_cast<size_t>(count + variables));
    for (int k = 0; k < variables; ++k) {
      const int block = BlockRowOf(v[k].position);
      const int row = block < 0 ? -1 : v[k].position - static_cast<int>(shift[block]);
      places[static_cast<size_t>(count++)] = {v + k, block, row, v[k].position, v[k].coefficient};
      // Its row head, read by LocatePairs, is asked for while the other places are found.
      if (block >= 0) {
        const Block& diagonal = blocks[static_cast<size_t>(block * (block + 1) / 2 + block)];
        if (diagonal.rowHeads) __builtin_prefetch(diagonal.rowHeads + row);
      }
    }
    first[static_cast<size_t>(i) + 1] = count;
  }
  LocatePairs(count);
  if (oneEach) {
    AddOneVariableEach(n, signs, packed);
    return;
  }
  const Place* place = places.data();
  double* const* target = targets.data();
  const size_t stride = static_cast<size_t>(count);
  for (int i = 0; i < n; ++i) {
    const int pBegin = first[static_cast<size_t>(i)];
    const int pEnd = first[static_cast<size_t>(i) + 1];
    if (pBegin == pEnd) continue;
    const double* row = packed + i * (i + 1) / 2;
    for (int j = 0; j <= i; ++j) {
      const int qBegin = first[static_cast<size_t>(j)];
      const int qEnd = first[static_cast<size_t>(j) + 1];
      if (qBegin == qEnd) continue;
      const double factor = signs[i] * signs[j] * row[j];
      const bool same = potentials[i].SameRecord(potentials[j]);
      for (int a = pBegin; a < pEnd; ++a) {
        const Place& pa = place[a];
        const double scaled = factor * pa.coefficient;
        const int last = same ? qBegin + (a - pBegin) + 1 : qEnd;
        for (int b = qBegin; b < last; ++b) {
          AddPair(pa, place[b], scaled,
                  target[static_cast<size_t>(a) * stride + static_cast<size_t>(b)]);
        }
      }
    }
  }
}
