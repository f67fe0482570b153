/*
 * Runs a table of model and output switches through thin_conductor_list_needed and compares each
 * answer with the expected one. The model side comes from the global material_block, the rest from
 * objects built afresh for each case.
 */
#include <gtest/gtest.h>

#include <memory>

#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_PostCalculationSetup.h"
#include "basic/VX_AnalysisType.h"
#include "io/VX_PostFileOut.h"
#include "prop/VX_PropertiesSet.h"

namespace {

// The post calculation collects the thin-conductor facets only in AC and transient runs
// of models with thin conductors that write or print currents, heat or forces.
TEST(ThinConductorSetup, TheListIsMadeOnlyWhereAnOutputNeedsIt) {
  struct Case {
    const char* name;
    bool thin;
    int transient;
    int ac;
    // Goes to post_data_file; at 0 the current switch alone does not call for the list, while the
    // heat print still does.
    int files;
    int current;
    int printHeat;
    bool needed;
  };
  const Case cases[] = {
      {"transient current file", true, 1, 0, 2, 1, 0, true},
      {"AC heat print", true, 0, 1, 0, 0, 1, true},
      {"no thin conductor", false, 1, 0, 2, 1, 1, false},
      {"static run", true, 0, 0, 2, 1, 1, false},
      {"current switch without result files", true, 1, 0, 0, 1, 0, false},
      {"no output of currents, heat or forces", true, 1, 0, 2, 0, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The global array outlives a loop pass: without this reset the "no thin conductor" case would
    // still find the one made for "AC heat print".
    material_block.thinConductorElements.reset();
    if (c.thin) {
      // An empty array is enough, as the cases expecting true add no element to it.
      material_block.thinConductorElements =
          std::make_unique<VX_SimpleArray<VX_ThinConductorElement>>();
    }
    VX_AnalysisType type;
    type.transient = c.transient;
    type.ac = c.ac;
    PostFileOut file{};
    file.post_data_file = c.files;
    VX_AnalysisSettings settings;
    settings.output.current = c.current;
    settings.output.q_heat = c.printHeat;
    EXPECT_EQ(thin_conductor_list_needed(type, settings, file), c.needed);
  }
  // Leaves no array behind for later tests in the same process.
  material_block.thinConductorElements.reset();
}

}  // namespace
