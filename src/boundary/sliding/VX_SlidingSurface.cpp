/*
 * Finds the sliding surface of one mesh from a chain of marker edges and records how the mesh's
 * faces and edges lie on it. The chain is reduced to surface coordinates, which leave out the
 * sliding direction, so each chain point stands for a whole ring of nodes and its index is the
 * ring number used throughout. Marker edges are collected first, then MakeSlideEdgeChain orders
 * them and builds the point index; ChainPosition, and with it the marking of faces and edges,
 * works only after that. MarkSlidingFaces sets the marks that MarkSlideEdges filters and turns
 * into edgePositions, on which the remaining methods draw. Bad input ends the job with a message
 * that says where the marker fails.
 */
#include "boundary/sliding/VX_SlidingSurface.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Sort.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/topo/VX_SurfaceFacets.h"

namespace {

// Writes a message to the error log and to "check".
void write_errors_and_check(const char* message) {
  std::fputs(message, error_log());
  std::fflush(error_log());
  // The check stream is optional, while the error log is always written. Each is flushed so that
  // the message is out before the run goes on.
  if (check_stream) {
    std::fputs(message, check_stream);
    std::fflush(check_stream);
  }
}

// Takes untyped pointers because the sort in SortChain hands over raw records. The comparison uses
// the geometry settings, so the order follows the same settings as the other point tests.
int compare_nodes_xyz(const void* a, const void* b, const VX_GeometrySettings& geometry) {
  const auto* p = static_cast<const SimpleMesh::Node*>(a);
  const auto* q = static_cast<const SimpleMesh::Node*>(b);
  const VX_3dPoint pa = {p->x, p->y, p->z};
  const VX_3dPoint pb = {q->x, q->y, q->z};
  return compare_points_xyz(&pa, &pb, geometry);
}

// An edge on the Bn0 plane is fixed whatever the settings; one on the far boundary only when
// far_boundary_condition is 0.
bool is_fixed(const VX_EdgeElement& e, const VX_BoundarySettings& boundary) {
  if (e.flags & VX_EdgeElement::OnBn0Plane) return true;
  return (e.flags & VX_EdgeElement::OnFarBoundary) && boundary.far_boundary_condition == 0;
}

}  // namespace

// Gives 0 unless both points lie on the line, else the sign of the step from p to q along it. On a
// line from z = 0 to z = 1, p at 0.4 and q at 0.2 give a negative product and so -1. Two
// coincident points on the line also give -1, not 0, so a caller testing for 0 still sees such an
// edge.
int edge_direction_on_line(const VX_InfiniteLine& line, const VX_3dPoint& p, const VX_3dPoint& q,
                           const VX_GeometrySettings& geometry) {
  if (!line.Contains(&p, geometry) || !line.Contains(&q, geometry)) return 0;
  const double dot = (line.end.x - line.start.x) * (q.x - p.x) +
                     (line.end.y - line.start.y) * (q.y - p.y) +
                     (line.end.z - line.start.z) * (q.z - p.z);
  return dot > 0.0 ? 1 : -1;
}

void EdgePositionArray::Print(VX_TextFile* file) const {
  // The file must already be open. The periodic coordinates of the records are not printed, only
  // the edge and its two rings.
  VX_CHECK(file != nullptr && file->Stream() != nullptr);
  FILE* stream = file->Stream();
  std::fprintf(stream, " no, fixed   = %d  %d\n", no, fixed);
  std::fprintf(stream, " motion\n");
  std::fprintf(stream, " count = %d\n", Count());
  for (int i = 0; i < Count(); ++i) {
    const EDGE_POSITION& p = (*this)[i];
    std::fprintf(stream, "  %d  (%d) - (%d)\n", p.edge, p.startRing, p.endRing);
  }
}

// The chain points in cells of the tolerance's size: a point's chain position is the
// lowest index among the points in the 3 x 3 cells around it that lie closer than the
// tolerance, the answer a scan over the points in index order gives.
class VX_SlidingMeshExtruction::ChainIndex {
 public:
  ChainIndex(const VX_SimpleArray<VX_2dPoint>& points, double tolerance)
      : points(points), size(tolerance > 0.0 ? tolerance : 1e-12) {
    // Points enter in index order, so the list of each cell is ascending; the early break in Find
    // depends on it.
    for (int i = 0; i < points.Count(); ++i)
      cells[Key(Cell(points[i].u), Cell(points[i].v))].push_back(i);
  }

  int Find(double u, double v) const {
    const int64_t cu = Cell(u), cv = Cell(v);
    const double d2 = size * size;
    int best = -1;
    // A cell is as wide as the tolerance, so a point closer than that can be at most one cell away
    // in each direction, and nine cells are enough.
    for (int64_t a = cu - 1; a <= cu + 1; ++a) {
      for (int64_t b = cv - 1; b <= cv + 1; ++b) {
        auto it = cells.find(Key(a, b));
        if (it == cells.end()) continue;
        for (int i : it->second) {
          // The list ascends, so nothing further in this cell can beat the index already found.
          if (best != -1 && i >= best) break;
          const double du = points[i].u - u, dv = points[i].v - v;
          // Strictly closer: a point exactly one tolerance away does not match. Find returns -1
          // when no point matches.
          if (du * du + dv * dv < d2) best = i;
        }
      }
    }
    return best;
  }

 private:
  // floor keeps the cells equally wide across zero: with size 0.1, -0.05 falls in cell -1 and 0.05
  // in cell 0.
  int64_t Cell(double x) const { return static_cast<int64_t>(std::floor(x / size)); }
  static uint64_t Key(int64_t a, int64_t b) {
    // Unsigned arithmetic wraps without error for negative or large cells. Two cells may get the
    // same key; their points then share a list, which does no harm because Find measures the
    // distance of each candidate.
    return (static_cast<uint64_t>(a) * 0x9E3779B97F4A7C15ull) ^ static_cast<uint64_t>(b);
  }

  // A reference, not a copy: the point array has to outlive the index, and points appended after
  // construction would not be found.
  const VX_SimpleArray<VX_2dPoint>& points;
  double size;
  std::unordered_map<uint64_t, std::vector<int>> cells;
};

VX_SlidingMeshExtruction::VX_SlidingMeshExtruction(int boundaryNumber, VX_Mesh* mesh,
                                                   int numDomains,
                                                   const VX_PeriodicConditions* conditions,
                                                   const SlideSurfaceData* surfaceData,
                                                   const VX_BoundarySettings& boundary,
                                                   const VX_GeometrySettings& geometry)
    : numDomains(numDomains),
      mesh(mesh),
      boundaryNumber(boundaryNumber),
      conditions(conditions),
      surfaceData(surfaceData),
      boundarySettings(boundary),
      geometry(geometry),
      surfaceNodes(std::make_unique<SimpleMesh::NodeArray>()),
      surfaceEdges(std::make_unique<VX_SimpleArray<SimpleMesh::Edge>>()) {
  VX_CHECK(boundaryNumber >= 1 && boundaryNumber <= 7);
}

// Defined here rather than in the class because ChainIndex is complete only in this source, and
// deleting it through a smart pointer needs the complete type.
VX_SlidingMeshExtruction::~VX_SlidingMeshExtruction() = default;

// Adds the lines of the marker material to the chain and returns how many there were; 0 is a
// normal result for a mesh that does not carry the marker. Only the first two nodes of a line
// element are used.
int VX_SlidingMeshExtruction::CollectSlideLines() {
  const VX_LineElementArray& lines = *mesh->lines;
  const VX_NodeArray& nodes = *mesh->nodes;
  int count = 0;
  VX_CHECK(conditions != nullptr && conditions->Count() > 0);
  const VX_Cyclic& first = conditions->Condition(0);
  for (int i = 0; i < lines.Count(); ++i) {
    if (lines[i].property != surfaceData->surfaceMaterial) continue;
    const int a = lines.nodeList[lines[i].nodeStart];
    const int b = lines.nodeList[lines[i].nodeStart + 1];
    // Only the surface coordinates of the marker matter: a line along the sliding
    // direction sweeps no surface, and the meshes would not couple at all. (A line whose
    // nodes coincide is reported as collapsed when it is added.)
    const double pa[3] = {nodes[a].x, nodes[a].y, nodes[a].z};
    const double pb[3] = {nodes[b].x, nodes[b].y, nodes[b].z};
    double ua[2], ub[2];
    first.SurfaceCoordinates(pa, ua);
    first.SurfaceCoordinates(pb, ub);
    // Equal surface coordinates alone are not enough, as coincident nodes have them too. With kind
    // 3, whose coordinates are (r, z), nodes at r = 1, z = 0 and angles 0 and 10 degrees both map
    // to (1, 0) but lie about 0.17 apart, so the line runs along the sliding direction.
    if (std::hypot(ua[0] - ub[0], ua[1] - ub[1]) <= geometry.distanceJudge &&
        std::hypot(pa[0] - pb[0], pa[1] - pb[1], pa[2] - pb[2]) > geometry.distanceJudge) {
      int kind = 0;
      double length = 0.0;
      first.PeriodicKind(kind, length);
      const bool turning = kind == 3;
      stop_runf(1, StopLog::errors_and_check,
                "**** Line element %d (nodes %d and %d) of SURFACE_MAT_ID %d (CYCLIC card) runs "
                "along the sliding direction (%s), so it marks no sliding surface. The "
                "sliding-surface marker is a chain of line elements (code 102) across it: %s, "
                "spanning the whole sliding surface, at one %s (a two-dimensional mesh gives "
                "it as a point element, code 101, of that property, which the sweep turns "
                "into the line). Job stops. ****\n",
                lines[i].id, nodes[a].id, nodes[b].id, surfaceData->surfaceMaterial,
                turning ? "round the axis at one radius and height" : "along the period",
                turning ? "along the axial edges at the sliding radius"
                        : "along the edges of the sliding surface across the period",
                turning ? "angle" : "place along the period");
    }
    AddSurfaceEdge(SimpleMesh::Node(nodes[a].x, nodes[a].y, nodes[a].z, a),
                   SimpleMesh::Node(nodes[b].x, nodes[b].y, nodes[b].z, b), "line element",
                   lines[i].id);
    ++count;
  }
  return count;
}

void VX_SlidingMeshExtruction::CollectSlideEdgesOnLine() {
  const VX_EdgeElementArray& edges = *mesh->edges;
  const VX_NodeArray& nodes = *mesh->nodes;
  for (int i = 0; i < edges.Count(); ++i) {
    const VX_Node& a = nodes[edges[i].startNode];
    const VX_Node& b = nodes[edges[i].endNode];
    // Both ends must lie on the line, so an edge that merely crosses it or touches it with one
    // node is left out.
    if (edge_direction_on_line(surfaceData->line, {a.x, a.y, a.z}, {b.x, b.y, b.z}, geometry) == 0)
      continue;
    AddSurfaceEdge(SimpleMesh::Node(a.x, a.y, a.z, edges[i].startNode),
                   SimpleMesh::Node(b.x, b.y, b.z, edges[i].endNode), "mesh edge", edges[i].number);
  }
}

// Adds one edge, merging its end nodes with those already collected so that neighbouring edges
// share node numbers. These numbers are positions in surfaceNodes, not mesh node numbers.
void VX_SlidingMeshExtruction::AddSurfaceEdge(const SimpleMesh::Node& p, const SimpleMesh::Node& q,
                                              const char* what, int id) {
  SimpleMesh::NodeArray& list = *surfaceNodes;
  SimpleMesh::Edge edge;
  edge.edge = surfaceEdges->Count();
  if (list.Count() == 0) {
    list.Append(SimpleMesh::Node(p.x, p.y, p.z, 0));
    list.Append(SimpleMesh::Node(q.x, q.y, q.z, 1));
    edge.start = 0;
    edge.end = 1;
    surfaceEdges->Append(edge);
    return;
  }
  // One search tree serves the whole collection: it grows with the list.
  if (!list.searchTree) list.BuildSearchTree();
  auto add = [&list, this](const SimpleMesh::Node& node) {
    // A result equal to the old count means the node is new and is appended under that number; a
    // smaller one is the earlier node at the same place. With two nodes listed, an edge from node
    // 1 to a new point gets 1 and 2.
    const int count = list.Count();
    const int index = list.AddUniqueNode(node, geometry);
    if (index == count) list.Append(SimpleMesh::Node(node.x, node.y, node.z, index));
    return index;
  };
  const int a = add(p);
  const int b = add(q);
  // Both ends merged into one node, so the edge has no length within the tolerance and could not
  // link two rings.
  if (a == b) {
    stop_runf(1, StopLog::errors_and_check,
              "**** The sliding edge of %s %d has two coincident nodes at (%g, %g, %g) and "
              "(%g, %g, %g). Job stops. ****\n",
              what, id, p.x, p.y, p.z, q.x, q.y, q.z);
  }
  // Stored with the lower number first and the true direction in reversed. An edge from node 3 to
  // node 1 becomes start 1, end 3, reversed 1; SortChain turns it back.
  edge.start = a < b ? a : b;
  edge.end = a < b ? b : a;
  edge.reversed = a > b ? 1 : 0;
  surfaceEdges->Append(edge);
}

// Renumbers the collected nodes in coordinate order and gives the edges back their original
// direction. OrderAlongChain relies on both: on the direction to walk the chain, on the order to
// choose where a closed one begins.
void VX_SlidingMeshExtruction::SortChain() {
  SimpleMesh::NodeArray& nodes = *surfaceNodes;
  // The tree was built for the old numbering and would give wrong indices after the sort.
  nodes.DeleteSearchTree();
  const int n = nodes.Count();
  std::vector<uint32_t> order(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) order[static_cast<size_t>(i)] = static_cast<uint32_t>(i);
  if (n > 0) {
    const auto compare = [this](const void* a, const void* b) {
      return compare_nodes_xyz(a, b, geometry);
    };
    // Only the index array is permuted; the nodes stay in place until the sorted copy is written
    // back.
    VX_QuickSort(order.data(), order.size(), nodes.Array(), sizeof(SimpleMesh::Node),
                 VX_RecordCompare(compare));
  }
  std::vector<int> newIndex(static_cast<size_t>(n));
  std::vector<SimpleMesh::Node> sorted(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    const int old = static_cast<int>(order[static_cast<size_t>(k)]);
    // newIndex is the inverse of order. Nodes at z = 2, 0, 1 give order {1, 2, 0} and newIndex {2,
    // 0, 1}, so an edge from old node 1 to old node 2 now runs from 0 to 1.
    newIndex[static_cast<size_t>(old)] = k;
    sorted[static_cast<size_t>(k)] = nodes[old];
    sorted[static_cast<size_t>(k)].index = k;
  }
  for (int k = 0; k < n; ++k) nodes[k] = sorted[static_cast<size_t>(k)];
  VX_SimpleArray<SimpleMesh::Edge>& edges = *surfaceEdges;
  for (int i = 0; i < edges.Count(); ++i) {
    SimpleMesh::Edge& e = edges[i];
    e.start = newIndex[static_cast<size_t>(e.start)];
    e.end = newIndex[static_cast<size_t>(e.end)];
    // Undoes the swap of AddSurfaceEdge. Clearing the flag keeps a second sort from turning the
    // edge again.
    if (e.reversed) {
      std::swap(e.start, e.end);
      e.reversed = 0;
    }
  }
  edges.SetCapacity(edges.Count());
}

// Chains the oriented edges head to tail from the one node that only starts an edge (for
// a closed chain the node first in coordinate order) and renumbers the nodes and edges
// along the chain, so that edge k runs from node k to node k + 1. A chain whose nodes are
// consecutive in coordinate order keeps the numbering of the sort.
void VX_SlidingMeshExtruction::OrderAlongChain() {
  SimpleMesh::NodeArray& nodes = *surfaceNodes;
  VX_SimpleArray<SimpleMesh::Edge>& edges = *surfaceEdges;
  const int n = nodes.Count();
  const int m = edges.Count();
  // outgoing holds the one edge that starts at a node, or -1; incoming counts the edges that end
  // there. On a proper chain neither exceeds one per node, so a second edge of either sort marks
  // the chain as branched.
  std::vector<int> outgoing(static_cast<size_t>(n), -1), incoming(static_cast<size_t>(n), 0);
  bool branched = false;
  for (int i = 0; i < m; ++i) {
    int& out = outgoing[static_cast<size_t>(edges[i].start)];
    if (out != -1) branched = true;
    out = i;
    if (++incoming[static_cast<size_t>(edges[i].end)] > 1) branched = true;
  }
  int first = -1;
  for (int v = 0; v < n && !branched; ++v) {
    // An edge leaves this node and none enters it, so a chain starts here. A second such node
    // means a second chain, or edges that run against each other.
    if (incoming[static_cast<size_t>(v)] == 0 && outgoing[static_cast<size_t>(v)] != -1) {
      if (first != -1) branched = true;
      first = v;
    }
  }
  // A closed chain has no starting node. Node 0 is the first in coordinate order, which makes the
  // choice independent of the order of collection.
  if (first == -1) first = 0;
  std::vector<int> chainEdges, chainNodes;
  if (!branched) {
    std::vector<uint8_t> used(static_cast<size_t>(m), 0);
    int v = first;
    chainNodes.push_back(v);
    // The walk ends at a node that no edge leaves or, on a closed chain, on meeting an edge
    // already used; without the second test it would circle for ever.
    while (outgoing[static_cast<size_t>(v)] != -1 &&
           !used[static_cast<size_t>(outgoing[static_cast<size_t>(v)])]) {
      const int e = outgoing[static_cast<size_t>(v)];
      used[static_cast<size_t>(e)] = 1;
      chainEdges.push_back(e);
      v = edges[e].end;
      // The walk round a closed chain comes back to its first node, which must not be listed
      // twice: three edges give three nodes there, but four on an open chain.
      if (v != first) chainNodes.push_back(v);
    }
  }
  // The counts catch what the branch test lets through, such as a closed ring beside an open
  // chain: no node branches, but the walk never reaches the ring.
  if (branched || static_cast<int>(chainEdges.size()) != m ||
      static_cast<int>(chainNodes.size()) != n) {
    StopDisconnectedChain();
  }
  std::vector<int> position(static_cast<size_t>(n));
  std::vector<SimpleMesh::Node> orderedNodes(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) {
    // position is the inverse of chainNodes and maps a sorted node number to its place on the
    // chain.
    position[static_cast<size_t>(chainNodes[static_cast<size_t>(k)])] = k;
    orderedNodes[static_cast<size_t>(k)] = nodes[chainNodes[static_cast<size_t>(k)]];
    orderedNodes[static_cast<size_t>(k)].index = k;
  }
  std::vector<SimpleMesh::Edge> orderedEdges(static_cast<size_t>(m));
  for (int k = 0; k < m; ++k) {
    SimpleMesh::Edge e = edges[chainEdges[static_cast<size_t>(k)]];
    e.start = position[static_cast<size_t>(e.start)];
    // On a closed chain the last edge ends at node 0 again, which is how MakeSlideEdgeChain
    // recognises it.
    e.end = position[static_cast<size_t>(e.end)];
    orderedEdges[static_cast<size_t>(k)] = e;
  }
  for (int k = 0; k < n; ++k) nodes[k] = orderedNodes[static_cast<size_t>(k)];
  for (int k = 0; k < m; ++k) edges[k] = orderedEdges[static_cast<size_t>(k)];
}

// Works out why OrderAlongChain failed, purely for the message. Nodes joined by edges are gathered
// into groups regardless of direction, then the causes are tried in turn: a branch, one path with
// opposed directions, separate chains.
void VX_SlidingMeshExtruction::StopDisconnectedChain() const {
  const SimpleMesh::NodeArray& nodes = *surfaceNodes;
  const VX_SimpleArray<SimpleMesh::Edge>& edges = *surfaceEdges;
  const int n = nodes.Count();
  std::vector<int> parent(static_cast<size_t>(n)), degree(static_cast<size_t>(n), 0);
  for (int v = 0; v < n; ++v) parent[static_cast<size_t>(v)] = v;
  const auto root = [&parent](int v) {
    while (parent[static_cast<size_t>(v)] != v) v = parent[static_cast<size_t>(v)];
    return v;
  };
  for (int i = 0; i < edges.Count(); ++i) {
    ++degree[static_cast<size_t>(edges[i].start)];
    ++degree[static_cast<size_t>(edges[i].end)];
    // Joins the groups of the two end nodes by hanging one root below the other. Edges 0-1 and 1-2
    // leave nodes 0, 1 and 2 with the same root.
    parent[static_cast<size_t>(root(edges[i].start))] = root(edges[i].end);
  }
  // Per chain (by its root): its ends, the nodes of one edge only; or a branch point.
  std::map<int, std::vector<int>> ends;
  int branch = -1;
  for (int v = 0; v < n; ++v) {
    const int d = degree[static_cast<size_t>(v)];
    if (d == 1) ends[root(v)].push_back(v);
    if (d > 2 && branch == -1) branch = v;
    // Creates the entry even without an end to store. A closed chain has no node of degree 1 and
    // would otherwise be missing from the number of chains.
    if (d > 0) ends[root(v)];
  }
  std::string text;
  char part[256];
  if (branch != -1) {
    const SimpleMesh::Node& b = nodes[branch];
    std::snprintf(part, sizeof part, "branch: more than two of them meet at (%g, %g, %g)",
                  b.x, b.y, b.z);
    text = part;
  } else if (ends.size() == 1) {
    // One path whose line elements do not all run the same way: find where two meet head
    // to head or tail to tail.
    std::vector<int> starts(static_cast<size_t>(n), 0), stops(static_cast<size_t>(n), 0);
    int turn = 0;
    for (int i = 0; i < edges.Count(); ++i) {
      // Two edges starting, or two ending, at one node oppose each other. Edges 0 to 1 and 2 to 1
      // give stops[1] = 2, so node 1 is reported.
      if (++starts[static_cast<size_t>(edges[i].start)] > 1) turn = edges[i].start;
      if (++stops[static_cast<size_t>(edges[i].end)] > 1) turn = edges[i].end;
    }
    const SimpleMesh::Node& t = nodes[turn];
    std::snprintf(part, sizeof part,
                  "run in opposite directions at (%g, %g, %g): each line element must start "
                  "at the node where the one before it ends",
                  t.x, t.y, t.z);
    text = part;
  } else {
    std::snprintf(part, sizeof part, "form %d separate chains", static_cast<int>(ends.size()));
    text = part;
    const char* separator = ": ";
    for (const auto& [chain, list] : ends) {
      (void)chain;
      // Without a branch a group is either an open path, with exactly two ends, or a closed ring,
      // with none.
      if (list.size() == 2) {
        const SimpleMesh::Node& a = nodes[list[0]];
        const SimpleMesh::Node& b = nodes[list[1]];
        std::snprintf(part, sizeof part, "%sfrom (%g, %g, %g) to (%g, %g, %g)", separator, a.x,
                      a.y, a.z, b.x, b.y, b.z);
      } else {
        std::snprintf(part, sizeof part, "%sa closed one", separator);
      }
      text += part;
      separator = "; ";
    }
  }
  stop_runf(1, StopLog::errors_and_check,
            "**** The sliding edges of %s do not connect: they %s. The marker is one chain "
            "of line elements (code 102) joined end to end, spanning the whole sliding surface "
            "at one angle or place along the period. Job stops. ****\n",
            MarkerName().c_str(), text.c_str());
}

std::string VX_SlidingMeshExtruction::MarkerName() const {
  if (surfaceData && surfaceData->lineInput)
    return "the mesh edges on the sliding line (LINE_INPUT 1 of the CYCLIC card)";
  return "the sliding-surface marker (line elements of SURFACE_MAT_ID " +
         std::to_string(surfaceData ? surfaceData->surfaceMaterial : 0) + ", CYCLIC card)";
}

std::string VX_SlidingMeshExtruction::SurfaceCoordinateNames() const {
  if (coordinateKind == 3) return "(r, z)";
  static const char axes[] = "xyz";
  // Names the two axes other than the one numbered by coordinateKind: kind 0 gives (z, y), kind 1
  // (x, z) and kind 2 (y, x).
  return std::string("(") + axes[(coordinateKind + 2) % 3] + ", " +
         axes[(coordinateKind + 1) % 3] + ")";
}

// Turns the collected edges into the ordered chain, its points in surface coordinates and their
// index. It needs the whole collection to be finished: the sort drops the search tree and
// renumbers what has been gathered.
void VX_SlidingMeshExtruction::MakeSlideEdgeChain() {
  VX_CHECK(conditions != nullptr && conditions->Count() > 0);
  const VX_Cyclic& first = conditions->Condition(0);
  first.PeriodicKind(coordinateKind, period);
  chainPoints = std::make_unique<VX_SimpleArray<VX_2dPoint>>();
  // The length of one division of the period: a period of 90 with 45 divisions gives 2. It stays 0
  // when no division is given.
  pitch = surfaceData && surfaceData->division > 0 ? period / surfaceData->division : 0.0;
  SortChain();
  VX_SimpleArray<SimpleMesh::Edge>& edges = *surfaceEdges;
  const int n = edges.Count();
  // An empty chain is reported according to where the edges were to come from, the sliding line or
  // the marker elements. Both stops come before OrderAlongChain, which needs at least one edge.
  if (n == 0 && surfaceData && surfaceData->lineInput) {
    stop_run(1, StopLog::errors_and_check,
             "**** No sliding edges: no mesh edge lies on the sliding line of the card after "
             "the CYCLIC card (LINE_INPUT 1), which gives the sliding surface. Job stops. ****\n");
  }
  if (n == 0) {
    stop_runf(1, StopLog::errors_and_check,
              "**** No sliding edges: no mesh holds a line element (code 102) of SURFACE_MAT_ID "
              "%d (CYCLIC card), which marks the sliding surface. The stator mesh needs a "
              "chain of them along the axial edges at the sliding radius, at one angle, from "
              "end to end of the sliding surface (section 9.3 of the manual). Job stops. ****\n",
              surfaceData ? surfaceData->surfaceMaterial : 0);
  }
  OrderAlongChain();
  const SimpleMesh::NodeArray& nodes = *surfaceNodes;
  if (edges[0].start == edges[n - 1].end) {
    write_errors_and_check("** Warning ** Sliding edges are circulating. Job continues. \n");
    circulating = 1;
  }
  auto append_point = [&](int node) {
    const double p[3] = {nodes[node].x, nodes[node].y, nodes[node].z};
    double uv[2];
    first.SurfaceCoordinates(p, uv);
    chainPoints->Append({uv[0], uv[1]});
  };
  // n edges give n + 1 points. On a closed chain the last point repeats the first; a search then
  // returns the lower index 0, and EdgeRings puts the number n back where it is needed.
  for (int k = 0; k < n; ++k) append_point(edges[k].start);
  append_point(edges[n - 1].end);
  // Built last, because the index reads the points once, in its constructor.
  chainIndex = std::make_unique<ChainIndex>(*chainPoints, geometry.distanceJudge);

  // Stays 0 when no further condition joins the two ends of the chain.
  endSign = 0;
  const SimpleMesh::Node& a = nodes[edges[0].start];
  const SimpleMesh::Node& b = nodes[edges[n - 1].end];
  const VX_3dPoint pa = {a.x, a.y, a.z}, pb = {b.x, b.y, b.z};
  // The chain's ends are one ring of a further condition when its map of one period (of
  // points: a translation moves them, as it does not move a vector) takes one end onto
  // the other.
  for (int i = 1; i < conditions->Count(); ++i) {
    // Condition 0 describes the sliding direction itself, so the search starts at 1.
    const VX_Cyclic& c = conditions->Condition(i);
    double image[3];
    const double va[3] = {a.x, a.y, a.z}, vb[3] = {b.x, b.y, b.z};
    c.TransformPoint(va, image);
    const VX_3dPoint ia = {image[0], image[1], image[2]};
    c.TransformPoint(vb, image);
    const VX_3dPoint ib = {image[0], image[1], image[2]};
    // The condition maps one way only, so both directions are tried: the first end onto the last
    // and the last onto the first. The first condition that fits decides the sign.
    if (points_equal(&ia, &pb, geometry) || points_equal(&ib, &pa, geometry)) {
      endSign = c.symmetricity != 0 ? -1 : 1;
      break;
    }
  }
}

// Returns the ring of a point, or -1 when it lies off the sliding surface. The position along the
// sliding direction plays no part, so all nodes of a ring get the same number.
int VX_SlidingMeshExtruction::ChainPosition(const double p[3]) const {
  VX_CHECK(chainIndex != nullptr);
  double uv[2];
  conditions->Condition(0).SurfaceCoordinates(p, uv);
  return chainIndex->Find(uv[0], uv[1]);
}

// Marks each surface face whose nodes all lie on the chain, together with its nodes and edges, and
// collects the distinct nodes. The returned array stays owned by this object and is empty when the
// mesh does not touch the surface.
SimpleMesh::NodeArray* VX_SlidingMeshExtruction::MarkSlidingFaces() {
  slidingNodes = std::make_unique<SimpleMesh::NodeArray>();
  slidingNodes->BuildSearchTree();
  VX_NodeArray& nodes = *mesh->nodes;
  VX_EdgeElementArray& edges = *mesh->edges;
  const VX_SolidElementArray& solids = *mesh->solids;
  // The same boundary bits sit at different places in the two state words: from bit 10 in nodes,
  // from bit 7 in edges.
  const uint16_t nodeBits = static_cast<uint16_t>(SlidingBits() << 10);
  const uint16_t edgeBits = static_cast<uint16_t>(SlidingBits() << 7);
  std::vector<int8_t> position(static_cast<size_t>(nodes.Count()), -2);  // -2: not yet asked
  // Neighbouring faces share nodes, so the answer is kept per node and the chain is searched once
  // for each.
  auto on_chain = [&](int node) {
    int8_t& known = position[static_cast<size_t>(node)];
    if (known == -2) {
      const double p[3] = {nodes[node].x, nodes[node].y, nodes[node].z};
      known = ChainPosition(p) >= 0 ? 1 : 0;
    }
    return known == 1;
  };
  // Faces near the chain but off it show a mesh whose rounding exceeds DISTANCE_JUDGE:
  // the band is a thousandth of the chain's size in the surface coordinates.
  const VX_SimpleArray<VX_2dPoint>& points = *chainPoints;
  double size = 0.0;
  for (int i = 0; i < points.Count(); ++i)
    size = std::max({size, std::abs(points[i].u), std::abs(points[i].v)});
  // With a largest coordinate of 50 the band is 0.05. The second term keeps it wider than the
  // tolerance when the chain itself is tiny.
  nearBand = std::max(1e-3 * size, 2.0 * geometry.distanceJudge);
  const VX_Cyclic& first = conditions->Condition(0);
  // Scans the whole chain, unlike the index, because the distance itself is wanted here and may
  // exceed the tolerance.
  auto chain_distance = [&](int node) {
    const double p[3] = {nodes[node].x, nodes[node].y, nodes[node].z};
    double uv[2];
    first.SurfaceCoordinates(p, uv);
    double best = HUGE_VAL;
    for (int i = 0; i < points.Count(); ++i)
      best = std::min(best, std::hypot(points[i].u - uv[0], points[i].v - uv[1]));
    return best;
  };
  slidingFaceCount = nearFaceCount = 0;
  largestDeviation = 0.0;
  bool moved = false;
  for (int f = 0; f < mesh->surfaceFacets->Count(); ++f) {
    int solid, face;
    facet_face((*mesh->surfaceFacets)[f], solid, face);
    const VX_SolidElement& element = solids[solid];
    const VX_SolidTypeSizes& type = element_type_table.Solid(element.typeIndex);
    const int count = type.faceNodeCount[face];
    bool all = true;
    for (int k = 0; k < count && all; ++k) {
      // The face table counts nodes from 1, hence the - 1.
      all = on_chain(solids.nodeList[element.nodeStart + type.faceNodeTable[face][k] - 1]);
    }
    if (!all) {
      double farthest = 0.0;
      // Stops at the first node beyond the band, which saves the chain scan for the other nodes of
      // a distant face.
      for (int k = 0; k < count && farthest <= nearBand; ++k) {
        farthest = std::max(
            farthest,
            chain_distance(solids.nodeList[element.nodeStart + type.faceNodeTable[face][k] - 1]));
      }
      if (farthest <= nearBand) {
        // A near face is only counted, with its deviation; it gets no marks and stays an ordinary
        // surface facet.
        ++nearFaceCount;
        largestDeviation = std::max(largestDeviation, farthest);
      }
      continue;
    }
    ++slidingFaceCount;
    for (int k = 0; k < count; ++k) {
      const int node = solids.nodeList[element.nodeStart + type.faceNodeTable[face][k] - 1];
      VX_Node& n = nodes[node];
      // The old marks are cleared before the new ones are set; merely adding bits could mix two
      // boundary numbers into a third.
      n.state = static_cast<uint16_t>((n.state & ~VX_Node::SlidingMarksMask) | nodeBits);
      // Here the record carries the mesh node number, unlike the nodes of the chain, which carry
      // their place in the list.
      const SimpleMesh::Node record(n.x, n.y, n.z, node);
      const int before = slidingNodes->Count();
      if (slidingNodes->AddUniqueNode(record, geometry) == before) slidingNodes->Append(record);
    }
    int faceEdges[VX_SolidTypeSizes::maxFaceEdges];
    const int edgeCount = facet_face_edges(*mesh, (*mesh->surfaceFacets)[f], faceEdges);
    for (int k = 0; k < edgeCount; ++k) {
      VX_EdgeElement& e = edges[faceEdges[k]];
      e.state = static_cast<uint16_t>((e.state & ~VX_EdgeElement::SlidingMarksMask) | edgeBits);
    }
    mesh->AddSlidingFacet(f);
    moved = true;
  }
  slidingNodes->DeleteSearchTree();
  // Left until the loop is over: removing facets inside it would shift the ones that f has yet to
  // reach.
  if (moved) mesh->DropTakenSurfaceFacets();
  mesh->surfaceFacets->SetCapacity(mesh->surfaceFacets->Count());
  hasSlidingNodes = slidingNodes->Count() > 0;
  return slidingNodes.get();
}

// Gives the rings of the edge's two end nodes, -1 for a node off the chain.
void VX_SlidingMeshExtruction::EdgeRings(int edge, int& startRing, int& endRing) const {
  const VX_NodeArray& nodes = *mesh->nodes;
  const VX_EdgeElement& e = (*mesh->edges)[edge];
  const double ps[3] = {nodes[e.startNode].x, nodes[e.startNode].y, nodes[e.startNode].z};
  const double pe[3] = {nodes[e.endNode].x, nodes[e.endNode].y, nodes[e.endNode].z};
  startRing = ChainPosition(ps);
  endRing = ChainPosition(pe);
  if (circulating) {
    const int wrap = surfaceNodes->Count();
    // Ring 0 of a closed chain is also its last ring. With 8 nodes an edge between rings 7 and 0
    // becomes 7 and 8, so the rings differ by one; an edge between 0 and 1 is left alone.
    if (startRing == 0 && endRing > 1) {
      startRing = wrap;
    } else if (endRing == 0 && startRing > 1) {
      endRing = wrap;
    }
  }
}

// Records an edge by its two rings and the place of each end along the sliding direction. An edge
// off the chain, or one that spans more than one ring, stops the job.
EDGE_POSITION VX_SlidingMeshExtruction::EdgePosition(int edge) const {
  EDGE_POSITION record;
  record.edge = edge;
  EdgeRings(edge, record.startRing, record.endRing);
  const VX_NodeArray& nodes = *mesh->nodes;
  const VX_EdgeElement& e = (*mesh->edges)[edge];
  const VX_Cyclic& first = conditions->Condition(0);
  const double ps[3] = {nodes[e.startNode].x, nodes[e.startNode].y, nodes[e.startNode].z};
  const double pe[3] = {nodes[e.endNode].x, nodes[e.endNode].y, nodes[e.endNode].z};
  record.startCoordinate = first.PeriodicCoordinate(ps);
  record.endCoordinate = first.PeriodicCoordinate(pe);
  if (record.startRing < 0 || record.endRing < 0 ||
      std::abs(record.startRing - record.endRing) > 1) {
    stop_run(1, StopLog::errors,
             "Something is wrong in definition of sliding face. Job is stopped.\n");
  }
  return record;
}

// Drops the marks of edges that do not fit the rings and lists the free ones in edgePositions. It
// needs the marks of MarkSlidingFaces and takes two passes, because the list is made only if a
// free edge exists.
void VX_SlidingMeshExtruction::MarkSlideEdges() {
  VX_EdgeElementArray& edges = *mesh->edges;
  const uint16_t bits = static_cast<uint16_t>(SlidingBits() << 7);
  auto is_sliding = [&](const VX_EdgeElement& e) {
    return (e.state & VX_EdgeElement::SlidingMarksMask) == bits;
  };
  int free = 0;
  for (int i = 0; i < edges.Count(); ++i) {
    VX_EdgeElement& e = edges[i];
    if (!is_sliding(e)) continue;
    int ps, pe;
    EdgeRings(i, ps, pe);
    const int d = ps - pe;
    // An edge across more than one ring loses its mark here, so the second pass skips it instead
    // of stopping in EdgePosition.
    if (d < -1 || d > 1) {
      e.state = static_cast<uint16_t>(e.state & ~VX_EdgeElement::SlidingMarksMask);
      continue;
    }
    if (!is_fixed(e, boundarySettings)) ++free;
  }
  // edgePositions is not created in this case; the methods below that use it test for null.
  if (free == 0) return;
  edgePositions = std::make_unique<EdgePositionArray>();
  // Despite its name, fixed takes over the rotor flag: 0 means that the mesh is not flagged as
  // rotor, and such a mesh has motion -1.
  edgePositions->fixed = mesh->rotorFlag;
  edgePositions->motion = mesh->rotorFlag != 0 ? mesh->motionIndex : -1;
  firstRingFree = lastRingFree = 1;
  firstOnAxis = lastOnAxis = 0;
  if (coordinateKind == 3) {
    const SimpleMesh::NodeArray& nodes = *surfaceNodes;
    if (nodes[0].x < geometry.distanceJudge) {
      firstRingFree = 0;
      firstOnAxis = 1;
    }
    if (nodes[nodes.Count() - 1].x < geometry.distanceJudge) {
      lastRingFree = 0;
      lastOnAxis = 1;
    }
  }
  // The chain's edges number one less than its rings, so 4 edges mean rings 0 to 4 and their count
  // is the last ring.
  const int lastRing = surfaceEdges->Count();
  for (int i = 0; i < edges.Count(); ++i) {
    const VX_EdgeElement& e = edges[i];
    if (!is_sliding(e)) continue;
    const EDGE_POSITION p = EdgePosition(i);
    if (is_fixed(e, boundarySettings)) {
      // One fixed edge lying within an end ring takes the freedom of the whole ring. Fixed edges
      // elsewhere are just left out of the list.
      if (p.startRing == 0 && p.endRing == 0) {
        firstRingFree = 0;
      } else if (p.startRing == lastRing && p.endRing == lastRing) {
        lastRingFree = 0;
      }
      continue;
    }
    edgePositions->Append(p);
  }
}

// Repeats the end-ring test on the finished list. MarkSlideEdges lists no fixed edge, so this
// takes effect for edges whose flags were set afterwards. Fixed edges away from the end rings stay
// listed here.
void VX_SlidingMeshExtruction::DropFixedEndRings() {
  if (!edgePositions) return;
  const VX_EdgeElementArray& edges = *mesh->edges;
  const int lastRing = surfaceEdges->Count();
  EdgePositionArray& list = *edgePositions;
  int kept = 0;
  for (int i = 0; i < list.Count(); ++i) {
    const EDGE_POSITION p = list[i];
    if (is_fixed(edges[p.edge], boundarySettings)) {
      if (p.startRing == 0 && p.endRing == 0) {
        firstRingFree = 0;
        continue;
      }
      if (p.startRing == lastRing && p.endRing == lastRing) {
        lastRingFree = 0;
        continue;
      }
    }
    // Compacts in place: kept never runs ahead of i, so no unread record is overwritten. Dropping
    // records 1 and 3 of five moves 0, 2 and 4 to places 0 to 2.
    list[kept++] = p;
  }
  list.SetCount(kept);
}

// Appends four numbers per listed edge and leaves what out already holds. A mesh flagged as rotor,
// or one without free edges, adds nothing.
void VX_SlidingMeshExtruction::AppendFixedNodes(std::vector<double>& out) const {
  if (!edgePositions || edgePositions->fixed != 0) return;
  const EdgePositionArray& list = *edgePositions;
  for (int i = 0; i < list.Count(); ++i) {
    const EDGE_POSITION& p = list[i];
    // The ring numbers travel as doubles to share one array with the coordinates. An edge from
    // ring 2 to ring 3 at coordinate 0.5 gives 2, 0.5, 3, 0.5; a reader must keep to this order.
    out.insert(out.end(), {static_cast<double>(p.startRing), p.startCoordinate,
                           static_cast<double>(p.endRing), p.endCoordinate});
  }
}

// Flags the solids that have at least one marked edge; touching the surface with a single node
// does not count. Run it after MarkSlideEdges, which still removes marks.
void VX_SlidingMeshExtruction::MarkContactingElements() {
  VX_SolidElementArray& solids = *mesh->solids;
  const VX_EdgeElementArray& edges = *mesh->edges;
  for (int s = 0; s < solids.Count(); ++s) {
    VX_SolidElement& element = solids[s];
    // Cleared first, so that a repeated call leaves no flag from earlier marks.
    element.flags = static_cast<uint8_t>(element.flags & ~VX_SolidElement::SlidingMark);
    const int count = element_type_table.Solid(element.typeIndex).edges;
    for (int k = 0; k < count; ++k) {
      // Tests the whole mask rather than this boundary's bits, so an edge marked for another
      // sliding boundary counts as well.
      if (edges[solids.secondList[element.edgeStart + k]].state &
          VX_EdgeElement::SlidingMarksMask) {
        element.flags |= VX_SolidElement::SlidingMark;
        break;
      }
    }
  }
}

void VX_SlidingMeshExtruction::AddConnectionMesh(int ownDomain, int neighbourDomain,
                                                 std::unique_ptr<EdgePositionArray> positions) {
  auto* connection = new VX_SlidingConnectionMesh;
  connection->ownDomain = ownDomain;
  connection->neighbourDomain = neighbourDomain;
  // The connection takes over the positions; the caller's pointer is empty after the move.
  connection->positions = std::move(positions);
  connectionMeshes.Append(connection);
}
