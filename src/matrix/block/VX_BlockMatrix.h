#pragma once

#include <complex>
#include <cstdint>
#include <memory>
#include <vector>

#include "basic/VX_Array.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/sparse/VX_SparseMatrix.h"

class VX_BlockMatrixProfile;
template <class T>
class VX_BlockScaler;

// One coupling block named by its block row and block column.
struct VX_BlockCoupling {
  int row;
  int column;
};

// A square matrix made of sparse blocks laid out by a block matrix profile: the
// profile's block-level pattern says which blocks are stored, and every stored block
// with a block profile is a sparse matrix on that profile, its rows and columns counted
// from the first unknown of its block row and block column. The blocks are addressed by
// their position in the block-level pattern.
//
// The profile is not owned and must be complete before the matrix is built and outlive
// it. The blocks are owned. Matrices belong to one process; nothing here communicates.
//
// This class keeps the storage and the operations that do not depend on which blocks
// are stored; the block lookup (GetBlock) is given by the concrete kind. The four
// sliding operations fail the check "false" here; the sliding matrix gives them bodies.
template <class T>
class VX_BlockMatrix : public VX_SquareMatrix<T> {
 public:
  ~VX_BlockMatrix() override;
  VX_BlockMatrix(const VX_BlockMatrix&) = delete;
  VX_BlockMatrix& operator=(const VX_BlockMatrix&) = delete;

  // The stored block at block row i, block column j (null when not stored or without a
  // profile), and the block at block-level position k (checked to be a position).
  VX_Matrix<T>* GetBlock(int i, int j) override = 0;
  virtual VX_Matrix<T>* GetBlock(int k) = 0;
  virtual const VX_Matrix<T>* GetBlock(int i, int j) const = 0;
  virtual const VX_Matrix<T>* GetBlock(int k) const = 0;

  // Sliding assembly: the matrix row of local sliding position k, the map of those
  // rows (not owned), the offset added to every mapped row, and the mode switch.
  virtual int MapIndex(int k) const;
  virtual void SetIndexMap(const ON_ClassArray<int>* map);
  virtual void SetIndexOffset(int offset);
  virtual void SetSlidingMode(bool on);

  // Adds v to global entry (i, j) in the block that holds it, through the block's own
  // Add at the block-local position. An entry outside every stored block stops the job
  // with a location error; a pair the block's profile lacks stops it in the block.
  void Add(int i, int j, const T& v) override;
  // Every listed coupling block whose block row and column lie below the number of
  // block rows and which this matrix stores takes the values of the same block of
  // source, which must be built on the same block profile. (The interface form over
  // put/get lists belongs to the distributed matrices, which hand their couplings here.)
  using VX_Matrix<T>::CopyCouplingBlocks;
  void CopyCouplingBlocks(const VX_BlockMatrix<T>& source,
                          const std::vector<VX_BlockCoupling>& couplings);
  // For each block c of v: block (blockRow, c) adds factor v's block c into its row
  // `row` (the sparse matrix's AddToRow). Both blocks must exist ("(vector && matrix)").
  void AddToBlockRow(int blockRow, int row, const VX_BlockVector<T>& v, const T& factor) override;

  // The block profile is fixed at construction.
  void SetProfile(VX_MatrixProfile* p) override;
  // The number of scalar rows (all blocks).
  int GetNumRows() const override;
  // The number of stored blocks.
  uint64_t GetSize() const override;
  VX_MatrixProfile* GetProfile() const override;

  // The block profile, and the block at position k as the sparse matrix it is (null for
  // a stored block without a profile).
  VX_BlockMatrixProfile* GetBlockProfile() const { return profile; }
  VX_SparseMatrix<T>* SparseBlock(int k) const { return blocks[static_cast<size_t>(k)].get(); }
  int GetNumBlockRows() const;
  // The first scalar row of each block row (block rows + 1 entries).
  const unsigned int* RowShift() const;

 protected:
  // Over a complete block profile, without blocks: the concrete kind makes them, one
  // per stored block with a profile.
  explicit VX_BlockMatrix(VX_BlockMatrixProfile* blockProfile);
  // The block row holding scalar row i (the last block row starting at or before i),
  // or -1 when i is outside every block row.
  int BlockRowOf(int i) const;
  // Position of block (i, j) in the block-level pattern, -1 when not stored.
  int BlockPosition(int i, int j) const;

  VX_BlockMatrixProfile* profile;
  std::vector<std::unique_ptr<VX_SparseMatrix<T>>> blocks;
};

// The per-domain system matrix: the lower block triangle of a symmetric matrix, the
// diagonal blocks sparse symmetric matrices (complex symmetric for complex T, never
// conjugated) and the blocks below them general sparse matrices. Block (i, j) with
// i < j is found as the stored block (j, i).
//
// Assembly goes through Add (global indices, placed in the lower triangle); AddValue
// and SetValue do nothing. Products go through MultiplyAll on block vectors; Multiply
// fails its check. Scaling, unscaling, binary records and printing work block by
// block.
template <class T>
class VX_BlockSymmetricMatrix : public VX_BlockMatrix<T> {
 public:
  using VX_Matrix<T>::operator();

  // Over a complete block symmetric profile, whose block rows store only blocks j <= i
  // with the diagonal block symmetric ("profile->IsSymmetric()" otherwise). Every block
  // starts at zero.
  explicit VX_BlockSymmetricMatrix(VX_BlockMatrixProfile* blockProfile);
  // The same layout with every block absent; CopyBlock then takes the blocks wanted one
  // by one (a partial copy of a matrix holds only those).
  struct WithoutBlocks {};
  VX_BlockSymmetricMatrix(VX_BlockMatrixProfile* blockProfile, WithoutBlocks);

  // Block k becomes a new matrix over the block profile's storage profile k (sparse
  // symmetric on the diagonal, "profile->IsSymmetric()"; sparse otherwise) holding a
  // copy of source's block k. source must be laid out by the same block profile and
  // store block k; a position without a storage profile is left absent.
  void CopyBlock(const VX_BlockSymmetricMatrix& source, int k);
  // Block k takes the values of source's block k; both must hold it.
  void CopyBlockValues(const VX_BlockSymmetricMatrix& source, int k);

  VX_Matrix<T>* GetBlock(int i, int j) override;
  VX_Matrix<T>* GetBlock(int k) override;
  const VX_Matrix<T>* GetBlock(int i, int j) const override;
  const VX_Matrix<T>* GetBlock(int k) const override;

  // y_i += factor A_ij x_j, and for i != j also y_j += factor A_ij^T x_i: the whole
  // contribution of the stored block (i, j) (or (j, i)) to y += factor A x. x and y
  // must be distinct block vectors whose blocks i and j are dense vectors of the block
  // rows' lengths. Off-diagonal blocks run over their raw arrays (the operands are
  // checked once per block); a missing block adds nothing.
  virtual void MultiplyBlock(int i, int j, const VX_BlockVector<T>& x, VX_BlockVector<T>& y,
                             const T& factor) const;
  // y += factor A x over the full symmetric matrix; the caller zeroes y first.
  virtual void MultiplyAll(const VX_BlockVector<T>& x, VX_BlockVector<T>& y, const T& factor) const;

  VX_Matrix<T>& operator*=(const T& a) override;
  // Every stored block is set to zero (from is not used).
  void Zero(int from) override;
  void AddValue(int, int, const T&) override {}
  // Places the value in the lower triangle: (i, j) with i < j adds to (j, i).
  void Add(int i, int j, const T& v) override;
  void Multiply(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) const override;
  void MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                          const T& factor) const override;
  bool IsAsymmetric() const override { return false; }
  uint64_t GetCapacity() const override { return this->GetSize(); }
  // The scaler must be a block scaler set up on this matrix. ApplyScaling multiplies
  // every stored a_kl of block (i, j) by D_i[k] D_j[l] with the factors the scaler
  // holds; ScaleSymmetric first sets D_i[k] = 1/sqrt|a_kk| from the diagonal blocks. A
  // zero (or missing) diagonal value stops the job with a message naming the block and
  // the row. Unscale divides by the same factors; it works on all rows (fromRow must be
  // 0).
  void ApplyScaling(VX_MatrixScaler<T>& scaler) override;
  void ScaleSymmetric(VX_MatrixScaler<T>& scaler) override;
  void Unscale(VX_MatrixScaler<T>& scaler, int fromRow) override;
  void SetValue(int, int, const T&) override {}
  // Record: for each stored block with values, in position order, its position as a
  // 32-bit integer and the block's own values; then -1. The record holds no sizes, so
  // it must be read into a matrix on the same block profile.
  void Write(VX_BinaryFile& f) const override;
  // Reads a record into the blocks (count must be 0). False when the file ends before
  // the closing -1 or inside a block's values; a position that names no block of this
  // matrix stops the job with a message naming the file.
  bool Read(VX_BinaryFile& f, int count) override;
  // Adds factor times the record's values; a record that ends early or names no block
  // of this matrix stops the job with a message naming the file.
  void ReadAndAdd(VX_BinaryFile& f, const T& factor) override;
  // "\nVX_BlockSymmetricMatrix   row:%d, column:%d\n" for each stored block, followed by
  // the block's own print when it has values.
  void Print(VX_TextFile& f) const override;
  T* GetValues() override;
  const T* GetValues() const override;
  T* GetUpperValues() override;
  const T* GetUpperValues() const override;
  T* GetData() override;
  const T* GetData() const override;
  // Entry (i, j) of the first stored block, which must be block (0, 0) and hold (i, j).
  T Value(int i, int j) const override;
  // The interface's row operation on the lower triangle: the vector may not reach
  // past block row blockRow.
  void AddToBlockRow(int blockRow, int row, const VX_BlockVector<T>& v, const T& factor) override;

 private:
  // The scaler as the block scaler of this matrix's block rows.
  VX_BlockScaler<T>& CheckedScaler(VX_MatrixScaler<T>& scaler) const;
  // a_kl of every stored block (i, j) times D_i[k] D_j[l], or divided by it.
  void ScaleBlocks(VX_MatrixScaler<T>& scaler, bool divide);
  // Reads one block position of a record into k; false at the end of the file.
  static bool ReadPosition(VX_BinaryFile& f, int32_t& k);
  // The block a record names at position k; stops the job when there is none.
  VX_SparseMatrix<T>& RecordBlock(const VX_BinaryFile& f, int32_t k) const;
};

extern template class VX_BlockMatrix<double>;
extern template class VX_BlockMatrix<std::complex<double>>;
extern template class VX_BlockSymmetricMatrix<double>;
extern template class VX_BlockSymmetricMatrix<std::complex<double>>;
