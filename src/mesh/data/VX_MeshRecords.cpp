/*
 * Moves both ends of an id range and its shift sum together.
 */
#include "mesh/data/VX_MeshRecords.h"

#include "basic/VX_Check.h"

void VX_IdRange::Shift(int32_t shift) {
  const long long low = static_cast<long long>(min) + shift;
  const long long high = static_cast<long long>(max) + shift;
  // An empty range has min at INT_MAX, so a positive shift fails here.
  VX_CHECK(low >= INT_MIN && high <= INT_MAX);
  min = static_cast<int32_t>(low);
  max = static_cast<int32_t>(high);
  third = static_cast<int32_t>(static_cast<uint32_t>(third) + static_cast<uint32_t>(shift));
}
