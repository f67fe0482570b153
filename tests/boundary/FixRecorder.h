#pragma once

#include <set>

#include "potential/VX_MeshPotentials.h"

namespace vxtest {

// Mesh potentials that only record which nodes and edges are fixed.
class FixRecorder : public VX_MeshPotentials {
 public:
  void FixNode(int node) override { nodes.insert(node); }
  void FixEdge(int edge) override { edges.insert(edge); }
  std::set<int> nodes;
  std::set<int> edges;
};

}  // namespace vxtest
