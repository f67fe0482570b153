/*
 * Derives the exchange lists for the shared couplings of one matrix block from the lists of shared
 * unknowns of one vector block, and prints both kinds of profile. The constructor checks that the
 * vector block is the matrix block's row or column, then Make looks up the block's scalar profile
 * and turns each neighbour's vector list into a matrix list. Lists are built just for the domain
 * whose number is this process's rank.
 */
#include "domain/VX_BlockPutGetProfiles.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "matrix/block/VX_BlockMatrixProfile.h"

void VX_BlockVectorPutGetProfile::Print(VX_TextFile* file) const {
  FILE* stream = file->Stream();
  std::fprintf(stream, "VX_BlockVectorPutGetProfile  Row = %d\n", RowBlockNo());
  std::fflush(stream);
  PrintDomains(stream, file);
}

VX_BlockMatrixPutGetProfile::VX_BlockMatrixPutGetProfile(int numDomains, int rowBlockNo,
                                                         int columnBlockNo,
                                                         const VX_BlockSymmetricMatrixProfile* ownProfile,
                                                         const VX_BlockVectorPutGetProfile* vectorPutGetProfile)
    : VX_BlockPutGetProfile(numDomains, rowBlockNo, columnBlockNo) {
  // The failure reports the expression in the system's own spelling.
  VX_CHECK_MSG(columnBlockNo == vectorPutGetProfile->RowBlockNo() ||
                   rowBlockNo == vectorPutGetProfile->RowBlockNo(),
               "columnBlockNo==vectorPutGetProfile->RowBlockNo() || "
               "rowBlockNo==vectorPutGetProfile->RowBlockNo()");
  Make(rowBlockNo, columnBlockNo, ownProfile, *vectorPutGetProfile);
}

void VX_BlockMatrixPutGetProfile::Make(int row, int column,
                                       const VX_BlockSymmetricMatrixProfile* ownProfile,
                                       const VX_BlockVectorPutGetProfile& vectorProfile) {
  // A null ownProfile travels on as a null block, so the overload still records the block numbers
  // and sets the capacities.
  Make(row, column,
       ownProfile ? static_cast<const VX_MatrixProfile*>(ownProfile->GetBlock(row, column))
                  : nullptr,
       vectorProfile);
}

void VX_BlockMatrixPutGetProfile::Make(int row, int column, const VX_MatrixProfile* block,
                                       const VX_BlockVectorPutGetProfile& vectorProfile) {
  SetRowBlockNo(row);
  SetColumnBlockNo(column);
  const int own = process_rank;
  // The rank serves as the domain index and must exist in both profiles: with 4 domains, rank 3
  // gets lists and rank 4 gets none.
  if (block && own >= 0 && own < NumDomains() && own < vectorProfile.NumDomains()) {
    const IndexLists& vectorLists = vectorProfile.GetLists(own);
    IndexLists& matrixLists = GetLists(own);
    for (int k = 0; k < vectorLists.Count(); ++k) {
      const VX_PutGetIndices<SIGNED_INDEX>* list = vectorLists[k];
      if (!list) continue;
      auto* matrixList = new VX_PutGetMatrixProfile();
      matrixList->fromDomain = own;
      matrixList->toDomain = list->toDomain;
      matrixList->Make(*block, *list);
      matrixLists.Append(matrixList);
    }
  }
  for (int d = 0; d < NumDomains(); ++d) GetLists(d).SetCapacity(GetLists(d).Count());
}

void VX_BlockMatrixPutGetProfile::Print(VX_TextFile* file) const {
  FILE* stream = file->Stream();
  std::fprintf(stream, "VX_BlockMatrixPutGetProfile  Row=%d  Column=%d   \n", RowBlockNo(), ColumnBlockNo());
  PrintDomains(stream, file);
}
