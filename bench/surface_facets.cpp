// Figures of the surface-facet search and of the periodic node matching: about 10^6
// linear tetrahedra of a cube of cells (TetrahedronGrid.h) get their surface facets
// (every face keyed, bucketed, merged and reduced to the boundary; best of three, with
// the rate in faces per second), then the surface nodes are paired with their images
// under the translation x -> x + n that maps the face x = 0 onto x = n (best of three).
#include <cstdio>

#include "BenchSupport.h"
#include "TetrahedronGrid.h"
#include "basic/VX_Geometry.h"
#include "mesh/topo/VX_PeriodicMaps.h"
#include "mesh/topo/VX_SurfaceFacets.h"

namespace {

constexpr int kCells = 55;  // 6 * 55^3 tetrahedra, just below 10^6

class Shift : public VX_PeriodicMap {
 public:
  Shift() { symmetricity = 0; }
  int Kind() const override { return 1; }
  VX_3dPoint Image(const VX_3dPoint& p) const override { return {p.x + kCells, p.y, p.z}; }
};

}  // namespace

int main() {
  VX_Mesh mesh(0);
  vxbench::fill_tetrahedron_grid(mesh, kCells);
  const int faces = 4 * mesh.solids->Count();
  const double build = vxbench::best_seconds(3, [&] { mesh.MakeSurfaceFacets(); });
  std::printf("surface facets: %d tetrahedra, %d faces, %d surface facets\n", mesh.solids->Count(),
              faces, mesh.surfaceFacets->Count());
  std::printf("VX_Mesh::MakeSurfaceFacets: %.3f s (best of 3), %.3e faces/s\n", build,
              faces / build);

  VX_SimpleArray<SimpleMesh::Node> surface, images;
  mesh.CollectSurfaceNodes(surface);
  const Shift shift;
  const VX_GeometrySettings geometry;
  int matched = 0;
  const double match = vxbench::best_seconds(3, [&] {
    for (int i = 0; i < mesh.nodes->Count(); ++i) (*mesh.nodes)[i].ClearFlags();
    matched = mesh.MatchPeriodicNodes(shift, surface, images, geometry);
  });
  std::printf("VX_Mesh::MatchPeriodicNodes: %d surface nodes, %d matched, %.3f s (best of 3)\n",
              surface.Count(), matched, match);
  return matched == (kCells + 1) * (kCells + 1) ? 0 : 1;
}
