/*
 * Runs all tests with the throwing stop handler already installed.
 */
#include <gtest/gtest.h>

#include "support/JobStop.h"

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vxtest::install_throwing_stop_handler();
  return RUN_ALL_TESTS();
}
