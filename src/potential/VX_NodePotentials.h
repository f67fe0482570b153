#pragma once

#include <memory>

#include "potential/VX_MeshPotentials.h"

// Mesh potentials whose items are the nodes of the domain mesh: node i holds the
// potential node_index_table[i] or none (-1, value zero). Periodic node pairs share
// one unknown, with the opposite sign on an antiperiodic tie.
class VX_NodePotentials : public virtual VX_MeshPotentials {
 public:
  // Every node without a potential; the owner name stays for the kind to set.
  explicit VX_NodePotentials(VX_Mesh* mesh);

  virtual void SetMesh(VX_Mesh* m) { mesh = m; }
  virtual int NodePotentialIndex(int i) const { return node_index_table[i]; }

  // Keeps, in node order, the potentials of the nodes that have variables.
  int RenumberPotentials(int* table, int next) override;
  // The node table (the count of nodes with a potential, then node index and potential
  // index pairs) followed by the potentials.
  void Write(VX_BinaryFile* file) const override;
  void Read(VX_BinaryFile* file) override;
  void Skip(VX_BinaryFile* file) const override;
  // The "Node potentials" table; nothing without unknowns. The option is not used.
  void Print(VX_TextFile* file, int option) const override;
  using VX_MeshPotentials::Print;

  VX_PotentialRef NodePotential(int node) override;
  void SetNodeUnknown(int node, int position) override;
  void SetNodeVariable(int node, int position, double coefficient) override;
  int AssignNodePotential(int node, int index) override;
  void FixNode(int node) override;
  void SetNodePotentialIndex(int node, int value) override;
  // The first position of every element node that has variables, once each.
  void AddElementVariables(const VX_SolidRef& element, SORTED_INT_LIST* collector) override;
  // Couples the unknowns named 1 of every pair of nodes of every solid.
  int AddConnections(VX_PotentialConnection& connection) override;
  // Lists the periodic nodes that are not on a Bn = 0 plane, in node order.
  void SetUpPeriodic(VX_Mesh* mesh, VX_PeriodicItemLists& condition) override;
  // Gives every listed image node (relation byte 0) its partner's first variable,
  // negated on an antiperiodic tie, then releases the node lists. Returns the number
  // of unknowns.
  int ApplyPeriodic(VX_Mesh* mesh, VX_PeriodicItemLists& condition) override;
  void ExtraHook() override {}

  VX_PotentialIndices node_index_table;
};

// The scalar potential on the nodes of the electric-field analyses (owner name 1).
class VX_Phi_Potentials : public VX_NodePotentials {
 public:
  explicit VX_Phi_Potentials(VX_Mesh* mesh);
};

// A new VX_Phi_Potentials of the mesh, owned by the caller.
std::unique_ptr<VX_MeshPotentials> new_Phi_potentials(VX_Mesh* mesh);
