// Figures of the sliding chain: 10^4 sliding edges along z at the gap radius of a
// rotational sliding surface, given in shuffled order and against their direction, are
// collected, chained and positioned; the mesh holds the chain's nodes and edges plus a
// second ring of nodes per chain point, each joined to its chain node.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <random>
#include <vector>

#include "BenchTiming.h"
#include "basic/VX_Geometry.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "mesh/core/VX_Mesh.h"

int main() {
  constexpr int kEdges = 10000;
  constexpr double kStep = 1e-3;  // metres along z
  VX_GeometrySettings geometry;
  set_distance_judge(geometry, 1e-6);
  auto conditions = std::make_unique<VX_PeriodicConditions>();
  conditions->Append(std::make_unique<VX_RotationalPeriodicBoundary>(0, 90.0));
  SlideSurfaceData data;
  data.division = 90;

  VX_Mesh mesh(0);
  for (int ring = 0; ring < 2; ++ring) {
    const double angle = ring * 0.01;
    for (int k = 0; k <= kEdges; ++k) {
      VX_Node& n = mesh.nodes->AppendNew();
      n.x = std::cos(angle);
      n.y = std::sin(angle);
      n.z = k * kStep;
    }
  }
  for (int k = 0; k <= kEdges; ++k) {
    VX_EdgeElement& e = mesh.edges->AppendNew();
    e.startNode = k;
    e.endNode = kEdges + 1 + k;
    e.state = static_cast<uint16_t>(1u << 7);
  }

  std::vector<int> order(kEdges);
  std::iota(order.begin(), order.end(), 0);
  std::shuffle(order.begin(), order.end(), std::mt19937(1));
  const VX_BoundarySettings boundary;
  VX_SlidingMeshExtruction extrusion(1, &mesh, 1, conditions.get(), &data, boundary, geometry);
  const double collect = vxbench::seconds([&] {
    for (int k : order) {
      extrusion.AddSurfaceEdge(SimpleMesh::Node(1.0, 0.0, (k + 1) * kStep, -1),
                               SimpleMesh::Node(1.0, 0.0, k * kStep, -1), "line element", k);
    }
  });
  const double chain = vxbench::seconds([&] { extrusion.MakeSlideEdgeChain(); });
  const double positions = vxbench::seconds([&] { extrusion.MarkSlideEdges(); });
  std::printf(
      "sliding edges %d  collect %.3f s  chain %.3f s  positions %.3f s  "
      "chain points %d  edge positions %d\n",
      kEdges, collect, chain, positions, extrusion.chainPoints->Count(),
      extrusion.edgePositions ? extrusion.edgePositions->Count() : 0);
  return 0;
}
