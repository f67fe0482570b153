#pragma once

#include <mpi.h>

// How the MPI layer's files wait for their requests (only they include mpi.h).
//
// MPICH's progress engine polls without ever giving its core away. When the processes
// of one machine outnumber the cores they may run on (four domains on a two-core
// machine), a process that waits then takes half a core from one that works, and a
// run slows down many times over. Every wait of the layer therefore polls its requests
// itself, and on such a machine gives the core away between polls. Nothing else
// changes: the same messages and collectives run in the same order, so results do not
// depend on how the waits poll. Whether waits give their core away is decided once, when
// MPI starts: when this machine runs more processes of the job than this process has
// cores to run on.

// Completes every request of the array (MPI_REQUEST_NULL entries count as complete).
void mpi_wait_all(int count, MPI_Request* requests);
inline void mpi_wait(MPI_Request* request) { mpi_wait_all(1, request); }
// Collective: a barrier of the world communicator that no stop-watch counts.
void mpi_world_barrier();
