#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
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
// extreme of edges shared on domain borders): each edge counts once per traversal, so
// every process prints the one-process flux, by node path and by line elements.
namespace {

// The whole 2 x 2 x 2 box of cell 0.05 m on every process, with A = 1/2 B0 x r of
// B0 = 0.1 T along x on its edges (1e-3 Wb through the square of node column 1), the
// line elements of material 3 round that square, and the ids made unique across the
// domains when asked (each domain's node ids then move above the previous domain's).
class FluxLoopsBox {
 public:
  explicit FluxLoopsBox(bool uniqueIds) {
    vxtest::record_element_types();
    set_integration_rules(3, 3, 5, 0);
    mesh = meshSet.OwnMesh();
    box.nx = box.ny = box.nz = 2;
    box.dx = box.dy = box.dz = 0.05;
    box.origin = {-0.05, -0.05, -0.05};
    box.Fill(mesh);
    ring = vxtest::square_ring(box, 1, mesh, 3);
    if (uniqueIds) meshSet.MakeIdsUnique();
    mesh->GetEdges();
    potentials = std::make_unique<VX_MeshSetPotentials>(&meshSet, &new_A_potentials);
    potentials->Create();
    field = std::make_unique<VX_PostField>(&meshSet, potentials.get(), VX_FluxDensityOptions{},
                                           potential, analysisType);
    unknowns = std::make_unique<vxtest::ItemUnknowns>(mesh->edges->Count(), 0);
    values = std::make_unique<VX_DenseVector<double>>(mesh->edges->Count());
    const double B0 = 0.1;
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const VX_Node& p = (*mesh->nodes)[edge.startNode];
      const VX_Node& q = (*mesh->nodes)[edge.endNode];
      const double y = (p.y + q.y) / 2, z = (p.z + q.z) / 2;
      values->At(e) = -0.5 * B0 * z * (q.y - p.y) + 0.5 * B0 * y * (q.z - p.z);
    }
    field->field.accessors[0].entries[static_cast<size_t>(process_rank)] = {unknowns.get(),
                                                                             values.get()};
  }
  ~FluxLoopsBox() { flux_loops.reset(); }

  // The mesh set makes the mesh of the process's own rank.
  int rank = (process_rank = mpi_rank());
  VX_MeshSet meshSet{mpi_size()};
  VX_Mesh* mesh = nullptr;
  vxtest::BoxMesh box;
  std::vector<int> ring;  // node ids of the mesh input, the first repeated at the end
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  VX_PotentialSettings potential;
  VX_AnalysisType analysisType;  // the run's analysis kind the field reads
  std::unique_ptr<VX_PostField> field;
  std::unique_ptr<vxtest::ItemUnknowns> unknowns;
  std::unique_ptr<VX_DenseVector<double>> values;
};

TEST(FluxLoops, EdgesHeldByEveryProcessCountOnce) {
  FluxLoopsBox model(false);
  flux_loops = std::make_unique<VX_FluxLoops>();
  flux_loops->nodePaths = {model.ring};
  flux_loops->fluxes.assign(1, 0.0);
  print_flux_loops(nullptr, nullptr, *model.field, 0.0, 0);
  EXPECT_NEAR(flux_loops->fluxes[0], 1e-3, 1e-15);
  flux_loops->readOption = 1;
  flux_loops->materials = {3};
  print_flux_loops(nullptr, nullptr, *model.field, 0.0, 0);
  EXPECT_NEAR(flux_loops->fluxes[0], 1e-3, 1e-15);
}

// A path of two turns round the square, named by the node ids of the mesh input while
// the domains' ids were moved apart: both turns count, on every process.
TEST(FluxLoops, ATwoTurnPathCountsBothTurnsOnDomainsWithMovedIds) {
  FluxLoopsBox model(true);
  std::vector<int> twice = model.ring;
  twice.insert(twice.end(), model.ring.begin() + 1, model.ring.end());
  flux_loops = std::make_unique<VX_FluxLoops>();
  flux_loops->nodePaths = {twice};
  flux_loops->fluxes.assign(1, 0.0);
  print_flux_loops(nullptr, nullptr, *model.field, 0.0, 0);
  EXPECT_NEAR(flux_loops->fluxes[0], 2e-3, 1e-15);
}

}  // namespace
