#pragma once

#include <gtest/gtest.h>

#include <string>

#include "basic/VX_Process.h"
#include "support/TestSupport.h"

namespace vxtest {

// A test that runs in a fresh temporary run directory (run_directory), restored after.
class InRunDirectory : public ::testing::Test {
 protected:
  void SetUp() override {
    savedRunDirectory = run_directory;
    run_directory = dir.Dir() + "/";
  }
  void TearDown() override { run_directory = savedRunDirectory; }

  RunDirectory dir;
  std::string savedRunDirectory;
};

}  // namespace vxtest
