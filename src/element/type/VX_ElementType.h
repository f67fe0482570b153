#pragma once

#include "element/type/VX_GaussIntegrable.h"

// One reference element: its name, its nodes and the edges that carry edge unknowns.
// Element records keep the type's registry index, never a pointer; the solid and the
// facet registries turn the index back into the type. Types are process-wide
// singletons that do not change after construction.
class VX_ElementType : public VX_GaussIntegrable {
 public:
  VX_ElementType(const VX_ElementType&) = delete;
  VX_ElementType& operator=(const VX_ElementType&) = delete;

  int NumNodes() const { return num_nodes; }
  int NumEdges() const { return num_edges; }
  int RegistryIndex() const { return registry_index; }
  const char* Name() const { return name; }

  const char* name = "";        // "HEXA_N8E12" ...
  const char* short_name = "";  // "H1" ...
  int num_nodes = 0;
  // Number of edge-table entries, the edge unknown positions of an element.
  int num_edges = 0;
  // num_edges pairs (start node, end node) of 1-based local node numbers; an edge runs
  // from its start node to its end node.
  const int (*edge_table)[2] = nullptr;
  // Position of the type in its registry: the type index of element records.
  int registry_index = -1;

 protected:
  VX_ElementType() = default;
  ~VX_ElementType() = default;
};
