/*
 * Joins the unknowns of the mesh set, the field sources and the sliding sets into one vector
 * profile, one matrix profile and the put/get lists that go with them. The constructor builds the
 * mesh set part first, adopts its profiles and appends the source blocks; sliding blocks can be
 * added later and dropped again. The adopted profiles are shared with the mesh set potentials, not
 * copied, so an appended block shows up there too. The free functions at the end serve callers
 * that hold only a pointer to the potentials.
 */
#include "domain/VX_GlobalPotentials.h"

#include <cstdio>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "mesh/core/VX_MeshSet.h"

namespace {

// Flushing each line keeps the last step reached visible even if the job stops right after it.
void trace(const char* line) {
  if (!check_stream) return;
  std::fputs(line, check_stream);
  std::fflush(check_stream);
}

}  // namespace

VX_GlobalPotentials::VX_GlobalPotentials(VX_MeshSet* set, VX_SystemSources* sources,
                                         VX_MeshSetPotentials::MeshPotentialsMaker maker,
                                         int printPotentials, const VX_DomainExchanges* exchanges,
                                         const VX_PotentialSettings* potential)
    : meshSet(set) {
  // The block numbers are global and must exist before the merges below read the field source
  // block from them.
  if (!system_blocks) system_blocks = std::make_unique<SystemBlocks>();
  meshSetPotentials = std::make_unique<VX_MeshSetPotentials>(meshSet, maker, exchanges, potential);
  // The mesh set only borrows this pointer; ownership stays here, and the destructor takes the
  // pointer back.
  meshSet->meshSetPotentials = meshSetPotentials.get();
  meshSetPotentials->Create();
  meshSetPotentials->MergePutGetProfiles();
  meshSetPotentials->GetMatrixProfile();
  trace("meshSetPotentials->GetMatrixProfile()\n");
  // The sources work on the mesh set potentials, so this must come after their profiles are
  // complete. The trace lines appear with or without sources.
  if (sources) sources->MakeLoadVectors(meshSetPotentials.get());
  trace("field_sources->MakeLoadVectors(meshSetPotentials)\n");
  if (sources) sourcePotentials = sources->Potentials();
  trace("field_sources->Potentials()\n");

  // Both merges are needed even without sources: a null part still makes them adopt the profiles
  // of the mesh set, which the code below dereferences.
  MergeVectorProfiles(system_blocks->fieldSources, sourcePotentials.get());
  MergeMatrixProfiles(system_blocks->fieldSources, sourcePotentials.get());

  // Writing waits until after the merges so that the file describes the matrix including the
  // source blocks.
  if (ffile_system_matrices) {
    ffile_system_matrices->Open("w");
    domainMatrixProfile->Write(*ffile_system_matrices);
  }
  if (printPotentials != 0 && ffile_print_out) {
    meshSetPotentials->Print(ffile_print_out);
    if (sources) sources->PrintInterfacePotentials(ffile_print_out);
  }
  domainMatrixProfile->PrintStatistics(ffile_print_out, "System matrix");
}

VX_GlobalPotentials::~VX_GlobalPotentials() {
  vectorPutGetProfiles.reset();
  // The pointer is cleared only if it still refers to the potentials owned here, so one that was
  // set later by another owner survives. The comparison has to come before the reset that follows.
  if (meshSet && meshSet->meshSetPotentials == meshSetPotentials.get()) {
    meshSet->meshSetPotentials = nullptr;
  }
  meshSetPotentials.reset();
  sourcePotentials.reset();
  matrixPutGetProfiles.reset();
}

// The first call adopts the vector profile and lists of the mesh set; later calls find the profile
// present and only append. A part without a vector profile adds nothing, not even its lists.
void VX_GlobalPotentials::MergeVectorProfiles(int block, VX_SystemPotentials* part) {
  if (!domainVectorProfile) {
    domainVectorProfile = meshSetPotentials->domainVectorProfile;
    vectorPutGetProfiles = meshSetPotentials->vectorPutGetProfiles;
  }
  if (part && part->domainVectorProfile) {
    AddVectorProfile(block, part->domainVectorProfile.get(), part->vectorPutGetProfiles.get());
  }
}

void VX_GlobalPotentials::MergeMatrixProfiles(int block, VX_SystemPotentials* part) {
  if (!domainMatrixProfile) {
    domainMatrixProfile = meshSetPotentials->domainMatrixProfile;
    matrixPutGetProfiles = meshSetPotentials->matrixPutGetProfiles;
  }
  if (part && part->domainMatrixProfile) {
    AddMatrixProfile(block, part->domainMatrixProfile.get(), part->matrixPutGetProfiles.get());
  }
}

void VX_GlobalPotentials::AddSlidingProfiles(const std::vector<VX_SystemPotentials*>& slidingSets) {
  VX_CHECK(system_blocks);
  const int block = system_blocks->sliding;
  // The copy is taken once, before the first sliding block is appended, and later calls keep it.
  // DropSlidingProfiles returns to exactly this state.
  if (!blocksWithoutSlide && domainVectorProfile && domainVectorProfile->OwnProfile()) {
    blocksWithoutSlide =
        std::make_unique<VX_BlockVectorProfile>(*domainVectorProfile->OwnProfile());
  }
  for (VX_SystemPotentials* set : slidingSets) {
    // A negative number means that no sliding block was assigned, which is acceptable only while
    // no set brings profiles.
    if (set && (set->domainVectorProfile || set->domainMatrixProfile)) VX_CHECK(block >= 0);
    MergeVectorProfiles(block, set);
    MergeMatrixProfiles(block, set);
  }
  // With a single domain no slide unknown is shared, so there is nothing to sum.
  if (block >= 0 && domainMatrixProfile && domainMatrixProfile->NumDomains() > 1) {
    ShareSlidingBlock(block);
  }
}

namespace {

// Deletes the entries of list that belong to the block (in), keeping the order of the
// others.
template <class List, class In>
void delete_entries(List& list, In in) {
  // Each slot is cleared before its entry is deleted or moved forward, so no pointer is left in
  // the tail when the count shrinks. From A, S, B with S in the block, A stays in slot 0, B moves
  // to slot 1 and the count becomes 2. Null entries vanish as well.
  int kept = 0;
  for (int k = 0; k < list.Count(); ++k) {
    auto* entry = list[k];
    list[k] = nullptr;
    if (entry && in(*entry)) {
      delete entry;
    } else if (entry) {
      list[kept++] = entry;
    }
  }
  list.SetCount(kept);
}

}  // namespace

// Anything that still points to the deleted put/get or owner flag entries must not be used after
// this call.
void VX_GlobalPotentials::DropSlidingProfiles() {
  VX_CHECK(system_blocks);
  const int block = system_blocks->sliding;
  if (block < 0) return;
  if (blocksWithoutSlide && domainVectorProfile && domainVectorProfile->OwnProfile()) {
    // The vector profile is given a fresh copy, so the saved one remains for the next round of
    // adding and dropping.
    domainVectorProfile->SetOwnProfile(new VX_BlockVectorProfile(*blocksWithoutSlide));
  }
  // Couplings count too: if the sliding block is 2, the entries (2,0) and (2,2) go, while (1,0)
  // stays.
  const auto ofBlock = [block](const VX_BlockPutGetProfile& p) {
    return p.RowBlockNo() == block || p.ColumnBlockNo() == block;
  };
  if (vectorPutGetProfiles) {
    delete_entries(*vectorPutGetProfiles, ofBlock);
    // The owner flags must go with the block, or a reduction could apply them to a block that
    // takes the same number later.
    if (VX_VariableDependences* flags = vectorPutGetProfiles->Dependences()) {
      delete_entries(*flags,
                     [block](const VX_VariableDependence& d) { return d.Block() == block; });
    }
  }
  if (matrixPutGetProfiles) delete_entries(*matrixPutGetProfiles, ofBlock);
}

void VX_GlobalPotentials::ShareSlidingBlock(int block) {
  // Every sharing domain stores the couplings of the shared slide unknowns that any of
  // them holds, so that the matrix put/gets can sum the slide block like the interface
  // block of the mesh set (the scaling and the preconditioner read the summed values).
  domainMatrixProfile->Build(block, block, vectorPutGetProfiles.get());
  // The loop has no break, so the last vector entry for the block is used. Entries of another kind
  // fail the cast and are passed over.
  const VX_BlockVectorPutGetProfile* lists = nullptr;
  for (int k = 0; vectorPutGetProfiles && k < vectorPutGetProfiles->Count(); ++k) {
    const auto* p = dynamic_cast<const VX_BlockVectorPutGetProfile*>((*vectorPutGetProfiles)[k]);
    if (p && p->RowBlockNo() == block) lists = p;
  }
  if (!lists) return;
  // This must follow Build above, because the exchange lists are set up against the own block
  // profile that Build has completed.
  auto profile = std::make_unique<VX_BlockMatrixPutGetProfile>(
      domainMatrixProfile->NumDomains(), block, block, domainMatrixProfile->OwnProfile(), lists);
  if (!profile->HasLists()) return;
  if (!matrixPutGetProfiles) matrixPutGetProfiles = std::make_shared<VX_MatrixPutGetProfiles>();
  // Ownership passes to the list only when AddProfile accepts the entry; otherwise the unique_ptr
  // deletes it.
  if (matrixPutGetProfiles->AddProfile(profile.get())) profile.release();
}

void VX_GlobalPotentials::AddVectorProfile(int block, const VX_DomainVectorProfile* profile,
                                           VX_VectorPutGetProfiles* lists) {
  // The profile of the mesh set must have been adopted first, since the part's blocks are appended
  // to it.
  VX_CHECK(domainVectorProfile);
  if (profile) append_source_blocks(*domainVectorProfile, *profile);
  if (!lists) return;
  if (!vectorPutGetProfiles) vectorPutGetProfiles = std::make_shared<VX_VectorPutGetProfiles>();
  if (!matrixPutGetProfiles) matrixPutGetProfiles = std::make_shared<VX_MatrixPutGetProfiles>();
  vectorPutGetProfiles->AddSourceProfiles(block, *lists);
}

void VX_GlobalPotentials::AddMatrixProfile(int block,
                                           const VX_DomainSymmetricMatrixProfile* profile,
                                           VX_MatrixPutGetProfiles* lists) {
  VX_CHECK(domainMatrixProfile);
  // A part's own entry may be a block row of another form than the symmetric one (the
  // circuit rows).
  VX_MatrixProfile* theirs =
      profile && profile->HasOwnDomain() ? profile->GetDomainProfile(process_rank) : nullptr;
  // A process without an own domain in the part appends no blocks but still takes over the put/get
  // lists below.
  if (theirs) {
    VX_BlockSymmetricMatrixProfile* own = domainMatrixProfile->OwnProfile();
    VX_CHECK(own);
    own->AppendProfile(theirs);
  }
  if (!lists) return;
  if (!matrixPutGetProfiles) matrixPutGetProfiles = std::make_shared<VX_MatrixPutGetProfiles>();
  matrixPutGetProfiles->AddSourceProfiles(block, *lists);
}

// Both shared references have to go, since either one would keep the profile in memory. Afterwards
// no part with a matrix profile can be merged, because AddMatrixProfile checks that one exists.
void VX_GlobalPotentials::ReleaseDomainMatrixProfile() {
  domainMatrixProfile.reset();
  meshSetPotentials->domainMatrixProfile.reset();
}

VX_MeshSetPotentials* global_mesh_set_potentials(VX_GlobalPotentials* potentials) {
  return potentials ? potentials->MeshSetPotentials() : nullptr;
}

// The result is borrowed and is null once the matrix profile has been released.
VX_DomainSymmetricMatrixProfile* global_domain_matrix_profile(VX_GlobalPotentials* potentials) {
  return potentials ? potentials->domainMatrixProfile.get() : nullptr;
}

void release_global_domain_matrix_profile(VX_GlobalPotentials* potentials) {
  if (potentials) potentials->ReleaseDomainMatrixProfile();
}

int mesh_set_unknown_count(VX_MeshSetPotentials* potentials) {
  VX_CHECK(potentials);
  return potentials->TotalUnknowns();
}

void delete_global_potentials(VX_GlobalPotentials* potentials) { delete potentials; }

// The first call creates the vector, which the holder of member then owns; later calls reuse it
// and do not look at potentials. It gets no put/gets, so accumulating it would only set the flag,
// but it does get the owner flags, so its norms count shared unknowns once.
void copy_to_domain_vector(VX_DomainVectors<double>*& member, const VX_DomainVectors<double>& v,
                           VX_MeshSetPotentials* potentials) {
  if (!member) {
    VX_CHECK(potentials && potentials->domainVectorProfile);
    VX_VectorPutGetProfiles* lists = potentials->vectorPutGetProfiles.get();
    member = new VX_DomainVectors<double>(potentials->domainVectorProfile.get(), nullptr,
                                          lists ? lists->Dependences() : nullptr);
  }
  member->CopyWithState(v);
}
