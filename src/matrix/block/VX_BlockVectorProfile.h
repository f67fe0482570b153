#pragma once

#include <memory>
#include <vector>

#include "basic/VX_Lists.h"
#include "matrix/vector/VX_MatrixIndex.h"
#include "matrix/vector/VX_VectorProfile.h"

class VX_TextFile;

// The block structure of a domain's unknowns: block 0 the interior unknowns, each
// further block the unknowns shared with neighbouring domains. Block b covers the
// 0-based unknowns Shifts()[b] .. Shifts()[b+1] - 1.
//
// Two forms exist. The full form (no per-block list) says that every block is full; the
// subsystems that number unknowns build it with the default constructor and
// AppendBlock. The sparse form carries one sparse profile per block whose indices
// count from the first unknown of the block; it says which unknowns a vector (a
// source's load vector) holds. A null entry stands for a block whose vector part was
// compressed away. The profile owns its per-block profiles.
class VX_BlockVectorProfile : public VX_VectorProfile {
 public:
  // Full form without blocks: Shifts() = {0}.
  VX_BlockVectorProfile();
  // Sparse form over the block structure of `blocks` (any form), holding the unknowns
  // of `unknowns`: an ascending list of distinct 0-based unknown numbers. Block b gets
  // a profile of the listed unknowns in its range (local numbers, list order); a
  // block without listed unknowns gets an empty profile. Unknowns outside every block
  // are ignored.
  VX_BlockVectorProfile(const VX_BlockVectorProfile& blocks, const SORTED_INT_LIST& unknowns);
  // The block structure and, in the sparse form, a clone of every per-block profile.
  VX_BlockVectorProfile(const VX_BlockVectorProfile& other);
  VX_BlockVectorProfile& operator=(const VX_BlockVectorProfile&) = delete;
  ~VX_BlockVectorProfile() override;

  // Merges another block vector profile. A full-form profile becomes a copy of prof;
  // a sparse-form one takes, block by block, the union with prof's block profiles
  // (the block counts must agree: "n==NumBlocks()"). A block of prof without a profile
  // adds nothing; a block of this profile without one takes a clone of prof's. prof
  // must be in the sparse form then. Returns this profile.
  VX_VectorProfile* AddProfile(const VX_VectorProfile& prof) override;
  VX_VectorProfile* Clone() const override;
  // "VX_BlockVectorProfile blocks= n", the range of every non-empty block followed by
  // its block profile in the sparse form, then an empty line.
  void Print(VX_TextFile& file) const override;
  // The total number of unknowns.
  int GetDimension() const override;
  // Sparse form: the number of listed unknowns over all blocks. Full form: every
  // unknown is held, so the total.
  int NumEntries() const override;

  // Adds a block of n unknowns after the last one (building the full form; in the
  // sparse form the new block lists no unknowns).
  void AppendBlock(int n);

  int NumBlocks() const { return numBlocks; }
  // numBlocks + 1 ascending offsets; the last one is the total.
  const VX_ShiftSum<unsigned int>& Shifts() const { return shifts; }
  int BlockSize(int b) const { return static_cast<int>(shifts[b + 1] - shifts[b]); }
  // True in the sparse form.
  bool HasBlockProfiles() const { return profiles != nullptr; }
  // The profile of block b: null in the full form and for a compressed-away block.
  // Owned by this profile.
  VX_SparseVectorProfile* GetBlockProfile(int b) const {
    return profiles ? (*profiles)[static_cast<size_t>(b)].get() : nullptr;
  }
  // Deletes the profile of block b (its vector part was compressed away); the entry
  // becomes null. No vector may still use it.
  void DeleteBlockProfile(int b);

 private:
  using BlockProfiles = std::vector<std::unique_ptr<VX_SparseVectorProfile>>;

  // Block structure and per-block clones of other.
  void CopyFrom(const VX_BlockVectorProfile& other);

  int numBlocks = 0;
  VX_ShiftSum<unsigned int> shifts;
  // Null in the full form.
  std::unique_ptr<BlockProfiles> profiles;
};
