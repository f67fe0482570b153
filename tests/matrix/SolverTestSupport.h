#pragma once

// Helpers of the preconditioner, solver, scaler and equation tests: small symmetric
// systems from dense tables, dense references, the 7-point Laplace system, solver
// records and the "check" and "output" files of a temporary run directory.

#include <complex>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "matrix/LaplacePattern.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/VectorTestSupport.h"
#include "support/TestSupport.h"

namespace vxtest {

// A full symmetric matrix, row by row.
using DenseMatrix = std::vector<std::vector<Complex>>;

// A dense vector of the values (real parts for double).
template <class T>
std::unique_ptr<VX_DenseVector<T>> dense_vector(const std::vector<Complex>& values) {
  auto v = std::make_unique<VX_DenseVector<T>>(static_cast<int>(values.size()));
  for (size_t i = 0; i < values.size(); ++i) v->At(static_cast<int>(i)) = scalar<T>(values[i]);
  return v;
}

// The entries of a vector as complex values.
template <class T>
std::vector<Complex> as_complex(const VX_Vector<T>& v) {
  std::vector<Complex> c;
  for (int i = 0; i < v.GetDimension(); ++i) c.emplace_back(v.Get(i));
  return c;
}

// The matrix with T's scalars (real parts for double).
template <class T>
DenseMatrix as_scalars(const DenseMatrix& a) {
  DenseMatrix b = a;
  for (auto& row : b) {
    for (auto& v : row) v = Complex(scalar<T>(v));
  }
  return b;
}

// The lower-triangle pattern of a: the non-zero entries left of the diagonal and every
// diagonal. The caller owns it.
inline VX_SymmetricMatrixProfile* make_lower_profile(const DenseMatrix& a) {
  const int n = static_cast<int>(a.size());
  std::vector<unsigned long long> heads{0};
  std::vector<unsigned int> columns;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j <= i; ++j) {
      if (j == i || a[i][j] != Complex(0.0)) columns.push_back(static_cast<unsigned int>(j));
    }
    heads.push_back(columns.size());
  }
  auto* profile = new VX_SymmetricMatrixProfile(n, columns.size());
  if (n > 0) {
    for (int i = 0; i <= n; ++i) profile->RowHeads()->Array()[i] = heads[i];
    for (size_t k = 0; k < columns.size(); ++k) profile->Columns()->Array()[k] = columns[k];
  }
  return profile;
}

// A sparse symmetric matrix over the profile holding a's stored entries.
template <class T>
VX_SparseSymmetricMatrix<T>* make_matrix(VX_MatrixProfile* profile, const DenseMatrix& a) {
  auto* matrix = new VX_SparseSymmetricMatrix<T>(profile);
  const unsigned long long* heads = profile->RowHeadData();
  const unsigned int* columns = profile->ColumnData();
  T* values = matrix->GetValues();
  for (int i = 0; i < profile->GetDimension(); ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) values[k] = scalar<T>(a[i][columns[k]]);
  }
  return matrix;
}

// A matrix with its profile, owned until Release hands both to an equation.
template <class T>
struct SymmetricSystem {
  explicit SymmetricSystem(const DenseMatrix& a)
      : profile(make_lower_profile(a)), matrix(make_matrix<T>(profile.get(), a)) {}
  // The matrix; the caller now owns it and its profile.
  VX_SparseSymmetricMatrix<T>* Release() {
    profile.release();
    return matrix.release();
  }
  std::unique_ptr<VX_SymmetricMatrixProfile> profile;
  std::unique_ptr<VX_SparseSymmetricMatrix<T>> matrix;
};

inline std::vector<Complex> dense_multiply(const DenseMatrix& a, const std::vector<Complex>& x) {
  std::vector<Complex> y(a.size());
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < x.size(); ++j) y[i] += a[i][j] * x[j];
  }
  return y;
}

inline DenseMatrix dense_product(const DenseMatrix& a, const DenseMatrix& b) {
  const size_t n = a.size();
  DenseMatrix c(n, std::vector<Complex>(n));
  for (size_t i = 0; i < n; ++i) {
    for (size_t k = 0; k < n; ++k) {
      for (size_t j = 0; j < n; ++j) c[i][j] += a[i][k] * b[k][j];
    }
  }
  return c;
}

inline DenseMatrix dense_transpose(const DenseMatrix& a) {
  DenseMatrix t(a.size(), std::vector<Complex>(a.size()));
  for (size_t i = 0; i < a.size(); ++i) {
    for (size_t j = 0; j < a.size(); ++j) t[j][i] = a[i][j];
  }
  return t;
}

// The 1-D Laplace matrix (2 on the diagonal, -1 beside it) of n unknowns.
inline DenseMatrix laplace_1d(int n) {
  DenseMatrix a(n, std::vector<Complex>(n));
  for (int i = 0; i < n; ++i) {
    a[i][i] = 2.0;
    if (i > 0) a[i][i - 1] = a[i - 1][i] = -1.0;
  }
  return a;
}

// The 7-point Laplace matrix of an n x n x n grid (6 on the diagonal, -1 per
// neighbour), on its own profile. The caller owns both.
template <class T>
VX_SparseSymmetricMatrix<T>* make_laplace_7point_matrix(int n) {
  VX_SymmetricMatrixProfile* profile = make_laplace_7point_profile(n).release();
  auto* matrix = new VX_SparseSymmetricMatrix<T>(profile);
  const unsigned long long* heads = profile->RowHeadData();
  T* values = matrix->GetValues();
  for (int i = 0; i < profile->GetDimension(); ++i) {
    for (unsigned long long k = heads[i]; k + 1 < heads[i + 1]; ++k) values[k] = T(-1.0);
    values[heads[i + 1] - 1] = T(6.0);
  }
  return matrix;
}

// A zero-filled solver record with the given tolerance and divergence settings.
inline cg_iteration solver_record(double tolerance, double divFactor = 10.0, int divIterations = 10) {
  cg_iteration record{};
  record.tolerance = tolerance;
  record.accelerationFactor = 1.0;
  record.divFactor = divFactor;
  record.divIterations = divIterations;
  return record;
}

// "output" and "check" of a temporary run directory, reached by the solvers through
// ffile_print_out and check_stream while the object lives.
class SolverFiles {
 public:
  SolverFiles() {
    run_directory = dir.Dir() + "/";
    ffile_print_out = new VX_TextFile("output");
    ffile_print_out->Open("w");
    check_stream = std::fopen(dir.File("check").c_str(), "w");
  }
  ~SolverFiles() {
    delete ffile_print_out;
    ffile_print_out = nullptr;
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
  }
  SolverFiles(const SolverFiles&) = delete;
  SolverFiles& operator=(const SolverFiles&) = delete;

  std::string Output() const {
    std::fflush(ffile_print_out->Stream());
    return dir.Read("output");
  }
  std::string Check() const {
    std::fflush(check_stream);
    return dir.Read("check");
  }
  const RunDirectory& Dir() const { return dir; }

 private:
  RunDirectory dir;
};

// The lines of a text.
inline std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    lines.push_back(text.substr(start, end - start));
  }
  if (start < text.size()) lines.push_back(text.substr(start));
  return lines;
}

// One residual line as the solvers print it, without its line end.
inline std::string residual_line(int i, double e) {
  char buffer[64];
  std::snprintf(buffer, sizeof buffer, "     %5d  %12.5e", i, e);
  return buffer;
}

}  // namespace vxtest
