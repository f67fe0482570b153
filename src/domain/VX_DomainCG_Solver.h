#pragma once

#include <complex>
#include <memory>

#include "matrix/solver/VX_CG_Solver.h"

class VX_SystemPotentials;

// Preconditioned conjugate gradients on the distributed system of a domain equation:
// the iteration of VX_CG_Solver over domain vectors and a domain symmetric matrix. Its
// work vectors are domain vectors of the owner equation's layout, and every product
// is accumulated at once, so every vector of the iteration stays accumulated and every
// inner product and norm is a global sum that all processes form alike: all processes
// run the same iterations. Solve is collective.
template <class T>
class VX_DomainCG_Solver : public VX_CG_Solver<T> {
 public:
  using VX_CG_Solver<T>::VX_CG_Solver;

  // Keeps the matrix (not owned; null clears it).
  void SetMatrix(VX_Matrix<T>* m) override;
  // A zero distributed domain vector from the owner equation.
  std::unique_ptr<VX_Vector<T>> CreateVector() override;
  // y = factor A x (y += ... with add) by the domain matrix (x accumulated), then y is
  // accumulated. Collective.
  void MultiplyMatrix(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) override;

  // Process 0's decision on every process: the residuals are global sums, but each
  // process holds its own tolerances, so the ends of the iteration are taken once for
  // all of them. Collective.
  int Agreed(int decision) const override;
  // The own domain's block matrix (null without a matrix).
  const VX_Matrix<T>* LocalMatrix() const override;

  // The owner equation's system potentials (not owned); kept for the owner.
  VX_SystemPotentials* systemPotentials = nullptr;

 protected:
  // to = from + alpha p and r -= alpha q block by block in one pass over the own
  // blocks, with |r|^2 summed as the domain vector's squared norm sums it (owner flags,
  // block by block, then the global sum). All five must be accumulated domain vectors
  // of one layout; to leaves accumulated. Collective.
  double UpdateIterate(const T& alpha, const VX_Vector<T>& from, VX_Vector<T>& to) override;
  // p = beta p + z (when update), q = A p accumulated, returns the global p . q. When
  // the own domain's matrix and vectors have rows in one block alone, the update and
  // the product are one pass over that block, with the values of the separate
  // operations. When the vectors exchange nothing, the own part of p . q (with the
  // block's owner flags) is summed in that pass too and the global sum and the
  // barrier follow as Dot does them; otherwise the exchange of q and then Dot follow.
  // Otherwise the separate operations. Collective.
  T DirectionProduct(bool update, const T& beta) override;
};

extern template class VX_DomainCG_Solver<double>;
extern template class VX_DomainCG_Solver<std::complex<double>>;
