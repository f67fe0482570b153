#pragma once

#include <complex>

#include "basic/VX_OwnedArray.h"
#include "matrix/sparse/VX_MatrixProfile.h"

template <class T>
class VX_Matrix;
template <class T>
class VX_Vector;
template <class T>
class VX_Equation;

// The approximation M of a symmetric system matrix A that the conjugate-gradient
// solver applies once per iteration as z = M^-1 r. The single-process kinds work on a
// sparse symmetric matrix stored as its lower triangle by rows, each row ending with
// its diagonal. Complex systems are complex symmetric: no value is conjugated.
//
// Operations a kind does not support fail the consistency check "false" in this
// family's source file.
template <class T>
class VX_MatrixPreconditioner {
 public:
  virtual ~VX_MatrixPreconditioner() = default;

  // Once per set-up of the equation, before the first Factorize.
  virtual void SetUp(VX_Matrix<T>& matrix);
  // The pattern of the matrix the preconditioner works on (a renumbered one when the
  // equation solves in another order of the unknowns).
  virtual void SetProfile(VX_MatrixProfile* profile) = 0;
  // z = M^-1 r. r and z are different vectors of the matrix's dimension. Dense vectors
  // are worked on through their value arrays; other kinds entry by entry.
  virtual void Apply(const VX_Vector<T>& r, VX_Vector<T>& z) = 0;
  // Builds M from A's current values. shift is in-out: the incomplete-Cholesky kind
  // may raise it. Returns 0, or the 1-based row whose pivot is exactly zero when the
  // shift is fixed.
  virtual int Factorize(VX_Matrix<T>& A, bool fixedShift, double& shift);
  // Takes a pattern and a value array (for a renumbered or per-domain factor).
  virtual void SetFactors(VX_MatrixProfile* profile, T* values) = 0;
  virtual VX_MatrixProfile* GetProfile() = 0;
  virtual T* GetL() = 0;
  virtual T* GetUpper() = 0;
  // The matrix of this process's domain (per-domain preconditioners); null here.
  virtual VX_Matrix<T>* GetDomainMatrix() { return nullptr; }

 protected:
  VX_MatrixPreconditioner() = default;
  VX_MatrixPreconditioner(const VX_MatrixPreconditioner&) = delete;
  VX_MatrixPreconditioner& operator=(const VX_MatrixPreconditioner&) = delete;
};

// Incomplete L D L^T factorisation without fill: L has exactly the pattern of A's
// lower triangle and is stored on A's positions (the diagonal positions hold copies
// of a_ii and are not read); D holds the reciprocal pivots 1/d_i. Positive diagonals
// are multiplied by a shift that grows in steps of 0.01 from max(1, given value)
// while a pivot of a positively-diagonal row falls below 1e-6, up to the first value
// not below 5.
template <class T>
class VX_SymmetricIncompleteCholeskyPreconditioner : public VX_MatrixPreconditioner<T> {
 public:
  explicit VX_SymmetricIncompleteCholeskyPreconditioner(VX_Equation<T>* equation);

  // Keeps the matrix's profile (not owned) and allocates L (one value per stored
  // matrix value) and D (one per row), both zero.
  void SetUp(VX_Matrix<T>& matrix) override;
  void SetProfile(VX_MatrixProfile* p) override;
  // M = (I + L) diag(1/D) (I + L)^T; forward substitution, diagonal, backward
  // substitution. Allocates nothing.
  void Apply(const VX_Vector<T>& r, VX_Vector<T>& z) override;
  // Overwrites L and D completely, so it may be repeated after A's values change.
  // With the automatic shift each raise restarts the factorisation from a fresh copy
  // of A; the raised value is written back to shift. Complex values are tested by
  // their real parts; the fixed-shift failure needs both parts zero.
  int Factorize(VX_Matrix<T>& A, bool fixedShift, double& shift) override;
  // The profile and L are taken from the arguments; L is then borrowed.
  void SetFactors(VX_MatrixProfile* p, T* values) override;
  VX_MatrixProfile* GetProfile() override { return profile; }
  T* GetL() override { return L; }
  T* GetUpper() override { return nullptr; }

  const T* GetD() const { return D.get(); }

 private:
  VX_Equation<T>* equation;
  // L points into ownL when the preconditioner allocated it, or at the values given to
  // SetFactors (borrowed; ownL is then empty). ownL is declared last so that it is
  // released before D, as SetUp releases them.
  T* L = nullptr;
  VX_OwnedArray<T> D;  // one reciprocal pivot per row
  VX_OwnedArray<T> ownL;
  VX_MatrixProfile* profile = nullptr;
  int rows = 0;
  // Largest row - column distance of the pattern.
  int bandwidth = 0;
};

// One forward and one backward Gauss-Seidel sweep over the matrix's own values:
// M = (D + L) D^-1 (D + L)^T. The preconditioner is itself the profile of the values
// it sweeps over; it borrows the arrays of the matrix's profile (or of the profile it
// is given) and keeps a pointer to the matrix's value array (not owned).
template <class T>
class VX_SymmetricGaussSeidelPreconditioner : public VX_MatrixPreconditioner<T>, public VX_MatrixProfile {
 public:
  explicit VX_SymmetricGaussSeidelPreconditioner(VX_Equation<T>* equation) : equation(equation) {}

  // Keeps the matrix's value array and takes the matrix's pattern.
  void SetUp(VX_Matrix<T>& matrix) override;
  // Takes the pattern's row heads and columns (borrowed: they stay the given
  // profile's, which must outlive this preconditioner's use of them).
  void SetProfile(VX_MatrixProfile* profile) override;
  void Apply(const VX_Vector<T>& r, VX_Vector<T>& z) override;
  // Keeps A's value array; returns 0.
  int Factorize(VX_Matrix<T>& A, bool fixedShift, double& shift) override;
  // Keeps the values; the pattern stays.
  void SetFactors(VX_MatrixProfile* profile, T* values) override;
  VX_MatrixProfile* GetProfile() override { return this; }
  T* GetL() override { return nullptr; }
  T* GetUpper() override { return nullptr; }

 private:
  VX_Equation<T>* equation;
  T* values = nullptr;
};

// The identity: z = r.
template <class T>
class VX_VoidPreconditioner : public VX_MatrixPreconditioner<T> {
 public:
  explicit VX_VoidPreconditioner(VX_Equation<T>* equation) : equation(equation) {}

  void SetUp(VX_Matrix<T>&) override {}
  void SetProfile(VX_MatrixProfile*) override {}
  void Apply(const VX_Vector<T>& r, VX_Vector<T>& z) override;
  int Factorize(VX_Matrix<T>&, bool, double&) override { return 0; }
  void SetFactors(VX_MatrixProfile*, T*) override {}
  VX_MatrixProfile* GetProfile() override { return nullptr; }
  T* GetL() override { return nullptr; }
  T* GetUpper() override { return nullptr; }

 private:
  VX_Equation<T>* equation;
};

extern template class VX_MatrixPreconditioner<double>;
extern template class VX_MatrixPreconditioner<std::complex<double>>;
extern template class VX_SymmetricIncompleteCholeskyPreconditioner<double>;
extern template class VX_SymmetricIncompleteCholeskyPreconditioner<std::complex<double>>;
extern template class VX_SymmetricGaussSeidelPreconditioner<double>;
extern template class VX_SymmetricGaussSeidelPreconditioner<std::complex<double>>;
extern template class VX_VoidPreconditioner<double>;
extern template class VX_VoidPreconditioner<std::complex<double>>;
