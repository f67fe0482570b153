#pragma once

#include <memory>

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
