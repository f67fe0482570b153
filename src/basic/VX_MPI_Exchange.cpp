#include "basic/VX_MPI_Exchange.h"

#include <mpi.h>

#include <vector>

#include "basic/VX_CallTimes.h"
#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_MPI_Wait.h"

namespace {

// Every receive is posted first, then every send; the call returns when all are done.
// No process waits for one partner while another is ready, and the values that arrive
// are those of one send-receive after another. The request array is kept from call to
// call. Each transfer sends and receives count elements of elementBytes.
void sendrecv_all(const VX_SendReceive* transfers, int n, MPI_Datatype type, int elementBytes,
                  int tag) {
  double bytes = 0.0;
  for (int t = 0; t < n; ++t) bytes += 2.0 * elementBytes * transfers[t].count;
  VX_CallClock clock(call_times().exchanges, bytes);
  static std::vector<MPI_Request> requests;
  requests.resize(2 * static_cast<size_t>(n));
  for (int t = 0; t < n; ++t) {
    const VX_SendReceive& x = transfers[t];
    MPI_Irecv(x.receive, x.count, type, x.partner, tag, MPI_COMM_WORLD, &requests[t]);
  }
  for (int t = 0; t < n; ++t) {
    const VX_SendReceive& x = transfers[t];
    MPI_Isend(x.send, x.count, type, x.partner, tag, MPI_COMM_WORLD, &requests[n + t]);
  }
  mpi_wait_all(2 * n, requests.data());
}

}  // namespace

void mpi_sendrecv_doubles(const VX_SendReceive* transfers, int n, int tag) {
  if (n == 0) return;
  VX_CHECK(mpi_running());
  sendrecv_all(transfers, n, MPI_DOUBLE, static_cast<int>(sizeof(double)), tag);
}

void mpi_sendrecv_records(const VX_SendReceive* transfers, int n, int recordBytes, int tag) {
  if (n == 0) return;
  VX_CHECK(mpi_running());
  VX_CHECK(recordBytes > 0);
  int blockLength = recordBytes;
  MPI_Aint displacement = 0;
  MPI_Datatype byteType = MPI_BYTE;
  MPI_Datatype recordType;
  MPI_Type_create_struct(1, &blockLength, &displacement, &byteType, &recordType);
  MPI_Type_commit(&recordType);
  sendrecv_all(transfers, n, recordType, recordBytes, tag);
  MPI_Type_free(&recordType);
}
