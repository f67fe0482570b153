#pragma once

// The run set-up shared by the benchmarks that run an analysis as main runs it.

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "analysis/wiring/VX_RunWiring.h"
#include "basic/VX_Allocator.h"
#include "basic/VX_Lists.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"

namespace vxbench {

// A fresh directory under $TMPDIR (else /tmp) named after `name`, holding the file
// "input" with the text; "" after a message when it cannot be made.
inline std::string run_directory_with_input(const char* name, const std::string& input) {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/" + name + "-XXXXXX";
  const char* dir = mkdtemp(&pattern[0]);
  if (!dir) {
    std::fprintf(stderr, "cannot create a run directory from %s\n", pattern.c_str());
    return "";
  }
  FILE* file = std::fopen((std::string(dir) + "/input").c_str(), "w");
  if (!file) return "";
  std::fputs(input.c_str(), file);
  std::fclose(file);
  return dir;
}

// The start of a run in dir as main makes it: wiring, allocator, run files.
inline void open_run(const std::string& dir) {
  install_run_wiring();
  run_directory = dir + "/";
  set_up_allocator(0);
  open_run_files();
  check_run_wiring();
  init_bit_arrays();
}

// The end of a run after the analysis is released.
inline void close_run() {
  release_boundaries();
  release_integration_rules();
  close_run_files();
}

}  // namespace vxbench
