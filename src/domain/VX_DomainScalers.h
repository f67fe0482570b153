#pragma once

#include <complex>
#include <memory>
#include <vector>

#include "matrix/block/VX_BlockScaler.h"
#include "matrix/vector/VX_MatrixScaler.h"

// The symmetric diagonal scaling of a distributed system: the own domain's matrix A
// becomes D A D, a right-hand side b becomes D b, and the solution y of the scaled
// system turns back into x = D y. D is real (also for complex systems), one factor per
// unknown, 1/sqrt|a_kk| from the diagonal of the own domain matrix. One block scaler
// per domain, of which only this process's domain is held; every process scales its
// own domain from its own matrix, so nothing here communicates.
//
// The matrix arguments must be distributed domain symmetric matrices of this type and
// the vector arguments domain vectors; the scaler uses their own domain entries only
// and leaves their accumulated state as it is. Operations find nothing to do where the
// own block scaler, block matrix or block vector is absent.
template <class T>
class VX_DomainScalers : public VX_MatrixScaler<T> {
 public:
  using VX_MatrixScaler<T>::ScaledSquaredNorm;

  VX_DomainScalers() = default;
  ~VX_DomainScalers() override;
  VX_DomainScalers(const VX_DomainScalers&) = delete;
  VX_DomainScalers& operator=(const VX_DomainScalers&) = delete;

  // Nothing.
  void SetUp(int n) override;
  // The table of the matrix's domains and, when its domain profile holds the own block
  // profile, the own block scaler with one zero-factor diagonal scaler per block row (no
  // factor array for a block of no rows).
  void SetUp(VX_Matrix<T>* matrix) override;
  // v_k of block b times D_b[k], and divided by it.
  void ScaleVector(VX_Vector<T>& v) override;
  void UnscaleVector(VX_Vector<T>& v) override;
  // Sets the factors from the own domain matrix's diagonal and scales the matrix
  // (D A D; "dmat": A must be a domain matrix). A zero diagonal stops the job.
  void ScaleMatrix(VX_Matrix<T>& A) override;
  // Multiplies every stored a_rc of block (i, j) of A's own block matrix by
  // D_i[r] D_j[c] with the factors of the last ScaleMatrix, passing over absent
  // blocks (A is normally the interface copy of the scaled matrix).
  void ApplyScaling(VX_Matrix<T>& A) override;
  // There is no single factor array.
  double* GetD() override { return nullptr; }
  const double* GetD() const override { return nullptr; }
  // Nothing: raw arrays and unscaled matrices are not distributed objects.
  void ScaleArray(T* a) override;
  void UnscaleArray(T* a) override;
  void UnscaleMatrix(VX_Matrix<T>& A) override;
  // Not supported (check "false"): a scaled norm of a distributed vector goes through
  // the vector's ScaledSquaredNorm.
  double ScaledSquaredNorm(const T* a) override;

  int NumDomains() const { return static_cast<int>(blockScalers.size()); }
  // The block scaler of domain d (null when not held here).
  VX_BlockScaler<T>* GetBlockScaler(int d) const {
    return blockScalers[static_cast<size_t>(d)].get();
  }

 private:
  VX_BlockScaler<T>* Own() const;

  std::vector<std::unique_ptr<VX_BlockScaler<T>>> blockScalers;
};

extern template class VX_DomainScalers<double>;
extern template class VX_DomainScalers<std::complex<double>>;
