#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "RunFields.h"
#include "analysis/ModelRun.h"
#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/sliding/VX_SlidingSets.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/solver/VX_Equation.h"
#include "support/StatorRotorModel.h"

// Stator/rotor runs in this program, one domain per process: the stator and the rotor
// sector on two processes, each cut in two by METIS on four. The slide unknowns that
// several domains use are shared through the put/gets of the slide block.
namespace {

using vxtest::StatorRotorRun;

// The used slide variable positions of every domain (rank order) for the one sliding
// set of the run; empty for a domain that uses none. Collective.
std::vector<std::vector<int>> used_positions_of_every_domain() {
  std::vector<double> own;
  if (sliding_motion_data && !sliding_motion_data->sets.empty()) {
    const VX_SlidingMeshPotentials* slide =
        sliding_motion_data->sets.front().potentials->OwnSlidePotentials();
    if (slide && slide->HasSlidingNodes()) {
      const VX_SimpleArray<int>& used = *slide->extrusion->variableTable->usedPositions;
      for (int k = 0; k < used.Count(); ++k) own.push_back(used[k]);
    }
  }
  own.insert(own.begin(), static_cast<double>(own.size()));
  const std::vector<double> all = mpi_allgather_doubles(own);
  std::vector<std::vector<int>> lists;
  for (size_t at = 0; at < all.size();) {
    const auto count = static_cast<size_t>(all[at++]);
    lists.emplace_back(all.begin() + static_cast<long>(at), all.begin() + static_cast<long>(at + count));
    at += count;
  }
  return lists;
}

// After every step, for two vectors accumulated over the put/gets of the run: ones on
// every unknown of every domain must give each used slide unknown the number of domains
// that use its slide variable; the slide variable's number + 1 on every used slide
// unknown must give that number times the sharing count (a put/get list that pairs the
// shared unknowns out of order adds another variable's number). Records the largest
// sharing count.
class SlideBookkeeping : public VX_MagneticStaticAnalysis {
 public:
  void EndStep() override {
    const std::vector<std::vector<int>> lists = used_positions_of_every_domain();
    ++steps;
    for (const bool numbered : {false, true}) {
      SCOPED_TRACE(numbered ? "the variable numbers" : "ones");
      std::unique_ptr<VX_Vector<double>> created = equation->CreateVector();
      auto* sums = dynamic_cast<VX_DomainVectors<double>*>(created.get());
      ASSERT_NE(sums, nullptr);
      VX_BlockVector<double>* own = sums->GetDomainVector(process_rank);
      const std::vector<int>& mine = lists[static_cast<size_t>(process_rank)];
      VX_Vector<double>* slide = nullptr;
      if (own) {
        for (int b = 0; b < own->NumBlocks(); ++b) {
          if (VX_Vector<double>* block = own->GetBlock(b)) block->SetAll(1.0);
        }
        if (!mine.empty()) {
          ASSERT_GT(own->NumBlocks(), system_blocks->sliding);
          slide = own->GetBlock(system_blocks->sliding);
          ASSERT_NE(slide, nullptr);
          ASSERT_EQ(slide->GetDimension(), static_cast<int>(mine.size()));
          for (size_t k = 0; numbered && k < mine.size(); ++k) {
            slide->At(static_cast<int>(k)) = mine[k] + 1;
          }
        }
      }
      sums->SetAccumulated(false);
      sums->Accumulate();
      for (size_t k = 0; slide && k < mine.size(); ++k) {
        int sharing = 0;
        for (const std::vector<int>& list : lists) {
          sharing += std::binary_search(list.begin(), list.end(), mine[k]) ? 1 : 0;
        }
        EXPECT_EQ(slide->Get(static_cast<int>(k)), sharing * (numbered ? mine[k] + 1 : 1))
            << "step " << steps << ", domain " << process_rank << ", slide unknown " << k
            << " (variable " << mine[k] << ")";
        largestSharing = std::max(largestSharing, sharing);
      }
    }
  }
  int steps = 0;
  int largestSharing = 0;
};

// On every process, for the rotor at rest, turned by parts of a division of the sliding
// surface per step, by whole divisions and backwards, the put/gets of the slide block
// give each used slide unknown its number of sharing domains. On four processes METIS
// cuts the sectors of two layers along the angle and those of four layers across the
// sliding chain, whose domains then hold one end ring each; the slide variables keep
// one numbering over the domains only when these agree on the end rings. An earlier
// run of a model without a rotor in the same processes comes first: a run starts from
// its own input, whatever the one before left.
TEST(SlidingRunMpi, OnesAccumulatedOverTheSlidePutGetsCountTheSharingDomains) {
  const int processes = mpi_size();
  vxtest::CubeModel cube;
  cube.cube = 2;
  cube.air = 2;
  cube.domains = processes;
  cube.blocks[0] = processes;
  vxtest::run_on_all_processes(cube.Input(), nullptr, nullptr);

  const struct {
    int division;
    double angle;  // of the rotor per step (degrees)
    int cells;     // of each sector in the angle
    int layers;
  } cases[] = {{3, 0.0, 3, 2}, {3, 10.0, 3, 2}, {3, -12.5, 3, 2}, {6, 15.0, 6, 2}, {2, 10.0, 2, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE("division " + std::to_string(c.division) + ", " + std::to_string(c.angle) +
                 " degrees a step, " + std::to_string(c.layers) + " layers");
    StatorRotorRun run;
    run.processes = processes;
    run.division = c.division;
    run.angle = c.angle;
    run.steps = 3;
    run.cells = c.cells;
    run.layers = c.layers;
    int steps = 0;
    int largest = 0;
    vxtest::run_on_all_processes(
        vxtest::stator_rotor_input(run), [] { return new SlideBookkeeping; },
        [&](VX_Analysis& analysis) {
          auto& bookkeeping = dynamic_cast<SlideBookkeeping&>(analysis);
          steps = bookkeeping.steps;
          largest = bookkeeping.largestSharing;
        },
        {{"pre_geom", vxtest::sector_mesh(run, false)},
         {"rotor_mesh", vxtest::sector_mesh(run, true)}});
    EXPECT_EQ(steps, run.steps);
    // Every slide unknown of the gap is shared by a stator and a rotor domain at least.
    EXPECT_GE(mpi_largest_int(largest), 2);
  }
}

}  // namespace
