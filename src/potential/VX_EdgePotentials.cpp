/*
 * Keeps the unknowns that live on mesh edges and carries them from creation to the matrix and the
 * potentials file. A table leads from an edge to a potential, and the potential to its variables,
 * each with a position, a name and a coefficient; -1 in the table means that the edge has no
 * potential. Elements create the entries, boundary conditions empty them, and periodic conditions
 * make one edge follow another with a sign. The couplings of each element then go to the
 * connection, as one set where possible and otherwise pair by pair. The magnetic vector potential
 * builds on this and adds the element matrices.
 */
#include "potential/VX_EdgePotentials.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "basic/VX_Lists.h"
#include "io/VX_File.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "potential/VX_A_Assembly.h"

namespace {

const char* const asterisks =
    "*************************************************************************************"
    "************";

// The mark that the print writes for a variable's owner name.
const char* variable_name_mark(int name) {
  // A name not listed here gives an empty string, so its row prints without a mark and the columns
  // after it move left.
  switch (name) {
    case 1:
      return "  A_EDGE        ";
    case 2:
      return "  A_EDGE_SOURCE ";
    case 6:
      return "  UPWIND        ";
    case 7:
      return "  DOWNWIND        ";
    default:
      return "";
  }
}

}  // namespace

// The table gets its size here, one entry for each edge the mesh has now, so the edges must exist
// before the potentials are made. Without a mesh it has size 0.
VX_EdgePotentials::VX_EdgePotentials(VX_Mesh* m) : edge_index_table(m ? m->edges->Count() : 0) {
  mesh = m;
}

int VX_EdgePotentials::RenumberPotentials(int* table, int next) {
  return RenumberItemPotentials(edge_index_table.Array(), edge_index_table.Count(), table, next);
}

VX_PotentialRef VX_EdgePotentials::EdgePotential(int edge) {
  // An edge outside the table gives a reference with index -1 instead of a read past the end.
  if (edge < 0 || edge >= edge_index_table.Count()) return VX_PotentialRef{-1, this};
  return VX_PotentialRef{edge_index_table[edge], this};
}

void VX_EdgePotentials::SetEdgeVariable(int edge, int position, double coefficient) {
  // The address of the table entry is passed, not its value, so that the new potential's index can
  // be stored there. The edge must lie within the table, as its range is not tested here.
  NewPotential(&edge_index_table[edge], ownerName, position, coefficient);
}

void VX_EdgePotentials::SetEdgeNumVariables(int edge, int n) {
  SetNumVariables(&edge_index_table[edge], n, ownerName, 1.0);
}

int VX_EdgePotentials::AssignEdgePotential(int edge, int index) {
  edge_index_table[edge] = index;
  return index;
}

// Cuts only the link from the edge; the potential and its variables stay in their arrays.
// EmptyEdgePotential does the opposite: it keeps the link and empties the potential.
void VX_EdgePotentials::FixEdge(int edge) { edge_index_table[edge] = -1; }

void VX_EdgePotentials::SetEdgePotentialIndex(int edge, int value) {
  edge_index_table[edge] = value;
}

void VX_EdgePotentials::AddElementVariables(const VX_SolidRef& element,
                                            SORTED_INT_LIST* collector) {
  const VX_SolidElement& record = element.Element();
  const int edges = element_type_table.Solid(record.typeIndex).edges;
  const int* edgeList = element.solids->secondList.Array() + record.edgeStart;
  for (int k = 0; k < edges; ++k) {
    int count = 0;
    const VARIABLE* v = EdgePotential(edgeList[k]).Variables(count);
    // Only the first variable of an edge is listed, even if its potential has several; an edge
    // without variables is passed over.
    if (v) sorted_int_list_insert(collector, v[0].position);
  }
}

bool VX_EdgePotentials::ConnectElementEdges(VX_PotentialConnection& connection,
                                            const VX_SolidElement& element) {
  const int edges = element_type_table.Solid(element.typeIndex).edges;
  const int* local = mesh->solids->secondList.Array() + element.edgeStart;
  const int* table = edge_index_table.Array();
  // Every variable of the element's edges couples with every other: gather their
  // positions and hand them to the connection as one set. Elements with a variable of
  // no position, or more variables than a set holds, are left to the pairwise way.
  int positions[VX_PotentialConnection::max_set];
  int count = 0;
  for (int k = 0; k < edges; ++k) {
    int n = 0;
    const VARIABLE* v = VX_PotentialRef{table[local[k]], this}.Variables(n);
    for (int i = 0; i < n; ++i) {
      // Variables of another name are left out of the set but do not send the element to the
      // pairwise way.
      if (v[i].name != magnetic_variable_name) continue;
      // Returning before ConnectSet means that a refused element has added nothing, so the
      // pairwise pass can start afresh. A set may hold exactly max_set positions; only one more is
      // refused.
      if (v[i].position < 0 || count == VX_PotentialConnection::max_set) return false;
      positions[count++] = v[i].position;
    }
  }
  // Six edges with one variable each make one set of 6 positions, in place of the 21 calls that
  // the pairwise way would need.
  connection.ConnectSet(positions, count);
  return true;
}

void VX_EdgePotentials::ConnectElementEdgePairs(VX_PotentialConnection& connection,
                                                const VX_SolidElement& element) {
  const int edges = element_type_table.Solid(element.typeIndex).edges;
  const int* local = mesh->solids->secondList.Array() + element.edgeStart;
  const int* table = edge_index_table.Array();
  for (int k = 0; k < edges; ++k) {
    const VX_PotentialRef p{table[local[k]], this};
    // Starts at k, so each pair is passed once and an edge is also paired with itself, which
    // couples the variables within one potential.
    for (int l = k; l < edges; ++l) {
      connection.ConnectPotentials(p, VX_PotentialRef{table[local[l]], this},
                                   magnetic_variable_name, 0);
    }
  }
}

// Returns one mark per element: 1 where the set was refused. The caller must then pass these
// elements to ConnectElementEdgePairs, or their couplings will be missing from the matrix.
std::vector<unsigned char> VX_EdgePotentials::ConnectEdgeSets(VX_PotentialConnection& connection) {
  const VX_SolidElementArray& solids = *mesh->solids;
  std::vector<unsigned char> pairwise(static_cast<size_t>(solids.Count()), 0);
  const size_t elements = static_cast<size_t>(solids.Count());
  // Room for one variable on each edge of the largest element: 1000 elements with at most 6 edges
  // reserve 6000 positions. The lower bound of 0 keeps a negative maxEdges from turning into a
  // huge size_t.
  connection.ReserveSets(elements, elements * static_cast<size_t>(std::max(solids.maxEdges, 0)));
  for (int e = 0; e < solids.Count(); ++e) {
    if (!ConnectElementEdges(connection, solids[e])) pairwise[static_cast<size_t>(e)] = 1;
  }
  return pairwise;
}

int VX_EdgePotentials::AddConnections(VX_PotentialConnection& connection) {
  const VX_SolidElementArray& solids = *mesh->solids;
  const std::vector<unsigned char> pairwise = ConnectEdgeSets(connection);
  for (int e = 0; e < solids.Count(); ++e) {
    if (pairwise[static_cast<size_t>(e)]) ConnectElementEdgePairs(connection, solids[e]);
  }
  // The number of elements gone through, not of connections made.
  return solids.Count();
}

// Fills two arrays in step: entry i of one is the edge, entry i of the other its index in the
// table. The pointers lead into the mesh's own edge array, which must therefore not be moved
// before TiePeriodicEdges has used them.
void VX_EdgePotentials::ListPeriodicEdges(VX_Mesh* m, VX_PeriodicItemLists& condition) {
  condition.edges = std::make_unique<VX_SimpleArray<VX_EdgeElement*>>();
  condition.edgeIndices = std::make_unique<VX_SimpleArray<int>>();
  VX_EdgeElementArray& edges = *m->edges;
  for (int i = 0; i < edges.Count(); ++i) {
    VX_EdgeElement& edge = edges[i];
    // Edges on the Bn0 plane are left out, since FixFlaggedItems takes their unknowns away by the
    // same bit.
    if ((edge.flags & VX_EdgeElement::OnPeriodic) && !(edge.flags & VX_EdgeElement::OnBn0Plane)) {
      condition.edges->Append(&edge);
      condition.edgeIndices->Append(i);
    }
  }
}

void VX_EdgePotentials::TiePeriodicEdges(VX_PeriodicItemLists& condition) {
  if (condition.edges) {
    const VX_SimpleArray<VX_EdgeElement*>& listed = *condition.edges;
    const VX_SimpleArray<int>& indices = *condition.edgeIndices;
    // An image is an edge that depends on another one: its relation sign is 0 and it is linked to
    // an edge other than itself.
    const auto image = [](const VX_EdgeElement& e) {
      return e.relationSign == 0 && e.relatedEdge && e.relatedEdge != &e;
    };
    // The sign of an image against the edge it is linked to: negative when the
    // condition is antiperiodic or the image runs against it.
    const auto link_sign = [](const VX_EdgeElement& e) {
      // The two conditions cancel: antiperiodic and reversed together give +1, just one of them
      // gives -1, and neither gives +1.
      const bool negative = ((e.state & VX_EdgeElement::PeriodicSignMask) == 1) !=
                            ((e.state & VX_EdgeElement::PeriodicReversed) != 0);
      return negative ? -1.0 : 1.0;
    };
    for (int i = 0; i < listed.Count(); ++i) {
      const VX_EdgeElement& edge = *listed[i];
      if (!image(edge)) continue;
      // Where the faces of two conditions meet, an edge is linked to an image of the
      // other condition: follow the links to the independent edge.
      double sign = link_sign(edge);
      const VX_EdgeElement* root = edge.relatedEdge;
      // The limit on hops ends the walk even if the links form a ring. The signs multiply along
      // the way, so two links of -1 each give +1.
      for (int hops = 0; image(*root) && hops < listed.Count(); ++hops) {
        sign *= link_sign(*root);
        root = root->relatedEdge;
      }
      int partner = -1;
      for (int j = 0; j < listed.Count(); ++j) {
        // Matched by edge number, and searched from the start for each image, so the work grows
        // with the square of the list's length.
        if (listed[j]->number == root->number) {
          partner = j;
          break;
        }
      }
      // If the independent edge is not listed or has no potential, the image is left as it was.
      if (partner < 0 || edge_index_table[indices[partner]] < 0) continue;
      int count = 0;
      const VARIABLE* v = EdgePotential(indices[partner]).Variables(count);
      if (!v) continue;
      // The image gets the position and name of the independent edge's first variable, with the
      // sign in the coefficient: position 12 with 1.0 and sign -1 become position 12 with -1.0.
      // Both edges then share one unknown.
      SetSingleVariable(&edge_index_table[indices[i]], v[0].position, v[0].name,
                        sign * v[0].coefficient);
    }
  }
  // The lists serve for one pass; a second call finds none and changes nothing until SetUpPeriodic
  // makes new ones.
  condition.edges.reset();
  condition.edgeIndices.reset();
}

void VX_EdgePotentials::SetUpPeriodic(VX_Mesh* m, VX_PeriodicItemLists& condition) {
  ListPeriodicEdges(m, condition);
}

int VX_EdgePotentials::ApplyPeriodic(VX_Mesh*, VX_PeriodicItemLists& condition) {
  TiePeriodicEdges(condition);
  return numVariables;
}

void VX_EdgePotentials::Write(VX_BinaryFile* file) const {
  // The record is the table size, the number of entries in use, then an edge and index pair for
  // each of these: the table 4, -1, 7 is written as 3, 2, 0, 4, 2, 7. Read and Skip rely on this
  // layout, so the three must change together.
  file->WriteInt(edge_index_table.Count());
  int k = 0;
  for (int i = 0; i < edge_index_table.Count(); ++i) k += edge_index_table[i] != -1;
  file->WriteInt(k);
  for (int i = 0; i < edge_index_table.Count(); ++i) {
    if (edge_index_table[i] == -1) continue;
    file->WriteInt(i);
    file->WriteInt(edge_index_table[i]);
  }
  // The table only holds indices, so the potentials they point to follow in the same file.
  VX_Potentials::Write(file);
}

void VX_EdgePotentials::Read(VX_BinaryFile* file) {
  // The stored table size is passed over; the limits below come from the table of this mesh.
  file->ReadInt();
  const int k = file->ReadInt();
  // Tested before the loop, so that a damaged count stops the run instead of driving the reads
  // below.
  if (k < 0 || k > edge_index_table.Count()) {
    stop_runf(1, StopLog::errors,
              "*** Bad potentials record in file %s: %d edges for a mesh of %d ***\n",
              file->Name().c_str(), k, edge_index_table.Count());
  }
  for (int j = 0; j < k; ++j) {
    const int edge = file->ReadInt();
    const int index = file->ReadInt();
    if (edge < 0 || edge >= edge_index_table.Count()) {
      stop_runf(1, StopLog::errors, "*** Bad potentials record in file %s: edge index %d ***\n",
                file->Name().c_str(), edge);
    }
    // Edges that the record does not name keep the entry they had before.
    edge_index_table[edge] = index;
  }
  VX_Potentials::Read(file);
}

void VX_EdgePotentials::Skip(VX_BinaryFile* file) const {
  file->ReadInt();
  const int k = file->ReadInt();
  // Each pair is two integers of 4 bytes, so 3 entries move the position on by 24 bytes to where
  // the base class's part begins.
  if (k > 0) std::fseek(file->Stream(), 8L * k, SEEK_CUR);
  VX_Potentials::Skip(file);
}

void VX_EdgePotentials::Print(VX_TextFile* file, int) const {
  FILE* out = file->Stream();
  std::fprintf(out, "%s\n", asterisks);
  std::fprintf(out,
               "*                              Edge potentials                              "
               "                    *\n");
  std::fprintf(out, "%s\n\n", asterisks);
  std::fprintf(out, "  Mesh No.%d\n", mesh->meshNumber + 1);
  std::fprintf(out,
               "      Index      No.              name         position    coefficient  "
               "independent\n");
  const VX_EdgeElementArray& edges = *mesh->edges;
  const VX_NodeArray& nodes = *mesh->nodes;
  int printed = 0;
  for (int i = 0; i < edge_index_table.Count(); ++i) {
    int count = 0;
    // The reference takes a non-const owner, hence the cast in this const method; the variables
    // are only read.
    const VARIABLE* v =
        VX_PotentialRef{edge_index_table[i], const_cast<VX_EdgePotentials*>(this)}.Variables(count);
    if (!v) continue;
    const VX_EdgeElement& edge = edges[i];
    // Counts the rows printed, not the edges: edges without variables are passed over and leave no
    // gap in the numbers.
    std::fprintf(out, "   %5d:", printed++);
    std::fprintf(out, "   %5d(%5d-%5d):", edge.number, nodes[edge.startNode].id,
                 nodes[edge.endNode].id);
    const bool periodic = (edge.flags & VX_EdgeElement::OnPeriodic) != 0;
    for (int j = 0; j < count; ++j) {
      std::fprintf(out, "%s", variable_name_mark(v[j].name));
      std::fprintf(out, "  %6d", v[j].position);
      std::fprintf(out, "  %5.1f", v[j].coefficient);
      if (periodic) std::fprintf(out, "%s", edge.relationSign != 0 ? "       " : "      *");
    }
    std::fprintf(out, " \n");
  }
  std::fprintf(out, "\n\n");
  std::fflush(out);
}

VX_A_Potentials::VX_A_Potentials(VX_Mesh* m) : VX_EdgePotentials(m) {
  ownerName = magnetic_variable_name;
  // Every edge of the mesh takes one potential of one variable, so the arrays are
  // sized once instead of growing step by step.
  potentials->Reserve(edge_index_table.Count());
  variables->Reserve(edge_index_table.Count());
}

void VX_A_Potentials::CreateElementEdgeUnknowns(const VX_SolidRef& element) {
  const VX_SolidElement& record = element.Element();
  const int edges = element_type_table.Solid(record.typeIndex).edges;
  const int* edgeList = element.solids->secondList.Array() + record.edgeStart;
  const VX_EdgeElementArray& meshEdges = *mesh->edges;
  const bool sliding = mesh->StatorRotorRun();
  for (int k = 0; k < edges; ++k) {
    const int edge = edgeList[k];
    // In a run with stator and rotor, edges with a sliding mark get no unknown here; in other runs
    // the marks are ignored and every edge of the element gets one.
    if (sliding && (meshEdges[edge].state & VX_EdgeElement::SlidingMarksMask)) continue;
    SetEdgeVariable(edge, -1, 1.0);
  }
}

int VX_A_Potentials::CreateElementPotentials(const VX_SolidRef& element) {
  CreateElementEdgeUnknowns(element);
  // The total number of unknowns so far, not the number this element added.
  return numVariables;
}

// Takes the unknown from an edge but leaves its table entry pointing at a potential with no
// variables. An edge that has no potential is passed over.
void VX_A_Potentials::EmptyEdgePotential(int edge) {
  const int index = edge_index_table[edge];
  if (index < 0 || index >= potentials->Count()) return;
  POTENTIAL& p = (*potentials)[index];
  int count = 0;
  const VARIABLE* v = Ref(index).Variables(count);
  if (v) {
    bool unnamed = false;
    for (int j = 0; j < count; ++j) unnamed = unnamed || v[j].name == 0;
    // A single variable with name 0 leaves the whole group as it is; the potential is still
    // emptied below.
    if (!unnamed) {
      // The place of the variables comes from p.first, so they must be blanked before it is reset.
      VARIABLE* w = variables->Array() + p.first;
      for (int j = 0; j < count; ++j) w[j] = blank_variable;
    }
  }
  p.count = 0;
  p.first = -1;
}

void VX_A_Potentials::FixBoundaryFaces(const VX_FacetElementArray& set) {
  // There are no node unknowns here, so the nodes of the faces are ignored.
  ForEachFaceItem(
      set, [](int) {}, [this](int edge) { EmptyEdgePotential(edge); });
}

void VX_A_Potentials::FixFlaggedItems(VX_Mesh* m) {
  const VX_EdgeElementArray& edges = *m->edges;
  for (int i = 0; i < edges.Count(); ++i) {
    if (edges[i].flags & VX_EdgeElement::OnBn0Plane) EmptyEdgePotential(i);
  }
}

void VX_A_Potentials::NewCurrentoElementMatrix(const VX_ConductivityTable& table) {
  // Sized for the largest element so that one matrix serves the whole mesh; maxEdges must be
  // computed before this call.
  currentoMatrix = std::make_unique<VX_A_CurrentoElementMatrix<VX_MetricSolidRef>>(
      mesh->solids->maxEdges, table);
}

void VX_A_Potentials::DeleteCurrentoElementMatrix() { currentoMatrix.reset(); }

void VX_A_Potentials::AssembleMagneticMatrix(const VX_MagneticMaterialTable& materials,
                                             VX_BlockSymmetricMatrix<double>& matrix) {
  assemble_magnetic_matrix(*this, materials, matrix);
}

void VX_A_Potentials::AssembleCurrentMatrix(const VX_ConductivityTable& conductivities,
                                            VX_BlockSymmetricMatrix<double>& matrix) {
  // With false only the edge terms are added; the A-Phi potentials pass true to add the node terms
  // as well.
  assemble_current_matrix(*this, conductivities, matrix, false);
}

double VX_A_Potentials::ElementJouleHeat(const VX_MetricSolidRef& element,
                                         VX_ItemValues& derivatives) {
  // The matrix exists only between NewCurrentoElementMatrix and DeleteCurrentoElementMatrix, so
  // the heat must be asked for between these two calls.
  VX_CHECK(CurrentoElementMatrix());
  return element_joule_heat(*currentoMatrix, element, derivatives);
}

std::unique_ptr<VX_MeshPotentials> new_A_potentials(VX_Mesh* mesh) {
  return std::make_unique<VX_A_Potentials>(mesh);
}
