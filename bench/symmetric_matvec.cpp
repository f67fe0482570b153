// Effective memory bandwidth of the symmetric product y = A x of VX_SparseSymmetricMatrix
// (stored lower triangle, one pass, dense vectors) on the 7-point Laplace pattern of an
// n x n x n grid (n = 100 by default: 10^6 rows), next to a triad loop
// a[i] = b[i] + s c[i] over arrays far larger than the caches, measured by the same
// program. The product's bytes are those it must move at least: values, column
// indices and row heads once, x once, y read and written once. Each figure is the best
// of several repetitions (wall clock).

#include <algorithm>
#include <complex>
#include <cstdio>
#include <vector>

#include "../tests/matrix/LaplacePattern.h"
#include "BenchSupport.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"

namespace {

constexpr int repetitions = 10;

using vxbench::best_seconds;
using vxbench::sink;

double triad_gbs() {
  const size_t n = 20000000;
  std::vector<double> a(n), b(n, 1.0), c(n, 2.0);
  const double s = 0.5;
  const double seconds = best_seconds(repetitions, [&] {
    double* pa = a.data();
    const double* pb = b.data();
    const double* pc = c.data();
    for (size_t i = 0; i < n; ++i) pa[i] = pb[i] + s * pc[i];
    sink = sink + pa[n / 2];
  });
  return 3.0 * sizeof(double) * static_cast<double>(n) / seconds / 1e9;
}

template <class T>
void run(const char* type, VX_SymmetricMatrixProfile& profile, double triad) {
  const int rows = profile.GetDimension();
  const unsigned long long* heads = profile.RowHeadData();
  const unsigned long long entries = heads[rows];

  VX_SparseSymmetricMatrix<T> matrix(&profile);
  T* a = matrix.GetValues();
  for (int i = 0; i < rows; ++i) {
    for (unsigned long long k = heads[i]; k + 1 < heads[i + 1]; ++k) a[k] = T(-1.0);
    a[heads[i + 1] - 1] = T(6.0);
  }
  VX_DenseVector<T> x(rows), y(rows);
  for (int i = 0; i < rows; ++i) x.At(i) = T(1.0 + 1e-6 * i);
  const T one = T(1.0);

  const double seconds = best_seconds(repetitions, [&] {
    matrix.Multiply(x, y, false, one);
    sink = sink + std::real(y.Get(rows / 2));
  });
  const double bytes = static_cast<double>(entries) * (sizeof(T) + sizeof(unsigned int)) +
                       static_cast<double>(rows + 1) * sizeof(unsigned long long) +
                       3.0 * static_cast<double>(rows) * sizeof(T);
  const double gbs = bytes / seconds / 1e9;
  std::printf("%-7s rows=%d stored=%llu product_ms=%.3f product_gbs=%.2f triad_gbs=%.2f ratio=%.2f\n",
              type, rows, entries, 1e3 * seconds, gbs, triad, gbs / triad);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 100, 2, 300);
  if (n == 0) return 2;
  auto profile = vxtest::make_laplace_7point_profile(n);
  const double triad = triad_gbs();
  std::printf("symmetric_matvec: y = A x on the stored lower 7-point pattern, grid %d^3\n", n);
  run<double>("double", *profile, triad);
  run<std::complex<double>>("complex", *profile, triad);
  return 0;
}
