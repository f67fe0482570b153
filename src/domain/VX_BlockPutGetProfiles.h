#pragma once

#include "matrix/block/VX_BlockPutGetProfile.h"

class VX_BlockSymmetricMatrixProfile;

// The put/get profile of one block of the distributed vector: per domain, the lists of
// that block's shared unknowns towards each neighbour (VX_PutGetVectorProfile lists).
class VX_BlockVectorPutGetProfile : public VX_BlockPutGetProfile {
 public:
  // numDomains empty entries for vector block rowBlockNo.
  VX_BlockVectorPutGetProfile(int numDomains, int rowBlockNo)
      : VX_BlockPutGetProfile(numDomains, rowBlockNo) {}
  // "VX_BlockVectorPutGetProfile  Row = r" (flushed), then the per-domain lines and
  // lists.
  void Print(VX_TextFile* file) const override;
};

// The put/get profile of block (rowBlockNo, columnBlockNo) of the distributed matrix:
// per neighbour, the list of the shared couplings among the shared unknowns of a
// vector put/get profile (VX_PutGetMatrixProfile lists).
class VX_BlockMatrixPutGetProfile : public VX_BlockPutGetProfile {
 public:
  // Checks "columnBlockNo==vectorPutGetProfile->RowBlockNo() || rowBlockNo==
  // vectorPutGetProfile->RowBlockNo()", then runs Make. ownProfile is this process's
  // block profile of the domain matrix (null when it has none); it must already hold
  // the interface couplings that the neighbours create.
  VX_BlockMatrixPutGetProfile(int numDomains, int rowBlockNo, int columnBlockNo,
                              const VX_BlockSymmetricMatrixProfile* ownProfile,
                              const VX_BlockVectorPutGetProfile* vectorPutGetProfile);

  // When ownProfile stores block (row, column): one matrix list per non-null list of
  // the vector profile's own-domain entry, in order, towards the same neighbour (also
  // when it comes out empty). Otherwise no list is made.
  void Make(int row, int column, const VX_BlockSymmetricMatrixProfile* ownProfile,
            const VX_BlockVectorPutGetProfile& vectorProfile);
  // The same over the scalar profile of the block (row, column) itself (null: no list),
  // for a domain matrix whose own entry is not of the symmetric block form.
  void Make(int row, int column, const VX_MatrixProfile* block,
            const VX_BlockVectorPutGetProfile& vectorProfile);
  // "VX_BlockMatrixPutGetProfile  Row=r  Column=c   ", then the per-domain lines and
  // lists.
  void Print(VX_TextFile* file) const override;
};
