/*
 * Lets an equation's symmetric matrix and its vectors be solved in another order of the unknowns,
 * then puts them back. The constructor builds the permuted lower-triangle pattern once, along with
 * a second matrix that serves as the holder through which values pass in either direction.
 * SwitchTo moves values, pattern and vectors into the new order, and SwitchBack returns the matrix
 * and the solution. The flag applied records which order the matrix values are in, so repeated
 * calls of SwitchTo move them only once. The first work vector is overwritten as scratch
 * throughout.
 */
#include "matrix/solver/VX_MatrixRenumbering.h"

#include <algorithm>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/vector/VX_MatrixScaler.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/vector/VX_Vector.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

constexpr const char* index_name = "VX_MatrixRenumbering::index";
constexpr const char* row_count_name = "VX_MatrixRenumbering::rowCount";

}  // namespace

template <class T>
VX_MatrixRenumbering<T>::VX_MatrixRenumbering(VX_Matrix<T>* matrix, const int* newNumbers,
                                              VX_Vector<T>** work)
    : index(static_cast<size_t>(matrix->GetNumRows()), index_name),
      rowCount(static_cast<size_t>(matrix->GetNumRows()), row_count_name),
      naturalProfile(matrix->GetProfile()), equationMatrix(matrix), n(matrix->GetNumRows()),
      workVectors(work) {
  VX_CHECK(naturalProfile != nullptr && naturalProfile->GetDimension() == n);
  vx_kernel::copy(index.get(), newNumbers, n);
  // An early return leaves the renumbered profile and matrix null, which is why SwitchTo tests the
  // flag before it touches them.
  if (n == 0 || !naturalProfile->IsSymmetric() || matrix->IsAsymmetric()) {
    unsupported = true;
    return;
  }
  for (int k = 0; k < n; ++k) VX_CHECK(index[k] >= 1 && index[k] <= n);

  // Each stored (i, c) goes to the row of the larger of its two new numbers.
  const unsigned long long* head = naturalProfile->RowHeadData();
  const unsigned int* col = naturalProfile->ColumnData();
  const unsigned long long entries = naturalProfile->NumEntries();
  for (int i = 0; i < n; ++i) {
    for (unsigned long long k = head[i]; k < head[i + 1]; ++k) {
      // With new numbers {3, 1, 2}, the stored entry (1, 0) has the numbers 1 and 3, so it lands
      // in row 2, column 0 and stays in the lower triangle.
      ++rowCount[std::max(index[i], index[col[k]]) - 1];
    }
  }
  renumberedProfile = std::make_unique<VX_SymmetricMatrixProfile>(n, entries);
  unsigned long long* newHead = renumberedProfile->RowHeads()->Array();
  unsigned int* newCol = renumberedProfile->Columns() ? renumberedProfile->Columns()->Array() : nullptr;
  newHead[0] = 0;
  for (int r = 0; r < n; ++r) newHead[r + 1] = newHead[r] + static_cast<unsigned long long>(rowCount[r]);
  // The counts now restart as fill positions within each row and end the next loop at their former
  // values.
  for (int r = 0; r < n; ++r) rowCount[r] = 0;
  for (int i = 0; i < n; ++i) {
    for (unsigned long long k = head[i]; k < head[i + 1]; ++k) {
      const int a = index[i] - 1;
      const int b = index[col[k]] - 1;
      const int row = std::max(a, b);
      newCol[newHead[row] + static_cast<unsigned long long>(rowCount[row]++)] =
          static_cast<unsigned int>(std::min(a, b));
    }
  }
  // Ascending columns put the diagonal last; every row holds it once.
  for (int r = 0; r < n; ++r) {
    std::sort(newCol + newHead[r], newCol + newHead[r + 1]);
    // This also catches a repeated new number: some other number is then unused, and its row
    // receives no entry.
    VX_CHECK(newHead[r + 1] > newHead[r] && newCol[newHead[r + 1] - 1] == static_cast<unsigned int>(r));
  }
  renumberedMatrix = std::make_unique<VX_SparseSymmetricMatrix<T>>(renumberedProfile.get());
}

// Defined here because the header only declares the types held by the unique pointers, and
// deleting them needs the full definitions.
template <class T>
VX_MatrixRenumbering<T>::~VX_MatrixRenumbering() = default;

template <class T>
double* VX_MatrixRenumbering<T>::Scratch() {
  VX_Vector<T>& scratch = *workVectors[0];
  VX_CHECK(scratch.GetDimension() >= n);
  // A complex vector of n values offers 2n doubles here.
  return reinterpret_cast<double*>(scratch.GetData());
}

template <class T>
void VX_MatrixRenumbering<T>::Permute(VX_Vector<T>& v, bool forward) {
  VX_CHECK(v.GetDimension() == n);
  VX_Vector<T>& scratchVector = *workVectors[0];
  VX_CHECK(&scratchVector != &v && scratchVector.GetDimension() >= n);
  T* scratch = scratchVector.GetData();
  T* values = v.GetData();
  if (forward) {
    // With index {3, 1, 2}, the values {a, b, c} become {b, c, a}; the other branch restores {a,
    // b, c}.
    for (int k = 0; k < n; ++k) scratch[index[k] - 1] = values[k];
  } else {
    for (int k = 0; k < n; ++k) scratch[k] = values[index[k] - 1];
  }
  vx_kernel::copy(values, static_cast<const T*>(scratch), n);
}

template <class T>
void VX_MatrixRenumbering<T>::SwitchTo(VX_MatrixPreconditioner<T>* preconditioner,
                                       VX_MatrixScaler<T>* scaler, VX_Vector<T>& b, VX_Vector<T>& x) {
  if (unsupported) VX_UNSUPPORTED();
  if (!applied) {
    equationMatrix->CopyPermutedTo(*renumberedMatrix, index.get());
    // The permuted values return to the equation's own value array, so only its contents and
    // pattern change, not the matrix object that others hold.
    equationMatrix->CopyValuesFrom(*renumberedMatrix, static_cast<int>(renumberedProfile->NumEntries()));
    if (scaler) scaler->PermuteForward(index.get(), Scratch());
    applied = true;
  }
  equationMatrix->SetProfile(renumberedProfile.get());
  if (preconditioner) preconditioner->SetProfile(renumberedProfile.get());
  // Outside the test above, so b and x must arrive in the natural order on every call, even when
  // the matrix is already switched.
  Permute(b, true);
  Permute(x, true);
}

template <class T>
void VX_MatrixRenumbering<T>::SwitchBack(VX_MatrixScaler<T>* scaler, VX_Vector<T>& x) {
  if (applied) {
    equationMatrix->SetProfile(renumberedProfile.get());
    // The holder borrows the natural pattern while it receives the values in that order, and gets
    // its own pattern back below, ready for the next SwitchTo.
    renumberedMatrix->SetProfile(naturalProfile);
    renumberedMatrix->CopyPermutedFrom(*equationMatrix, index.get());
    equationMatrix->CopyValuesFrom(*renumberedMatrix, static_cast<int>(naturalProfile->NumEntries()));
    equationMatrix->SetProfile(naturalProfile);
    renumberedMatrix->SetProfile(renumberedProfile.get());
    // The next SwitchTo copies the values afresh and so picks up a matrix assembled in between.
    applied = false;
    if (scaler) scaler->PermuteBack(index.get(), Scratch());
  }
  // Runs whether or not the matrix was switched, so x must be in the new order on entry.
  Permute(x, false);
}

template class VX_MatrixRenumbering<double>;
template class VX_MatrixRenumbering<std::complex<double>>;
