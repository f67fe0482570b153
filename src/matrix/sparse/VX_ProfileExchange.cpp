/*
 * Trades matrix profiles between paired processes and checks what arrives. The exchange runs as a
 * fixed chain: dimension, row-head count, row heads, column count, columns. A process with no
 * partner in a direction still makes every call, passing zero counts and null buffers, which keeps
 * the calls of all processes in step. The checks sit between the steps, and the receiving profile
 * is changed only at the end.
 */
#include "matrix/sparse/VX_ProfileExchange.h"

#include <memory>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Records.h"
#include "matrix/sparse/VX_MatrixProfile.h"

namespace {

[[noreturn]] void bad_profile(int source, const char* what) {
  stop_runf(1, StopLog::errors,
            "*** The matrix profile received from process %d is not sound (%s); the job "
            "stops ***\n",
            source, what);
}

constexpr int row_head_bytes = static_cast<int>(sizeof(unsigned long long));
constexpr int column_bytes = static_cast<int>(sizeof(unsigned int));

}  // namespace

void check_received_row_head_count(int dimension, int rowHeadCount, int source) {
  // Dimension 5 goes with 6 heads, and dimension 0 with 1 or none. Subtracting from the count
  // avoids an overflow in dimension + 1.
  if (rowHeadCount == 0 ? dimension != 0 : rowHeadCount - 1 != dimension) {
    bad_profile(source, "row-head count and dimension disagree");
  }
}

void check_received_profile(const unsigned long long* rowHeads, int rowHeadCount,
                            int columnCount, int source) {
  unsigned long long last = 0;
  // Equal neighbours are allowed and mean an empty row: heads 0, 2, 2, 5 pass and need at least 5
  // columns.
  for (int i = 0; i < rowHeadCount; ++i) {
    if (rowHeads[i] < last || (i == 0 && rowHeads[0] != 0)) {
      bad_profile(source, "row heads out of order");
    }
    last = rowHeads[i];
  }
  if (static_cast<unsigned long long>(columnCount) < last || last > max_profile_entries) {
    bad_profile(source, "column count below the last row head");
  }
}

void exchangeMatrixProfile(const VX_MatrixProfile* sendProfile, int dest,
                           VX_MatrixProfile* receiveProfile, int source) {
  const VX_ProfileRowHeads* sendHeads = sendProfile ? sendProfile->RowHeads() : nullptr;
  const VX_ProfileColumns* sendColumns = sendProfile ? sendProfile->Columns() : nullptr;
  const int sendDimension = dest != -1 && sendProfile ? sendProfile->GetDimension() : 0;
  const int sendHeadCount = dest != -1 && sendHeads ? sendHeads->Count() : 0;
  const int sendColumnCount = dest != -1 && sendColumns ? sendColumns->Count() : 0;
  if (source != -1) VX_CHECK(receiveProfile);

  const int dimension = mpi_exchange_counts(sendDimension, dest, source, row_head_bytes);

  auto heads = std::make_unique<VX_ProfileRowHeads>();
  // This lone 0 stays when no heads arrive, so the later check and the adopted profile still see a
  // complete, empty layout.
  heads->Append(0);
  auto columns = std::make_unique<VX_ProfileColumns>();

  const int headCount = mpi_exchange_counts(sendHeadCount, dest, source, row_head_bytes);
  if (source != -1) {
    check_received_row_head_count(dimension, headCount, source);
    if (headCount > 0) resize_received_array(*heads, headCount);
  }
  mpi_exchange_records(sendHeadCount ? sendHeads->Array() : nullptr, sendHeadCount, dest,
                       source != -1 && headCount > 0 ? heads->Array() : nullptr,
                       source != -1 ? headCount : 0, source, row_head_bytes);

  const int columnCount = mpi_exchange_counts(sendColumnCount, dest, source, column_bytes);
  if (source != -1) {
    check_received_profile(heads->Array(), heads->Count(), columnCount, source);
    resize_received_array(*columns, columnCount);
  }
  mpi_exchange_records(sendColumnCount ? sendColumns->Array() : nullptr, sendColumnCount, dest,
                       source != -1 && columnCount > 0 ? columns->Array() : nullptr,
                       source != -1 ? columnCount : 0, source, column_bytes);

  // Adopting comes after the last send, so the arrays being sent are still intact if both pointers
  // name the same profile.
  if (receiveProfile) receiveProfile->Adopt(std::move(heads), std::move(columns));
}
