#pragma once

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "support/TestSupport.h"

namespace vxtest {

// Fixture of card-reader tests: an input file "input" in a fresh run directory, with
// "check" pointed at a file beside it. For test programs that link the io library.
class CardFileTest : public ::testing::Test {
 protected:
  void SetUp() override { run_directory = dir.Dir() + "/"; }
  void TearDown() override {
    CloseCheck();
    if (errorLogOpen) ErrorLog();
    run_directory.clear();
  }

  // Writes the cards to "input", opens it for reading and opens "check".
  VX_TextFile* Open(const std::string& content) {
    CloseCheck();
    dir.Write("input", content);
    input = std::make_unique<VX_TextFile>("input");
    input->Open("r");
    check_stream = std::fopen(dir.File("check").c_str(), "w");
    return input.get();
  }
  void CloseCheck() {
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
  }
  // Closes "check" and returns what was written to it.
  std::string Check() {
    CloseCheck();
    return dir.Read("check");
  }

  // Points "stderr" at a file beside the input; ErrorLog closes it and returns what was
  // written to it.
  void OpenErrorLog() {
    stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
    errorLogOpen = stderr_stream != nullptr;
  }
  std::string ErrorLog() {
    if (errorLogOpen) std::fclose(stderr_stream);
    stderr_stream = nullptr;
    errorLogOpen = false;
    return dir.Read("stderr");
  }

  RunDirectory dir;
  std::unique_ptr<VX_TextFile> input;

 private:
  bool errorLogOpen = false;
};

}  // namespace vxtest
