#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/PreprocessingSteps.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "support/BoxMesh.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

class OneMaterial : public VX_MeshMaterialList {
 public:
  int Count() const override { return 1; }
  int Id(int) const override { return 1; }
  void AppendDefault(int) override {}
  void ShrinkToFit() override {}
};

// Air of one material, no potential region.
class OneMaterialRun : public vxtest::FakeMeshRun {
 public:
  OneMaterialRun() {
    solidMaterials = &material;
    faceMaterials = &material;
  }
  OneMaterial material;
};

// The box division makes four cells of 0.5 m in a row along x on process 0 as the whole
// mesh to divide; the far boundary takes every outer facet; the inter-mesh steps are
// the boundary's own when a test asks for them, else they do nothing.
class RowSteps : public vxtest::FakeMeshPreprocessing {
 public:
  void GenerateBoxMesh(VX_Mesh* mesh) override {
    vxtest::BoxMesh box;
    box.nx = 4;
    box.dx = box.dy = box.dz = 0.5;
    box.Fill(mesh);
  }
  void TakeFarBoundaryFacets(VX_Mesh& mesh) override { vxtest::take_all_as_far(mesh); }
  void SetUpInterMeshBoundary(VX_MeshSet& set) override {
    if (interMesh) set_up_inter_mesh_boundary(&set, nullptr, *geometry);
  }
  void ExchangeInterfaceMarks(VX_MeshSet& set) override {
    if (interMesh) exchange_interface_marks(&set);
  }
  bool interMesh = false;
  // The run's tolerance, which the pre-processing sets (not owned).
  const VX_GeometrySettings* geometry = nullptr;
};

class MeshPreprocessingMpi : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    process_rank = mpi_rank();
    process_count = mpi_size();
    savedDirectory = run_directory;
    run_directory = dir.Dir() + "/";
    check_stream = std::fopen(dir.File("check").c_str(), "w");
    ffile_print_out = new VX_TextFile("output");
    ffile_print_out->Open("w");

    settings.inputMeshFile = 0;
    settings.divisionMethod = 2;
    settings.blockDivisions[0] = mpi_size();
    settings.noStatorMeshes = mpi_size();
    set_distance_judge(geometry, 0.0);
    steps.geometry = &geometry;
  }
  void TearDown() override {
    ffile_print_out->Close();
    delete ffile_print_out;
    ffile_print_out = nullptr;
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
    run_directory = savedDirectory;
  }

  vxtest::RunDirectory dir;
  OneMaterialRun run;
  VX_MeshSettings settings;
  RowSteps steps;
  VX_MeshPreprocessingInput input;
  std::string savedDirectory;
  VX_GeometrySettings geometry;
};

struct DomainFigures {
  int32_t solids;
  int32_t elementMin, elementMax;
  int32_t nodeMin, nodeMax;
  int32_t unused;
  double volume;
  double distance;
};

// One block per process, refined four times: the steps run on every process (the
// inter-mesh steps doing nothing), with the tolerance, the solid count and the volume of
// one process, and ids that stay unique across the domains although each domain's
// refinement numbers thousands of new nodes and solids above its own ids.
TEST_F(MeshPreprocessingMpi, BlockDivisionGivesUniqueIdsAndTheToleranceOfAllDomains) {
  const int size = mpi_size();
  settings.refineLevel = 4;
  VX_MeshSet set(size, &run, &settings);
  mesh_set_pre_processing(set, settings, steps.Services(), input, geometry);
  const VX_Mesh* own = set.OwnMesh();
  ASSERT_NE(own, nullptr);
  DomainFigures mine = {};
  mine.solids = own->solids->Count();
  mine.elementMin = own->solids->min;
  mine.elementMax = own->solids->max;
  mine.nodeMin = own->nodes->min;
  mine.nodeMax = own->nodes->max;
  for (int e = 0; e < own->solids->Count(); ++e) mine.volume += (*own->solids)[e].volume;
  mine.distance = own->minimumNodeDistance;
  std::vector<DomainFigures> all(static_cast<size_t>(size));
  mpi_allgather_records(&mine, static_cast<int>(sizeof mine), all.data());

  // Three processes share the four cells 2, 1, 1 or leave one block empty; an empty
  // domain has no ids to compare.
  int solids = 0;
  double volume = 0.0;
  const DomainFigures* before = nullptr;
  for (int r = 0; r < size; ++r) {
    SCOPED_TRACE(r);
    const DomainFigures& d = all[static_cast<size_t>(r)];
    solids += d.solids;
    volume += d.volume;
    if (d.solids == 0) continue;
    EXPECT_DOUBLE_EQ(d.distance, 0.5);
    if (before) {
      EXPECT_GT(d.elementMin, before->elementMax);
      EXPECT_GT(d.nodeMin, before->nodeMax);
    }
    before = &d;
  }
  EXPECT_EQ(solids, 4 * 4096);
  EXPECT_NEAR(volume, 0.5, 1e-12);
  EXPECT_DOUBLE_EQ(geometry.distanceJudge, 0.05);
  EXPECT_EQ(own->edges->Count() > 0, own->solids->Count() > 0);
}

// With the inter-mesh boundary installed the set-up of every domain passes: the faces
// between the blocks leave the surface facets for the inter-mesh facets before the far
// boundary takes the rest, so the far boundary holds exactly the 18 outer faces of the
// row and each shared face is an inter-mesh facet on both of its sides.
TEST_F(MeshPreprocessingMpi, InterMeshFacesLeaveTheSurfaceBeforeTheFarBoundaryTakesIt) {
  const int size = mpi_size();
  if (size < 2) GTEST_SKIP() << "needs two domains";
  steps.interMesh = true;
  VX_MeshSet set(size, &run, &settings);
  mesh_set_pre_processing(set, settings, steps.Services(), input, geometry);
  ASSERT_TRUE(set.interMeshBoundary);
  const VX_Mesh* own = set.OwnMesh();
  ASSERT_NE(own, nullptr);
  const int32_t mine[3] = {(*own->perKindFacets)[FacetKind::Far]->Count(),
                           (*own->perKindFacets)[FacetKind::InterMesh]->Count(),
                           own->solids->Count() > 0 ? 1 : 0};
  std::vector<int32_t> all(3 * static_cast<size_t>(size));
  mpi_allgather_records(mine, static_cast<int>(sizeof mine), all.data());
  int far = 0;
  int inter = 0;
  int filled = 0;
  for (int r = 0; r < size; ++r) {
    far += all[3 * static_cast<size_t>(r)];
    inter += all[3 * static_cast<size_t>(r) + 1];
    filled += all[3 * static_cast<size_t>(r) + 2];
  }
  EXPECT_EQ(far, 18);
  EXPECT_EQ(inter, 2 * (filled - 1));
}

}  // namespace
