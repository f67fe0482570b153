#include "boundary/VX_FixedSurfaceHoles.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "element/VX_ElementRef.h"
#include "element/type/VX_FacetElementType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_SimpleMesh.h"
#include "mesh/data/VX_NodeSearchTree.h"

namespace {

// One facet travels as its corner count followed by three coordinates per corner.
void append_corners(std::vector<double>& out, const VX_Node* const* corners, int count) {
  out.push_back(count);
  for (int k = 0; k < count; ++k) {
    out.push_back(corners[k]->x);
    out.push_back(corners[k]->y);
    out.push_back(corners[k]->z);
  }
}

std::vector<double> own_fixed_facets(const VX_Mesh* mesh, const VX_Boundaries* boundaries) {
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
      append_corners(out, corners, count);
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
      append_corners(out, corners, face.cornerCount);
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
                                                       double tolerance) {
  const std::vector<double> all = mpi_allgather_doubles(own_fixed_facets(mesh, boundaries));

  // Corners of all facets, each a corner count and its points.
  VX_SimpleArray<SimpleMesh::Node> corners;
  std::vector<int> facetCorners(1, 0);
  for (size_t at = 0; at < all.size();) {
    const int count = static_cast<int>(all[at]);
    VX_CHECK((count == 3 || count == 4) && at + 1 + 3 * static_cast<size_t>(count) <= all.size());
    for (int k = 0; k < count; ++k) {
      const double* p = &all[at + 1 + 3 * static_cast<size_t>(k)];
      corners.Append(SimpleMesh::Node(p[0], p[1], p[2], corners.Count()));
    }
    facetCorners.push_back(corners.Count());
    at += 1 + 3 * static_cast<size_t>(count);
  }

  // Corners within the tolerance of each other are one point, found through a tree
  // built balanced over all of them; the points are numbered by their lowest corner.
  std::vector<int> same(static_cast<size_t>(corners.Count()));
  for (size_t i = 0; i < same.size(); ++i) same[i] = static_cast<int>(i);
  {
    const std::unique_ptr<NodeSearchTree> tree = NodeSearchTree::Build(corners);
    std::vector<int> near;
    for (int c = 0; c < corners.Count(); ++c) {
      const double low[3] = {corners[c].x - tolerance, corners[c].y - tolerance,
                             corners[c].z - tolerance};
      const double high[3] = {corners[c].x + tolerance, corners[c].y + tolerance,
                              corners[c].z + tolerance};
      near.clear();
      tree->FindInBox(low, high, near);
      for (int other : near) {
        const int a = root_of(same, c);
        const int b = root_of(same, other);
        if (a != b) same[static_cast<size_t>(std::max(a, b))] = std::min(a, b);
      }
    }
  }
  std::vector<int> pointOf(same.size(), -1);
  int pointCount = 0;
  std::vector<std::array<double, 3>> points;
  for (int c = 0; c < corners.Count(); ++c) {
    const int r = root_of(same, c);
    if (pointOf[static_cast<size_t>(r)] < 0) {
      pointOf[static_cast<size_t>(r)] = pointCount++;
      points.push_back({corners[r].x, corners[r].y, corners[r].z});
    }
  }

  // Each facet keeps its distinct points in cycle order; one left with fewer than three
  // has no area.
  std::vector<int> facetStart(1, 0);
  std::vector<int> facetPoints;
  for (size_t f = 0; f + 1 < facetCorners.size(); ++f) {
    int cycle[4];
    int distinct = 0;
    for (int c = facetCorners[f]; c < facetCorners[f + 1]; ++c) {
      const int index = pointOf[static_cast<size_t>(root_of(same, c))];
      if (std::find(cycle, cycle + distinct, index) == cycle + distinct) cycle[distinct++] = index;
    }
    if (distinct < 3) continue;
    facetPoints.insert(facetPoints.end(), cycle, cycle + distinct);
    facetStart.push_back(static_cast<int>(facetPoints.size()));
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

  std::vector<Part> parts(parent.size());
  for (int p = 0; p < pointCount; ++p) {
    Part& part = parts[static_cast<size_t>(root_of(parent, p))];
    ++part.points;
    for (size_t c = 0; c < 3; ++c) {
      part.low[c] = std::min(part.low[c], points[static_cast<size_t>(p)][c]);
      part.high[c] = std::max(part.high[c], points[static_cast<size_t>(p)][c]);
    }
  }
  std::vector<std::pair<int, int>> sides;
  for (int f = 0; f < facetCount; ++f) {
    const int begin = facetStart[f];
    const int end = facetStart[f + 1];
    ++parts[static_cast<size_t>(root_of(parent, facetPoints[static_cast<size_t>(begin)]))].facets;
    for (int k = begin; k < end; ++k) {
      const int a = facetPoints[static_cast<size_t>(k)];
      const int b = facetPoints[static_cast<size_t>(k + 1 < end ? k + 1 : begin)];
      sides.emplace_back(std::min(a, b), std::max(a, b));
    }
  }
  std::sort(sides.begin(), sides.end());
  for (size_t i = 0; i < sides.size();) {
    size_t j = i;
    while (j < sides.size() && sides[j] == sides[i]) ++j;
    Part& part = parts[static_cast<size_t>(root_of(parent, sides[i].first))];
    ++part.sides;
    if (j - i != 2) part.closed = false;
    i = j;
  }

  std::vector<VX_HoledFixedSurface> holed;
  for (const Part& part : parts) {
    if (part.facets == 0 || !part.closed) continue;
    const int64_t euler = part.points - part.sides + part.facets;
    if (euler >= 2 || euler % 2 != 0) continue;
    VX_HoledFixedSurface surface;
    surface.holes = static_cast<int>((2 - euler) / 2);
    surface.facets = static_cast<int>(part.facets);
    std::copy(part.low, part.low + 3, surface.low);
    std::copy(part.high, part.high + 3, surface.high);
    holed.push_back(surface);
  }
  std::sort(holed.begin(), holed.end(),
            [](const VX_HoledFixedSurface& a, const VX_HoledFixedSurface& b) {
              return std::lexicographical_compare(a.low, a.low + 3, b.low, b.low + 3);
            });
  return holed;
}
