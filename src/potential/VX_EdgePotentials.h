#pragma once

#include <memory>
#include <vector>

#include "element/VX_CurrentoElementMatrix.h"
#include "element/VX_ElementRef.h"
#include "element/VX_ItemValues.h"
#include "mesh/data/VX_ElementArray.h"
#include "potential/VX_MeshPotentials.h"

// Mesh potentials whose items are the edges of the domain mesh: edge i holds the
// potential edge_index_table[i] or none (-1, value zero). Periodic image edges share
// their partner's unknown, with the sign of the tie and of the relative direction.
class VX_EdgePotentials : public virtual VX_MeshPotentials {
 public:
  // Every edge of the mesh without a potential; the owner name stays for the kind to
  // set.
  explicit VX_EdgePotentials(VX_Mesh* mesh);

  virtual void SetMesh(VX_Mesh* m) { mesh = m; }

  // Keeps, in edge order, the potentials of the edges that have variables.
  int RenumberPotentials(int* table, int next) override;
  // The edge table (the edge count, the count of edges with a potential, then edge
  // index and potential index pairs) followed by the potentials.
  void Write(VX_BinaryFile* file) const override;
  void Read(VX_BinaryFile* file) override;
  void Skip(VX_BinaryFile* file) const override;
  // The "Edge potentials" table of the edges that have variables. The option is not
  // used.
  void Print(VX_TextFile* file, int option) const override;
  using VX_MeshPotentials::Print;

  VX_PotentialRef EdgePotential(int edge) override;
  void SetEdgeVariable(int edge, int position, double coefficient) override;
  void SetEdgeNumVariables(int edge, int n) override;
  int AssignEdgePotential(int edge, int index) override;
  void FixEdge(int edge) override;
  void SetEdgePotentialIndex(int edge, int value) override;
  // The first position of every element edge that has variables, once each.
  void AddElementVariables(const VX_SolidRef& element, SORTED_INT_LIST* collector) override;
  // Couples the unknowns named 1 of every pair of edges of every solid.
  int AddConnections(VX_PotentialConnection& connection) override;
  // Lists the periodic edges that are not on a Bn = 0 plane, in edge order.
  void SetUpPeriodic(VX_Mesh* mesh, VX_PeriodicItemLists& condition) override;
  // Gives every listed image edge (relation byte 0) its partner's first variable, with
  // the sign of the tie and of the relative direction, then releases the edge lists.
  // Returns the number of unknowns.
  int ApplyPeriodic(VX_Mesh* mesh, VX_PeriodicItemLists& condition) override;
  void ExtraHook() override {}

  VX_PotentialIndices edge_index_table;

 protected:
  // The edge lists of SetUpPeriodic and the ties of ApplyPeriodic, shared with the
  // kinds that also tie nodes.
  void ListPeriodicEdges(VX_Mesh* mesh, VX_PeriodicItemLists& condition);
  void TiePeriodicEdges(VX_PeriodicItemLists& condition);
  // The edge-pair couplings of one solid as one set of the connection; false, with
  // nothing added, when the solid must take the pairwise way.
  bool ConnectElementEdges(VX_PotentialConnection& connection, const VX_SolidElement& element);
  // The edge-pair couplings of one solid, pair by pair.
  void ConnectElementEdgePairs(VX_PotentialConnection& connection, const VX_SolidElement& element);
  // ConnectElementEdges for every solid; the flags of the solids left to the pairwise
  // way. The sets go first so that the connection packs them once: couplings added one
  // by one fold the stored sets into the rows.
  std::vector<unsigned char> ConnectEdgeSets(VX_PotentialConnection& connection);
  // For every face of the set (the lower solid's face, else the upper one's): node(i)
  // for the mesh index i of every node of the face, then edge(i) for the edge index i
  // of every edge of the face.
  template <class NodeVisit, class EdgeVisit>
  void ForEachFaceItem(const VX_FacetElementArray& set, NodeVisit node, EdgeVisit edge) const;
};

template <class NodeVisit, class EdgeVisit>
void VX_EdgePotentials::ForEachFaceItem(const VX_FacetElementArray& set, NodeVisit node,
                                        EdgeVisit edge) const {
  const VX_SolidElementArray& solids = *mesh->solids;
  for (int f = 0; f < set.Count(); ++f) {
    const VX_IncidentFacetElement& facet = set[f];
    const bool lower = facet.lowerSolid >= 0;
    const int solid = lower ? facet.lowerSolid : facet.upperSolid;
    if (solid < 0 || solid >= solids.Count()) continue;
    const int face = lower ? facet.lowerFace : facet.upperFace;
    const VX_SolidElement& element = solids[solid];
    const VX_SolidElementType* type = VX_SolidElementType::Registry(element.typeIndex);
    const VX_FacetElementType* faceType = type->face_types[face];
    for (int i = 0; i < faceType->num_nodes; ++i) {
      node(solids.nodeList[element.nodeStart + type->FaceNodeOutward(face, i) - 1]);
    }
    for (int i = 0; i < faceType->num_edges; ++i) {
      const int k = type->FaceEdgeOutward(face, i);
      edge(solids.secondList[element.edgeStart + (k < 0 ? -k : k) - 1]);
    }
  }
}

// The magnetic vector potential on the edges (owner name 1): one unknown per edge of
// the solids, edges with a sliding mark left to the sliding boundary when the run has
// sliding meshes.
class VX_A_Potentials : public VX_EdgePotentials {
 public:
  explicit VX_A_Potentials(VX_Mesh* mesh);

  int CreateElementPotentials(const VX_SolidRef& element) override;
  // The edge terms; see assemble_magnetic_matrix and assemble_current_matrix.
  void AssembleMagneticMatrix(const VX_MagneticMaterialTable& materials,
                              VX_BlockSymmetricMatrix<double>& matrix) override;
  void AssembleCurrentMatrix(const VX_ConductivityTable& conductivities,
                             VX_BlockSymmetricMatrix<double>& matrix) override;

  // Empties, in place, the potential of every edge of the faces of the set (the edges
  // that share that potential index are fixed with it).
  virtual void FixBoundaryFaces(const VX_FacetElementArray& set);
  // The same for every edge of the mesh whose Bn0 bit is set.
  virtual void FixFlaggedItems(VX_Mesh* mesh);
  // The conductivity element matrix of the eddy-current terms over the largest element
  // of the mesh, bound to the integration rules current now; it exists until
  // DeleteCurrentoElementMatrix. The table is borrowed and must outlive the matrix.
  virtual void NewCurrentoElementMatrix(const VX_ConductivityTable& table);
  virtual void DeleteCurrentoElementMatrix();
  // The Joule heat (W) of one element, its metric bound, from the time derivatives of
  // its unknowns, through the kept conductivity matrix (NewCurrentoElementMatrix
  // first, else the check "CurrentoElementMatrix()" fails); 0 when it does not conduct.
  virtual double ElementJouleHeat(const VX_MetricSolidRef& element, VX_ItemValues& derivatives);
  VX_A_CurrentoElementMatrix<VX_MetricSolidRef>* CurrentoElementMatrix() const {
    return currentoMatrix.get();
  }

 protected:
  // Makes the edge's potential empty: its variables blank (unless one is already named
  // 0) and the record {0 variables, none}. The edge keeps its index.
  void EmptyEdgePotential(int edge);
  // SetEdgeVariable(edge, -1, 1.0) for every edge of the element that the sliding
  // boundary does not own.
  void CreateElementEdgeUnknowns(const VX_SolidRef& element);

 private:
  std::unique_ptr<VX_A_CurrentoElementMatrix<VX_MetricSolidRef>> currentoMatrix;
};

// A new VX_A_Potentials of the mesh, owned by the caller.
std::unique_ptr<VX_MeshPotentials> new_A_potentials(VX_Mesh* mesh);
