#include "matrix/solver/VX_Preconditioner.h"

#include <algorithm>
#include <cstring>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "matrix/solver/VX_CG_Kernels.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/vector/VX_VectorKernels.h"

namespace {

using Complex = std::complex<double>;
using Head = unsigned long long;
using vx_kernel::multiply;

constexpr const char* l_name = "VX_SymmetricIncompleteCholeskyPreconditioner::L";
constexpr const char* d_name = "VX_SymmetricIncompleteCholeskyPreconditioner::D";

// The tests of the factorisation look at real parts only.
inline double real_part(double a) { return a; }
inline double real_part(const Complex& a) { return a.real(); }
inline bool is_zero(double a) { return a == 0.0; }
inline bool is_zero(const Complex& a) { return a.real() == 0.0 && a.imag() == 0.0; }

// a / b written out (no library call per entry).
inline double quotient(double a, double b) { return a / b; }
inline Complex quotient(const Complex& a, const Complex& b) {
  const double den = b.real() * b.real() + b.imag() * b.imag();
  return Complex((a.real() * b.real() + a.imag() * b.imag()) / den,
                 (a.imag() * b.real() - a.real() * b.imag()) / den);
}

// Entry access of the two vectors of Apply: the value arrays of dense vectors, or the
// entries of any other vector kind through Get and At. The kernels are written once
// over these and instantiated for both.
template <class T>
struct ArrayIn {
  const T* v;
  T operator[](Head i) const { return v[i]; }
};
template <class T>
struct VectorIn {
  const VX_Vector<T>& v;
  T operator[](Head i) const { return v.Get(static_cast<int>(i)); }
};
template <class T>
struct ArrayOut {
  T* v;
  T& operator[](Head i) const { return v[i]; }
};
template <class T>
struct VectorOut {
  VX_Vector<T>& v;
  T& operator[](Head i) const { return v.At(static_cast<int>(i)); }
};

// Runs body(in, out) with array access when both vectors are dense, else entry access.
template <class T, class Body>
void with_access(const VX_Vector<T>& r, VX_Vector<T>& z, int n, Body body) {
  VX_CHECK(&r != &z);
  VX_CHECK(r.GetDimension() >= n && z.GetDimension() >= n);
  const auto* dense_r = dynamic_cast<const VX_DenseVector<T>*>(&r);
  auto* dense_z = dynamic_cast<VX_DenseVector<T>*>(&z);
  if (dense_r && dense_z) {
    body(ArrayIn<T>{dense_r->GetData()}, ArrayOut<T>{dense_z->GetData()});
  } else {
    body(VectorIn<T>{r}, VectorOut<T>{z});
  }
}

// Every row of a lower-triangle pattern must end with its diagonal; the kernels rely
// on it (and on the row heads fitting the value arrays).
void check_lower_triangle(const VX_MatrixProfile& profile) {
  const int n = profile.GetDimension();
  const Head* head = profile.RowHeadData();
  const unsigned int* col = profile.ColumnData();
  VX_CHECK(n == 0 || (head != nullptr && col != nullptr));
  for (int i = 0; i < n; ++i) {
    VX_CHECK(head[i + 1] > head[i] && col[head[i + 1] - 1] == static_cast<unsigned int>(i));
  }
}

// Largest distance of a stored entry from the diagonal: row i reads no column below
// i - bandwidth.
int lower_bandwidth(const VX_MatrixProfile& profile) {
  const int n = profile.GetDimension();
  const Head* head = profile.RowHeadData();
  const unsigned int* col = profile.ColumnData();
  int bandwidth = 0;
  for (int i = 0; i < n; ++i) {
    if (head[i + 1] > head[i]) bandwidth = std::max(bandwidth, i - static_cast<int>(col[head[i]]));
  }
  return bandwidth;
}

// z = M^-1 r with M = (D + L) D^-1 (D + L)^T over the matrix values a.
template <class T, class In, class Out>
void gauss_seidel_apply(int n, const Head* head, const unsigned int* col, const T* a, In r,
                        Out z) {
  for (int i = 0; i < n; ++i) {
    T s = r[i];
    const Head diagonal = head[i + 1] - 1;
    for (Head k = head[i]; k < diagonal; ++k) s -= multiply(a[k], z[col[k]]);
    z[i] = quotient(s, a[diagonal]);
  }
  for (int i = 0; i < n; ++i) z[i] = multiply(z[i], a[head[i + 1] - 1]);
  for (int i = n - 1; i >= 0; --i) {
    const Head diagonal = head[i + 1] - 1;
    z[i] = quotient(z[i], a[diagonal]);
    const T t = -z[i];
    for (Head k = head[i]; k < diagonal; ++k) z[col[k]] += multiply(a[k], t);
  }
}

// One incomplete L D L^T factorisation of the values A with the given shift of the
// positive diagonals. Returns 0 on success, the 1-based row of an exactly zero pivot
// (fixed shift), or -1 when the automatic shift must be raised.
template <class T>
int incomplete_cholesky_factorize(int n, const Head* head, const unsigned int* col, const T* A,
                                  T* L, T* D, bool fixedShift, double shift) {
  std::memcpy(static_cast<void*>(L), A, static_cast<size_t>(head[n]) * sizeof(T));
  for (int i = 0; i < n; ++i) {
    const Head first = head[i];
    const Head diagonal = head[i + 1] - 1;
    // l_ij = (a_ij - sum over the common columns m < j of l_im d_m l_jm) / d_j, the
    // common columns found by merging the two sorted rows.
    for (Head k = first; k < diagonal; ++k) {
      const unsigned int j = col[k];
      T s = L[k];
      Head pi = first;
      Head pj = head[j];
      const Head end_j = head[j + 1] - 1;
      while (pi < k && pj < end_j) {
        const unsigned int ci = col[pi];
        const unsigned int cj = col[pj];
        if (ci < cj) {
          ++pi;
        } else if (cj < ci) {
          ++pj;
        } else {
          s -= quotient(multiply(L[pi], L[pj]), D[ci]);
          ++pi;
          ++pj;
        }
      }
      L[k] = multiply(s, D[j]);
    }
    const T a = A[diagonal];
    T d = real_part(a) > 0.0 ? multiply(a, shift) : a;
    for (Head k = first; k < diagonal; ++k) d -= quotient(multiply(L[k], L[k]), D[col[k]]);
    if (fixedShift) {
      if (is_zero(d)) return i + 1;
    } else if (real_part(d) < 1e-6 && real_part(a) > 0.0 && shift < 5.0) {
      return -1;
    }
    D[i] = T(1.0) / d;
  }
  return 0;
}

}  // namespace

template <class T>
void VX_MatrixPreconditioner<T>::SetUp(VX_Matrix<T>&) {
  VX_UNSUPPORTED();
}

template <class T>
int VX_MatrixPreconditioner<T>::Factorize(VX_Matrix<T>&, bool, double&) {
  VX_UNSUPPORTED();
}

template <class T>
VX_SymmetricIncompleteCholeskyPreconditioner<T>::VX_SymmetricIncompleteCholeskyPreconditioner(
    VX_Equation<T>* equation)
    : equation(equation), D(d_name), ownL(l_name) {}

template <class T>
void VX_SymmetricIncompleteCholeskyPreconditioner<T>::SetProfile(VX_MatrixProfile* p) {
  profile = p;
  bandwidth = p ? lower_bandwidth(*p) : 0;
}

template <class T>
void VX_SymmetricIncompleteCholeskyPreconditioner<T>::SetUp(VX_Matrix<T>& matrix) {
  SetProfile(matrix.GetProfile());
  VX_CHECK(profile != nullptr && profile->IsSymmetric());
  // Both old blocks go before the new ones are taken, L first.
  ownL.Release();
  D.Release();
  L = nullptr;
  rows = matrix.GetNumRows();
  ownL.Allocate(std::max<unsigned long long>(matrix.GetCapacity(), matrix.GetSize()));
  L = ownL.get();
  D.Allocate(static_cast<size_t>(rows));
}

template <class T>
void VX_SymmetricIncompleteCholeskyPreconditioner<T>::SetFactors(VX_MatrixProfile* p, T* values) {
  ownL.Release();
  SetProfile(p);
  L = values;
}

template <class T>
int VX_SymmetricIncompleteCholeskyPreconditioner<T>::Factorize(VX_Matrix<T>& A, bool fixedShift,
                                                                double& shift) {
  VX_CHECK(profile != nullptr && L != nullptr);
  const int n = profile->GetDimension();
  VX_CHECK(n <= rows && n <= A.GetNumRows());
  check_lower_triangle(*profile);
  const Head* head = profile->RowHeadData();
  const Head entries = n > 0 ? head[n] : 0;
  VX_CHECK(entries <= A.GetSize() && (ownL.empty() || entries <= ownL.size()));
  const T* values = A.GetValues();

  shift = std::max(1.0, shift);
  if (n == 0) return 0;
  for (;;) {
    const int result =
        incomplete_cholesky_factorize(n, head, profile->ColumnData(), values, L, D.get(), fixedShift, shift);
    if (result >= 0) return result;
    shift += 0.01;
  }
}

template <class T>
void VX_SymmetricIncompleteCholeskyPreconditioner<T>::Apply(const VX_Vector<T>& r, VX_Vector<T>& z) {
  VX_CHECK(profile != nullptr);
  const int n = profile->GetDimension();
  VX_CHECK(n <= rows);
  const Head* head = profile->RowHeadData();
  const unsigned int* col = profile->ColumnData();
  const int lag = bandwidth;
  with_access(r, z, n, [&](auto in, auto out) {
    vx_cg_kernel::incomplete_cholesky_apply(n, lag, head, col, static_cast<const T*>(L), static_cast<const T*>(D.get()), in, out);
  });
}

template <class T>
void VX_SymmetricGaussSeidelPreconditioner<T>::SetUp(VX_Matrix<T>& matrix) {
  values = matrix.GetValues();
  SetProfile(matrix.GetProfile());
  VX_CHECK(dimension <= matrix.GetNumRows() && NumEntries() <= matrix.GetSize());
}

template <class T>
void VX_SymmetricGaussSeidelPreconditioner<T>::SetProfile(VX_MatrixProfile* p) {
  VX_CHECK(p != nullptr && p->IsSymmetric());
  if (p == this) return;
  check_lower_triangle(*p);
  Set(p->GetDimension(), p->NumEntries(), p->RowHeads(), p->Columns());
}

template <class T>
int VX_SymmetricGaussSeidelPreconditioner<T>::Factorize(VX_Matrix<T>& A, bool, double&) {
  values = A.GetValues();
  return 0;
}

template <class T>
void VX_SymmetricGaussSeidelPreconditioner<T>::SetFactors(VX_MatrixProfile*, T* v) {
  values = v;
}

template <class T>
void VX_SymmetricGaussSeidelPreconditioner<T>::Apply(const VX_Vector<T>& r, VX_Vector<T>& z) {
  VX_CHECK(values != nullptr || dimension == 0);
  const int n = dimension;
  const Head* head = RowHeadData();
  const unsigned int* col = ColumnData();
  const T* a = values;
  with_access(r, z, n, [&](auto in, auto out) { gauss_seidel_apply(n, head, col, a, in, out); });
}

template <class T>
void VX_VoidPreconditioner<T>::Apply(const VX_Vector<T>& r, VX_Vector<T>& z) {
  z = r;
}

template class VX_MatrixPreconditioner<double>;
template class VX_MatrixPreconditioner<Complex>;
template class VX_SymmetricIncompleteCholeskyPreconditioner<double>;
template class VX_SymmetricIncompleteCholeskyPreconditioner<Complex>;
template class VX_SymmetricGaussSeidelPreconditioner<double>;
template class VX_SymmetricGaussSeidelPreconditioner<Complex>;
template class VX_VoidPreconditioner<double>;
template class VX_VoidPreconditioner<Complex>;
