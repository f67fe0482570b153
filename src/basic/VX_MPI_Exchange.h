#pragma once

// Combined send-receives with neighbouring processes of the world communicator, for
// the exchange of interface values: each transfer sends `count` elements from `send`
// to `partner` and receives `count` elements from `partner` into `receive`, with the
// same tag both ways, status ignored. All receives are posted, then all sends in the
// given order, and the call returns once every direction of every transfer is done, so
// no process waits on one partner while another is ready; a count of 0 still meets
// the partner. Every partner listed must list this process in the same call. Failed
// MPI calls go to the world communicator's error handler.
struct VX_SendReceive {
  const void* send;
  void* receive;
  int count;
  int partner;
};

// Elements are doubles (the predefined MPI double type).
void mpi_sendrecv_doubles(const VX_SendReceive* transfers, int n, int tag);
// Elements are records of recordBytes raw bytes (a complex value: 16 bytes, real part
// first), sent as one struct datatype of one block of that many bytes that is made
// and committed before the first transfer and freed after the last.
void mpi_sendrecv_records(const VX_SendReceive* transfers, int n, int recordBytes, int tag);
