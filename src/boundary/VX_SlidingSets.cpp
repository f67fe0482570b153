/*
 * Sets up one set of slide potentials per sliding boundary and passes the step operations on to
 * the potentials of this process's own domain. Creation numbers the sets, assigns their matrix
 * block and builds the own domain's unknowns; shifting, reading, writing and step updates then go
 * through the own slide potentials and do nothing where there are none. The sets point into the
 * boundary list, so that list must exist before them and outlive them.
 */
#include "boundary/VX_SlidingSets.h"

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "boundary/VX_SlidingBoundary.h"
#include "mesh/core/VX_MeshSet.h"

std::unique_ptr<SlidingMotionData> sliding_motion_data;

VX_SlidingSetPotentials::VX_SlidingSetPotentials(VX_SlidingBoundary* boundary,
                                                 VX_MeshSetPotentials* runPotentials)
    : VX_MeshSetPotentials(runPotentials->meshSet, nullptr),
      boundary(boundary),
      runPotentials(runPotentials) {
  VX_CHECK(boundary != nullptr);
  AssignBlockNumber();
  // A process whose rank has no domain, or a boundary without an extrusion, gets no slide
  // potentials here.
  if (process_rank >= 0 && process_rank < numDomains && boundary->extrusion) {
    auto own = CreateMeshPotentials(meshSet->OwnMesh());
    own->CreatePotentials();
    meshPotentials[static_cast<size_t>(process_rank)] = std::move(own);
  }
}

void VX_SlidingSetPotentials::AssignBlockNumber() {
  if (!system_blocks) system_blocks = std::make_unique<SystemBlocks>();
  // The first set takes the next free block and later sets reuse it: with next at 2, sliding
  // becomes 2 and next 3, and a second set leaves both unchanged.
  if (system_blocks->sliding < 0) system_blocks->sliding = system_blocks->next++;
  rowBlockNo = 0;
  columnBlockNo = system_blocks->sliding;
}

std::unique_ptr<VX_MeshPotentials> VX_SlidingSetPotentials::CreateMeshPotentials(VX_Mesh*) {
  return std::make_unique<VX_SlidingMeshPotentials>(boundary->extrusion.get(),
                                                    runPotentials->OwnMeshPotentials());
}

int VX_SlidingSetPotentials::ConnectDomains(VX_MeshSet*) {
  boundary->MakeEdgePutGetProfile(*CreateBlockVectorPutGetProfile());
  return 0;
}

VX_SlidingMeshPotentials* VX_SlidingSetPotentials::OwnSlidePotentials() const {
  // The cast relies on the own entry coming from CreateMeshPotentials, which makes this type.
  return static_cast<VX_SlidingMeshPotentials*>(OwnMeshPotentials());
}

int VX_SlidingSetPotentials::ShiftConnections(const SlideShiftOf& shiftOf) {
  VX_SlidingMeshPotentials* own = OwnSlidePotentials();
  return own ? own->ShiftConnections(shiftOf) : 0;
}

void VX_SlidingSetPotentials::WriteSlide(VX_BinaryFile* file) const {
  if (VX_SlidingMeshPotentials* own = OwnSlidePotentials()) own->Write(file);
}

void VX_SlidingSetPotentials::ReadSlide(VX_BinaryFile* file) {
  if (VX_SlidingMeshPotentials* own = OwnSlidePotentials()) own->Read(file);
}

void VX_SlidingSetPotentials::UpdateStep() {
  if (VX_SlidingMeshPotentials* own = OwnSlidePotentials()) own->UpdateStep();
}

void create_sliding_sets(VX_MeshSetPotentials* runPotentials) {
  VX_CHECK(runPotentials != nullptr && sliding_boundary_list != nullptr);
  sliding_motion_data = std::make_unique<SlidingMotionData>();
  int number = 0;
  for (auto& boundary : sliding_boundary_list->items) {
    SlidingMeshSet set;
    set.number = ++number;
    set.boundary = boundary.get();
    set.potentials = std::make_unique<VX_SlidingSetPotentials>(boundary.get(), runPotentials);
    sliding_motion_data->sets.push_back(std::move(set));
  }
}

void release_sliding_sets() {
  // The sets go first because they hold plain pointers to the boundaries and their extrusions,
  // which the list owns.
  sliding_motion_data.reset();
  sliding_boundary_list.reset();
}
