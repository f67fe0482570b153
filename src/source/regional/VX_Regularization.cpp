/*
 * Frees the equation first, then its matrices and potentials; the base Solve is unsupported.
 */
#include "source/regional/VX_Regularization.h"

#include "basic/VX_Check.h"

VX_Regularization::~VX_Regularization() {
  equation.reset();
  matrices.reset();
  potentials.reset();
}

VX_DomainVectors<double>* VX_Regularization::Solve(const VX_COIL&, double) { VX_UNSUPPORTED(); }
