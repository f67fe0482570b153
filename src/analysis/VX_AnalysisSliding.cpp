// The sliding sets of a stator/rotor run as the step drivers reach them.
#include "analysis/VX_AnalysisSliding.h"

#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "boundary/sliding/VX_SlidingSets.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_GlobalPotentials.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/vector/VX_DenseVector.h"
#include "potential/VX_A_Assembly.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/calculate_load_vector.h"
#include "source/motion/VX_Motion.h"

namespace {

// The slide of a list for the sliding direction of its set: the motion of the mesh that
// owns the list.
SlideShiftOf motion_slide(const SlidingMeshSet& set) {
  // The kind is captured by value, so the returned function stays usable apart from the set; a
  // boundary without an extrusion is treated as kind 3.
  const VX_SlidingMeshExtruction* x = set.boundary->extrusion.get();
  const int kind = x ? x->coordinateKind : 3;
  return [kind](const EdgePositionArray& list) { return sliding_list_shift(list, kind); };
}

// The time of the first step of the table (its initial time when it has no step).
double first_step_time(const TimeSteps& t) {
  for (const TimeStepGroup& group : t.groups) {
    // Groups without steps are passed over: with an initial time of 0, a group of 0 steps at dt 1
    // and then one of 5 steps at dt 0.01, the result is 0.01.
    if (group.steps > 0) return t.initialTime + group.dt;
  }
  return t.initialTime;
}

// Collective: every set's numbering and profiles for the motions as they stand.
void profile_sliding_sets() {
  VX_CHECK(sliding_motion_data != nullptr);
  for (SlidingMeshSet& set : sliding_motion_data->sets)
    set.potentials->UpdateProfiles(motion_slide(set));
}

}  // namespace

void create_sliding_potentials(VX_MeshSetPotentials* potentials, int sourceUnknowns) {
  create_sliding_sets(potentials, sourceUnknowns);
}

void update_sliding_profiles() {
  // The first profiles are those of the rotor position of the first step.
  if (time_steps) update_motions(first_step_time(*time_steps));
  profile_sliding_sets();
}

void renew_sliding_profiles(VX_GlobalPotentials* potentials) {
  VX_CHECK(potentials != nullptr);
  // The old slide block has to go before the sets are profiled again, or the run's profiles would
  // still carry the block of the earlier rotor position.
  potentials->DropSlidingProfiles();
  profile_sliding_sets();
}

bool sliding_profiles_outdated(double time) {
  VX_CHECK(sliding_motion_data != nullptr);
  update_motions(time);
  int outdated = 0;
  // The loop does not stop at the first set that no longer fits: the remaining sets still have to
  // be shifted, and each has to end its step.
  for (SlidingMeshSet& set : sliding_motion_data->sets) {
    set.potentials->ShiftConnections(motion_slide(set));
    VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
    // FitsProfile compares the links just made by ShiftConnections, so it is asked before
    // UpdateStep lets the set forget them.
    if (slide && slide->HasSlidingNodes() && !slide->FitsProfile()) outdated = 1;
    set.potentials->UpdateStep();
  }
  // One process with a misfit makes the answer true on all of them, so they renew their profiles
  // together; a process without sliding nodes contributes 0 but must still reach this call.
  return mpi_largest_int(outdated) != 0;
}

void add_sliding_terms(VX_BlockSymmetricMatrix<double>* own,
                       const VX_MagneticMaterialTable& materials, double factor, double time,
                       const VX_FieldSources* sources,
                       std::vector<VX_Circuit::SlideLoad>* supplyLoads,
                       const VX_ConductivityTable* conductivities, double conductivityFactor) {
  VX_CHECK(sliding_motion_data != nullptr);
  // Cleared up front, so that a step in which no set uses slide unknowns returns an empty list and
  // not the loads of the step before.
  if (supplyLoads) supplyLoads->clear();
  update_motions(time);
  for (SlidingMeshSet& set : sliding_motion_data->sets) {
    const int used = set.potentials->ShiftConnections(motion_slide(set));
    VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
    if (own && slide && slide->HasSlidingNodes()) {
      // The assembly places its terms through the matrix's index map and offset, so both must be
      // those of this set before sliding mode is switched on.
      own->SetIndexMap(slide->CompactIndex());
      own->SetIndexOffset(slide->Offset());
      own->SetSlidingMode(true);
      assemble_sliding_magnetic_matrix(*slide->meshPotentials, materials, *own, factor);
      if (conductivities) {
        assemble_sliding_current_matrix(*slide->meshPotentials, *conductivities, *own,
                                        conductivityFactor);
      }
      // Sliding mode covers just the two assemblies above; left on, it would also govern whatever
      // is added to the matrix afterwards.
      own->SetSlidingMode(false);
      // At most one set uses slide unknowns on a domain (own_slide_rows).
      if (supplyLoads && sources && sources->circuit && used > 0) {
        // The assignment below replaces the whole list, so loads from a second set would wipe out
        // those of the first.
        VX_CHECK(supplyLoads->empty());
        *supplyLoads = sources->circuit->SlideLoads(*slide->meshPotentials,
                                                    slide->CompactIndex()->Array(), used);
      }
    }
    // Runs for every set, also on a process without a matrix, and comes last because the assembly
    // and the supply loads read the links.
    set.potentials->UpdateStep();
  }
}

std::vector<VX_SystemPotentials*> sliding_set_potentials() {
  std::vector<VX_SystemPotentials*> list;
  if (!sliding_motion_data) return list;
  // The sets keep ownership; the list holds plain pointers that are good only as long as the sets
  // exist.
  for (SlidingMeshSet& set : sliding_motion_data->sets) list.push_back(set.potentials.get());
  return list;
}

void write_sliding_potentials(VX_BinaryFile* file) {
  if (!sliding_motion_data) return;
  for (SlidingMeshSet& set : sliding_motion_data->sets) set.potentials->WriteSlide(file);
}

void read_sliding_potentials(VX_BinaryFile* file) {
  if (!sliding_motion_data) return;
  // Nothing written here tells one set from another, so reading relies on the same sets in the
  // same order as write_sliding_potentials.
  for (SlidingMeshSet& set : sliding_motion_data->sets) set.potentials->ReadSlide(file);
}

void update_sliding_step() {
  if (!sliding_motion_data) return;
  for (SlidingMeshSet& set : sliding_motion_data->sets) set.potentials->UpdateStep();
}

namespace {

// The number of slide variables of a set on the own domain (0 without sliding nodes).
int slide_variable_count(const SlidingMeshSet& set) {
  const VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
  if (!slide || !slide->HasSlidingNodes()) return 0;
  return slide->extrusion->variableTable->count;
}

// The number of slide unknowns the set's current links use on the own domain.
int used_slide_count(const SlidingMeshSet& set) {
  const VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
  if (!slide || !slide->HasSlidingNodes()) return 0;
  return slide->extrusion->variableTable->usedPositions->Count();
}

}  // namespace

void write_sliding_solution(VX_BinaryFile* file, const VX_Vector<double>& x) {
  VX_CHECK(sliding_motion_data != nullptr);
  const auto* vectors = dynamic_cast<const VX_DomainVectors<double>*>(&x);
  VX_CHECK(vectors != nullptr);
  // Written even by a process without a domain vector, whose record then ends here.
  file->WriteInt(vectors->NumDomains());
  const VX_BlockVector<double>* own = vectors->GetDomainVector(process_rank);
  if (!own) return;
  // The slide blocks are the last ones, one per set that uses slide unknowns.
  int slideBlocks = 0;
  int stored = 0;
  for (const SlidingMeshSet& set : sliding_motion_data->sets) {
    if (slide_variable_count(set) == 0) continue;
    ++stored;
    // The vector has a block only for sets with used unknowns, the record one for every set with
    // variables. With 5 blocks in the vector and two such sets, one of them used, 4 field blocks
    // remain and the record holds 6.
    if (used_slide_count(set) > 0) ++slideBlocks;
  }
  const int fieldBlocks = own->NumBlocks() - slideBlocks;
  VX_CHECK(fieldBlocks >= 0);
  file->WriteInt(fieldBlocks + stored);
  for (int b = 0; b < fieldBlocks; ++b) own->GetBlock(b)->Write(*file);
  int block = fieldBlocks;
  for (const SlidingMeshSet& set : sliding_motion_data->sets) {
    const int count = slide_variable_count(set);
    if (count == 0) continue;
    VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
    VX_DenseVector<double> values(count);
    values.Zero();
    if (used_slide_count(set) > 0) {
      // The block index advances only for used sets, matching the count above; otherwise a later
      // set would read its neighbour's values.
      const VX_Vector<double>* used = own->GetBlock(block++);
      VX_CHECK(used && used->GetDimension() == used_slide_count(set));
      const double* u = used->GetData();
      const VX_SimpleArray<int>& compact = *slide->CompactIndex();
      VX_CHECK(compact.Count() >= count);
      for (int p = 0; p < count; ++p) {
        // A negative compact index marks a variable without an unknown, which keeps its 0: indices
        // -1, 0, -1, 1 with u = 7, 9 give 0, 7, 0, 9.
        if (compact[p] >= 0) values.GetData()[p] = u[compact[p]];
      }
    }
    values.Write(*file);
  }
}

void set_stored_slide_layout(VX_GlobalPotentials* potentials) {
  if (!sliding_motion_data) return;
  VX_CHECK(potentials != nullptr);
  potentials->DropSlidingProfiles();
  VX_BlockVectorProfile* own =
      potentials->domainVectorProfile ? potentials->domainVectorProfile->OwnProfile() : nullptr;
  if (!own) return;
  for (const SlidingMeshSet& set : sliding_motion_data->sets) {
    // Sized by all variables and appended in set order, used or not, to match the blocks
    // write_sliding_solution stores.
    if (const int count = slide_variable_count(set)) own->AppendBlock(count);
  }
}

void add_sliding_loads(const VX_FieldSources& sources, double time, VX_Vector<double>& load,
                       bool transient) {
  if (!sliding_motion_data || !system_blocks || system_blocks->sliding < 0) return;
  auto* vectors = dynamic_cast<VX_DomainVectors<double>*>(&load);
  VX_CHECK(vectors != nullptr);
  VX_BlockVector<double>* own = vectors->GetDomainVector(process_rank);
  for (SlidingMeshSet& set : sliding_motion_data->sets) {
    VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
    if (!own || !slide || !slide->HasSlidingNodes()) continue;
    const int used = slide->extrusion->variableTable->usedPositions->Count();
    if (used == 0) continue;
    // The same block serves whichever set gets here, which works because at most one set uses
    // slide unknowns on a domain; the check compares its size with that set's count.
    VX_Vector<double>* block = own->GetBlock(system_blocks->sliding);
    VX_CHECK(block && block->GetDimension() == used);
    add_sliding_source_loads(sources, time, *slide->meshPotentials, slide->CompactIndex()->Array(),
                             block->GetData(), transient);
  }
}
