#pragma once

#include <memory>
#include <vector>

#include "basic/VX_3dVector.h"
#include "basic/VX_Array.h"
#include "mesh/data/VX_MeshRecords.h"

class NodeSearchTree;
class VX_PrimitiveMesh;
struct VX_GeometrySettings;

// The nodes of a mesh with the range of their ids. Slots added by a capacity increase
// hold nodes in the initial state (VX_Node::ClearFlags).
class VX_NodeArray : public VX_SimpleArray<VX_Node>, public VX_IdRange {
 public:
  VX_NodeArray();
  VX_NodeArray(const VX_NodeArray&) = delete;
  VX_NodeArray& operator=(const VX_NodeArray&) = delete;
  ~VX_NodeArray() override;

  using VX_SimpleArray<VX_Node>::Append;
  // Appends a node in the initial state with the id and position (metres), growing the
  // array by the growth rule when it is full, and widens the id range by the id.
  void Append(int id, const VX_3dPoint& position) {
    VX_Node node;
    node.x = position.x;
    node.y = position.y;
    node.z = position.z;
    node.id = id;
    Append(node);
    Widen(id);
  }

  // Appends candidate (position and flags; its id is replaced by the node array's
  // highest id + 1, which stays used up either way) and returns the index of the node to
  // use: the candidate's own when no node of the search tree lies within DISTANCE_JUDGE
  // of it (every coordinate, bounds included), the candidate then entering the tree, or
  // else the coincident node's, the candidate being dropped again. Requires the tree.
  int AddUniqueNode(const VX_Node& candidate, const VX_GeometrySettings& geometry);
  // The index of the one tree node within DISTANCE_JUDGE of node k (in the array, not in
  // the tree), -1 when there is none or the tree is empty. Two or more such nodes mean
  // the tolerance does not separate the mesh's nodes: the job stops with a message that
  // names them and suggests a smaller DISTANCE_JUDGE.
  int FindCoincidentNode(int k, const VX_GeometrySettings& geometry);

  // The coincident-node search tree over these nodes; null except while the
  // second-order conversion or the refinement runs.
  std::unique_ptr<NodeSearchTree> searchTree;

 private:
  std::vector<int> coincident;  // scratch of FindCoincidentNode, kept to avoid reallocation
};

// One node of a mesh: its index in the mesh's node array. A default reference names
// no node.
struct VX_NodeRef {
  int index = -1;
  const VX_PrimitiveMesh* mesh = nullptr;
};
