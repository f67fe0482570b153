#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "RunFields.h"
#include "analysis/ModelRun.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_Equation.h"
#include "post/VX_ForceRegions.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"

// The nodal forces of a whole magnetostatic run cut into one domain per process, by
// blocks of the box division (the cuts run through the magnet and the air around it)
// and by METIS, against the same model as one domain: the total, the material sums and
// the force region agree to 1e-8 of the largest, and every process holds the same
// numbers.
namespace {

using vxtest::CubeModel;
using vxtest::run_on_all_processes;

// A magnetostatic analysis that computes the nodal forces of its solution (B and H at
// the Gauss points) and keeps the sums: total force and torque, then force and torque
// of every material, then force and torque of every force region.
class ForceCapture : public VX_MagneticStaticAnalysis {
 public:
  void EndStep() override {
    auto* x = dynamic_cast<VX_DomainVectors<double>*>(equation->GetSolutionVector());
    ASSERT_TRUE(x && x->Accumulated());
    VX_PostField field(MeshSet(), MeshSetPotentials(), VX_FluxDensityOptions{},
                       Settings().potential, AnalysisType());
    field.SetVectors(x, nullptr);
    VX_NodalForceOptions options;
    options.atPoints = true;
    VX_NodalForce forces(field, options, Settings().geometry);
    forces.force_symmerry();
    sums.assign(forces.total, forces.total + 3);
    sums.insert(sums.end(), forces.totalTorque, forces.totalTorque + 3);
    sums.insert(sums.end(), forces.force_to_region.begin(), forces.force_to_region.end());
    sums.insert(sums.end(), forces.torque_by_force_to_region.begin(),
                forces.torque_by_force_to_region.end());
    const std::vector<double> regions = force_region_results(field, true);
    sums.insert(sums.end(), regions.begin(), regions.end());
  }
  std::vector<double> sums;
};

// The magnetised cube off the centre of its Bn = 0 box along x and z (so that its
// image pushes it), with print FORCE_NODAL 2 and one force region of the cube.
std::string off_centre_input(const CubeModel& model) {
  std::string input = model.Input();
  const std::string axis = "-0.16 -0.02 0.02 0.16\n";
  input.replace(input.find(axis), axis.size(), "-0.16 -0.02 0.02 0.1\n");
  input.replace(input.rfind(axis), axis.size(), "-0.16 -0.02 0.02 0.07\n");
  const std::string prints = "0 0 1 0\n0 0.0 0\n";
  input.replace(input.find(prints), prints.size(), "0 2 0 0\n1\n1\n1\n0 0.0 0\n");
  return input;
}

std::vector<double> force_sums(const CubeModel& model) {
  std::vector<double> sums;
  run_on_all_processes(
      off_centre_input(model), [] { return new ForceCapture(); },
      [&](VX_Analysis& analysis) { sums = dynamic_cast<ForceCapture&>(analysis).sums; });
  return sums;
}

// Every process's sums equal those of process 0 exactly, and those of the reference to
// `tolerance` of the largest force (forces) or torque (torques): the sums come in groups
// of six, three forces then three torques.
void expect_same_sums(const std::vector<double>& sums, const std::vector<double>& reference,
                      double tolerance, const std::string& what) {
  ASSERT_EQ(sums.size(), reference.size()) << what;
  const std::vector<double> all = mpi_allgather_doubles(sums);
  for (size_t at = 0; at < all.size(); at += sums.size()) {
    EXPECT_TRUE(std::equal(sums.begin(), sums.end(), all.begin() + static_cast<long>(at)))
        << what << ": process " << at / sums.size();
  }
  double largest[2] = {0.0, 0.0};
  for (size_t k = 0; k < reference.size(); ++k) {
    largest[k % 6 / 3] = std::max(largest[k % 6 / 3], std::fabs(reference[k]));
  }
  for (size_t k = 0; k < reference.size(); ++k) {
    EXPECT_NEAR(sums[k], reference[k], tolerance * largest[k % 6 / 3]) << what << ", sum " << k;
  }
}

TEST(NodalForceRuns, EveryCutGivesTheOneDomainForcesOnEveryProcess) {
  CubeModel base;
  base.cube = 2;
  base.air = 2;
  base.iccgConvergence = 1e-12;
  const std::vector<double> reference = force_sums(base);
  // Total, two materials, one region; the cube is pushed along x and z.
  ASSERT_EQ(reference.size(), 24u);
  EXPECT_GT(std::fabs(reference[6]), 1e-3 * std::fabs(reference[8]));
  EXPECT_GT(std::fabs(reference[8]), 0.0);
  expect_same_sums(reference, reference, 0.0, "one domain");
  const int n = mpi_size();
  if (n == 1) return;
  CubeModel blocks = base;
  blocks.domains = n;
  const int shapes[5][3] = {{1, 1, 1}, {1, 1, 1}, {1, 1, 2}, {3, 1, 1}, {2, 2, 1}};
  for (int k = 0; k < 3; ++k) blocks.blocks[k] = shapes[n][k];
  expect_same_sums(force_sums(blocks), reference, 1e-8, "blocks");
  CubeModel metis = base;
  metis.domains = n;
  metis.metis = true;
  expect_same_sums(force_sums(metis), reference, 1e-8, "METIS");
  if (n < 3) return;
  metis.domains = n - 1;
  expect_same_sums(force_sums(metis), reference, 1e-8, "METIS, one process without a domain");
}

}  // namespace
