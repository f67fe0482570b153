#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_Preconditioner.h"

class VX_SystemPotentials;
class VX_TextFile;
template <class T>
class VX_Equation;

// The per-domain objects of a distributed incomplete-Cholesky preconditioner: the
// factor S, a domain matrix laid out like the system matrix (S(I, J) exists exactly
// where A(I, J) does; diagonal blocks hold the unit lower triangle below the diagonal
// and the inverse pivot 1/d in each diagonal position, off-diagonal blocks the blocks
// of L), and a domain vector whose own block I holds the inverse pivots of block I.
// Both are owned; the equation is not.
template <class T>
class VX_DomainPreconditioners {
 public:
  VX_DomainPreconditioners(VX_Equation<T>* equation,
                           std::unique_ptr<VX_DomainSymmetricMatrices<T>> factor,
                           std::unique_ptr<VX_DomainVectors<T>> vectors);
  virtual ~VX_DomainPreconditioners();
  VX_DomainPreconditioners(const VX_DomainPreconditioners&) = delete;
  VX_DomainPreconditioners& operator=(const VX_DomainPreconditioners&) = delete;

  VX_DomainSymmetricMatrices<T>* Factor() const { return factor.get(); }
  VX_DomainVectors<T>* Vectors() const { return vectors.get(); }

 private:
  VX_Equation<T>* equation;
  std::unique_ptr<VX_DomainSymmetricMatrices<T>> factor;
  std::unique_ptr<VX_DomainVectors<T>> vectors;
};

// The per-domain incomplete-Cholesky preconditioner of a domain equation, with the
// shift of each domain's diagonal (one value per domain, all starting at
// |accelerationFactor|; only the own domain's ever changes). The equation gives it its
// per-domain objects (SetDomainObjects) when it is set up. This base has no
// factorisation and no application of its own (check "false"); the additive-Schwarz
// kind gives them.
template <class T>
class VX_DomainSymmetricIncompleteCholeskyPreconditioner : public VX_MatrixPreconditioner<T> {
 public:
  explicit VX_DomainSymmetricIncompleteCholeskyPreconditioner(VX_Equation<T>* equation)
      : equation(equation) {}
  ~VX_DomainSymmetricIncompleteCholeskyPreconditioner() override;

  // Nothing: the pattern is the domain profile's.
  void SetProfile(VX_MatrixProfile*) override {}
  // z = M^-1 r (r accumulated, z leaves accumulated). Collective.
  void Apply(const VX_Vector<T>& r, VX_Vector<T>& z) override;
  void SetFactors(VX_MatrixProfile*, T*) override {}
  VX_MatrixProfile* GetProfile() override { return nullptr; }
  T* GetL() override { return nullptr; }
  T* GetUpper() override { return nullptr; }
  // The factor matrix, or null before the equation's set-up.
  VX_Matrix<T>* GetDomainMatrix() override;
  // "VX_DomainSymmetricIncompleteCholeskyPreconditioner \n", the factor matrix and the
  // inverse-pivot vector.
  virtual void Print(VX_TextFile& file) const;
  // Factorises the own domain of the accumulated (and scaled) system matrix A; factor
  // is the record's accelerationFactor, left unchanged (the shifts are kept here).
  // Returns 0, or the 1-based row of a zero pivot met with a fixed shift.
  virtual int FactorizeDomain(VX_Matrix<T>& A, double& factor);

  // Replaces the per-domain objects and the shifts (the equation's set-up).
  void SetDomainObjects(std::unique_ptr<VX_DomainPreconditioners<T>> objects,
                        VX_DomainSymmetricMatrixProfile* profile, std::vector<double> shiftValues);
  void SetSystemPotentials(VX_SystemPotentials* potentials) { systemPotentials = potentials; }

  VX_DomainPreconditioners<T>* DomainPreconditioners() const { return domainPreconditioners.get(); }
  VX_DomainSymmetricMatrixProfile* MatrixProfile() const { return matrixProfile; }
  VX_SystemPotentials* SystemPotentials() const { return systemPotentials; }
  const std::vector<double>& Shifts() const { return shifts; }

 protected:
  VX_Equation<T>* equation;
  VX_DomainSymmetricMatrixProfile* matrixProfile = nullptr;
  std::unique_ptr<VX_DomainPreconditioners<T>> domainPreconditioners;
  VX_SystemPotentials* systemPotentials = nullptr;
  std::vector<double> shifts;
};

// The preconditioner of solver kind 14: each process factorises its own domain's
// block matrix taken accumulated (with the full values of the interface rows it
// shares) by a shifted incomplete L D L^T without fill, and the application solves
// with that factor on the own unknowns and sums the results over the domains that
// share an interface unknown: an additive Schwarz preconditioner whose subdomains
// overlap on the interface.
//
// The factorisation works block by block on the own block matrix (block 0 the
// domain's interior unknowns, the further blocks the groups the potentials form, the
// interface blocks among them). Every factor block uses exactly the storage of its
// matrix block (no fill-in); blocks other than block 0 receive fill only from block 0
// and, below the diagonal, from their block column's diagonal factor. The diagonal is
// multiplied by the own domain's shift: with an automatic shift (ACCEL_FACTOR not
// negative) a pivot below 0.1 of its positive diagonal raises the shift by 0.01 and
// refactorises that block, while the shift is below 5; with a fixed shift only an
// exactly zero pivot stops the factorisation. Complex values are factorised without
// conjugation; the shift tests look at real parts.
template <class T>
class VX_AdditiveSchwarzPreconditioner
    : public VX_DomainSymmetricIncompleteCholeskyPreconditioner<T> {
 public:
  using VX_DomainSymmetricIncompleteCholeskyPreconditioner<
      T>::VX_DomainSymmetricIncompleteCholeskyPreconditioner;
  ~VX_AdditiveSchwarzPreconditioner() override;

  // z = M^-1 r: forward substitution, inverse pivots, backward substitution on the own
  // blocks of z = r, then z is accumulated over the sharing domains. The forward sweep
  // of each block row reads r itself (no separate copy), and applies the inverse
  // pivots of a block no later block row reads; the values are those of the separate
  // steps. Collective. Allocates nothing.
  void Apply(const VX_Vector<T>& r, VX_Vector<T>& z) override;
  // Factorises the own domain of A (accumulated) block row by block row and writes
  // "** domain %d  shift parameter=%15.5e\n" for every domain's shift to "check".
  // Returns 0, or the block's 1-based row of a zero pivot under a fixed shift (the
  // factorisation stops there). Local: nothing is exchanged.
  int FactorizeDomain(VX_Matrix<T>& A, double& factor) override;

 private:
  // S(I, J) -= the fill from block K (K < J), or, for K = J, the forward substitution
  // of S(I, J) with block J's diagonal factor. "I !=J || J!=K".
  void EliminateBlock(int I, int J, int K);
  // Factorises the diagonal block I from A's block B (plus the fill F when given) with
  // the shift s, raised in place; 0 or the 1-based row of a zero pivot (fixed shift).
  int FactorizeBlock(const VX_SparseMatrix<T>& B, int I, bool fixed, double& s,
                     const VX_SparseMatrix<T>* F);
  // The own factor block (I, J) and inverse-pivot block I (null when absent).
  VX_SparseMatrix<T>* FactorBlock(int I, int J) const;
  T* InversePivots(int I) const;

  // Per block row of the factor, found by the factorisation from its pattern: the
  // lower bandwidth of the diagonal block when no later block row reads that block
  // (its inverse pivots can then be applied inside the forward sweep, as soon as no
  // later row of the block reads an entry), else -1.
  std::vector<int> diagonalLag;
  // Scratch of the diagonal-block factorisation, one entry per row of the largest block
  // factorised so far: the position of each column of the row being worked on. Kept
  // between factorisations, so only a larger block allocates.
  std::vector<unsigned long long> columnPositions;
};

extern template class VX_DomainPreconditioners<double>;
extern template class VX_DomainPreconditioners<std::complex<double>>;
extern template class VX_DomainSymmetricIncompleteCholeskyPreconditioner<double>;
extern template class VX_DomainSymmetricIncompleteCholeskyPreconditioner<std::complex<double>>;
extern template class VX_AdditiveSchwarzPreconditioner<double>;
extern template class VX_AdditiveSchwarzPreconditioner<std::complex<double>>;
