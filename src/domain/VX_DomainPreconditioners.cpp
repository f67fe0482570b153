#include "domain/VX_DomainPreconditioners.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainEquations.h"
#include "io/VX_File.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

using Complex = std::complex<double>;
using Head = unsigned long long;
using vx_kernel::multiply;

// The shift tests look at real parts; a zero pivot has both parts zero.
inline double real_part(double a) { return a; }
inline double real_part(const Complex& a) { return a.real(); }
inline bool is_zero(double a) { return a == 0.0; }
inline bool is_zero(const Complex& a) { return a.real() == 0.0 && a.imag() == 0.0; }

// a / b and 1 / b written out, never conjugated.
inline double quotient(double a, double b) { return a / b; }
inline Complex quotient(const Complex& a, const Complex& b) {
  const double den = b.real() * b.real() + b.imag() * b.imag();
  return Complex((a.real() * b.real() + a.imag() * b.imag()) / den,
                 (a.imag() * b.real() - a.real() * b.imag()) / den);
}
inline double reciprocal(double b) { return 1.0 / b; }
inline Complex reciprocal(const Complex& b) {
  const double den = b.real() * b.real() + b.imag() * b.imag();
  return Complex(b.real() / den, -b.imag() / den);
}

// The raw arrays of a stored block: rows by compressed rows, columns ascending within
// a row (a diagonal block's rows end with their diagonal).
template <class T>
struct Rows {
  int rows = 0;
  const Head* heads = nullptr;
  const unsigned int* cols = nullptr;
  T* a = nullptr;
};

template <class T>
Rows<T> rows_of(const VX_SparseMatrix<T>& m) {
  Rows<T> view;
  view.rows = m.GetNumRows();
  view.heads = m.RowHeads();
  view.cols = m.Columns();
  view.a = const_cast<T*>(m.GetValues());
  VX_CHECK(view.rows == 0 || (view.heads && view.cols && view.a));
  return view;
}

bool has_values(const VX_SparseMatrix<double>* m) {
  return m && m->GetSize() > 0 && m->GetValues();
}
bool has_values(const VX_SparseMatrix<Complex>* m) {
  return m && m->GetSize() > 0 && m->GetValues();
}

// sum over the columns k common to x's positions [px, ex) and y's positions [py, ey)
// of x[k] y[k] / v[k], by merging the two ascending rows.
template <class T>
T merged_sum(const unsigned int* xc, const T* xa, Head px, Head ex, const unsigned int* yc,
             const T* ya, Head py, Head ey, const T* v) {
  T sum = T();
  while (px < ex && py < ey) {
    const unsigned int cx = xc[px];
    const unsigned int cy = yc[py];
    if (cx < cy) {
      ++px;
    } else if (cy < cx) {
      ++py;
    } else {
      sum += quotient(multiply(xa[px], ya[py]), v[cx]);
      ++px;
      ++py;
    }
  }
  return sum;
}

// S(I,J) -= S(I,K) D_K S(J,K)^T on S(I,J)'s positions (K < J).
template <class T>
void eliminate_from(Rows<T> ij, Rows<T> ik, Rows<T> jk, const T* vK) {
  for (int r = 0; r < ij.rows; ++r) {
    for (Head p = ij.heads[r]; p < ij.heads[r + 1]; ++p) {
      const unsigned int c = ij.cols[p];
      ij.a[p] -= merged_sum(ik.cols, ik.a, ik.heads[r], ik.heads[r + 1], jk.cols, jk.a, jk.heads[c],
                            jk.heads[c + 1], vK);
    }
  }
}

// Row by row, S(I,J)[r,c] = (S(I,J)[r,c] - sum over k < c of S(I,J)[r,k] S(J,J)[c,k] /
// v_J[k]) v_J[c]: the forward substitution with block J's factor.
template <class T>
void substitute(Rows<T> ij, Rows<T> jj, const T* vJ) {
  for (int r = 0; r < ij.rows; ++r) {
    const Head first = ij.heads[r];
    for (Head p = first; p < ij.heads[r + 1]; ++p) {
      const unsigned int c = ij.cols[p];
      const T sum =
          merged_sum(ij.cols, ij.a, first, p, jj.cols, jj.a, jj.heads[c], jj.heads[c + 1] - 1, vJ);
      ij.a[p] = multiply(ij.a[p] - sum, vJ[c]);
    }
  }
}

// The shifted incomplete L D L^T of one diagonal block: s on entry. Returns 0, the
// 1-based row of a zero pivot (fixed), or -1 when the automatic shift must be raised.
// where has one entry per row of the block, all `absent` on entry and on return: while
// row i is worked on, where[m] is the position of its entry in column m. The sum of an
// entry (i, c) then walks row c alone and picks the columns row i also holds; they are
// the columns of the merge of the two rows, met in the same ascending order. The walk
// starts at row c's first column not below row i's first column: the entries before
// it cannot be common to both rows. Every row ends with its diagonal, and column c of
// row i is not below row i's first column, so the skip stops at row c's diagonal.
constexpr Head absent = ~Head(0);

template <class T>
int factorize_rows(Rows<T> S, const T* B, const T* F, T* v, bool fixed, double s, Head* where) {
  std::copy(B, B + S.heads[S.rows], S.a);
  for (int i = 0; i < S.rows; ++i) {
    const Head first = S.heads[i];
    const Head diagonal = S.heads[i + 1] - 1;
    const T a = B[diagonal];
    S.a[diagonal] = multiply(a, s);
    for (Head p = first; p < diagonal; ++p) where[S.cols[p]] = p;
    const unsigned int low = S.cols[first];
    for (Head p = first; p < diagonal; ++p) {
      const unsigned int c = S.cols[p];
      T value = S.a[p];
      if (F) value += F[p];
      T sum = T();
      Head start = S.heads[c];
      while (S.cols[start] < low) ++start;
      for (Head k = start, end = S.heads[c + 1] - 1; k < end; ++k) {
        const unsigned int m = S.cols[k];
        const Head w = where[m];
        if (w != absent) sum += quotient(multiply(S.a[w], S.a[k]), v[m]);
      }
      value -= sum;
      S.a[p] = multiply(value, v[c]);
    }
    for (Head p = first; p < diagonal; ++p) where[S.cols[p]] = absent;
    T pivot = S.a[diagonal];
    if (F) pivot += F[diagonal];
    for (Head k = first; k < diagonal; ++k)
      pivot -= quotient(multiply(S.a[k], S.a[k]), v[S.cols[k]]);
    if (fixed) {
      if (is_zero(pivot)) return i + 1;
    } else if (real_part(a) > 0.0 && real_part(pivot) < 0.1 * real_part(a) && s < 5.0) {
      return -1;
    }
    const T inverse = reciprocal(pivot);
    S.a[diagonal] = inverse;
    v[i] = inverse;
  }
  return 0;
}

// z_i = from - S(i,j) z_j row by row (diagonal left out for i = j): a forward sweep;
// from is z_i itself or, for the first sweep of a block row, r_i. For a diagonal block
// with lag >= 0 (its lower bandwidth) z_i[k - lag] is multiplied by its inverse pivot
// v[k - lag] once row k is done, as no later row reads it, and the last lag entries
// at the end. In a diagonal block a row whose last entry is the previous column takes
// that row's result from a register instead of reloading the value just stored, which
// keeps the store and the reload off the chain from row to row; the terms and their
// order stay the same.
template <class T>
void forward(Rows<T> S, bool diagonalBlock, const T* from, T* zi, const T* zj, int lag,
             const T* v) {
  // The factor is only read here: its arrays are loaded once per entry and the position
  // runs on from row to row.
  const Head* __restrict heads = S.heads;
  const unsigned int* __restrict cols = S.cols;
  const T* __restrict a = S.a;
  Head p = S.rows > 0 ? heads[0] : 0;
  if (!diagonalBlock) {
    for (int k = 0; k < S.rows; ++k) {
      T sum = from[k];
      for (const Head end = heads[k + 1]; p < end; ++p) sum -= multiply(a[p], zj[cols[p]]);
      zi[k] = sum;
    }
    return;
  }
  T previous = T(0.0);
  for (int k = 0; k < S.rows; ++k) {
    const Head diagonal = heads[k + 1] - 1;
    const bool chained = diagonal > p && cols[diagonal - 1] + 1 == static_cast<unsigned int>(k);
    const Head end = chained ? diagonal - 1 : diagonal;
    T sum = from[k];
    for (; p < end; ++p) sum -= multiply(a[p], zj[cols[p]]);
    if (chained) sum -= multiply(a[end], previous);
    p = diagonal + 1;
    zi[k] = sum;
    previous = sum;
    if (lag >= 0 && k >= lag) zi[k - lag] = multiply(zi[k - lag], v[k - lag]);
  }
  if (lag >= 0) {
    for (int k = std::max(0, S.rows - lag); k < S.rows; ++k) zi[k] = multiply(zi[k], v[k]);
  }
}

// z_j[c] -= S(i,j)[k,c] z_i[k] from the last row and entry to the first. In a diagonal
// block z_i[k - 1] is complete once row k has given its term, so a row whose last
// entry is the previous column hands that value to the next row in a register.
template <class T>
void backward(Rows<T> S, bool diagonalBlock, const T* zi, T* zj) {
  const Head* __restrict heads = S.heads;
  const unsigned int* __restrict cols = S.cols;
  const T* __restrict a = S.a;
  bool carried = false;
  T previous = T(0.0);
  for (int k = S.rows - 1; k >= 0; --k) {
    const Head first = heads[k];
    const Head diagonal = diagonalBlock ? heads[k + 1] - 1 : heads[k + 1];
    const T t = carried ? previous : zi[k];
    carried =
        diagonalBlock && diagonal > first && cols[diagonal - 1] + 1 == static_cast<unsigned int>(k);
    Head end = diagonal;
    if (carried) {
      --end;
      previous = zj[k - 1] - multiply(a[end], t);
      zj[k - 1] = previous;
    }
    for (Head p = end; p > first; --p) zj[cols[p - 1]] -= multiply(a[p - 1], t);
  }
}

// The values of block i of a block vector, which must be a dense vector of n values.
template <class T>
T* dense_block(VX_BlockVector<T>& v, int i, int n) {
  auto* dense = dynamic_cast<VX_DenseVector<T>*>(v.GetBlock(i));
  VX_CHECK(dense && dense->GetDimension() == n);
  return dense->GetData();
}
template <class T>
const T* dense_block(const VX_BlockVector<T>& v, int i, int n) {
  const auto* dense = dynamic_cast<const VX_DenseVector<T>*>(v.GetBlock(i));
  VX_CHECK(dense && dense->GetDimension() == n);
  return dense->GetData();
}

// Largest distance of a stored entry below the diagonal of a diagonal block: a row's
// columns ascend, so its first entry is its farthest.
template <class T>
int lower_bandwidth(Rows<T> S) {
  int bandwidth = 0;
  for (int k = 0; k < S.rows; ++k) {
    if (S.heads[k + 1] > S.heads[k])
      bandwidth = std::max(bandwidth, k - static_cast<int>(S.cols[S.heads[k]]));
  }
  return bandwidth;
}

}  // namespace

template <class T>
VX_DomainPreconditioners<T>::VX_DomainPreconditioners(
    VX_Equation<T>* equation, std::unique_ptr<VX_DomainSymmetricMatrices<T>> factor,
    std::unique_ptr<VX_DomainVectors<T>> vectors)
    : equation(equation), factor(std::move(factor)), vectors(std::move(vectors)) {}

template <class T>
VX_DomainPreconditioners<T>::~VX_DomainPreconditioners() = default;

template <class T>
VX_DomainSymmetricIncompleteCholeskyPreconditioner<
    T>::~VX_DomainSymmetricIncompleteCholeskyPreconditioner() = default;

template <class T>
void VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>::Apply(const VX_Vector<T>&,
                                                                  VX_Vector<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
VX_Matrix<T>* VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>::GetDomainMatrix() {
  return domainPreconditioners ? domainPreconditioners->Factor() : nullptr;
}

template <class T>
void VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>::Print(VX_TextFile& file) const {
  VX_CHECK(file.Stream());
  std::fputs("VX_DomainSymmetricIncompleteCholeskyPreconditioner \n", file.Stream());
  if (!domainPreconditioners) return;
  domainPreconditioners->Factor()->Print(file);
  domainPreconditioners->Vectors()->Print(file);
}

template <class T>
int VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>::FactorizeDomain(VX_Matrix<T>&, double&) {
  if (StopWatch* watch = stop_watch_at(watch_preconditioning)) watch->Start();
  VX_UNSUPPORTED();
}

template <class T>
void VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>::SetDomainObjects(
    std::unique_ptr<VX_DomainPreconditioners<T>> objects, VX_DomainSymmetricMatrixProfile* profile,
    std::vector<double> shiftValues) {
  domainPreconditioners = std::move(objects);
  matrixProfile = profile;
  shifts = std::move(shiftValues);
}

template <class T>
VX_AdditiveSchwarzPreconditioner<T>::~VX_AdditiveSchwarzPreconditioner() = default;

template <class T>
VX_SparseMatrix<T>* VX_AdditiveSchwarzPreconditioner<T>::FactorBlock(int I, int J) const {
  VX_BlockSymmetricMatrix<T>* S =
      this->domainPreconditioners->Factor()->GetDomainMatrix(process_rank);
  return S ? dynamic_cast<VX_SparseMatrix<T>*>(S->GetBlock(I, J)) : nullptr;
}

template <class T>
T* VX_AdditiveSchwarzPreconditioner<T>::InversePivots(int I) const {
  VX_BlockVector<T>* v = this->domainPreconditioners->Vectors()->GetDomainVector(process_rank);
  VX_CHECK(v);
  const unsigned int* shift =
      this->domainPreconditioners->Factor()->GetDomainMatrix(process_rank)->RowShift();
  return dense_block(*v, I, static_cast<int>(shift[I + 1] - shift[I]));
}

template <class T>
void VX_AdditiveSchwarzPreconditioner<T>::EliminateBlock(int I, int J, int K) {
  VX_CHECK_MSG(I != J || J != K, "I !=J || J!=K");
  VX_SparseMatrix<T>* ik = FactorBlock(I, K);
  VX_SparseMatrix<T>* jk = FactorBlock(J, K);
  VX_SparseMatrix<T>* ij = FactorBlock(I, J);
  if (!ik || !jk || !has_values(ij) || !has_values(ik)) return;
  if (K < J) {
    eliminate_from(rows_of(*ij), rows_of(*ik), rows_of(*jk), InversePivots(K));
  } else {
    substitute(rows_of(*ij), rows_of(*jk), InversePivots(J));
  }
}

template <class T>
int VX_AdditiveSchwarzPreconditioner<T>::FactorizeBlock(const VX_SparseMatrix<T>& B, int I,
                                                        bool fixed, double& s,
                                                        const VX_SparseMatrix<T>* F) {
  VX_SparseMatrix<T>* S = FactorBlock(I, I);
  VX_CHECK(S && S->GetSize() == B.GetSize() && (!F || F->GetSize() == B.GetSize()));
  if (B.GetSize() == 0) return 0;
  T* v = InversePivots(I);
  const size_t rows = static_cast<size_t>(S->GetNumRows());
  if (columnPositions.size() < rows) columnPositions.assign(rows, absent);
  for (;;) {
    const int result =
        factorize_rows(rows_of(*S), B.GetValues(), F ? F->GetValues() : nullptr, v, fixed, s,
                       columnPositions.data());
    if (result >= 0) return result;
    s += 0.01;
  }
}

template <class T>
int VX_AdditiveSchwarzPreconditioner<T>::FactorizeDomain(VX_Matrix<T>& A, double&) {
  StopWatch* preconditioning = start_watch_at(watch_preconditioning);
  StopWatch* decomposition = start_watch_at(watch_decomposition_1);
  VX_CHECK(this->domainPreconditioners);
  auto* equation = dynamic_cast<VX_DomainEquations<T>*>(this->equation);
  VX_CHECK(equation);
  const bool fixed = equation->Record()->negativeAcceleration;
  int result = 0;
  if (const VX_BlockSymmetricMatrix<T>* own = A.GetDomainMatrix(process_rank)) {
    double& shift = this->shifts[static_cast<size_t>(process_rank)];
    VX_BlockMatrixProfile* profile = own->GetBlockProfile();
    VX_CHECK(profile);
    const int n = profile->GetNumBlockRows();
    const auto block = [own](int I, int J) {
      return dynamic_cast<const VX_SparseMatrix<T>*>(own->GetBlock(I, J));
    };
    if (const VX_SparseMatrix<T>* a00 = block(0, 0))
      result = FactorizeBlock(*a00, 0, fixed, shift, nullptr);
    for (int I = 1; I < n && result == 0; ++I) {
      if (const VX_SparseMatrix<T>* aI0 = block(I, 0)) {
        VX_SparseMatrix<T>* sI0 = FactorBlock(I, 0);
        VX_CHECK(sI0);
        *sI0 = *aI0;
        EliminateBlock(I, 0, 0);
      }
      for (int J = 1; J <= I && result == 0; ++J) {
        const VX_SparseMatrix<T>* aIJ = block(I, J);
        if (!aIJ) continue;
        VX_SparseMatrix<T>* sIJ = FactorBlock(I, J);
        VX_CHECK(sIJ);
        sIJ->Zero(0);
        EliminateBlock(I, J, 0);
        if (J < I) {
          *sIJ += *aIJ;
          EliminateBlock(I, J, J);
        } else {
          VX_SparseSymmetricMatrix<T> fill(aIJ->GetProfile());
          fill = *sIJ;
          double s = shift;
          result = FactorizeBlock(*aIJ, I, fixed, s, &fill);
          shift = s;
        }
      }
    }
  }
  stop_watch(decomposition);
  diagonalLag.clear();
  if (const VX_BlockSymmetricMatrix<T>* S =
          this->domainPreconditioners->Factor()->GetDomainMatrix(process_rank)) {
    const int n = S->GetNumBlockRows();
    diagonalLag.assign(static_cast<size_t>(n), -1);
    for (int i = 0; i < n; ++i) {
      const auto* diagonal = dynamic_cast<const VX_SparseMatrix<T>*>(S->GetBlock(i, i));
      bool readLater = false;
      for (int l = i + 1; l < n && !readLater; ++l) readLater = S->GetBlock(l, i) != nullptr;
      if (diagonal && !readLater)
        diagonalLag[static_cast<size_t>(i)] = lower_bandwidth(rows_of(*diagonal));
    }
  }
  if (check_stream) {
    for (size_t k = 0; k < this->shifts.size(); ++k) {
      std::fprintf(check_stream, "** domain %d  shift parameter=%15.5e\n", static_cast<int>(k),
                   this->shifts[k]);
    }
  }
  stop_watch(preconditioning);
  return result;
}

template <class T>
void VX_AdditiveSchwarzPreconditioner<T>::Apply(const VX_Vector<T>& r, VX_Vector<T>& z) {
  StopWatch* whole = start_watch_at(watch_substitution_total);
  const VX_BlockSymmetricMatrix<T>* S =
      this->domainPreconditioners
          ? this->domainPreconditioners->Factor()->GetDomainMatrix(process_rank)
          : nullptr;
  if (!S) {
    StopWatch* other = start_watch_at(watch_substitution_etc);
    z.Copy(r);
    stop_watch(other);
  }
  StopWatch* substitution = start_watch_at(watch_substitution);
  if (S) {
    VX_BlockVector<T>* zv = z.GetDomainVector(process_rank);
    const VX_BlockVector<T>* rv = r.GetDomainVector(process_rank);
    VX_CHECK(zv && rv);
    const int n = S->GetNumBlockRows();
    VX_CHECK(rv->NumBlocks() <= zv->NumBlocks());
    const unsigned int* shift = S->RowShift();
    const auto zBlock = [&](int i) {
      return dense_block(*zv, i, static_cast<int>(shift[i + 1] - shift[i]));
    };
    const auto factor = [&](int i, int j) -> const VX_SparseMatrix<T>* {
      const auto* m = dynamic_cast<const VX_SparseMatrix<T>*>(S->GetBlock(i, j));
      return has_values(m) ? m : nullptr;
    };
    const bool lags = diagonalLag.size() == static_cast<size_t>(n);
    for (int i = 0; i < rv->NumBlocks(); ++i) {
      const VX_Vector<T>* from = rv->GetBlock(i);
      if (!from) continue;
      if (i >= n) {
        VX_Vector<T>* to = zv->GetBlock(i);
        VX_CHECK(to);
        to->Copy(*from);
      }
    }
    for (int i = 0; i < n; ++i) {
      const int rows = static_cast<int>(shift[i + 1] - shift[i]);
      if (rows == 0 || !rv->GetBlock(i)) continue;
      T* zi = zBlock(i);
      const T* ri = dense_block(*rv, i, rows);
      const T* from = ri;
      for (int j = 0; j <= i; ++j) {
        const VX_SparseMatrix<T>* m = factor(i, j);
        if (!m) continue;
        const int lag = j == i && lags ? diagonalLag[static_cast<size_t>(i)] : -1;
        forward(rows_of(*m), i == j, from, zi, j == i ? zi : zBlock(j), lag, InversePivots(i));
        from = zi;
      }
      if (from == ri) vx_kernel::copy(zi, ri, rows);
    }
    for (int i = 0; i < n; ++i) {
      const int rows = static_cast<int>(shift[i + 1] - shift[i]);
      if (rows == 0) continue;
      if (lags && diagonalLag[static_cast<size_t>(i)] >= 0 && factor(i, i) && rv->GetBlock(i))
        continue;
      T* zi = zBlock(i);
      const T* vi = InversePivots(i);
      for (int k = 0; k < rows; ++k) zi[k] = multiply(zi[k], vi[k]);
    }
    for (int i = n - 1; i >= 0; --i) {
      for (int j = i; j >= 0; --j) {
        if (const VX_SparseMatrix<T>* m = factor(i, j))
          backward(rows_of(*m), i == j, zBlock(i), zBlock(j));
      }
    }
  }
  stop_watch(substitution);
  StopWatch* transfer = start_watch_at(watch_substitution_mpi_transfer);
  z.SetAccumulated(false);
  z.Accumulate();
  stop_watch(transfer);
  stop_watch(whole);
}

template class VX_DomainPreconditioners<double>;
template class VX_DomainPreconditioners<std::complex<double>>;
template class VX_DomainSymmetricIncompleteCholeskyPreconditioner<double>;
template class VX_DomainSymmetricIncompleteCholeskyPreconditioner<std::complex<double>>;
template class VX_AdditiveSchwarzPreconditioner<double>;
template class VX_AdditiveSchwarzPreconditioner<std::complex<double>>;
