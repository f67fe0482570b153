#pragma once

#include "potential/VX_MeshPotentials.h"

namespace vxtest {

// One periodic condition and nothing fixed on far boundaries.
class OnePeriodicCondition : public VX_PotentialBoundaryConditions {
 public:
  void FixBoundaryPotentials(VX_Mesh*, VX_MeshPotentials*, int) override {}
  int PeriodicCount() const override { return 1; }
  VX_PeriodicItemLists& PeriodicLists(int) override { return lists; }
  VX_PeriodicItemLists lists;
};

}  // namespace vxtest
