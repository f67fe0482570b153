#include "boundary/sliding/VX_SlidingBoundary.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Records.h"
#include "basic/VX_Process.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "domain/VX_InterfaceCoupling.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"

std::unique_ptr<SlidingBoundaryList> sliding_boundary_list;

namespace {

void write_check(const char* text) {
  if (!check_stream) return;
  std::fputs(text, check_stream);
  std::fflush(check_stream);
}

// Appends one domain's surface lists to the result lists, whose node search tree must
// exist: a node that coincides with a listed one takes its position, and every edge keeps
// the direction it had in the mesh data.
void join_lists(SimpleMesh::NodeArray& nodes, VX_SimpleArray<SimpleMesh::Edge>& edges,
                const VX_SimpleArray<SimpleMesh::Node>& inNodes,
                const VX_SimpleArray<SimpleMesh::Edge>& inEdges,
                const VX_GeometrySettings& geometry) {
  int largest = -1;
  for (int i = 0; i < inNodes.Count(); ++i) {
    if (inNodes[i].index > largest) largest = inNodes[i].index;
  }
  std::vector<int> map(static_cast<size_t>(largest + 1), -1);
  for (int i = 0; i < inNodes.Count(); ++i) {
    const SimpleMesh::Node& n = inNodes[i];
    VX_CHECK(n.index >= 0);
    const int count = nodes.Count();
    const int at = nodes.AddUniqueNode(n, geometry);
    if (at == count) nodes.Append(SimpleMesh::Node(n.x, n.y, n.z, at));
    map[static_cast<size_t>(n.index)] = at;
  }
  for (int i = 0; i < inEdges.Count(); ++i) {
    const SimpleMesh::Edge& e = inEdges[i];
    VX_CHECK(e.start >= 0 && e.start <= largest && e.end >= 0 && e.end <= largest);
    const int u = map[static_cast<size_t>(e.reversed ? e.end : e.start)];
    const int v = map[static_cast<size_t>(e.reversed ? e.start : e.end)];
    if (u == v) {
      const SimpleMesh::Node& p = nodes[u];
      stop_runf(1, StopLog::errors_and_check,
                "**** Two nodes of a sliding edge merge at (%g, %g, %g). Job stops. ****\n", p.x,
                p.y, p.z);
    }
    SimpleMesh::Edge record;
    record.edge = edges.Count();
    record.start = u < v ? u : v;
    record.end = u < v ? v : u;
    record.reversed = u > v ? 1 : 0;
    edges.Append(record);
  }
}

// The cells of the fixed mesh along the sliding surface: the most along one ring (by its
// edges, or between the nodes of the edges across the rings), and the longest (radians
// or metres).
struct FixedCells {
  int count = 0;
  double longest = 0.0;
};

// The cells from the records of VX_SlidingMeshExtruction::AppendFixedEdges of every
// domain. Edges along a ring are cells themselves; the end nodes of the edges across
// the rings stand at the cells' ends on their rings, and the cells of a ring are the gaps
// between them (for a turn, all but the gap outside the sector, the largest): a
// tetrahedral mesh's diagonals across a cell add no end. A seam edge or node of a cut
// mesh comes from both of its domains and counts once.
FixedCells fixed_cells(const std::vector<double>& records, double period, bool turning) {
  constexpr double turn = 6.283185307179586;
  const double same = 1e-9 * period;
  std::map<int, std::vector<std::pair<double, double>>> byKey;  // place, length
  for (size_t k = 0; k + 2 < records.size(); k += 3) {
    byKey[static_cast<int>(records[k])].emplace_back(records[k + 1], records[k + 2]);
  }
  FixedCells cells;
  for (auto& [key, edges] : byKey) {
    std::sort(edges.begin(), edges.end());
    std::vector<double> places;
    for (const auto& [place, length] : edges) {
      if (places.empty() || place - places.back() > same) places.push_back(place);
      if (key >= 0) cells.longest = std::max(cells.longest, length);
    }
    if (turning && places.size() > 1 && places.back() - places.front() > turn - same) {
      places.pop_back();
    }
    if (key >= 0) {
      cells.count = std::max(cells.count, static_cast<int>(places.size()));
      continue;
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < places.size(); ++i) gaps.push_back(places[i] - places[i - 1]);
    if (turning && !gaps.empty()) {
      gaps.push_back(places.front() + turn - places.back());
      gaps.erase(std::max_element(gaps.begin(), gaps.end()));
    }
    cells.count = std::max(cells.count, static_cast<int>(gaps.size()));
    for (double gap : gaps) cells.longest = std::max(cells.longest, gap);
  }
  return cells;
}

// Runs exchange(destination, source) for both directions of every stage of the ring
// schedule over n domains, so that every pair of processes meets once each way.
template <class Exchange>
void exchange_with_all(int n, Exchange exchange) {
  for (int stage = 1; stage <= n / 2; ++stage) {
    const VX_StagePartners p = stage_partners(n, process_rank, stage);
    exchange(p.destination, p.source);
    exchange(p.source, p.destination);
  }
}

}  // namespace

void VX_SlidingBoundary::MakeEdgePutGetProfile(VX_BlockPutGetProfile& profile) {
  VX_SlidingMeshExtruction* x = extrusion.get();
  if (process_rank < numDomains && x && x->hasSlidingNodes) {
    // Every domain lists, towards each neighbour, the slide unknowns they share in its
    // own numbering. Both sides list the same positions in increasing order, so the
    // entries of the two lists of a pair correspond one to one.
    for (int j = 0; j < numDomains; ++j) {
      if (j == process_rank) continue;
      VX_SlidingConnectionMesh* connection = nullptr;
      for (int k = 0; k < x->connectionMeshes.Count(); ++k) {
        VX_SlidingConnectionMesh* m = x->connectionMeshes[k];
        if (m && m->neighbourDomain == j) connection = m;
      }
      if (!connection) continue;
      if (check_stream) {
        std::fprintf(check_stream, "neighbor from=%d to=%d\n", process_rank, j);
        std::fflush(check_stream);
      }
      VX_SimpleArray<SIGNED_INDEX> empty;
      VX_SimpleArray<SIGNED_INDEX>& own = connection->ownIndices ? *connection->ownIndices : empty;
      VX_SimpleArray<SIGNED_INDEX>& theirs = *connection->neighbourIndices;
      if (own.Count() != theirs.Count()) {
        stop_runf(1, StopLog::errors_and_check,
                  "**** The sliding variables shared by domains %d and %d do not match: %d in "
                  "domain %d, %d in domain %d. Job stops. ****\n",
                  process_rank, j, own.Count(), process_rank, theirs.Count(), j);
      }
      for (int k = 0; k < own.Count(); ++k) {
        if (own[k].index == -1 || theirs[k].index == -1) own[k].index = theirs[k].index = -1;
      }
      if (check_stream) {
        std::fprintf(check_stream, "--- VariableArray from %d to %d ---\n", process_rank, j);
        std::fprintf(check_stream, "---  %d  %d ---\n", own.Count(), theirs.Count());
        // On file before the barrier: a process may end the job right after it.
        std::fflush(check_stream);
      }
      MakeEdgeIndexList(profile, j, process_rank, own);
    }
  }
  mpi_barrier();
  if (check_stream) std::fflush(check_stream);
}

void VX_SlidingBoundary::AgreeEndRings() {
  VX_SlidingMeshExtruction* x = process_rank < numDomains ? extrusion.get() : nullptr;
  if (x && !x->hasSlidingNodes) x = nullptr;
  const bool votes = x && x->edgePositions;
  if (votes) x->DropFixedEndRings();
  std::vector<int> free = {votes ? x->firstRingFree : 1, votes ? x->lastRingFree : 1};
  mpi_smallest_ints(free);
  if (!x) return;
  x->firstRingFree = free[0];
  x->lastRingFree = free[1];
}

void SlidingBoundaryList::CreateExtrusions(VX_MeshSet* set, const VX_PeriodicConditions* conditions,
                                           const SlideSurfaceData* data,
                                           const VX_BoundarySettings& settings,
                                           const VX_GeometrySettings& geometry) {
  for (auto& boundary : items) {
    if (boundary->meshSet) continue;
    boundary->meshSet = set;
    boundary->numDomains = set->DomainCount();
    if (VX_Mesh* own = set->OwnMesh()) {
      boundary->extrusion = std::make_unique<VX_SlidingMeshExtruction>(
          boundary->number, own, boundary->numDomains, conditions, data, settings, geometry);
    }
  }
}

int SlidingBoundaryList::CollectSlideFaces() {
  int count = 0;
  for (auto& boundary : items) {
    VX_SlidingMeshExtruction* x = boundary->extrusion.get();
    if (!x) continue;
    if (mode) {
      x->CollectSlideEdgesOnLine();
    } else {
      count += x->CollectSlideLines();
    }
  }
  return mode ? 0 : count;
}

void SlidingBoundaryList::GatherSlideMeshes(VX_SlidingBoundary& boundary,
                                            const VX_GeometrySettings& geometry) {
  VX_SlidingMeshExtruction* x = boundary.extrusion.get();
  auto nodes = std::make_unique<SimpleMesh::NodeArray>();
  auto edges = std::make_unique<VX_SimpleArray<SimpleMesh::Edge>>();
  nodes->BuildSearchTree();
  if (x) join_lists(*nodes, *edges, *x->surfaceNodes, *x->surfaceEdges, geometry);
  // What this process sends: its own lists, merged.
  VX_SimpleArray<SimpleMesh::Node> sentNodes;
  VX_SimpleArray<SimpleMesh::Edge> sentEdges;
  for (int i = 0; i < nodes->Count(); ++i) sentNodes.Append((*nodes)[i]);
  for (int i = 0; i < edges->Count(); ++i) sentEdges.Append((*edges)[i]);

  const int n = boundary.numDomains;
  std::map<int, VX_SimpleArray<SimpleMesh::Node>> receivedNodes;
  std::map<int, VX_SimpleArray<SimpleMesh::Edge>> receivedEdges;
  exchange_with_all(n, [&](int dest, int source) {
    VX_SimpleArray<SimpleMesh::Node>* into = source != -1 ? &receivedNodes[source] : nullptr;
    exchangeArray<SimpleMesh::Node>(&sentNodes, dest, into, source);
  });
  exchange_with_all(n, [&](int dest, int source) {
    VX_SimpleArray<SimpleMesh::Edge>* into = source != -1 ? &receivedEdges[source] : nullptr;
    exchangeArray<SimpleMesh::Edge>(&sentEdges, dest, into, source);
  });
  for (auto& [rank, list] : receivedNodes) {
    join_lists(*nodes, *edges, list, receivedEdges[rank], geometry);
  }
  nodes->DeleteSearchTree();
  if (!x) return;
  x->surfaceNodes = std::move(nodes);
  x->surfaceEdges = std::move(edges);
}

void SlidingBoundaryList::MakeSlideEdgeChains(const VX_GeometrySettings& geometry) {
  for (auto& boundary : items) {
    GatherSlideMeshes(*boundary, geometry);
    if (boundary->extrusion) boundary->extrusion->MakeSlideEdgeChain();
  }
}

void SlidingBoundaryList::MakeSlideNodePositions() {
  for (auto& boundary : items) {
    if (boundary->extrusion) boundary->extrusion->MarkSlidingFaces();
  }
}

void SlidingBoundaryList::MarkSlideEdges() {
  for (auto& boundary : items) {
    if (boundary->extrusion) boundary->extrusion->MarkSlideEdges();
  }
}

void SlidingBoundaryList::CheckDivision() {
  for (auto& boundary : items) {
    VX_SlidingMeshExtruction* x = boundary->extrusion.get();
    std::vector<double> own;
    if (x) x->AppendFixedEdges(own);
    const std::vector<double> all = mpi_allgather_doubles(own);
    // Every process with a domain finds the same from the same records; process 0,
    // which has one, words the message.
    int refuse = 0;
    std::string message;
    const bool turning = x && x->coordinateKind == 3;
    const FixedCells cells = x ? fixed_cells(all, x->period, turning) : FixedCells();
    const int division = x && x->surfaceData ? x->surfaceData->division : 0;
    // As many divisions as the longest cells fill the period, to rounding.
    const double fill = cells.longest > 0.0 ? x->period / cells.longest * (1.0 + 1e-9) : 0.0;
    const int largest = static_cast<int>(std::min(std::floor(fill), 1e9));
    if (cells.longest > 0.0 && division > largest) {
      refuse = 1;
      const double unit = turning ? 180.0 / M_PI : 1.0;
      const char* units = turning ? " degrees" : " m";
      char text[640];
      std::snprintf(text, sizeof text,
                    "**** DIVISION %d of the sliding surface (CYCLIC card) is finer than the "
                    "cells of the fixed mesh along it: %d cells over the period of %g%s, the "
                    "longest %g%s, which allow DIVISION %d at most. The slide unknowns within "
                    "a cell of the fixed mesh would follow the moving mesh alone, and off the "
                    "cells' grid the two meshes would not couple. Job stops. ****\n",
                    division, cells.count, x->period * unit, units, cells.longest * unit, units,
                    largest);
      message = text;
    }
    if (mpi_largest_int(refuse) != 0) stop_run_together(1, StopLog::errors_and_check, message);
  }
}

void SlidingBoundaryList::SetSlideContactingElements() {
  for (auto& boundary : items) {
    VX_SlidingMeshExtruction* x = boundary->extrusion.get();
    if (x) x->MarkContactingElements();
    write_check("SetSlideContactingElements\n");
    // The list sent: the fixed flag and the motion index, then the records.
    VX_SimpleArray<int> header;
    const EdgePositionArray* own = x ? x->edgePositions.get() : nullptr;
    header.Append(own ? own->fixed : 0);
    header.Append(own ? own->motion : -1);
    std::map<int, VX_SimpleArray<int>> headers;
    std::map<int, std::unique_ptr<EdgePositionArray>> lists;
    exchange_with_all(boundary->numDomains, [&](int dest, int source) {
      VX_SimpleArray<int>* into = source != -1 ? &headers[source] : nullptr;
      exchangeArray<int>(&header, dest, into, source);
      if (into && into->Count() != 2) {
        stop_runf(1, StopLog::errors_and_check,
                  "**** The edge positions of domain %d arrive with %d header values instead of "
                  "2. Job stops. ****\n",
                  source, into->Count());
      }
      EdgePositionArray* list = nullptr;
      if (source != -1) {
        lists[source] = std::make_unique<EdgePositionArray>();
        list = lists[source].get();
      }
      exchangeArray<EDGE_POSITION>(own, dest, list, source);
    });
    if (!x) continue;
    for (auto& [rank, list] : lists) {
      list->fixed = headers[rank][0];
      list->motion = headers[rank][1];
      const int count = list->Count();
      x->AddConnectionMesh(process_rank, rank, std::move(list));
      if (check_stream) {
        std::fprintf(check_stream, "domain=%d: from=%d, to=%d, count=%d\n", rank, rank,
                     process_rank, count);
        std::fflush(check_stream);
      }
    }
  }
}

void set_up_sliding_boundaries(VX_MeshSet* set, const VX_GeometrySettings& geometry) {
  (void)set;
  VX_CHECK(sliding_boundary_list != nullptr);
  SlidingBoundaryList& list = *sliding_boundary_list;
  list.CollectSlideFaces();
  list.MakeSlideEdgeChains(geometry);
  list.MakeSlideNodePositions();
  list.MarkSlideEdges();
  list.CheckDivision();
  list.SetSlideContactingElements();
}
