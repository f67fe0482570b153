#pragma once

class VX_MeshSet;

// The elastic stress analysis attached to a magnetic analysis when the first head card
// asks for it. Created empty; its materials and unknowns come with the post-processing
// calculation of the nodal forces.
class VX_StressAnalysis {
 public:
  VX_StressAnalysis() = default;
  VX_StressAnalysis(const VX_StressAnalysis&) = delete;
  VX_StressAnalysis& operator=(const VX_StressAnalysis&) = delete;

  VX_MeshSet* meshSet = nullptr;  // the analysis's mesh set (not owned)
};
