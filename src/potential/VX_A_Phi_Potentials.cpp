/*
 * Gives the A-Phi formulation its unknowns by joining an edge part and a node part that draw on
 * one set of potentials. Elements create the unknowns, boundary and periodic conditions fix or tie
 * them, and renumbering and the connections prepare the matrix that the conductivity terms are
 * added to. Many steps simply run the edge routine and the node routine one after the other; in
 * the renumbering the second continues from the result of the first. The Joule heat needs an
 * element matrix that must be created beforehand.
 */
#include "potential/VX_A_Phi_Potentials.h"

#include <vector>

#include "basic/VX_Check.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "potential/VX_A_Assembly.h"

VX_A_Phi_Potentials::VX_A_Phi_Potentials(VX_Mesh* m) : VX_A_Potentials(m), VX_Phi_Potentials(m) {
  // Set in the body, after both base constructors have run, so this value holds whatever they left
  // in it.
  ownerName = magnetic_variable_name;
}

int VX_A_Phi_Potentials::CreateElementPotentials(const VX_SolidRef& element) {
  CreateElementEdgeUnknowns(element);
  const int nodes = element_type_table.Solid(element.Element().typeIndex).nodes;
  const VX_NodeArray& meshNodes = *mesh->nodes;
  for (int k = 0; k < nodes; ++k) {
    const int node = element.NodeIndex(k);
    // The bit belongs to the node, not to the element, so an element that does not conduct also
    // passes on the nodes it shares with a conductor.
    if (meshNodes[node].state & VX_Node::Conductor) SetNodeVariable(node, -1, 1.0);
  }
  return numVariables;
}

int VX_A_Phi_Potentials::RenumberPotentials(int* table, int next) {
  // The inner call runs first, and its result is the number at which the nodes start.
  return VX_NodePotentials::RenumberPotentials(table,
                                               VX_EdgePotentials::RenumberPotentials(table, next));
}

void VX_A_Phi_Potentials::Write(VX_BinaryFile*) const { VX_UNSUPPORTED(); }
void VX_A_Phi_Potentials::Read(VX_BinaryFile*) { VX_UNSUPPORTED(); }
void VX_A_Phi_Potentials::Skip(VX_BinaryFile* file) const { VX_EdgePotentials::Skip(file); }

void VX_A_Phi_Potentials::Print(VX_TextFile* file, int option) const {
  VX_EdgePotentials::Print(file, option);
  VX_NodePotentials::Print(file, option);
}

void VX_A_Phi_Potentials::AddElementVariables(const VX_SolidRef& element,
                                              SORTED_INT_LIST* collector) {
  VX_EdgePotentials::AddElementVariables(element, collector);
}

int VX_A_Phi_Potentials::AddConnections(VX_PotentialConnection& connection) {
  const VX_SolidElementArray& solids = *mesh->solids;
  const int* nodeList = solids.nodeList.Array();
  const int* edgeList = solids.secondList.Array();
  const int* nodeTable = node_index_table.Array();
  const int* edgeTable = edge_index_table.Array();
  VX_MeshRunServices* run = mesh->RunServices();
  // The edge sets of all elements are handed over here; the loop below adds edge pairs only for
  // the elements marked in the result.
  const std::vector<unsigned char> pairwise = ConnectEdgeSets(connection);
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& element = solids[e];
    if (pairwise[static_cast<size_t>(e)]) ConnectElementEdgePairs(connection, element);
    // Without run services no element counts as conducting, and only edge couplings are made.
    if (!run || !run->SolidIsConductor(element.property)) continue;
    const VX_SolidTypeSizes& type = element_type_table.Solid(element.typeIndex);
    const int* localNodes = nodeList + element.nodeStart;
    const int* localEdges = edgeList + element.edgeStart;
    for (int j = 0; j < type.nodes; ++j) {
      const VX_PotentialRef p{nodeTable[localNodes[j]], this};
      // Each node meets every edge: 4 nodes and 6 edges give 24 pairs.
      for (int k = 0; k < type.edges; ++k) {
        connection.ConnectPotentials(p, VX_PotentialRef{edgeTable[localEdges[k]], this},
                                     magnetic_variable_name, 0);
      }
      // Starting at j takes each node pair once, with the node's pair with itself: 4 nodes give 10
      // pairs, not 16.
      for (int k = j; k < type.nodes; ++k) {
        connection.ConnectPotentials(p, VX_PotentialRef{nodeTable[localNodes[k]], this},
                                     magnetic_variable_name, 0);
      }
    }
  }
  return solids.Count();
}

void VX_A_Phi_Potentials::SetUpPeriodic(VX_Mesh* m, VX_PeriodicItemLists& condition) {
  VX_NodePotentials::SetUpPeriodic(m, condition);
  ListPeriodicEdges(m, condition);
}

int VX_A_Phi_Potentials::SetBoundaryConditions() {
  VX_MeshPotentials::SetBoundaryConditions();
  // Without a mesh or run services there are no cut surfaces to tie. The count is read after the
  // ties, so it includes any change they make to it.
  if (VX_MeshRunServices* run = mesh ? mesh->RunServices() : nullptr) {
    run->TieCutSurfaces(*mesh, *this);
  }
  return numVariables;
}

int VX_A_Phi_Potentials::ApplyPeriodic(VX_Mesh* m, VX_PeriodicItemLists& condition) {
  VX_NodePotentials::ApplyPeriodic(m, condition);
  // Uses up the edge lists that SetUpPeriodic made, so each call needs a SetUpPeriodic before it.
  TiePeriodicEdges(condition);
  return numVariables;
}

void VX_A_Phi_Potentials::FixBoundaryFaces(const VX_FacetElementArray& set) {
  ForEachFaceItem(
      set, [this](int node) { FixNode(node); }, [this](int edge) { FixEdge(edge); });
}

void VX_A_Phi_Potentials::FixFlaggedItems(VX_Mesh* m) {
  // Positions in the arrays of m serve directly as indices of the node and edge tables, so m must
  // be the mesh these potentials were made for.
  const VX_NodeArray& nodes = *m->nodes;
  for (int i = 0; i < nodes.Count(); ++i) {
    if (nodes[i].boundaryFlags & VX_Node::OnBn0Plane) FixNode(i);
  }
  const VX_EdgeElementArray& edges = *m->edges;
  for (int i = 0; i < edges.Count(); ++i) {
    if (edges[i].flags & VX_EdgeElement::OnBn0Plane) FixEdge(i);
  }
}

void VX_A_Phi_Potentials::NewCurrentoElementMatrix(const VX_ConductivityTable& table) {
  // Fills this class's own member; the edge-only matrix of VX_A_Potentials is a separate one and
  // stays unset.
  currentoMatrix = std::make_unique<VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef>>(
      mesh->solids->maxEdges, mesh->solids->maxNodes, table);
}

void VX_A_Phi_Potentials::DeleteCurrentoElementMatrix() { currentoMatrix.reset(); }

void VX_A_Phi_Potentials::AssembleCurrentMatrix(const VX_ConductivityTable& conductivities,
                                                VX_BlockSymmetricMatrix<double>& matrix) {
  assemble_current_matrix(*this, conductivities, matrix, true);
}

double VX_A_Phi_Potentials::ElementJouleHeat(const VX_MetricSolidRef& element,
                                             VX_ItemValues& derivatives) {
  // Fails before NewCurrentoElementMatrix and again after DeleteCurrentoElementMatrix.
  VX_CHECK(CurrentoElementMatrix());
  return element_joule_heat(*currentoMatrix, element, derivatives);
}

std::unique_ptr<VX_MeshPotentials> new_A_Phi_potentials(VX_Mesh* mesh) {
  return std::make_unique<VX_A_Phi_Potentials>(mesh);
}
