#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "matrix/vector/VX_MatrixScaler.h"
#include "matrix/sparse/VX_Scaler.h"

class VX_MatrixProfile;

// The diagonal scaling of a block matrix: one diagonal scaler per block row, the
// factors of block b applying to the unknowns offsets[b] .. offsets[b+1] - 1. The block
// matrix fills the factors (its ScaleSymmetric) block by block; a block of no unknowns
// gets a scaler without factors and is skipped everywhere.
//
// The per-block scalers are owned; the offsets are the block profile's row shifts, which
// the scaler does not own, so the profile must outlive it. Nothing allocates after
// SetUp. The factors are real also for complex values.
template <class T>
class VX_BlockScaler : public VX_MatrixScaler<T> {
 public:
  using VX_MatrixScaler<T>::ScaledSquaredNorm;

  VX_BlockScaler() = default;
  ~VX_BlockScaler() override;
  VX_BlockScaler(const VX_BlockScaler&) = delete;
  VX_BlockScaler& operator=(const VX_BlockScaler&) = delete;

  // Nothing: the blocks come from the matrix.
  void SetUp(int n) override;
  // One diagonal scaler per block row of the matrix's block profile (replacing those
  // held before).
  void SetUp(VX_Matrix<T>* matrix) override;
  // The same from a block profile: one zero-factor scaler per block row.
  void SetUpBlocks(VX_MatrixProfile* blockProfile);
  // v must be a block vector ("bv") with one block per block row; block scaler b
  // scales vector block b, skipping missing vector blocks and empty blocks.
  void ScaleVector(VX_Vector<T>& v) override;
  void UnscaleVector(VX_Vector<T>& v) override;
  // The part of a that starts at offsets[b] with block scaler b's factors.
  void ScaleArray(T* a) override;
  void UnscaleArray(T* a) override;
  // The block matrix computes the factors and scales itself, and undoes it.
  void ScaleMatrix(VX_Matrix<T>& A) override;
  void UnscaleMatrix(VX_Matrix<T>& A) override;
  // Sum over the blocks of each block scaler's scaled squared norm of its part.
  double ScaledSquaredNorm(const VX_Vector<T>& v) override;
  double ScaledSquaredNorm(const T* a) override;

  int NumBlocks() const { return static_cast<int>(blocks.size()); }
  // The scaler of block b (owned by this scaler).
  VX_DiagonalScaler<T>* GetBlock(int b) { return blocks[static_cast<size_t>(b)].get(); }
  const VX_DiagonalScaler<T>* GetBlock(int b) const { return blocks[static_cast<size_t>(b)].get(); }

 private:
  // The scaler of block b when it holds factors, else null.
  VX_DiagonalScaler<T>* ActiveBlock(int b) const;
  // Applies a diagonal scaler operation of each block with factors to its vector
  // block (skipping missing ones), or to its part of the array.
  void ForEachBlock(VX_Vector<T>& v, void (VX_DiagonalScaler<T>::*apply)(VX_Vector<T>&));
  void ForEachBlock(T* a, void (VX_DiagonalScaler<T>::*apply)(T*));

  std::vector<std::unique_ptr<VX_DiagonalScaler<T>>> blocks;
  const unsigned int* offsets = nullptr;
};

extern template class VX_BlockScaler<double>;
extern template class VX_BlockScaler<std::complex<double>>;
