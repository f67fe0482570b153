// Time per stored entry of the compressed-row product y = A x (VX_SparseMatrix with
// dense vectors) on the full 7-point Laplace pattern of an n x n x n grid (n = 100 by
// default: 10^6 rows, about 6.9 million entries), next to a plain loop over the same
// arrays (complex products written out in both). Each figure is the best of several repetitions (wall clock).

#include <algorithm>
#include <complex>
#include <cstdio>
#include <vector>

#include "../tests/matrix/LaplacePattern.h"
#include "BenchSupport.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/sparse/VX_SparseMatrix.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

constexpr int repetitions = 10;

using vxbench::best_seconds;
using vxbench::sink;

template <class T>
void run(const char* type, VX_MatrixProfile& full) {
  const int rows = full.GetDimension();
  const unsigned long long* heads = full.RowHeadData();
  const unsigned int* cols = full.ColumnData();
  const unsigned long long entries = heads[rows];

  VX_SparseMatrix<T> matrix(&full);
  T* a = matrix.GetValues();
  for (int i = 0; i < rows; ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) a[k] = cols[k] == static_cast<unsigned>(i) ? T(6.0) : T(-1.0);
  }
  VX_DenseVector<T> x(rows), y(rows);
  for (int i = 0; i < rows; ++i) x.At(i) = T(1.0 + 1e-6 * i);
  const T factor = T(1.0);

  const double matrixTime = best_seconds(repetitions, [&] {
    matrix.Multiply(x, y, false, factor);
    sink = sink + std::real(y.Get(rows / 2));
  });

  std::vector<T> px(x.GetData(), x.GetData() + rows), py(rows);
  const double plainTime = best_seconds(repetitions, [&] {
    for (int j = 0; j < rows; ++j) {
      T sum = T(0);
      for (unsigned long long k = heads[j]; k < heads[j + 1]; ++k) sum += vx_kernel::multiply(px[cols[k]], a[k]);
      py[j] = vx_kernel::multiply(sum, factor);
    }
    sink = sink + std::real(py[rows / 2]);
  });

  const double bytes = static_cast<double>(entries) * (sizeof(T) + sizeof(unsigned int)) +
                       static_cast<double>(rows) * (sizeof(unsigned long long) + 2 * sizeof(T));
  std::printf(
      "%-7s rows=%d entries=%llu matrix_ns_per_entry=%.3f plain_ns_per_entry=%.3f ratio=%.3f "
      "matrix_gbs=%.2f\n",
      type, rows, entries, 1e9 * matrixTime / static_cast<double>(entries),
      1e9 * plainTime / static_cast<double>(entries), matrixTime / plainTime, bytes / matrixTime / 1e9);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 100, 2, 300);
  if (n == 0) return 2;
  auto lower = vxtest::make_laplace_7point_profile(n);
  const int rows = lower->GetDimension();
  const uint64_t stored = lower->NumEntries();
  VX_MatrixProfile full(rows, 2 * stored - static_cast<uint64_t>(rows));
  std::vector<int32_t> work(static_cast<size_t>(rows));
  lower->MakeFullProfile(&full, work.data());
  lower.reset();

  std::printf("sparse_matvec: y = A x on the full 7-point pattern, grid %d^3\n", n);
  run<double>("double", full);
  run<std::complex<double>>("complex", full);
  return 0;
}
