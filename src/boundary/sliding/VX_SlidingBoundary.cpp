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

// The cells of the fixed mesh along the sliding surface against the DIVISION cells of
// the slide unknowns: the most cells along one ring, the longest and the shortest cell
// (radians or metres), the largest deviation of a cell end from the multiples of the
// pitch and the largest difference of a cell from one pitch (both in pitches), and
// whether every ring passes within its tolerance.
struct FixedCells {
  int count = 0;
  double longest = 0.0;
  double shortest = 0.0;
  double offGrid = 0.0;
  double offPitch = 0.0;
  bool match = true;
};

// A node of the fixed mesh on the sliding surface off a multiple of the pitch, or a
// cell of another length than the pitch, ties the fixed mesh's edges along the surface
// to fewer slide unknowns than it has edges (the slide's trace is coarser than the
// mesh's) or leaves slide unknowns that only the moving mesh takes; either way the
// meshes couple wrongly. Mesher rounding is allowed: the tolerance of a ring is 1e-6 of
// a pitch, or DISTANCE_JUDGE along the ring when that is more.
// records: pairs of ring and periodic coordinate (VX_SlidingMeshExtruction::
// AppendFixedNodes) of every domain; radius(ring): the ring's distance from the axis for
// a turn.
template <class Radius>
FixedCells fixed_cells(const std::vector<double>& records, double period, double pitch,
                       bool turning, double distanceJudge, Radius radius) {
  constexpr double turn = 6.283185307179586;
  std::map<int, std::vector<double>> byRing;
  for (size_t k = 0; k + 1 < records.size(); k += 2) {
    byRing[static_cast<int>(records[k])].push_back(records[k + 1]);
  }
  FixedCells cells;
  cells.shortest = period;
  for (auto& [ring, places] : byRing) {
    double along = 1.0;  // metres per unit of the periodic coordinate
    if (turning) {
      along = radius(ring);
      if (along <= distanceJudge) continue;  // the axis has no cells
    }
    const double tolerance = std::max(1e-6, distanceJudge / (along * pitch));
    for (double& place : places) {
      const double q = place / pitch;
      const double off = std::fabs(q - std::nearbyint(q));
      cells.offGrid = std::max(cells.offGrid, off);
      if (off > tolerance) cells.match = false;
      if (turning) place -= turn * std::floor(place / turn);
    }
    std::sort(places.begin(), places.end());
    // A node on the seam of two domains comes from both.
    std::vector<double> distinct;
    for (double place : places) {
      if (distinct.empty() || place - distinct.back() > tolerance * pitch)
        distinct.push_back(place);
    }
    if (turning && distinct.size() > 1 &&
        distinct.back() - distinct.front() > turn - tolerance * pitch) {
      distinct.pop_back();
    }
    std::vector<double> gaps;
    for (size_t i = 1; i < distinct.size(); ++i) gaps.push_back(distinct[i] - distinct[i - 1]);
    // Round a turn the gap outside the sector is no cell, unless the ring is closed.
    if (turning && !gaps.empty()) {
      gaps.push_back(distinct.front() + turn - distinct.back());
      const auto outside = std::max_element(gaps.begin(), gaps.end());
      if (*outside > pitch * (1.0 + 2.0 * tolerance)) gaps.erase(outside);
    }
    cells.count = std::max(cells.count, static_cast<int>(gaps.size()));
    for (double gap : gaps) {
      cells.longest = std::max(cells.longest, gap);
      cells.shortest = std::min(cells.shortest, gap);
      const double off = std::fabs(gap / pitch - 1.0);
      cells.offPitch = std::max(cells.offPitch, off);
      if (off > 2.0 * tolerance) cells.match = false;
    }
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
    CheckChainSpan(*boundary, geometry);
  }
}

void SlidingBoundaryList::CheckChainSpan(VX_SlidingBoundary& boundary,
                                         const VX_GeometrySettings& geometry) {
  const VX_SlidingMeshExtruction* x = boundary.extrusion.get();
  // Per open end of the chain, the unit direction in which the chain runs out there (in
  // the surface coordinates) and how far along it the end lies.
  struct End {
    double u = 0.0, v = 0.0, du = 0.0, dv = 0.0;
    double reach() const { return u * du + v * dv; }
  };
  std::vector<End> ends;
  if (x && !x->circulating) {
    const VX_SimpleArray<VX_2dPoint>& points = *x->chainPoints;
    const int n = points.Count() - 1;
    for (const auto& [at, from] : {std::pair<int, int>{0, 1}, std::pair<int, int>{n, n - 1}}) {
      End end;
      end.u = points[at].u;
      end.v = points[at].v;
      const double du = points[at].u - points[from].u, dv = points[at].v - points[from].v;
      const double length = std::hypot(du, dv);
      if (length > 0.0) {
        end.du = du / length;
        end.dv = dv / length;
      }
      ends.push_back(end);
    }
  }
  // How far the moving mesh reaches along each end's direction.
  std::vector<double> own;
  if (x && x->mesh->rotorFlag != 0 && x->mesh->nodes->Count() > 0) {
    const VX_Cyclic& first = x->conditions->Condition(0);
    const VX_NodeArray& nodes = *x->mesh->nodes;
    own.assign(ends.size(), -HUGE_VAL);
    for (int i = 0; i < nodes.Count(); ++i) {
      const double p[3] = {nodes[i].x, nodes[i].y, nodes[i].z};
      double uv[2];
      first.SurfaceCoordinates(p, uv);
      for (size_t e = 0; e < ends.size(); ++e) {
        own[e] = std::max(own[e], uv[0] * ends[e].du + uv[1] * ends[e].dv);
      }
    }
  }
  const std::vector<double> all = mpi_allgather_doubles(own);
  int refuse = 0;
  std::string message;
  for (size_t e = 0; e < ends.size() && !refuse; ++e) {
    double reach = -HUGE_VAL;
    for (size_t k = e; k < all.size(); k += ends.size()) reach = std::max(reach, all[k]);
    const double beyond = reach - ends[e].reach();
    if (beyond <= geometry.distanceJudge) continue;
    refuse = 1;
    const std::string names = x->SurfaceCoordinateNames();
    const std::string marker = x->MarkerName();
    char text[768];
    std::snprintf(text, sizeof text,
                  "**** The chain of %s ends at %s = (%g, %g) m, and the moving mesh reaches %g "
                  "m beyond that end along the chain: the chain must span the whole sliding "
                  "surface, from end to end of the moving mesh along it, or the meshes do not "
                  "couple beyond its ends. Job stops. ****\n",
                  marker.c_str(), names.c_str(), ends[e].u, ends[e].v, beyond);
    message = text;
  }
  if (mpi_largest_int(refuse) != 0) stop_run_together(1, StopLog::errors_and_check, message);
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

void SlidingBoundaryList::CheckMeshesMeet() {
  for (auto& boundary : items) {
    const VX_SlidingMeshExtruction* x = boundary->extrusion.get();
    // Per process: fixed faces on, moving faces on, fixed faces near, moving faces near,
    // free sliding edges, largest deviation, band.
    std::vector<double> own;
    if (x) {
      const bool moving = x->mesh->rotorFlag != 0;
      own = {moving ? 0.0 : x->slidingFaceCount,
             moving ? x->slidingFaceCount : 0.0,
             moving ? 0.0 : x->nearFaceCount,
             moving ? x->nearFaceCount : 0.0,
             x->edgePositions ? static_cast<double>(x->edgePositions->Count()) : 0.0,
             x->largestDeviation,
             x->nearBand};
    }
    const std::vector<double> all = mpi_allgather_doubles(own);
    constexpr size_t fields = 7;
    double sum[fields] = {};
    for (size_t k = 0; k < all.size(); ++k) {
      double& into = sum[k % fields];
      into = k % fields >= 5 ? std::max(into, all[k]) : into + all[k];
    }
    const int fixedOn = static_cast<int>(sum[0]), movingOn = static_cast<int>(sum[1]);
    const int fixedNear = static_cast<int>(sum[2]), movingNear = static_cast<int>(sum[3]);
    const bool meet =
        fixedOn > 0 && movingOn > 0 && fixedNear == 0 && movingNear == 0 && sum[4] > 0;
    if (all.empty() || meet) continue;
    std::string message;
    if (x) {
      const VX_SimpleArray<VX_2dPoint>& points = *x->chainPoints;
      double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
      for (int i = 0; i < points.Count(); ++i) {
        lo[0] = std::min(lo[0], points[i].u);
        hi[0] = std::max(hi[0], points[i].u);
        lo[1] = std::min(lo[1], points[i].v);
        hi[1] = std::max(hi[1], points[i].v);
      }
      const std::string names = x->SurfaceCoordinateNames();
      const std::string marker = x->MarkerName();
      char near[256];
      if (fixedNear + movingNear > 0) {
        std::snprintf(near, sizeof near,
                      "%d faces of the fixed mesh and %d of the moving mesh lie within %g m of "
                      "it but not on it, their nodes up to %g m off",
                      fixedNear, movingNear, sum[6], sum[5]);
      } else {
        std::snprintf(near, sizeof near, "no other face lies within %g m of it", sum[6]);
      }
      char text[1536];
      std::snprintf(
          text, sizeof text,
          "**** The fixed and the moving mesh do not meet on the sliding surface given by %s, "
          "%s from (%g, %g) to (%g, %g) m: within DISTANCE_JUDGE %g m of it lie %d faces of "
          "the fixed mesh and %d of the moving mesh, giving %d free sliding edges; %s. Both "
          "meshes need faces on it and all of them within DISTANCE_JUDGE, or they never "
          "couple. Check that the marker lies on the surface along which the moving mesh "
          "slides (where the two meshes meet), and that DISTANCE_JUDGE exceeds the rounding "
          "of the meshes' coordinates there. Job stops. ****\n",
          marker.c_str(), names.c_str(), lo[0], lo[1], hi[0], hi[1], x->geometry.distanceJudge, fixedOn,
          movingOn, static_cast<int>(sum[4]), near);
      message = text;
    }
    stop_run_together(1, StopLog::errors_and_check, message);
  }
}

void SlidingBoundaryList::CheckDivision() {
  for (auto& boundary : items) {
    VX_SlidingMeshExtruction* x = boundary->extrusion.get();
    std::vector<double> own;
    if (x) x->AppendFixedNodes(own);
    const std::vector<double> all = mpi_allgather_doubles(own);
    // Every process with a domain finds the same from the same records; process 0,
    // which has one, words the message.
    int refuse = 0;
    std::string message;
    const int division = x && x->surfaceData ? x->surfaceData->division : 0;
    if (x && division > 0 && !all.empty()) {
      const bool turning = x->coordinateKind == 3;
      const VX_SimpleArray<VX_2dPoint>& points = *x->chainPoints;
      const auto radius = [&points](int ring) {
        return ring >= 0 && ring < points.Count() ? points[ring].u : 0.0;
      };
      const FixedCells cells =
          fixed_cells(all, x->period, x->pitch, turning, x->geometry.distanceJudge, radius);
      if (!cells.match) {
        refuse = 1;
        const double unit = turning ? 180.0 / M_PI : 1.0;
        const char* units = turning ? " degrees" : " m";
        const char* how = cells.count < division   ? "is finer than"
                          : cells.count > division ? "is coarser than"
                                                   : "does not fall on";
        // Rounding's traces of exact cells read as none.
        const auto shown = [](double share) { return share < 1e-12 ? 0.0 : share; };
        char text[1024];
        std::snprintf(
            text, sizeof text,
            "**** DIVISION %d of the sliding surface (CYCLIC card) %s the cells of the fixed "
            "mesh along it: %d cells over the period of %g%s, from %g to %g%s long; a cell "
            "end lies up to %.3g of a division off the multiples of %g%s and a cell differs "
            "up to %.3g of a division from one division. DIVISION must be the number of "
            "the fixed mesh's cells along the sliding surface, and these cells must be "
            "equal, each end at a multiple of the period / DIVISION counted from %s, to "
            "1e-6 of a cell or DISTANCE_JUDGE: with other cells the meshes do not couple "
            "as meshed. Job stops. ****\n",
            division, how, cells.count, x->period * unit, units, cells.shortest * unit,
            cells.longest * unit, units, shown(cells.offGrid), x->pitch * unit, units,
            shown(cells.offPitch),
            turning ? "the x axis (angle 0)" : "coordinate 0 along the period's axis");
        message = text;
      }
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
  list.CheckMeshesMeet();
  list.CheckDivision();
  list.SetSlideContactingElements();
}
