#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainPreconditioners.h"
#include "matrix/solver/VX_SolverKind.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "potential/VX_SystemPotentials.h"
#include "support/JobStop.h"
#include "support/SlabSystem.h"

namespace {

using Complex = std::complex<double>;

class AsDomain {
 public:
  explicit AsDomain(int d) { process_rank = d; }
  ~AsDomain() { process_rank = saved; }

 private:
  int saved = process_rank;
};

// "check" as a temporary file for the test's lifetime; Text() gives what was written.
class CheckFile {
 public:
  CheckFile() : file(std::tmpfile()) { check_stream = file; }
  ~CheckFile() {
    check_stream = saved;
    std::fclose(file);
  }
  std::string Text() const {
    std::fflush(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
      text.push_back(static_cast<char>(c));
    return text;
  }

 private:
  FILE* file;
  FILE* saved = check_stream;
};

cg_iteration record_with(double accelerationFactor) {
  cg_iteration record{};
  record.solverKind = solver_kind_domain_additive_schwarz;
  record.negativeAcceleration = accelerationFactor < 0.0;
  record.accelerationFactor = std::fabs(accelerationFactor);
  return record;
}

// A one-domain system of the given block sizes whose lower triangle holds the listed
// couplings (global unknown numbers, row > column).
template <class T>
struct Blocks : VX_SystemPotentials {
  Blocks(std::vector<int> sizes, const std::vector<std::pair<int, int>>& couplings)
      : vectors(1), matrices(1) {
    auto* own = new VX_BlockVectorProfile();
    int total = 0;
    for (int size : sizes) {
      own->AppendBlock(size);
      total += size;
    }
    vectors.SetOwnProfile(own);
    auto* blocks = new VX_BlockSymmetricMatrixProfile(*own);
    VX_PotentialConnection connection(total);
    for (const auto& c : couplings) connection.Add(c.first, c.second + 1);
    blocks->SetFromConnections(connection, 0);
    matrices.SetOwnProfile(blocks);
    // Non-owning: the fixture holds its profiles itself.
    domainVectorProfile = std::shared_ptr<VX_DomainVectorProfile>(std::shared_ptr<void>(), &vectors);
    domainMatrixProfile =
        std::shared_ptr<VX_DomainSymmetricMatrixProfile>(std::shared_ptr<void>(), &matrices);
    matrix = std::make_unique<VX_DomainSymmetricMatrices<T>>(&matrices);
  }
  void Set(int i, int j, const T& value) { matrix->GetDomainMatrix(0)->Add(i, j, value); }

  VX_DomainVectorProfile vectors;
  VX_DomainSymmetricMatrixProfile matrices;
  std::unique_ptr<VX_DomainSymmetricMatrices<T>> matrix;
};

template <class T>
VX_AdditiveSchwarzPreconditioner<T>& schwarz(VX_DomainEquations<T>& equation) {
  auto* pre = dynamic_cast<VX_AdditiveSchwarzPreconditioner<T>*>(equation.GetPreconditioner());
  EXPECT_NE(pre, nullptr);
  return *pre;
}

// The factor of one block against the incomplete L D L^T on the same pattern computed
// here densely: l_ij = (a_ij - sum l_ik d_k l_jk) / d_j over the stored (i, k), (j, k),
// d_i = a_ii - sum l_ik^2 d_k. The factor holds l_ij below the diagonal and 1/d_i on it.
TEST(AdditiveSchwarz, BlockZeroFactorIsTheIncompleteCholeskyOfItsPattern) {
  AsDomain domain(0);
  CheckFile check;
  vxtest::SlabSystem s(4, 1, 0, 0);
  auto A = s.Matrix<double>();
  // Vary the values so that no two rows are alike.
  VX_SparseMatrix<double>& a = *A->GetDomainMatrix(0)->SparseBlock(0);
  const unsigned long long* heads = a.RowHeads();
  const unsigned int* cols = a.Columns();
  const int n = a.GetNumRows();
  for (int i = 0; i < n; ++i) {
    for (unsigned long long p = heads[i]; p < heads[i + 1]; ++p) {
      a.GetValues()[p] *= 1.0 + 0.01 * ((i * 7 + static_cast<int>(cols[p]) * 3) % 5);
    }
  }
  std::vector<std::vector<double>> dense(static_cast<size_t>(n),
                                         std::vector<double>(static_cast<size_t>(n), 0.0));
  std::vector<std::vector<bool>> stored(static_cast<size_t>(n),
                                        std::vector<bool>(static_cast<size_t>(n), false));
  for (int i = 0; i < n; ++i) {
    for (unsigned long long p = heads[i]; p < heads[i + 1]; ++p) {
      dense[i][cols[p]] = a.GetValues()[p];
      stored[i][cols[p]] = true;
    }
  }
  std::vector<std::vector<double>> l(static_cast<size_t>(n),
                                     std::vector<double>(static_cast<size_t>(n), 0.0));
  std::vector<double> d(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      if (!stored[i][j]) continue;
      double sum = dense[i][j];
      for (int k = 0; k < j; ++k) {
        if (stored[i][k] && stored[j][k]) sum -= l[i][k] * d[k] * l[j][k];
      }
      l[i][j] = sum / d[j];
    }
    double pivot = dense[i][i];
    for (int k = 0; k < i; ++k) {
      if (stored[i][k]) pivot -= l[i][k] * l[i][k] * d[k];
    }
    d[i] = pivot;
  }

  cg_iteration record = record_with(1.0);
  VX_DomainEquations<double> equation(&record, A.get(), &s);
  auto& pre = schwarz(equation);
  EXPECT_EQ(pre.FactorizeDomain(*A, record.accelerationFactor), 0);
  const VX_SparseMatrix<double>& S =
      *pre.DomainPreconditioners()->Factor()->GetDomainMatrix(0)->SparseBlock(0);
  const VX_BlockVector<double>& v = *pre.DomainPreconditioners()->Vectors()->GetDomainVector(0);
  double worst = 0.0;
  for (int i = 0; i < n; ++i) {
    for (unsigned long long p = heads[i]; p < heads[i + 1]; ++p) {
      const int j = static_cast<int>(cols[p]);
      const double expected = j == i ? 1.0 / d[i] : l[i][j];
      worst = std::max(worst, std::abs(S.GetValues()[p] - expected) / std::abs(expected));
    }
    worst = std::max(worst, std::abs(v.Get(i) - 1.0 / d[i]) * d[i]);
  }
  EXPECT_LT(worst, 1e-13);
  EXPECT_EQ(check.Text(), "** domain 0  shift parameter=    1.00000e+00\n") << "no restart";
  EXPECT_EQ(record.accelerationFactor, 1.0);
}

// Every value of the factor bit for bit as the sums over the common columns of two rows
// form it, in ascending column order: l_ij = (a_ij - sum of l_im l_jm / v_m) v_j and
// v_i = 1 / (a_ii - sum of l_im l_im / v_m), v the inverse pivots. The 27-point pattern
// of a 4 x 4 x 4 grid has many common columns, and rows that reach columns below the
// first column of the rows that use them.
TEST(AdditiveSchwarz, BlockFactorFormsEachSumInColumnOrder) {
  AsDomain domain(0);
  CheckFile check;
  constexpr int g = 4;
  constexpr int n = g * g * g;
  std::vector<std::pair<int, int>> couplings;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) {
      const bool near = std::abs(i % g - j % g) <= 1 && std::abs(i / g % g - j / g % g) <= 1 &&
                        std::abs(i / (g * g) - j / (g * g)) <= 1;
      if (near) couplings.emplace_back(i, j);
    }
  }
  Blocks<double> b({n}, couplings);
  for (const auto& c : couplings)
    b.Set(c.first, c.second, -1.0 - 0.01 * ((c.first * 7 + c.second * 3) % 5));
  for (int i = 0; i < n; ++i) b.Set(i, i, 30.0 + 0.1 * (i % 3));

  const VX_SparseMatrix<double>& a = *b.matrix->GetDomainMatrix(0)->SparseBlock(0);
  const unsigned long long* heads = a.RowHeads();
  const unsigned int* cols = a.Columns();
  ASSERT_EQ(a.GetNumRows(), n);
  std::vector<double> l(a.GetValues(), a.GetValues() + heads[n]);
  std::vector<double> v(n);
  // The value of (i, m) in row i, or none.
  const auto find = [&](int i, unsigned int m) -> const double* {
    for (unsigned long long p = heads[i]; p + 1 < heads[i + 1]; ++p)
      if (cols[p] == m) return &l[p];
    return nullptr;
  };
  int common = 0;
  for (int i = 0; i < n; ++i) {
    const unsigned long long diagonal = heads[i + 1] - 1;
    for (unsigned long long p = heads[i]; p < diagonal; ++p) {
      const unsigned int j = cols[p];
      double sum = 0.0;
      for (unsigned long long k = heads[j]; k + 1 < heads[j + 1]; ++k) {
        if (const double* lim = find(i, cols[k])) {
          sum += *lim * l[k] / v[cols[k]];
          ++common;
        }
      }
      l[p] = (l[p] - sum) * v[j];
    }
    double pivot = l[diagonal];
    for (unsigned long long p = heads[i]; p < diagonal; ++p) pivot -= l[p] * l[p] / v[cols[p]];
    v[i] = 1.0 / pivot;
    l[diagonal] = v[i];
  }
  ASSERT_GT(common, n) << "the pattern exercises the sums";

  cg_iteration record = record_with(1.0);
  VX_DomainEquations<double> equation(&record, b.matrix.get(), &b);
  auto& pre = schwarz(equation);
  ASSERT_EQ(pre.FactorizeDomain(*b.matrix, record.accelerationFactor), 0);
  EXPECT_EQ(check.Text(), "** domain 0  shift parameter=    1.00000e+00\n") << "no restart";
  const VX_SparseMatrix<double>& S =
      *pre.DomainPreconditioners()->Factor()->GetDomainMatrix(0)->SparseBlock(0);
  const VX_BlockVector<double>& inverse = *pre.DomainPreconditioners()->Vectors()->GetDomainVector(0);
  int differ = 0;
  for (unsigned long long p = 0; p < heads[n]; ++p) differ += S.GetValues()[p] != l[p] ? 1 : 0;
  for (int i = 0; i < n; ++i) differ += inverse.Get(i) != v[i] ? 1 : 0;
  EXPECT_EQ(differ, 0);
}

// Block 0 holds one unknown of diagonal 4; block 1 is [[1, 0.99], [0.99, 1]], whose
// second pivot s - 0.9801/s stays below 0.1 until s = 1.05.
TEST(AdditiveSchwarz, SmallPivotRaisesTheShiftAndRefactorisesOnlyItsBlock) {
  AsDomain domain(0);
  CheckFile check;
  Blocks<double> b({1, 2}, {{2, 1}, {1, 0}});
  b.Set(0, 0, 4.0);
  b.Set(1, 1, 1.0);
  b.Set(2, 2, 1.0);
  b.Set(2, 1, 0.99);
  cg_iteration record = record_with(1.0);
  VX_DomainEquations<double> equation(&record, b.matrix.get(), &b);
  auto& pre = schwarz(equation);
  EXPECT_EQ(pre.FactorizeDomain(*b.matrix, record.accelerationFactor), 0);
  const double s = pre.Shifts()[0];
  EXPECT_NEAR(s, 1.05, 1e-12);
  const VX_BlockVector<double>& v = *pre.DomainPreconditioners()->Vectors()->GetDomainVector(0);
  EXPECT_EQ(v.Get(0), 0.25) << "block 0 keeps the factor of shift 1";
  EXPECT_DOUBLE_EQ(v.Get(1), 1.0 / s);
  EXPECT_DOUBLE_EQ(v.Get(2), 1.0 / (s - 0.99 * 0.99 / s));
  EXPECT_EQ(check.Text(), "** domain 0  shift parameter=    1.05000e+00\n");
  EXPECT_EQ(record.accelerationFactor, 1.0) << "the record's factor is left as it was";
}

TEST(AdditiveSchwarz, FixedShiftStopsOnlyAtAnExactlyZeroPivot) {
  AsDomain domain(0);
  CheckFile check;
  struct Case {
    double coupling;
    int result;
  };
  for (const Case c : {Case{1.0, 2}, Case{0.99, 0}}) {
    Blocks<double> b({2}, {{1, 0}});
    b.Set(0, 0, 1.0);
    b.Set(1, 1, 1.0);
    b.Set(1, 0, c.coupling);
    cg_iteration record = record_with(-1.0);
    VX_DomainEquations<double> equation(&record, b.matrix.get(), &b);
    auto& pre = schwarz(equation);
    EXPECT_EQ(pre.FactorizeDomain(*b.matrix, record.accelerationFactor), c.result) << c.coupling;
    EXPECT_EQ(pre.Shifts()[0], 1.0);
  }
}

// With the full pattern the incomplete factor is the exact L D L^T, so M^-1 A x = x;
// a conjugated product anywhere would break it for complex values.
TEST(AdditiveSchwarz, ComplexFactorAndApplyInvertAComplexSymmetricMatrix) {
  AsDomain domain(0);
  CheckFile check;
  Blocks<Complex> b({2, 1}, {{1, 0}, {2, 0}, {2, 1}});
  const Complex a[3][3] = {{{4.0, 1.0}, {1.0, -0.5}, {0.5, 0.25}},
                           {{1.0, -0.5}, {3.0, 2.0}, {-1.0, 0.75}},
                           {{0.5, 0.25}, {-1.0, 0.75}, {5.0, -1.0}}};
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j <= i; ++j) b.Set(i, j, a[i][j]);
  }
  cg_iteration record = record_with(-1.0);
  VX_DomainEquations<Complex> equation(&record, b.matrix.get(), &b);
  auto& pre = schwarz(equation);
  ASSERT_EQ(pre.FactorizeDomain(*b.matrix, record.accelerationFactor), 0);

  const Complex x[3] = {{1.0, 2.0}, {-0.5, 0.25}, {3.0, -1.0}};
  std::unique_ptr<VX_Vector<Complex>> r = equation.CreateVector();
  std::unique_ptr<VX_Vector<Complex>> z = equation.CreateVector();
  for (int i = 0; i < 3; ++i) {
    Complex sum = 0.0;
    for (int j = 0; j < 3; ++j) sum += a[i][j] * x[j];
    r->GetDomainVector(0)->At(i) = sum;
  }
  r->SetAccumulated(true);
  pre.Apply(*r, *z);
  EXPECT_TRUE(z->Accumulated());
  for (int i = 0; i < 3; ++i) EXPECT_LT(std::abs(z->GetDomainVector(0)->Get(i) - x[i]), 1e-13) << i;
}

// Apply on three blocks equals M^-1 r with M = L D L^T formed densely from the factor
// it holds: whether a block is read by a later block row (its pivots applied in a pass
// of their own) or not (applied inside its forward sweep, lagging its bandwidth).
TEST(AdditiveSchwarz, ApplySolvesWithTheFactorItHolds) {
  AsDomain domain(0);
  CheckFile check;
  const std::vector<std::pair<int, int>> common = {{1, 0},   {2, 1},   {4, 1},  {5, 3},  {5, 4},
                                                   {7, 6},   {9, 6},   {10, 8}, {10, 9}, {12, 11},
                                                   {13, 11}, {14, 12}, {7, 2},  {12, 1}, {14, 5}};
  for (bool middleReadLater : {true, false}) {
    SCOPED_TRACE(middleReadLater);
    std::vector<std::pair<int, int>> couplings = common;
    if (middleReadLater) couplings.emplace_back(13, 8);
    Blocks<double> b({6, 5, 4}, couplings);
    const int n = 15;
    for (int i = 0; i < n; ++i) b.Set(i, i, 4.0 + 0.1 * i);
    for (const auto& c : couplings) b.Set(c.first, c.second, -0.5 - 0.01 * (c.first + c.second));
    cg_iteration record = record_with(-1.0);
    VX_DomainEquations<double> equation(&record, b.matrix.get(), &b);
    auto& pre = schwarz(equation);
    ASSERT_EQ(pre.FactorizeDomain(*b.matrix, record.accelerationFactor), 0);

    // The unit lower L and the inverse pivots of the factor, densely.
    std::vector<std::vector<double>> l(n, std::vector<double>(n, 0.0));
    std::vector<double> v(n);
    const VX_BlockSymmetricMatrix<double>& S =
        *pre.DomainPreconditioners()->Factor()->GetDomainMatrix(0);
    const unsigned int* shift = S.RowShift();
    for (int I = 0; I < 3; ++I) {
      for (int J = 0; J <= I; ++J) {
        const auto* m = dynamic_cast<const VX_SparseMatrix<double>*>(S.GetBlock(I, J));
        if (!m) continue;
        for (int k = 0; k < m->GetNumRows(); ++k) {
          for (unsigned long long p = m->RowHeads()[k]; p < m->RowHeads()[k + 1]; ++p) {
            const int row = static_cast<int>(shift[I]) + k;
            const int col = static_cast<int>(shift[J] + m->Columns()[p]);
            if (row == col) {
              v[row] = m->GetValues()[p];
            } else {
              l[row][col] = m->GetValues()[p];
            }
          }
        }
      }
    }
    std::vector<double> want(n);
    std::unique_ptr<VX_Vector<double>> r = equation.CreateVector();
    std::unique_ptr<VX_Vector<double>> z = equation.CreateVector();
    for (int i = 0; i < n; ++i) {
      const double ri = std::sin(1.7 * i + 0.2);
      r->GetDomainVector(0)->At(i) = ri;
      want[i] = ri;
      for (int j = 0; j < i; ++j) want[i] -= l[i][j] * want[j];
    }
    for (int i = 0; i < n; ++i) want[i] *= v[i];
    for (int i = n - 1; i >= 0; --i) {
      for (int j = i + 1; j < n; ++j) want[i] -= l[j][i] * want[j];
    }
    r->SetAccumulated(true);
    pre.Apply(*r, *z);
    for (int i = 0; i < n; ++i) {
      EXPECT_NEAR(z->GetDomainVector(0)->Get(i), want[i], 1e-13 * std::abs(want[i]) + 1e-15) << i;
    }
  }
}

TEST(AdditiveSchwarz, TheIncompleteCholeskyBaseHasNoFactorisation) {
  AsDomain domain(0);
  vxtest::SlabSystem s(3, 1, 0);
  auto A = s.Matrix<double>();
  cg_iteration record = record_with(1.0);
  record.solverKind = solver_kind_domain_incomplete_cholesky;
  VX_DomainEquations<double> equation(&record, A.get(), &s);
  auto* pre = dynamic_cast<VX_DomainSymmetricIncompleteCholeskyPreconditioner<double>*>(
      equation.GetPreconditioner());
  ASSERT_NE(pre, nullptr);
  EXPECT_CHECK_FAILS(pre->FactorizeDomain(*A, record.accelerationFactor), "false");
}

}  // namespace
