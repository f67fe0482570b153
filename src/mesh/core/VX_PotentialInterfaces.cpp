/*
 * Finds the faces where solids of a potential region meet solids of no region, and keeps them in
 * one list per region kind. SetPotentialRegions has to run first, because it writes into each
 * solid's flags the region that CollectFaces, AddFacetByRegion and AddPeriodicFacet read back. A
 * registered face goes through mark_potential_region, which stamps the kind on its nodes and
 * edges, and then through Append. mark_interface_solids comes last, as it looks for those edge
 * stamps. Write and Read carry only the lists, so reading does not restore the stamps.
 */
#include "mesh/core/VX_PotentialInterfaces.h"

#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Lists.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"

int potential_interface_count = 0;

namespace {

constexpr uint8_t node_kind_shift = 5;  // boundary flag bits 5-6
constexpr uint8_t edge_kind_shift = 2;  // edge flag bits 2-3

// The region number sits one bit up in the flags, so a solid of region 2 holds 4 there and 4 >> 1
// gives 2 back; 0 means no region.
int region_of(const VX_SolidElement& solid) {
  return (solid.flags & VX_SolidElement::PotentialRegionMask) >> 1;
}

int material_potential(const VX_Mesh& mesh, const VX_SolidElement& solid) {
  return mesh.Run().SolidPotential(solid.property);
}

}  // namespace

// A new kind replaces the earlier one, so a node or edge shared by faces of two interfaces keeps
// the kind of the last call, and k = 0 erases the mark.
void mark_potential_region(VX_Mesh& mesh, const VX_InterfaceFace& face, int k) {
  const VX_SolidElementArray& solids = *mesh.solids;
  const VX_SolidElement& solid = solids[face.solid];
  const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
  const int f = face.faceNumber;
  VX_CHECK(f < type.faces && k >= 0 && k <= 3);
  // Face tables count local nodes from 1, hence the - 1: entry 3 on a solid with nodeStart 40
  // reads nodeList[42].
  for (int m = 0; m < type.faceNodeCount[f]; ++m) {
    VX_Node& node = (*mesh.nodes)[solids.nodeList[solid.nodeStart + type.faceNodeTable[f][m] - 1]];
    // The old kind is cleared first because OR alone would merge kinds: 1 over an old 2 would read
    // as 3. Kind 2 lands as 2 << 5 = 64.
    node.boundaryFlags = static_cast<uint8_t>((node.boundaryFlags & ~VX_Node::InterfaceKindMask) |
                                              (k << node_kind_shift));
  }
  for (int i = 0; i < type.faceEdgeCount[f]; ++i) {
    // Edge entries are 1-based and signed by direction, so -3 and 3 both name local edge 2; the
    // mark does not depend on the direction.
    const int signedEdge = type.faceEdgeTable[f][i];
    const int local = (signedEdge < 0 ? -signedEdge : signedEdge) - 1;
    VX_EdgeElement& edge = (*mesh.edges)[solids.secondList[solid.edgeStart + local]];
    edge.flags = static_cast<uint8_t>((edge.flags & ~VX_EdgeElement::InterfaceKindMask) |
                                      (k << edge_kind_shift));
  }
}

VX_PotentialInterfaces::VX_PotentialInterfaces(VX_Mesh* owner, int interfaceCount)
    : mesh(owner), count(interfaceCount) {
  VX_CHECK(count >= 0);
  if (count > 0) interfaces = std::make_unique<VX_PotentialInterface[]>(count);
  for (int k = 0; k < count; ++k) {
    interfaces[k].number = k + 1;
    interfaces[k].mesh = owner;
  }
}

// Zeroes the padding in a copy because Write stores the records as raw bytes; leftovers there
// would make equal interfaces give different files.
void VX_PotentialInterfaces::Append(int k, const VX_InterfaceFace& face) {
  VX_CHECK(k >= 1 && k <= count);
  VX_InterfaceFace record = face;
  record.padding[0] = record.padding[1] = record.padding[2] = 0;
  interfaces[k - 1].faces.Append(record);
}

int VX_PotentialInterfaces::CollectFaces() {
  const VX_FacetElementArray& list = *mesh->surfaceFacets;
  const VX_SolidElementArray& solids = *mesh->solids;
  int added = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const VX_IncidentFacetElement& f = list[i];
    if (f.lowerSolid == -1 || f.upperSolid == -1) continue;
    const int r1 = region_of(solids[f.lowerSolid]);
    const int r2 = region_of(solids[f.upperSolid]);
    // Equal truth values mean that both solids lie in regions or neither does, so a face between
    // regions 1 and 2 is skipped, while 0 against 2 goes on with k = 2.
    if ((r1 != 0) == (r2 != 0)) continue;
    VX_InterfaceFace face;
    face.solid = r1 != 0 ? f.lowerSolid : f.upperSolid;
    face.faceNumber = r1 != 0 ? f.lowerFace : f.upperFace;
    const int k = r1 != 0 ? r1 : r2;
    mark_potential_region(*mesh, face, k);
    Append(k, face);
    ++added;
  }
  for (int k = 0; k < count; ++k) interfaces[k].faces.SetCapacity(interfaces[k].faces.Count());
  return added;
}

// Goes by the material and not by the region flags, so a solid whose region SetPotentialRegions
// has cleared still matches its POTENTIAL. With k = 0 the target is interface 1, so Append's check
// fails if there are no interfaces.
int VX_PotentialInterfaces::AddFacetByProperty(const VX_InterfaceFace& face, int k) {
  if (material_potential(*mesh, (*mesh->solids)[face.solid]) != k) return 0;
  const int target = k == 0 ? 1 : k;
  mark_potential_region(*mesh, face, target);
  Append(target, face);
  return 1;
}

int VX_PotentialInterfaces::AddFacetByRegion(const VX_InterfaceFace& face, int k) {
  const int r = region_of((*mesh->solids)[face.solid]);
  if (r != 0 && k == 0) {
    mark_potential_region(*mesh, face, r);
    Append(r, face);
    return 1;
  }
  // Here k is the region on the other side, as AddPeriodicFacet passes it. The face's own solid
  // has no region, so there is no list of its own to join and only its nodes and edges are marked.
  if (r == 0 && k != 0) mark_potential_region(*mesh, face, k);
  return 0;
}

int VX_PotentialInterfaces::AddPeriodicFacet(const VX_IncidentFacetElement& facet,
                                              const VX_IncidentFacetElement& partner) {
  const auto side = [](const VX_IncidentFacetElement& f) {
    const bool lower = f.lowerSolid != -1;
    VX_InterfaceFace face;
    face.solid = lower ? f.lowerSolid : f.upperSolid;
    face.facet = f.facet;
    face.faceNumber = lower ? f.lowerFace : f.upperFace;
    return face;
  };
  const VX_InterfaceFace other = side(partner);
  // The partner contributes just its region number. Own region 2 against partner region 0 appends
  // the face to interface 2; the reverse only marks it with 2.
  return AddFacetByRegion(side(facet), region_of((*mesh->solids)[other.solid]));
}

void VX_PotentialInterfaces::Write(VX_BinaryFile* file) const {
  for (int k = 0; k < count; ++k) {
    const VX_SimpleArray<VX_InterfaceFace>& faces = interfaces[k].faces;
    const int n = faces.Count();
    file->WriteInt(n > 0 ? n : 0);
    if (n > 0)
      std::fwrite(faces.Array(), sizeof(VX_InterfaceFace), static_cast<size_t>(n), file->Stream());
  }
}

void VX_PotentialInterfaces::Read(VX_BinaryFile* file) {
  for (int k = 0; k < count; ++k) {
    VX_SimpleArray<VX_InterfaceFace>& faces = interfaces[k].faces;
    const int n = file->ReadInt();
    faces.SetCapacity(0);
    if (n <= 0) continue;
    // The size test precedes SetCount so that a count larger than the file stops the job before
    // memory is requested for it. It multiplies in 64 bits, as 200 million records of 12 bytes
    // need 2.4 billion bytes, beyond a 32-bit int. A negative BytesLeft skips the test.
    const int64_t left = file->BytesLeft();
    if (left >= 0 &&
        static_cast<int64_t>(n) * static_cast<int64_t>(sizeof(VX_InterfaceFace)) > left) {
      stop_runf(1, StopLog::errors_and_check,
                "**** Potential interface %d of file %s claims %d faces, more than the file "
                "holds. Job stops. ****\n",
                k + 1, file->Name().c_str(), n);
    }
    faces.SetCount(n);
    const size_t read =
        std::fread(faces.Array(), sizeof(VX_InterfaceFace), static_cast<size_t>(n), file->Stream());
    VX_CHECK(read == static_cast<size_t>(n));
  }
}

std::unique_ptr<int[]> VX_PotentialInterfaces::CountByFacetType(int typeCount) const {
  std::unique_ptr<int[]> counts = std::make_unique<int[]>(static_cast<size_t>(typeCount));
  const VX_SolidElementArray& solids = *mesh->solids;
  for (int k = 0; k < count; ++k) {
    const VX_SimpleArray<VX_InterfaceFace>& faces = interfaces[k].faces;
    for (int i = 0; i < faces.Count(); ++i) {
      const VX_SolidTypeSizes& type = element_type_table.Solid(solids[faces[i].solid].typeIndex);
      const int facetType = type.faceType[faces[i].faceNumber];
      VX_CHECK(facetType >= 0 && facetType < typeCount);
      ++counts[facetType];
    }
  }
  return counts;
}

void VX_PotentialInterfaces::Print(FILE* stream) const {
  for (int k = 0; k < count; ++k) interfaces[k].Print(stream);
}

void VX_PotentialInterface::Print(FILE* stream) const {
  if (faces.Count() == 0) return;
  const char* rule =
      "*************************************************************************************"
      "************\n";
  const char* blank =
      "*                                                                                     "
      "          *\n";
  std::fprintf(stream, "%s%s", rule, blank);
  std::fprintf(stream,
               "*         Potential interface (%2d) surface elements (Total Reduce Boundary )    "
               "               *\n",
               number);
  std::fprintf(stream, "*         Domain index =%d     Number of elements = %5d  *\n",
               mesh->meshNumber, faces.Count());
  std::fprintf(stream, "%s%s\n", blank, rule);

  const VX_SolidElementArray& solids = *mesh->solids;
  const VX_NodeArray& nodes = *mesh->nodes;
  std::fprintf(stream,
               "                          ---------- Node connection table ---------- \n\n");
  std::fprintf(stream,
               "       No.      Type       1       2       3       4       5       6       7    "
               "   8 \n");
  for (int i = 0; i < faces.Count(); ++i) {
    const VX_SolidElement& solid = solids[faces[i].solid];
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    const int f = faces[i].faceNumber;
    const char* name = element_type_table.Facet(type.faceType[f]).name;
    std::fprintf(stream, "       %s ", name ? name : "");
    for (int m = 0; m < type.faceNodeCount[f]; ++m) {
      std::fprintf(stream, "  %6d",
                   nodes[solids.nodeList[solid.nodeStart + type.faceNodeTable[f][m] - 1]].id);
    }
    std::fprintf(stream, "\n");
  }
  std::fprintf(stream,
               "\n                          ---------- Edge connection table ---------- \n\n");
  std::fprintf(stream,
               "    Index.       1       2       3       4       5       6       7       8     "
               "  9      10 \n");
  for (int i = 0; i < faces.Count(); ++i) {
    const VX_SolidElement& solid = solids[faces[i].solid];
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    const int f = faces[i].faceNumber;
    std::fprintf(stream, "   %6d:", i);
    for (int e = 0; e < type.faceEdgeCount[f]; ++e) {
      const int entry = type.faceEdgeTable[f][e];
      const int local = (entry < 0 ? -entry : entry) - 1;
      const int g = solids.secondList[solid.edgeStart + local];
      const bool bit = bit_array_get(solid.edgeDirections, local) != 0;
      // The printed sign combines the table entry's sign with the solid's direction bit: entry -3
      // with bit 0 comes out positive, and global edge 41 prints as 42. Numbers start at 1 because
      // edge 0 could carry no sign.
      const bool positive = entry >= 0 ? bit : !bit;
      std::fprintf(stream, "   %5d", positive ? g + 1 : -(g + 1));
    }
    std::fprintf(stream, "\n");
  }
  std::fprintf(stream, "\n\n");
}

void VX_Mesh::SetPotentialRegions(bool extendTotal) {
  VX_SolidElementArray& list = *solids;
  constexpr uint8_t mask = VX_SolidElement::PotentialRegionMask;
  for (int e = 0; e < list.Count(); ++e) {
    const int potential = material_potential(*this, list[e]);
    VX_CHECK(potential >= 0 && potential <= 3);
    list[e].flags = static_cast<uint8_t>((list[e].flags & ~mask) | (potential << 1));
  }
  if (!extendTotal) return;
  // The nodes of region-free solids are collected in full before any region is cleared, so just
  // one layer is peeled off: in a row of solids with potentials 0, 1, 1, 1 the second drops to 0
  // and the third keeps 1. Collecting while clearing could eat through the whole region.
  std::vector<uint8_t> outside(static_cast<size_t>(nodes->Count()), 0);
  auto nodeCount = [&list](int e) { return element_type_table.Solid(list[e].typeIndex).nodes; };
  for (int e = 0; e < list.Count(); ++e) {
    if (list[e].flags & mask) continue;
    for (int m = 0; m < nodeCount(e); ++m)
      outside[static_cast<size_t>(list.nodeList[list[e].nodeStart + m])] = 1;
  }
  for (int e = 0; e < list.Count(); ++e) {
    if (!(list[e].flags & mask)) continue;
    for (int m = 0; m < nodeCount(e); ++m) {
      if (outside[static_cast<size_t>(list.nodeList[list[e].nodeStart + m])]) {
        list[e].flags = static_cast<uint8_t>(list[e].flags & ~mask);
        break;
      }
    }
  }
}

// Needs the region bits and the edge marks in place. A solid that meets an interface along a
// single edge is flagged too, not just one that owns an interface face. The flag is only set here,
// so an earlier one stays.
void mark_interface_solids(VX_PotentialInterfaces*, VX_Mesh* mesh, bool totalReducedOption) {
  if (totalReducedOption) return;
  VX_SolidElementArray& list = *mesh->solids;
  const VX_EdgeElementArray& edges = *mesh->edges;
  for (int e = 0; e < list.Count(); ++e) {
    VX_SolidElement& solid = list[e];
    if (!(solid.flags & VX_SolidElement::PotentialRegionMask)) continue;
    const int count = element_type_table.Solid(solid.typeIndex).edges;
    for (int k = 0; k < count; ++k) {
      if (edges[list.secondList[solid.edgeStart + k]].flags & VX_EdgeElement::InterfaceKindMask) {
        solid.flags |= VX_SolidElement::TouchesInterfaceEdge;
        break;
      }
    }
  }
}
