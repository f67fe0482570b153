#include "io/VX_BackgroundWrites.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "support/TestSupport.h"

namespace {

// A record of bytes that tells a complete file from a cut one.
std::string record(char seed, size_t bytes) {
  std::string text(bytes, ' ');
  for (size_t i = 0; i < bytes; ++i) text[i] = static_cast<char>(seed + i % 61);
  return text;
}

// Writes text to the open file slowly, so that whoever does not wait finds it short.
void slow_write(VX_BinaryFile* file, const std::string& text) {
  const size_t half = text.size() / 2;
  std::fwrite(text.data(), 1, half, file->Stream());
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  std::fwrite(text.data() + half, 1, text.size() - half, file->Stream());
  file->Close();
}

class BackgroundWritesTest : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override { run_directory.clear(); }
  vxtest::RunDirectory dir;
};

TEST_F(BackgroundWritesTest, EveryQueuedFileIsCompleteAndClosedWhenTheWaitReturns) {
  wait_for_background_writes();  // nothing pending: returns at once
  VX_BinaryFile a("system_matrices");
  VX_BinaryFile b("system_t_matrix");
  const std::string ra = record('A', 3 << 20);
  const std::string rb = record('a', 1 << 20);
  a.Open("w");
  b.Open("w");
  queue_background_write([&] { slow_write(&a, ra); });
  queue_background_write([&] { slow_write(&b, rb); });
  wait_for_background_writes();
  EXPECT_EQ(a.State(), 0);
  EXPECT_EQ(b.State(), 0);
  EXPECT_EQ(dir.Read("system_matrices"), ra);
  EXPECT_EQ(dir.Read("system_t_matrix"), rb);
  // The writer threads are gone: a second round runs as the first.
  b.Open("w");
  queue_background_write([&] { slow_write(&b, ra); });
  wait_for_background_writes();
  EXPECT_EQ(dir.Read("system_t_matrix"), ra);
}

// A stop closes the input and "check" files through its hook, and a run that ends
// (or stops) through exit() finishes its pending writes first, so neither leaves a
// work file cut short.
TEST_F(BackgroundWritesTest, AStopOrAnExitFinishesThePendingWrites) {
  const std::string text = record('x', 2 << 20);
  VX_BinaryFile file("t_matrix");
  file.Open("w");
  queue_background_write([&] { slow_write(&file, text); });
  close_input_and_check();
  EXPECT_EQ(file.State(), 0);
  EXPECT_EQ(dir.Read("t_matrix"), text);

  EXPECT_EXIT(
      {
        VX_BinaryFile late("solution");
        late.Open("w");
        queue_background_write([&] { slow_write(&late, text); });
        std::exit(3);
      },
      ::testing::ExitedWithCode(3), "");
  EXPECT_EQ(dir.Read("solution"), text);
}

}  // namespace
