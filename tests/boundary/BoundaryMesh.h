#pragma once

#include <algorithm>
#include <array>
#include <map>
#include <memory>

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "mesh/core/VX_Mesh.h"
#include "support/BoxMesh.h"

namespace vxtest {

// The surface facets of a mesh found by brute force: every solid face whose corner set
// no other face shares, with its solid on the first side. Replaces the mesh's list.
inline void make_surface_facets(VX_Mesh& mesh) {
  const VX_SolidElementArray& solids = *mesh.solids;
  std::map<std::array<int, 4>, std::pair<int, VX_IncidentFacetElement>> faces;
  for (int s = 0; s < solids.Count(); ++s) {
    const VX_SolidElementType* type = VX_SolidElementType::Registry(solids[s].typeIndex);
    for (int f = 0; f < type->num_faces; ++f) {
      VX_IncidentFacetElement record;
      record.cornerCount = type->face_types[f]->NumSides();
      std::array<int, 4> key = {-1, -1, -1, -1};
      for (int k = 0; k < record.cornerCount; ++k) {
        const int node = solids.nodeList[solids[s].nodeStart + type->FaceNodeOutward(f, k) - 1];
        record.corners[k] = node;
        key[static_cast<size_t>(k)] = node;
      }
      std::sort(key.begin(), key.end());
      record.lowerSolid = s;
      record.lowerFace = static_cast<uint8_t>(f);
      auto& entry = faces[key];
      ++entry.first;
      entry.second = record;
    }
  }
  mesh.surfaceFacets = std::make_unique<VX_FacetElementArray>(&mesh);
  for (const auto& [key, entry] : faces) {
    if (entry.first == 1) mesh.surfaceFacets->Append(entry.second);
  }
}

// An n x n x n box of unit hexahedra from the origin, with its edges and surface facets.
inline std::unique_ptr<VX_Mesh> cube_mesh(int n, int meshNumber = 0) {
  record_element_types();
  auto mesh = std::make_unique<VX_Mesh>(meshNumber);
  BoxMesh box;
  box.nx = box.ny = box.nz = n;
  box.Fill(mesh.get());
  mesh->GetEdges();
  make_surface_facets(*mesh);
  return mesh;
}

}  // namespace vxtest
