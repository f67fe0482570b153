#pragma once

#include "basic/VX_Array.h"
#include "mesh/VX_MeshRecords.h"

class VX_Mesh;

// The gap elements of a mesh, one per gap facet element.
class VX_GapElementArray : public VX_SimpleArray<VX_GapElement> {};

// The gap data of a mesh (owned by the mesh): the gap elements, and the node and edge
// numbering that the gap processing works with.
class VX_GapElementSet {
 public:
  // An empty set for mesh.
  explicit VX_GapElementSet(VX_Mesh* owner) : mesh(owner) {}
  VX_GapElementSet(const VX_GapElementSet&) = delete;
  VX_GapElementSet& operator=(const VX_GapElementSet&) = delete;
  virtual ~VX_GapElementSet() = default;

  int gapNodeCount = 0;
  int gapEdgeCount = 0;
  VX_SimpleArray<int> nodeMap;  // per mesh node: its gap-node number or -1
  VX_SimpleArray<int> edgeMap;  // per mesh edge: its gap-edge number or -1
  VX_GapElementArray gapElements;
  VX_Mesh* mesh;  // not owned
};
