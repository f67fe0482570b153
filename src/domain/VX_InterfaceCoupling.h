#pragma once

#include "matrix/block/VX_PutGetIndices.h"
#include "matrix/sparse/VX_MatrixProfile.h"

// The partners of one process in one stage of the ring schedule that every exchange
// between domains runs (the coupling of the domain matrix profile, the inter-mesh
// boundary): stages 1 .. n / 2, in which each process sends to the process `stage`
// places after it and receives from the one `stage` places before it, so that every
// unordered pair of the n domains meets exactly once. For an even n the last stage
// pairs processes n / 2 apart once: the lower half only sends, the upper half only
// receives. -1 marks a missing partner; a process without a domain (rank at or above
// n) has neither, and so has every process in a stage beyond n / 2.
struct VX_StagePartners {
  int destination;
  int source;
};
VX_StagePartners stage_partners(int n, int rank, int stage);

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
