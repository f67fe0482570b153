#include <gtest/gtest.h>

#include <vector>

#include "basic/VX_MPI_Impl.h"

// The main of the MPI test program: every process runs every test; only process 0
// prints, and the program fails when a test fails on any process.
int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  ::testing::InitGoogleTest(&argc, argv);
  if (mpi_rank() != 0) {
    auto& listeners = ::testing::UnitTest::GetInstance()->listeners();
    delete listeners.Release(listeners.default_result_printer());
  }
  const int failed = RUN_ALL_TESTS() != 0 ? 1 : 0;
  std::vector<int> failures(static_cast<size_t>(mpi_size()));
  mpi_allgather_int(failed, failures.data());
  int any = 0;
  for (int f : failures) any |= f;
  mpi_finish();
  return any;
}
