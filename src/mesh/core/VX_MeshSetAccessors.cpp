/*
 * Maps between global numbers and positions in the separate meshes by walking the slots in order
 * and subtracting, or summing, the entity counts of the meshes passed. Nothing is cached, so the
 * numbers follow the current array sizes, and a change in an earlier mesh renumbers the later
 * ones.
 */
#include "mesh/core/VX_MeshSetAccessors.h"

#include <cstdint>

#include "basic/VX_Process.h"
#include "mesh/core/VX_Mesh.h"

namespace {

// Tests the rank before indexing, as there may be more processes than slots.
const VX_Mesh* own_mesh(VX_Mesh* const* meshes, int count) {
  if (process_rank < 0 || process_rank >= count) return nullptr;
  return meshes[process_rank];
}

}  // namespace

int VX_MeshSetAccessors::OwnSolidCount() const {
  const VX_Mesh* mesh = own_mesh(meshes, count);
  return mesh ? mesh->solids->Count() : 0;
}

int VX_MeshSetAccessors::OwnNodeCount() const {
  const VX_Mesh* mesh = own_mesh(meshes, count);
  return mesh ? mesh->nodes->Count() : 0;
}

int VX_MeshSetAccessors::FacetCount() const {
  int total = 0;
  for (int k = 0; k < count; ++k) {
    if (meshes[k]) total += meshes[k]->facets->Count();
  }
  return total;
}

// With meshes of 100 and 50 solids, g = 120 leaves 20 after the first mesh and yields index 20 in
// the second; g = 100 yields its index 0. A negative g skips the loop and ends in the same
// fallback as one past the end.
VX_SolidLocation VX_MeshSetAccessors::SolidAt(int g) const {
  for (int k = 0; k < count && g >= 0; ++k) {
    VX_Mesh* mesh = meshes[k];
    if (!mesh) continue;
    const int n = mesh->solids->Count();
    if (g < n) return {g, mesh, mesh->solids.get()};
    g -= n;
  }
  VX_Mesh* first = count > 0 ? meshes[0] : nullptr;
  return {-1, first, first ? first->solids.get() : nullptr};
}

VX_FacetLocation VX_MeshSetAccessors::FacetAt(int g) const {
  for (int k = 0; k < count && g >= 0; ++k) {
    VX_Mesh* mesh = meshes[k];
    if (!mesh) continue;
    const int n = mesh->facets->Count();
    if (g < n) return {g, mesh};
    g -= n;
  }
  return {};
}

VX_NodeRef VX_MeshSetAccessors::NodeAt(int g) const {
  for (int k = 0; k < count && g >= 0; ++k) {
    const VX_Mesh* mesh = meshes[k];
    if (!mesh) continue;
    const int n = mesh->nodes->Count();
    if (g < n) return {g, mesh};
    g -= n;
  }
  return {};
}

// The inverse of NodeAt: sum holds the node count of the meshes already passed.
int VX_MeshSetAccessors::NodeIndex(const VX_Node* node) const {
  const uintptr_t address = reinterpret_cast<uintptr_t>(node);
  int sum = 0;
  for (int k = 0; k < count; ++k) {
    const VX_Mesh* mesh = meshes[k];
    if (!mesh) continue;
    const VX_NodeArray& nodes = *mesh->nodes;
    const uintptr_t start = reinterpret_cast<uintptr_t>(nodes.Array());
    const uintptr_t bytes = static_cast<uintptr_t>(nodes.Count()) * sizeof(VX_Node);
    // Testing address >= start first keeps the unsigned difference from wrapping around.
    if (nodes.Count() > 0 && address >= start && address - start < bytes) {
      return sum + static_cast<int>((address - start) / sizeof(VX_Node));
    }
    sum += nodes.Count();
  }
  return -1;
}
