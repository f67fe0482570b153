#pragma once

#include "matrix/block/VX_PutGetIndices.h"
#include "matrix/sparse/VX_MatrixProfile.h"

// The partners of one process in stage i (1 .. N / 2) of the ring that couples the
// domain matrix profile across N domains: it sends to the process i places after it
// and receives from the process i places before it, so that over all stages every
// unordered pair of processes meets exactly once. For an even N the last stage pairs
// processes N / 2 apart once: the lower half only sends, the upper half only
// receives. -1 marks a missing partner; a process without a domain (at or above N) has
// neither.
struct VX_StagePartners {
  int sendTo;
  int recvFrom;
};
VX_StagePartners interface_stage_partners(int numDomains, int domain, int stage);

// Adds to `own` (a symmetric lower-triangle profile) every coupling among shared
// unknowns that the partner's profile holds: position k of the partner's list and of
// the own list denote the same unknown, so a stored value (M[a], M[b]) of the
// partner becomes the own coupling (L[a], L[b]) of the larger with the smaller number.
// Couplings with an unknown that is not shared are not transferred. Runs in
// O((partner entries + list length) log(list length) + own entries); when couplings
// are added, own's arrays are replaced by new ones holding them (rows ascending in
// the column). Returns the number of couplings added.
int merge_interface_couplings(VX_MatrixProfile& own, const VX_MatrixProfile& partner,
                              const VX_PutGetIndices<SIGNED_INDEX>& partnerList,
                              const VX_PutGetIndices<SIGNED_INDEX>& ownList);
