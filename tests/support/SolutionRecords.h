#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "analysis/VX_SolutionFile.h"
#include "io/VX_FrameHash.h"

namespace vxtest {

// A "solution" file (given whole) without the seal after its records, when it ends with
// one.
inline std::string without_seal(const std::string& file) {
  constexpr size_t seal = sizeof(VX_SolutionSeal);
  if (file.size() < seal ||
      file.compare(file.size() - 8, 8, "VXSOLEND") != 0) {
    return file;
  }
  return file.substr(0, file.size() - seal);
}

// The bytes of the records of a "solution" file (given whole): what follows the stamp of
// its model, up to the seal. Empty when the file has no stamp of a length it can hold.
inline std::string stored_records(const std::string& file) {
  const std::string unsealed = without_seal(file);
  if (unsealed.size() < sizeof(VX_SolutionStampHead)) return std::string();
  int64_t bytes = 0;
  std::memcpy(&bytes, unsealed.data() + offsetof(VX_SolutionStampHead, bytes), sizeof bytes);
  if (bytes < static_cast<int64_t>(sizeof(VX_SolutionStampHead)) ||
      bytes > static_cast<int64_t>(unsealed.size())) {
    return std::string();
  }
  return unsealed.substr(static_cast<size_t>(bytes));
}

// A "solution" file (given whole, with its stamp) whose records were changed, sealed
// again as the solving run seals what it wrote: the seal of the file as it now stands.
inline std::string resealed(const std::string& file) {
  std::string unsealed = without_seal(file);
  const std::string records = stored_records(unsealed);
  VX_FrameHash hash;
  hash.Add(records.data(), records.size());
  VX_SolutionSeal seal{};
  seal.bytes = static_cast<int64_t>(records.size());
  seal.hash = hash.Value();
  std::memcpy(seal.tag, "VXSOLEND", sizeof seal.tag);
  unsealed.append(reinterpret_cast<const char*>(&seal), sizeof seal);
  return unsealed;
}

// A "solution" file (given whole) with the identity of the run that solved it and the
// hash that ends the stamp zeroed: two solves of one model write the same file but for
// them.
inline std::string without_run_identity(std::string file) {
  const size_t at = offsetof(VX_SolutionStampHead, solveId);
  if (file.size() >= sizeof(VX_SolutionStampHead)) {
    std::memset(&file[at], 0, sizeof(VX_SolutionStampHead::solveId));
    // The hash that ends the stamp covers the identity.
    int64_t bytes = 0;
    std::memcpy(&bytes, file.data() + offsetof(VX_SolutionStampHead, bytes), sizeof bytes);
    if (bytes >= static_cast<int64_t>(sizeof(VX_SolutionStampHead) + sizeof(uint64_t)) &&
        bytes <= static_cast<int64_t>(file.size())) {
      std::memset(&file[static_cast<size_t>(bytes) - sizeof(uint64_t)], 0, sizeof(uint64_t));
    }
  }
  return file;
}

}  // namespace vxtest
