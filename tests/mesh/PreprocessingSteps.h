#pragma once

#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include "mesh/SolidFaces.h"
#include "mesh/VX_ElementTypeTable.h"
#include "mesh/VX_Mesh.h"

// Stand-ins for the surface-facet steps of the mesh-set pre-processing in the tests of
// one and of several processes.
namespace vxtest {

// The surface facets of a mesh of solids: every face that one solid alone has, and the
// number of distinct faces, found by sorted node sets.
inline void build_surface_facets(VX_Mesh* mesh) {
  const VX_SolidElementArray& solids = *mesh->solids;
  std::map<std::vector<int>, int> seen;  // face node set -> solids holding it
  std::vector<std::pair<std::vector<int>, VX_IncidentFacetElement>> faces;
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    const auto shape = static_cast<int>(element_type_table.Solid(solid.typeIndex).shape);
    const std::vector<std::vector<int>> local = vxtest::solid_faces(shape);
    for (size_t f = 0; f < local.size(); ++f) {
      VX_IncidentFacetElement record;
      std::vector<int> key;
      for (size_t k = 0; k < local[f].size(); ++k) {
        record.corners[k] = solids.nodeList[solid.nodeStart + local[f][k]];
        key.push_back(record.corners[k]);
      }
      record.cornerCount = static_cast<int>(key.size());
      record.lowerSolid = e;
      record.lowerFace = static_cast<uint8_t>(f);
      std::sort(key.begin(), key.end());
      ++seen[key];
      faces.emplace_back(key, record);
    }
  }
  for (const auto& face : faces) {
    if (seen[face.first] == 1) mesh->surfaceFacets->Append(face.second);
  }
  mesh->perKindFacets->count = static_cast<int>(seen.size());
}

// The far boundary takes every surface facet with its nodes.
inline int take_all_as_far(VX_Mesh* mesh) {
  VX_FacetElementArray& far = *(*mesh->perKindFacets)[FacetKind::Far];
  for (int f = 0; f < mesh->surfaceFacets->Count(); ++f) {
    const VX_IncidentFacetElement& facet = (*mesh->surfaceFacets)[f];
    far.Append(facet);
    for (int k = 0; k < facet.cornerCount; ++k) {
      (*mesh->nodes)[facet.corners[k]].boundaryFlags |= VX_Node::OnFarBoundary;
    }
  }
  mesh->surfaceFacets->Empty();
  return 0;
}

}  // namespace vxtest
