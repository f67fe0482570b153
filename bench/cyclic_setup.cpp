// Figures of the periodic pairing between domains: a slab of m x m hexahedra across and
// one cell per process along x, each process holding one cell layer as its domain,
// with a translational periodic condition that maps the face x = 0 onto the face
// x = P (P processes). The two faces carry (m + 1)^2 nodes each (10^5 for m = 315).
// The program prints the time of the pairing of nodes, edges and facets (Setup and
// MakePairs of the condition) and of the put/get profiles of the edge unknowns, the
// largest over the processes; the goal is under a second each on 1 and 4 processes.
// On one process both faces lie in the one domain, which pairs them itself (the
// surface reduction), so only the condition's own set-up is timed there.
//
// Run: mpiexec.mpich -n P build/bench/cyclic_setup [m]
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchSupport.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/type/HEXA_N8E12.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_EdgePotentials.h"

namespace {

// Domain `rank`: the cell layer rank <= x <= rank + 1 of the slab, m x m cells of edge
// 1 / m across.
std::unique_ptr<VX_Mesh> slab_layer(int rank, int m) {
  auto mesh = std::make_unique<VX_Mesh>(rank);
  VX_NodeArray& nodes = *mesh->nodes;
  const int n = m + 1;
  nodes.SetCapacity(2 * n * n);
  for (int i = 0; i < 2; ++i) {
    for (int k = 0; k < n; ++k) {
      for (int j = 0; j < n; ++j) {
        VX_Node node;
        node.x = rank + i;
        node.y = static_cast<double>(j) / m;
        node.z = static_cast<double>(k) / m;
        node.id = rank * n * n + nodes.Count() + 1;
        nodes.Append(node);
      }
    }
  }
  VX_SolidElementArray& solids = *mesh->solids;
  const int typeIndex = HEXA_N8E12::Instance()->RegistryIndex();
  const auto at = [n](int i, int j, int k) { return j + n * (k + n * i); };
  solids.SetCapacity(m * m);
  solids.nodeList.SetCapacity(8 * m * m);
  for (int k = 0; k < m; ++k) {
    for (int j = 0; j < m; ++j) {
      VX_SolidElement solid;
      solid.id = rank * m * m + solids.Count() + 1;
      solid.nodeStart = solids.nodeList.Count();
      solid.typeIndex = typeIndex;
      const int corners[8] = {at(0, j, k),         at(1, j, k),        at(1, j + 1, k),
                              at(0, j + 1, k),     at(0, j, k + 1),    at(1, j, k + 1),
                              at(1, j + 1, k + 1), at(0, j + 1, k + 1)};
      for (int c : corners) solids.nodeList.Append(c);
      solids.Append(solid);
    }
  }
  mesh->UpdateIdRanges();
  return mesh;
}

std::unique_ptr<VX_MeshPotentials> edge_potentials(VX_Mesh* mesh) {
  return std::make_unique<VX_A_Potentials>(mesh);
}

VX_Cyclic* bench_condition = nullptr;

// The cyclic condition as the only exchange object of the mesh set.
class ThroughCondition : public VX_DomainExchanges {
 public:
  void MakePutGetProfiles(VX_MeshSet*, VX_MeshSetPotentials* potentials) const override {
    if (bench_condition) ::MakePutGetProfiles(bench_condition, potentials);
  }
};

double largest_over_processes(double value) {
  std::vector<double> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&value, sizeof(double), all.data());
  double largest = 0.0;
  for (double v : all) largest = v > largest ? v : largest;
  return largest;
}

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_rank = mpi_rank();
  process_count = mpi_size();
  const int m = vxbench::grid_edge_argument(argc, argv, 315, 2, 2000);
  if (m == 0) {
    mpi_finish();
    return 1;
  }
  VX_GeometrySettings geometry;
  set_distance_judge(geometry, 0.1 / m);

  VX_MeshSet set(process_count);
  set.PutMesh(process_rank, slab_layer(process_rank, m));
  VX_Mesh* mesh = set.Mesh(process_rank);
  mesh->GetEdges();
  mesh->MakeSurfaceFacets();

  const double shift[3] = {static_cast<double>(process_count), 0.0, 0.0};
  VX_TransitionalPeriodicBoundary condition(1, shift);
  mpi_barrier();
  const double pairing = vxbench::seconds([&] {
    condition.Setup(&set);
    condition.MakePairs(geometry);
  });
  int pairs = 0;
  if (const VX_InterfaceExtruction* own = condition.OwnExtrusion()) {
    for (int k = 0; k < own->imageNeighbours.Count(); ++k) {
      pairs += own->imageNeighbours[k]->nodePairs->Count();
    }
    for (int k = 0; k < own->neighbours.Count(); ++k) {
      pairs += own->neighbours[k]->nodePairs->Count();
    }
  }

  // The vector-potential unknowns of a magnetostatic run: edge values only.
  VX_PotentialSettings edgesOnly;
  edgesOnly.edge_only_option = 1;
  bench_condition = process_count > 1 ? &condition : nullptr;
  const ThroughCondition exchanges;
  VX_MeshSetPotentials potentials(&set, &edge_potentials, &exchanges, &edgesOnly);
  mpi_barrier();
  const double profiles = vxbench::seconds([&] { potentials.Create(); });

  const double pairingMost = largest_over_processes(pairing);
  const double profilesMost = largest_over_processes(profiles);
  std::vector<int> counts(static_cast<size_t>(mpi_size()));
  mpi_allgather_int(pairs, counts.data());
  int paired = 0;
  for (int c : counts) paired += c;
  if (process_rank == 0) {
    std::printf("cyclic set-up: %d process(es), %d x %d cells across, %d nodes per face\n",
                process_count, m, m, (m + 1) * (m + 1));
    std::printf("  pairing of nodes, edges and facets: %.3f s (largest over the processes)\n",
                pairingMost);
    std::printf("  mesh-set potentials with the put/get profiles: %.3f s\n", profilesMost);
    std::printf("  node pairs kept (sources and images, all processes): %d\n", paired);
  }
  mpi_finish();
  return 0;
}
