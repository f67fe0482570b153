#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "element/VX_IntegrationRules.h"
#include "source/SourceFixtures.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_RegionalSource.h"

namespace {

class UniformCurrentRegion : public VX_SolidElementRegion {
 public:
  UniformCurrentRegion() : VX_SolidElementRegion(nullptr, 0) { conductivity = 2.0; }
  void PointCurrentDensity(const VX_MetricSolidRef&, double* J) const override {
    J[0] = 1.0;
    J[1] = 2.0;
    J[2] = 3.0;
  }
};

class SourceMpiTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    process_rank = mpi_rank();
    process_count = mpi_size();
    vxtest::record_element_types();
    set_integration_rules(2, 3, 5, 0);
  }
};

// One unit hexahedron per domain; with several processes the last domain holds none of
// the source's material. Every process reports the same resistance, the one of the
// elements of all domains, and each domain's load is its own.
TEST_F(SourceMpiTest, RegionLossesAreSummedOverTheProcesses) {
  const int size = mpi_size();
  VX_MeshSet set(size);
  VX_Mesh* mesh = set.OwnMesh();
  vxtest::BoxMesh box;
  box.origin = {static_cast<double>(process_rank), 0.0, 0.0};
  box.property = size > 1 && process_rank == size - 1 ? 1 : 0;
  box.Fill(mesh);
  vxtest::finish_mesh(mesh);
  vxtest::EdgeUnknowns potentials(mesh);

  VX_FieldSources sources;
  auto source = std::make_unique<VX_RegionalSource>(elmcur_source);
  source->regions.push_back(std::make_unique<UniformCurrentRegion>());
  sources.Add(std::move(source));
  sources.MakeLoadVectors(&set, &potentials, SourceAnalysis{});

  const int withRegion = size > 1 ? size - 1 : 1;
  EXPECT_NEAR((*sources.resistance)(0, 0), 14.0 / 2.0 * withRegion, 1e-12);
  const int held = sources.Source(0)->VectorProfile()->OwnProfile()->NumEntries();
  EXPECT_EQ(held, box.property == 0 ? 12 : 0);
}

// A source's circuit unknown is bound to the potentials of the process's own domain.
TEST_F(SourceMpiTest, ASourceUnknownBindsTheOwnDomainsPotentials) {
  const int size = mpi_size();
  VX_MeshSet set(size);
  VX_Mesh* mesh = set.OwnMesh();
  vxtest::BoxMesh box;
  box.Fill(mesh);
  vxtest::finish_mesh(mesh);
  vxtest::EdgeUnknowns own(mesh);
  std::vector<VX_MeshPotentials*> domains(static_cast<size_t>(size), nullptr);
  domains[static_cast<size_t>(process_rank)] = &own;

  VX_FieldSource source(elmcur_source);
  source.circuit = std::make_unique<circuit_parm>();
  source.circuit->potentialIndex = 3;
  const VX_PotentialRef ref = source.PotentialIndex(domains.data(), size);
  EXPECT_EQ(ref.index, 3);
  EXPECT_EQ(ref.owner, static_cast<VX_PotentialTables*>(&own));
  int count = 0;
  ASSERT_NE(ref.Variables(count), nullptr);
  EXPECT_EQ(count, 1);
}

}  // namespace
