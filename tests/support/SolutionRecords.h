#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/VX_SolutionFile.h"

namespace vxtest {

// The bytes of the records of a "solution" file (given whole): what follows the stamp of
// its model. Empty when the file has no stamp of a length it can hold.
inline std::string stored_records(const std::string& file) {
  if (file.size() < sizeof(VX_SolutionStampHead)) return std::string();
  int64_t bytes = 0;
  std::memcpy(&bytes, file.data() + offsetof(VX_SolutionStampHead, bytes), sizeof bytes);
  if (bytes < static_cast<int64_t>(sizeof(VX_SolutionStampHead)) ||
      bytes > static_cast<int64_t>(file.size())) {
    return std::string();
  }
  return file.substr(static_cast<size_t>(bytes));
}

// A "solution" file (given whole) with the identity of the run that solved it zeroed:
// two solves of one model write the same file but for it.
inline std::string without_run_identity(std::string file) {
  const size_t at = offsetof(VX_SolutionStampHead, solveId);
  if (file.size() >= sizeof(VX_SolutionStampHead)) {
    std::memset(&file[at], 0, sizeof(VX_SolutionStampHead::solveId));
  }
  return file;
}

}  // namespace vxtest
