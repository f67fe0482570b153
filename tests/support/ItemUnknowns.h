#pragma once

#include <memory>

#include "potential/VX_MeshPotentials.h"

namespace vxtest {

// Mesh potentials that give every item one unknown of its own: edge e the unknown at
// position e, node k (when nodes is not 0) the one at position edges + k, coefficient 1.
class ItemUnknowns : public VX_MeshPotentials {
 public:
  ItemUnknowns(int edges, int nodes) : edges(edges) {
    potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
    for (int i = 0; i < edges + nodes; ++i) {
      potentials->Append(POTENTIAL{1, 0, i});
      variables->Append(VARIABLE{i, 0, 1.0});
    }
  }
  VX_PotentialRef EdgePotential(int edge) override { return {edge, this}; }
  VX_PotentialRef NodePotential(int node) override { return {edges + node, this}; }

 private:
  int edges;
};

}  // namespace vxtest
