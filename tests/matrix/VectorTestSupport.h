#pragma once

// Helpers of the vector tests: scalars of either type from complex literals, a vector's
// values, the message of a failed consistency check, the "stderr" file of a stop, and
// the allocation trace of what a function does.

#include <gtest/gtest.h>

#include <complex>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "basic/VX_Allocator.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "matrix/vector/VX_Vector.h"
#include "support/TestSupport.h"

namespace vxtest {

using Complex = std::complex<double>;

// The scalar of type T for a complex literal: the real part for double vectors.
template <class T>
T scalar(Complex z) {
  if constexpr (std::is_same_v<T, double>) {
    return z.real();
  } else {
    return z;
  }
}

template <class T>
std::vector<T> scalars(const std::vector<Complex>& values) {
  std::vector<T> result;
  for (const Complex& z : values) result.push_back(scalar<T>(z));
  return result;
}

// Entries 0 .. GetDimension()-1 through Get.
template <class T>
std::vector<T> values_of(const VX_Vector<T>& x) {
  std::vector<T> result;
  for (int i = 0; i < x.GetDimension(); ++i) result.push_back(x.Get(i));
  return result;
}

// The regular expression of a failed consistency check of the expression in the
// source file. Only the characters special in extended syntax are escaped: "]" and "}"
// are ordinary there, and escaping an ordinary character is an error.
inline std::string check_failure(const std::string& expression, const std::string& file) {
  std::string escaped;
  for (char c : "Assertion failed: " + expression + ", file " + file + ", line ") {
    if (std::strchr("\\^$.|?*+()[{", c)) escaped += '\\';
    escaped += c;
  }
  return escaped;
}

// Points "stderr" at the file "stderr" of the run directory until Close. A stop caught
// in-process leaves the file open, so the test closes it before reading it.
class StderrLog {
 public:
  explicit StderrLog(const RunDirectory& dir) : path(dir.File("stderr")) {
    stderr_stream = std::fopen(path.c_str(), "w");
  }
  ~StderrLog() { CloseFile(); }
  StderrLog(const StderrLog&) = delete;
  StderrLog& operator=(const StderrLog&) = delete;

  // Closes the file and gives what was written to it.
  std::string Close() {
    CloseFile();
    return read_file(path);
  }

 private:
  void CloseFile() {
    if (stderr_stream) std::fclose(stderr_stream);
    stderr_stream = nullptr;
  }

  std::string path;
};

// Runs the body in a child process with the allocation trace of a fresh run directory
// and returns the trace's lines.
template <class Body>
std::vector<std::string> allocation_trace(Body body) {
  RunDirectory dir;
  EXPECT_EXIT(
      {
        set_stop_handler(nullptr);
        run_directory = dir.Dir() + "/";
        set_up_allocator(0);
        body();
        close_allocation_trace();
        std::exit(0);
      },
      ::testing::ExitedWithCode(0), "");
  const std::string trace = dir.Read("alloc_out");
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = trace.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(trace.substr(start, end - start));
  }
  return lines;
}

}  // namespace vxtest
