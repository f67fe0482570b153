/*
 * Maintains arrays of mesh elements whose node and edge numbers sit in two shared lists, each
 * element owning a segment of them. An id of -1 marks an element as deleted; compaction drops its
 * entries, slides the remaining ones together, removes the element and redirects the segment
 * starts of those kept. UpdateNodeLists does this for both lists. ResolveProperties is a separate
 * step that turns material ids into list indices.
 */
#include "mesh/data/VX_ElementArray.h"

#include <algorithm>
#include <cstdio>

#include "basic/VX_Scratch.h"
#include "basic/VX_Sort.h"
#include "io/VX_File.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_MeshMaterialList.h"

namespace {

// The segment of a list that an element owns.
struct Segment {
  int start;
  int length;
};

// Node-list and edge-list segments and sizes by element kind. Control volumes take
// the solid overloads.
Segment node_segment(const VX_SolidElement& e) {
  return {e.nodeStart, element_type_table.Solid(e.typeIndex).nodes};
}
Segment node_segment(const VX_FacetElement& e) {
  return {e.nodeStart, element_type_table.Facet(e.typeIndex).nodes};
}
Segment node_segment(const VX_LineElement& e) { return {e.nodeStart, 2}; }
Segment node_segment(const VX_PointElement& e) { return {e.nodeStart, 1}; }

Segment edge_segment(const VX_SolidElement& e) {
  return {e.edgeStart, element_type_table.Solid(e.typeIndex).edges};
}
Segment edge_segment(const VX_FacetElement& e) {
  return {e.edgeStart, element_type_table.Facet(e.typeIndex).edges};
}
// A line stores no edge start: with 2 nodes and 1 edge per line the position follows from
// nodeStart, so nodeStart 6 means edge entry 3. This holds while the segments fill the node list
// without gaps.
Segment edge_segment(const VX_LineElement& e) { return {e.nodeStart / 2, 1}; }
Segment edge_segment(const VX_PointElement&) { return {0, 0}; }

void set_edge_start(VX_SolidElement& e, int start) { e.edgeStart = start; }
void set_edge_start(VX_FacetElement& e, int start) { e.edgeStart = start; }
void set_edge_start(VX_LineElement&, int) {}
void set_edge_start(VX_PointElement&, int) {}

// Keeps, in position order, the entries of list that a kept element owns and returns
// the map from old to new positions (-1 for a dropped entry), taken from pool. New
// positions are handed out in element order, so they match the kept order only when
// the segments of the kept elements follow one another in element order; a list that
// breaks this fails the check instead of being scrambled.
template <class T, class SegmentOf>
int* compact_list(const T* elements, int count, VX_SimpleArray<int>& list, SegmentOf segmentOf,
                  ScratchPool& pool) {
  const int n = list.Count();
  int* map = pool.AllocateInts(static_cast<size_t>(n));
  VX_CHECK(map != nullptr || n == 0);
  std::fill(map, map + n, -1);
  int next = 0;
  int previousEnd = 0;
  for (int i = 0; i < count; ++i) {
    if (elements[i].id == -1) continue;
    const Segment s = segmentOf(elements[i]);
    VX_CHECK(s.length >= 0 && s.start >= previousEnd && s.start + s.length <= n);
    // With 4-node segments at 0, 4 and 8 and the middle element deleted, map[8] to map[11] become
    // 4 to 7, while map[4] to map[7] stay -1.
    for (int j = 0; j < s.length; ++j) map[s.start + j] = next + j;
    next += s.length;
    if (s.length > 0) previousEnd = s.start + s.length;
  }
  int* entries = list.Array();
  int kept = 0;
  for (int r = 0; r < n; ++r) {
    if (map[r] != -1) entries[kept++] = entries[r];
  }
  list.SetCount(kept);
  list.SetCapacity(kept);
  return map;
}

int compare_ints(const void* a, const void* b) {
  const int x = *static_cast<const int*>(a);
  const int y = *static_cast<const int*>(b);
  return x < y ? -1 : x > y;
}

template <class T>
int compare_elements_by_property(const void* a, const void* b) {
  const int x = static_cast<const T*>(a)->property;
  const int y = static_cast<const T*>(b)->property;
  return x < y ? -1 : x > y;
}

}  // namespace

template <class T>
void VX_ElementArray<T>::UpdateNodeLists() {
  // The second list goes first because a line's edge segment is derived from nodeStart, which
  // CompactNodeList changes. For lines at nodeStart 0, 2 and 4 with the middle one deleted, the
  // last one's edge moves from entry 2 to 1; then its nodeStart becomes 2, which again gives edge
  // entry 1.
  CompactSecondList();
  CompactNodeList();
}

template <class T>
void VX_ElementArray<T>::RemoveDeleted() {
  int kept = 0;
  for (int i = 0; i < this->count; ++i) {
    if (this->elements[i].id != -1) this->elements[kept++] = this->elements[i];
  }
  this->SetCount(kept);
  this->SetCapacity(kept);
}

template <class T>
void VX_ElementArray<T>::CompactNodeList() {
  if (this->count == 0) {
    nodeList.SetCapacity(0);
    return;
  }
  ScratchPool pool;
  const int* map = compact_list(
      this->elements, this->count, nodeList, [](const T& e) { return node_segment(e); }, pool);
  RemoveDeleted();
  for (int i = 0; i < this->count; ++i) this->elements[i].nodeStart = map[this->elements[i].nodeStart];
}

template <class T>
void VX_ElementArray<T>::CompactSecondList() {
  if (this->count == 0) {
    secondList.SetCapacity(0);
    return;
  }
  if (secondList.Count() == 0) return;
  ScratchPool pool;
  const int* map = compact_list(
      this->elements, this->count, secondList, [](const T& e) { return edge_segment(e); }, pool);
  RemoveDeleted();
  for (int i = 0; i < this->count; ++i) {
    T& element = this->elements[i];
    const Segment s = edge_segment(element);
    // An element without edges may start at the very end of the list, one past the last map entry,
    // so its start is not looked up.
    if (s.length > 0) set_edge_start(element, map[s.start]);
  }
}

template <class T>
void VX_ElementArray<T>::ComputeMaxSizes() {
  // The maxima are not reset here and so can only grow; after large elements are removed they
  // remain as upper bounds.
  for (int i = 0; i < this->count; ++i) {
    maxNodes = std::max(maxNodes, node_segment(this->elements[i]).length);
    maxEdges = std::max(maxEdges, edge_segment(this->elements[i]).length);
  }
}

template <class T>
bool VX_ElementArray<T>::ResolveProperties(const VX_MeshMaterialList& list, int& missingId,
                                           int& missingElement) {
  // A nonzero propertyIds means that property still holds material ids; once it is 0, another pass
  // would misread indices as ids.
  if (propertyIds == 0) return true;
  bool found = true;
  const int n = this->count;
  if (n > 0) {
    const int m = list.Count();
    ScratchPool pool;
    int* ids = pool.AllocateInts(static_cast<size_t>(m));
    auto* listOrder = static_cast<uint32_t*>(pool.Allocate(sizeof(uint32_t) * m));
    auto* elementOrder = static_cast<uint32_t*>(pool.Allocate(sizeof(uint32_t) * n));
    VX_CHECK(elementOrder != nullptr && (m == 0 || (ids != nullptr && listOrder != nullptr)));
    for (int i = 0; i < m; ++i) {
      ids[i] = list.Id(i);
      listOrder[i] = static_cast<uint32_t>(i);
    }
    for (int i = 0; i < n; ++i) elementOrder[i] = static_cast<uint32_t>(i);
    const VX_QuickSortContext byId = {ids, sizeof(int), compare_ints};
    VX_QuickSort(listOrder, static_cast<size_t>(m), &byId);
    const VX_QuickSortContext byProperty = {this->elements, sizeof(T),
                                            compare_elements_by_property<T>};
    VX_QuickSort(elementOrder, static_cast<size_t>(n), &byProperty);

    // Both orders ascend, so one cursor sweeps the material list once for all elements. It stays
    // put on a match, since the next element may have the same id. With list ids 7, 3 the sorted
    // order is 1, 0, and an element with property 7 gets index 0.
    int cursor = 0;
    for (int k = 0; k < n; ++k) {
      T& element = this->elements[elementOrder[k]];
      while (cursor < m && ids[listOrder[cursor]] < element.property) ++cursor;
      if (cursor < m && ids[listOrder[cursor]] == element.property) {
        element.property = static_cast<int>(listOrder[cursor]);
        continue;
      }
      // Elements are visited in ascending property order, so this is the smallest id absent from
      // the list. Elements visited earlier already hold indices; later ones still hold ids.
      missingId = element.property;
      missingElement = static_cast<int>(elementOrder[k]);
      element.property = -1;
      found = false;
      break;
    }
  }
  propertyIds = 0;
  return found;
}

template <class T>
void VX_ElementArray<T>::ShrinkToFit() {
  this->SetCapacity(this->count);
  nodeList.SetCapacity(nodeList.Count());
  secondList.SetCapacity(secondList.Count());
}

template <class T>
void VX_ElementArray<T>::CheckIdRange() const {
  VX_IdRange actual;
  for (int i = 0; i < this->count; ++i) actual.Widen(this->elements[i].id);
  const bool rc = actual.min == min && actual.max == max;
  VX_CHECK(rc);
}

template <class T>
void VX_ElementArray<T>::ShiftIds(int shift) {
  // The stored range has to move together with the ids, because CheckIdRange requires an exact
  // match.
  if (!IsEmpty()) Shift(shift);
  for (int i = 0; i < this->count; ++i) this->elements[i].id += shift;
}

// The member templates are defined in this source file, so other sources can link only against the
// types instantiated here; a new element type needs its own line.
template class VX_ElementArray<VX_SolidElement>;
template class VX_ElementArray<VX_FacetElement>;
template class VX_ElementArray<VX_LineElement>;
template class VX_ElementArray<VX_PointElement>;
template class VX_ElementArray<VX_ControlSolidElement>;

void VX_SolidElementArray::ComputeMaxSizes() {
  // The qualified call gets the node and edge maxima from the base; an unqualified one would call
  // this method again.
  VX_ElementArray<VX_SolidElement>::ComputeMaxSizes();
  for (int i = 0; i < count; ++i) {
    const VX_SolidTypeSizes& type = element_type_table.Solid(elements[i].typeIndex);
    maxFaceNodes = std::max(maxFaceNodes, type.faceNodes);
    maxFaceEdges = std::max(maxFaceEdges, type.faceEdges);
  }
}

PerKindFacetArrays::PerKindFacetArrays(VX_Mesh* mesh) {
  for (std::unique_ptr<VX_FacetElementArray>& array : arrays) {
    array = std::make_unique<VX_FacetElementArray>(mesh);
  }
}
