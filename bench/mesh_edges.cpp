// Figures of the edge generation: 10^6 linear tetrahedra of a box of cells (six per
// cell around its diagonal, about 1.2 * 10^6 distinct edges) are built in a mesh, then
// VX_Mesh::GetEdges buckets the elements' edges by start node and numbers the distinct
// ones. The best of three runs is printed with the rate in raw records per second, then
// the best times of the two-step form, AppendElementEdges (raw records) and NumberEdges.
#include <algorithm>
#include <cstdio>

#include "BenchSupport.h"
#include "element/type/TETRA_N4E6.h"
#include "mesh/topo/VX_MeshEdges.h"

namespace {

constexpr int kTetrahedra = 1000000;
constexpr int kEdge = 56;  // cells per box edge: 6 * 56^3 tetrahedra is above 10^6

int node_index(int i, int j, int k) { return i + (kEdge + 1) * (j + (kEdge + 1) * k); }

void fill_box(VX_Mesh& mesh, int typeIndex) {
  const double h = 1.0 / kEdge;
  mesh.nodes->Reserve((kEdge + 1) * (kEdge + 1) * (kEdge + 1));
  for (int k = 0; k <= kEdge; ++k) {
    for (int j = 0; j <= kEdge; ++j) {
      for (int i = 0; i <= kEdge; ++i) {
        VX_Node& node = mesh.nodes->AppendNew();
        node.x = i * h;
        node.y = j * h;
        node.z = k * h;
        node.id = node_index(i, j, k) + 1;
      }
    }
  }
  // The six tetrahedra of a cell around its diagonal from corner 0 to corner 7.
  static const int tetrahedra[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                       {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
  VX_SolidElementArray& solids = *mesh.solids;
  solids.Reserve(kTetrahedra);
  solids.nodeList.Reserve(4 * kTetrahedra);
  int written = 0;
  for (int k = 0; k < kEdge && written < kTetrahedra; ++k) {
    for (int j = 0; j < kEdge && written < kTetrahedra; ++j) {
      for (int i = 0; i < kEdge && written < kTetrahedra; ++i) {
        int corner[8];
        for (int c = 0; c < 8; ++c)
          corner[c] = node_index(i + (c & 1), j + (c >> 1 & 1), k + (c >> 2));
        for (int t = 0; t < 6 && written < kTetrahedra; ++t) {
          ++written;
          int* nodes = solids.Append(written, typeIndex, 1, 4);
          for (int m = 0; m < 4; ++m) nodes[m] = corner[tetrahedra[t][m]];
        }
      }
    }
  }
}

}  // namespace

int main() {
  const int typeIndex = TETRA_N4E6::Instance()->RegistryIndex();
  VX_Mesh mesh(0);
  fill_box(mesh, typeIndex);
  const int raw = 6 * mesh.solids->Count();
  int edges = 0;
  const double best = vxbench::best_seconds(3, [&] { edges = mesh.GetEdges(); });
  std::printf("mesh edges: %d tetrahedra, %d nodes, %d raw records, %d edges\n",
              mesh.solids->Count(), mesh.nodes->Count(), raw, edges);
  std::printf("VX_Mesh::GetEdges: %.3f s (best of 3), %.3e raw records/s\n", best, raw / best);

  double append = 1e30;
  double number = 1e30;
  for (int r = 0; r < 3; ++r) {
    mesh.edges->SetCapacity(0);
    mesh.solids->secondList.SetCapacity(0);
    append = std::min(append, vxbench::seconds([&] { AppendElementEdges(*mesh.solids, mesh); }));
    number = std::min(number, vxbench::seconds([&] { NumberEdges(mesh); }));
  }
  std::printf("  AppendElementEdges: %.3f s, NumberEdges: %.3f s (best of 3 each)\n", append,
              number);
  return edges > 0 ? 0 : 1;
}
