/*
 * Adds nodes to a mesh while reusing those already at the same position. A candidate is appended
 * first, so the search can address it by index, and is then either entered in the tree or cut off
 * again.
 */
#include "mesh/data/VX_NodeArray.h"

#include <climits>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "mesh/data/VX_NodeSearchTree.h"

VX_NodeArray::VX_NodeArray() = default;
// Defined here, where NodeSearchTree is a complete type, as the unique_ptr member needs to delete
// it.
VX_NodeArray::~VX_NodeArray() = default;

int VX_NodeArray::AddUniqueNode(const VX_Node& candidate, const VX_GeometrySettings& geometry) {
  VX_CHECK(searchTree != nullptr && max < INT_MAX);
  const int k = count;
  Append(candidate);
  // With max at 41 the candidate gets id 42; if it is dropped, the next one gets 43.
  elements[k].id = max + 1;
  Widen(max + 1);
  const int j = FindCoincidentNode(k, geometry);
  if (j >= 0) {
    SetCount(k);
    return j;
  }
  // Inserted only after the search, or the node would find itself.
  searchTree->Insert(k);
  return k;
}

int VX_NodeArray::FindCoincidentNode(int k, const VX_GeometrySettings& geometry) {
  VX_CHECK(searchTree != nullptr && k >= 0 && k < count);
  if (searchTree->Empty()) return -1;
  const VX_Node& node = elements[k];
  const double t = geometry.distanceJudge;
  // The box is a cube: a node offset by t on all three axes still matches, though its distance is
  // about 1.73 t.
  const double low[3] = {node.x - t, node.y - t, node.z - t};
  const double high[3] = {node.x + t, node.y + t, node.z + t};
  coincident.clear();
  searchTree->FindInBox(low, high, coincident);
  if (coincident.empty()) return -1;
  if (coincident.size() == 1) return coincident[0];
  const VX_Node& a = elements[coincident[0]];
  const VX_Node& b = elements[coincident[1]];
  // NodeSearchTree::FindCoincident would pick the nearest hit; here a second hit ends the job.
  stop_runf(1, StopLog::errors_and_check,
            "Node(%d) at (%15.5e, %15.5e, %15.5e) and Node(%d) at (%15.5e, %15.5e, %15.5e) both "
            "lie within the geometric tolerance %15.5e of the new node at (%15.5e, %15.5e, "
            "%15.5e).\n Give DISTANCE_JUDGE a value below the smallest distance between "
            "nodes.\n Job stops.\n",
            a.id, a.x, a.y, a.z, b.id, b.x, b.y, b.z, t, node.x, node.y, node.z);
}
