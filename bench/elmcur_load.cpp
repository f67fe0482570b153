// Cost of an element current over about 10^6 linear tetrahedra: the edge values of every
// element (CalcPotentials) and the edge load with its loss (the region's A_J assembly
// into the source's load vector), each per element beside the curl-curl matrix of the
// same mesh assembled into the domain's block matrix. Prints the times (best of several
// passes, wall clock), the heap allocations of one load assembly (none per element) and
// the resistance.
//
// Usage: elmcur_load [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <cstdio>
#include <memory>

#include "AirMaterial.h"
#include "BenchSupport.h"
// GCC takes the replaced allocation functions for a mismatch of new and free.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#include "HeapCount.h"
#pragma GCC diagnostic pop
#include "TetrahedronGrid.h"
#include "element/VX_IntegrationRules.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_A_Assembly.h"
#include "potential/VX_EdgePotentials.h"
#include "source/regional/VX_ELMCUR.h"

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  constexpr int repetitions = 3;
  set_integration_rules(2, 3, 5, 0);
  VX_MeshSet set(1);
  VX_Mesh& mesh = *set.OwnMesh();
  vxbench::fill_tetrahedron_grid(mesh, n);
  mesh.GetEdges();
  mesh.solids->ComputeMaxSizes();
  const int elements = mesh.solids->Count();

  VX_A_Potentials potentials(&mesh);
  potentials.Create();

  // A current along the grid's main diagonal direction: in through face 2, out through
  // face 4 of every tetrahedron, 1 A per element, copper.
  VX_ELMCUR source;
  auto region = std::make_unique<VX_ELMCUR_Region>(nullptr, 0, 1);
  region->IN_SURFACE = 2;
  region->OUT_SURFACE = 4;
  region->current = 1.0;
  region->conductivity = 5.8e7;
  source.regions.push_back(std::move(region));
  source.SetMeshSet(&set);
  const double values = vxbench::best_seconds(repetitions, [&] { source.CalcPotentials(); });
  double resistance = 0.0;
  source.AssembleLoadVector(&potentials, resistance);
  VX_SolidElementRegion& r = *source.regions[0];
  const long long before = vxbench::heap_allocations.load();
  r.AssembleA_J(&potentials, *source.loadVector, source.slidingLoad);
  const long long allocations = vxbench::heap_allocations.load() - before;
  const double load = vxbench::best_seconds(repetitions, [&] {
    source.loadVector->Zero();
    vxbench::sink =
        vxbench::sink + r.AssembleA_J(&potentials, *source.loadVector, source.slidingLoad);
  });

  const vxbench::AirMaterial air;
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile = potentials.MakeMatrixProfile();
  VX_BlockSymmetricMatrix<double> matrix(profile.get());
  const double curlCurl = vxbench::best_seconds(repetitions, [&] {
    matrix.Zero(0);
    potentials.AssembleMagneticMatrix(air.table, matrix);
  });

  std::printf("tetrahedra                        %d (TETRA_N4E6)\n", elements);
  std::printf("edge values (CalcPotentials)      %.1f ns per element\n", 1e9 * values / elements);
  std::printf("edge load and loss (A_J)          %.1f ns per element\n", 1e9 * load / elements);
  std::printf("curl-curl matrix assembly         %.1f ns per element\n", 1e9 * curlCurl / elements);
  std::printf("load over matrix assembly         %.2f (goal: at most 0.5)\n", load / curlCurl);
  std::printf("heap allocations in a load pass   %lld (none per element)\n", allocations);
  std::printf("resistance                        %.6e ohm\n", resistance);
  release_integration_rules();
  return 0;
}
