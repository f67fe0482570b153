// The sliding sets of a stator/rotor run as the step drivers reach them.
#include "analysis/VX_AnalysisSliding.h"

#include "analysis/VX_PendingServices.h"
#include "basic/VX_Check.h"
#include "boundary/VX_SlidingBoundary.h"
#include "boundary/VX_SlidingSets.h"
#include "source/motion/VX_Motion.h"

namespace {

// The slide of a list for the sliding direction of its set: the motion of the mesh that
// owns the list.
SlideShiftOf motion_slide(const SlidingMeshSet& set) {
  const VX_SlidingMeshExtruction* x = set.boundary->extrusion.get();
  const int kind = x ? x->coordinateKind : 3;
  return [kind](const EdgePositionArray& list) { return sliding_list_shift(list, kind); };
}

}  // namespace

void create_sliding_potentials(VX_MeshSetPotentials* potentials) {
  create_sliding_sets(potentials);
}

void update_sliding_profiles() {
  VX_CHECK(sliding_motion_data != nullptr);
  for (SlidingMeshSet& set : sliding_motion_data->sets) {
    set.potentials->ShiftConnections(motion_slide(set));
    set.potentials->ConnectDomains(set.potentials->meshSet);
  }
  pending::stop("The vector and matrix profiles of the slide unknowns (SlidingMeshSet)");
}

std::vector<VX_SystemPotentials*> sliding_set_potentials() {
  std::vector<VX_SystemPotentials*> list;
  if (!sliding_motion_data) return list;
  for (SlidingMeshSet& set : sliding_motion_data->sets) list.push_back(set.potentials.get());
  return list;
}

void write_sliding_potentials(VX_BinaryFile* file) {
  if (!sliding_motion_data) return;
  for (SlidingMeshSet& set : sliding_motion_data->sets) set.potentials->WriteSlide(file);
}

void read_sliding_potentials(VX_BinaryFile* file) {
  if (!sliding_motion_data) return;
  for (SlidingMeshSet& set : sliding_motion_data->sets) set.potentials->ReadSlide(file);
}

void update_sliding_step() {
  if (!sliding_motion_data) return;
  for (SlidingMeshSet& set : sliding_motion_data->sets) set.potentials->UpdateStep();
}
