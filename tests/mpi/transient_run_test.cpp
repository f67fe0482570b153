#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "RunFields.h"
#include "analysis/TransientModel.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"

// Whole transient runs cut into one domain per process, by blocks of the box division
// and by METIS, against the same model as one domain: the flux density of every element
// at every stored step must agree to 1e-8 of the largest.
namespace {

using vxtest::ElementField;
using vxtest::SlabModel;
using vxtest::StepFields;
using vxtest::TransientCapture;

// A conducting slab between two magnet layers, with edge and node unknowns, whose time
// increment changes at step 11.
SlabModel layered_slab() {
  SlabModel model;
  model.magnetLayers = true;
  model.nx = 4;
  model.nLayer = 2;
  model.ny = 4;
  model.nz = 2;
  model.potential = 2;
  model.theta = 2.0 / 3.0;
  model.dt = model.Tau() / 40.0;
  model.steps = 10;
  model.steps2 = 3;
  model.dt2 = model.Tau() / 10.0;
  return model;
}

// The fields of every step, gathered on process 0.
std::vector<std::vector<ElementField>> step_fields(const SlabModel& model) {
  std::vector<StepFields> own;
  vxtest::run_on_all_processes(
      model.Input(), [] { return new TransientCapture(); },
      [&](VX_Analysis& analysis) { own = dynamic_cast<TransientCapture&>(analysis).steps; });
  std::vector<std::vector<ElementField>> all;
  for (const StepFields& s : own) all.push_back(vxtest::gather_fields(s.fields));
  return all;
}

void expect_same_steps(const std::vector<std::vector<ElementField>>& run,
                       const std::vector<std::vector<ElementField>>& reference,
                       const std::string& what) {
  ASSERT_EQ(run.size(), reference.size()) << what;
  for (size_t s = 0; s < run.size(); ++s) {
    vxtest::expect_same_fields(run[s], reference[s], 1e-8,
                               what + ", step " + std::to_string(s + 1));
  }
}

TEST(TransientRuns, EveryDivisionGivesTheOneDomainFieldsAtEveryStep) {
  const SlabModel base = layered_slab();
  const std::vector<std::vector<ElementField>> reference = step_fields(base);
  ASSERT_EQ(reference.size(), 13u);
  if (process_rank == 0) {
    ASSERT_EQ(reference[0].size(), 8u * 4u * 2u);
  }
  const int n = mpi_size();
  if (n == 1) return;
  SlabModel blocks = base;
  blocks.domains = n;
  blocks.blocks[0] = n == 4 ? 2 : 1;
  blocks.blocks[1] = 2;
  expect_same_steps(step_fields(blocks), reference, "blocks");
  SlabModel metis = base;
  metis.domains = n;
  metis.metis = true;
  expect_same_steps(step_fields(metis), reference, "METIS");
}

// The step matrix formed anew at step 11 is scaled and factorised anew: the fields with
// the system scaled equal those without scaling.
TEST(TransientRuns, ScalingLeavesTheFieldsOfARunWhoseIncrementChanges) {
  SlabModel plain = layered_slab();
  plain.domains = mpi_size();
  plain.metis = mpi_size() > 1;
  plain.scaling = -1;
  SlabModel scaled = plain;
  scaled.scaling = 0;
  expect_same_steps(step_fields(scaled), step_fields(plain), "scaled");
}

}  // namespace
