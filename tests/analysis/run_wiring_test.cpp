#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "analysis/VX_AnalysisServices.h"
#include "analysis/wiring/VX_RunWiring.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "mesh/core/VX_MeshRunContext.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "postfile/mesh/VX_PostMeshParts.h"
#include "prop/VX_MagneticProperty.h"
#include "support/JobStop.h"

namespace {

class RunWiringTest : public ::testing::Test {
 protected:
  void TearDown() override { install_run_wiring(); }
};

int slots_of(const char* table) {
  int count = 0;
  for (const VX_RunSlot& s : run_slots()) count += std::strcmp(s.table, table) == 0 ? 1 : 0;
  return count;
}

// The installed wiring leaves nothing empty, so the program's start-up check passes;
// a table as constructed holds no slot, so only the installer fills them.
TEST_F(RunWiringTest, TheInstallerFillsEverySlot) {
  install_run_wiring();
  EXPECT_EQ(empty_run_slots(), std::vector<std::string>());
  check_run_wiring();
  analysis_services = VX_AnalysisServices();
  EXPECT_EQ(empty_run_slots().size(), static_cast<size_t>(slots_of("analysis_services")));
}

// Tables made of slots only: a slot added to one of them and left out of run_slots
// would escape the check.
TEST_F(RunWiringTest, EverySlotOfAPureSlotTableIsNamed) {
  using Slot = void (*)();
  EXPECT_EQ(slots_of("analysis_services") * sizeof(Slot), sizeof(VX_AnalysisServices));
  EXPECT_EQ(slots_of("boundary_facet_takers") * sizeof(Slot), sizeof(VX_BoundaryFacetTakers));
  EXPECT_EQ(slots_of("post_mesh_parts") * sizeof(Slot), sizeof(PostMeshParts));
}

// Slots left empty on purpose, one of a table and one hook on its own, are named by the
// check, which stops the run.
TEST_F(RunWiringTest, TheCheckNamesTheSlotsLeftEmpty) {
  install_run_wiring();
  analysis_services.read_motions = nullptr;
  mesh_preprocessing.identifyTreeEdges = nullptr;
  magnetization_at = nullptr;
  EXPECT_EQ(empty_run_slots(),
            (std::vector<std::string>{"analysis_services.read_motions",
                                      "mesh_preprocessing.identifyTreeEdges", "magnetization_at"}));
  try {
    check_run_wiring();
    ADD_FAILURE() << "the run did not stop";
  } catch (const VX_JobStop& stop) {
    EXPECT_EQ(stop.code, 3);
    EXPECT_EQ(std::string(stop.what()),
              "**** The run's wiring leaves analysis_services.read_motions empty. ****\n"
              "**** The run's wiring leaves mesh_preprocessing.identifyTreeEdges empty. ****\n"
              "**** The run's wiring leaves magnetization_at empty. ****\n"
              "**** The run's wiring has 3 empty slots. Job stops. ****\n");
  }
}

// The mesh steps of the run are the real ones.
TEST_F(RunWiringTest, TheMeshStepsAreTheRealOnes) {
  install_run_wiring();
  const VX_MeshPreprocessing& pre = mesh_preprocessing;
  EXPECT_EQ(pre.createSlidingExtrusions, &create_sliding_extrusions);
  EXPECT_EQ(pre.setUpSlidingBoundaries, &set_up_sliding_boundaries);
}

}  // namespace
