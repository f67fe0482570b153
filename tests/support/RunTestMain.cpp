#include <gtest/gtest.h>

#include "support/JobStop.h"
#include "support/TestRun.h"

// The main of the test programs whose tests run the analysis: the test run is built
// once, as the program builds its run, before the tests start.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vxtest::install_throwing_stop_handler();
  vxtest::test_run();
  return RUN_ALL_TESTS();
}
