#pragma once

#include "basic/VX_Array.h"
#include "mesh/VX_MeshRecords.h"

class NodeSearchTree;

// The nodes of a mesh with the range of their ids. Slots added by a capacity increase
// hold nodes in the initial state (VX_Node::ClearFlags).
class VX_NodeArray : public VX_SimpleArray<VX_Node>, public VX_IdRange {
 public:
  VX_NodeArray() = default;
  VX_NodeArray(const VX_NodeArray&) = delete;
  VX_NodeArray& operator=(const VX_NodeArray&) = delete;
  ~VX_NodeArray() override;

  // The coincident-node search tree over these nodes (owned); null except while the
  // refinement runs.
  NodeSearchTree* searchTree = nullptr;
};
