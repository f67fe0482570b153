#pragma once

#include <cstring>

// Two doubles handled as one (one SSE2 register): each operation acts on both lanes
// exactly as it acts on one double, so a loop that forms two values at once gives the
// same bits as forming them one at a time. The build allows no fused multiply-add.
typedef double VX_Twin __attribute__((vector_size(2 * sizeof(double))));

inline VX_Twin load_twin(const double* p) {
  VX_Twin v;
  std::memcpy(&v, p, sizeof v);
  return v;
}

inline void store_twin(double* p, VX_Twin v) { std::memcpy(p, &v, sizeof v); }
