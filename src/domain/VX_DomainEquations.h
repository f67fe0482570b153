#pragma once

#include <complex>
#include <memory>

#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_PutGet.h"
#include "matrix/solver/VX_Equation.h"

class VX_SystemPotentials;
class VX_DomainVectorProfile;
class VX_VectorPutGetProfiles;

// The linear system A x = b of one analysis step (or of an auxiliary scalar problem)
// distributed over the processes: each process holds its own domain's block of the
// matrix, of the load vector and of the solution. The equation couples the domain
// matrix with the distributed solver and preconditioner that the record's solverKind
// selects, builds the put/gets through which its vectors and its matrix accumulate,
// and creates every vector of the solve as a domain vector of the system potentials'
// layout.
//
// Solver kinds: 14 is domain conjugate gradients with the additive-Schwarz
// preconditioner; 4 is domain conjugate gradients with the per-domain
// incomplete-Cholesky base, which cannot factorise. Every other kind, and a record
// with noSolver set, builds no solver and fails the check "sol": the analysis input
// accepts only systems that kind 14 solves. Scaling (the record's scaling 1) gives
// kind 14 a domain scaler, kinds 4, 12 and 13 a block scaler and any other kind a
// diagonal scaler; without scaling the scaler is void.
//
// The equation never renumbers its matrix (it has no matrix renumbering): with the
// renumbering switch on, the potentials renumber the unknowns themselves.
//
// The record, the matrix and the system potentials are borrowed; the equation must be
// deleted before the matrix, whose put/get list it sets to its own matrix put/gets and
// clears again when it goes. Construction and SetUp send no message.
template <class T>
class VX_DomainEquations : public VX_LinearEquation<T> {
 public:
  VX_DomainEquations(cg_iteration* record, VX_DomainSymmetricMatrices<T>* matrix,
                     VX_SystemPotentials* potentials);
  ~VX_DomainEquations() override;

  // New per-domain preconditioner objects and shifts, new solution (accumulated) and
  // load (distributed) vectors, the scaler's set-up; factorized and scaled cleared.
  void SetUp() override;
  // A zero distributed domain vector of the system potentials' layout, with the
  // equation's vector put/gets and the owner flags of the vector put/get profiles.
  std::unique_ptr<VX_Vector<T>> CreateVector() override;
  // Copies the values of v (a domain vector of this layout) into the solution vector.
  void SetSolutionVector(const VX_Vector<T>& v) override;

  // Solves A x = b for the domain matrix. b may be distributed or accumulated and
  // leaves accumulated (and scaled with scaling on); x must be accumulated, holds the
  // start vector and receives the best iterate. The first solve after a set-up saves
  // the distributed interface blocks, accumulates, scales and factorises the matrix
  // and puts the saved blocks back (scaled like the matrix), so the matrix leaves
  // distributed and later solves reuse the factor and the scaling. A system of global
  // dimension 0 returns at once and prints nothing. Collective.
  void SolveICCG(VX_Vector<T>& b, VX_Vector<T>& x) override;
  // Before the first factorisation of a kind-14 matrix with put/gets: *out = a new
  // interface copy of the distributed matrix (owned by the caller, who hands it to
  // MergeMatrix), and m is accumulated. Otherwise *out = null and m is unchanged.
  // Collective.
  void MakeSchwarzMatrix(VX_Matrix<T>* m, VX_Matrix<T>** out) override;
  // Puts the blocks of the interface copy back into m (scaled first when the matrix
  // is scaled), which leaves m distributed, and deletes the copy; nothing for null.
  void MergeMatrix(VX_Matrix<T>* m, VX_Matrix<T>* schwarz, VX_MatrixScaler<T>* s) override;
  // Factorises the accumulated matrix into the preconditioner once per set-up. A zero
  // pivot met with a fixed shift on any process stops the job on every process with
  // code 1 and "****  Zero division Incomplete Cholesky Dicomposition at  <row>.****"
  // in "stderr" (the row met there, or on the lowest such process). Collective.
  void Factorize() override;
  // Maps in now the pages of the incomplete-Cholesky factor's own values, which the
  // first factorisation otherwise faults in as it writes them; a caller that has other
  // work under way (such as writes on the writing thread) pays for them beside it.
  // Nothing without such a factor. Values are unchanged.
  void PopulateFactor();

  VX_DomainSymmetricMatrices<T>* DomainMatrix() const { return domainMatrix; }
  VX_PutGets<T>* MatrixPutGets() const { return matrixPutGets.get(); }
  VX_PutGets<T>* VectorPutGets() const { return vectorPutGets.get(); }
  VX_SystemPotentials* SystemPotentials() const { return systemPotentials; }
  cg_iteration* Record() const { return this->parameters; }
  bool Factorized() const { return this->factorized; }
  bool Scaled() const { return this->scaled; }
  VX_MatrixRenumbering<T>* Renumbering() const { return this->renumbering.get(); }

 private:
  // Steps shared by the constructor and SetUp: the solver's potentials and work
  // vectors, the scaler's set-up, the preconditioner's per-domain objects and the two
  // system vectors.
  void SetUpSolve();

  VX_DomainSymmetricMatrices<T>* domainMatrix;
  VX_DomainVectorProfile* vectorProfile = nullptr;
  VX_DomainSymmetricMatrixProfile* matrixProfile = nullptr;
  std::unique_ptr<VX_PutGets<T>> matrixPutGets;
  std::unique_ptr<VX_PutGets<T>> vectorPutGets;
  VX_VectorPutGetProfiles* vectorPutGetProfiles = nullptr;
  VX_SystemPotentials* systemPotentials;
};

extern template class VX_DomainEquations<double>;
extern template class VX_DomainEquations<std::complex<double>>;
