#pragma once

// Helpers of the block matrix tests: a block symmetric matrix over blocks of given
// sizes with a pattern from global couplings, its values and its dense full form, and
// block vectors filled from plain values.

#include <algorithm>
#include <memory>
#include <vector>

#include "matrix/MatrixTestSupport.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"

namespace vxtest {

inline std::unique_ptr<VX_BlockVectorProfile> block_sizes(const std::vector<int>& sizes) {
  auto profile = std::make_unique<VX_BlockVectorProfile>();
  for (int n : sizes) profile->AppendBlock(n);
  return profile;
}

// A block symmetric matrix (or a class derived from it, M) over blocks of the given
// sizes whose pattern holds the couplings of `pairs` (global unknowns, either order)
// and every diagonal.
template <class T, class M = VX_BlockSymmetricMatrix<T>>
struct BlockSystem {
  std::unique_ptr<VX_BlockVectorProfile> vector;
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile;
  std::unique_ptr<M> matrix;

  BlockSystem(const std::vector<int>& sizes, const Pairs& pairs) : vector(block_sizes(sizes)) {
    profile = std::make_unique<VX_BlockSymmetricMatrixProfile>(*vector);
    VX_PotentialConnection connection(vector->GetDimension());
    for (const auto& p : pairs) {
      if (p.first != p.second) {
        connection.Add(std::max(p.first, p.second), std::min(p.first, p.second) + 1);
      }
    }
    profile->SetFromConnections(connection, 0);
    matrix = std::make_unique<M>(profile.get());
  }
  int Size() const { return vector->GetDimension(); }
};

// Every lower pair (i, j), j < i, of n unknowns.
inline Pairs all_lower_pairs(int n) {
  Pairs pairs;
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < i; ++j) pairs.emplace_back(i, j);
  }
  return pairs;
}

// Every stored value of every block, block after block in position order.
template <class T>
std::vector<T> all_values(const VX_BlockMatrix<T>& m) {
  std::vector<T> values;
  for (int k = 0; k < static_cast<int>(m.GetSize()); ++k) {
    if (const VX_SparseMatrix<T>* block = m.SparseBlock(k)) {
      values.insert(values.end(), block->GetValues(), block->GetValues() + block->GetSize());
    }
  }
  return values;
}

// The full symmetric matrix that the stored lower block triangle stands for.
template <class T>
Dense<T> dense_of(const VX_BlockMatrix<T>& m) {
  const int n = m.GetNumRows();
  Dense<T> a(static_cast<size_t>(n), std::vector<T>(static_cast<size_t>(n), T(0)));
  const VX_MatrixProfile* blocks = m.GetProfile();
  const unsigned int* shift = m.RowShift();
  for (int b = 0; b < blocks->GetDimension(); ++b) {
    for (unsigned long long k = blocks->RowHeadData()[b]; k < blocks->RowHeadData()[b + 1]; ++k) {
      const VX_SparseMatrix<T>* block = m.SparseBlock(static_cast<int>(k));
      if (!block || block->GetSize() == 0) continue;
      const unsigned c = blocks->ColumnData()[k];
      for (int r = 0; r < block->GetNumRows(); ++r) {
        for (unsigned long long p = block->RowHeads()[r]; p < block->RowHeads()[r + 1]; ++p) {
          const size_t i = shift[b] + static_cast<unsigned>(r);
          const size_t j = shift[c] + block->Columns()[p];
          a[i][j] = a[j][i] = block->GetValues()[p];
        }
      }
    }
  }
  return a;
}

// Sets the values of a block vector entry by entry.
template <class T>
void fill_block_vector(VX_BlockVector<T>& v, const std::vector<T>& values) {
  for (size_t i = 0; i < values.size(); ++i) v.At(static_cast<int>(i)) = values[i];
}

}  // namespace vxtest
