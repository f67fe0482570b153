#include "boundary/VX_FixedSurfaceHoles.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingSurface.h"
#include "element/VX_ElementRef.h"
#include "element/type/VX_FacetElementType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_SimpleMesh.h"
#include "mesh/data/VX_NodeSearchTree.h"

namespace {

// One facet travels as its corner count followed by three coordinates per corner and
// the corner's ring on the sliding surface (its chain position; -1 off the surface or
// without one).
void append_corners(std::vector<double>& out, const VX_Node* const* corners, int count,
                    const VX_SlidingMeshExtruction* sliding) {
  out.push_back(count);
  for (int k = 0; k < count; ++k) {
    const double at[3] = {corners[k]->x, corners[k]->y, corners[k]->z};
    out.insert(out.end(), at, at + 3);
    out.push_back(sliding ? sliding->ChainPosition(at) : -1);
  }
}

std::vector<double> own_fixed_facets(const VX_Mesh* mesh, const VX_Boundaries* boundaries,
                                     const VX_SlidingMeshExtruction* sliding) {
  std::vector<double> out;
  if (!mesh || !boundaries) return out;
  const VX_Node* corners[4];
  const VX_FarBoundary* far = boundaries->FarBoundary(process_rank);
  if (dynamic_cast<const VX_Bn0FarBoundary*>(far) != nullptr) {
    for (int i = 0; i < far->facets.Count(); ++i) {
      const VX_SolidFacetRef face(far->facets[i].solid, static_cast<uint8_t>(far->facets[i].face),
                                  mesh);
      const int count = face.Type()->NumSides();
      VX_CHECK(count == 3 || count == 4);
      for (int k = 0; k < count; ++k) corners[k] = face.Node(k);
      append_corners(out, corners, count, sliding);
    }
  }
  const VX_FacetElementArray* planes =
      mesh->perKindFacets ? (*mesh->perKindFacets)[FacetKind::Bn0] : nullptr;
  if (planes) {
    const VX_Node* node = mesh->nodes->Array();
    for (int i = 0; i < planes->Count(); ++i) {
      const VX_IncidentFacetElement& face = (*planes)[i];
      VX_CHECK(face.cornerCount == 3 || face.cornerCount == 4);
      for (int k = 0; k < face.cornerCount; ++k) corners[k] = node + face.corners[k];
      append_corners(out, corners, face.cornerCount, sliding);
    }
  }
  return out;
}

int root_of(std::vector<int>& parent, int i) {
  while (parent[static_cast<size_t>(i)] != i) {
    parent[static_cast<size_t>(i)] = parent[static_cast<size_t>(parent[static_cast<size_t>(i)])];
    i = parent[static_cast<size_t>(i)];
  }
  return i;
}

// The Bn = 0 surfaces of a sliding run's stator and rotor end where they meet the
// sliding surface, on the same circles about the axis (the rings of its chain), but
// their nodes there lie apart wherever the rotor stands: every side along a ring that
// only one facet has takes, between its ends, the points of the other sides along the
// ring that lie on its arc (images one turn of the period on included), so that the two
// bodies share those sides and the surface is judged as the one body they make. The
// facets' point lists (facetStart, facetPoints, facetPointCorners, as made from the
// corners) are rebuilt with the points taken; pointOf and same give a corner's point.
void join_sliding_rims(const VX_SimpleArray<SimpleMesh::Node>& corners,
                       const std::vector<int>& cornerRing, const std::vector<int>& pointOf,
                       std::vector<int>& same, const VX_Cyclic& turn, double tolerance,
                       std::vector<int>& facetStart, std::vector<int>& facetPoints,
                       std::vector<int>& facetPointCorners) {
  const int facetCount = static_cast<int>(facetStart.size()) - 1;
  std::vector<std::pair<int, int>> sides;
  for (int f = 0; f < facetCount; ++f) {
    for (int k = facetStart[f]; k < facetStart[f + 1]; ++k) {
      const int next = k + 1 < facetStart[f + 1] ? k + 1 : facetStart[f];
      const int a = facetPoints[static_cast<size_t>(k)];
      const int b = facetPoints[static_cast<size_t>(next)];
      sides.emplace_back(std::min(a, b), std::max(a, b));
    }
  }
  std::sort(sides.begin(), sides.end());
  // The side from position k to next of a facet runs along a ring and is its only facet's.
  const auto rim_side = [&](int k, int next) {
    const int ring = cornerRing[static_cast<size_t>(facetPointCorners[static_cast<size_t>(k)])];
    if (ring < 0 ||
        cornerRing[static_cast<size_t>(facetPointCorners[static_cast<size_t>(next)])] != ring) {
      return false;
    }
    const int a = facetPoints[static_cast<size_t>(k)];
    const int b = facetPoints[static_cast<size_t>(next)];
    const std::pair<int, int> side(std::min(a, b), std::max(a, b));
    const auto [low, high] = std::equal_range(sides.begin(), sides.end(), side);
    return high - low == 1;
  };
  // The corners that end such sides, where the other body's sides may take them, by
  // ring, with their angles about the axis.
  struct RimCorner {
    int ring, corner;
    double angle;
    bool operator<(const RimCorner& o) const {
      return ring != o.ring ? ring < o.ring : corner < o.corner;
    }
    bool operator==(const RimCorner& o) const { return ring == o.ring && corner == o.corner; }
  };
  std::vector<RimCorner> rim;
  for (int f = 0; f < facetCount; ++f) {
    for (int k = facetStart[f]; k < facetStart[f + 1]; ++k) {
      const int next = k + 1 < facetStart[f + 1] ? k + 1 : facetStart[f];
      if (!rim_side(k, next)) continue;
      for (const int at : {k, next}) {
        const int c = facetPointCorners[static_cast<size_t>(at)];
        const double p[3] = {corners[c].x, corners[c].y, corners[c].z};
        rim.push_back({cornerRing[static_cast<size_t>(c)], c, turn.PeriodicCoordinate(p)});
      }
    }
  }
  if (rim.empty()) return;
  std::sort(rim.begin(), rim.end());
  rim.erase(std::unique(rim.begin(), rim.end()), rim.end());
  // A turn keeps a point on its ring; one that mirrors as well (CYCLIC 3) may take it to
  // another ring, so its sides look at every ring.
  const bool ringKept = turn.Kind() == 2;

  const double period = turn.Period();
  const auto point_of = [&](int corner) {
    return pointOf[static_cast<size_t>(root_of(same, corner))];
  };
  std::vector<int> joinedStart(1, 0);
  std::vector<int> points;
  std::vector<int> pointCorners;
  std::vector<std::pair<double, int>> between;  // angle from the side's start, corner
  for (int f = 0; f < facetCount; ++f) {
    for (int k = facetStart[f]; k < facetStart[f + 1]; ++k) {
      points.push_back(facetPoints[static_cast<size_t>(k)]);
      pointCorners.push_back(facetPointCorners[static_cast<size_t>(k)]);
      const int next = k + 1 < facetStart[f + 1] ? k + 1 : facetStart[f];
      if (!rim_side(k, next)) continue;
      const SimpleMesh::Node& from = corners[facetPointCorners[static_cast<size_t>(k)]];
      const SimpleMesh::Node& to = corners[facetPointCorners[static_cast<size_t>(next)]];
      const double p[3] = {from.x, from.y, from.z};
      const double q[3] = {to.x, to.y, to.z};
      const double radius = std::hypot(from.x, from.y);
      const double start = turn.PeriodicCoordinate(p);
      const double span = std::remainder(turn.PeriodicCoordinate(q) - start, 2.0 * M_PI);
      const double sense = span < 0.0 ? -1.0 : 1.0;
      const double margin = tolerance / std::max(radius, tolerance);
      const int ring = cornerRing[static_cast<size_t>(facetPointCorners[static_cast<size_t>(k)])];
      const auto first = ringKept
                             ? std::lower_bound(rim.begin(), rim.end(), RimCorner{ring, -1, 0.0})
                             : rim.begin();
      const auto last =
          ringKept ? std::lower_bound(first, rim.end(), RimCorner{ring + 1, -1, 0.0}) : rim.end();
      between.clear();
      for (auto r = first; r != last; ++r) {
        const int c = r->corner;
        const int point = point_of(c);
        if (point == facetPoints[static_cast<size_t>(k)] ||
            point == facetPoints[static_cast<size_t>(next)]) {
          continue;
        }
        const double at[3] = {corners[c].x, corners[c].y, corners[c].z};
        if (std::fabs(std::hypot(at[0], at[1]) - radius) > tolerance) continue;
        // The image of c the fewest periods on that lies beyond the side's start.
        const double periods = std::ceil((sense * (start - r->angle) + margin) / period);
        const double angle = sense * (r->angle - start) + periods * period;
        if (angle <= margin || angle >= std::fabs(span) - margin) continue;
        double image[3];
        turn.ImagePoint(at, image, sense * periods);
        if (std::fabs(image[2] - from.z) > tolerance) continue;
        between.emplace_back(angle, c);
      }
      std::sort(between.begin(), between.end());
      for (size_t i = 0; i < between.size(); ++i) {
        const int point = point_of(between[i].second);
        if (i > 0 && point == point_of(between[i - 1].second)) continue;
        points.push_back(point);
        pointCorners.push_back(between[i].second);
      }
    }
    joinedStart.push_back(static_cast<int>(points.size()));
  }
  facetStart.swap(joinedStart);
  facetPoints.swap(points);
  facetPointCorners.swap(pointCorners);
}

struct Part {
  int64_t points = 0;
  int64_t sides = 0;
  int64_t facets = 0;
  bool closed = true;
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
  double high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
};

}  // namespace

std::vector<VX_HoledFixedSurface> holed_fixed_surfaces(const VX_Mesh* mesh,
                                                       const VX_Boundaries* boundaries,
                                                       const VX_SlidingMeshExtruction* sliding,
                                                       double tolerance) {
  const std::vector<double> all =
      mpi_allgather_doubles(own_fixed_facets(mesh, boundaries, sliding));

  // The facets in the order of their corners' coordinates, whichever process held them,
  // so that the paths round the holes do not depend on the cut into domains.
  std::vector<std::vector<double>> facets;
  for (size_t at = 0; at < all.size();) {
    const int count = static_cast<int>(all[at]);
    VX_CHECK((count == 3 || count == 4) && at + 1 + 4 * static_cast<size_t>(count) <= all.size());
    const auto begin = all.begin() + static_cast<std::ptrdiff_t>(at + 1);
    facets.emplace_back(begin, begin + 4 * count);
    at += 1 + 4 * static_cast<size_t>(count);
  }
  std::sort(facets.begin(), facets.end());

  // Corners of all facets, with their rings on the sliding surface.
  VX_SimpleArray<SimpleMesh::Node> corners;
  std::vector<int> cornerRing;
  std::vector<int> facetCorners(1, 0);
  for (const std::vector<double>& facet : facets) {
    for (size_t k = 0; k < facet.size(); k += 4) {
      corners.Append(SimpleMesh::Node(facet[k], facet[k + 1], facet[k + 2], corners.Count()));
      cornerRing.push_back(static_cast<int>(facet[k + 3]));
    }
    facetCorners.push_back(corners.Count());
  }
  const VX_Cyclic* turn = nullptr;  // the rotation the sliding surface turns along

  // Corners within the tolerance of each other are one point, found through a tree
  // built balanced over all of them; the points are numbered in the order of their roots.
  // A rotational periodic condition closes the sector into the whole turn: a corner on
  // one periodic face is also the point of its image on the other, so the surface of a
  // sector is judged as that of the whole turn. (Translations are not followed: the
  // surface they would close has cycles along the period, not holes of the model.)
  std::vector<int> same(static_cast<size_t>(corners.Count()));
  for (size_t i = 0; i < same.size(); ++i) same[i] = static_cast<int>(i);
  {
    const std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(corners);
    std::vector<const VX_Cyclic*> turns;
    if (boundaries && boundaries->periodicConditions) {
      const VX_PeriodicConditions& list = *boundaries->periodicConditions;
      for (int k = 0; k < list.Count(); ++k) {
        const int kind = list.Condition(k).Kind();
        if (kind == 2 || kind == 3) turns.push_back(&list.Condition(k));
      }
      if (boundaries->slideSurface && !turns.empty() && turns.front() == &list.Condition(0)) {
        turn = turns.front();
      }
    }
    std::vector<int> near;
    const auto join_near = [&](int c, const VX_3dPoint& at) {
      const double low[3] = {at.x - tolerance, at.y - tolerance, at.z - tolerance};
      const double high[3] = {at.x + tolerance, at.y + tolerance, at.z + tolerance};
      near.clear();
      tree->FindInBox(low, high, near);
      for (int other : near) {
        const int a = root_of(same, c);
        const int b = root_of(same, other);
        if (a != b) same[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
      }
    };
    for (int c = 0; c < corners.Count(); ++c) {
      const VX_3dPoint at = {corners[c].x, corners[c].y, corners[c].z};
      join_near(c, at);
      for (const VX_Cyclic* turn : turns) join_near(c, turn->Image(at));
    }
  }
  std::vector<int> pointOf(same.size(), -1);
  int pointCount = 0;
  for (int c = 0; c < corners.Count(); ++c) {
    const int r = root_of(same, c);
    if (pointOf[static_cast<size_t>(r)] < 0) pointOf[static_cast<size_t>(r)] = pointCount++;
  }

  // Each facet keeps its distinct points in cycle order; one left with fewer than three
  // has no area.
  // and, for each, the corner that stands for it in this facet.
  std::vector<int> facetStart(1, 0);
  std::vector<int> facetPoints;
  std::vector<int> facetPointCorners;
  for (size_t f = 0; f + 1 < facetCorners.size(); ++f) {
    int cycle[4];
    int cornerOf[4];
    int distinct = 0;
    for (int c = facetCorners[f]; c < facetCorners[f + 1]; ++c) {
      const int index = pointOf[static_cast<size_t>(root_of(same, c))];
      if (std::find(cycle, cycle + distinct, index) == cycle + distinct) {
        cornerOf[distinct] = c;
        cycle[distinct++] = index;
      }
    }
    if (distinct < 3) continue;
    facetPoints.insert(facetPoints.end(), cycle, cycle + distinct);
    facetPointCorners.insert(facetPointCorners.end(), cornerOf, cornerOf + distinct);
    facetStart.push_back(static_cast<int>(facetPoints.size()));
  }
  if (turn) {
    join_sliding_rims(corners, cornerRing, pointOf, same, *turn, tolerance, facetStart, facetPoints,
                      facetPointCorners);
  }
  const int facetCount = static_cast<int>(facetStart.size()) - 1;

  // Parts: facets joined through their points.
  std::vector<int> parent(static_cast<size_t>(pointCount));
  for (size_t i = 0; i < parent.size(); ++i) parent[i] = static_cast<int>(i);
  for (int f = 0; f < facetCount; ++f) {
    const int first = root_of(parent, facetPoints[static_cast<size_t>(facetStart[f])]);
    for (int k = facetStart[f] + 1; k < facetStart[f + 1]; ++k) {
      const int other = root_of(parent, facetPoints[static_cast<size_t>(k)]);
      if (other != first) parent[static_cast<size_t>(other)] = first;
    }
  }

  // A part's box spans its facets' corners: a point joined to its periodic image stands
  // for both, whichever of them numbers it.
  std::vector<Part> parts(parent.size());
  for (int p = 0; p < pointCount; ++p) ++parts[static_cast<size_t>(root_of(parent, p))].points;
  for (int c = 0; c < corners.Count(); ++c) {
    Part& part = parts[static_cast<size_t>(
        root_of(parent, pointOf[static_cast<size_t>(root_of(same, c))]))];
    const double at[3] = {corners[c].x, corners[c].y, corners[c].z};
    for (size_t k = 0; k < 3; ++k) {
      part.low[k] = std::min(part.low[k], at[k]);
      part.high[k] = std::max(part.high[k], at[k]);
    }
  }
  // Every side of every facet: its points (lower first), its facet and the positions of
  // its two ends in the facet's lists.
  struct FacetSide {
    int a, b, facet, at, next;
    bool operator<(const FacetSide& o) const {
      return a != o.a ? a < o.a : b != o.b ? b < o.b : facet < o.facet;
    }
  };
  std::vector<FacetSide> sides;
  for (int f = 0; f < facetCount; ++f) {
    const int begin = facetStart[f];
    const int end = facetStart[f + 1];
    ++parts[static_cast<size_t>(root_of(parent, facetPoints[static_cast<size_t>(begin)]))].facets;
    for (int k = begin; k < end; ++k) {
      const int next = k + 1 < end ? k + 1 : begin;
      const int a = facetPoints[static_cast<size_t>(k)];
      const int b = facetPoints[static_cast<size_t>(next)];
      sides.push_back(a < b ? FacetSide{a, b, f, k, next} : FacetSide{b, a, f, next, k});
    }
  }
  std::sort(sides.begin(), sides.end());
  // The distinct sides: the first entry of each in sides.
  std::vector<size_t> distinctSides;
  for (size_t i = 0; i < sides.size();) {
    size_t j = i;
    while (j < sides.size() && sides[j].a == sides[i].a && sides[j].b == sides[i].b) ++j;
    Part& part = parts[static_cast<size_t>(root_of(parent, sides[i].a))];
    ++part.sides;
    if (j - i != 2) part.closed = false;
    distinctSides.push_back(i);
    i = j;
  }

  std::vector<VX_HoledFixedSurface> holed;
  for (size_t root = 0; root < parts.size(); ++root) {
    const Part& part = parts[root];
    if (part.facets == 0 || !part.closed) continue;
    const int64_t euler = part.points - part.sides + part.facets;
    if (euler >= 2 || euler % 2 != 0) continue;
    VX_HoledFixedSurface surface;
    surface.holes = static_cast<int>((2 - euler) / 2);
    surface.facets = static_cast<int>(part.facets);
    std::copy(part.low, part.low + 3, surface.low);
    std::copy(part.high, part.high + 3, surface.high);

    // The cycles that go round its holes, from a tree of its sides and a tree of its
    // facets across the other sides: each side in neither tree closes one (2 per hole).
    std::vector<std::vector<std::pair<int, size_t>>> pointSides(static_cast<size_t>(pointCount));
    std::vector<std::vector<std::pair<int, size_t>>> facetSides(static_cast<size_t>(facetCount));
    for (size_t d = 0; d < distinctSides.size(); ++d) {
      const FacetSide& side = sides[distinctSides[d]];
      if (static_cast<size_t>(root_of(parent, side.a)) != root) continue;
      pointSides[static_cast<size_t>(side.a)].push_back({side.b, d});
      pointSides[static_cast<size_t>(side.b)].push_back({side.a, d});
      const FacetSide& other = sides[distinctSides[d] + 1];
      facetSides[static_cast<size_t>(side.facet)].push_back({other.facet, d});
      facetSides[static_cast<size_t>(other.facet)].push_back({side.facet, d});
    }
    std::vector<int8_t> used(distinctSides.size(), 0);
    std::vector<int> up(static_cast<size_t>(pointCount), -2);  // the side towards the root
    std::vector<int> upPoint(static_cast<size_t>(pointCount), -1);
    const int start = static_cast<int>(root);
    up[static_cast<size_t>(start)] = -1;
    for (std::vector<int> queue = {start}; !queue.empty();) {
      std::vector<int> next;
      for (const int p : queue) {
        for (const auto& [q, d] : pointSides[static_cast<size_t>(p)]) {
          if (up[static_cast<size_t>(q)] != -2) continue;
          up[static_cast<size_t>(q)] = static_cast<int>(d);
          upPoint[static_cast<size_t>(q)] = p;
          used[d] = 1;
          next.push_back(q);
        }
      }
      queue.swap(next);
    }
    std::vector<int8_t> reached(static_cast<size_t>(facetCount), 0);
    int firstFacet = 0;
    while (static_cast<size_t>(root_of(parent, facetPoints[static_cast<size_t>(
               facetStart[firstFacet])])) != root) {
      ++firstFacet;
    }
    reached[static_cast<size_t>(firstFacet)] = 1;
    for (std::vector<int> queue = {firstFacet}; !queue.empty();) {
      std::vector<int> next;
      for (const int f : queue) {
        for (const auto& [g, d] : facetSides[static_cast<size_t>(f)]) {
          if (used[d] || reached[static_cast<size_t>(g)]) continue;
          reached[static_cast<size_t>(g)] = 1;
          used[d] = 2;
          next.push_back(g);
        }
      }
      queue.swap(next);
    }
    // A side runs from the corner of one point to that of the other in one of its
    // facets, as placed there.
    const auto segment = [&](size_t d, int from, std::vector<double>& out) {
      const FacetSide& side = sides[distinctSides[d]];
      int begin = facetPointCorners[static_cast<size_t>(side.at)];
      int end = facetPointCorners[static_cast<size_t>(side.next)];
      if (from != side.a) std::swap(begin, end);
      out.insert(out.end(), {corners[begin].x, corners[begin].y, corners[begin].z,
                             corners[end].x, corners[end].y, corners[end].z});
    };
    for (size_t d = 0; d < distinctSides.size(); ++d) {
      const FacetSide& side = sides[distinctSides[d]];
      if (used[d] || static_cast<size_t>(root_of(parent, side.a)) != root) continue;
      // From the root down to a, across the side, and from b up to the root.
      std::vector<double> down;
      for (int p = side.a; up[static_cast<size_t>(p)] >= 0; p = upPoint[static_cast<size_t>(p)]) {
        segment(static_cast<size_t>(up[static_cast<size_t>(p)]), p, down);
      }
      std::vector<double> cycle;
      for (size_t k = down.size(); k >= 6; k -= 6) {
        cycle.insert(cycle.end(), {down[k - 3], down[k - 2], down[k - 1], down[k - 6],
                                   down[k - 5], down[k - 4]});
      }
      segment(d, side.a, cycle);
      for (int p = side.b; up[static_cast<size_t>(p)] >= 0; p = upPoint[static_cast<size_t>(p)]) {
        segment(static_cast<size_t>(up[static_cast<size_t>(p)]), p, cycle);
      }
      surface.cycles.push_back(std::move(cycle));
    }
    holed.push_back(std::move(surface));
  }
  std::sort(holed.begin(), holed.end(),
            [](const VX_HoledFixedSurface& a, const VX_HoledFixedSurface& b) {
              return std::lexicographical_compare(a.low, a.low + 3, b.low, b.low + 3);
            });
  return holed;
}
