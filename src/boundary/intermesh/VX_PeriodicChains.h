#pragma once

#include <cstdint>
#include <vector>

#include "boundary/intermesh/VX_InterMeshBoundary.h"

class VX_MeshSet;
class VX_MeshSetPotentials;
class VX_PeriodicConditions;

// The chains of periodic images of a run with several periodic conditions. Where the
// faces of two conditions meet, an item's image under one condition has an image under
// the other, and so on around the corner: a node or edge on the line where two
// translations meet has four copies, on the corner of three translations eight. Every
// copy of a chain holds one value up to a sign, the product of the signs of the
// transforms that lead to it (an antiperiodic condition, an image edge that runs
// against its partner's image), and the copies may lie in any domains. The pairings of
// the conditions tie each pair only, within a mesh and between two domains, so a chain
// cut into domains would be tied in part, twice or with conflicting signs.
//
// Built once after every condition has paired its items (collective): the pairs within
// each mesh, the periodic pairs between domains and the plain pairs of copies of one
// item in two domains are gathered from every process, and the chains are the groups of
// items they join, each copy with its sign against the chain's value. Then, whatever
// the cut:
// - within a domain every copy of a chain takes the unknown of one of them (the links
//   of the mesh's nodes and edges are set so: each copy is the image of that one, with
//   the relative sign), and a chain whose signs conflict (a copy that is its own
//   negative, as on the axis of an antiperiodic rotation) is fixed at 0;
// - with the signs set (SetChainSigns), the unknown of a chain is the chain's value in
//   every domain that holds a copy, and each pair of such domains shares it once
//   (MakeNode/EdgePutGetProfile, in the order of the chains, the same on both sides).
// Stator and rotor copies are never joined: they belong to two bodies.
class VX_PeriodicChains : public VX_InterMeshBoundary {
 public:
  // Collective over the world communicator: joins the items of the own mesh of set (a
  // process without a domain takes part with nothing) into chains and sets their links.
  VX_PeriodicChains(VX_MeshSet* set, const VX_PeriodicConditions& conditions);

  // The first variable of every copy of a chain gets the copy's sign times |c|, so that
  // the shared unknown is the chain's value; node unknowns unless the run has edge
  // unknowns only. Idempotent.
  void SetChainSigns(VX_MeshSetPotentials& potentials) const;
  // Collective. The unknown of every chain shared with each partner domain that holds a
  // copy, in chain order; a chain fixed on either side is left out on both.
  void MakeNodePutGetProfile(VX_MeshSetPotentials* potentials) override;
  void MakeEdgePutGetProfile(VX_MeshSetPotentials* potentials, int a, int b) override;

 private:
  // Per node (edge) of the own mesh: 0 on no chain, else the sign (+1, -1) of its value
  // against the chain's.
  std::vector<int8_t> nodeSigns;
  std::vector<int8_t> edgeSigns;
};
