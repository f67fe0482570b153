#pragma once

namespace vxtest {

// A cut of a box-divided model (INPUT_MESH_FILE 0) into one domain per process: its
// mesh card (NO_MESH, METIS) and its box division card (MESH_NX ... DIVIDE), which
// replace the one-domain cards "0 0 1 0 0 0 0 0 0" and "0 0 0 0 1 1 1 0".
struct BoxCut {
  int processes;
  const char* meshCard;      // INPUT_MESH_FILE ... NZ
  const char* divisionCard;  // ELEMENT_TYPE ... DIVIDE
};
inline constexpr BoxCut one_domain{1, "0 0 1 0 0 0 0 0 0", "0 0 0 0 1 1 1 0"};
inline constexpr BoxCut two_blocks{2, "0 0 2 0 0 0 0 0 0", "0 0 0 0 2 1 1 1"};
inline constexpr BoxCut two_metis{2, "0 0 2 0 1 0 0 0 0", "0 0 0 0 1 1 1 0"};
inline constexpr BoxCut four_metis{4, "0 0 4 0 1 0 0 0 0", "0 0 0 0 1 1 1 0"};

}  // namespace vxtest
