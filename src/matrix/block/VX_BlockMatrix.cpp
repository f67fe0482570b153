/*
 * Keeps a large matrix as sparse blocks, one place in a flat list for each entry of a block
 * profile; a place whose entry has no profile of its own stays null and is passed over. The
 * symmetric matrix stores the lower triangle only, with symmetric sparse blocks on the diagonal
 * and general ones below it. A global index is turned into a block row through RowShift, and a
 * block pair into its list position k through the profile. Adding, products, scaling and the
 * binary record all go through these positions, so matrices that exchange blocks by k need the
 * same block layout.
 */
#include "matrix/block/VX_BlockMatrix.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockScaler.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/sparse/VX_SparseMatrixKernels.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/vector/VX_SparseVector.h"

namespace {

using Complex = std::complex<double>;

// a_kl = a_kl (Di[k] Dj[l]) over a block's rows (a complex value scales both parts by
// the real factor); with Divide a_kl = a_kl / (Di[k] Dj[l]).
template <bool Divide, class T>
void scale_block(int rows, const unsigned long long* heads, const unsigned int* cols,
                 const double* Di, const double* Dj, T* a) {
  // Row r owns the entries heads[r] up to, not including, heads[r + 1], so heads needs rows + 1
  // values. With heads {0, 2, 3}, row 0 has entries 0 and 1 and row 1 has entry 2.
  for (int r = 0; r < rows; ++r) {
    for (unsigned long long k = heads[r]; k < heads[r + 1]; ++k) {
      // With Di[r] = 0.5 and Dj[c] = 0.25 the factor is 0.125: a value of 8 is scaled to 1, and
      // Divide with the same factors turns the 1 back into 8.
      const double f = Di[r] * Dj[cols[k]];
      if constexpr (Divide) {
        a[k] = a[k] / f;
      } else {
        a[k] = a[k] * f;
      }
    }
  }
}

// The values of block b of a block vector, which must be a dense vector of `length`
// values.
template <class T>
const T* dense_values(const VX_BlockVector<T>& v, int b, int length) {
  VX_CHECK(b < v.NumBlocks());
  // The cast gives null for a block that is missing or not dense, and the check below then stops.
  // The length is compared as well, because the product kernels work on the bare pointer and know
  // no bounds.
  const auto* dense = dynamic_cast<const VX_DenseVector<T>*>(v.GetBlock(b));
  VX_CHECK(dense && dense->GetDimension() == length);
  return dense->GetData();
}
template <class T>
T* dense_values(VX_BlockVector<T>& v, int b, int length) {
  // The const reference selects the const overload above; passing v itself would call this
  // function again without end. Taking the const off the result is allowed because v came in as
  // non-const.
  const VX_BlockVector<T>& view = v;
  return const_cast<T*>(dense_values(view, b, length));
}

}  // namespace

template <class T>
VX_BlockMatrix<T>::VX_BlockMatrix(VX_BlockMatrixProfile* blockProfile) : profile(blockProfile) {
  // The profile is held by plain pointer and is not deleted with the matrix, so it must outlive
  // the matrix. Nearly every method reads it without another null test.
  VX_CHECK(profile);
}

template <class T>
VX_BlockMatrix<T>::~VX_BlockMatrix() = default;

template <class T>
int VX_BlockMatrix<T>::GetNumBlockRows() const {
  return profile->GetNumBlockRows();
}

template <class T>
const unsigned int* VX_BlockMatrix<T>::RowShift() const {
  return profile->GetRowShift();
}

template <class T>
int VX_BlockMatrix<T>::BlockRowOf(int i) const {
  const int n = GetNumBlockRows();
  const unsigned int* shift = RowShift();
  // The range is tested first, so the search below finds a later start for every index that gets
  // there. Negative and too large indices give -1, which Add reports as a location error.
  if (i < 0 || n <= 0 || static_cast<unsigned int>(i) >= shift[n]) return -1;
  // The first start beyond i lies one after the wanted block row, which also skips empty block
  // rows. With shift {0, 3, 3, 7}, i = 3 finds the 7 at index 3 and gives block row 2, not the
  // empty 1; i = 2 gives 0.
  const unsigned int* after = std::upper_bound(shift, shift + n + 1, static_cast<unsigned int>(i));
  return static_cast<int>(after - shift) - 1;
}

template <class T>
int VX_BlockMatrix<T>::BlockPosition(int i, int j) const {
  const int n = GetNumBlockRows();
  // Callers treat a negative result as "no such block". The result is the position k in the list
  // of blocks, the same k that CopyBlock and the binary record use.
  if (i < 0 || j < 0 || i >= n || j >= n) return -1;
  return profile->Address(i, j, false);
}

template <class T>
int VX_BlockMatrix<T>::MapIndex(int) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockMatrix<T>::SetIndexMap(const ON_ClassArray<int>*) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockMatrix<T>::SetIndexOffset(int) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockMatrix<T>::SetSlidingMode(bool) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockMatrix<T>::Add(int i, int j, const T& v) {
  const int b = BlockRowOf(i);
  const int c = BlockRowOf(j);
  // The test on b and c comes first, so GetBlock is not asked for block row -1. A place that
  // exists in the profile but holds no block ends in the same error as an index outside the
  // matrix.
  VX_Matrix<T>* block = b < 0 || c < 0 ? nullptr : GetBlock(b, c);
  if (!block) {
    stop_runf(1, StopLog::errors, "*** Location error in VX_BlockMatrix::Add i=%d, j=%d\n", i, j);
  }
  const unsigned int* shift = RowShift();
  // The block counts from its own first row and column. With shift {0, 3, 7}, the global entry (5,
  // 1) is entry (2, 1) of block (1, 0).
  block->Add(i - static_cast<int>(shift[b]), j - static_cast<int>(shift[c]), v);
}

template <class T>
void VX_BlockMatrix<T>::CopyCouplingBlocks(const VX_BlockMatrix<T>& source,
                                           const std::vector<VX_BlockCoupling>& couplings) {
  // GetSize counts block positions here, not values. Position k is looked up in this matrix's
  // profile and then used in source as well, so both must number their blocks alike.
  VX_CHECK(source.GetSize() == this->GetSize());
  for (const VX_BlockCoupling& coupling : couplings) {
    const int k = BlockPosition(coupling.row, coupling.column);
    // A coupling without a stored block in this matrix is skipped, while one that is stored here
    // must also be present in source.
    if (k < 0 || !blocks[static_cast<size_t>(k)]) continue;
    const VX_SparseMatrix<T>* from = source.SparseBlock(k);
    VX_CHECK(from != nullptr);
    *blocks[static_cast<size_t>(k)] = *from;
  }
}

template <class T>
void VX_BlockMatrix<T>::AddToBlockRow(int blockRow, int row, const VX_BlockVector<T>& v,
                                      const T& factor) {
  // Block c of v goes into block (blockRow, c) of the matrix. Each block of v must exist and be a
  // sparse vector, and the matrix must store a block for it, even where there would be nothing to
  // add.
  for (int c = 0; c < v.NumBlocks(); ++c) {
    const VX_Vector<T>* vector = v.GetBlock(c);
    VX_Matrix<T>* matrix = GetBlock(blockRow, c);
    VX_CHECK((vector && matrix));
    const auto* sparse = dynamic_cast<const VX_SparseVector<T>*>(vector);
    VX_CHECK(sparse);
    matrix->AddToRow(row, *sparse, factor);
  }
}

template <class T>
void VX_BlockMatrix<T>::SetProfile(VX_MatrixProfile*) {
  VX_UNSUPPORTED();
}

template <class T>
int VX_BlockMatrix<T>::GetNumRows() const {
  // This counts scalar unknowns, whereas GetNumBlockRows counts block rows.
  return profile->GetNumUnknowns();
}

template <class T>
uint64_t VX_BlockMatrix<T>::GetSize() const {
  // The number of block positions, those without a block included; it is not the number of stored
  // values.
  return profile->NumEntries();
}

template <class T>
VX_MatrixProfile* VX_BlockMatrix<T>::GetProfile() const {
  return profile;
}

template <class T>
VX_BlockSymmetricMatrix<T>::VX_BlockSymmetricMatrix(VX_BlockMatrixProfile* blockProfile)
    : VX_BlockMatrix<T>(blockProfile) {
  VX_BlockMatrixProfile* profile = this->profile;
  const unsigned long long* heads = profile->RowHeadData();
  const unsigned int* cols = profile->ColumnData();
  // The whole profile is checked before any block is made. An entry right of the diagonal would
  // break the rule that only the lower triangle is stored, on which the products and Add rely.
  for (int i = 0; i < profile->GetDimension(); ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k)
      VX_CHECK(cols[k] <= static_cast<unsigned>(i));
  }
  this->blocks.resize(static_cast<size_t>(profile->NumEntries()));
  for (int i = 0; i < profile->GetDimension(); ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      VX_MatrixProfile* blockProfile = profile->GetBlockProfile(static_cast<int>(k));
      if (!blockProfile) continue;
      // Only a block on the diagonal is symmetric in itself. A block below it is general and also
      // stands for its mirror image above the diagonal, which MultiplyBlock supplies.
      if (static_cast<int>(cols[k]) == i) {
        this->blocks[k] = std::make_unique<VX_SparseSymmetricMatrix<T>>(blockProfile);
      } else {
        this->blocks[k] = std::make_unique<VX_SparseMatrix<T>>(blockProfile);
      }
    }
  }
}

template <class T>
VX_BlockSymmetricMatrix<T>::VX_BlockSymmetricMatrix(VX_BlockMatrixProfile* blockProfile,
                                                    WithoutBlocks)
    : VX_BlockMatrix<T>(blockProfile) {
  // All positions start as null, and CopyBlock can then fill the ones that are wanted. Until then
  // the products, scaling and Write pass over them, and Add to them stops the job.
  this->blocks.resize(static_cast<size_t>(this->profile->NumEntries()));
}

template <class T>
void VX_BlockSymmetricMatrix<T>::CopyBlock(const VX_BlockSymmetricMatrix& source, int k) {
  // The two matrices must share the very same profile object, not just an equal one; k then means
  // the same block in both.
  VX_CHECK(source.profile == this->profile);
  VX_CHECK(k >= 0 && static_cast<size_t>(k) < this->blocks.size());
  VX_MatrixProfile* blockProfile = this->profile->GetBlockProfile(k);
  if (!blockProfile) return;
  const VX_SparseMatrix<T>* from = source.SparseBlock(k);
  VX_CHECK(from);
  // The block's block row: the row whose head range holds position k.
  const unsigned long long* heads = this->profile->RowHeadData();
  const unsigned int* cols = this->profile->ColumnData();
  // The search ends because k is below the number of entries, which is the last head. With heads
  // {0, 1, 3} and k = 2, heads[1] = 1 is passed and heads[2] = 3 is not, so the row is 1; empty
  // rows are passed over too.
  int row = 0;
  while (heads[row + 1] <= static_cast<unsigned long long>(k)) ++row;
  std::unique_ptr<VX_SparseMatrix<T>> block;
  if (static_cast<int>(cols[k]) == row) {
    block = std::make_unique<VX_SparseSymmetricMatrix<T>>(blockProfile);
  } else {
    block = std::make_unique<VX_SparseMatrix<T>>(blockProfile);
  }
  *block = *from;
  // The finished copy takes the place of the block held before, if any, which is released here.
  // Pointers obtained earlier from GetBlock for this position are then no longer valid.
  this->blocks[static_cast<size_t>(k)] = std::move(block);
}

template <class T>
void VX_BlockSymmetricMatrix<T>::CopyBlockValues(const VX_BlockSymmetricMatrix& source, int k) {
  VX_CHECK(k >= 0 && static_cast<size_t>(k) < this->blocks.size());
  VX_SparseMatrix<T>* to = this->SparseBlock(k);
  const VX_SparseMatrix<T>* from = source.SparseBlock(k);
  // Unlike CopyBlock, this makes no block: both matrices must already have one at k, with the same
  // number of values. The matrices need not share one profile object.
  VX_CHECK(to && from && to->GetSize() == from->GetSize());
  *to = *from;
}

template <class T>
VX_Matrix<T>* VX_BlockSymmetricMatrix<T>::GetBlock(int i, int j) {
  // The pair is not swapped here, so one above the diagonal has no position and gives null.
  // Callers that may have i < j swap first, as Add and MultiplyBlock do.
  const int k = this->BlockPosition(i, j);
  return k < 0 ? nullptr : this->SparseBlock(k);
}

template <class T>
VX_Matrix<T>* VX_BlockSymmetricMatrix<T>::GetBlock(int k) {
  VX_CHECK(k >= 0 && static_cast<size_t>(k) < this->blocks.size());
  return this->SparseBlock(k);
}

template <class T>
const VX_Matrix<T>* VX_BlockSymmetricMatrix<T>::GetBlock(int i, int j) const {
  const int k = this->BlockPosition(i, j);
  return k < 0 ? nullptr : this->SparseBlock(k);
}

template <class T>
const VX_Matrix<T>* VX_BlockSymmetricMatrix<T>::GetBlock(int k) const {
  VX_CHECK(k >= 0 && static_cast<size_t>(k) < this->blocks.size());
  return this->SparseBlock(k);
}

template <class T>
void VX_BlockSymmetricMatrix<T>::MultiplyBlock(int i, int j, const VX_BlockVector<T>& x,
                                               VX_BlockVector<T>& y, const T& factor) const {
  // y is written while x is still being read, so a product in place would use values that are
  // already changed.
  VX_CHECK(&x != &y);
  // The pairs (0, 1) and (1, 0) name the same stored block, and one call does the work of both.
  // Calling it for each of them would add the contribution twice.
  if (i < j) std::swap(i, j);
  const int k = this->BlockPosition(i, j);
  const VX_SparseMatrix<T>* block = k < 0 ? nullptr : this->SparseBlock(k);
  if (!block || block->GetSize() == 0) return;
  const unsigned int* shift = this->RowShift();
  const int rowsI = static_cast<int>(shift[i + 1] - shift[i]);
  const int rowsJ = static_cast<int>(shift[j + 1] - shift[j]);
  // These lookups also serve the diagonal case: they check that block i of x and y is dense and
  // has the right length before Multiply is called.
  const T* xi = dense_values(x, i, rowsI);
  T* yi = dense_values(y, i, rowsI);
  if (i == j) {
    // The flag asks for adding, so that what earlier blocks contributed to y stays.
    block->Multiply(*x.GetBlock(i), *y.GetBlock(i), true, factor);
    return;
  }
  VX_CHECK(block->GetNumRows() == rowsI);
  const unsigned long long* heads = block->RowHeads();
  // The kernels get raw arrays, so the last head is compared with the number of stored values
  // beforehand.
  VX_CHECK(heads && heads[rowsI] <= block->GetSize());
  // y_j += factor A^T x_i, then y_i += factor A x_j, over the block's raw arrays.
  const unsigned int* cols = block->Columns();
  const T* a = block->GetValues();
  // One stored block gives two contributions. For a 1 x 1 block A = 2 at (1, 0), with x = (3, 5)
  // and factor 1, this line adds 2 * 5 = 10 to y_0 and the next call adds 2 * 3 = 6 to y_1. As i
  // and j differ here, the two write to different blocks of y.
  vx_sparse_kernel::multiply_transposed_rows(rowsI, heads, cols, a, xi, dense_values(y, j, rowsJ),
                                             factor);
  vx_sparse_kernel::multiply_rows(rowsI, heads, cols, a, dense_values(x, j, rowsJ), yi, true,
                                  factor);
}

template <class T>
void VX_BlockSymmetricMatrix<T>::MultiplyAll(const VX_BlockVector<T>& x, VX_BlockVector<T>& y,
                                             const T& factor) const {
  const int n = this->GetNumBlockRows();
  if (n == 0) return;
  // Adds to y without clearing it, so the caller sets y to zero for a plain product. The blocks go
  // row by row: (0, 0), (1, 0), (1, 1), (2, 0), (2, 1), (2, 2). Each pair of the lower triangle
  // comes once, which suffices because MultiplyBlock covers the upper one. Another order could
  // change the rounding of the sums.
  MultiplyBlock(0, 0, x, y, factor);
  for (int i = 1; i < n; ++i) {
    MultiplyBlock(i, 0, x, y, factor);
    for (int j = 1; j <= i; ++j) MultiplyBlock(i, j, x, y, factor);
  }
}

template <class T>
VX_Matrix<T>& VX_BlockSymmetricMatrix<T>::operator*=(const T& a) {
  for (auto& block : this->blocks) {
    if (block) *block *= a;
  }
  return *this;
}

template <class T>
void VX_BlockSymmetricMatrix<T>::Zero(int) {
  for (auto& block : this->blocks) {
    if (block) block->Zero(0);
  }
}

template <class T>
void VX_BlockSymmetricMatrix<T>::Add(int i, int j, const T& v) {
  // Entries (1, 5) and (5, 1) land in the same stored value. A caller with a full symmetric matrix
  // must therefore add only one of the two, or the value is doubled.
  if (i < j) std::swap(i, j);
  VX_BlockMatrix<T>::Add(i, j, v);
}

template <class T>
void VX_BlockSymmetricMatrix<T>::Multiply(const VX_Vector<T>&, VX_Vector<T>&, bool,
                                          const T&) const {
  VX_UNSUPPORTED();
}

template <class T>
void VX_BlockSymmetricMatrix<T>::MultiplyTransposed(const VX_Vector<T>& x, VX_Vector<T>& y,
                                                    bool add, const T& factor) const {
  // A symmetric matrix is its own transpose, so the call is simply passed on and is refused in the
  // same way as Multiply.
  Multiply(x, y, add, factor);
}

template <class T>
VX_BlockScaler<T>& VX_BlockSymmetricMatrix<T>::CheckedScaler(VX_MatrixScaler<T>& scaler) const {
  // The scaler must be a block scaler with one diagonal scaler per block row, each as long as that
  // block row. The scaling loops index its arrays without further tests, so they depend on this
  // check.
  auto* blockScaler = dynamic_cast<VX_BlockScaler<T>*>(&scaler);
  VX_CHECK(blockScaler);
  const int n = this->GetNumBlockRows();
  VX_CHECK(blockScaler->NumBlocks() == n);
  const unsigned int* shift = this->RowShift();
  for (int b = 0; b < n; ++b) {
    const VX_DiagonalScaler<T>* block = blockScaler->GetBlock(b);
    VX_CHECK(block && block->GetDimension() == static_cast<int>(shift[b + 1] - shift[b]));
  }
  return *blockScaler;
}

template <class T>
void VX_BlockSymmetricMatrix<T>::ScaleBlocks(VX_MatrixScaler<T>& scaler, bool divide) {
  VX_BlockScaler<T>& factors = CheckedScaler(scaler);
  const VX_BlockMatrixProfile* profile = this->profile;
  const unsigned long long* heads = profile->RowHeadData();
  const unsigned int* cols = profile->ColumnData();
  for (int i = 0; i < profile->GetDimension(); ++i) {
    for (unsigned long long k = heads[i]; k < heads[i + 1]; ++k) {
      VX_SparseMatrix<T>* block = this->SparseBlock(static_cast<int>(k));
      if (!block || block->GetSize() == 0) continue;
      // The rows of block (i, j) take the factors of block row i and its columns those of block
      // row j; for a diagonal block both are the same array. Since a value and its mirror image
      // get the same product of factors, the matrix stays symmetric and only the stored half needs
      // work.
      const double* Di = factors.GetBlock(i)->GetD();
      const double* Dj = factors.GetBlock(static_cast<int>(cols[k]))->GetD();
      if (divide) {
        scale_block<true>(block->GetNumRows(), block->RowHeads(), block->Columns(), Di, Dj,
                          block->GetValues());
      } else {
        scale_block<false>(block->GetNumRows(), block->RowHeads(), block->Columns(), Di, Dj,
                           block->GetValues());
      }
    }
  }
}

template <class T>
void VX_BlockSymmetricMatrix<T>::ApplyScaling(VX_MatrixScaler<T>& scaler) {
  ScaleBlocks(scaler, false);
}

template <class T>
void VX_BlockSymmetricMatrix<T>::ScaleSymmetric(VX_MatrixScaler<T>& scaler) {
  StopWatch* watch = stop_watch_at(watch_scaling);
  if (watch) watch->Start();
  // Works in two passes: the factors of all block rows are computed from the diagonal blocks
  // first, and only then is anything scaled. An off-diagonal block needs the factors of two block
  // rows, and the diagonal must be read before it is changed.
  VX_BlockScaler<T>& factors = CheckedScaler(scaler);
  for (int i = 0; i < this->GetNumBlockRows(); ++i) {
    const int p = this->BlockPosition(i, i);
    const VX_SparseMatrix<T>* diagonal = p < 0 ? nullptr : this->SparseBlock(p);
    if (!diagonal) continue;
    double* D = factors.GetBlock(i)->GetD();
    const unsigned long long* heads = diagonal->RowHeads();
    const T* a = diagonal->GetValues();
    for (int k = 0; k < diagonal->GetNumRows(); ++k) {
      // The last value of the row is taken as its diagonal entry, which holds when the columns
      // ascend and each row of the lower triangle ends on the diagonal. An empty row counts as
      // zero and stops the job below, before a division by zero can occur.
      const double g = heads && heads[k + 1] > heads[k] ? std::abs(a[heads[k + 1] - 1]) : 0.0;
      if (g == 0.0) {
        stop_runf(1, StopLog::errors, "*** VX_BlockSymmetricMatrix::ScaleSymmetric: zero diagonal in block %d, "
                     "row %d; the matrix cannot be scaled\n",
                     i, k);
      }
      // The scaled diagonal gets absolute value 1 and keeps its sign. For -4, g is 4 and D is 0.5,
      // so the entry becomes -4 * 0.5 * 0.5 = -1. For complex values g is the modulus.
      D[k] = 1.0 / std::sqrt(g);
    }
  }
  ApplyScaling(scaler);
  if (watch) watch->Stop();
}

template <class T>
void VX_BlockSymmetricMatrix<T>::Unscale(VX_MatrixScaler<T>& scaler, int fromRow) {
  // Only the whole matrix can be unscaled. The scaler must still hold the factors that were
  // applied, since the division uses them as they are now.
  VX_CHECK(fromRow == 0);
  ScaleBlocks(scaler, true);
}

template <class T>
void VX_BlockSymmetricMatrix<T>::Write(VX_BinaryFile& f) const {
  VX_CHECK(f.Stream());
  // The record is a sequence of position and block, ended by -1. With blocks at 0 and 2 only, it
  // reads 0, block 0, 2, block 2, -1. Read and ReadAndAdd depend on this layout, so the three must
  // change together.
  for (size_t k = 0; k < this->blocks.size(); ++k) {
    if (!this->blocks[k]) continue;
    f.WriteInt(static_cast<int32_t>(k));
    this->blocks[k]->Write(f);
  }
  f.WriteInt(-1);
}

template <class T>
bool VX_BlockSymmetricMatrix<T>::ReadPosition(VX_BinaryFile& f, int32_t& k) {
  // False means that no complete position could be read, be it at the end of the file or on a read
  // error.
  return std::fread(&k, sizeof k, 1, f.Stream()) == 1;
}

template <class T>
VX_SparseMatrix<T>& VX_BlockSymmetricMatrix<T>::RecordBlock(const VX_BinaryFile& f,
                                                            int32_t k) const {
  // The position comes from the file, so it is tested before it is used as an index, the sign
  // first because a negative number would turn into a huge size_t. The end mark -1 is handled by
  // the callers and does not get here.
  if (k < 0 || static_cast<size_t>(k) >= this->blocks.size() || !this->SparseBlock(k)) {
    stop_runf(1, StopLog::errors, "*** Block %d of the block matrix record in file %s is not a block of this matrix\n", k,
        f.Name().c_str());
  }
  return *this->SparseBlock(k);
}

template <class T>
bool VX_BlockSymmetricMatrix<T>::Read(VX_BinaryFile& f, int count) {
  VX_CHECK(f.Stream());
  VX_CHECK(count == 0);
  int32_t k = 0;
  // Blocks that the record does not name keep their values. False means that a block failed to
  // read or the end mark was not reached; the blocks read up to then are already overwritten.
  while (ReadPosition(f, k)) {
    if (k == -1) return true;
    if (!RecordBlock(f, k).Read(f, 0)) return false;
  }
  return false;
}

template <class T>
void VX_BlockSymmetricMatrix<T>::ReadAndAdd(VX_BinaryFile& f, const T& factor) {
  VX_CHECK(f.Stream());
  int32_t k = 0;
  // Adds factor times each recorded block to the block at the same position. Unlike Read, a record
  // without its end mark stops the job instead of returning a result, as part of the sum is
  // already in the matrix.
  while (ReadPosition(f, k)) {
    if (k == -1) return;
    RecordBlock(f, k).ReadAndAdd(f, factor);
  }
  stop_runf(1, StopLog::errors, "*** The block matrix record in file %s ends before its end mark\n",
               f.Name().c_str());
}

template <class T>
void VX_BlockSymmetricMatrix<T>::Print(VX_TextFile& f) const {
  FILE* stream = f.Stream();
  VX_CHECK(stream);
  const VX_BlockMatrixProfile* profile = this->profile;
  const unsigned long long* heads = profile->RowHeadData();
  const unsigned int* cols = profile->ColumnData();
  for (int r = 0; r < profile->GetDimension(); ++r) {
    for (unsigned long long k = heads[r]; k < heads[r + 1]; ++k) {
      // The heading is printed for each position of the profile, so one without a block shows up
      // as a heading with nothing below it.
      std::fprintf(stream, "\nVX_BlockSymmetricMatrix   row:%d, column:%d\n", r,
                   static_cast<int>(cols[k]));
      if (const VX_SparseMatrix<T>* block = this->SparseBlock(static_cast<int>(k))) block->Print(f);
    }
  }
}

template <class T>
T* VX_BlockSymmetricMatrix<T>::GetValues() {
  // The values lie in separate arrays, one set per block, so there is no single array to hand out.
  // Code that needs raw values must go through GetBlock.
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_BlockSymmetricMatrix<T>::GetValues() const {
  VX_UNSUPPORTED();
}

template <class T>
T* VX_BlockSymmetricMatrix<T>::GetUpperValues() {
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_BlockSymmetricMatrix<T>::GetUpperValues() const {
  VX_UNSUPPORTED();
}

template <class T>
T* VX_BlockSymmetricMatrix<T>::GetData() {
  VX_UNSUPPORTED();
}

template <class T>
const T* VX_BlockSymmetricMatrix<T>::GetData() const {
  VX_UNSUPPORTED();
}

template <class T>
T VX_BlockSymmetricMatrix<T>::Value(int i, int j) const {
  const unsigned int* shift = this->RowShift();
  // Only entries of the first diagonal block can be read here, where global and local indices
  // agree. The position is tested first: without block rows it is -1, and shift[1] is then not
  // read. An entry of another block fails the check even if it is stored.
  const bool inFirstBlock = this->BlockPosition(0, 0) == 0 && this->SparseBlock(0) && i >= 0 &&
                            j >= 0 && static_cast<unsigned>(std::max(i, j)) < shift[1];
  VX_CHECK(inFirstBlock);
  return this->SparseBlock(0)->Value(i, j);
}

template <class T>
void VX_BlockSymmetricMatrix<T>::AddToBlockRow(int blockRow, int row, const VX_BlockVector<T>& v,
                                               const T& factor) {
  // Blocks beyond blockRow lie in the upper triangle, which is not stored.
  VX_CHECK(v.NumBlocks() <= blockRow + 1);
  VX_BlockMatrix<T>::AddToBlockRow(blockRow, row, v, factor);
}

// The member templates are defined in this source file, so other sources can link only against the
// value types instantiated here. A new value type needs its own pair of lines.
template class VX_BlockMatrix<double>;
template class VX_BlockMatrix<Complex>;
template class VX_BlockSymmetricMatrix<double>;
template class VX_BlockSymmetricMatrix<Complex>;
