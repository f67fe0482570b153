#include <gtest/gtest.h>

#include <complex>
#include <memory>
#include <vector>

#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "support/ScalarValue.h"
#include "support/SlabSystem.h"

namespace {

using vxtest::value_of;

// The slab system of this process (process_rank is set by the test program's
// environment), with its put/gets and the global test vector
// x_g = 1 + (7g mod 11)/8 (+ i (5g mod 3)/4).
template <class T>
struct Slab {
  explicit Slab(int n) : system(n, mpi_size(), mpi_rank()), matrix(system.Matrix<T>()) {
    if (system.MatrixPutGetProfiles()) {
      matrixPutGets = std::make_unique<VX_PutGets<T>>(*system.MatrixPutGetProfiles());
      vectorPutGets = std::make_unique<VX_PutGets<T>>(*system.VectorPutGetProfiles());
      matrix->SetPutGets(matrixPutGets.get());
    }
    for (int g = 0; g < system.slab.NumGlobal(); ++g) {
      global.push_back(value_of<T>(1.0 + 0.125 * ((7 * g) % 11), 0.25 * ((5 * g) % 3)));
    }
  }
  ~Slab() { matrix->SetPutGets(nullptr); }

  std::unique_ptr<VX_DomainVectors<T>> Vector() {
    VX_VariableDependences* flags =
        system.VectorPutGetProfiles() ? system.VectorPutGetProfiles()->Dependences() : nullptr;
    return std::make_unique<VX_DomainVectors<T>>(system.DomainVectorProfile(), vectorPutGets.get(),
                                                 flags);
  }
  // x accumulated: every process holds the global values of its nodes.
  std::unique_ptr<VX_DomainVectors<T>> X() {
    auto x = Vector();
    for (int u = 0; u < system.slab.NumLocal(); ++u) {
      x->GetDomainVector(mpi_rank())->At(u) = global[static_cast<size_t>(system.slab.Global(u))];
    }
    x->SetAccumulated(true);
    return x;
  }
  // The largest difference between the accumulated product A x and the one-process
  // product.
  double ProductError() {
    auto x = X();
    auto y = Vector();
    matrix->Multiply(*x, *y, false, T(1.0));
    EXPECT_FALSE(y->Accumulated());
    y->Accumulate();
    double error = 0.0;
    for (int u = 0; u < system.slab.NumLocal(); ++u) {
      const T expected = system.slab.GlobalProduct(global, system.slab.Global(u));
      error = std::max(error, std::abs(y->GetDomainVector(mpi_rank())->Get(u) - expected));
    }
    return error;
  }

  vxtest::SlabSystem system;
  std::unique_ptr<VX_DomainSymmetricMatrices<T>> matrix;
  std::unique_ptr<VX_PutGets<T>> matrixPutGets;
  std::unique_ptr<VX_PutGets<T>> vectorPutGets;
  std::vector<T> global;
};

template <class T>
class DomainMatricesMpiTest : public ::testing::Test {};
using Scalars = ::testing::Types<double, std::complex<double>>;
TYPED_TEST_SUITE(DomainMatricesMpiTest, Scalars);

TYPED_TEST(DomainMatricesMpiTest, DistributedProductAccumulatesToTheOneProcessProduct) {
  Slab<TypeParam> s(6);
  EXPECT_LT(s.ProductError(), 1e-12);
}

// Accumulated, every stored value of the own rows is the global Laplacian's: 6 on the
// diagonal, -1 between neighbours, also on the shared planes.
TYPED_TEST(DomainMatricesMpiTest, AccumulateSumsTheSharedValues) {
  using T = TypeParam;
  Slab<T> s(6);
  s.matrix->Accumulate();
  EXPECT_TRUE(s.matrix->Accumulated());
  const VX_SparseMatrix<T>& block = *s.matrix->GetDomainMatrix(mpi_rank())->SparseBlock(0);
  const unsigned long long* heads = block.RowHeads();
  const unsigned int* cols = block.Columns();
  int wrong = 0;
  for (int r = 0; r < block.GetNumRows(); ++r) {
    for (unsigned long long k = heads[r]; k < heads[r + 1]; ++k) {
      const T expected = static_cast<int>(cols[k]) == r ? T(6.0) : T(-1.0);
      if (std::abs(block.GetValues()[k] - expected) > 1e-14) ++wrong;
    }
  }
  EXPECT_EQ(wrong, 0);
}

// The solver's sequence: save the interface blocks, accumulate, put them back; the
// matrix is distributed again and multiplies as before.
TYPED_TEST(DomainMatricesMpiTest, InterfaceCopyRestoresTheDistributedMatrix) {
  using T = TypeParam;
  Slab<T> s(5);
  auto copy = VX_DomainSymmetricMatrices<T>::InterfaceCopy(*s.matrix);
  s.matrix->Accumulate();
  s.matrix->CopyInterfaceBlocks(*copy, s.matrix->GetPutGets());
  EXPECT_FALSE(s.matrix->Accumulated());
  EXPECT_LT(s.ProductError(), 1e-12);
}

TEST(DomainMatricesMpi, RowCountSumsTheDomainsRows) {
  Slab<double> s(5);
  // Every shared plane of n x n nodes counts once per slab.
  EXPECT_EQ(s.matrix->GetNumRows(), 125 + 25 * (mpi_size() - 1));
}

}  // namespace
