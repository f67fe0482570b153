#include "matrix/solver/VX_Equation.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "matrix/block/VX_BlockScaler.h"
#include "matrix/solver/VX_CG_Solver.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/solver/VX_MatrixRenumbering.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/sparse/VX_Scaler.h"

namespace {

// Stops the job with code 1 and the message with its number.
[[noreturn]] void stop_with(const char* format, int value) {
  stop_runf(1, StopLog::errors, format, value);
}

}  // namespace

template <class T>
VX_Vector<T>* VX_Equation<T>::CreateVector() {
  VX_UNSUPPORTED();
}

template <class T>
void VX_Equation<T>::SetReferenceVector(VX_Vector<T>*) {
  VX_UNSUPPORTED();
}

template <class T>
VX_LinearEquation<T>::VX_LinearEquation(cg_iteration* record, VX_Matrix<T>* m)
    : parameters(record), matrix(m) {
  VX_CHECK(record != nullptr && m != nullptr);
  const int kind = record->solverKind;
  if (kind == 4 || kind == 14) {
    stop_with("****  Solver kind %d is the distributed conjugate-gradient solver; "
                  "it needs the domain equation. ****\n", kind);
  }
  if (record->noSolver == 0 && kind >= 0 && kind <= 2) {
    solver = new VX_CG_Solver<T>(this);
    if (kind == 0) {
      preconditioner = new VX_SymmetricIncompleteCholeskyPreconditioner<T>(this);
    } else if (kind == 1) {
      preconditioner = new VX_SymmetricGaussSeidelPreconditioner<T>(this);
    } else {
      preconditioner = new VX_VoidPreconditioner<T>(this);
    }
    solver->SetPreconditioner(preconditioner);
  }
  if (record->scaling == 1) {
    if (kind == 12 || kind == 13) {
      scaler = new VX_BlockScaler<T>();
    } else {
      scaler = new VX_DiagonalScaler<T>();
    }
  } else {
    scaler = new VX_VoidScaler<T>();
  }
}

template <class T>
VX_LinearEquation<T>::~VX_LinearEquation() {
  delete x;
  delete b;
  delete scaler;
  delete renumbering;
  delete preconditioner;
  VX_MatrixProfile* profile = matrix->GetProfile();
  delete matrix;
  delete profile;
  delete solver;
}

template <class T>
void VX_LinearEquation<T>::Renew(VX_Vector<T>*& v) {
  if (v && v->GetDimension() == dimension) return;
  delete v;
  v = new VX_DenseVector<T>(dimension);
}

template <class T>
void VX_LinearEquation<T>::SetUp() {
  dimension = matrix->GetNumRows();
  if (solver) {
    if (workVectors && workVectors[0]->GetDimension() != dimension) {
      solver->DeleteWorkVectors();
      workVectors = nullptr;
    }
    if (!workVectors) {
      solver->dimension = dimension;
      workVectors = solver->CreateWorkVectors();
    }
    solver->SetWorkVectors(dimension, workVectors);
  }
  if (parameters->scaling == 1) scaler->SetUp(matrix);
  if (preconditioner) preconditioner->SetUp(*matrix);
  Renew(x);
  Renew(b);
  factorized = false;
  scaled = false;
}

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
void VX_LinearEquation<T>::MakeSchwarzMatrix(VX_Matrix<T>*, VX_Matrix<T>** out) {
  *out = nullptr;
}

template <class T>
void VX_LinearEquation<T>::MergeMatrix(VX_Matrix<T>*, VX_Matrix<T>*, VX_MatrixScaler<T>*) {}

template <class T>
void VX_LinearEquation<T>::Factorize() {
  const double shift = parameters->accelerationFactor;
  if (!factorized) {
    const int row = preconditioner ? preconditioner->Factorize(*matrix, parameters->negativeAcceleration,
                                                               parameters->accelerationFactor)
                                   : 0;
    factorized = true;
    if (row != 0) {
      stop_with("****  Zero division Incomplete Cholesky Dicomposition at  %d.****\n", row);
    }
  }
  if (parameters->accelerationFactor != shift) {
    if (FILE* output = solver_output_stream()) {
      std::fprintf(output, "*** Accelation facter = %g ***\n", parameters->accelerationFactor);
    }
  }
}

template <class T>
void VX_LinearEquation<T>::SolveICCG(VX_Vector<T>& rhs, VX_Vector<T>& solution) {
  if (!solver) {
    stop_with("****  Solver kind %d builds no solver: the equation cannot be solved. ****\n",
                  parameters->solverKind);
  }
  solver->matrix = matrix;
  solver->dimension = matrix->GetNumRows();
  dimension = rhs.GetDimension();
  if (dimension == 0) return;
  VX_CHECK(workVectors != nullptr && workVectors[0]->GetDimension() == dimension);
  VX_CHECK(dimension == solver->dimension && solution.GetDimension() == dimension);

  const bool scaling = parameters->scaling == 1;
  if (renumbering) renumbering->SwitchTo(preconditioner, scaled ? scaler : nullptr, rhs, solution);
  VX_Matrix<T>* schwarz = nullptr;
  MakeSchwarzMatrix(matrix, &schwarz);
  if (scaling && !scaled) {
    scaler->ScaleMatrix(*matrix);
    scaled = true;
  }
  Factorize();
  MergeMatrix(matrix, schwarz, scaler);

  FILE* check = solver_check_stream();
  FILE* output = solver_output_stream();
  if (check) std::fputs("*** ICCG iteration **\n       No.       Error\n", check);
  if (output) std::fputs("*** ICCG iteration ***\n       No.       Error\n", output);

  // The plain vectors of this equation are complete on their own: nothing to
  // accumulate (the domain equation replaces this solve).
  if (scaling) {
    scaler->ScaleVector(rhs);
    scaler->UnscaleVector(solution);
  }
  if (solver->referenceVector) {
    solver->rhsSquaredNorm = solver->referenceVector->ScaledSquaredNorm(*scaler, *workVectors[0]);
  }
  solver->Solve(rhs, solution, *parameters);
  if (scaling) scaler->ScaleVector(solution);
  if (renumbering) renumbering->SwitchBack(scaled ? scaler : nullptr, solution);
  Report();
}

template <class T>
void VX_LinearEquation<T>::Report() const {
  FILE* check = solver_check_stream();
  FILE* output = solver_output_stream();
  const int status = parameters->status;
  if (status == -1) {
    if (check) std::fputs("*** No ICCG iteration ***\n", check);
    if (output) std::fputs("*** No ICCG iteration ***\n\n", output);
    return;
  }
  if (status != 0 && status != 1) return;
  const char* title = status == 1 ? "*** ICCG converges ***\n" : "*** ICCG doesn't converge ***\n";
  for (FILE* stream : {output, check}) {
    if (!stream) continue;
    std::fputs(title, stream);
    std::fprintf(stream, "     %5d  %12.5e\n\n", parameters->bestIteration, parameters->finalError);
    std::fflush(stream);
  }
}

template class VX_Equation<double>;
template class VX_Equation<std::complex<double>>;
template class VX_LinearEquation<double>;
template class VX_LinearEquation<std::complex<double>>;
