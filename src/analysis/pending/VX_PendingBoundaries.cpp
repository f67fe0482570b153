#include "analysis/VX_PendingServices.h"

namespace pending {

void create_sliding_potentials(VX_MeshSetPotentials*) {
  stop("SlidingMotionData::CreatePotentials");
}

void update_sliding_profiles() { stop("SlidingMotionData::UpdateProfiles"); }

std::vector<VX_SystemPotentials*> sliding_set_potentials() { stop("SlidingMotionData"); }

void write_sliding_potentials(VX_BinaryFile*) { stop("SlidingMeshSet::WritePotentials"); }

void read_sliding_potentials(VX_BinaryFile*) { stop("read_sliding_potentials"); }

void update_sliding_step() { stop("SlidingMotionData::UpdateStep"); }

}  // namespace pending
