/*
 * Sets up and runs the distributed solution of a linear equation in which each process works on
 * its own domain. The constructor picks solver, preconditioner and scaler from the iteration
 * record and takes the layouts and exchange profiles from the system potentials; SetUpSolve then
 * creates the vectors and the factor. SolveICCG prepares the matrix, factorizes it, runs the
 * solver and scales the solution back. The factorized and scaled flags carry over between solves,
 * so that a later solve can reuse the prepared matrix and its factor. The matrix is not owned, but
 * it borrows put/gets that belong to the equation.
 */
#include "domain/VX_DomainEquations.h"

#include <cmath>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_LargeBlocks.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainCG_Solver.h"
#include "domain/VX_DomainPreconditioners.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "domain/VX_DomainScalers.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/block/VX_BlockScaler.h"
#include "matrix/solver/VX_MatrixRenumbering.h"
#include "matrix/solver/VX_SolverKind.h"
#include "matrix/sparse/VX_Scaler.h"
#include "potential/VX_SystemPotentials.h"

template <class T>
VX_DomainEquations<T>::VX_DomainEquations(cg_iteration* record,
                                          VX_DomainSymmetricMatrices<T>* matrix,
                                          VX_SystemPotentials* potentials)
    : VX_LinearEquation<T>(record, matrix), domainMatrix(matrix), systemPotentials(potentials) {
  VX_CHECK(matrix && potentials);
  const int kind = record->solverKind;
  // When noSolver is set or the kind is not a distributed one, solver and preconditioner stay null
  // and the checks further down fail.
  if (record->noSolver == 0 && is_distributed_solver_kind(kind)) {
    auto solver = std::make_unique<VX_DomainCG_Solver<T>>(this);
    if (kind == solver_kind_domain_additive_schwarz) {
      this->preconditioner = std::make_unique<VX_AdditiveSchwarzPreconditioner<T>>(this);
    } else {
      this->preconditioner =
          std::make_unique<VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>>(this);
    }
    // The solver receives a plain pointer; the equation keeps ownership of the preconditioner.
    solver->SetPreconditioner(this->preconditioner.get());
    this->solver = std::move(solver);
  }
  if (record->scaling == 1) {
    if (kind == solver_kind_domain_additive_schwarz) {
      this->scaler = std::make_unique<VX_DomainScalers<T>>();
    } else if (kind == solver_kind_domain_incomplete_cholesky || kind == solver_kind_block_12 ||
               kind == solver_kind_block_13) {
      this->scaler = std::make_unique<VX_BlockScaler<T>>();
    } else {
      this->scaler = std::make_unique<VX_DiagonalScaler<T>>();
    }
  } else {
    // A scaler object exists even with scaling off, because SolveICCG dereferences it for the
    // reference vector without asking whether scaling is on.
    this->scaler = std::make_unique<VX_VoidScaler<T>>();
  }

  vectorProfile = potentials->DomainVectorProfile();
  matrixProfile = potentials->DomainMatrixProfile();
  VX_CHECK(vectorProfile);
  if (const VX_MatrixPutGetProfiles* profiles = potentials->MatrixPutGetProfiles()) {
    matrixPutGets = std::make_unique<VX_PutGets<T>>(*profiles);
  }
  vectorPutGetProfiles = potentials->VectorPutGetProfiles();
  if (vectorPutGetProfiles) vectorPutGets = std::make_unique<VX_PutGets<T>>(*vectorPutGetProfiles);

  // Only the distributed kinds can solve a distributed system; the set-up below would
  // have nothing to set up for the others.
  VX_CHECK_MSG(this->solver, "sol");
  VX_CHECK_MSG(this->preconditioner, "this->pre");
  // This has to follow the assignments of vectorProfile and vectorPutGets, since CreateVector
  // hands both to the vectors made during the set-up.
  SetUpSolve();

  static_cast<VX_DomainCG_Solver<T>&>(*this->solver).systemPotentials = potentials;
  // The unchecked cast requires that both preconditioner types chosen above are, or derive from,
  // the incomplete Cholesky one. Factorize relies on the same relation.
  static_cast<VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>&>(*this->preconditioner)
      .SetSystemPotentials(potentials);
  domainMatrix->SetPutGets(matrixPutGets.get());
}

template <class T>
VX_DomainEquations<T>::~VX_DomainEquations() {
  // Released first, while the put/gets that its domain vector was created with still exist.
  this->preconditioner.reset();
  // The matrix outlives the equation; it must not keep the put/gets released here.
  if (domainMatrix->GetPutGets() == matrixPutGets.get()) domainMatrix->SetPutGets(nullptr);
}

// Can run again through SetUp. Existing work vectors are kept, while the factor, x and b are
// replaced and both flags are cleared, so the next solve scales and factorizes anew. The matrix
// should hold fresh, unscaled values by then, or it would be scaled a second time.
template <class T>
void VX_DomainEquations<T>::SetUpSolve() {
  if (auto* solver = dynamic_cast<VX_DomainCG_Solver<T>*>(this->solver.get())) {
    solver->systemPotentials = systemPotentials;
    if (!this->workVectors) this->workVectors = solver->CreateWorkVectors();
    solver->SetWorkVectors(this->dimension, this->workVectors);
  }
  if (this->parameters->scaling == 1) {
    // A block scaler takes the own domain's blocks; the distributed matrix has no
    // block profile of its own.
    if (auto* blocks = dynamic_cast<VX_BlockScaler<T>*>(this->scaler.get())) {
      if (VX_BlockSymmetricMatrixProfile* own =
              matrixProfile ? matrixProfile->OwnProfile() : nullptr) {
        blocks->SetUpBlocks(own);
      }
    } else {
      this->scaler->SetUp(domainMatrix);
    }
  }
  if (auto* pre = dynamic_cast<VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>*>(
          this->preconditioner.get())) {
    auto factor = std::make_unique<VX_DomainSymmetricMatrices<T>>(domainMatrix->GetDomainProfile());
    std::unique_ptr<VX_Vector<T>> created = CreateVector();
    auto* vectors = dynamic_cast<VX_DomainVectors<T>*>(created.get());
    VX_CHECK(vectors);
    // The cast result points to the same object, so created must let go before the typed pointer
    // takes ownership; otherwise both would delete it.
    created.release();
    auto objects = std::make_unique<VX_DomainPreconditioners<T>>(
        this, std::move(factor), std::unique_ptr<VX_DomainVectors<T>>(vectors));
    // Each domain gets the same non-negative shift: a factor of -1.05 with 3 domains gives 1.05
    // three times. FactorizeDomain is later handed the record's signed value instead.
    const double shift = std::fabs(this->parameters->accelerationFactor);
    std::vector<double> shifts(static_cast<size_t>(domainMatrix->GetDomainProfile()->NumDomains()),
                               shift);
    pre->SetDomainObjects(std::move(objects), domainMatrix->GetDomainProfile(), std::move(shifts));
  }
  this->x = CreateVector();
  // SolveICCG demands an accumulated solution. A new vector is zero, which is the same before and
  // after accumulation, so marking it needs no exchange.
  this->x->SetAccumulated(true);
  this->b = CreateVector();
  this->factorized = false;
  this->scaled = false;
}

template <class T>
void VX_DomainEquations<T>::SetUp() {
  SetUpSolve();
}

// Put/gets and dependences come from the same profiles, so without those a vector receives null
// for both. The put/gets are passed as a plain pointer owned by this equation, which therefore has
// to outlive the vector's exchanges.
template <class T>
std::unique_ptr<VX_Vector<T>> VX_DomainEquations<T>::CreateVector() {
  VX_VariableDependences* dependences =
      vectorPutGetProfiles ? vectorPutGetProfiles->Dependences() : nullptr;
  return std::make_unique<VX_DomainVectors<T>>(vectorProfile, vectorPutGets.get(), dependences);
}

template <class T>
void VX_DomainEquations<T>::SetSolutionVector(const VX_Vector<T>& v) {
  VX_CHECK(this->x);
  this->x->Copy(v);
}

template <class T>
void VX_DomainEquations<T>::SolveICCG(VX_Vector<T>& rhs, VX_Vector<T>& solution) {
  cg_iteration& record = *this->parameters;
  VX_MatrixSolver<T>& cg = *this->solver;
  // The flag test keeps a repeated solve from adding the neighbours' contributions a second time.
  // The additive Schwarz kind accumulates in MakeSchwarzMatrix instead, after taking its copy.
  if (record.solverKind == solver_kind_domain_incomplete_cholesky && !domainMatrix->Accumulated()) {
    domainMatrix->Accumulate();
  }
  cg.SetMatrix(domainMatrix);
  cg.dimension = domainMatrix->GetNumRows();
  this->dimension = rhs.GetDimension();
  if (this->dimension == 0) return;
  VX_CHECK_MSG(solution.Accumulated(), "x->Accumulated()");

  VX_Matrix<T>* made = nullptr;
  MakeSchwarzMatrix(domainMatrix, &made);
  std::unique_ptr<VX_Matrix<T>> schwarz(made);
  const bool scaling = record.scaling == 1;
  // Scaling comes before Factorize so that the factor belongs to the scaled matrix, and the flag
  // stops a later solve from scaling the same values again.
  if (scaling && !this->scaled) {
    this->scaler->ScaleMatrix(*domainMatrix);
    this->scaled = true;
  }
  Factorize();
  MergeMatrix(domainMatrix, schwarz.release(), this->scaler.get());

  this->PrintIterationTitle();
  // The caller's rhs is changed in place: it is accumulated here and, with scaling on, scaled
  // below.
  rhs.Accumulate();
  stop_if_not_finite(rhs.SquaredNorm(), "load vector of the equation");
  // With S as the scaling, the solver works on (S A S) y = S b with x = S y, so the starting
  // solution is unscaled to y and the result scaled back. For S = 1/2, A = 4 and b = 8, the scaled
  // system is 1 y = 4, and x = 2 solves 4 x = 8.
  if (scaling) {
    this->scaler->ScaleVector(rhs);
    this->scaler->UnscaleVector(solution);
  }
  // The reference norm is taken with the scaler because the residuals of the scaled system are
  // measured against it. Work vector 0 can be lent out here since Solve has not started yet.
  if (cg.referenceVector) {
    cg.rhsSquaredNorm = cg.referenceVector->ScaledSquaredNorm(*this->scaler, *this->workVectors[0]);
  }
  cg.Solve(rhs, solution, record);
  if (scaling) this->scaler->ScaleVector(solution);
  stop_if_not_finite(solution.SquaredNorm(), "solution of the equation");
  this->Report();
}

// Follows the links from the preconditioner to this process's own factor and returns quietly where
// one is missing. Stored blocks without a sparse form are skipped.
template <class T>
void VX_DomainEquations<T>::PopulateFactor() {
  auto* pre = dynamic_cast<VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>*>(
      this->preconditioner.get());
  VX_DomainPreconditioners<T>* objects = pre ? pre->DomainPreconditioners() : nullptr;
  const VX_BlockSymmetricMatrix<T>* own =
      objects && process_rank < objects->Factor()->NumDomains()
          ? objects->Factor()->GetDomainMatrix(process_rank)
          : nullptr;
  if (!own) return;
  for (uint64_t k = 0; k < own->GetSize(); ++k) {
    if (VX_SparseMatrix<T>* block = own->SparseBlock(static_cast<int>(k))) {
      large_block_populate(block->GetValues());
    }
  }
}

// Saves the interface values before Accumulate mixes in the neighbours' contributions, so that the
// factor is made from the accumulated matrix and the products can use the saved values again. The
// out pointer stays null, and the matrix is left as it is, when a factor already exists, for other
// solver kinds and without put/gets. The caller owns the copy.
template <class T>
void VX_DomainEquations<T>::MakeSchwarzMatrix(VX_Matrix<T>* m, VX_Matrix<T>** out) {
  *out = nullptr;
  if (this->factorized || this->parameters->solverKind != solver_kind_domain_additive_schwarz) return;
  auto* A = dynamic_cast<VX_DomainSymmetricMatrices<T>*>(m);
  VX_CHECK_MSG(A, "dmat");
  if (!A->GetPutGets()) return;
  *out = VX_DomainSymmetricMatrices<T>::InterfaceCopy(*A).release();
  A->Accumulate();
}

template <class T>
void VX_DomainEquations<T>::MergeMatrix(VX_Matrix<T>* m, VX_Matrix<T>* schwarz,
                                        VX_MatrixScaler<T>* s) {
  // Takes ownership of schwarz, so the copy is freed on return. A null copy means that nothing was
  // accumulated and nothing has to be put back.
  std::unique_ptr<VX_Matrix<T>> copy(schwarz);
  if (!copy) return;
  auto* A = dynamic_cast<VX_DomainSymmetricMatrices<T>*>(m);
  VX_CHECK_MSG(A, "dmat");
  // The copy was made before the matrix was scaled, so it needs the same scaling before its values
  // go in among scaled ones.
  if (this->scaled) s->ApplyScaling(*copy);
  // The put/gets can be dereferenced because MakeSchwarzMatrix makes a copy just when the matrix
  // has them.
  A->CopyOwnDomainFrom(*copy, *A->GetPutGets());
}

template <class T>
void VX_DomainEquations<T>::Factorize() {
  cg_iteration& record = *this->parameters;
  // Keeps the value from before FactorizeDomain, which is handed the record's own field, for the
  // report at the end.
  const double shift = record.accelerationFactor;
  if (!this->factorized) {
    // Counted over every process, so that every process stops alike.
    const VX_BlockSymmetricMatrix<T>* ownMatrix = process_rank < domainMatrix->NumDomains()
                                                      ? domainMatrix->GetDomainMatrix(process_rank)
                                                      : nullptr;
    // A process without an own matrix adds 0 but still takes part in the collective sum. The count
    // travels as a double, which is exact for whole numbers up to 2^53.
    const double nonFinite =
        global_sum(ownMatrix ? static_cast<double>(count_non_finite(*ownMatrix)) : 0.0);
    stop_if_matrix_not_finite(static_cast<uint64_t>(nonFinite));
    auto& pre = static_cast<VX_DomainSymmetricIncompleteCholeskyPreconditioner<T>&>(
        *this->preconditioner);
    const int own = pre.FactorizeDomain(*domainMatrix, record.accelerationFactor);
    this->factorized = true;
    // Every process learns of a zero pivot met anywhere, so the whole job stops
    // instead of the others waiting for the stopped process in the next exchange.
    std::vector<int> rows(static_cast<size_t>(mpi_size()));
    mpi_allgather_int(own, rows.data());
    int row = own;
    // A process reports its own row if it has one, otherwise the first non-zero row in rank order.
    // With rows 0, 0, 7, 4, rank 0 reports 7 and rank 3 reports 4.
    for (size_t p = 0; p < rows.size() && row == 0; ++p) row = rows[p];
    if (row != 0) {
      stop_runf(1, StopLog::errors,
                "****  Zero division Incomplete Cholesky Dicomposition at  %d.****\n", row);
    }
  }
  // Also reached when the factor is reused; shift then equals the record's current value, as
  // nothing here has altered it.
  this->ReportShiftChange(shift);
}

template class VX_DomainEquations<double>;
template class VX_DomainEquations<std::complex<double>>;
