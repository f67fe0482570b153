/*
 * Checks the scalar and diagonal 3 x 3 tensors, mostly through their common base class, with
 * results small enough to work out by hand. Entries are read and set, then vectors are multiplied
 * and divided component by component. The batch division is held against single divisions bit for
 * bit, and the last test covers entries that a kind has no room for.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "matrix/dense/VX_3dTensor.h"
#include "support/JobStop.h"

namespace {

TEST(Tensor3d, ScalarTensorIsTheValueTimesTheIdentity) {
  VX_3dScalarTensor<double> scalar(2.0);
  VX_3dTensor<double>& t = scalar;
  EXPECT_EQ(t.IsIsotropic(), 1);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) EXPECT_EQ(t.Get(i, j), i == j ? 2.0 : 0.0) << i << j;
  }
  double v[3] = {1, -2, 6};
  double out[3];
  t.Multiply(out, v);
  EXPECT_EQ(out[0], 2);
  EXPECT_EQ(out[1], -4);
  EXPECT_EQ(out[2], 12);
  t.Divide(v, v);  // in place
  EXPECT_EQ(v[0], 0.5);
  EXPECT_EQ(v[2], 3);
  // The scalar kind stores one value, set through (0, 0), so the change shows at (2, 2) too.
  t.Set(5.0, 0, 0);
  EXPECT_EQ(t.Get(2, 2), 5.0);
  t.SetZero();
  EXPECT_EQ(t.Get(1, 1), 0.0);
  // Division by a zero tensor is not checked: 0.5 / 0 gives infinity.
  t.Divide(out, v);
  EXPECT_TRUE(std::isinf(out[0]));
}

TEST(Tensor3d, DiagonalTensorScalesEachComponent) {
  VX_3dDiagonalTensor<double> diagonal(1.0, 2.0, 4.0);
  VX_3dTensor<double>& t = diagonal;
  EXPECT_EQ(t.IsIsotropic(), 0);
  EXPECT_EQ(t.Get(1, 1), 2.0);
  EXPECT_EQ(t.Get(1, 2), 0.0);
  t.Set(8.0, 2, 2);
  const double v[3] = {3, 3, 16};
  double out[3];
  t.Multiply(out, v);
  EXPECT_EQ(out[0], 3);
  EXPECT_EQ(out[1], 6);
  EXPECT_EQ(out[2], 128);
  t.Divide(out, v);
  EXPECT_EQ(out[1], 1.5);
  EXPECT_EQ(out[2], 2);
  t.SetZero();
  EXPECT_EQ(t.Get(0, 0) + t.Get(1, 1) + t.Get(2, 2), 0.0);
}

// DivideEach gives the bits of one Divide per vector for every count (odd value counts
// leave one value alone), for values that round, signed zeros, infinities and NaN, and
// for a zero or negative tensor.
TEST(Tensor3d, DivideEachGivesTheBitsOfDivideVectorByVector) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> real(-1.0, 1.0);
  const double special[] = {0.0, -0.0, std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(), 1e-310};
  for (const double value : {4.0e-3, -3.0, 1.0 / 3.0, 0.0}) {
    const VX_3dScalarTensor<double> scalar(value);
    const VX_3dDiagonalTensor<double> diagonal(value, 7.0, -0.3);
    const VX_3dTensor<double>* tensors[] = {&scalar, &diagonal};
    for (const VX_3dTensor<double>* t : tensors) {
      for (int count = 0; count <= 5; ++count) {
        // The extra slot lies past the last vector; it must keep its 99.0 in both outputs, which
        // shows that nothing is written beyond 3 x count values.
        std::vector<double> v(3 * static_cast<size_t>(count) + 1);
        for (size_t k = 0; k < v.size(); ++k) v[k] = k % 4 == 3 ? special[k / 4 % 5] : real(random);
        std::vector<double> each(v.size(), 99.0), one(v.size(), 99.0);
        t->DivideEach(each.data(), v.data(), count);
        for (int k = 0; k < count; ++k) t->Divide(one.data() + 3 * k, v.data() + 3 * k);
        // Bytes are compared because == would accept 0.0 for -0.0 and reject equal NaNs, such as
        // those from 0.0 / 0.0 with the zero tensor.
        EXPECT_EQ(std::memcmp(each.data(), one.data(), sizeof(double) * v.size()), 0)
            << value << " " << count;
      }
    }
  }
}

// The scalar kind accepts only (0, 0), even though (1, 1) reads back its value. The diagonal kind
// accepts i == j, which (3, 3) satisfies, so that call has to fail on the index range instead.
TEST(Tensor3d, SettingAnEntryTheKindCannotHoldFailsItsCheck) {
  VX_3dScalarTensor<double> scalar(1.0);
  VX_3dDiagonalTensor<double> diagonal;
  EXPECT_CHECK_FAILS(scalar.Set(1.0, 1, 1),
                     "Assertion failed: i==0 && j==0, file src/matrix/dense/VX_3dTensor.cpp, line");
  EXPECT_CHECK_FAILS(diagonal.Set(1.0, 0, 1),
                     "Assertion failed: i==j, file src/matrix/dense/VX_3dTensor.cpp, line");
  EXPECT_CHECK_FAILS(diagonal.Set(1.0, 3, 3), "Assertion failed");
}

}  // namespace
