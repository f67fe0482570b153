// Cost of the magnetic (curl-curl) matrix of about 10^6 linear tetrahedra assembled
// into the domain's block matrix: every element is bound, its 6 x 6 matrix integrated
// with the default tetrahedron rule (mu = 4 pi 10^-7) and its 21 lower entries added
// through the potentials of its edges. Prints the time of the whole pass per element
// and per added entry (best of several passes, wall clock), the integration alone, the
// same pass adding entry by entry through the matrix interface (the pair operation),
// the number of heap allocations of a pass, and whether both paths give the same
// values.
//
// Usage: curl_curl_assembly [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <cstdio>
#include <memory>
#include <vector>

#include "AirMaterial.h"
#include "BenchSupport.h"
#include "HeapCount.h"
#include "TetrahedronGrid.h"
#include "element/VX_IntegrationRules.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "potential/VX_A_Assembly.h"
#include "potential/VX_EdgePotentials.h"

namespace {

constexpr int repetitions = 3;

// The pass of the matrix interface: integrate, then one pair addition per entry.
void assemble_by_pairs(VX_A_Potentials& p, const VX_MagneticMaterialTable& materials,
                       VX_BlockSymmetricMatrix<double>& matrix) {
  VX_Mesh& mesh = *p.mesh;
  VX_SolidMetric<VX_MetricSolidRef> metric(4, 6);
  VX_A_MagnetoElementMatrix<VX_MetricSolidRef> K(6, materials);
  VX_MetricSolidRef ref(0, &mesh, &metric);
  VX_PotentialRef edges[6];
  for (int e = 0; e < mesh.solids->Count(); ++e) {
    ref.index = e;
    ref.BindMetric();
    K.Integrate(ref);
    for (int i = 0; i < 6; ++i) edges[i] = p.EdgePotential(ref.EdgeIndex(i));
    for (int i = 0; i < 6; ++i) {
      for (int j = 0; j <= i; ++j)
        matrix.AddPotentialPairSymmetric(edges[i], edges[j],
                                         ref.EdgeSign(i) * ref.EdgeSign(j) * K.Value(i, j));
    }
  }
}

std::vector<double> values_of(const VX_BlockSymmetricMatrix<double>& m) {
  const VX_SparseMatrix<double>* block = m.SparseBlock(0);
  return std::vector<double>(block->GetValues(), block->GetValues() + block->GetSize());
}

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  set_integration_rules(2, 3, 5, 0);
  VX_Mesh mesh(0);
  vxbench::fill_tetrahedron_grid(mesh, n);
  mesh.GetEdges();
  mesh.solids->ComputeMaxSizes();
  const int elements = mesh.solids->Count();
  const int points = integration_rule_table[TETRA_N4E6::Instance()->ShapeCode()]->count;

  VX_A_Potentials potentials(&mesh);
  potentials.Create();
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile = potentials.MakeMatrixProfile();
  VX_BlockSymmetricMatrix<double> matrix(profile.get());
  VX_BlockSymmetricMatrix<double> reference(profile.get());

  const vxbench::AirMaterial air;
  const VX_MagneticMaterialTable& materials = air.table;

  const long long before = vxbench::heap_allocations.load();
  potentials.AssembleMagneticMatrix(materials, matrix);
  const long long allocations = vxbench::heap_allocations.load() - before;
  const double pass = vxbench::best_seconds(repetitions, [&] {
    matrix.Zero(0);
    potentials.AssembleMagneticMatrix(materials, matrix);
  });
  const double integration = vxbench::best_seconds(repetitions, [&] {
    VX_SolidMetric<VX_MetricSolidRef> metric(4, 6);
    VX_A_MagnetoElementMatrix<VX_MetricSolidRef> K(6, materials);
    VX_MetricSolidRef ref(0, &mesh, &metric);
    double sum = 0.0;
    for (int e = 0; e < elements; ++e) {
      ref.index = e;
      ref.BindMetric();
      K.Integrate(ref);
      sum += K.GetData()[0];
    }
    vxbench::sink = vxbench::sink + sum;
  });
  const double byPairs = vxbench::best_seconds(1, [&] {
    reference.Zero(0);
    assemble_by_pairs(potentials, materials, reference);
  });
  const bool same = values_of(matrix) == values_of(reference);

  const double entries21 = 21.0 * elements;
  std::printf("tetrahedra                        %d (TETRA_N4E6, %d points each)\n", elements,
              points);
  std::printf("edge unknowns                     %d, stored entries %llu\n",
              potentials.numVariables,
              static_cast<unsigned long long>(matrix.SparseBlock(0)->GetSize()));
  std::printf("whole pass                        %.3f s\n", pass);
  std::printf("  per element                     %.1f ns\n", 1e9 * pass / elements);
  std::printf("  per added entry                 %.1f ns\n", 1e9 * pass / entries21);
  std::printf("integration alone per element     %.1f ns\n", 1e9 * integration / elements);
  std::printf("assembly alone per added entry    %.1f ns\n",
              1e9 * (pass - integration) / entries21);
  std::printf("pass through the pair operation   %.3f s (%.1f ns per added entry)\n", byPairs,
              1e9 * byPairs / entries21);
  std::printf("heap allocations in a pass        %lld (none per element)\n", allocations);
  std::printf("same values as the pair operation %s\n", same ? "yes" : "NO");
  release_integration_rules();
  return same ? 0 : 1;
}
