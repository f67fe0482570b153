/*
 * Keeps the slide unknowns of each sliding boundary as a block system of their own and rebuilds
 * their numbering and profiles when the slide changes. create_sliding_sets makes the sets;
 * UpdateProfiles then leads from the links through the vector profile and put/get lists to the
 * slide block row. The sets share one block number through system_blocks and hang in the global
 * sliding_motion_data, which own_slide_rows reads. A process may hold no slide potentials and must
 * still enter the collective calls, so null tests guard the work on the own domain but not those
 * calls.
 */
#include "boundary/sliding/VX_SlidingSets.h"

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_UnknownValues.h"

std::unique_ptr<SlidingMotionData> sliding_motion_data;

VX_SlidingSetPotentials::VX_SlidingSetPotentials(VX_SlidingBoundary* boundary,
                                                 VX_MeshSetPotentials* runPotentials,
                                                 int sourceUnknowns)
    : VX_MeshSetPotentials(runPotentials->meshSet, nullptr),
      boundary(boundary),
      runPotentials(runPotentials),
      sourceUnknowns(sourceUnknowns) {
  VX_CHECK(boundary != nullptr);
  AssignBlockNumber();
  // Collective, so it stands outside the domain test below; it comes before the slide unknowns are
  // created because it settles which end rings take them.
  boundary->AgreeEndRings();
  if (process_rank >= 0 && process_rank < numDomains && boundary->extrusion) {
    auto own = CreateMeshPotentials(meshSet->OwnMesh());
    own->CreatePotentials();
    meshPotentials[static_cast<size_t>(process_rank)] = std::move(own);
  }
}

void VX_SlidingSetPotentials::AssignBlockNumber() {
  if (!system_blocks) system_blocks = std::make_unique<SystemBlocks>();
  // A negative number means not yet taken. With next = 2 the first set gets block 2 and leaves
  // next = 3; a second set finds 2 and keeps it.
  if (system_blocks->sliding < 0) system_blocks->sliding = system_blocks->next++;
  rowBlockNo = 0;
  columnBlockNo = system_blocks->sliding;
}

std::unique_ptr<VX_MeshPotentials> VX_SlidingSetPotentials::CreateMeshPotentials(VX_Mesh*) {
  return std::make_unique<VX_SlidingMeshPotentials>(
      boundary->extrusion.get(), runPotentials->OwnMeshPotentials(), sourceUnknowns);
}

int VX_SlidingSetPotentials::ConnectDomains(VX_MeshSet*) {
  boundary->MakeEdgePutGetProfile(*CreateBlockVectorPutGetProfile());
  return 0;
}

VX_SlidingMeshPotentials* VX_SlidingSetPotentials::OwnSlidePotentials() const {
  return static_cast<VX_SlidingMeshPotentials*>(OwnMeshPotentials());
}

int VX_SlidingSetPotentials::ShiftConnections(const SlideShiftOf& shiftOf) {
  VX_SlidingMeshPotentials* own = OwnSlidePotentials();
  return own ? own->ShiftConnections(shiftOf) : 0;
}

void VX_SlidingSetPotentials::UpdateProfiles(const SlideShiftOf& shiftOf) {
  ShiftConnections(shiftOf);
  UpdateVectorProfile();
  slideLists = CreateBlockVectorPutGetProfile();
  MergePutGetProfiles();
  GetMatrixProfile();
}

void VX_SlidingSetPotentials::UpdateVectorProfile() {
  // The profiles of the previous slide go first. slideLists is a bare pointer into the put/get
  // profiles reset here, so it is cleared with them and cannot dangle.
  domainVectorProfile = std::make_shared<VX_DomainVectorProfile>(numDomains);
  vectorPutGetProfiles.reset();
  matrixPutGetProfiles.reset();
  putGetProfile.reset();
  slideLists = nullptr;
  if (VX_SlidingMeshPotentials* own = OwnSlidePotentials()) {
    own->UpdateVectorProfile();
    if (own->VectorProfile()) {
      domainVectorProfile->SetOwnProfile(new VX_BlockVectorProfile(*own->VectorProfile()));
    }
  }
  // Outside the test for own potentials: a domain without used slide unknowns must still take part
  // in the exchange.
  ConnectDomains(meshSet);
}

namespace {

// The own entry of the sliding set's domain matrix profile is the slide block row, not
// a symmetric block profile.
class SlidingDomainMatrixProfile : public VX_DomainSymmetricMatrixProfile {
 public:
  using VX_DomainMatrixProfile::SetOwn;
  using VX_DomainSymmetricMatrixProfile::VX_DomainSymmetricMatrixProfile;
};

}  // namespace

VX_DomainSymmetricMatrixProfile* VX_SlidingSetPotentials::GetMatrixProfile() {
  auto profile = std::make_shared<SlidingDomainMatrixProfile>(numDomains);
  if (VX_SlidingMeshPotentials* own = OwnSlidePotentials()) {
    VX_MeshPotentials* field = runPotentials->OwnMeshPotentials();
    VX_CHECK(field && field->VectorProfile());
    // The slide block sits at the run's sliding block: between the ordinary blocks and
    // it the field-source block holds the source unknowns, any other block stays empty.
    VX_BlockVectorProfile blocks(*field->VectorProfile());
    int sources = own->SourceUnknowns();
    // Pads up to the sliding block. With one field block, columnBlockNo = 3 and 5 sources, block 1
    // gets 5 unknowns and block 2 gets none.
    while (blocks.NumBlocks() < columnBlockNo) {
      blocks.AppendBlock(sources);
      sources = 0;
    }
    // Fails when the field profile already reached the sliding block, so that no block was left to
    // take the source unknowns.
    VX_CHECK(sources == 0);
    if (std::unique_ptr<VX_BoundaryBlockMatrixProfile> row = own->MakeSlideMatrixProfile(blocks)) {
      profile->SetOwn(row.release());
    }
    // Has to follow the making of the row, because the release sets the slide indices to -1.
    own->ReleaseSlidePotentials();
  }
  domainMatrixProfile = profile;
  // Null until UpdateProfiles has fetched the lists, so a call straight after UpdateVectorProfile
  // skips this step.
  if (slideLists) MakeVariableDependence(slideLists, rowBlockNo);
  return domainMatrixProfile.get();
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

void create_sliding_sets(VX_MeshSetPotentials* runPotentials, int sourceUnknowns) {
  VX_CHECK(runPotentials != nullptr && sliding_boundary_list != nullptr);
  sliding_motion_data = std::make_unique<SlidingMotionData>();
  int number = 0;
  // Every process must walk the boundaries in the same order, as each constructor below is
  // collective. Numbers start at 1.
  for (auto& boundary : sliding_boundary_list->items) {
    SlidingMeshSet set;
    set.number = ++number;
    set.boundary = boundary.get();
    set.potentials =
        std::make_unique<VX_SlidingSetPotentials>(boundary.get(), runPotentials, sourceUnknowns);
    sliding_motion_data->sets.push_back(std::move(set));
  }
}

void release_sliding_sets() {
  // The sets hold plain pointers to the boundaries, so they are released first.
  sliding_motion_data.reset();
  sliding_boundary_list.reset();
}

bool own_slide_rows(VX_SlideRows& rows) {
  if (!sliding_motion_data) return false;
  bool found = false;
  for (const SlidingMeshSet& set : sliding_motion_data->sets) {
    const VX_SlidingMeshPotentials* slide = set.potentials->OwnSlidePotentials();
    if (!slide || !slide->HasSlidingNodes()) continue;
    if (slide->extrusion->variableTable->usedPositions->Count() == 0) continue;
    // A second set with used slide unknowns would overwrite the rows of the first. When no set
    // qualifies, rows is left untouched.
    VX_CHECK(!found);
    found = true;
    rows.compactIndex = slide->CompactIndex();
    rows.offset = slide->Offset();
  }
  return found;
}
