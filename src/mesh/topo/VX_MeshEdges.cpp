#include "mesh/topo/VX_MeshEdges.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <functional>

#include "basic/VX_Error.h"
#include "basic/VX_Scratch.h"
#include "basic/VX_StopWatch.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/topo/VX_CountingBuckets.h"

namespace {

// Edge-direction bit k of an element is bit 63 - k of a 64-bit accumulator: the first
// word of a record takes the upper half, so bit 0 is its most significant bit.
constexpr uint64_t first_direction_bit = uint64_t{1} << 63;

void store_directions(VX_SolidElement& e, uint64_t bits) {
  e.edgeDirections[0] = static_cast<uint32_t>(bits >> 32);
  e.edgeDirections[1] = static_cast<uint32_t>(bits);
}
void store_directions(VX_FacetElement& e, uint64_t bits) {
  e.edgeDirections = static_cast<uint32_t>(bits >> 32);
}

// What edge generation needs of one recorded element type; count -1 marks an index
// under which no type is recorded.
struct TypeEdges {
  int count = -1;
  int nodes = 0;
  const int (*pairs)[2] = nullptr;
};

// The recorded types of one registry, read from the element-type table once per array.
template <int Capacity>
struct TypeEdgeTable {
  TypeEdges types[Capacity];

  bool Has(int index) const { return index >= 0 && index < Capacity && types[index].count >= 0; }
};

TypeEdgeTable<VX_ElementTypeTable::solidCapacity> solid_edge_table() {
  TypeEdgeTable<VX_ElementTypeTable::solidCapacity> table;
  for (int i = 0; i < VX_ElementTypeTable::solidCapacity; ++i) {
    if (!element_type_table.HasSolid(i)) continue;
    const VX_SolidTypeSizes& type = element_type_table.Solid(i);
    table.types[i] = {type.edges, type.nodes, type.edgeNodes};
  }
  return table;
}

TypeEdgeTable<VX_ElementTypeTable::facetCapacity> facet_edge_table() {
  TypeEdgeTable<VX_ElementTypeTable::facetCapacity> table;
  for (int i = 0; i < VX_ElementTypeTable::facetCapacity; ++i) {
    if (!element_type_table.HasFacet(i)) continue;
    const VX_FacetTypeSizes& type = element_type_table.Facet(i);
    table.types[i] = {type.edges, type.nodes, type.edgeNodes};
  }
  return table;
}

// An edge record needs two distinct nodes: a degenerate element of the input cannot
// be given its edges, and the unknowns of the run could not be numbered without them.
[[noreturn]] __attribute__((cold, noinline)) void degenerate_edge(const VX_PrimitiveMesh& mesh,
                                                                  const char* kind, int id,
                                                                  int localEdge, int node) {
  const int nodeId = node >= 0 && node < mesh.nodes->Count() ? (*mesh.nodes)[node].id : node;
  stop_runf(1, StopLog::errors_and_check,
            "Edge %d of %s Element(%d) joins Node(%d) to itself.\n Job stops.\n", localEdge, kind,
            id, nodeId);
}

// Makes room for `more` records in the mesh's edge array and the array's edge list;
// positions beyond the int range stop the job.
void reserve_edges(VX_EdgeElementArray& edges, VX_SimpleArray<int>& list, long long more) {
  const long long records = edges.Count() + more;
  const long long entries = list.Count() + more;
  if (records > INT_MAX) array_growth_failed(sizeof(VX_EdgeElement), records);
  if (entries > INT_MAX) array_growth_failed(sizeof(int), entries);
  edges.Reserve(static_cast<int>(records));
  list.Reserve(static_cast<int>(entries));
}

// Cuts both arrays to the counts reached and returns the number of records appended.
int finish_edges(VX_EdgeElementArray& edges, VX_SimpleArray<int>& list, int records, int entries,
                 int firstRecord) {
  edges.SetCount(records);
  list.SetCount(entries);
  edges.SetCapacity(records);
  list.SetCapacity(entries);
  return records - firstRecord;
}

VX_EdgeElement edge_between(int p, int q) {
  VX_EdgeElement edge;
  edge.startNode = std::min(p, q);
  edge.endNode = std::max(p, q);
  return edge;
}

// Checks the element records of an array against the type table in one pass and
// returns the number of local edges of its elements.
template <class T, int Capacity>
long long checked_edge_total(const VX_ElementArray<T>& array,
                             const TypeEdgeTable<Capacity>& table) {
  const int count = array.Count();
  const int nodeListCount = array.nodeList.Count();
  const T* elements = array.Array();
  long long total = 0;
  for (int i = 0; i < count; ++i) {
    const T& e = elements[i];
    VX_CHECK(table.Has(e.typeIndex));
    const TypeEdges& type = table.types[e.typeIndex];
    VX_CHECK(type.pairs != nullptr || type.count == 0);
    VX_CHECK(e.nodeStart >= 0 && e.nodeStart <= nodeListCount - type.nodes);
    total += type.count;
  }
  return total;
}

// A line's edge-list entry lies at half its node-list start, so the list must start
// empty and the lines must own consecutive node pairs.
int checked_line_count(const VX_LineElementArray& elements) {
  const int count = elements.Count();
  VX_CHECK(elements.secondList.Count() == 0);
  VX_CHECK(elements.nodeList.Count() == 2LL * count);
  const VX_LineElement* lines = elements.Array();
  for (int i = 0; i < count; ++i) VX_CHECK(lines[i].nodeStart == 2 * i);
  return count;
}

// Walks the local edges of a checked array in element order and edge-table order,
// calling visit(p, q) with the edge's two node indices; writes each element's
// edge-list start (counting on from firstEntry) and edge-direction bits on the way.
template <class T, int Capacity, class Visit>
void visit_table_edges(VX_ElementArray<T>& array, const VX_PrimitiveMesh& mesh,
                       const TypeEdgeTable<Capacity>& table, int firstEntry, Visit visit) {
  const int count = array.Count();
  T* elements = array.Array();
  const int* nodeList = array.nodeList.Array();
  int entry = firstEntry;
  for (int i = 0; i < count; ++i) {
    T& e = elements[i];
    const TypeEdges& type = table.types[e.typeIndex];
    const int* nodes = nodeList + e.nodeStart;
    uint64_t bits = 0;
    e.edgeStart = entry;
    for (int k = 0; k < type.count; ++k) {
      const int p = nodes[type.pairs[k][0] - 1];
      const int q = nodes[type.pairs[k][1] - 1];
      if (p == q) degenerate_edge(mesh, array.TypeName(), e.id, k + 1, p);
      if (p < q) bits |= first_direction_bit >> k;
      visit(p, q);
    }
    entry += type.count;
    store_directions(e, bits);
  }
}

// Calls visit(p, q) for the local edges of a checked array as visit_table_edges does,
// reading the node lists only.
template <class T, int Capacity, class Visit>
void visit_table_pairs(const VX_ElementArray<T>& array, const TypeEdgeTable<Capacity>& table,
                       Visit visit) {
  const int count = array.Count();
  const T* elements = array.Array();
  const int* nodeList = array.nodeList.Array();
  for (int i = 0; i < count; ++i) {
    const TypeEdges& type = table.types[elements[i].typeIndex];
    const int* nodes = nodeList + elements[i].nodeStart;
    for (int k = 0; k < type.count; ++k)
      visit(nodes[type.pairs[k][0] - 1], nodes[type.pairs[k][1] - 1]);
  }
}

// The same for the lines of a checked array: one edge each, bit 0 for its direction.
template <class Visit>
void visit_line_edges(VX_LineElementArray& elements, const VX_PrimitiveMesh& mesh, Visit visit) {
  const int count = elements.Count();
  VX_LineElement* lines = elements.Array();
  const int* nodes = elements.nodeList.Array();
  for (int i = 0; i < count; ++i) {
    const int p = nodes[2 * i];
    const int q = nodes[2 * i + 1];
    if (p == q) degenerate_edge(mesh, elements.TypeName(), lines[i].id, 1, p);
    lines[i].edgeDirections = p < q ? static_cast<uint32_t>(first_direction_bit >> 32) : 0u;
    visit(p, q);
  }
}

// The solid and facet members: node pairs from the type's edge table. The arrays are
// checked in one pass, then a kernel writes into storage reserved for all the records.
template <class T, int Capacity>
int append_table_edges(VX_ElementArray<T>& array, VX_PrimitiveMesh& mesh,
                       const TypeEdgeTable<Capacity>& table) {
  const long long total = checked_edge_total(array, table);
  VX_EdgeElementArray& edges = *mesh.edges;
  VX_SimpleArray<int>& list = array.secondList;
  reserve_edges(edges, list, total);
  const int firstRecord = edges.Count();
  int record = firstRecord;
  int entry = list.Count();
  VX_EdgeElement* records = edges.Array();
  int* entries = list.Array();
  visit_table_edges(array, mesh, table, entry, [&](int p, int q) {
    records[record] = edge_between(p, q);
    entries[entry++] = record++;
  });
  return finish_edges(edges, list, record, entry, firstRecord);
}

void renumber_entries(VX_SimpleArray<int>& list, const int* newIndex) {
  int* entries = list.Array();
  const int count = list.Count();
  for (int i = 0; i < count; ++i) entries[i] = newIndex[entries[i]];
}

}  // namespace

int AppendElementEdges(VX_SolidElementArray& elements, VX_PrimitiveMesh& mesh) {
  return append_table_edges(elements, mesh, solid_edge_table());
}

int AppendElementEdges(VX_FaceElementArray& elements, VX_PrimitiveMesh& mesh) {
  return append_table_edges(elements, mesh, facet_edge_table());
}

int AppendElementEdges(VX_LineElementArray& elements, VX_PrimitiveMesh& mesh) {
  const int count = checked_line_count(elements);
  VX_EdgeElementArray& edges = *mesh.edges;
  VX_SimpleArray<int>& list = elements.secondList;
  reserve_edges(edges, list, count);
  const int firstRecord = edges.Count();
  VX_EdgeElement* records = edges.Array();
  int* entries = list.Array();
  int record = firstRecord;
  visit_line_edges(elements, mesh, [&](int p, int q) {
    entries[record - firstRecord] = record;
    records[record++] = edge_between(p, q);
  });
  return finish_edges(edges, list, firstRecord + count, count, firstRecord);
}

// The permutation is sorted by a counting pass over the start nodes, which leaves
// every node's edges together, then each such bucket by its end nodes: linear in the
// number of records, where a comparison sort of the whole permutation would jump
// through the records for every comparison.
int NumberEdges(VX_PrimitiveMesh& mesh) {
  VX_EdgeElementArray& edges = *mesh.edges;
  const int m = edges.Count();
  if (m == 0) return 0;
  VX_EdgeElement* records = edges.Array();
  int lowest = INT_MAX;
  int highest = 0;
  for (int j = 0; j < m; ++j) {
    lowest = std::min(lowest, records[j].startNode);
    highest = std::max(highest, records[j].startNode);
  }
  VX_CHECK(lowest >= 0);

  ScratchPool pool;
  int* order = pool.AllocateInts(static_cast<size_t>(m));
  int* newIndex = pool.AllocateInts(static_cast<size_t>(m));
  VX_CHECK(order && newIndex);
  VX_CountingBuckets buckets(pool, static_cast<size_t>(highest) + 1);
  for (int j = 0; j < m; ++j) buckets.Count(static_cast<size_t>(records[j].startNode));
  buckets.StartPlacing();
  for (int j = 0; j < m; ++j) order[buckets.Place(static_cast<size_t>(records[j].startNode))] = j;
  auto before = [records](int a, int b) { return compare_edge_keys(&records[a], &records[b]) < 0; };
  buckets.ForEach(
      [&](size_t, int first, int last) { sort_bucket(order + first, order + last, before); });

  // One pass over the sorted permutation; order[u] becomes the first raw record of
  // distinct edge u (u never passes j, so no entry is overwritten before it is read).
  int u = 0;
  int representative = order[0];
  newIndex[representative] = 0;
  for (int j = 1; j < m; ++j) {
    const int r = order[j];
    if (compare_edge_keys(&records[r], &records[representative]) != 0) {
      representative = r;
      order[++u] = r;
    }
    newIndex[r] = u;
  }
  const int n = u + 1;

  auto* distinct =
      static_cast<VX_EdgeElement*>(pool.Allocate(static_cast<size_t>(n) * sizeof(VX_EdgeElement)));
  VX_CHECK(distinct != nullptr);
  for (int d = 0; d < n; ++d) distinct[d] = records[order[d]];
  std::memcpy(static_cast<void*>(records), distinct,
              static_cast<size_t>(n) * sizeof(VX_EdgeElement));
  edges.SetCount(n);
  edges.SetCapacity(n);

  // The segments of the elements tile each edge list, so every entry is rewritten.
  renumber_entries(mesh.solids->secondList, newIndex);
  renumber_entries(mesh.facets->secondList, newIndex);
  renumber_entries(mesh.lines->secondList, newIndex);
  return n;
}

namespace {

// The distinct edges of the mesh without raw edge records: the local edges are
// counted per start node (the lower node index), then each goes into its start node's
// bucket as one 64-bit word {end node, raw position}, the raw position counting the
// solids' local edges, then the facets', then the lines'. Sorting each bucket by
// these words orders the distinct edges as NumberEdges does; a pass over the buckets
// writes every element's edge-list entries, and a second one the distinct records.
class EdgeBuckets {
 public:
  explicit EdgeBuckets(VX_Mesh& mesh) : mesh(mesh) {}

  int Number() {
    const long long solidEdges = checked_edge_total(*mesh.solids, solidTable);
    if (solidEdges > INT_MAX) array_growth_failed(sizeof(VX_EdgeElement), solidEdges);
    const long long facetEdges = checked_edge_total(*mesh.facets, facetTable);
    if (solidEdges + facetEdges > INT_MAX) {
      array_growth_failed(sizeof(VX_EdgeElement), solidEdges + facetEdges);
    }
    const long long lineEdges = checked_line_count(*mesh.lines);
    const long long total = solidEdges + facetEdges + lineEdges;
    if (total > INT_MAX) array_growth_failed(sizeof(VX_EdgeElement), total);

    // One bucket per node, the start nodes counted into theirs as they are met.
    const int nodeCount = mesh.nodes->Count();
    ScratchPool pool;
    VX_CountingBuckets buckets(pool, static_cast<size_t>(std::max(nodeCount, 1)));
    bool outside = false;
    VisitPairs([&](int p, int q) {
      const int s = std::min(p, q);
      if (s < 0 || std::max(p, q) >= nodeCount) {
        outside = true;
        return;
      }
      buckets.Count(static_cast<size_t>(s));
    });
    VX_CHECK(!outside);
    if (total == 0) {
      VisitAll([](int, int) {});
      return 0;
    }
    auto* slots = static_cast<uint64_t*>(pool.Allocate(static_cast<size_t>(total) * 8));
    VX_CHECK(slots != nullptr);
    buckets.StartPlacing();
    uint32_t raw = 0;
    VisitAll([&](int p, int q) {
      slots[buckets.Place(static_cast<size_t>(std::min(p, q)))] =
          static_cast<uint64_t>(std::max(p, q)) << 32 | raw++;
    });
    buckets.ForEach([slots](size_t, int first, int last) {
      sort_bucket(slots + first, slots + last, std::less<uint64_t>());
    });

    // Each raw position's entry in its array's edge list.
    const int solidCount = static_cast<int>(solidEdges);
    const int facetEnd = static_cast<int>(solidEdges + facetEdges);
    mesh.solids->secondList.SetCount(solidCount);
    mesh.facets->secondList.SetCount(static_cast<int>(facetEdges));
    mesh.lines->secondList.SetCount(static_cast<int>(lineEdges));
    int* solidEntries = mesh.solids->secondList.Array();
    int* facetEntries = mesh.facets->secondList.Array();
    int* lineEntries = mesh.lines->secondList.Array();
    int u = -1;
    buckets.ForEach([&](size_t, int first, int last) {
      uint32_t previous = UINT32_MAX;
      for (int j = first; j < last; ++j) {
        const uint32_t end = static_cast<uint32_t>(slots[j] >> 32);
        const int r = static_cast<int>(static_cast<uint32_t>(slots[j]));
        if (end != previous) ++u;
        previous = end;
        if (r < solidCount) {
          solidEntries[r] = u;
        } else if (r < facetEnd) {
          facetEntries[r - solidCount] = u;
        } else {
          lineEntries[r - facetEnd] = u;
        }
      }
    });

    const int n = u + 1;
    VX_EdgeElementArray& edges = *mesh.edges;
    edges.SetCapacity(n);
    edges.SetCount(n);
    VX_EdgeElement* records = edges.Array();
    int d = 0;
    buckets.ForEach([&](size_t s, int first, int last) {
      uint32_t previous = UINT32_MAX;
      for (int j = first; j < last; ++j) {
        const uint32_t end = static_cast<uint32_t>(slots[j] >> 32);
        if (end == previous) continue;
        previous = end;
        records[d].startNode = static_cast<int>(s);
        records[d].endNode = static_cast<int>(end);
        records[d].number = d + 1;
        ++d;
      }
    });
    return n;
  }

 private:
  // Calls visit(p, q) for every local edge in raw order: the solids', the facets', then
  // the lines'; writes each element's edge-list start and direction bits on the way.
  template <class Visit>
  void VisitAll(Visit visit) {
    visit_table_edges(*mesh.solids, mesh, solidTable, 0, visit);
    visit_table_edges(*mesh.facets, mesh, facetTable, 0, visit);
    visit_line_edges(*mesh.lines, mesh, visit);
  }
  // The same pairs in the same order, without writing to the elements.
  template <class Visit>
  void VisitPairs(Visit visit) const {
    visit_table_pairs(*mesh.solids, solidTable, visit);
    visit_table_pairs(*mesh.facets, facetTable, visit);
    const int* nodes = mesh.lines->nodeList.Array();
    for (int i = 0; i < mesh.lines->Count(); ++i) visit(nodes[2 * i], nodes[2 * i + 1]);
  }

  VX_Mesh& mesh;
  const TypeEdgeTable<VX_ElementTypeTable::solidCapacity> solidTable = solid_edge_table();
  const TypeEdgeTable<VX_ElementTypeTable::facetCapacity> facetTable = facet_edge_table();
};

}  // namespace

int VX_Mesh::GetEdges() {
  StopWatch* watch = stop_watch_at(watch_mesh_edges);
  if (watch) watch->Start();
  edges->SetCapacity(0);
  solids->secondList.SetCapacity(0);
  facets->secondList.SetCapacity(0);
  lines->secondList.SetCapacity(0);
  const int n = EdgeBuckets(*this).Number();
  if (watch) watch->Stop();
  return n;
}
