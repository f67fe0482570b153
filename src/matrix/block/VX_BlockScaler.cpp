/*
 * Applies the diagonal scaling of a block matrix by handing each block's part of a vector or array
 * to that block's own diagonal scaler. SetUp with a matrix must come first, because the block
 * count and the offsets used by the other methods are taken from its block profile there.
 * ScaleMatrix then passes this object to the matrix, which fills in the factors. Vector operations
 * find their parts by block number and array operations by offset, and both pass over blocks
 * without factors.
 */
#include "matrix/block/VX_BlockScaler.h"

#include "basic/VX_Check.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/sparse/VX_MatrixProfile.h"

namespace {

// The block vector v is (B: const or not), with one block per block row.
template <class B, class V>
B& block_vector(V& v, int blocks) {
  // The cast also tests the value type, so a real block vector does not pass for a complex one.
  // The block counts must be equal, because the callers index the vector blocks by scaler block
  // number.
  B* bv = dynamic_cast<B*>(&v);
  VX_CHECK(bv);
  VX_CHECK(bv->NumBlocks() == blocks);
  return *bv;
}

}  // namespace

template <class T>
VX_BlockScaler<T>::~VX_BlockScaler() = default;

template <class T>
void VX_BlockScaler<T>::SetUp(int) {}

template <class T>
void VX_BlockScaler<T>::SetUp(VX_Matrix<T>* matrix) {
  VX_CHECK(matrix);
  SetUpBlocks(matrix->GetProfile());
}

template <class T>
void VX_BlockScaler<T>::SetUpBlocks(VX_MatrixProfile* profile) {
  VX_CHECK(profile && profile->AsBlockProfile());
  const int n = profile->GetDimension();
  // The pointer is kept and the shifts are not copied, so the profile's row shift array must stay
  // in place for as long as the scaler is used.
  offsets = profile->GetRowShift();
  VX_CHECK(n == 0 || offsets);
  blocks.clear();
  blocks.reserve(static_cast<size_t>(n));
  for (int b = 0; b < n; ++b) {
    auto block = std::make_unique<VX_DiagonalScaler<T>>();
    // Row shifts 0, 3, 3, 7 give sizes 3, 0 and 4. The middle block still gets a scaler object, so
    // that block numbers keep matching, but it is not set up and ActiveBlock returns null for it.
    const int size = static_cast<int>(offsets[b + 1] - offsets[b]);
    if (size > 0) block->SetUp(size);
    blocks.push_back(std::move(block));
  }
}

template <class T>
VX_DiagonalScaler<T>* VX_BlockScaler<T>::ActiveBlock(int b) const {
  VX_DiagonalScaler<T>* block = blocks[static_cast<size_t>(b)].get();
  return block && block->GetD() ? block : nullptr;
}

template <class T>
void VX_BlockScaler<T>::ForEachBlock(VX_Vector<T>& v,
                                     void (VX_DiagonalScaler<T>::*apply)(VX_Vector<T>&)) {
  auto& bv = block_vector<VX_BlockVector<T>>(v, NumBlocks());
  for (int b = 0; b < NumBlocks(); ++b) {
    VX_DiagonalScaler<T>* block = ActiveBlock(b);
    if (block && bv.GetBlock(b)) (block->*apply)(*bv.GetBlock(b));
  }
}

template <class T>
void VX_BlockScaler<T>::ForEachBlock(T* a, void (VX_DiagonalScaler<T>::*apply)(T*)) {
  for (int b = 0; b < NumBlocks(); ++b) {
    // The array is laid out in scalar row order: with row shifts 0, 3, 3, 7, block 2 works on the
    // values from a + 3.
    if (VX_DiagonalScaler<T>* block = ActiveBlock(b)) (block->*apply)(a + offsets[b]);
  }
}

template <class T>
void VX_BlockScaler<T>::ScaleVector(VX_Vector<T>& v) {
  ForEachBlock(v, &VX_DiagonalScaler<T>::ScaleVector);
}

template <class T>
void VX_BlockScaler<T>::UnscaleVector(VX_Vector<T>& v) {
  ForEachBlock(v, &VX_DiagonalScaler<T>::UnscaleVector);
}

template <class T>
void VX_BlockScaler<T>::ScaleArray(T* a) {
  ForEachBlock(a, &VX_DiagonalScaler<T>::ScaleArray);
}

template <class T>
void VX_BlockScaler<T>::UnscaleArray(T* a) {
  ForEachBlock(a, &VX_DiagonalScaler<T>::UnscaleArray);
}

template <class T>
void VX_BlockScaler<T>::ScaleMatrix(VX_Matrix<T>& A) {
  A.ScaleSymmetric(*this);
}

template <class T>
void VX_BlockScaler<T>::UnscaleMatrix(VX_Matrix<T>& A) {
  A.Unscale(*this, 0);
}

template <class T>
double VX_BlockScaler<T>::ScaledSquaredNorm(const VX_Vector<T>& v) {
  const auto& bv = block_vector<const VX_BlockVector<T>>(v, NumBlocks());
  double sum = 0.0;
  for (int b = 0; b < NumBlocks(); ++b) {
    VX_DiagonalScaler<T>* block = ActiveBlock(b);
    // A block missing from the vector or without factors adds nothing to the sum.
    if (block && bv.GetBlock(b)) sum += block->ScaledSquaredNorm(*bv.GetBlock(b));
  }
  return sum;
}

template <class T>
double VX_BlockScaler<T>::ScaledSquaredNorm(const T* a) {
  double sum = 0.0;
  for (int b = 0; b < NumBlocks(); ++b) {
    if (VX_DiagonalScaler<T>* block = ActiveBlock(b))
      sum += block->ScaledSquaredNorm(a + offsets[b]);
  }
  return sum;
}

// Defined beside the block scaler, whose blocks it reads.
template <class T>
void VX_BlockVector<T>::ScaleBy(const VX_MatrixScaler<T>& s) {
  const auto* block = dynamic_cast<const VX_BlockScaler<T>*>(&s);
  VX_CHECK(block != nullptr);
  // Unlike ScaleVector, differing block counts are accepted here: blocks beyond the smaller count
  // keep their values.
  const int n = NumBlocks() < block->NumBlocks() ? NumBlocks() : block->NumBlocks();
  for (int b = 0; b < n; ++b) {
    const VX_DiagonalScaler<T>* factors = block->GetBlock(b);
    VX_Vector<T>* part = GetBlock(b);
    if (part && factors && factors->GetD()) part->ScaleBy(*factors);
  }
}

template class VX_BlockScaler<double>;
template class VX_BlockScaler<std::complex<double>>;
// The explicit instantiation of the class in the block vector's source cannot emit ScaleBy, whose
// body stands here, so both value types are instantiated separately; without these lines callers
// would not link.
template void VX_BlockVector<double>::ScaleBy(const VX_MatrixScaler<double>&);
template void VX_BlockVector<std::complex<double>>::ScaleBy(
    const VX_MatrixScaler<std::complex<double>>&);
