#include <gtest/gtest.h>

#include "analysis/wiring/VX_RunWiring.h"
#include "support/JobStop.h"

// The main of the test programs whose tests run the analysis: the run's wiring is
// installed once, as the program does, before the throwing stop handler takes the stops.
int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  vxtest::install_throwing_stop_handler();
  install_run_wiring();
  return RUN_ALL_TESTS();
}
