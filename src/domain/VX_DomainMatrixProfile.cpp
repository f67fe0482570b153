/*
 * Keeps the sparsity pattern of a matrix split by domain, with a slot for each domain but a
 * profile set only in the slot whose index is this process's rank. The pattern can be printed,
 * written to a binary record, read back or skipped, and its interface couplings completed by
 * exchange with other domains. Write, Read and Skip share one record order, so a change to one
 * must be made in the others. Build and PrintStatistics communicate, so a process without a domain
 * must still call them.
 */
#include "domain/VX_DomainMatrixProfile.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Records.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "domain/VX_InterfaceCoupling.h"
#include "matrix/sparse/VX_ProfileExchange.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"

VX_DomainMatrixProfile::VX_DomainMatrixProfile(int numDomains) { Reset(numDomains); }

// Clearing before resizing deletes the profiles held so far; a resize alone would keep those in
// the surviving slots. A negative count becomes an empty table.
void VX_DomainMatrixProfile::Reset(int n) {
  numDomains = n > 0 ? n : 0;
  blockProfiles.clear();
  blockProfiles.resize(static_cast<size_t>(numDomains));
}

// The rank can lie outside the table: with 4 domains, rank 5 owns none. Callers test this before
// indexing by rank, since the slot access has no bounds check.
bool VX_DomainMatrixProfile::HasOwnDomain() const { return process_rank >= 0 && process_rank < numDomains; }

void VX_DomainMatrixProfile::SetOwn(VX_MatrixProfile* profile) {
  VX_CHECK(HasOwnDomain());
  blockProfiles[static_cast<size_t>(process_rank)].reset(profile);
}

void VX_DomainMatrixProfile::Print(VX_TextFile* file) const {
  FILE* stream = file->Stream();
  VX_CHECK(stream);
  std::fprintf(stream, "\n VX_DomainMatrixProfile numDomains = %d\n", numDomains);
  std::fflush(stream);
  for (int d = 0; d < numDomains; ++d) {
    const VX_MatrixProfile* p = GetDomainProfile(d);
    if (!p) continue;
    std::fprintf(stream, "  Domain %d\n", d);
    std::fflush(stream);
    if (const auto* block = dynamic_cast<const VX_BlockMatrixProfile*>(p)) {
      block->Print(file);
    } else {
      p->PrintRows(file);
    }
  }
}

// Null has several causes: no domain for this rank, an empty slot, or a held profile of another
// type.
VX_BlockSymmetricMatrixProfile* VX_DomainSymmetricMatrixProfile::OwnProfile() const {
  if (!HasOwnDomain()) return nullptr;
  return dynamic_cast<VX_BlockSymmetricMatrixProfile*>(GetDomainProfile(process_rank));
}

void VX_DomainSymmetricMatrixProfile::Write(VX_BinaryFile& file) const {
  file.WriteInt(numDomains);
  if (!HasOwnDomain()) return;
  const VX_BlockSymmetricMatrixProfile* own = OwnProfile();
  file.WriteInt(own ? 1 : 0);
  if (own) own->Write(&file);
}

namespace {

[[noreturn]] void refuse(const VX_BinaryFile& file, const char* what, int stored, int expected) {
  stop_runf(1, StopLog::errors,
            "*** The domain matrix profile in file %s does not fit this run: %s %d, expected %d ***\n",
            file.Name().c_str(), what, stored, expected);
}

}  // namespace

void VX_DomainSymmetricMatrixProfile::Read(VX_BinaryFile& file) {
  const int stored = file.ReadInt();
  // An object built with 4 domains refuses a record of 8, while an empty one takes its size from
  // the record.
  if (numDomains > 0 && stored != numDomains) refuse(file, "domain count", stored, numDomains);
  if (stored < 1) refuse(file, "domain count", stored, 1);
  Reset(stored);
  // A process without a domain wrote only the domain count.
  if (!HasOwnDomain()) return;
  const int hasProfile = file.ReadInt();
  if (hasProfile != 0 && hasProfile != 1) refuse(file, "profile flag", hasProfile, 1);
  if (hasProfile == 1) {
    auto* own = new VX_BlockSymmetricMatrixProfile();
    // The table takes ownership before the record is read, and the pointer stays valid for the
    // call that fills it.
    SetOwnProfile(own);
    own->Read(&file);
  }
}

void VX_DomainSymmetricMatrixProfile::Skip(VX_BinaryFile& file) {
  const int stored = file.ReadInt();
  if (stored != numDomains) refuse(file, "domain count", stored, numDomains);
  if (!HasOwnDomain()) return;
  // The flag is compared with the profile in memory because that profile's own Skip has to move
  // past the data that follows.
  const int hasProfile = file.ReadInt();
  const int expected = OwnProfile() ? 1 : 0;
  if (hasProfile != expected) refuse(file, "own domain profile flag", hasProfile, expected);
  if (hasProfile == 1) OwnProfile()->Skip(&file);
}

void VX_DomainSymmetricMatrixProfile::PrintStatistics(VX_TextFile* file, const char* title) const {
  FILE* stream = file->Stream();
  VX_CHECK(stream);
  std::fprintf(stream, "               *****************  %s    ***************** \n", title);
  std::fprintf(stream, "                    Domain   Number of unknowns       non_zero elements\n");
  int sum = 0;
  if (const VX_BlockSymmetricMatrixProfile* own = OwnProfile()) {
    auto* blocks = const_cast<VX_BlockSymmetricMatrixProfile*>(own);
    const unsigned long long* heads = own->RowHeadData();
    const unsigned int* cols = own->ColumnData();
    for (int i = 0; i < own->NumBlocks(); ++i) {
      for (unsigned long long p = heads[i]; p < heads[i + 1]; ++p) {
        const VX_MatrixProfile* block = blocks->GetBlockProfile(static_cast<int>(p));
        if (!block) continue;
        const int values = static_cast<int>(block->NumEntries());
        std::fprintf(stream, "                     %d (%d,%d)    %9d          %9d\n", process_rank, i,
                     static_cast<int>(cols[p]), block->GetDimension(), values);
        sum += values;
      }
    }
  }
  // Stays outside the test for an own profile, so that a process with nothing to print still joins
  // the sum with 0.
  const int total = global_sum(sum);
  std::fprintf(stream, "                          total                      %9d\n", total);
  for (int k = 0; k < 97; ++k) std::fputc('*', stream);
  std::fprintf(stream, "\n\n\n");
  std::fflush(stream);
}

namespace {

// The own list of `profile` towards domain `to`, or null.
const VX_PutGetIndices<SIGNED_INDEX>* list_towards(const VX_BlockPutGetProfile* profile, int to) {
  if (!profile || to < 0) return nullptr;
  const auto& lists = profile->GetLists(process_rank);
  for (int k = 0; k < lists.Count(); ++k) {
    if (lists[k] && lists[k]->toDomain == to) return lists[k];
  }
  return nullptr;
}

// One direction of a stage: sends the own block and the list for `to`, receives the
// partner's block and list from `from` and merges them into the own block.
void exchange_and_merge(VX_MatrixProfile* block, const VX_BlockPutGetProfile* v, int to, int from) {
  // Without a list towards the partner neither block nor list is sent, but both exchange calls are
  // still made so that the partner's calls are matched.
  const VX_PutGetIndices<SIGNED_INDEX>* sendList = list_towards(v, to);
  VX_SymmetricMatrixProfile received;
  VX_PutGetIndices<SIGNED_INDEX> receivedList;
  exchangeMatrixProfile(sendList ? block : nullptr, to, &received, from);
  exchangeArray<SIGNED_INDEX>(sendList, to, &receivedList, from);
  // The early return comes after both exchanges, so having nothing to merge never leaves a partner
  // waiting.
  if (from < 0 || !v || receivedList.Count() == 0) return;
  const VX_PutGetIndices<SIGNED_INDEX>* ownList = list_towards(v, from);
  if (ownList && block) merge_interface_couplings(*block, received, receivedList, *ownList);
}

}  // namespace

void VX_DomainSymmetricMatrixProfile::Build(int rowBlockNo, int columnBlockNo,
                                            const VX_VectorPutGetProfiles* vectorProfiles) {
  const VX_BlockPutGetProfile* v = nullptr;
  // The first profile with this row block number is used; without a match v stays null and every
  // merge is skipped.
  for (int k = 0; vectorProfiles && k < vectorProfiles->Count(); ++k) {
    const VX_BlockPutGetProfile* p = (*vectorProfiles)[k];
    if (p && p->RowBlockNo() == rowBlockNo) {
      v = p;
      break;
    }
  }
  // A process without a domain takes part in every stage without partners.
  VX_BlockSymmetricMatrixProfile* own = OwnProfile();
  VX_MatrixProfile* block = own ? own->GetBlock(rowBlockNo, columnBlockNo) : nullptr;
  // With 5 domains this runs stages 1 and 2, four exchanges in all, one for each other domain; a
  // single domain runs none.
  for (int i = 1; i <= numDomains / 2; ++i) {
    const VX_StagePartners p = stage_partners(numDomains, process_rank, i);
    exchange_and_merge(block, v, p.destination, p.source);
    // Sends the block as the first direction left it, including couplings just merged, so the two
    // calls are not interchangeable.
    exchange_and_merge(block, v, p.source, p.destination);
  }
}
