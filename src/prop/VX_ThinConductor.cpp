/*
 * Finds, for the facets whose face material is a thin conductor, the solids lying on their two
 * sides. In each mesh the chosen facets are entered in a map under their sorted corner nodes; then
 * the faces of the solids are looked up with the same kind of key, and the turning sense of a face
 * decides which side its solid takes. Map and corner list live for one mesh, while the facet
 * offset runs on over the set.
 */
#include "prop/VX_ThinConductor.h"

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "prop/VX_PropertiesSet.h"

namespace {

using CornerKey = std::array<int, 4>;  // sorted corner node indices, -1 for a triangle

// Sorts by insertion while copying, so a facet and a solid face on the same corners get equal keys
// whatever their order: corners 7, 3, 5 give {3, 5, 7, -1}.
CornerKey key_of(const int* corners, int count) {
  CornerKey key = {-1, -1, -1, -1};
  for (int i = 0; i < count; ++i) {
    int j = i;
    for (; j > 0 && key[static_cast<size_t>(j - 1)] > corners[i]; --j) {
      key[static_cast<size_t>(j)] = key[static_cast<size_t>(j - 1)];
    }
    key[static_cast<size_t>(j)] = corners[i];
  }
  return key;
}

// Whether the face's corner cycle runs the way the facet's does (the same cycle, any
// starting corner).
bool same_turn(const int* facet, const int* face, int count) {
  // Both cycles must hold the same corners, which the equal keys of the caller ensure. For facet
  // 3, 5, 7 and face 7, 3, 5, start is 1 and the next corner is 5, so they turn alike.
  const int start = static_cast<int>(std::find(face, face + count, facet[0]) - face);
  return face[(start + 1) % count] == facet[1];
}

const VX_FaceProperty* material_of(const VX_FaceElementArray& facets, const VX_FacetElement& facet,
                                   const VX_FaceProperties& faces) {
  // Without ids the property is itself an index and is range-checked here; a property that matches
  // nothing gives null, which add_mesh skips.
  if (!facets.propertyIds) {
    return facet.property >= 0 && facet.property < faces.Count() ? faces[facet.property] : nullptr;
  }
  for (int k = 0; k < faces.Count(); ++k) {
    if (faces[k]->id == facet.property) return faces[k];
  }
  return nullptr;
}

// The thin-conductor facets of one mesh, appended to list with the offset of its facets.
void add_mesh(VX_SimpleArray<VX_ThinConductorElement>& list, const VX_Mesh& mesh, int offset,
              const VX_FaceProperties& faces) {
  const VX_FaceElementArray& facets = *mesh.facets;
  std::map<CornerKey, int> records;  // corner key -> position in list
  std::vector<std::array<int, 4>> corners;
  for (int f = 0; f < facets.Count(); ++f) {
    const VX_FacetElement& facet = facets[f];
    const VX_FaceProperty* material = material_of(facets, facet, faces);
    if (!material || !material->IsThinConductor()) continue;
    const int sides = element_type_table.Facet(facet.typeIndex).sides;
    VX_CHECK(sides == 3 || sides == 4);
    std::array<int, 4> c = {-1, -1, -1, -1};
    std::copy(facets.nodeList.Array() + facet.nodeStart,
              facets.nodeList.Array() + facet.nodeStart + sides, c.begin());
    records[key_of(c.data(), sides)] = list.Count();
    corners.push_back(c);
    list.Append(VX_ThinConductorElement{offset + f, {-1, -1}, {-1, -1}});
  }
  if (records.empty() || !mesh.solids) return;
  // The list may already hold records of earlier meshes, while corners starts empty for this one:
  // with 5 old records and 3 new ones first is 5, and record 6 has its corners at position 1.
  const int first = list.Count() - static_cast<int>(corners.size());
  const VX_SolidElementArray& solids = *mesh.solids;
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    const int* nodes = solids.nodeList.Array() + solid.nodeStart;
    for (int face = 0; face < type.faces; ++face) {
      const int count = type.faceCorners[face];
      int faceNodes[4];
      // The type table counts a solid's nodes from 1.
      for (int k = 0; k < count; ++k) faceNodes[k] = nodes[type.faceNodeTable[face][k] - 1];
      const auto found = records.find(key_of(faceNodes, count));
      if (found == records.end()) continue;
      VX_ThinConductorElement& record = list[found->second];
      const int* facetCorners = corners[static_cast<size_t>(found->second - first)].data();
      int side = same_turn(facetCorners, faceNodes, count) ? 0 : 1;
      // If the side chosen by the turning sense is already held, this solid goes to the other one
      // and the first keeps its place.
      if (record.solid[side] != -1) side = 1 - side;
      record.solid[side] = e;
      record.face[side] = face;
    }
  }
}

}  // namespace

void set_thin_conductor_elements(VX_SimpleArray<VX_ThinConductorElement>& list,
                                 const VX_MeshSet& meshSet, const VX_FaceProperties& faces) {
  list.Empty();
  int offset = 0;
  for (int m = 0; m < meshSet.DomainCount(); ++m) {
    const VX_Mesh* mesh = meshSet.Mesh(m);
    if (!mesh || !mesh->facets) continue;
    add_mesh(list, *mesh, offset, faces);
    // Counts all facets of the mesh, thin conductor or not, since the records number facets and
    // not conductors.
    offset += mesh->facets->Count();
  }
  list.SetCapacity(list.Count());
}
