// Cost of the conductivity element matrices on a mesh of about 10^6 linear
// tetrahedra: for every element the metric is bound and the A matrix (6 x 6) and the
// A-Phi matrix (10 x 10) are integrated with the default tetrahedron rule, once with a
// scalar conductivity in global axes and once with a diagonal one in a cylindrical
// system. Prints the time per element (best of several sweeps, wall clock) and the
// number of heap allocations made by a sweep (expected 0).
//
// Usage: element_matrices [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <cstdio>

#include "BenchSupport.h"
#include "HeapCount.h"
#include "TetrahedronGrid.h"
#include "basic/VX_Coordinate.h"
#include "element/VX_CurrentoElementMatrix.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/TETRA_N4E6.h"
#include "mesh/core/VX_Mesh.h"

namespace {

constexpr int repetitions = 3;

// Times the integration of `matrix` over every element; returns the best sweep in
// seconds and the allocations of one sweep. The sum of the diagonals goes to `trace`.
template <class Matrix>
double time_sweeps(Matrix& matrix, VX_MetricSolidRef& ref, int elements, long long* allocations,
                   double* trace) {
  auto sweep = [&] {
    double sum = 0.0;
    for (int e = 0; e < elements; ++e) {
      ref.index = e;
      ref.BindMetric();
      matrix.Integrate(ref);
      const int n = matrix.GetNumRows();
      for (int i = 0; i < n; ++i) sum += matrix.GetData()[i * (i + 1) / 2 + i];
    }
    *trace = sum;
    vxbench::sink = vxbench::sink + sum;
  };
  const long long before = vxbench::heap_allocations.load();
  sweep();
  *allocations = vxbench::heap_allocations.load() - before;
  return vxbench::best_seconds(repetitions, sweep);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  set_integration_rules(2, 3, 5, 0);
  VX_PrimitiveMesh mesh(0);
  vxbench::fill_tetrahedron_grid(mesh, n);
  const int elements = mesh.solids->Count();
  const int points = integration_rule_table[TETRA_N4E6::Instance()->ShapeCode()]->count;

  const VX_3dScalarTensor<double> scalar(5.8e7);
  const VX_3dDiagonalTensor<double> diagonal(5.8e7, 3.0e7, 1.0e7);
  const VX_CylindricalCoordinate axis(1, {0.5 * n, 0.5 * n, 0.0});
  VX_Conductivity plain;
  plain.tensor = &scalar;
  VX_Conductivity turning;
  turning.tensor = &diagonal;
  turning.coordinate = &axis;
  turning.cylindrical = 1;
  const VX_Conductivity* plainEntries[1] = {&plain};
  const VX_Conductivity* turningEntries[1] = {&turning};

  VX_SolidMetric<VX_MetricSolidRef> metric(4, 6);
  VX_MetricSolidRef ref(0, &mesh, &metric);
  std::printf("tetrahedra                      %d (TETRA_N4E6, %d points each)\n", elements,
              points);
  struct Case {
    const char* name;
    VX_ConductivityTable table;
  };
  const Case cases[2] = {{"scalar sigma, global axes", {plainEntries, 1}},
                         {"diagonal sigma, cylindrical", {turningEntries, 1}}};
  for (const Case& c : cases) {
    VX_A_CurrentoElementMatrix<VX_MetricSolidRef> a(6, c.table);
    VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef> aphi(6, 4, c.table);
    long long allocationsA = 0, allocationsAPhi = 0;
    double traceA = 0.0, traceAPhi = 0.0;
    const double secondsA = time_sweeps(a, ref, elements, &allocationsA, &traceA);
    const double secondsAPhi = time_sweeps(aphi, ref, elements, &allocationsAPhi, &traceAPhi);
    std::printf("%s\n", c.name);
    std::printf("  A matrix time per element     %.1f ns (trace sum %.6e)\n",
                1e9 * secondsA / elements, traceA);
    std::printf("  A-Phi matrix time per element %.1f ns (trace sum %.6e)\n",
                1e9 * secondsAPhi / elements, traceAPhi);
    std::printf("  heap allocations in a sweep   %lld (A), %lld (A-Phi)\n", allocationsA,
                allocationsAPhi);
  }
  release_integration_rules();
  return 0;
}
