#pragma once

class VX_MatrixProfile;

// Sends a compressed-row profile to process dest and receives the profile that process
// source sends, in one pairwise step: the dimension (MPI_INT, tag 1), then the row
// heads (8-byte records) and the column indices (4-byte records), each moved as the
// array exchange moves arrays. Collective over the world communicator: eight barriers,
// so every process calls it the same number of times, with -1 for a direction in
// which it has no partner. The pairing rule of the array exchange holds.
//
// sendProfile may be null (counts 0 are sent) and is only read. receiveProfile (not
// null when source is not -1) takes over new owned arrays: dimension + 1 row heads and
// the received columns; with source -1, or from a partner that sends no profile, it
// becomes the empty profile {dimension 0, row heads {0}, no columns}. Counts and row
// heads from the partner are checked before they size anything
// (check_received_profile); a profile that breaks the layout stops the job.
void exchangeMatrixProfile(const VX_MatrixProfile* sendProfile, int dest,
                           VX_MatrixProfile* receiveProfile, int source);

// Stops the job (code 1, naming the source process) unless rowHeadCount is what a
// profile of the received dimension sends: dimension + 1, or 0 for dimension 0.
void check_received_row_head_count(int dimension, int rowHeadCount, int source);
// Stops the job unless the row heads start at 0 and never decrease, and the column
// count covers the last row head without passing the largest profile size.
void check_received_profile(const unsigned long long* rowHeads, int rowHeadCount,
                            int columnCount, int source);
