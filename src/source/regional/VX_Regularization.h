#pragma once

#include <memory>

#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_MeshSetPotentials.h"
#include "matrix/solver/VX_IterationSettings.h"

class VX_COIL;
class VX_MeshSet;
template <typename T>
class VX_DomainVectors;

// The regularisation of a field source's interface load: a node problem on the mesh set
// whose unknowns, matrix, solver settings and equation it owns. The kinds make their
// matrices once and solve once per source; the base answers for a kind that has none.
class VX_Regularization {
 public:
  VX_Regularization() = default;
  VX_Regularization(const VX_Regularization&) = delete;
  VX_Regularization& operator=(const VX_Regularization&) = delete;
  virtual ~VX_Regularization();

  // Builds the matrix of the problem on the mesh set. Collective.
  virtual void MakeMatrices(VX_MeshSet*) {}
  // Solves the problem for the coil's right-hand side, which the caller has put into the
  // equation's load vector (with the sum of the magnitudes of its terms), and returns the
  // solution (the equation's own vector, which the next Solve overwrites). Collective.
  virtual VX_DomainVectors<double>* Solve(const VX_COIL& coil, double loadMagnitude);
  virtual VX_MeshSet* MeshSet() const = 0;
  // Frees the solver settings record.
  void ReleaseSettings() { settings.reset(); }

 protected:
  std::unique_ptr<cg_iteration> settings;
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> matrices;
  std::unique_ptr<VX_DomainEquations<double>> equation;
};
