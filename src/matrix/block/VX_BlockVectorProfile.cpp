/*
 * Keeps each block's range as a pair of neighbouring entries in shifts and, in the sparse form,
 * one owned sparse profile per block in profiles, whose being null marks the full form. Building
 * and copying keep shifts one entry longer than numBlocks, and profiles, where present, exactly
 * numBlocks long, so a block number indexes both. Copies and merges clone per-block profiles
 * instead of sharing them, so each object can delete its own freely.
 */
#include "matrix/block/VX_BlockVectorProfile.h"

#include <climits>
#include <cstdio>

#include "basic/VX_Check.h"
#include "io/VX_File.h"

// The leading 0 gives the first AppendBlock an offset to add to and makes the dimension of a
// profile without blocks 0.
VX_BlockVectorProfile::VX_BlockVectorProfile() { shifts.Append(0); }

VX_BlockVectorProfile::VX_BlockVectorProfile(const VX_BlockVectorProfile& blocks,
                                             const SORTED_INT_LIST& unknowns)
    : numBlocks(blocks.numBlocks), shifts(blocks.shifts),
      profiles(std::make_unique<BlockProfiles>()) {
  profiles->reserve(static_cast<size_t>(numBlocks));
  // The list is ascending, so one walk serves all blocks: each block starts where the
  // previous one stopped.
  const SORTED_INT_NODE* node = unknowns.head;
  while (node && node->value < 0) node = node->next;
  for (int b = 0; b < numBlocks; ++b) {
    const long long lo = shifts[b];
    const long long hi = shifts[b + 1];
    while (node && node->value < lo) node = node->next;
    int count = 0;
    // Counts ahead without moving node, because the sparse profile is constructed with its entry
    // count. With shifts {0, 5, 8} and unknowns 1, 4, 6, block 0 counts 2 and stores 1, 4; block 1
    // counts 1 and stores 6 - 5 = 1.
    for (const SORTED_INT_NODE* n = node; n && n->value < hi; n = n->next) ++count;
    auto profile = std::make_unique<VX_SparseVectorProfile>(static_cast<int>(hi - lo), count);
    for (; node && node->value < hi; node = node->next) {
      profile->Append(static_cast<unsigned int>(node->value - lo));
    }
    profiles->push_back(std::move(profile));
  }
}

VX_BlockVectorProfile::VX_BlockVectorProfile(const VX_BlockVectorProfile& other)
    : VX_VectorProfile(other) {
  CopyFrom(other);
}

VX_BlockVectorProfile::~VX_BlockVectorProfile() = default;

void VX_BlockVectorProfile::CopyFrom(const VX_BlockVectorProfile& other) {
  numBlocks = other.numBlocks;
  shifts = other.shifts;
  profiles.reset();
  if (!other.profiles) return;
  profiles = std::make_unique<BlockProfiles>();
  profiles->reserve(static_cast<size_t>(numBlocks));
  for (const auto& entry : *other.profiles) {
    // Null entries are copied as null, so later blocks keep their numbers.
    profiles->emplace_back(entry ? static_cast<VX_SparseVectorProfile*>(entry->Clone()) : nullptr);
  }
}

VX_VectorProfile* VX_BlockVectorProfile::AddProfile(const VX_VectorProfile& prof) {
  if (&prof == this) return this;
  const auto* other = dynamic_cast<const VX_BlockVectorProfile*>(&prof);
  VX_CHECK_MSG(other, "prof");
  // The copy takes over prof's block structure too, so block counts are not compared on this path.
  if (!profiles) {
    CopyFrom(*other);
    return this;
  }
  const int n = other->NumBlocks();
  VX_CHECK(n==NumBlocks());
  VX_CHECK(other->profiles);
  for (int b = 0; b < n; ++b) {
    const VX_SparseVectorProfile* theirs = other->GetBlockProfile(b);
    if (!theirs) continue;
    auto& mine = (*profiles)[static_cast<size_t>(b)];
    if (mine) {
      mine->AddProfile(*theirs);
    } else {
      mine.reset(static_cast<VX_SparseVectorProfile*>(theirs->Clone()));
    }
  }
  return this;
}

VX_VectorProfile* VX_BlockVectorProfile::Clone() const { return new VX_BlockVectorProfile(*this); }

void VX_BlockVectorProfile::Print(VX_TextFile& file) const {
  FILE* stream = file.Stream();
  VX_CHECK(stream != nullptr);
  std::fprintf(stream, "VX_BlockVectorProfile blocks= %d\n", numBlocks);
  for (int b = 0; b < numBlocks; ++b) {
    if (shifts[b] != shifts[b + 1]) {
      std::fprintf(stream, " block no = %d, variables %d to %d \n", b, static_cast<int>(shifts[b]),
                   static_cast<int>(shifts[b + 1]) - 1);
    }
    if (const VX_SparseVectorProfile* block = GetBlockProfile(b)) block->Print(file);
  }
  std::fprintf(stream, "\n");
}

int VX_BlockVectorProfile::GetDimension() const { return static_cast<int>(shifts.Last()); }

int VX_BlockVectorProfile::NumEntries() const {
  if (!profiles) return GetDimension();
  long long total = 0;
  for (const auto& entry : *profiles) {
    if (entry) total += entry->NumEntries();
  }
  return static_cast<int>(total);
}

void VX_BlockVectorProfile::AppendBlock(int n) {
  VX_CHECK(n >= 0);
  // The sum is formed in 64 bits so that it cannot wrap before the comparison; the limit keeps the
  // total within the int that GetDimension returns. A total of 2000000000 plus a block of
  // 200000000 is refused.
  VX_CHECK(static_cast<long long>(shifts.Last()) + n <= INT_MAX);
  shifts.Append(shifts.Last() + static_cast<unsigned int>(n));
  ++numBlocks;
  if (profiles) profiles->emplace_back(std::make_unique<VX_SparseVectorProfile>(n, 0));
}

void VX_BlockVectorProfile::DeleteBlockProfile(int b) {
  VX_CHECK(b >= 0 && b < numBlocks);
  // Only the slot's content goes: the block keeps its range in shifts, and NumEntries and Print
  // skip it.
  if (profiles) (*profiles)[static_cast<size_t>(b)].reset();
}
