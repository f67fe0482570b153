/*
 * Supplies small box meshes, selected source facets and id lists for tests that divide meshes. The
 * box builder fills nodes and solids first and then derives the solid centres from them.
 */
#pragma once

#include <memory>
#include <vector>

#include "mesh/core/VX_Mesh.h"
#include "mesh/part/VX_MeshDivider.h"
#include "support/BoxMesh.h"

namespace vxtest {

// A box mesh of hexahedra with the solid centres a loaded mesh carries.
inline std::unique_ptr<VX_Mesh> box_with_centres(int nx, int ny, int nz, int meshNumber = 0) {
  record_element_types();
  auto mesh = std::make_unique<VX_Mesh>(meshNumber);
  BoxMesh box;
  box.nx = nx;
  box.ny = ny;
  box.nz = nz;
  box.Fill(mesh.get());
  VX_SolidElementArray& solids = *mesh->solids;
  // Appended in element order below, so that centre s belongs to solid s.
  solids.centres = std::make_unique<VX_SimpleArray<VX_3dPoint>>();
  for (int s = 0; s < solids.Count(); ++s) {
    VX_3dPoint c = {0.0, 0.0, 0.0};
    // The mean of the eight corner nodes: four at x = 0 and four at x = 1 give 4 * 1/8 = 0.5.
    for (int k = 0; k < 8; ++k) {
      const VX_Node& node = (*mesh->nodes)[solids.nodeList[solids[s].nodeStart + k]];
      c.x += node.x / 8;
      c.y += node.y / 8;
      c.z += node.z / 8;
    }
    solids.centres->Append(c);
  }
  solids.ComputeMaxSizes();
  return mesh;
}

// Field sources whose source faces are the facets with the listed ids.
class SourceFacetIds : public VX_SourceFaces {
 public:
  explicit SourceFacetIds(std::vector<int> ids) : ids(std::move(ids)) {}
  bool IsSourceFace(const VX_Mesh& mesh, int facet) const override {
    // The argument is a position in the facet array, while the list holds ids, so it is translated
    // first.
    const int id = (*mesh.facets)[facet].id;
    for (int i : ids) {
      if (i == id) return true;
    }
    return false;
  }

 private:
  std::vector<int> ids;
};

template <class T>
std::vector<int> element_ids(const VX_ElementArray<T>& array) {
  std::vector<int> ids;
  for (int i = 0; i < array.Count(); ++i) ids.push_back(array[i].id);
  return ids;
}

inline std::vector<int> node_ids(const VX_Mesh& mesh) {
  std::vector<int> ids;
  for (int i = 0; i < mesh.nodes->Count(); ++i) ids.push_back((*mesh.nodes)[i].id);
  return ids;
}

}  // namespace vxtest
