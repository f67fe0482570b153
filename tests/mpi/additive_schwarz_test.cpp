/*
 * Checks, for real and complex scalars, that the additive Schwarz preconditioner is symmetric on a
 * slab divided over the MPI processes. The matrix is accumulated and each domain factorized before
 * the preconditioner is applied to two different vectors, whose cross products must agree.
 */
#include <gtest/gtest.h>

#include <complex>
#include <memory>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainPreconditioners.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_SolverKind.h"
#include "support/ScalarValue.h"
#include "support/SlabSystem.h"

namespace {

using vxtest::value_of;

template <class T>
class AdditiveSchwarzMpiTest : public ::testing::Test {};
using Scalars = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(AdditiveSchwarzMpiTest, Scalars);

// M^-1 = sum over the domains of R_d^T (L D L^T)_d^-1 R_d is symmetric (complex
// symmetric): x . M^-1 y = y . M^-1 x with the unconjugated global inner product.
TYPED_TEST(AdditiveSchwarzMpiTest, PreconditionerOfTheSlabIsSymmetric) {
  using T = TypeParam;
  vxtest::SlabSystem s(6, mpi_size(), mpi_rank());
  auto A = s.Matrix<T>();
  cg_iteration record{};
  record.solverKind = solver_kind_domain_additive_schwarz;
  record.accelerationFactor = 1.0;
  VX_DomainEquations<T> equation(&record, A.get(), &s);
  // The cast yields null if the equation built another kind of preconditioner, which ends the test
  // here.
  auto* pre = dynamic_cast<VX_AdditiveSchwarzPreconditioner<T>*>(equation.GetPreconditioner());
  ASSERT_NE(pre, nullptr);
  A->Accumulate();
  ASSERT_EQ(pre->FactorizeDomain(*A, record.accelerationFactor), 0);

  // Global values, so that x and y are accumulated.
  const auto fill = [&](VX_Vector<T>& v, int seed) {
    for (int u = 0; u < s.slab.NumLocal(); ++u) {
      const int g = s.slab.Global(u);
      // Values depend on the global number g alone, so copies of an unknown in several domains
      // agree: g = 5, seed = 3 gives 1 + 2/7 and 3/4.
      v.GetDomainVector(mpi_rank())->At(u) =
          value_of<T>(1.0 + ((g * seed) % 13) / 7.0, ((g + seed) % 5) / 4.0);
    }
    v.SetAccumulated(true);
  };
  std::unique_ptr<VX_Vector<T>> x = equation.CreateVector();
  std::unique_ptr<VX_Vector<T>> y = equation.CreateVector();
  std::unique_ptr<VX_Vector<T>> mx = equation.CreateVector();
  std::unique_ptr<VX_Vector<T>> my = equation.CreateVector();
  // Different seeds matter: with x equal to y both products would match trivially.
  fill(*x, 3);
  fill(*y, 11);
  pre->Apply(*x, *mx);
  pre->Apply(*y, *my);
  EXPECT_TRUE(mx->Accumulated());
  const T xmy = x->Dot(*my);
  const T ymx = y->Dot(*mx);
  // Relative to the product itself; a zero product fails, since the comparison is strict.
  EXPECT_LT(std::abs(xmy - ymx), 1e-12 * std::abs(xmy));
}

}  // namespace
