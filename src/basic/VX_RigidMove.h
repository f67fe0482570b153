#pragma once

#include "basic/VX_3dVector.h"

// A rigid move of a body from one place to another: x = R x0 + shift, R a proper
// rotation (row-major), shift in metres. A plain value type; the identity by default.
struct VX_RigidMove {
  double R[3][3] = {{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}};
  VX_3dVector shift = {0.0, 0.0, 0.0};

  // The vector v of the first place turned to the second: R v.
  VX_3dVector Turn(const VX_3dVector& v) const {
    return {R[0][0] * v.x + R[0][1] * v.y + R[0][2] * v.z,
            R[1][0] * v.x + R[1][1] * v.y + R[1][2] * v.z,
            R[2][0] * v.x + R[2][1] * v.y + R[2][2] * v.z};
  }
  // The vector of the first place that the move turns to v: R^T v.
  VX_3dVector TurnBack(const VX_3dVector& v) const {
    return {R[0][0] * v.x + R[1][0] * v.y + R[2][0] * v.z,
            R[0][1] * v.x + R[1][1] * v.y + R[2][1] * v.z,
            R[0][2] * v.x + R[1][2] * v.y + R[2][2] * v.z};
  }
  // The point of the first place that the move takes to x: R^T (x - shift).
  VX_3dPoint Back(const VX_3dPoint& x) const { return TurnBack(x - shift); }
  // The 3 x 3 tensor t (row by row) of the first place turned to the second: R t R^T
  // (out may be t).
  void TurnTensor(const double* t, double* out) const {
    transform_tensor({R[0][0], R[1][0], R[2][0]}, {R[0][1], R[1][1], R[2][1]},
                     {R[0][2], R[1][2], R[2][2]}, t, out);
  }
};
