#pragma once

#include <cstdint>
#include <memory>

#include "matrix/block/VX_PutGetIndices.h"
#include "mesh/core/VX_Mesh.h"

class VX_BinaryFile;
class VX_InfiniteElementBase;
class VX_MeshPotentials;

// What one domain shares with one partner domain: the own mesh nodes and the own mesh
// edges that coincide with the partner's, in the pair order that both processes share
// (position p of the own lists and of the partner's lists name the same node or edge).
// The primitive-mesh part stays empty (mesh number -1). Both pair lists always exist and
// are owned; their fromDomain is the own domain and their toDomain the partner.
class VX_NeighborMesh : public VX_PrimitiveMesh {
 public:
  // Empty pair lists between the two domains.
  VX_NeighborMesh(int ownDomain, int domain);
  // Takes nodePairs as the node pair list (its domains are set to the two domains) and
  // an empty edge pair list.
  VX_NeighborMesh(int ownDomain, int domain, std::unique_ptr<VX_PutGetIndices<int>> nodePairs);
  ~VX_NeighborMesh() override;

  // Cuts the capacity of both pair lists to their counts (an empty list releases its
  // storage); the empty mesh arrays are not touched.
  void ShrinkToFit() override;

  // The partner domain; the node pair list: its two domains, its count, the int32 node
  // numbers; the edge pair list: its two domains, its count, the 8-byte SIGNED_INDEX
  // records. The own domain is not written.
  virtual void Write(VX_BinaryFile& file) const;
  // Reads what Write wrote into this neighbour mesh. A count that the rest of the file
  // cannot hold, or a short read, stops the job with a message naming the file.
  virtual void Read(VX_BinaryFile& file);

  // Per-pair lists, one element per pair in pair order, owned by the caller. The
  // unknown lists hold the position of the first variable of the item's potential
  // (-1 when the item has no potential, the potential no variable, or its first
  // variable is -1); the edge forms carry each pair's orientation, and EdgeVariables
  // turns it where the first variable enters the edge with a negative coefficient, so
  // that the partners agree on the edge's value and not only on its unknown. infinite is
  // the infinite-element boundary of the potentials' own mesh (not owned; null for
  // none): with it every edge pair takes the n radial unknowns of its elements
  // (VX_InfiniteElementBase::SharedEdgeVariables).
  std::unique_ptr<VX_SimpleArray<int32_t>> NodeVariables(VX_MeshPotentials& potentials) const;
  // The node unknowns with a sign: negative where the first variable enters the node
  // with a negative coefficient (an antiperiodic image), so that the partners agree on
  // the node's value and not only on its unknown.
  std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> SignedNodeVariables(
      VX_MeshPotentials& potentials) const;
  std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> EdgeVariables(
      VX_MeshPotentials& potentials, VX_InfiniteElementBase* infinite) const;
  // The edge unknowns with each pair's orientation only: for lists of unknowns whose
  // coefficients already give every domain the same value.
  std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> EdgeUnknowns(VX_MeshPotentials& potentials) const;
  // With infinite elements of the potentials' own mesh: the n node unknowns of the
  // elements (VX_InfiniteElementBase::SharedNodeVariables) of each paired node in pair
  // order; empty without them (infinite null).
  std::unique_ptr<VX_SimpleArray<int32_t>> InfiniteNodeVariables(
      VX_MeshPotentials& potentials, VX_InfiniteElementBase* infinite) const;
  // The same, with -1 also for the items of the claw-type periodic maps (nodes with
  // VX_Node::OnPeriodic in their link flags, edges with VX_EdgeElement::OnPeriodic).
  // A periodic pair ties the image's unknown to its source's, whose sign the image's
  // coefficient then carries: the edge form keeps the orientation only.
  std::unique_ptr<VX_SimpleArray<int32_t>> PeriodicNodeVariables(
      const VX_Mesh& mesh, VX_MeshPotentials& potentials) const;
  std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> PeriodicEdgeVariables(
      const VX_Mesh& mesh, VX_MeshPotentials& potentials, VX_InfiniteElementBase* infinite) const;
  // The potential-interface marks (0 to 3) of the paired nodes and edges.
  std::unique_ptr<VX_SimpleArray<uint32_t>> NodeMarks(const VX_Mesh& mesh) const;
  std::unique_ptr<VX_SimpleArray<uint32_t>> EdgeMarks(const VX_Mesh& mesh) const;
  // Takes a mark list received from the partner: a non-zero mark replaces the own mark
  // of the item at its position, and every position then holds the item's resulting
  // mark, so the list can go back and both sides end with the same marks. A list
  // whose length differs from the pair count ends the process.
  void ApplyNodeMarks(VX_Mesh& mesh, VX_SimpleArray<uint32_t>& marks) const;
  void ApplyEdgeMarks(VX_Mesh& mesh, VX_SimpleArray<uint32_t>& marks) const;

  std::unique_ptr<VX_PutGetIndices<int>> nodePairs;
  // positive: the own edge runs from the smaller to the larger pair position of its
  // end nodes (the direction both sides share).
  std::unique_ptr<VX_PutGetIndices<SIGNED_INDEX>> edgePairs;
  int32_t ownDomain;
  int32_t domain;

 private:
  // The edge unknown list; coefficientSign: the orientation turned for a negative
  // coefficient of the first variable.
  std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> EdgeList(VX_MeshPotentials& potentials,
                                                         VX_InfiniteElementBase* infinite,
                                                         bool coefficientSign) const;
};

// Where either list holds -1 at a position, both get -1 there (for SIGNED_INDEX lists
// on the index), so an unknown missing on one side of a pair is left out on both. Lists
// of unequal length end the process.
void MergeMissingVariables(VX_SimpleArray<int32_t>& list1, VX_SimpleArray<int32_t>& list2);
void MergeMissingVariables(VX_SimpleArray<SIGNED_INDEX>& list1,
                           VX_SimpleArray<SIGNED_INDEX>& list2);
