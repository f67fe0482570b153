#pragma once

#include <memory>

#include "potential/VX_EdgePotentials.h"
#include "potential/VX_NodePotentials.h"

// The magnetic vector potential on the edges with a scalar potential on the nodes of
// conducting elements (owner name 1 for both). Edges and nodes share one set of
// potentials, so their unknowns are numbered together: within an element its edges
// first, then its conductor nodes.
class VX_A_Phi_Potentials : public VX_A_Potentials, public VX_Phi_Potentials {
 public:
  explicit VX_A_Phi_Potentials(VX_Mesh* mesh);

  void SetMesh(VX_Mesh* m) override { mesh = m; }

  int CreateElementPotentials(const VX_SolidRef& element) override;
  // The boundary conditions of the mesh potentials, then the ties across the cut
  // surfaces of the run (VX_MeshRunServices::TieCutSurfaces); returns the unknowns.
  int SetBoundaryConditions() override;
  // The edges, then the nodes continuing the numbers.
  int RenumberPotentials(int* table, int next) override;
  // A-Phi potentials are not kept in the potentials file: Write and Read fail the
  // consistency check. Skip passes over an edge block.
  void Write(VX_BinaryFile* file) const override;
  void Read(VX_BinaryFile* file) override;
  void Skip(VX_BinaryFile* file) const override;
  // "Edge potentials", then "Node potentials".
  void Print(VX_TextFile* file, int option) const override;
  using VX_MeshPotentials::Print;

  // Only the edges are listed.
  void AddElementVariables(const VX_SolidRef& element, SORTED_INT_LIST* collector) override;
  // The edge pairs of every solid and, in conducting solids, the node-edge and
  // node-node pairs.
  int AddConnections(VX_PotentialConnection& connection) override;
  // Nodes, then edges.
  void SetUpPeriodic(VX_Mesh* mesh, VX_PeriodicItemLists& condition) override;
  int ApplyPeriodic(VX_Mesh* mesh, VX_PeriodicItemLists& condition) override;
  void ExtraHook() override {}

  // FixNode on every node and FixEdge on every edge of the faces of the set.
  void FixBoundaryFaces(const VX_FacetElementArray& set) override;
  // FixNode on every node, then FixEdge on every edge whose Bn0 bit is set.
  void FixFlaggedItems(VX_Mesh* mesh) override;
  // The conductivity element matrix over the edges, then the nodes, of the largest
  // element; see VX_A_Potentials.
  void NewCurrentoElementMatrix(const VX_ConductivityTable& table) override;
  void DeleteCurrentoElementMatrix() override;
  // The edge terms and, in conducting elements, the node-edge and node-node terms.
  void AssembleCurrentMatrix(const VX_ConductivityTable& conductivities,
                             VX_BlockSymmetricMatrix<double>& matrix) override;
  // The heat of the edge and node derivatives; see VX_A_Potentials.
  double ElementJouleHeat(const VX_MetricSolidRef& element, VX_ItemValues& derivatives) override;
  VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef>* CurrentoElementMatrix() const {
    return currentoMatrix.get();
  }

 private:
  std::unique_ptr<VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef>> currentoMatrix;
};

// A new VX_A_Phi_Potentials of the mesh, owned by the caller.
std::unique_ptr<VX_MeshPotentials> new_A_Phi_potentials(VX_Mesh* mesh);
