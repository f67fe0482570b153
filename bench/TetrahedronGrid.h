#pragma once

// The mesh of the element benchmarks: about 10^6 linear tetrahedra filling a cube.

#include <cmath>
#include <utility>

#include "element/type/TETRA_N4E6.h"
#include "mesh/core/VX_Mesh.h"

namespace vxbench {

// An n^3 grid of unit cells, each split into six positively oriented tetrahedra along
// its main diagonal; the inner nodes are shifted a little so that no two elements have
// the same metric.
inline void fill_tetrahedron_grid(VX_PrimitiveMesh& mesh, int n) {
  const int m = n + 1;
  VX_NodeArray& nodes = *mesh.nodes;
  nodes.SetCapacity(m * m * m);
  for (int k = 0; k < m; ++k) {
    for (int j = 0; j < m; ++j) {
      for (int i = 0; i < m; ++i) {
        VX_Node node;
        const double shift = (i > 0 && i < n && j > 0 && j < n && k > 0 && k < n)
                                 ? 0.1 * std::sin(0.7 * i + 1.3 * j + 2.1 * k)
                                 : 0.0;
        node.x = i + shift;
        node.y = j - shift;
        node.z = k + 0.5 * shift;
        node.id = nodes.Count() + 1;
        nodes.Append(node);
      }
    }
  }
  // The six paths from corner 000 to corner 111, one axis at a time; the odd
  // permutations get their middle nodes swapped to keep the orientation positive.
  const int paths[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  VX_SolidElementArray& solids = *mesh.solids;
  const int typeIndex = TETRA_N4E6::Instance()->RegistryIndex();
  solids.SetCapacity(6 * n * n * n);
  solids.nodeList.SetCapacity(24 * n * n * n);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        for (int p = 0; p < 6; ++p) {
          int c[3] = {i, j, k};
          int path[4];
          path[0] = c[0] + m * (c[1] + m * c[2]);
          for (int s = 0; s < 3; ++s) {
            ++c[paths[p][s]];
            path[s + 1] = c[0] + m * (c[1] + m * c[2]);
          }
          if (p >= 3) std::swap(path[1], path[2]);
          VX_SolidElement solid;
          solid.id = solids.Count() + 1;
          solid.nodeStart = solids.nodeList.Count();
          solid.typeIndex = typeIndex;
          for (int v : path) solids.nodeList.Append(v);
          solids.Append(solid);
        }
      }
    }
  }
}

}  // namespace vxbench
