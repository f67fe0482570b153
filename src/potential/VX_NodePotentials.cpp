/*
 * Keeps one potential index per mesh node and answers the node operations of the mesh potentials
 * through that table. Creation fills the entries, fixing resets them to -1, and the rest of the
 * code reads a node's variables by way of its entry. For periodic meshes, SetUpPeriodic lists the
 * nodes and ApplyPeriodic later gives the images the unknown of their partner and releases the
 * lists; numbering must happen in between. Write, Read and Skip share one record layout, with the
 * node table ahead of the base class data, and must change together.
 */
#include "potential/VX_NodePotentials.h"

#include <cstdio>

#include "basic/VX_Error.h"
#include "element/VX_ElementRef.h"
#include "io/VX_File.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

const char* const asterisks =
    "*************************************************************************************"
    "************";

}  // namespace

// A null mesh gives an empty table, for which NodePotential answers with index -1 for every node.
VX_NodePotentials::VX_NodePotentials(VX_Mesh* m) : node_index_table(m ? m->nodes->Count() : 0) {
  mesh = m;
}

int VX_NodePotentials::RenumberPotentials(int* table, int next) {
  return RenumberItemPotentials(node_index_table.Array(), node_index_table.Count(), table, next);
}

// A node outside the table gets the same answer as a node without a potential, so callers need no
// range test of their own.
VX_PotentialRef VX_NodePotentials::NodePotential(int node) {
  if (node < 0 || node >= node_index_table.Count()) return VX_PotentialRef{-1, this};
  return VX_PotentialRef{node_index_table[node], this};
}

// Position -1 makes a new potential with no position given; any other position becomes the node's
// single variable with coefficient 1.
void VX_NodePotentials::SetNodeUnknown(int node, int position) {
  if (position == -1) {
    NewPotential(&node_index_table[node], ownerName, -1, 1.0);
  } else {
    SetSingleVariable(&node_index_table[node], position, ownerName, 1.0);
  }
}

void VX_NodePotentials::SetNodeVariable(int node, int position, double coefficient) {
  NewPotential(&node_index_table[node], ownerName, position, coefficient);
}

int VX_NodePotentials::AssignNodePotential(int node, int index) {
  node_index_table[node] = index;
  return index;
}

// Only the table entry is cleared. Other nodes that hold the same potential index keep it, and the
// potential itself is not touched here.
void VX_NodePotentials::FixNode(int node) { node_index_table[node] = -1; }

void VX_NodePotentials::SetNodePotentialIndex(int node, int value) {
  node_index_table[node] = value;
}

void VX_NodePotentials::AddElementVariables(const VX_SolidRef& element,
                                            SORTED_INT_LIST* collector) {
  const int nodes = element_type_table.Solid(element.Element().typeIndex).nodes;
  for (int k = 0; k < nodes; ++k) {
    int count = 0;
    const VARIABLE* v = NodePotential(element.NodeIndex(k)).Variables(count);
    // Only the first variable of a node is collected, and a node without variables adds nothing.
    if (v) sorted_int_list_insert(collector, v[0].position);
  }
}

int VX_NodePotentials::AddConnections(VX_PotentialConnection& connection) {
  const VX_SolidElementArray& solids = *mesh->solids;
  const int* nodeList = solids.nodeList.Array();
  const int* table = node_index_table.Array();
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& element = solids[e];
    const int nodes = element_type_table.Solid(element.typeIndex).nodes;
    const int* local = nodeList + element.nodeStart;
    for (int k = 0; k < nodes; ++k) {
      const VX_PotentialRef p{table[local[k]], this};
      // Starting at k visits each unordered pair once, with the node's coupling to itself
      // included: 4 nodes give 4 + 3 + 2 + 1 = 10 pairs.
      for (int l = k; l < nodes; ++l) {
        connection.ConnectPotentials(p, VX_PotentialRef{table[local[l]], this},
                                     magnetic_variable_name, 0);
      }
    }
  }
  return solids.Count();
}

// Both lists grow together, so entry i of each names the same node. The pointers refer into the
// mesh's node array, which must stay in place until ApplyPeriodic releases the lists.
void VX_NodePotentials::SetUpPeriodic(VX_Mesh* m, VX_PeriodicItemLists& condition) {
  condition.nodes = std::make_unique<VX_SimpleArray<VX_Node*>>();
  condition.nodeIndices = std::make_unique<VX_SimpleArray<int>>();
  VX_NodeArray& nodes = *m->nodes;
  for (int i = 0; i < nodes.Count(); ++i) {
    VX_Node& node = nodes[i];
    if ((node.linkFlags & VX_Node::OnPeriodic) && !(node.boundaryFlags & VX_Node::OnBn0Plane)) {
      condition.nodes->Append(&node);
      condition.nodeIndices->Append(i);
    }
  }
}

int VX_NodePotentials::ApplyPeriodic(VX_Mesh*, VX_PeriodicItemLists& condition) {
  if (condition.nodes) {
    const VX_SimpleArray<VX_Node*>& listed = *condition.nodes;
    const VX_SimpleArray<int>& indices = *condition.nodeIndices;
    // An image has relation byte 0 and a partner other than itself; a node linked to itself ends
    // the chain.
    const auto image = [](const VX_Node& n) {
      return n.relationSign == 0 && n.relatedNode && n.relatedNode != &n;
    };
    const auto link_sign = [](const VX_Node& n) {
      return (n.state & VX_Node::PeriodicSignMask) == 1 ? -1.0 : 1.0;
    };
    for (int i = 0; i < listed.Count(); ++i) {
      const VX_Node& node = *listed[i];
      if (node.relationSign != 0 || !node.relatedNode) continue;
      // Where the faces of two conditions meet, a node is linked to an image of the
      // other condition: follow the links to the independent node.
      double sign = link_sign(node);
      const VX_Node* root = node.relatedNode;
      // The signs multiply along the chain, so two antiperiodic links give +1. The hop limit ends
      // the walk when links form a closed loop.
      for (int hops = 0; image(*root) && hops < listed.Count(); ++hops) {
        sign *= link_sign(*root);
        root = root->relatedNode;
      }
      int partner = -1;
      for (int j = 0; j < listed.Count(); ++j) {
        if (listed[j]->id == root->id) {
          partner = j;
          break;
        }
      }
      // A root that is not on the list leaves this node without an unknown.
      if (partner < 0) continue;
      int count = 0;
      const VARIABLE* v = NodePotential(indices[partner]).Variables(count);
      // When the root has no potential or no variables, its image stays without one too.
      if (node_index_table[indices[partner]] < 0 || !v) continue;
      // Copied by value, because v points into the variable storage that SetSingleVariable may
      // change.
      const VARIABLE tie = v[0];
      // The pairing marks the relation kind on the image node that keeps its own unknown
      // (the root of the chain): a pair whose mark sits only there is antiperiodic too, so
      // this node takes the negative of the root's value.
      if (sign > 0.0 && link_sign(*root) < 0.0) sign = -sign;
      // If the root holds position 7 with coefficient 1.0 and only the root is marked, sign goes
      // from 1 to -1 and the image gets position 7 with coefficient -1.0. If both are marked, sign
      // is already -1 and is not turned again.
      SetSingleVariable(&node_index_table[indices[i]], tie.position, tie.name,
                        sign * tie.coefficient);
    }
  }
  condition.nodes.reset();
  condition.nodeIndices.reset();
  return numVariables;
}

// A table {4, -1, 0} is written as the count 2, then the pairs 0 4 and 2 0, then the base class
// data.
void VX_NodePotentials::Write(VX_BinaryFile* file) const {
  int k = 0;
  for (int i = 0; i < node_index_table.Count(); ++i) k += node_index_table[i] != -1;
  file->WriteInt(k);
  for (int i = 0; i < node_index_table.Count(); ++i) {
    if (node_index_table[i] == -1) continue;
    file->WriteInt(i);
    file->WriteInt(node_index_table[i]);
  }
  VX_Potentials::Write(file);
}

// Nodes absent from the record keep their entry, which is -1 in a newly constructed object.
void VX_NodePotentials::Read(VX_BinaryFile* file) {
  const int k = file->ReadInt();
  if (k < 0 || k > node_index_table.Count()) {
    stop_runf(1, StopLog::errors,
              "*** Bad potentials record in file %s: %d nodes for a mesh of %d ***\n",
              file->Name().c_str(), k, node_index_table.Count());
  }
  for (int j = 0; j < k; ++j) {
    const int node = file->ReadInt();
    const int index = file->ReadInt();
    if (node < 0 || node >= node_index_table.Count()) {
      stop_runf(1, StopLog::errors, "*** Bad potentials record in file %s: node index %d ***\n",
                file->Name().c_str(), node);
    }
    node_index_table[node] = index;
  }
  VX_Potentials::Read(file);
}

void VX_NodePotentials::Skip(VX_BinaryFile* file) const {
  const int k = file->ReadInt();
  // A pair takes 8 bytes, so a record of 3 nodes moves the file on by 24 before the base class
  // skips its own part.
  if (k > 0) std::fseek(file->Stream(), 8L * k, SEEK_CUR);
  VX_Potentials::Skip(file);
}

void VX_NodePotentials::Print(VX_TextFile* file, int) const {
  if (numVariables == 0) return;
  FILE* out = file->Stream();
  std::fprintf(out, "%s\n", asterisks);
  std::fprintf(out,
               "*                              Node potentials                              "
               "                    *\n");
  std::fprintf(out, "%s\n\n", asterisks);
  std::fprintf(out, "  Mesh No.%d\n", mesh->meshNumber + 1);
  std::fprintf(out, "      No.              name         position    coefficient  independent\n");
  const VX_NodeArray& nodes = *mesh->nodes;
  for (int i = 0; i < node_index_table.Count(); ++i) {
    int count = 0;
    // The reference type needs a non-const owner; the cast serves reading only.
    const VARIABLE* v =
        VX_PotentialRef{node_index_table[i], const_cast<VX_NodePotentials*>(this)}.Variables(count);
    if (!v) continue;
    const VX_Node& node = nodes[i];
    std::fprintf(out, "   %5d:", node.id);
    const bool linked =
        (node.linkFlags & (VX_Node::OnInterMeshPeriodic | VX_Node::OnPeriodic)) != 0;
    for (int j = 0; j < count; ++j) {
      std::fprintf(out, "    %d    ", v[j].name);
      std::fprintf(out, "  %6d", v[j].position);
      std::fprintf(out, "  %5.1f", v[j].coefficient);
      if (linked) std::fprintf(out, "%s", node.relationSign != 0 ? "       " : "      *");
    }
    std::fprintf(out, " \n");
  }
  std::fprintf(out, "\n\n");
  std::fflush(out);
}

// The owner name goes into the variables that SetNodeUnknown makes. It has to equal the name
// AddConnections passes on, so that the couplings concern these unknowns.
VX_Phi_Potentials::VX_Phi_Potentials(VX_Mesh* m) : VX_NodePotentials(m) {
  ownerName = magnetic_variable_name;
}

std::unique_ptr<VX_MeshPotentials> new_Phi_potentials(VX_Mesh* mesh) {
  return std::make_unique<VX_Phi_Potentials>(mesh);
}
