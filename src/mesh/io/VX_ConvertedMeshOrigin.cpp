/*
 * Remembers which foreign file a native mesh file was converted from, comparing names without
 * their directories.
 */
#include "mesh/io/VX_ConvertedMeshOrigin.h"

namespace {

// The part of a path after its last "/".
std::string base_name(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

void VX_ConvertedMeshOrigin::Begin(const std::string& native, const std::string& foreign) {
  nativeName = base_name(native);
  foreignName = base_name(foreign);
  // Swapping with an empty vector also releases the memory, which clear() would keep.
  std::vector<int32_t>().swap(nodeLines);
  std::vector<int32_t>().swap(elementLines);
  std::vector<int>().swap(passedOverIds);
}

const char* VX_ConvertedMeshOrigin::ForeignName(const std::string& native) const {
  // Before Begin the native name is empty, so the result is null.
  return !nativeName.empty() && base_name(native) == nativeName ? foreignName.c_str() : nullptr;
}
