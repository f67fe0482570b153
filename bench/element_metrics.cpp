// Cost of the per-point element metric on a mesh of about 10^6 linear tetrahedra: for
// every element the metric is bound, then at each point of the default tetrahedron rule
// the Jacobian, its inverse, the global node gradients and the edge curls are evaluated.
// Prints the time per element and per point (best of several sweeps, wall clock) and the
// number of heap allocations made by the sweeps (expected 0).
//
// Usage: element_metrics [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <cstdio>

#include "BenchSupport.h"
#include "HeapCount.h"
#include "TetrahedronGrid.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "element/type/TETRA_N4E6.h"
#include "mesh/core/VX_Mesh.h"

using vxbench::heap_allocations;

namespace {
constexpr int repetitions = 3;
}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  set_integration_rules(2, 3, 5, 0);
  VX_PrimitiveMesh mesh(0);
  vxbench::fill_tetrahedron_grid(mesh, n);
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
