/*
 * Moves counts and arrays of raw-byte records between pairs of processes, the count travelling
 * ahead so that the receiver can size its buffer. Blocking sends and receives, a paired exchange
 * and a set of posted sends to several destinations share the same tags and record datatype. In
 * the paired exchange the counts go first, and their results decide which record transfers are
 * posted; its barriers require every process of the world to take part.
 */
#include "basic/VX_MPI_Records.h"

#include <mpi.h>
#include <unistd.h>

#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Wait.h"

namespace {

// Separate tags keep a count from being matched with the records that follow it between the same
// two processes.
constexpr int count_tag = 1;
constexpr int data_tag = 2;

// The committed struct datatype of one record: one block of `bytes` bytes at
// displacement 0. Made afresh for every message and freed after it.
MPI_Datatype recordDatatype(int bytes) {
  int lengths[1] = {bytes};
  MPI_Aint displacements[1] = {0};
  MPI_Datatype types[1] = {MPI_BYTE};
  MPI_Datatype datatype;
  MPI_Type_create_struct(1, lengths, displacements, types, &datatype);
  MPI_Type_commit(&datatype);
  return datatype;
}

// A count from a peer sizes an allocation: it must be one the sender could have had.
void check_peer_count(int count, int recordBytes, int source) {
  const long long pages = sysconf(_SC_PHYS_PAGES);
  const long long pageSize = sysconf(_SC_PAGE_SIZE);
  const long long bytes = static_cast<long long>(count) * recordBytes;
  // The records may not exceed this machine's physical memory: with 1,000 pages of 4,096 bytes,
  // 100,000 records of 16 bytes need 390 pages and pass, while 300,000 need 1,171 and stop the
  // job. If the system reports no memory size, only negative counts are refused.
  if (count >= 0 && (pages <= 0 || pageSize <= 0 || bytes / pageSize <= pages)) return;
  stop_runf(1, StopLog::errors,
            "*** A count of %d records of %d bytes received from process %d cannot be right; "
            "the job stops ***\n",
            count, recordBytes, source);
}

}  // namespace

void mpi_send_count(int count, int dest) {
  MPI_Request request;
  MPI_Isend(&count, 1, MPI_INT, dest, count_tag, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
}

int mpi_receive_count(int source, int recordBytes) {
  int count = 0;
  MPI_Request request;
  MPI_Irecv(&count, 1, MPI_INT, source, count_tag, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
  check_peer_count(count, recordBytes, source);
  return count;
}

void mpi_send_records(const void* records, int count, int recordBytes, int dest, int tag) {
  MPI_Datatype datatype = recordDatatype(recordBytes);
  MPI_Request request;
  MPI_Isend(records, count, datatype, dest, tag, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
  MPI_Type_free(&datatype);
}

void mpi_receive_records(void* records, int count, int recordBytes, int source, int tag) {
  MPI_Datatype datatype = recordDatatype(recordBytes);
  MPI_Request request;
  MPI_Irecv(records, count, datatype, source, tag, MPI_COMM_WORLD, &request);
  mpi_wait(&request);
  MPI_Type_free(&datatype);
}

int mpi_exchange_counts(int sendCount, int dest, int source, int recordBytes) {
  mpi_world_barrier();
  MPI_Request requests[2];
  int posted = 0;
  int receiveCount = 0;
  // A partner of -1 means none on that side. posted keeps the requests in use adjacent, and a
  // process without partners still meets both barriers.
  if (dest != -1) {
    MPI_Isend(&sendCount, 1, MPI_INT, dest, count_tag, MPI_COMM_WORLD, &requests[posted++]);
  }
  if (source != -1) {
    MPI_Irecv(&receiveCount, 1, MPI_INT, source, count_tag, MPI_COMM_WORLD, &requests[posted++]);
  }
  mpi_wait_all(posted, requests);
  mpi_world_barrier();
  if (source != -1) check_peer_count(receiveCount, recordBytes, source);
  return receiveCount;
}

void mpi_exchange_records(const void* sendRecords, int sendCount, int dest, void* receiveRecords,
                          int receiveCount, int source, int recordBytes) {
  MPI_Datatype datatype = recordDatatype(recordBytes);
  MPI_Request requests[2];
  int posted = 0;
  // An empty message is skipped at both ends, so receiveCount must equal the partner's sendCount,
  // as mpi_exchange_counts delivers it; otherwise one side waits for a message that is never
  // posted.
  if (dest != -1 && sendCount != 0) {
    MPI_Isend(sendRecords, sendCount, datatype, dest, data_tag, MPI_COMM_WORLD,
              &requests[posted++]);
  }
  if (source != -1 && receiveCount != 0) {
    MPI_Irecv(receiveRecords, receiveCount, datatype, source, data_tag, MPI_COMM_WORLD,
              &requests[posted++]);
  }
  mpi_wait_all(posted, requests);
  MPI_Type_free(&datatype);
  mpi_world_barrier();
}

void mpi_receive_array_missing() { VX_CHECK_FAILED("recieveArray"); }

struct VX_PostedArraySends::Requests {
  std::vector<MPI_Request> pending;
  MPI_Datatype datatype = MPI_DATATYPE_NULL;
};

// Posts a count to each destination and, unless it is 0, the records after it: 3 destinations take
// 6 requests, or 3 for an empty array. The sends read the caller's records and the member count
// until Wait has returned, so the records must stay unchanged until then.
VX_PostedArraySends::VX_PostedArraySends(const void* records, int n, int recordBytes,
                                         const std::vector<int>& dests)
    : count(n), requests(std::make_unique<Requests>()) {
  if (count != 0 && !dests.empty()) requests->datatype = recordDatatype(recordBytes);
  for (int dest : dests) {
    requests->pending.emplace_back();
    MPI_Isend(&count, 1, MPI_INT, dest, count_tag, MPI_COMM_WORLD, &requests->pending.back());
    if (count == 0) continue;
    requests->pending.emplace_back();
    MPI_Isend(records, count, requests->datatype, dest, data_tag, MPI_COMM_WORLD,
              &requests->pending.back());
  }
}

VX_PostedArraySends::~VX_PostedArraySends() { Wait(); }

void VX_PostedArraySends::Wait() {
  if (!requests->pending.empty()) {
    mpi_wait_all(static_cast<int>(requests->pending.size()), requests->pending.data());
    requests->pending.clear();
  }
  // MPI_Type_free sets the handle back to MPI_DATATYPE_NULL, so a second Wait, such as the
  // destructor's, finds nothing left to do.
  if (requests->datatype != MPI_DATATYPE_NULL) MPI_Type_free(&requests->datatype);
}
