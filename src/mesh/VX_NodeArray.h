#pragma once

#include <memory>

#include "basic/VX_3dVector.h"
#include "basic/VX_Array.h"
#include "mesh/VX_MeshRecords.h"

class NodeSearchTree;
class VX_PrimitiveMesh;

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

  // The coincident-node search tree over these nodes; null except while the
  // second-order conversion or the refinement runs.
  std::unique_ptr<NodeSearchTree> searchTree;
};

// One node of a mesh: its index in the mesh's node array. A default reference names
// no node.
struct VX_NodeRef {
  int index = -1;
  const VX_PrimitiveMesh* mesh = nullptr;
};
