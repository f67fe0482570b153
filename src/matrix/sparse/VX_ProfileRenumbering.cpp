// Reverse Cuthill-McKee renumbering of the unknowns of a symmetric profile, and the
// permutation of a profile into a new numbering.

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "matrix/sparse/VX_MatrixProfile.h"

namespace {

const char* const index_name = "VX_SymmetricMatrixProfile::Renumber::index";
const char* const work_name = "VX_SymmetricMatrixProfile::Renumber::work";

// Named int arrays held while a check may stop the job, so a stop that unwinds
// releases them.
template <const char* const& name>
struct NamedIntsDeleter {
  void operator()(int32_t* block) const { named_free(block, name); }
};
template <const char* const& name>
using OwnedInts = std::unique_ptr<int32_t, NamedIntsDeleter<name>>;

// Every row ends with its diagonal and holds only columns below it before that, so the
// full pattern can be laid out from the row lengths alone.
void check_lower_triangle(const unsigned long long* heads, const unsigned int* cols, int n) {
  for (int i = 0; i < n; ++i) {
    VX_CHECK(heads[i + 1] > heads[i]);
    VX_CHECK(cols[heads[i + 1] - 1] == static_cast<unsigned int>(i));
    for (unsigned long long k = heads[i]; k + 1 < heads[i + 1]; ++k) {
      VX_CHECK(cols[k] < static_cast<unsigned int>(i));
    }
  }
}

}  // namespace

void VX_SymmetricMatrixProfile::MakeFullProfile(VX_MatrixProfile* full, int32_t* work) const {
  const int n = dimension;
  if (n == 0) return;
  VX_CHECK(full && full->GetDimension() == n && full->RowHeads() && full->Columns());
  const unsigned long long* rh = rowHeads->Array();
  const unsigned int* col = columns->Array();
  check_lower_triangle(rh, col, n);

  for (int i = 0; i < n; ++i) work[i] = static_cast<int32_t>(rh[i + 1] - rh[i]) - 1;
  for (unsigned long long k = 0; k < rh[n]; ++k) work[col[k]] += 1;

  VX_ProfileRowHeads& fullHeads = *full->RowHeads();
  fullHeads.Empty();
  fullHeads.Append(0);
  for (int i = 0; i < n; ++i) fullHeads.Append(fullHeads.Last() + static_cast<unsigned long long>(work[i]));
  fullHeads.SetCapacity(n + 1);

  VX_ProfileColumns& fullColumns = *full->Columns();
  const unsigned long long* fh = fullHeads.Array();
  for (int i = 0; i < n; ++i) work[i] = 0;
  for (int i = n - 1; i >= 0; --i) {
    const long long len = static_cast<long long>(rh[i + 1] - rh[i]);
    fullColumns.CopyIn(static_cast<long long>(fh[i]), col + rh[i], len);
    work[i] = static_cast<int32_t>(len);
  }
  unsigned int* fc = fullColumns.Array();
  for (int i = 0; i < n; ++i) {
    for (unsigned long long k = rh[i]; k + 1 < rh[i + 1]; ++k) {
      const unsigned int j = col[k];
      fc[fh[j] + static_cast<unsigned long long>(work[j])] = static_cast<unsigned int>(i);
      work[j] += 1;
    }
  }
}

// The level structure is the breadth-first distance from each component's start node:
// a node of smallest degree (lowest index among equals) not yet reached. Nodes are
// numbered component by component, level by level, and within a level in ascending
// index order; the numbers are then reversed. The walk below keeps a frontier queue,
// so each row is scanned once, and orders the levels with two counting sorts, so the
// whole ordering is linear in rows plus stored entries.
int VX_MatrixProfile::RenumberRCM(int32_t* index, int32_t* work) const {
  const int n = dimension;
  if (n == 0) return 0;
  VX_CHECK(index && rowHeads && columns && rowHeads->Count() >= n + 1);
  const unsigned long long* heads = rowHeads->Array();
  const unsigned int* cols = columns->Array();

  int32_t* r;
  int32_t* iw;
  int32_t* ir;
  if (work) {
    r = work;
    iw = work + n;
    ir = work + 2 * static_cast<size_t>(n);
  } else {
    r = allocate_ints(static_cast<size_t>(n), "VX_MatrixProfile::RenumberRCM:r");
    iw = allocate_ints(static_cast<size_t>(n), "VX_MatrixProfile::RenumberRCM:iw");
    ir = allocate_ints(static_cast<size_t>(n), "VX_MatrixProfile::RenumberRCM:ir");
  }

  // Degrees (the row holds the diagonal), and every column inside the pattern.
  VX_CHECK(heads[n] <= static_cast<unsigned long long>(ColumnCount()));
  int maxDegree = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned long long length = heads[i + 1] - heads[i];
    VX_CHECK(heads[i + 1] >= heads[i] && length >= 1 && length <= static_cast<unsigned long long>(n));
    r[i] = static_cast<int32_t>(length) - 1;
    if (r[i] > maxDegree) maxDegree = r[i];
    iw[i] = -1;
  }
  for (unsigned long long k = 0; k < heads[n]; ++k) VX_CHECK(cols[k] < static_cast<unsigned int>(n));

  // Candidate start nodes in order of (degree, index): counting sort into ir, with the
  // counts in index.
  for (int d = 0; d <= maxDegree; ++d) index[d] = 0;
  for (int i = 0; i < n; ++i) index[r[i]] += 1;
  int32_t running = 0;
  for (int d = 0; d <= maxDegree; ++d) {
    const int32_t c = index[d];
    index[d] = running;
    running += c;
  }
  for (int i = 0; i < n; ++i) ir[index[r[i]]++] = i;

  // Breadth-first walk; the queue reuses r. iw receives a level key: consecutive
  // levels of a component take consecutive keys, and the next component starts at the
  // key after its predecessor's last level, which orders the levels exactly as the
  // level numbering with gaps between components does.
  int32_t* queue = r;
  int tail = 0;
  int cursor = 0;
  int key = 0;
  int components = 0;
  while (tail < n) {
    while (iw[ir[cursor]] >= 0) ++cursor;
    const int start = ir[cursor];
    iw[start] = key;
    int levelBegin = tail;
    queue[tail++] = start;
    int levelEnd = tail;
    while (levelBegin < levelEnd) {
      const int next = key + 1;
      for (int h = levelBegin; h < levelEnd; ++h) {
        const int i = queue[h];
        for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
          const int j = static_cast<int>(cols[k]);
          if (iw[j] < 0) {
            iw[j] = next;
            queue[tail++] = j;
          }
        }
      }
      levelBegin = levelEnd;
      levelEnd = tail;
      key = next;
    }
    ++components;
  }

  // Number level by level, ascending index within a level (a stable counting sort by
  // key, counts in ir), and reverse at once: the node at position p gets n - p.
  for (int k = 0; k < key; ++k) ir[k] = 0;
  for (int i = 0; i < n; ++i) ir[iw[i]] += 1;
  running = 0;
  for (int k = 0; k < key; ++k) {
    const int32_t c = ir[k];
    ir[k] = running;
    running += c;
  }
  for (int i = 0; i < n; ++i) index[i] = n - ir[iw[i]]++;

  if (!work) {
    named_free(r, "VX_MatrixProfile::RenumberRCM:r");
    named_free(iw, "VX_MatrixProfile::RenumberRCM:iw");
    named_free(ir, "VX_MatrixProfile::RenumberRCM:ir");
  }
  return components;
}

int32_t* VX_SymmetricMatrixProfile::Renumber() {
  const int n = GetDimension();
  if (n == 0) return nullptr;
  OwnedInts<index_name> index(allocate_ints(static_cast<size_t>(n), index_name));
  const uint64_t stored = static_cast<uint64_t>(ColumnCount());
  VX_CHECK(stored >= static_cast<uint64_t>(n));
  int components;
  {
    VX_MatrixProfile full(n, 2 * stored - static_cast<uint64_t>(n));
    MakeFullProfile(&full, index.get());
    OwnedInts<work_name> work(allocate_ints(3 * static_cast<size_t>(n), work_name));
    components = full.RenumberRCM(index.get(), work.get());
  }
  if (components > 1 && check_stream) {
    std::fprintf(check_stream,
                 "*** Warning: System matrix is disconected. Number of conections =%d\n",
                 components);
  }
  return index.release();
}

namespace {

// Checks that index is a 1-based permutation of 1 .. n; seen is scratch.
void check_permutation(const int32_t* index, int n, std::vector<unsigned char>& seen) {
  VX_CHECK(index != nullptr);
  seen.assign(static_cast<size_t>(n), 0);
  for (int i = 0; i < n; ++i) {
    const int32_t k = index[i];
    VX_CHECK(k >= 1 && k <= n && seen[static_cast<size_t>(k - 1)] == 0);
    seen[static_cast<size_t>(k - 1)] = 1;
  }
}

}  // namespace

void VX_SymmetricMatrixProfile::Permute(const int32_t* index) {
  const int n = dimension;
  if (n == 0) return;
  VX_CHECK(rowHeads && columns && rowHeads->Count() >= n + 1);
  {
    std::vector<unsigned char> seen;
    check_permutation(index, n, seen);
  }
  const unsigned long long* heads = rowHeads->Array();
  const unsigned int* cols = columns->Array();
  VX_CHECK(heads[n] <= static_cast<unsigned long long>(ColumnCount()));
  for (int i = 0; i < n; ++i) {
    VX_CHECK(heads[i + 1] > heads[i] && cols[heads[i + 1] - 1] == static_cast<unsigned int>(i));
  }

  // Each coupling (i, j), j < i, goes into the row of the larger new number; the row
  // lengths first, then the columns, then every row is sorted and ends with its diagonal.
  auto newHeads = std::make_unique<VX_ProfileRowHeads>();
  newHeads->SetCount(n + 1);
  unsigned long long* h = newHeads->Array();
  for (int r = 0; r <= n; ++r) h[r] = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned int a = static_cast<unsigned int>(index[i] - 1);
    for (unsigned long long k = heads[i]; k + 1 < heads[i + 1]; ++k) {
      const unsigned int b = static_cast<unsigned int>(index[cols[k]] - 1);
      h[(a > b ? a : b) + 1] += 1;
    }
  }
  for (int r = 0; r < n; ++r) h[r + 1] += h[r] + 1;
  auto newColumns = std::make_unique<VX_ProfileColumns>();
  newColumns->SetCount(static_cast<int>(h[n]));
  unsigned int* c = newColumns->Array();
  std::vector<unsigned long long> next(h, h + n);
  for (int i = 0; i < n; ++i) {
    const unsigned int a = static_cast<unsigned int>(index[i] - 1);
    for (unsigned long long k = heads[i]; k + 1 < heads[i + 1]; ++k) {
      const unsigned int b = static_cast<unsigned int>(index[cols[k]] - 1);
      if (a > b) {
        c[next[a]++] = b;
      } else {
        c[next[b]++] = a;
      }
    }
  }
  for (int r = 0; r < n; ++r) {
    std::sort(c + h[r], c + h[r + 1] - 1);
    c[h[r + 1] - 1] = static_cast<unsigned int>(r);
  }
  Adopt(std::move(newHeads), std::move(newColumns));
}

void VX_MatrixProfile::PermuteColumns(const int32_t* index, int length) {
  VX_CHECK(length >= 0);
  if (dimension == 0 || !rowHeads || !columns) return;
  {
    std::vector<unsigned char> seen;
    check_permutation(index, length, seen);
  }
  const unsigned long long* heads = rowHeads->Array();
  unsigned int* cols = columns->Array();
  VX_CHECK(heads[dimension] <= static_cast<unsigned long long>(ColumnCount()));
  const unsigned int limit = static_cast<unsigned int>(length);
  for (unsigned long long k = 0; k < heads[dimension]; ++k) {
    if (cols[k] < limit) cols[k] = static_cast<unsigned int>(index[cols[k]] - 1);
  }
  for (int r = 0; r < dimension; ++r) std::sort(cols + heads[r], cols + heads[r + 1]);
}
