#include "boundary/intermesh/VX_PeriodicNodeRows.h"

#include <algorithm>
#include <memory>

#include "basic/VX_Check.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Records.h"
#include "basic/VX_Process.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/data/VX_NodeSearchTree.h"

namespace {

using Side = VX_InterMeshBoundary::Side;

// What a node receives from its partners under one condition: the rows summed, the
// vector part carried to the node's place, and how many rows came.
struct Received {
  Received(int nodes, int width)
      : sums(static_cast<size_t>(nodes) * static_cast<size_t>(width), 0.0),
        counts(static_cast<size_t>(nodes), 0) {}
  void Add(const VX_Cyclic& condition, bool forward, const double* row, int node, int width,
           bool vector) {
    double* to = &sums[static_cast<size_t>(node) * static_cast<size_t>(width)];
    int k = 0;
    if (vector) {
      double turned[3];
      condition.TransformVector(row, turned, forward);
      for (; k < 3; ++k) to[k] += turned[k];
    }
    for (; k < width; ++k) to[k] += row[k];
    ++counts[static_cast<size_t>(node)];
  }
  std::vector<double> sums;
  std::vector<int> counts;
};

}  // namespace

VX_PeriodicNodeRows::VX_PeriodicNodeRows(const VX_MeshSet* set_,
                                         const VX_PeriodicConditions* conditions_,
                                         const VX_GeometrySettings& geometry)
    : set(set_), conditions(conditions_) {
  const VX_Mesh* mesh = set ? set->OwnMesh() : nullptr;
  nodeCount = mesh ? mesh->nodes->Count() : 0;
  partnered.assign(static_cast<size_t>(nodeCount), 0);
  const int count = conditions ? conditions->Count() : 0;
  ownPairs.resize(static_cast<size_t>(count));
  if (!mesh || count == 0) return;
  const VX_NodeArray& nodes = *mesh->nodes;
  const std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(nodes);
  const double tolerance = geometry.distanceJudge;
  const auto linked = [&nodes](int i) { return (nodes[i].linkFlags & VX_Node::OnPeriodic) != 0; };
  // A point of the model next to each node, which names the face a half turn's node lies
  // on; made only when some node is on such a pair.
  std::vector<VX_3dPoint> inside;
  for (int k = 0; k < count; ++k) {
    const VX_Cyclic& condition = conditions->Condition(k);
    std::vector<std::pair<int, int>>& pairs = ownPairs[static_cast<size_t>(k)];
    for (int i = 0; i < nodeCount; ++i) {
      if (!linked(i)) continue;
      const VX_3dPoint p{nodes[i].x, nodes[i].y, nodes[i].z};
      // A pair that the map links both ways (a half turn) is taken once, from its source.
      if (condition.OnMutualPair(p, tolerance)) {
        if (inside.empty()) inside = mesh->NodeInsidePoints();
        if (condition.MutualPairSide(p, inside[static_cast<size_t>(i)], tolerance) == 1) continue;
      }
      const VX_3dPoint image = condition.Image(p);
      const double at[3] = {image.x, image.y, image.z};
      const int j = tree->FindCoincident(at, tolerance);
      if (j < 0 || j == i || !linked(j)) continue;
      pairs.emplace_back(i, j);
      partnered[static_cast<size_t>(i)] = 1;
      partnered[static_cast<size_t>(j)] = 1;
    }
  }
  for (int k = 0; k < count; ++k) {
    const VX_InterfaceExtruction* own = conditions->Condition(k).OwnExtrusion();
    if (!own) continue;
    for (const VX_PointerArray<VX_NeighborMesh>* list : {&own->neighbours, &own->imageNeighbours}) {
      for (int n = 0; n < list->Count(); ++n) {
        const VX_NeighborMesh* neighbour = (*list)[n];
        if (!neighbour || !SameBody(neighbour->domain)) continue;
        const VX_PutGetIndices<int>& pairs = *neighbour->nodePairs;
        for (int p = 0; p < pairs.Count(); ++p) {
          VX_CHECK(pairs[p] >= 0 && pairs[p] < nodeCount);
          partnered[static_cast<size_t>(pairs[p])] = 1;
        }
      }
    }
  }
}

bool VX_PeriodicNodeRows::SameBody(int domain) const {
  if (!set || domain < 0) return false;
  const int stator = set->Settings().noStatorMeshes;
  return (domain >= stator) == (process_rank >= stator);
}

void VX_PeriodicNodeRows::AddPartnerRows(double* values, int width, bool vector) const {
  VX_CHECK(width >= (vector ? 3 : 1));
  const int count = conditions ? conditions->Count() : 0;
  for (int k = 0; k < count; ++k) {
    const VX_Cyclic& condition = conditions->Condition(k);
    // Every partner's row as it stood before this condition.
    const std::vector<double> before(values, values + static_cast<size_t>(nodeCount) * width);
    Received received(nodeCount, width);
    for (const auto& [source, image] : ownPairs[static_cast<size_t>(k)]) {
      received.Add(condition, true, &before[static_cast<size_t>(source) * width], image, width,
                   vector);
      received.Add(condition, false, &before[static_cast<size_t>(image) * width], source, width,
                   vector);
    }
    // Across domains, in each stage of the ring: the rows of the own sources go to the
    // partner's images and back, then the rows of the own images to the partner's
    // sources and back. A list and its partner's were made in this stage in one order.
    const VX_InterfaceExtruction* own = condition.OwnExtrusion();
    if (own) VX_CHECK(own->mesh->nodes->Count() == nodeCount);
    struct Route {
      bool toDestination;
      Side send;
      Side receive;
      bool forward;
    };
    const Route routes[4] = {{true, Side::Sources, Side::Images, true},
                             {false, Side::Images, Side::Sources, false},
                             {true, Side::Images, Side::Sources, false},
                             {false, Side::Sources, Side::Images, true}};
    const auto list = [this, own](Side side, int domain) -> const VX_NeighborMesh* {
      if (!own || domain == -1 || !SameBody(domain)) return nullptr;
      return VX_InterMeshBoundary::SideNeighbour(own, side, domain);
    };
    for (int stage = 1; stage <= condition.StageCount(); ++stage) {
      const VX_StagePartners partners = condition.Partners(stage);
      for (const Route& route : routes) {
        const int to = route.toDestination ? partners.destination : partners.source;
        const int from = route.toDestination ? partners.source : partners.destination;
        const VX_SimpleArray<double> sent = paired_rows(list(route.send, to), before.data(), width);
        VX_SimpleArray<double> rows;
        exchangeArray<double>(&sent, to, &rows, from);
        if (rows.Count() == 0) continue;
        const VX_NeighborMesh* neighbour = list(route.receive, from);
        VX_CHECK(neighbour && rows.Count() == neighbour->nodePairs->Count() * width);
        const VX_PutGetIndices<int>& pairs = *neighbour->nodePairs;
        for (int p = 0; p < pairs.Count(); ++p) {
          received.Add(condition, route.forward, &rows[p * width], pairs[p], width, vector);
        }
      }
    }
    for (int i = 0; i < nodeCount; ++i) {
      const int n = received.counts[static_cast<size_t>(i)];
      if (n == 0) continue;
      double* row = values + static_cast<size_t>(i) * width;
      const double* sum = &received.sums[static_cast<size_t>(i) * width];
      for (int c = 0; c < width; ++c) row[c] += sum[c] / n;
    }
  }
}
