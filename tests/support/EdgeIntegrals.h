#pragma once

#include <vector>

#include "basic/VX_3dVector.h"
#include "mesh/core/VX_Mesh.h"
#include "support/BoxMesh.h"

namespace vxtest {

// The line integrals along the mesh's edges of a field linear in r (exact at the
// midpoint), from the lower to the higher node index: values.At(e) for edge e.
template <class Field, class Values>
void set_edge_integrals(const VX_Mesh& mesh, Field a, Values& values) {
  for (int e = 0; e < mesh.edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh.edges)[e];
    const VX_Node& p = (*mesh.nodes)[edge.startNode];
    const VX_Node& q = (*mesh.nodes)[edge.endNode];
    const VX_3dVector v = a(VX_3dVector{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2});
    values.At(e) = v.x * (q.x - p.x) + v.y * (q.y - p.y) + v.z * (q.z - p.z);
  }
}

// The node ids around the 2 x 2 cell faces of node column i of a box with ny = nz = 2,
// counterclockwise seen from +x, the first repeated at the end; with lines, also one
// line element (native code 102, property `material`) per step, ids from 201.
inline std::vector<int> square_ring(const BoxMesh& box, int i, VX_Mesh* lines = nullptr,
                                    int material = 0) {
  std::vector<int> path;
  const int ring[8][2] = {{0, 0}, {1, 0}, {2, 0}, {2, 1}, {2, 2}, {1, 2}, {0, 2}, {0, 1}};
  for (const auto& c : ring) path.push_back(box.NodeId(i, c[0], c[1]));
  path.push_back(path.front());
  for (size_t k = 0; lines && k + 1 < path.size(); ++k) {
    int* nodes = lines->lines->Append(201 + static_cast<int>(k), 102, material, 2);
    nodes[0] = path[k] - 1;
    nodes[1] = path[k + 1] - 1;
  }
  return path;
}

}  // namespace vxtest
