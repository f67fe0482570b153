#pragma once

#include <memory>

#include "basic/VX_Array.h"
#include "matrix/block/VX_BlockPutGetProfile.h"
#include "matrix/block/VX_VariableDependence.h"

class VX_DomainVectorProfile;

// The owner flags of the interface blocks, one dependence per block. The list owns its
// dependences (the vectors only borrow them through FindBlockOwnerFlags).
class VX_VariableDependences : public VX_PointerArray<VX_VariableDependence> {};

// A list of block put/get profiles of the system potentials; it owns its profiles.
class VX_DomainPutGetProfiles : public VX_PointerArray<VX_BlockPutGetProfile> {
 public:
  // Takes over the profile when it holds at least one non-null index list and returns
  // true; otherwise returns false and the caller keeps it.
  bool AddProfile(VX_BlockPutGetProfile* profile);
  // Gives up the profile at position k (its slot becomes null); the caller owns it.
  VX_BlockPutGetProfile* Release(int k);
};

// The vector put/get profiles, one per interface block of the distributed vector, with
// the owner flags of those blocks.
class VX_VectorPutGetProfiles : public VX_DomainPutGetProfiles {
 public:
  // Print of each non-null profile in order; then, for each dependence, " VX_Variable
  // Dependence  Block b" and, when this process's domain is below its domain count,
  // "  Domain d" and one line "  k     flag" per unknown of the own flags. Flushed.
  void Print(VX_TextFile* file) const override;

  // Appends a dependence, creating the dependence list when missing; the list owns it.
  void AddVariableDependence(VX_VariableDependence* dependence);
  // The dependence list, null until the first dependence arrives.
  VX_VariableDependences* Dependences() const { return dependences.get(); }

  // In every index list of every domain of every profile, removes each element whose
  // index repeats that of an earlier element of the same list; the first occurrence
  // keeps its sign and the rest keep their order.
  void RemoveDuplicatePutGetIndices();

  // Takes over the field-source lists of a source whose blocks follow the global
  // blocks from blockOffset on: every source profile moves up by blockOffset and, when
  // it holds a non-null index list, moves into this list (the others stay with the
  // source); every source dependence moves up by blockOffset and into this list. Each
  // object keeps exactly one owner.
  void AddSourceProfiles(int blockOffset, VX_VectorPutGetProfiles& source);

 private:
  std::unique_ptr<VX_VariableDependences> dependences;
};

// The matrix put/get profiles, one per shared block of the distributed matrix.
class VX_MatrixPutGetProfiles : public VX_DomainPutGetProfiles {
 public:
  // Print of each profile in list order.
  void Print(VX_TextFile* file) const override;
  // As VX_VectorPutGetProfiles::AddSourceProfiles: the row block moves up by
  // blockOffset, the column block stays.
  void AddSourceProfiles(int blockOffset, VX_MatrixPutGetProfiles& source);
};

// Removes the repeated indices of one list as RemoveDuplicatePutGetIndices does.
void remove_duplicate_indices(VX_PutGetIndices<SIGNED_INDEX>& list);

// Appends the blocks of the source's own block vector profile (when it has one) after
// the last block of the global one, which must exist.
void append_source_blocks(VX_DomainVectorProfile& global, const VX_DomainVectorProfile& source);
