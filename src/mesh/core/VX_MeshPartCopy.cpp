// The element copies with which a divider builds the part meshes of a mesh.

#include <algorithm>

#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// Appends a record with the source's id, type and property field whose node-list
// segment starts at the end of the array's node list, and widens the id range; the
// caller appends the nodes.
template <class T>
T& append_copy(VX_ElementArray<T>& array, const T& source) {
  // The order matters: the node-list count is read before the caller appends any node, so the
  // segment starts where the caller's first node will land.
  T& copy = array.AppendNew();
  copy = T();
  copy.id = source.id;
  copy.nodeStart = array.nodeList.Count();
  copy.typeIndex = source.typeIndex;
  copy.property = source.property;
  array.Widen(source.id);
  return copy;
}

// The node indices of a source element (checked against the source's node list).
const int* source_nodes(const VX_SimpleArray<int>& list, int start, int count) {
  // The whole segment must lie inside the list: with 10 entries, a start of 6 and a count of 4
  // pass, while a start of 7 fails.
  VX_CHECK(start >= 0 && start + count <= list.Count());
  return list.Array() + start;
}

// True when every node maps to a part node.
bool all_mapped(const int* list, int count, const int* nodeMap, int nodeCount) {
  for (int k = 0; k < count; ++k) {
    // The index is checked before it is used to read the map, which has one entry per source node.
    VX_CHECK(list[k] >= 0 && list[k] < nodeCount);
    if (nodeMap[list[k]] == -1) return false;
  }
  return true;
}

}  // namespace

// The node indices are copied unmapped, so they still follow the source's node numbering, unlike
// those that TakeFacets and TakeLines write.
void VX_PrimitiveMesh::AppendSolidCopy(const VX_PrimitiveMesh& source, int solid) {
  const VX_SolidElement& original = (*source.solids)[solid];
  const int n = element_type_table.Solid(original.typeIndex).nodes;
  const int* list = source_nodes(source.solids->nodeList, original.nodeStart, n);
  append_copy(*solids, original);
  for (int k = 0; k < n; ++k) solids->nodeList.Append(list[k]);
}

void VX_PrimitiveMesh::AppendFacetCopy(const VX_PrimitiveMesh& source, int facet) {
  const VX_FacetElement& original = (*source.facets)[facet];
  const int n = element_type_table.Facet(original.typeIndex).nodes;
  const int* list = source_nodes(source.facets->nodeList, original.nodeStart, n);
  append_copy(*facets, original);
  for (int k = 0; k < n; ++k) facets->nodeList.Append(list[k]);
}

// Moves each line whose two nodes both have a part node. A moved line gets the id -1 in the
// source, so a later call for another part passes over it: a line on the border of two parts goes
// to the one that asks first.
void VX_PrimitiveMesh::TakeLines(VX_PrimitiveMesh& source, const int* nodeMap) {
  VX_LineElementArray& from = *source.lines;
  const int nodeCount = source.nodes->Count();
  for (int j = 0; j < from.Count(); ++j) {
    VX_LineElement& original = from[j];
    if (original.id == -1) continue;
    const int* list = source_nodes(from.nodeList, original.nodeStart, 2);
    if (!all_mapped(list, 2, nodeMap, nodeCount)) continue;
    VX_LineElement& copy = lines->AppendNew();
    copy = VX_LineElement();
    copy.id = original.id;
    copy.nodeStart = lines->nodeList.Count();
    copy.typeCode = original.typeCode;
    copy.property = original.property;
    lines->nodeList.Append(nodeMap[list[0]]);
    lines->nodeList.Append(nodeMap[list[1]]);
    lines->Widen(original.id);
    // Cleared only after the id has been copied and used to widen the range; the source keeps the
    // record and its nodes, so its indices don't shift.
    original.id = -1;
  }
  lines->ShrinkToFit();
}

void VX_PrimitiveMesh::TakeFacets(VX_PrimitiveMesh& source, const int* nodeMap,
                                  const uint8_t* marks) {
  VX_FaceElementArray& from = *source.facets;
  const int nodeCount = source.nodes->Count();
  for (int j = 0; j < from.Count(); ++j) {
    VX_FacetElement& original = from[j];
    // The marks are indexed by the source's facet position; a nonzero mark keeps the facet out of
    // this part and leaves it in the source.
    if (marks[j] != 0 || original.id == -1) continue;
    const int n = element_type_table.Facet(original.typeIndex).nodes;
    const int* list = source_nodes(from.nodeList, original.nodeStart, n);
    if (!all_mapped(list, n, nodeMap, nodeCount)) continue;
    append_copy(*facets, original);
    for (int k = 0; k < n; ++k) facets->nodeList.Append(nodeMap[list[k]]);
    original.id = -1;
  }
  facets->ShrinkToFit();
}

// Fills the map with each node's new index, or -1 for a dropped node, and returns how many were
// dropped. The caller provides one entry per node.
int VX_PrimitiveMesh::RemoveUnusedNodes(int* nodeMap) {
  const int count = nodes->Count();
  VX_SimpleArray<int>* lists[3] = {&solids->nodeList, &facets->nodeList, &lines->nodeList};
  std::fill(nodeMap, nodeMap + count, 0);
  for (VX_SimpleArray<int>* list : lists) {
    const int* entries = list->Array();
    for (int k = 0; k < list->Count(); ++k) {
      VX_CHECK(entries[k] >= 0 && entries[k] < count);
      nodeMap[entries[k]] = 1;
    }
  }
  int kept = 0;
  // Turns use flags into new indices in the old order: flags 1, 0, 1, 1 become 0, -1, 1, 2, with
  // three kept.
  for (int i = 0; i < count; ++i) nodeMap[i] = nodeMap[i] ? kept++ : -1;
  if (kept == 0) {
    nodes->SetCapacity(0);
    solids->nodeList.SetCapacity(0);
    return count;
  }
  // With every node in use the map is the identity, so records and lists already agree.
  if (kept == count) return 0;
  VX_Node* records = nodes->Array();
  for (int i = 0; i < count; ++i) {
    // A new index is at most the old one, so going upwards overwrites no record that is still to
    // be read.
    if (nodeMap[i] >= 0) records[nodeMap[i]] = records[i];
  }
  nodes->SetCapacity(kept);
  for (VX_SimpleArray<int>* list : lists) {
    int* entries = list->Array();
    // Every entry was flagged above, so none maps to -1.
    for (int k = 0; k < list->Count(); ++k) entries[k] = nodeMap[entries[k]];
  }
  return count - kept;
}
