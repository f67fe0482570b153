/*
 * Tests a solid face by face: HoldsCurrent walks the corners of a face, AddEdge adds each edge to
 * two running sums, and Integrate samples the field only for an edge not yet in the integrals map.
 * That map lasts as long as the object and is not cleared, so the mesh nodes and the field must
 * stay unchanged between calls.
 */
#include "source/coil/VX_CoilCurrentCrossings.h"

#include <algorithm>
#include <cmath>

#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"

bool VX_CoilCurrentCrossings::HoldsCurrent(int coil, int solid) {
  const VX_SolidElementArray& solids = *mesh.solids;
  const VX_SolidTypeSizes& type = element_type_table.Solid(solids[solid].typeIndex);
  const int* list = solids.nodeList.Array() + solids[solid].nodeStart;
  for (int f = 0; f < type.faces; ++f) {
    double circulation = 0.0, scale = 0.0;
    const int corners = type.faceCorners[f];
    for (int k = 0; k < corners; ++k) {
      // The face and node tables count from one. The modulo closes the loop: with four corners, k
      // = 3 pairs the last corner with corner 0.
      AddEdge(coil, list[type.faceNodeTable[f][k] - 1],
              list[type.faceNodeTable[f][(k + 1) % corners] - 1], circulation, scale);
    }
    if (std::fabs(circulation) > 1e-2 * scale) return true;
  }
  return false;
}

void VX_CoilCurrentCrossings::AddEdge(int coil, int a, int b, double& circulation,
                                      double& scale) {
  const int from = std::min(a, b), to = std::max(a, b);
  const uint64_t nodes = static_cast<uint64_t>(mesh.nodes->Count());
  // Unique because both node indices are below the node count: with 1000 nodes, coil 2 and edge
  // 3-7 give 2003007.
  const uint64_t key =
      (static_cast<uint64_t>(coil) * nodes + static_cast<uint64_t>(from)) * nodes +
      static_cast<uint64_t>(to);
  auto at = integrals.find(key);
  if (at == integrals.end()) at = integrals.emplace(key, Integrate(coil, from, to)).first;
  // Integrals are stored from the lower to the higher node, so a walk the other way takes the
  // circulation negated; the scale has no direction.
  circulation += a == from ? at->second[0] : -at->second[0];
  scale += at->second[1];
}

std::array<double, 2> VX_CoilCurrentCrossings::Integrate(int coil, int a, int b) const {
  static const double t[5] = {0.5, 0.5 - 0.2692346550528415, 0.5 + 0.2692346550528415,
                              0.5 - 0.4530899229693320, 0.5 + 0.4530899229693320};
  static const double weight[5] = {0.2844444444444444, 0.2393143352496832, 0.2393143352496832,
                                   0.1184634425280945, 0.1184634425280945};
  const VX_Node& p = (*mesh.nodes)[a];
  const VX_Node& q = (*mesh.nodes)[b];
  const double d[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
  const double length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
  std::array<double, 2> sums{0.0, 0.0};
  for (int g = 0; g < 5; ++g) {
    double B[3];
    field(coil, VX_3dPoint{p.x + t[g] * d[0], p.y + t[g] * d[1], p.z + t[g] * d[2]}, B);
    sums[0] += weight[g] * (B[0] * d[0] + B[1] * d[1] + B[2] * d[2]);
    sums[1] += weight[g] * length * std::sqrt(B[0] * B[0] + B[1] * B[1] + B[2] * B[2]);
  }
  return sums;
}
