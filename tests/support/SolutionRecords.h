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

}  // namespace vxtest
