#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_FluxLoops.h"
#include "post/VX_PostField.h"
#include "potential/VX_EdgePotentials.h"
#include "support/BoxMesh.h"
#include "support/EdgeIntegrals.h"
#include "support/ItemUnknowns.h"

// Flux loops whose edges every process holds (each domain mesh the whole box, the
// extreme of edges shared on domain borders): each edge counts once, so every process
// prints the one-process flux, by node path and by line elements.
namespace {

TEST(FluxLoops, EdgesHeldByEveryProcessCountOnce) {
  process_rank = mpi_rank();
  vxtest::record_element_types();
  set_integration_rules(3, 3, 5, 0);
  VX_MeshSet meshSet(mpi_size());
  VX_Mesh* mesh = meshSet.OwnMesh();
  ASSERT_NE(mesh, nullptr);
  vxtest::BoxMesh box;
  box.nx = box.ny = box.nz = 2;
  box.dx = box.dy = box.dz = 0.05;
  box.origin = {-0.05, -0.05, -0.05};
  box.Fill(mesh);
  const std::vector<int> path = vxtest::square_ring(box, 1, mesh, 3);
  mesh->GetEdges();
  VX_MeshSetPotentials potentials(&meshSet, &new_A_potentials);
  potentials.Create();
  const VX_PotentialSettings settings;
  VX_PostField field(&meshSet, &potentials, VX_FluxDensityOptions{}, settings);
  vxtest::ItemUnknowns unknowns(mesh->edges->Count(), 0);
  VX_DenseVector<double> values(mesh->edges->Count());
  const double B0 = 0.1;
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    const VX_Node& p = (*mesh->nodes)[edge.startNode];
    const VX_Node& q = (*mesh->nodes)[edge.endNode];
    const double y = (p.y + q.y) / 2, z = (p.z + q.z) / 2;
    values.At(e) = -0.5 * B0 * z * (q.y - p.y) + 0.5 * B0 * y * (q.z - p.z);
  }
  field.field.accessors[0].entries[static_cast<size_t>(process_rank)] = {&unknowns, &values};

  flux_loops = std::make_unique<VX_FluxLoops>();
  flux_loops->nodePaths = {path};
  flux_loops->fluxes.assign(1, 0.0);
  print_flux_loops(nullptr, nullptr, field, 0.0, 0);
  EXPECT_NEAR(flux_loops->fluxes[0], 1e-3, 1e-15);
  flux_loops->readOption = 1;
  flux_loops->materials = {3};
  print_flux_loops(nullptr, nullptr, field, 0.0, 0);
  EXPECT_NEAR(flux_loops->fluxes[0], 1e-3, 1e-15);
  flux_loops.reset();
}

}  // namespace
