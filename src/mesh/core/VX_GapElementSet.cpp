/*
 * Splits the mesh along its gap facets, so that groups of elements separated by a gap stop sharing
 * nodes. Process collects the gap elements, numbers their nodes, groups the elements around each
 * gap node through ordinary faces, and lets SplitNodes give each group its own copy. It then
 * refreshes edges and facet corners and aligns the two faces of each gap element. nodeMap turns a
 * mesh node into the gap-node number that indexes connections; it covers the nodes present before
 * the split. Write and Read carry the gap elements alone.
 */
#include "mesh/core/VX_GapElementSet.h"

#include <algorithm>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/core/VX_SourceFaces.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// The face nodes (node indices, face-node table order) of face `face` of a solid.
int face_nodes(const VX_Mesh& mesh, int solid, int face, int* out) {
  const VX_SolidElementArray& solids = *mesh.solids;
  const VX_SolidElement& element = solids[solid];
  const VX_SolidTypeSizes& type = element_type_table.Solid(element.typeIndex);
  VX_CHECK(face < type.faces);
  for (int m = 0; m < type.faceNodeCount[face]; ++m) {
    // Face numbers count from 0, but the entries of the face-node table count from 1, hence the -
    // 1: with nodeStart 40, a table entry of 3 reads nodeList[42].
    out[m] = solids.nodeList[element.nodeStart + type.faceNodeTable[face][m] - 1];
  }
  return type.faceNodeCount[face];
}

VX_3dPoint point_of(const VX_Mesh& mesh, int node) {
  const VX_Node& n = (*mesh.nodes)[node];
  return {n.x, n.y, n.z};
}

// Replaces every occurrence of `from` by `to` in the node-list segment of an element.
template <class Array>
void relink(Array& array, int element, int count, int from, int to) {
  int* nodes = array.nodeList.Array() + array[element].nodeStart;
  for (int m = 0; m < count; ++m) {
    if (nodes[m] == from) nodes[m] = to;
  }
}

}  // namespace

// Looks up the element by index and kind, since a solid and a facet element can have the same
// index. If it is already in group 2 and is added to group 0, every entry of group 2 moves to
// group 0 and 0 is returned.
int NodeConnection::AddElement(int element, char kind, int group) {
  for (int i = 0; i < elements.Count(); ++i) {
    Element& entry = elements[i];
    if (entry.element != element || entry.kind != kind) continue;
    const int current = entry.group;
    if (group == -1 || group == current) return current;
    const int low = std::min(current, group);
    const int high = std::max(current, group);
    for (int k = 0; k < elements.Count(); ++k) {
      if (elements[k].group == high) elements[k].group = low;
    }
    return low;
  }
  // A merge leaves groupCount as it was, so a new group still gets an unused number; SplitNodes
  // closes the holes.
  if (group == -1) group = groupCount++;
  Element entry;
  entry.element = element;
  entry.kind = kind;
  entry.group = group;
  elements.Append(entry);
  return group;
}

bool VX_GapElementSet::IsGapFacet(int facet) const {
  if (facet < 0) return false;
  VX_CHECK(mesh->facets->propertyIds == 0);
  return mesh->Run().FaceIsGap((*mesh->facets)[facet].property);
}

void VX_GapElementSet::CollectGapElements() {
  const VX_FacetElementArray& faces = *mesh->surfaceFacets;
  gapElements.SetCount(0);
  for (int i = 0; i < faces.Count(); ++i) {
    const VX_IncidentFacetElement& face = faces[i];
    if (!IsGapFacet(face.facet)) continue;
    VX_GapElement gap;
    gap.facet = face.facet;
    gap.lowerSolid = face.lowerSolid;
    gap.upperSolid = face.upperSolid;
    gap.lowerFace = face.lowerFace;
    gap.upperFace = face.upperFace;
    gapElements.Append(gap);
  }
  gapElements.SetCapacity(gapElements.Count());
}

void VX_GapElementSet::NumberGapNodes() {
  gapNodeCount = 0;
  gapEdgeCount = 0;
  nodeMap.SetCount(mesh->nodes->Count());
  edgeMap.SetCount(mesh->edges->Count());
  std::fill(nodeMap.Array(), nodeMap.Array() + nodeMap.Count(), -1);
  std::fill(edgeMap.Array(), edgeMap.Array() + edgeMap.Count(), -1);
  const VX_FaceElementArray& facets = *mesh->facets;
  for (int g = 0; g < gapElements.Count(); ++g) {
    const VX_FacetElement& facet = facets[gapElements[g].facet];
    const VX_FacetTypeSizes& type = element_type_table.Facet(facet.typeIndex);
    for (int m = 0; m < type.nodes; ++m) {
      // Numbers follow first appearance: gap triangles on nodes 5, 8, 9 and 8, 9, 12 give these
      // nodes 0, 1, 2 and 3, and gapNodeCount ends at 4.
      int& number = nodeMap[facets.nodeList[facet.nodeStart + m]];
      if (number == -1) number = gapNodeCount++;
    }
    for (int k = 0; k < type.edges && facets.secondList.Count() > 0; ++k) {
      int& number = edgeMap[facets.secondList[facet.edgeStart + k]];
      if (number == -1) number = gapEdgeCount++;
    }
  }
}

// The result is indexed by gap-node number, not by mesh node, so NumberGapNodes has to run first.
// Without sources every entry is 0, and Process then joins the two solids of each ordinary face.
std::vector<char> VX_GapElementSet::CutNodes(const VX_SourceFaces* sources) const {
  std::vector<char> cut(static_cast<size_t>(gapNodeCount), 0);
  if (!sources) return cut;
  const VX_FaceElementArray& facets = *mesh->facets;
  for (int g = 0; g < gapElements.Count(); ++g) {
    if (!sources->IsCutFace(*mesh, gapElements[g].facet)) continue;
    const VX_FacetElement& facet = facets[gapElements[g].facet];
    const int count = element_type_table.Facet(facet.typeIndex).nodes;
    for (int m = 0; m < count; ++m) {
      cut[static_cast<size_t>(nodeMap[facets.nodeList[facet.nodeStart + m]])] = 1;
    }
  }
  return cut;
}

// Each group gets a new node, even when a connection has just one group. The old node stays in the
// array, and the gap facets, which Process enters in no connection, go on naming it. A connection
// that no ordinary face reached has no groups, so its node of -1 is not looked up.
int VX_GapElementSet::SplitNodes() {
  VX_NodeArray& nodes = *mesh->nodes;
  VX_SolidElementArray& solids = *mesh->solids;
  VX_FaceElementArray& facets = *mesh->facets;
  int created = 0;
  std::vector<int> renumbered;
  for (int c = 0; c < connections.Count(); ++c) {
    NodeConnection& connection = connections[c];
    // Groups renumbered 0 .. G-1 in the order of their first entry.
    renumbered.assign(static_cast<size_t>(connection.groupCount), -1);
    int groups = 0;
    for (int i = 0; i < connection.elements.Count(); ++i) {
      // With groupCount 4 and entries in groups 0, 2, 2, 3, the new numbers are 0, 1, 1, 2 and
      // groups ends at 3, so no node is made for the number a merge left unused.
      int& number = renumbered[static_cast<size_t>(connection.elements[i].group)];
      if (number == -1) number = groups++;
    }
    for (int i = 0; i < connection.elements.Count(); ++i) {
      connection.elements[i].group = renumbered[static_cast<size_t>(connection.elements[i].group)];
    }
    connection.groupCount = groups;
    connection.newNodes.SetCount(groups);
    const int old = connection.node;
    for (int q = 0; q < groups; ++q) {
      VX_Node copy;
      // The position is copied before Append, because growing the array may move its storage and
      // leave this reference dangling.
      const VX_Node& original = nodes[old];
      copy.x = original.x;
      copy.y = original.y;
      copy.z = original.z;
      // Widen has to follow each Append, as the next id is read from the range: with a maximum of
      // 120, three groups get 121, 122 and 123.
      copy.id = nodes.max + 1;
      nodes.Append(copy);
      nodes.Widen(copy.id);
      const int added = nodes.Count() - 1;
      connection.newNodes[q] = added;
      ++created;
      for (int i = 0; i < connection.elements.Count(); ++i) {
        const NodeConnection::Element& entry = connection.elements[i];
        if (entry.group != q) continue;
        if (entry.kind == 's') {
          relink(solids, entry.element,
                 element_type_table.Solid(solids[entry.element].typeIndex).nodes, old, added);
        } else {
          relink(facets, entry.element,
                 element_type_table.Facet(facets[entry.element].typeIndex).nodes, old, added);
        }
      }
    }
  }
  return created;
}

int VX_GapElementSet::Process(VX_Mesh* owner, const VX_GeometrySettings& geometry,
                              const VX_SourceFaces* sources) {
  mesh = owner;
  CollectGapElements();
  NumberGapNodes();
  connections.SetCapacity(0);
  connections.SetCapacity(gapNodeCount);
  connections.SetCount(gapNodeCount);
  const std::vector<char> cutNodes = CutNodes(sources);
  const auto conducts = [this](int solid) {
    return mesh->Run().SolidIsConductor((*mesh->solids)[solid].property);
  };

  const VX_FacetElementArray& faces = *mesh->surfaceFacets;
  int nodesOfFace[VX_SolidTypeSizes::maxFaceNodes];
  for (int i = 0; i < faces.Count(); ++i) {
    const VX_IncidentFacetElement& face = faces[i];
    // Skipping the gap faces is what separates the two sides: solids end up in one group only if
    // ordinary faces at this node link them, directly or through other solids.
    if (IsGapFacet(face.facet)) continue;
    const bool lower = face.lowerSolid != -1;
    const int count = face_nodes(*mesh, lower ? face.lowerSolid : face.upperSolid,
                                 lower ? face.lowerFace : face.upperFace, nodesOfFace);
    // Around the rim of a cut that ends on a conductor's surface, a face between the
    // conductor and a non-conducting solid would join the conductor's two sides through
    // the non-conducting solids: such a face keeps its solids' groups apart, and a
    // facet element on it goes with the conductor.
    const bool twoSided = face.lowerSolid != -1 && face.upperSolid != -1;
    int mixed = -1;  // asked of the materials only at a node of a cut
    for (int m = 0; m < count; ++m) {
      const int g = nodeMap[nodesOfFace[m]];
      if (g < 0) continue;
      NodeConnection& connection = connections[g];
      connection.node = nodesOfFace[m];
      // The answer is the same at all nodes of the face, so it is worked out once, at the first
      // cut node. At nodes that are not on a cut the face still joins its two solids.
      if (mixed < 0 && twoSided && cutNodes[static_cast<size_t>(g)]) {
        mixed = conducts(face.lowerSolid) != conducts(face.upperSolid) ? 1 : 0;
      }
      int group = -1;
      if (mixed == 1 && cutNodes[static_cast<size_t>(g)]) {
        const int lower = connection.AddElement(face.lowerSolid, 's', -1);
        const int upper = connection.AddElement(face.upperSolid, 's', -1);
        group = conducts(face.lowerSolid) ? lower : upper;
      } else {
        // Handing the lower solid's group to the upper one joins them: with the lower in group 0
        // and the upper already in group 2, the second call merges 2 into 0 and returns 0. On a
        // one-sided face the single solid keeps its group or opens a new one.
        if (face.lowerSolid != -1) group = connection.AddElement(face.lowerSolid, 's', -1);
        if (face.upperSolid != -1) group = connection.AddElement(face.upperSolid, 's', group);
      }
      if (face.facet != -1) connection.AddElement(face.facet, 'f', group);
    }
  }

  const int created = SplitNodes();
  if (created > 0) {
    // The split nodes leave edges and face corners that name the old node: the edges are
    // made again from the relinked node lists, and the surface facets read their corners
    // again from their solids (and are sorted again, since the keys changed).
    mesh->GetEdges();
    VX_FacetElementArray& list = *mesh->surfaceFacets;
    for (int i = 0; i < list.Count(); ++i) {
      VX_IncidentFacetElement& face = list[i];
      const bool lower = face.lowerSolid != -1;
      VX_IncidentFacetElement fresh;
      fresh.SetFromSolidFace(*mesh, lower ? face.lowerSolid : face.upperSolid,
                             lower ? face.lowerFace : face.upperFace);
      // Only the corners are copied, so the record keeps its facet, solids and face numbers.
      std::copy(fresh.corners, fresh.corners + 4, face.corners);
    }
    // Gap elements hold facet and solid indices, not positions in this list, so sorting leaves
    // them valid.
    std::stable_sort(list.Array(), list.Array() + list.Count(),
                     [](const VX_IncidentFacetElement& a, const VX_IncidentFacetElement& b) {
                       return compare_facet_keys(a, b) < 0;
                     });
  }

  FILE* check = check_stream;
  if (check)
    std::fprintf(check, "\n **** New %d nodes are added in gap processing. *** \n", created);
  for (int g = 0; g < gapElements.Count(); ++g) {
    VX_GapElement& gap = gapElements[g];
    // Stays 0 when a side is missing or no corner matches, so 0 alone does not prove a match at
    // the first corner.
    gap.alignment = 0;
    if (gap.lowerSolid < 0 || gap.upperSolid < 0) continue;
    int lowerNodes[VX_SolidTypeSizes::maxFaceNodes];
    int upperNodes[VX_SolidTypeSizes::maxFaceNodes];
    face_nodes(*mesh, gap.lowerSolid, gap.lowerFace, lowerNodes);
    face_nodes(*mesh, gap.upperSolid, gap.upperFace, upperNodes);
    const VX_SolidTypeSizes& upperType =
        element_type_table.Solid((*mesh->solids)[gap.upperSolid].typeIndex);
    // After the split the two faces can have different node indices, so corners are matched by
    // position. If the lower face starts at A and the upper face lists C, A, B, the match at k = 1
    // gives alignment 1.
    const VX_3dPoint first = point_of(*mesh, lowerNodes[0]);
    for (int k = 0; k < upperType.faceCorners[gap.upperFace]; ++k) {
      const VX_3dPoint corner = point_of(*mesh, upperNodes[k]);
      if (points_equal(&first, &corner, geometry)) {
        gap.alignment = k;
        break;
      }
    }
  }
  if (check) {
    for (int g = 0; g < gapElements.Count(); ++g) print_gap_element(gapElements[g], check, *mesh);
    const VX_NodeArray& nodes = *mesh->nodes;
    for (int c = 0; c < connections.Count(); ++c) {
      const NodeConnection& connection = connections[c];
      std::fprintf(check,
                   "Node::%d  Elements::", connection.node >= 0 ? nodes[connection.node].id : -1);
      for (int i = 0; i < connection.elements.Count(); ++i) {
        const NodeConnection::Element& entry = connection.elements[i];
        const int id = entry.kind == 's' ? (*mesh->solids)[entry.element].id
                                         : (*mesh->facets)[entry.element].id;
        std::fprintf(check, " %c:%d ( %d ) ", entry.kind, id, entry.group);
      }
      std::fprintf(check, "\nnew Node::");
      for (int q = 0; q < connection.newNodes.Count(); ++q) {
        std::fprintf(check, "%d  (%d) ", connection.newNodes[q], nodes[connection.newNodes[q]].id);
      }
      std::fprintf(check, "\n");
    }
    std::fflush(check);
  }
  return 1;
}

// The gap elements and both counts stay, but CutNodes needs NumberGapNodes again before its next
// use.
void VX_GapElementSet::ReleaseWorkingData() {
  nodeMap.SetCapacity(0);
  edgeMap.SetCapacity(0);
  for (int c = 0; c < connections.Count(); ++c) {
    connections[c].elements.SetCapacity(0);
    connections[c].newNodes.SetCapacity(0);
  }
  connections.SetCapacity(0);
}

void print_gap_element(const VX_GapElement& gap, FILE* stream, const VX_Mesh& mesh) {
  const VX_FaceElementArray& facets = *mesh.facets;
  const VX_FacetElement& facet = facets[gap.facet];
  std::fprintf(stream, "GapElement::%d  nodes::", facet.id);
  const int count = element_type_table.Facet(facet.typeIndex).nodes;
  for (int m = 0; m < count; ++m) {
    std::fprintf(stream, "%d  ", (*mesh.nodes)[facets.nodeList[facet.nodeStart + m]].id);
  }
  std::fprintf(stream, "\n");
  if (gap.lowerSolid >= 0) {
    std::fprintf(stream, "LowerSolid::%d  face_no::%d \n", (*mesh.solids)[gap.lowerSolid].id,
                 gap.lowerFace);
  }
  if (gap.upperSolid >= 0) {
    std::fprintf(stream, "UpperSolid::%d  face_no::%d \n", (*mesh.solids)[gap.upperSolid].id,
                 gap.upperFace);
  }
}

void VX_GapElementSet::Write(VX_BinaryFile* file) const {
  const int count = gapElements.Count();
  file->WriteInt(count > 0 ? count : 0);
  for (int g = 0; g < count; ++g) {
    // Works on a copy, so the reserved fields go out as 0 whatever the record in memory holds.
    VX_GapElement record = gapElements[g];
    record.reserved[0] = record.reserved[1] = 0;
    std::fwrite(&record, sizeof record, 1, file->Stream());
  }
}

void VX_GapElementSet::Read(VX_BinaryFile* file) {
  const int count = file->ReadInt();
  // Emptied before the count is tested, so a count of 0 or less leaves an empty set.
  gapElements.SetCapacity(0);
  if (count <= 0) return;
  const int64_t left = file->BytesLeft();
  // The product is formed in 64 bits: 200000000 records of 20 bytes make 4000000000, beyond a
  // 32-bit int. A negative BytesLeft skips this test and leaves a short file to the check after
  // the read.
  if (left >= 0 &&
      static_cast<int64_t>(count) * static_cast<int64_t>(sizeof(VX_GapElement)) > left) {
    stop_runf(1, StopLog::errors_and_check,
              "**** The gap elements of file %s claim %d records, more than the file holds. "
              "Job stops. ****\n",
              file->Name().c_str(), count);
  }
  gapElements.SetCount(count);
  const size_t read = std::fread(gapElements.Array(), sizeof(VX_GapElement),
                                 static_cast<size_t>(count), file->Stream());
  VX_CHECK(read == static_cast<size_t>(count));
}
