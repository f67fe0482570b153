#pragma once

#include "mesh/data/VX_NodeArray.h"

class VX_Mesh;
class VX_SolidElementArray;

// A solid found by its global number: its index in the solid array of its mesh.
struct VX_SolidLocation {
  int index = -1;
  VX_Mesh* mesh = nullptr;
  VX_SolidElementArray* solids = nullptr;
};

// A facet element found by its global number: its index in the facet array of its mesh.
struct VX_FacetLocation {
  int index = -1;
  VX_Mesh* mesh = nullptr;
};

// Counting and addressing over the meshes of a mesh set (one slot per domain, of which a
// parallel run fills only the own process's). Solids, facets and nodes are numbered
// globally by walking the meshes in slot order: the first entity of a mesh follows the
// last of the mesh before; an empty slot contributes nothing. The view borrows the slot
// array; the mesh set forwards its accessors to it.
class VX_MeshSetAccessors {
 public:
  VX_MeshSetAccessors(VX_Mesh* const* meshes, int count) : meshes(meshes), count(count) {}

  // Solids, respectively nodes, of the mesh of this process (slot process_rank); 0 when
  // the rank has no slot or the slot no mesh.
  int OwnSolidCount() const;
  int OwnNodeCount() const;
  // Facet elements over all meshes.
  int FacetCount() const;

  // The solid of global number g; past the end the index is -1 and the location names
  // the first slot's mesh (and its solids; both null when that slot is empty).
  VX_SolidLocation SolidAt(int g) const;
  // The facet element of global number g; past the end {-1, no mesh}.
  VX_FacetLocation FacetAt(int g) const;
  // The node of global number g; past the end {-1, no mesh}.
  VX_NodeRef NodeAt(int g) const;
  // The global number of the node record at that address (the record containing it),
  // -1 when no mesh of the set holds it. Addresses are compared as integers, so a
  // pointer into any other storage is answered safely.
  int NodeIndex(const VX_Node* node) const;

 private:
  VX_Mesh* const* meshes;
  int count;
};
