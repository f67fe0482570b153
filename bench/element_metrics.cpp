// Cost of the per-point element metric on a mesh of about 10^6 linear tetrahedra: for
// every element the metric is bound, then at each point of the default tetrahedron rule
// the Jacobian, its inverse, the global node gradients and the edge curls are evaluated.
// Prints the time per element and per point (best of several sweeps, wall clock) and the
// number of heap allocations made by the sweeps (expected 0).
//
// Usage: element_metrics [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <utility>

#include "BenchSupport.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/TETRA_N4E6.h"
#include "mesh/VX_Mesh.h"

namespace {
std::atomic<long long> heap_allocations{0};
}

void* operator new(std::size_t n) {
  ++heap_allocations;
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
void* operator new[](std::size_t n) { return operator new(n); }
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int repetitions = 3;

// An n^3 grid of unit cells, each split into six positively oriented tetrahedra along
// its main diagonal; the inner nodes are shifted a little so that no two elements have
// the same metric.
void fill_mesh(VX_PrimitiveMesh& mesh, int n) {
  const int m = n + 1;
  VX_NodeArray& nodes = *mesh.nodes;
  nodes.SetCapacity(m * m * m);
  for (int k = 0; k < m; ++k) {
    for (int j = 0; j < m; ++j) {
      for (int i = 0; i < m; ++i) {
        VX_Node node;
        const double shift = (i > 0 && i < n && j > 0 && j < n && k > 0 && k < n)
                                 ? 0.1 * std::sin(0.7 * i + 1.3 * j + 2.1 * k)
                                 : 0.0;
        node.x = i + shift;
        node.y = j - shift;
        node.z = k + 0.5 * shift;
        node.id = nodes.Count() + 1;
        nodes.Append(node);
      }
    }
  }
  // The six paths from corner 000 to corner 111, one axis at a time; the odd
  // permutations get their middle nodes swapped to keep the orientation positive.
  const int paths[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
  VX_SolidElementArray& solids = *mesh.solids;
  const int typeIndex = TETRA_N4E6::Instance()->RegistryIndex();
  solids.SetCapacity(6 * n * n * n);
  solids.nodeList.SetCapacity(24 * n * n * n);
  for (int k = 0; k < n; ++k) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        for (int p = 0; p < 6; ++p) {
          int c[3] = {i, j, k};
          int path[4];
          path[0] = c[0] + m * (c[1] + m * c[2]);
          for (int s = 0; s < 3; ++s) {
            ++c[paths[p][s]];
            path[s + 1] = c[0] + m * (c[1] + m * c[2]);
          }
          if (p >= 3) std::swap(path[1], path[2]);
          VX_SolidElement solid;
          solid.id = solids.Count() + 1;
          solid.nodeStart = solids.nodeList.Count();
          solid.typeIndex = typeIndex;
          for (int v : path) solids.nodeList.Append(v);
          solids.Append(solid);
        }
      }
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  set_integration_rules(2, 3, 5, 0);
  VX_PrimitiveMesh mesh(0);
  fill_mesh(mesh, n);
  const int elements = mesh.solids->Count();
  const GaussRule& rule = *integration_rule_table[TETRA_N4E6::Instance()->ShapeCode()];

  VX_SolidMetric<VX_MetricSolidRef> metric(4, 6);
  VX_MetricSolidRef ref(0, &mesh, &metric);
  double volume = 0.0;
  long long negative = 0;
  auto sweep = [&] {
    volume = 0.0;
    negative = 0;
    for (int e = 0; e < elements; ++e) {
      ref.index = e;
      ref.BindMetric();
      for (int q = 0; q < rule.count; ++q) {
        metric.Evaluate(rule.coordinates[0][q], rule.coordinates[1][q], rule.coordinates[2][q]);
        metric.ComputeGlobalGradients();
        metric.ComputeEdgeCurls();
        const double det = metric.Determinant();
        volume += rule.weights[q] * det;
        negative += det < 0.0;
        vxbench::sink = vxbench::sink + metric.global_gradients[0] + metric.edge_curls[17];
      }
    }
  };

  // Allocations of one sweep, counted apart from the timing (whose wrapper allocates).
  const long long before = heap_allocations.load();
  sweep();
  const long long allocations = heap_allocations.load() - before;
  const double best = vxbench::best_seconds(repetitions, sweep);

  std::printf("tetrahedra                      %d (TETRA_N4E6, %d points each)\n", elements,
              rule.count);
  std::printf("mesh volume                     %.6f (expected %d)\n", volume, n * n * n);
  std::printf("negative Jacobians              %lld\n", negative);
  std::printf("time per sweep                  %.3f s\n", best);
  std::printf("time per element                %.1f ns\n", 1e9 * best / elements);
  std::printf("time per point                  %.1f ns\n", 1e9 * best / (elements * rule.count));
  std::printf("heap allocations in a sweep     %lld\n", allocations);
  release_integration_rules();
  return 0;
}
