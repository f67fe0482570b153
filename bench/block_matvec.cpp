// The block symmetric product y += A x (MultiplyAll over block vectors) against the
// product of one sparse symmetric matrix holding the same couplings, on the 7-point
// Laplace pattern of an n x n x n grid (n = 100 by default). The unknowns are split in
// a domain-like way: an interior block of all planes but the last eight, then one
// block per remaining plane, so every block row holds a diagonal block and a coupling
// block to the plane before. A ratio near 1 shows that the block form costs one call
// per block and runs each block over its raw arrays (the block run also zeroes y, which
// the caller of MultiplyAll does; the whole product clears y as it goes). Best of
// several repetitions, wall clock.

#include <algorithm>
#include <cmath>
#include <complex>
#include <cstdio>
#include <memory>

#include "../tests/matrix/LaplacePattern.h"
#include "BenchSupport.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"

namespace {

constexpr int repetitions = 10;
constexpr int interfacePlanes = 8;

using vxbench::best_seconds;
using vxbench::sink;

// Every stored value of a symmetric pattern: -1 off the diagonal, 6 on it.
template <class T>
void fill_laplace(VX_SparseMatrix<T>& block, bool diagonal) {
  const int rows = block.GetNumRows();
  const unsigned long long* heads = block.RowHeads();
  T* a = block.GetValues();
  for (int i = 0; i < rows; ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) a[k] = T(-1.0);
    if (diagonal && heads[i + 1] > heads[i]) a[heads[i + 1] - 1] = T(6.0);
  }
}

template <class T>
void run(const char* type, int n) {
  const int plane = n * n;
  const int rows = n * plane;
  VX_BlockVectorProfile blocks;
  blocks.AppendBlock((n - interfacePlanes) * plane);
  for (int b = 0; b < interfacePlanes; ++b) blocks.AppendBlock(plane);

  VX_PotentialConnection connection(rows);
  vxtest::add_laplace_7point_couplings(connection, n);
  VX_BlockSymmetricMatrixProfile blockProfile(blocks);
  blockProfile.SetFromConnections(connection, 0);
  VX_BlockSymmetricMatrix<T> matrix(&blockProfile);
  const unsigned long long* blockHeads = blockProfile.RowHeadData();
  const unsigned int* blockColumns = blockProfile.ColumnData();
  for (int i = 0; i < blockProfile.GetDimension(); ++i) {
    for (unsigned long long k = blockHeads[i]; k < blockHeads[i + 1]; ++k) {
      fill_laplace(*matrix.SparseBlock(static_cast<int>(k)),
                   static_cast<int>(blockColumns[k]) == i);
    }
  }
  VX_BlockVector<T> x(&blocks), y(&blocks);
  for (int i = 0; i < rows; ++i) x.At(i) = T(1.0 + 1e-6 * i);

  auto profile = vxtest::make_laplace_7point_profile(n);
  VX_SparseSymmetricMatrix<T> whole(profile.get());
  fill_laplace(whole, true);
  VX_DenseVector<T> wx(rows), wy(rows);
  for (int i = 0; i < rows; ++i) wx.At(i) = T(1.0 + 1e-6 * i);

  const T one = T(1.0);
  const double blockSeconds = best_seconds(repetitions, [&] {
    y.Zero();
    matrix.MultiplyAll(x, y, one);
    sink = sink + std::real(y.Get(rows - 1));
  });
  const double wholeSeconds = best_seconds(repetitions, [&] {
    whole.Multiply(wx, wy, false, one);
    sink = sink + std::real(wy.Get(rows - 1));
  });
  double difference = 0.0;
  for (int i = 0; i < rows; ++i) difference = std::max(difference, std::abs(y.Get(i) - wy.Get(i)));
  std::printf(
      "%-7s rows=%d stored_blocks=%d block_ms=%.3f whole_ms=%.3f ratio=%.2f max_difference=%.1e\n",
      type, rows, static_cast<int>(matrix.GetSize()), 1e3 * blockSeconds, 1e3 * wholeSeconds,
      blockSeconds / wholeSeconds, difference);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 100, interfacePlanes + 1, 300);
  if (n == 0) return 2;
  std::printf(
      "block_matvec: block symmetric product against one sparse symmetric matrix, grid %d^3\n", n);
  run<double>("double", n);
  run<std::complex<double>>("complex", n);
  return 0;
}
