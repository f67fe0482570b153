#pragma once

#include <cstdint>

// The mirror flags of a coordinate system or of the whole model: each of x, y, z is
// 0 (no mirror plane), 1 (symmetric mirror: vectors keep their sign) or -1
// (antisymmetric mirror: vectors change sign); rotation is the number of rotational
// repetitions about the global z axis (negative: the field changes sign from one
// repetition to the next).
struct SYMMETRY_FLAGS {
  int32_t x;
  int32_t y;
  int32_t z;
  int32_t rotation;
  int32_t reserved;  // always 0
};
static_assert(sizeof(SYMMETRY_FLAGS) == 20, "five 32-bit fields");

// The transformation matrices of every symmetric image of the model, 3 x 3 each,
// row-major as double[3][3] (a(i, j) = m[i][j]). Image n maps a point p of the model
// to point[n] p, a vector field value v to vector[n] v and a pseudo-vector field value
// (flux density of a vector potential, for instance) b to pseudoVector[n] b.
// The record owns its three arrays.
struct SYMMETRY_MATRICES {
  SYMMETRY_MATRICES() = default;
  SYMMETRY_MATRICES(const SYMMETRY_MATRICES&) = delete;
  SYMMETRY_MATRICES& operator=(const SYMMETRY_MATRICES&) = delete;
  ~SYMMETRY_MATRICES();

  int32_t x = 0;
  int32_t y = 0;
  int32_t z = 0;
  int32_t rotation = 1;  // never 0
  int32_t reserved = 0;
  int32_t count = 0;  // (|x| + 1)(|y| + 1)(|z| + 1)|rotation|
  double (*point)[3][3] = nullptr;
  double (*pseudoVector)[3][3] = nullptr;
  double (*vector)[3][3] = nullptr;
};

// The symmetry of the model from the SYMMETRY card; null when the card is not given.
// Owned by the program (released and replaced when the card is read again).
extern SYMMETRY_MATRICES* symmetry_matrices;

// Builds the images of the flags x, y, z (each -1, 0 or 1) and the rotation count
// (0 is taken as 1). Images run over the rotation steps (outermost), then the z, y and
// x mirrors (innermost). When the arrays cannot be taken, or there are more images
// than an int counts, writes "*** symmetry matrices in symmetry  cannot be allocated
// ****\n" to "stderr" and stops the job with code 1. The caller owns the result.
SYMMETRY_MATRICES* make_symmetry_matrices(int x, int y, int z, int rotation);
