#include <gtest/gtest.h>

#include <cstddef>
#include <new>
#include <string>
#include <vector>

#include "basic/VX_HeapVector.h"
#include "basic/VX_OutOfMemory.h"
#include "basic/VX_Scratch.h"
#include "support/JobStop.h"

namespace {

// Far beyond any machine's memory, yet a size operator new and malloc accept to try.
constexpr size_t refused = size_t(1) << 46;

std::string card_position() { return " (after card No.7 of file input)"; }

// Installs the stop for one test and takes it away after it.
class OutOfMemory : public ::testing::Test {
 protected:
  void SetUp() override { install_out_of_memory_stop(); }
  void TearDown() override {
    std::set_new_handler(nullptr);
    set_memory_activity("starting the run");
  }
};

// Every kind of request the heap refuses ends in one stop of code 1 that names what the
// run was doing, where, and (for the untracked blocks) what and how much.
TEST_F(OutOfMemory, EveryRefusedRequestStopsNamingTheActivity) {
  set_memory_activity("reading the input", &card_position);
  std::vector<char> vector;
  EXPECT_STOP(vector.reserve(refused), 1,
              "^\\*\\*\\*\\* Memory ran out while reading the input \\(after card No\\.7 of file "
              "input\\)\\. Job stops\\. \\*\\*\\*\\*\n$");

  set_memory_activity("making the system matrices");
  std::vector<double, VX_HeapAllocator<double>> heap;
  EXPECT_STOP(heap.reserve(refused / 8), 1,
              "Memory ran out while making the system matrices \\(a scratch vector, " +
                  std::to_string(refused) + " bytes\\)\\. Job stops\\.");
  ScratchPool pool;
  EXPECT_STOP(pool.Allocate(refused), 1,
              "Memory ran out while making the system matrices \\(a scratch block, " +
                  std::to_string(refused) + " bytes\\)");
}

// The stop leaves the reserve given back and the handler off; installing it again arms it
// for the next run of the same process.
TEST_F(OutOfMemory, TheStopCanBeInstalledAgain) {
  std::vector<char> vector;
  EXPECT_STOP(vector.reserve(refused), 1, "while starting the run\\. Job stops");
  EXPECT_EQ(std::get_new_handler(), nullptr);
  install_out_of_memory_stop();
  EXPECT_NE(std::get_new_handler(), nullptr);
  EXPECT_STOP(vector.reserve(refused), 1, "Memory ran out");
}

}  // namespace
