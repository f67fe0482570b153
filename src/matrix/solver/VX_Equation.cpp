/*
 * Runs the single-process solution of A x = b around a conjugate-gradient solver. Construction
 * picks solver, preconditioner and scaler from the record; a set-up sizes and clears the vectors;
 * the caller then fills b and, if it has one, a starting guess in x; the solve scales, factorises,
 * iterates and reports. Two flags, factorized and scaled, carry state between solves, so repeated
 * solves with an unchanged matrix reuse both results. The settings record is shared by these
 * steps: the solver writes its status and errors there and the report reads them back.
 */
#include "matrix/solver/VX_Equation.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "matrix/block/VX_BlockScaler.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/solver/VX_MatrixRenumbering.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/solver/VX_SolverKind.h"
#include "matrix/sparse/VX_Scaler.h"

namespace {

// Stops the job with code 1 and the message with its number.
[[noreturn]] void stop_with(const char* format, int value) {
  stop_runf(1, StopLog::errors, format, value);
}

}  // namespace

// VX_LinearEquation overrides the two operations below but not this one, so calling it on a
// single-process equation ends in this check.
template <class T>
std::unique_ptr<VX_Vector<T>> VX_Equation<T>::CreateVector() {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Equation<T>::SetReferenceVector(VX_Vector<T>*) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Equation<T>::MatrixChanged() {
  VX_UNSUPPORTED();
}

// Accepts a null matrix, unlike the owning constructor, and leaves ownedMatrix empty so that
// destruction does not release the borrowed one.
template <class T>
VX_LinearEquation<T>::VX_LinearEquation(cg_iteration* record, VX_Matrix<T>* borrowedMatrix)
    : matrix(borrowedMatrix), parameters(record) {
  VX_CHECK(record != nullptr);
}

// The matrix pointer is read from ownedMatrix, not from m, which the move has emptied; this relies
// on ownedMatrix being declared before matrix.
template <class T>
VX_LinearEquation<T>::VX_LinearEquation(cg_iteration* record, std::unique_ptr<VX_Matrix<T>> m)
    : ownedMatrix(std::move(m)), matrix(ownedMatrix.get()), parameters(record) {
  VX_CHECK(record != nullptr && matrix != nullptr);
  profile.reset(matrix->GetProfile());
  const int kind = record->solverKind;
  const bool singleProcessCg = kind == solver_kind_cg_incomplete_cholesky ||
                               kind == solver_kind_cg_gauss_seidel ||
                               kind == solver_kind_cg_unpreconditioned;
  // For other kinds, or with noSolver set, solver and preconditioner stay null: the set-up skips
  // them and SolveICCG stops the job.
  if (record->noSolver == 0 && singleProcessCg) {
    solver = std::make_unique<VX_CG_Solver<T>>(this);
    if (kind == solver_kind_cg_incomplete_cholesky) {
      preconditioner = std::make_unique<VX_SymmetricIncompleteCholeskyPreconditioner<T>>(this);
    } else if (kind == solver_kind_cg_gauss_seidel) {
      preconditioner = std::make_unique<VX_SymmetricGaussSeidelPreconditioner<T>>(this);
    } else {
      preconditioner = std::make_unique<VX_VoidPreconditioner<T>>(this);
    }
    solver->SetPreconditioner(preconditioner.get());
  }
  if (record->scaling == 1) {
    if (kind == solver_kind_domain_incomplete_cholesky || kind == solver_kind_block_12 ||
        kind == solver_kind_block_13) {
      scaler = std::make_unique<VX_BlockScaler<T>>();
    } else {
      scaler = std::make_unique<VX_DiagonalScaler<T>>();
    }
  } else {
    // A scaler exists even without scaling, because the solve dereferences it for the reference
    // norm.
    scaler = std::make_unique<VX_VoidScaler<T>>();
  }
}

// Defined here because the header only forward-declares the owned types, and unique_ptr needs them
// complete to delete them.
template <class T>
VX_LinearEquation<T>::~VX_LinearEquation() = default;

// An unchanged dimension keeps the old values, so the caller must zero the vector itself.
// Otherwise the old storage is released before the new is allocated, so the two never coexist.
template <class T>
void VX_LinearEquation<T>::Renew(std::unique_ptr<VX_Vector<T>>& v) {
  if (v && v->GetDimension() == dimension) return;
  v.reset();
  v = std::make_unique<VX_DenseVector<T>>(dimension);
}

template <class T>
void VX_LinearEquation<T>::RefuseDistributedKind() const {
  const int kind = parameters->solverKind;
  if (is_distributed_solver_kind(kind)) {
    stop_with("****  Solver kind %d is the distributed conjugate-gradient solver; "
              "it needs the domain equation. ****\n", kind);
  }
}

template <class T>
void VX_LinearEquation<T>::SetUp() {
  RefuseDistributedKind();
  dimension = matrix->GetNumRows();
  if (solver) {
    if (workVectors && workVectors[0]->GetDimension() != dimension) {
      solver->DeleteWorkVectors();
      // The view died with the solver's vectors; clearing it triggers the creation below.
      workVectors = nullptr;
    }
    if (!workVectors) {
      // Must precede CreateWorkVectors, which sizes the new vectors by the solver's dimension.
      solver->dimension = dimension;
      workVectors = solver->CreateWorkVectors();
    }
    solver->SetWorkVectors(dimension, workVectors);
  }
  if (parameters->scaling == 1) scaler->SetUp(matrix);
  if (preconditioner) preconditioner->SetUp(*matrix);
  Renew(x);
  Renew(b);
  // The previous solve left b scaled and x at its solution.
  x->Zero();
  b->Zero();
  factorized = false;
  scaled = false;
}

// Call it after SetUp, which creates x and would zero a guess set earlier.
template <class T>
void VX_LinearEquation<T>::SetSolutionVector(const VX_Vector<T>& v) {
  VX_CHECK(x != nullptr && v.GetDimension() >= x->GetDimension());
  x->CopyFrom(v.GetData());
}

template <class T>
void VX_LinearEquation<T>::Solve() {
  VX_CHECK(b != nullptr && x != nullptr);
  SolveICCG(*b, *x);
}

template <class T>
void VX_LinearEquation<T>::SetReferenceVector(VX_Vector<T>* v) {
  VX_CHECK(solver != nullptr);
  solver->referenceVector = v;
}

template <class T>
void VX_LinearEquation<T>::MatrixChanged() {
  factorized = false;
  scaled = false;
}

template <class T>
void VX_LinearEquation<T>::MakeSchwarzMatrix(VX_Matrix<T>*, VX_Matrix<T>** out) {
  *out = nullptr;
}

template <class T>
void VX_LinearEquation<T>::MergeMatrix(VX_Matrix<T>*, VX_Matrix<T>*, VX_MatrixScaler<T>*) {}

template <class T>
void VX_LinearEquation<T>::Factorize() {
  // Kept because the preconditioner may raise the record's shift in place. On a solve that reuses
  // the factors the two values stay equal and nothing is reported.
  const double shift = parameters->accelerationFactor;
  if (!factorized) {
    stop_if_matrix_not_finite(count_non_finite(*matrix));
    const int row = preconditioner ? preconditioner->Factorize(*matrix, parameters->negativeAcceleration,
                                                               parameters->accelerationFactor)
                                   : 0;
    factorized = true;
    // Row 0 means success; any other value is the row number printed in the message.
    if (row != 0) {
      stop_with("****  Zero division Incomplete Cholesky Dicomposition at  %d.****\n", row);
    }
  }
  ReportShiftChange(shift);
}

template <class T>
void VX_LinearEquation<T>::ReportShiftChange(double before) const {
  if (parameters->accelerationFactor == before) return;
  if (FILE* output = solver_output_stream()) {
    std::fprintf(output, "*** Accelation facter = %g ***\n", parameters->accelerationFactor);
  }
}

template <class T>
void VX_LinearEquation<T>::SolveICCG(VX_Vector<T>& rhs, VX_Vector<T>& solution) {
  RefuseDistributedKind();
  if (!solver) {
    stop_with("****  Solver kind %d builds no solver: the equation cannot be solved. ****\n",
                  parameters->solverKind);
  }
  solver->matrix = matrix;
  solver->dimension = matrix->GetNumRows();
  dimension = rhs.GetDimension();
  // Comes after the kind and solver checks, so an unsolvable kind stops the job even for an empty
  // system.
  if (dimension == 0) return;
  VX_CHECK(workVectors != nullptr && workVectors[0]->GetDimension() == dimension);
  VX_CHECK(dimension == solver->dimension && solution.GetDimension() == dimension);

  const bool scaling = parameters->scaling == 1;
  // Taken before the scaling below: null on the first solve after a set-up, when the matrix is
  // still unscaled, and the scaler on later ones. SwitchBack tests the flag afresh, since it may
  // have changed by then.
  VX_MatrixScaler<T>* appliedScaler = scaled ? scaler.get() : nullptr;
  if (renumbering) renumbering->SwitchTo(preconditioner.get(), appliedScaler, rhs, solution);
  VX_Matrix<T>* schwarz = nullptr;
  MakeSchwarzMatrix(matrix, &schwarz);
  // Scaling twice would corrupt the matrix: with a factor of 0.5 a diagonal 4 becomes 1, and a
  // second pass would make it 0.25.
  if (scaling && !scaled) {
    scaler->ScaleMatrix(*matrix);
    scaled = true;
  }
  // Follows the scaling so that the factors belong to the matrix the solver multiplies with.
  Factorize();
  MergeMatrix(matrix, schwarz, scaler.get());

  PrintIterationTitle();

  // The plain vectors of this equation are complete on their own: nothing to
  // accumulate (the domain equation replaces this solve).
  stop_if_not_finite(rhs.SquaredNorm(), "load vector of the equation");
  // The solver works on (D A D) y = D b with x = D y, so the guess is divided by D here and the
  // result multiplied by D afterwards. With A = 4, b = 8, D = 0.5: the matrix is 1, the load 4, y
  // = 4 and x = 2. As b stays scaled, refill it before solving again.
  if (scaling) {
    scaler->ScaleVector(rhs);
    scaler->UnscaleVector(solution);
  }
  // The reference norm is taken in scaled terms, like the residuals it divides. The first work
  // vector is free for this only until Solve starts, which uses it as the residual r.
  if (solver->referenceVector) {
    solver->rhsSquaredNorm = solver->referenceVector->ScaledSquaredNorm(*scaler, *workVectors[0]);
  }
  solver->Solve(rhs, solution, *parameters);
  if (scaling) scaler->ScaleVector(solution);
  stop_if_not_finite(solution.SquaredNorm(), "solution of the equation");
  if (renumbering) renumbering->SwitchBack(scaled ? scaler.get() : nullptr, solution);
  Report();
}

template <class T>
void VX_LinearEquation<T>::PrintIterationTitle() const {
  if (FILE* check = solver_check_stream()) {
    std::fputs("*** ICCG iteration **\n       No.       Error\n", check);
  }
  if (FILE* output = solver_output_stream()) {
    std::fputs("*** ICCG iteration ***\n       No.       Error\n", output);
  }
}

template <class T>
void VX_LinearEquation<T>::Report() const {
  FILE* check = solver_check_stream();
  FILE* output = solver_output_stream();
  const int status = parameters->status;
  if (status == cg_not_solved) {
    if (check) std::fputs("*** No ICCG iteration ***\n", check);
    if (output) std::fputs("*** No ICCG iteration ***\n\n", output);
    return;
  }
  if (status != cg_not_converged && status != cg_converged) return;
  const char* title =
      status == cg_converged ? "*** ICCG converges ***\n" : "*** ICCG doesn't converge ***\n";
  // A solve that did not converge is also an error report of the run (the run goes on).
  FILE* errors = status == cg_not_converged ? stderr_stream : nullptr;
  // Process 0 also writes to the terminal, unless the error stream already is standard error,
  // which would print the block twice.
  FILE* terminal =
      status == cg_not_converged && process_rank == 0 && errors != stderr ? stderr : nullptr;
  for (FILE* stream : {output, check, errors, terminal}) {
    if (!stream) continue;
    std::fputs(title, stream);
    std::fprintf(stream, "     %5d  %12.5e\n\n", parameters->bestIteration, parameters->finalError);
    std::fflush(stream);
  }
}

// The header declares these extern, so another value type needs a line both there and here.
template class VX_Equation<double>;
template class VX_Equation<std::complex<double>>;
template class VX_LinearEquation<double>;
template class VX_LinearEquation<std::complex<double>>;
