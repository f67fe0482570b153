// The sliding sets of a stator/rotor run as the step drivers reach them.
#include "analysis/VX_AnalysisSliding.h"

#include "analysis/VX_PendingServices.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "boundary/VX_SlidingBoundary.h"
#include "boundary/VX_SlidingSets.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockVector.h"
#include "potential/VX_A_Assembly.h"
#include "source/VX_MAGNET.h"
#include "source/motion/VX_Motion.h"

namespace {

// The slide of a list for the sliding direction of its set: the motion of the mesh that
// owns the list.
SlideShiftOf motion_slide(const SlidingMeshSet& set) {
  const VX_SlidingMeshExtruction* x = set.boundary->extrusion.get();
  const int kind = x ? x->coordinateKind : 3;
  return [kind](const EdgePositionArray& list) { return sliding_list_shift(list, kind); };
}

// The time of the first step of the table (its initial time when it has no step).
double first_step_time(const TimeSteps& t) {
  for (const TimeStepGroup& group : t.groups) {
    if (group.steps > 0) return t.initialTime + group.dt;
  }
  return t.initialTime;
}

}  // namespace

void create_sliding_potentials(VX_MeshSetPotentials* potentials) {
  create_sliding_sets(potentials);
}

void update_sliding_profiles() {
  VX_CHECK(sliding_motion_data != nullptr);
  // The profiles are those of the rotor position of the first step.
  if (time_steps) update_motions(first_step_time(*time_steps));
  for (SlidingMeshSet& set : sliding_motion_data->sets)
    set.potentials->UpdateProfiles(motion_slide(set));
}

void add_sliding_terms(VX_BlockSymmetricMatrix<double>* own,
                       const VX_MagneticMaterialTable& materials, double factor, double time) {
  VX_CHECK(sliding_motion_data != nullptr);
  update_motions(time);
  for (SlidingMeshSet& set : sliding_motion_data->sets) {
    set.potentials->ShiftConnections(motion_slide(set));
    VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
    if (own && slide && slide->HasSlidingNodes()) {
      if (!slide->FitsProfile()) {
        pending::stop("The renumbering of the slide unknowns for a new rotor position");
      }
      own->SetIndexMap(slide->CompactIndex());
      own->SetIndexOffset(slide->Offset());
      own->SetSlidingMode(true);
      assemble_sliding_magnetic_matrix(*slide->meshPotentials, materials, *own, factor);
      own->SetSlidingMode(false);
    }
    set.potentials->UpdateStep();
  }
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

void add_sliding_loads(const VX_FieldSources& sources, double time, VX_Vector<double>& load) {
  if (!sliding_motion_data || !system_blocks || system_blocks->sliding < 0) return;
  auto* vectors = dynamic_cast<VX_DomainVectors<double>*>(&load);
  VX_CHECK(vectors != nullptr);
  VX_BlockVector<double>* own = vectors->GetDomainVector(process_rank);
  for (SlidingMeshSet& set : sliding_motion_data->sets) {
    VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
    if (!own || !slide || !slide->HasSlidingNodes()) continue;
    const int used = slide->extrusion->variableTable->usedPositions->Count();
    if (used == 0) continue;
    VX_Vector<double>* block = own->GetBlock(system_blocks->sliding);
    VX_CHECK(block && block->GetDimension() == used);
    add_sliding_magnet_loads(sources, time, slide->meshPotentials, slide->CompactIndex()->Array(),
                             block->GetData());
  }
}
