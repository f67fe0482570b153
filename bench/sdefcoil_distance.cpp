// Figures of the distance search of the surface-defined coil: a part of 46^3 (about
// 10^5) nodes in the unit cube, bounded by its four side surfaces of 50 x 50
// quadrilaterals each (10^4 facets, two triangles each), slightly wavy (2 mm) so that no two
// facets are alike. Times the two pair potentials (four distances per node) through the
// bounding-box tree, then checks 2000 nodes against the search over every triangle.
// Goal: under 1 s, every checked value identical.
#include <cmath>
#include <cstdio>
#include <vector>

#include "BenchTiming.h"
#include "source/regional/VX_SDEFCOIL.h"

namespace {

constexpr int kFacets = 50;
constexpr int kNodes = 46;
constexpr double kTolerance = 1e-6;

// The side surface of the cube on the plane `axis` = `level` (axis 0 x, 1 y), facing
// into the cube, with a small bump along the plane.
std::vector<double> side(int axis, double level, bool up) {
  std::vector<double> corners;
  auto point = [&](double u, double w) {
    const double bump = 0.002 * std::sin(6.0 * u) * std::sin(5.0 * w);
    const double across = level + (up ? bump : -bump);
    return axis == 0 ? std::vector<double>{across, u, w} : std::vector<double>{w, across, u};
  };
  for (int i = 0; i < kFacets; ++i) {
    for (int j = 0; j < kFacets; ++j) {
      const double u0 = double(i) / kFacets, u1 = double(i + 1) / kFacets;
      const double w0 = double(j) / kFacets, w1 = double(j + 1) / kFacets;
      const std::vector<double> q[4] = {point(u0, w0), point(u1, w0), point(u1, w1), point(u0, w1)};
      const int order[2][3] = {{0, 1, 2}, {0, 2, 3}};
      for (const auto& t : order) {
        for (int k = 0; k < 3; ++k) {
          const std::vector<double>& c = q[up ? t[k] : t[2 - k]];
          corners.insert(corners.end(), c.begin(), c.end());
        }
      }
    }
  }
  return corners;
}

}  // namespace

int main() {
  const VX_SurfaceTriangles surfaces[4] = {
      VX_SurfaceTriangles(side(0, 0.0, true)), VX_SurfaceTriangles(side(1, 0.0, true)),
      VX_SurfaceTriangles(side(0, 1.0, false)), VX_SurfaceTriangles(side(1, 1.0, false))};
  std::vector<VX_3dPoint> nodes;
  for (int k = 0; k < kNodes; ++k)
    for (int j = 0; j < kNodes; ++j)
      for (int i = 0; i < kNodes; ++i) {
        nodes.push_back({0.02 + 0.96 * i / (kNodes - 1), 0.02 + 0.96 * j / (kNodes - 1),
                         0.02 + 0.96 * k / (kNodes - 1)});
      }
  std::vector<double> phi[2];
  phi[0].resize(nodes.size());
  phi[1].resize(nodes.size());
  const double time = vxbench::seconds([&] {
    for (size_t n = 0; n < nodes.size(); ++n) {
      for (int pair = 0; pair < 2; ++pair) {
        const double a = surfaces[pair].Distance(nodes[n], kTolerance);
        const double b = surfaces[pair + 2].Distance(nodes[n], kTolerance);
        phi[pair][n] = a / (a + b);
      }
    }
  });
  int behind = 0;
  for (double v : phi[0]) behind += v >= 0.0 && v <= 1.0 ? 0 : 1;
  int checked = 0, identical = behind == 0 ? 0 : -1;
  for (size_t n = 0; n < nodes.size(); n += nodes.size() / 2000) {
    ++checked;
    bool same = true;
    for (const VX_SurfaceTriangles& s : surfaces) {
      same = same &&
             s.Distance(nodes[n], kTolerance) == s.DistanceByEveryTriangle(nodes[n], kTolerance);
    }
    identical += same ? 1 : 0;
  }
  std::printf(
      "nodes %zu  triangles %d  pair potentials %.3f s (goal < 1 s)  identical to the "
      "search over every triangle: %d of %d checked\n",
      nodes.size(), 4 * surfaces[0].Count(), time, identical, checked);
  return identical == checked ? 0 : 1;
}
