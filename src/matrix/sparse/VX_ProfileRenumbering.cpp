// Reverse Cuthill-McKee renumbering of the unknowns of a symmetric profile, and the
// permutation of a profile into a new numbering.

#include <algorithm>
#include <climits>
#include <cstdio>
#include <memory>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_HeapVector.h"
#include "basic/VX_Process.h"
#include "basic/VX_Sort.h"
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

// Reports a pattern of several connected components in "check". On one process the
// pattern is the whole system's: parts that share no unknown are pieces of the mesh that
// touch nowhere (a mesh file cut short, or a region meshed apart), which the user is
// also told on the terminal and in "stderr". A domain of several may fall into parts
// that its neighbours join, so there the line in "check" is all.
void report_components(int components) {
  if (components <= 1) return;
  if (check_stream) {
    std::fprintf(check_stream,
                 "*** Warning: System matrix is disconected. Number of conections =%d\n",
                 components);
  }
  if (process_count != 1 || VX_ExpectedProfileParts::Active()) return;
  char message[400];
  std::snprintf(message, sizeof message,
                "**** Warning: the system matrix falls into %d parts that share no unknown: "
                "the mesh holds pieces that touch nowhere (a mesh file cut short, or a region "
                "meshed apart), whose fields do not act on each other. ****\n",
                components);
  for (FILE* stream : {stderr, stderr_stream}) {
    if (!stream) continue;
    std::fputs(message, stream);
    std::fflush(stream);
  }
}

int expected_parts_depth = 0;

}  // namespace

VX_ExpectedProfileParts::VX_ExpectedProfileParts() { ++expected_parts_depth; }
VX_ExpectedProfileParts::~VX_ExpectedProfileParts() { --expected_parts_depth; }
bool VX_ExpectedProfileParts::Active() { return expected_parts_depth > 0; }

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
  for (int i = 0; i < n; ++i)
    fullHeads.Append(fullHeads.Last() + static_cast<unsigned long long>(work[i]));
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

namespace {

// The level structure is the breadth-first distance from each component's start node:
// a node of smallest degree (lowest index among equals) not yet reached. Nodes are
// numbered component by component, level by level, and within a level in ascending
// index order; the numbers are then reversed. The numbering depends on the coupling
// graph alone, not on the order in which a node's neighbours are visited. The walk
// below keeps a frontier queue, so each node's neighbours are visited once, and orders
// the levels with two counting sorts, so the whole ordering is linear in nodes plus
// couplings. graph.Degree(i) is the number of distinct neighbours of i (i itself not
// counted); graph.Expand(i, visit) visits every neighbour of i that no earlier Expand
// call visited, and may also visit i, repeat a neighbour or visit one already reached.
// r, iw and ir are n ints of scratch each. Returns the number of connected components.
template <class Graph>
int rcm_numbering(const Graph& graph, int n, int32_t* index, int32_t* r, int32_t* iw, int32_t* ir) {
  int maxDegree = 0;
  for (int i = 0; i < n; ++i) {
    r[i] = graph.Degree(i);
    if (r[i] > maxDegree) maxDegree = r[i];
    iw[i] = -1;
  }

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
        graph.Expand(queue[h], [&](int j) {
          if (iw[j] < 0) {
            iw[j] = next;
            queue[tail++] = j;
          }
        });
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
  return components;
}

// The graph of a profile that stores each row's diagonal.
struct ProfileGraph {
  const unsigned long long* heads;
  const unsigned int* cols;

  int32_t Degree(int i) const { return static_cast<int32_t>(heads[i + 1] - heads[i]) - 1; }
  template <class Visit>
  void Expand(int i, Visit&& visit) const {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) visit(static_cast<int>(cols[k]));
  }
};

}  // namespace

int VX_MatrixProfile::RenumberRCM(int32_t* index, int32_t* work) const {
  const int n = dimension;
  if (n == 0) return 0;
  VX_CHECK(index && rowHeads && columns && rowHeads->Count() >= n + 1);
  const unsigned long long* heads = rowHeads->Array();
  const unsigned int* cols = columns->Array();

  // Every row holds its diagonal, and every column lies inside the pattern.
  VX_CHECK(heads[n] <= static_cast<unsigned long long>(ColumnCount()));
  for (int i = 0; i < n; ++i) {
    const unsigned long long length = heads[i + 1] - heads[i];
    VX_CHECK(heads[i + 1] >= heads[i] && length >= 1 &&
             length <= static_cast<unsigned long long>(n));
  }
  for (unsigned long long k = 0; k < heads[n]; ++k)
    VX_CHECK(cols[k] < static_cast<unsigned int>(n));

  const ProfileGraph graph{heads, cols};
  if (work)
    return rcm_numbering(graph, n, index, work, work + n, work + 2 * static_cast<size_t>(n));
  int32_t* r = allocate_ints(static_cast<size_t>(n), "VX_MatrixProfile::RenumberRCM:r");
  int32_t* iw = allocate_ints(static_cast<size_t>(n), "VX_MatrixProfile::RenumberRCM:iw");
  int32_t* ir = allocate_ints(static_cast<size_t>(n), "VX_MatrixProfile::RenumberRCM:ir");
  const int components = rcm_numbering(graph, n, index, r, iw, ir);
  named_free(r, "VX_MatrixProfile::RenumberRCM:r");
  named_free(iw, "VX_MatrixProfile::RenumberRCM:iw");
  named_free(ir, "VX_MatrixProfile::RenumberRCM:ir");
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
  report_components(components);
  return index.release();
}

namespace {

// Merges the ascending run x (m values) with the values of the ascending run y below
// bound, which y holds, each value once, into out; returns the count. Without branches
// on the values but for the ends of the runs.
int merge_below(const unsigned int* x, int m, const unsigned int* y, unsigned int bound,
                unsigned int* out) {
  int i = 0;
  int j = 0;
  int length = 0;
  while (i < m && y[j] < bound) {
    // The values are unknown numbers below 2^31, so the top bit of the wrapped
    // difference tells which is smaller; the runs advance by it without a branch.
    const unsigned int u = x[i];
    const unsigned int v = y[j];
    const unsigned int vSmaller = (v - u) >> 31;
    const unsigned int uSmaller = (u - v) >> 31;
    out[length++] = vSmaller ? v : u;
    i += static_cast<int>(1 - vSmaller);
    j += static_cast<int>(1 - uSmaller);
  }
  while (i < m) out[length++] = x[i++];
  while (y[j] < bound) out[length++] = y[j++];
  return length;
}

// The graph of coupling sets: a node's neighbours are the members of the sets that
// hold it (the node itself among them). The members of a set are ascending, so the
// members of a set below a node that it holds are the ones before that node.
struct SetGraph {
  const int* values;
  const uint64_t* starts;
  const uint64_t* memberHeads;
  const uint32_t* memberSets;
  const int32_t* degrees;
  // A flag per set, 0 until Expand has visited its members; a visited set has nothing
  // new to give, so the walk visits each member of each set once.
  unsigned char* expanded;

  int32_t Degree(int i) const { return degrees[i]; }
  template <class Visit>
  void Expand(int i, Visit&& visit) const {
    for (uint64_t k = memberHeads[i]; k < memberHeads[i + 1]; ++k) {
      const uint32_t s = memberSets[k];
      if (expanded[s]) continue;
      expanded[s] = 1;
      for (uint64_t p = starts[s]; p < starts[s + 1]; ++p) visit(values[p] - 1);
    }
  }
  // Calls visit(j) for every member j below node i of the sets of i, once for each
  // of those sets that holds j.
  template <class Visit>
  void ForEachLower(int i, Visit&& visit) const {
    for (uint64_t k = memberHeads[i]; k < memberHeads[i + 1]; ++k) {
      for (const int* v = values + starts[memberSets[k]]; *v <= i; ++v) visit(*v - 1);
    }
  }
};

}  // namespace

int32_t* VX_SymmetricMatrixProfile::FillRenumbered(const VX_CouplingSets& sets) {
  const int n = dimension;
  if (n == 0) return nullptr;
  VX_CHECK(sets.count == 0 || (sets.values && sets.starts));
  VX_CHECK(sets.count <= UINT32_MAX);
  const int* values = sets.values;
  const uint64_t* starts = sets.starts;
  const uint64_t members = sets.count > 0 ? starts[sets.count] : 0;
  for (size_t s = 0; s < sets.count; ++s) {
    VX_CHECK(starts[s] <= starts[s + 1]);
    for (uint64_t p = starts[s]; p < starts[s + 1]; ++p) {
      VX_CHECK(values[p] >= 1 && values[p] <= n && (p == starts[s] || values[p] > values[p - 1]));
    }
  }

  // The sets of each node, listed by node with a counting sort whose counts sit two
  // places on, so that placing the sets moves every head onto its final value.
  VX_HeapVector<uint64_t> memberHeads(static_cast<size_t>(n) + 2, 0);
  uint64_t* heads = memberHeads.data();
  for (uint64_t p = 0; p < members; ++p) heads[values[p] + 1] += 1;
  for (int i = 2; i <= n; ++i) heads[i] += heads[i - 1];
  VX_HeapBuffer<uint32_t> memberSets(members);
  for (size_t s = 0; s < sets.count; ++s) {
    for (uint64_t p = starts[s]; p < starts[s + 1]; ++p) {
      memberSets[heads[values[p]]++] = static_cast<uint32_t>(s);
    }
  }

  // Degrees: the distinct members of a node's sets but the node itself. Each coupling
  // is found once, from the larger of its two nodes among the members below it, and
  // counts for both; a node's mark shows that the node at hand has met it already.
  VX_HeapVector<int32_t> degrees(static_cast<size_t>(n), 0);
  VX_HeapVector<unsigned char> expanded(sets.count, 0);
  const SetGraph graph{values,           starts,         heads,
                       memberSets.data(), degrees.data(), expanded.data()};
  VX_HeapVector<int32_t> mark(static_cast<size_t>(n), -1);
  int32_t* marks = mark.data();
  int32_t* degree = degrees.data();
  uint64_t couplings = 0;
  for (int i = 0; i < n; ++i) {
    int32_t lower = 0;
    graph.ForEachLower(i, [&](int j) {
      const int32_t fresh = marks[j] != i ? 1 : 0;
      marks[j] = i;
      degree[j] += fresh;
      lower += fresh;
    });
    degree[i] += lower;
    couplings += static_cast<uint64_t>(lower);
  }

  OwnedInts<index_name> index(allocate_ints(static_cast<size_t>(n), index_name));
  OwnedInts<work_name> work(allocate_ints(3 * static_cast<size_t>(n), work_name));
  const int components = rcm_numbering(graph, n, index.get(), work.get(), work.get() + n,
                                       work.get() + 2 * static_cast<size_t>(n));
  report_components(components);

  // The sets in the new numbering (0-based), each ascending again.
  const int32_t* renumbered = index.get();
  VX_HeapBuffer<unsigned int> renumberedValues(members);
  unsigned int* newValues = renumberedValues.data();
  for (size_t s = 0; s < sets.count; ++s) {
    for (uint64_t p = starts[s]; p < starts[s + 1]; ++p) {
      newValues[p] = static_cast<unsigned int>(renumbered[values[p] - 1] - 1);
    }
    sort_short_run(newValues + starts[s], newValues + starts[s + 1]);
  }

  // Row a of the new numbering holds the new numbers below a of the neighbours of the
  // unknown numbered a, ascending, then a. Each coupling lies in the row of the larger
  // of its two numbers, so the rows hold the couplings plus the diagonals; they are
  // written in one pass in the new order, each straight into its place.
  int32_t* order = work.get();
  for (int i = 0; i < n; ++i) order[renumbered[i] - 1] = i;
  const uint64_t entries = couplings + static_cast<uint64_t>(n);
  VX_CHECK(entries <= static_cast<uint64_t>(INT_MAX));
  auto newHeads = std::make_unique<VX_ProfileRowHeads>();
  newHeads->SetCount(n + 1);
  unsigned long long* h = newHeads->Array();
  auto newColumns = std::make_unique<VX_ProfileColumns>();
  newColumns->SetCount(static_cast<int>(entries));
  unsigned int* c = newColumns->Array();
  int32_t largest = 0;
  for (int i = 0; i < n; ++i) largest = std::max(largest, degree[i]);
  VX_HeapBuffer<unsigned int> mergeSpace(static_cast<size_t>(largest) + 1);
  uint64_t filled = 0;
  h[0] = 0;
  for (unsigned int a = 0; a < static_cast<unsigned int>(n); ++a) {
    const int i = order[a];
    // The row is the union of the members below a of the sets of i, ascending runs
    // that are merged one after the other, alternately into the row and into the
    // merge space, so that the last merge lands in the row.
    unsigned int* row = c + filled;
    unsigned int* into = (heads[i + 1] - heads[i]) % 2 == 1 ? row : mergeSpace.data();
    unsigned int* from = into == row ? mergeSpace.data() : row;
    int length = 0;
    for (uint64_t k = heads[i]; k < heads[i + 1]; ++k) {
      length = merge_below(from, length, newValues + starts[memberSets[k]], a, into);
      std::swap(from, into);
    }
    VX_CHECK(length <= degree[i] && filled + static_cast<uint64_t>(length) < entries);
    row[length] = a;
    filled += static_cast<uint64_t>(length) + 1;
    h[a + 1] = filled;
  }
  VX_CHECK(filled == entries);
  Adopt(std::move(newHeads), std::move(newColumns));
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
  VX_HeapVector<unsigned long long> next(h, h + n);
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
