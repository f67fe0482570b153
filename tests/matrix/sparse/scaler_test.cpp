/*
 * Checks how scalers apply real diagonal factors to raw arrays, vectors and matrices, and how
 * unscaling takes them off again. A diagonal scaler gets its factors either by hand through GetD
 * or from a matrix through SetUp, and the scale call must come before its unscale call. The void
 * scaler stands in where no scaling is wanted, so its scale and unscale calls must leave the data
 * as it was. The typed cases run for real and complex scalars, and the last case covers the checks
 * that fail.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <vector>

#include "matrix/SolverTestSupport.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/sparse/VX_Scaler.h"
#include "support/JobStop.h"

namespace {

using vxtest::check_failure;
using vxtest::Complex;
using vxtest::dense_vector;
using vxtest::scalar;
using vxtest::scalars;
using vxtest::values_of;

const std::string scaler_source = "src/matrix/sparse/VX_Scaler.cpp";

template <class T>
void set_factors(VX_DiagonalScaler<T>& scaler, const std::vector<double>& factors) {
  // SetUp(n) must come first, because the loop writes n factors straight through the pointer from
  // GetD, with no bounds check.
  scaler.SetUp(static_cast<int>(factors.size()));
  for (size_t i = 0; i < factors.size(); ++i) scaler.GetD()[i] = factors[i];
}

template <class T>
class ScalerTest : public ::testing::Test {};

using Scalars = ::testing::Types<double, Complex>;
TYPED_TEST_SUITE(ScalerTest, Scalars);

TYPED_TEST(ScalerTest, DiagonalScalingMultipliesAndUnscalingDividesBothParts) {
  using T = TypeParam;
  VX_DiagonalScaler<T> scaler;
  set_factors(scaler, {0.5, 2.0});

  std::vector<T> a = scalars<T>({Complex(4.0, 2.0), Complex(4.0, -6.0)});
  scaler.ScaleArray(a.data());
  // The real factor acts on both parts: (4, 2) * 0.5 = (2, 1) and (4, -6) * 2 = (8, -12). Powers
  // of two round nowhere, so exact comparison holds here and after the division.
  EXPECT_EQ(a, scalars<T>({Complex(2.0, 1.0), Complex(8.0, -12.0)}));
  scaler.UnscaleArray(a.data());
  EXPECT_EQ(a, scalars<T>({Complex(4.0, 2.0), Complex(4.0, -6.0)}));

  auto v = dense_vector<T>({Complex(4.0, 2.0), 4.0});
  scaler.ScaleVector(*v);
  EXPECT_EQ(values_of(*v), scalars<T>({Complex(2.0, 1.0), 8.0}));
  scaler.UnscaleVector(*v);
  EXPECT_EQ(values_of(*v), scalars<T>({Complex(4.0, 2.0), 4.0}));

  // A dense vector takes the factors of a diagonal scaler and ignores a void one.
  v->ScaleBy(scaler);
  EXPECT_EQ(values_of(*v), scalars<T>({Complex(2.0, 1.0), 8.0}));
  VX_VoidScaler<T> none;
  v->ScaleBy(none);
  EXPECT_EQ(values_of(*v), scalars<T>({Complex(2.0, 1.0), 8.0}));
}

TYPED_TEST(ScalerTest, ScaledSquaredNormSumsTheSquaredModuliOfTheScaledValues) {
  using T = TypeParam;
  VX_DiagonalScaler<T> scaler;
  set_factors(scaler, {1.0, 0.5});
  const std::vector<T> a = scalars<T>({3.0, 4.0});
  // The factor is applied before squaring: (3 * 1)^2 + (4 * 0.5)^2 = 9 + 4 = 13.
  EXPECT_EQ(scaler.ScaledSquaredNorm(a.data()), 13.0);
  auto v = dense_vector<T>({Complex(0.0, 3.0), Complex(4.0, 2.0)});
  // The real scalar type keeps only the real parts 0 and 4, giving 0 + (4 * 0.5)^2 = 4. In the
  // complex case |3i|^2 = 9 and (4, 2) * 0.5 = (2, 1) adds 4 + 1.
  const double expected = std::is_same_v<T, double> ? 0.0 + 4.0 : 9.0 + 4.0 + 1.0;
  EXPECT_EQ(scaler.ScaledSquaredNorm(*v), expected);
}

TYPED_TEST(ScalerTest, PermutationsMoveTheFactorsAndBack) {
  using T = TypeParam;
  VX_DiagonalScaler<T> scaler;
  set_factors(scaler, {1.0, 2.0, 3.0});
  // The index is 1-based and names the target place: factor 1 goes to place 2, factor 2 to place 3
  // and factor 3 to place 1, giving {3, 1, 2}. Going back with the same index undoes this.
  const int index[] = {2, 3, 1};
  double scratch[3];
  scaler.PermuteForward(index, scratch);
  EXPECT_EQ(std::vector<double>(scaler.GetD(), scaler.GetD() + 3), (std::vector<double>{3.0, 1.0, 2.0}));
  scaler.PermuteBack(index, scratch);
  EXPECT_EQ(std::vector<double>(scaler.GetD(), scaler.GetD() + 3), (std::vector<double>{1.0, 2.0, 3.0}));
}

TYPED_TEST(ScalerTest, TheMatrixComputesTheFactorsAndUnscalingRestoresIt) {
  using T = TypeParam;
  // The diagonal mixes a positive, a complex and a negative entry, since the factor uses the
  // modulus. For -0.25 it is 1 / sqrt(0.25) = 2, and the scaled entry -0.25 * 2 * 2 = -1 keeps its
  // sign.
  vxtest::DenseMatrix a = {{4.0, -1.0, 0.0}, {-1.0, Complex(9.0, 3.0), 2.0}, {0.0, 2.0, -0.25}};
  vxtest::SymmetricSystem<T> system(a);
  const std::vector<T> before(system.matrix->GetValues(), system.matrix->GetValues() + system.matrix->GetSize());

  VX_DiagonalScaler<T> scaler;
  scaler.SetUp(system.matrix.get());
  ASSERT_EQ(scaler.GetDimension(), 3);
  scaler.ScaleMatrix(*system.matrix);
  for (int i = 0; i < 3; ++i) {
    EXPECT_DOUBLE_EQ(scaler.GetD()[i], 1.0 / std::sqrt(std::abs(scalar<T>(a[i][i])))) << i;
  }
  // The scaled diagonal has modulus one.
  EXPECT_NEAR(std::abs(system.matrix->Value(2, 2)), 1.0, 1e-15);
  EXPECT_NEAR(std::abs(system.matrix->Value(1, 0) - scalar<T>(-1.0) * scaler.GetD()[0] * scaler.GetD()[1]), 0.0, 1e-15);

  scaler.UnscaleMatrix(*system.matrix);
  for (size_t k = 0; k < before.size(); ++k) {
    // Factors such as 1 / sqrt(|9 + 3i|) are rounded, so the restored values are compared with a
    // tolerance.
    EXPECT_NEAR(std::abs(system.matrix->GetValues()[k] - before[k]), 0.0, 1e-14) << k;
  }
}

TYPED_TEST(ScalerTest, TheVoidScalerChangesNothing) {
  using T = TypeParam;
  vxtest::SymmetricSystem<T> system(vxtest::laplace_1d(3));
  const std::vector<T> before(system.matrix->GetValues(), system.matrix->GetValues() + system.matrix->GetSize());
  VX_VoidScaler<T> scaler;
  scaler.SetUp(system.matrix.get());
  scaler.ScaleMatrix(*system.matrix);
  scaler.UnscaleMatrix(*system.matrix);
  EXPECT_EQ(std::vector<T>(system.matrix->GetValues(), system.matrix->GetValues() + before.size()), before);
  auto v = dense_vector<T>({1.0, Complex(2.0, 3.0)});
  scaler.ScaleVector(*v);
  scaler.ScaleArray(v->GetData());
  scaler.UnscaleArray(v->GetData());
  EXPECT_EQ(values_of(*v), scalars<T>({1.0, Complex(2.0, 3.0)}));
  // Only the const overload of GetD returns null for a void scaler; the non-const one fails a
  // check, as the next test shows.
  const VX_VoidScaler<T>& constant = scaler;
  EXPECT_EQ(constant.GetD(), nullptr);
}

TEST(Scaler, UnsupportedOperationsAndShortVectorsStop) {
  VX_VoidScaler<double> none;
  EXPECT_CHECK_FAILS(none.GetD(), check_failure("false", scaler_source));
  EXPECT_CHECK_FAILS(none.ScaledSquaredNorm(static_cast<const double*>(nullptr)),
                     check_failure("false", scaler_source));
  VX_DenseVector<double> v(2);
  EXPECT_CHECK_FAILS(none.UnscaleVector(v), "Assertion failed: false");

  VX_DiagonalScaler<double> scaler;
  // A vector must be at least as long as the scaler: 2 >= 3 fails here.
  scaler.SetUp(3);
  EXPECT_CHECK_FAILS(scaler.ScaleVector(v), check_failure("v.GetDimension() >= n", scaler_source));
  VX_DiagonalScaler<double> short_scaler;
  // ScaleBy checks the other direction: a scaler of dimension 1 cannot serve a vector of dimension
  // 2.
  short_scaler.SetUp(1);
  EXPECT_CHECK_FAILS(v.ScaleBy(short_scaler),
                     check_failure("diagonal->GetDimension() >= this->dimension", scaler_source));
}

}  // namespace
