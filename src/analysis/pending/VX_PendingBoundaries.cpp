#include "analysis/VX_PendingServices.h"
#include "prop/VX_PropertiesSet.h"

namespace pending {

void create_sliding_potentials(VX_MeshSetPotentials*) {
  stop("SlidingMotionData::CreatePotentials");
}

void update_sliding_profiles() { stop("SlidingMotionData::UpdateProfiles"); }

std::vector<VX_SystemPotentials*> sliding_set_potentials() { stop("SlidingMotionData"); }

void write_sliding_potentials(VX_BinaryFile*) { stop("SlidingMeshSet::WritePotentials"); }

void read_sliding_potentials(VX_BinaryFile*) { stop("read_sliding_potentials"); }

void update_sliding_step() { stop("SlidingMotionData::UpdateStep"); }

void take_impedance_facets(VX_Mesh&) {
  // This call is reached by runs that have no facets to take, so it must return for them.
  if (!material_block.impedanceSurfaces) return;
  stop("The surface impedance of surface materials of TYPE 1 and 11 (VX_ImpedanceBoundary)");
}

}  // namespace pending
