/*
 * Keeps the lists that say which index lists of which blocks take part in the exchange between
 * domains, and joins the lists of a field source to those of the global system. Ownership moves by
 * pointer: an object leaves its old list by having its slot set to null, then is appended to the
 * new one, so the loops here pass over null slots. A source's blocks are renumbered by a block
 * offset during the move, and append_source_blocks puts the matching block sizes at the end of the
 * global profile.
 */
#include "domain/VX_DomainPutGetProfiles.h"

#include <algorithm>
#include <cstdio>
#include <utility>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "matrix/block/VX_DomainVectorProfile.h"

bool VX_DomainPutGetProfiles::AddProfile(VX_BlockPutGetProfile* profile) {
  if (!profile || !profile->HasLists()) return false;
  Append(profile);
  return true;
}

// The count stays as it is, so the positions of the other profiles hold and a caller may release
// entries while it loops over the list.
VX_BlockPutGetProfile* VX_DomainPutGetProfiles::Release(int k) {
  VX_CHECK(k >= 0 && k < Count());
  VX_BlockPutGetProfile* profile = (*this)[k];
  (*this)[k] = nullptr;
  return profile;
}

void VX_VectorPutGetProfiles::Print(VX_TextFile* file) const {
  FILE* stream = file->Stream();
  for (int k = 0; k < Count(); ++k) {
    if ((*this)[k]) (*this)[k]->Print(file);
  }
  if (dependences) {
    for (int k = 0; k < dependences->Count(); ++k) {
      const VX_VariableDependence* dependence = (*dependences)[k];
      if (!dependence) continue;
      std::fprintf(stream, " VX_VariableDependence  Block %d\n", dependence->Block());
      if (process_rank < 0 || process_rank >= dependence->NumDomains()) continue;
      std::fprintf(stream, "  Domain %d\n", process_rank);
      if (const VX_DomainIndex* flags = dependence->GetDomainIndex(process_rank)) {
        for (int i = 0; i < flags->count; ++i) std::fprintf(stream, "  %d     %d\n", i, flags->flags[i]);
      }
    }
  }
  std::fflush(stream);
}

void VX_VectorPutGetProfiles::AddVariableDependence(VX_VariableDependence* dependence) {
  if (!dependences) dependences = std::make_unique<VX_VariableDependences>();
  dependences->Append(dependence);
}

// Sorts pairs of index and position, so equal indices stand together with the earliest position
// first, and marks the others in each run. For indices 5, 3, 5, 3, 7 the positions 2 and 3 are
// marked and 5, 3, 7 remain.
void remove_duplicate_indices(VX_PutGetIndices<SIGNED_INDEX>& list) {
  const int n = list.Count();
  if (n < 2) return;
  std::vector<std::pair<int32_t, int>> byIndex(static_cast<size_t>(n));
  for (int k = 0; k < n; ++k) byIndex[static_cast<size_t>(k)] = {list[k].index, k};
  std::sort(byIndex.begin(), byIndex.end());
  std::vector<char> repeated(static_cast<size_t>(n), 0);
  for (size_t k = 1; k < byIndex.size(); ++k) {
    if (byIndex[k].first == byIndex[k - 1].first) repeated[static_cast<size_t>(byIndex[k].second)] = 1;
  }
  // Compacts in place: kept never exceeds k, so no element is overwritten before it has been read.
  int kept = 0;
  for (int k = 0; k < n; ++k) {
    if (!repeated[static_cast<size_t>(k)]) list[kept++] = list[k];
  }
  list.SetCount(kept);
}

void VX_VectorPutGetProfiles::RemoveDuplicatePutGetIndices() {
  for (int p = 0; p < Count(); ++p) {
    VX_BlockPutGetProfile* profile = (*this)[p];
    if (!profile) continue;
    for (int d = 0; d < profile->NumDomains(); ++d) {
      VX_BlockPutGetProfile::IndexLists& lists = profile->GetLists(d);
      for (int k = 0; k < lists.Count(); ++k) {
        if (lists[k]) remove_duplicate_indices(*lists[k]);
      }
    }
  }
}

namespace {

// Moves the profiles that hold lists from source to target after shifting every
// source profile's row block.
void move_shifted_profiles(int blockOffset, VX_DomainPutGetProfiles& source,
                           VX_DomainPutGetProfiles& target) {
  for (int k = 0; k < source.Count(); ++k) {
    VX_BlockPutGetProfile* profile = source[k];
    if (!profile) continue;
    // The shift comes before the test for lists, so a profile that stays in the source has moved
    // too, and a second call on the same source would move it again.
    profile->SetRowBlockNo(profile->RowBlockNo() + blockOffset);
    if (profile->HasLists()) target.Append(source.Release(k));
  }
}

}  // namespace

void VX_VectorPutGetProfiles::AddSourceProfiles(int blockOffset, VX_VectorPutGetProfiles& source) {
  move_shifted_profiles(blockOffset, source, *this);
  if (!source.dependences) return;
  VX_VariableDependences& from = *source.dependences;
  for (int k = 0; k < from.Count(); ++k) {
    VX_VariableDependence* dependence = from[k];
    if (!dependence) continue;
    from[k] = nullptr;
    dependence->SetBlock(dependence->Block() + blockOffset);
    AddVariableDependence(dependence);
  }
  // Every slot is null by now, so shortening the list loses no dependence.
  from.SetCount(0);
}

void VX_MatrixPutGetProfiles::Print(VX_TextFile* file) const {
  for (int k = 0; k < Count(); ++k) {
    if ((*this)[k]) (*this)[k]->Print(file);
  }
}

void VX_MatrixPutGetProfiles::AddSourceProfiles(int blockOffset, VX_MatrixPutGetProfiles& source) {
  move_shifted_profiles(blockOffset, source, *this);
}

void append_source_blocks(VX_DomainVectorProfile& global, const VX_DomainVectorProfile& source) {
  // A process without a domain has neither profile.
  const VX_BlockVectorProfile* added = source.OwnProfile();
  if (!added) return;
  VX_BlockVectorProfile* own = global.OwnProfile();
  VX_CHECK(own);
  // Source block b lands at b plus the former number of global blocks: sizes 10, 4 followed by 3,
  // 2 give 10, 4, 3, 2, and source block 0 becomes block 2.
  for (int b = 0; b < added->NumBlocks(); ++b) own->AppendBlock(added->BlockSize(b));
}
