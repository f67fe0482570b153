#pragma once

#include <complex>
#include <memory>

#include "matrix/solver/VX_IterationSettings.h"

template <class T>
class VX_Matrix;
template <class T>
class VX_Vector;
template <class T>
class VX_MatrixSolver;
template <class T>
class VX_MatrixPreconditioner;
template <class T>
class VX_MatrixScaler;
template <class T>
class VX_MatrixRenumbering;
class VX_MatrixProfile;

// A linear system A x = b over T = double or std::complex<double>. Operations a kind
// does not support fail the consistency check "false" in this family's source file.
template <class T>
class VX_Equation {
 public:
  virtual ~VX_Equation() = default;

  // Prepares the solution after the matrix has been assembled (and again whenever it
  // changes).
  virtual void SetUp() = 0;
  virtual VX_Vector<T>* GetSolutionVector() = 0;
  // Copies v's values into the solution vector (v holds at least as many).
  virtual void SetSolutionVector(const VX_Vector<T>& v) = 0;
  virtual VX_Vector<T>* GetLoadVector() = 0;
  virtual int GetDimension() const = 0;
  virtual VX_Matrix<T>* GetMatrix() = 0;
  // Solves for the equation's own load and solution vectors.
  virtual void Solve() = 0;
  virtual void SetDimension(int n) = 0;
  // A new vector of the equation's kind (distributed equations only).
  virtual std::unique_ptr<VX_Vector<T>> CreateVector();
  // A vector whose norm replaces the load vector's in the relative residuals.
  virtual void SetReferenceVector(VX_Vector<T>* v);
  // The matrix was re-formed or restored in place: its values are no longer the ones
  // the last solve scaled and factorised, so the next solve must do both again.
  virtual void MatrixChanged();

 protected:
  VX_Equation() = default;
  VX_Equation(const VX_Equation&) = delete;
  VX_Equation& operator=(const VX_Equation&) = delete;
};

// The single-process equation: owns the system matrix (with its profile), the load
// and solution vectors and the solver, preconditioner and scaler that the record's
// solverKind selects (0: CG with incomplete Cholesky, 1: CG with symmetric
// Gauss-Seidel, 2: CG without preconditioner; 3 and 5 to 13 build no solver, and
// neither does a record with noSolver set). Each set-up clears the factorisation and
// the scaling, so the first solve after it scales the matrix (D A D, which then stays
// scaled) and factorises the preconditioner once; every solve scales b (b stays
// scaled), iterates, unscales x and reports to "output" and "check".
//
// The record is the run's cg_iteration (not owned); the solve writes its results into
// it. The distributed kinds 4 and 14 belong to the domain equation, which derives from
// this class, keeps this constructor and replaces the set-up and the solve; here they
// build no solver, and the single-process set-up or solve of such an equation stops
// the job with code 1 naming the kind.
template <class T>
class VX_LinearEquation : public VX_Equation<T> {
 public:
  // Takes ownership of matrix and of its profile. With the record's scaling 1 the
  // scaler is a block scaler for solver kinds 4, 12 and 13 (block matrices) and
  // diagonal otherwise; with scaling 0 it is void.
  VX_LinearEquation(cg_iteration* record, std::unique_ptr<VX_Matrix<T>> matrix);
  ~VX_LinearEquation() override;

  // dimension = the matrix's rows; the solver's work vectors (made on the first
  // set-up, remade when the dimension changes), the scaler's and the preconditioner's
  // set-up; x and b of that dimension, both zero (their storage is kept when the
  // dimension is unchanged): the caller adds the load into b after the set-up, and
  // sets an initial guess into x after it; factorized = scaled = false.
  void SetUp() override;
  VX_Vector<T>* GetSolutionVector() override { return x.get(); }
  void SetSolutionVector(const VX_Vector<T>& v) override;
  VX_Vector<T>* GetLoadVector() override { return b.get(); }
  int GetDimension() const override { return dimension; }
  VX_Matrix<T>* GetMatrix() override { return matrix; }
  void Solve() override;
  void SetDimension(int n) override { dimension = n; }
  // The solver measures relative residuals against v (not owned).
  void SetReferenceVector(VX_Vector<T>* v) override;
  // factorized = scaled = false; x and b are kept.
  void MatrixChanged() override;

  // Solves A x = b, x holding the initial guess; b is left scaled. A system of
  // dimension 0 returns at once and prints nothing. An equation without a solver
  // stops the job, and so does a load vector b or a solution that is not finite.
  virtual void SolveICCG(VX_Vector<T>& b, VX_Vector<T>& x);
  // The matrix of an additive-Schwarz preconditioner; none here (*out = null).
  virtual void MakeSchwarzMatrix(VX_Matrix<T>* m, VX_Matrix<T>** out);
  virtual void MergeMatrix(VX_Matrix<T>* m, VX_Matrix<T>* schwarz, VX_MatrixScaler<T>* s);
  // Factorises the preconditioner once per set-up with the record's fixedShift
  // (negativeAcceleration) and shift (accelerationFactor, raised in place). A zero
  // pivot with a fixed shift writes "****  Zero division Incomplete Cholesky
  // Dicomposition at  <row>.****" to "stderr" and stops the job with code 1; a raised
  // shift is reported in "output". A matrix holding a value that is not finite stops
  // the job before it is factorised.
  virtual void Factorize();

  VX_MatrixSolver<T>* GetSolver() { return solver.get(); }
  VX_MatrixPreconditioner<T>* GetPreconditioner() { return preconditioner.get(); }
  VX_MatrixScaler<T>* GetScaler() { return scaler.get(); }

 protected:
  // The equation of a matrix it does not own (the distributed equation): only the
  // record and the matrix are kept; the derived class builds the rest.
  VX_LinearEquation(cg_iteration* record, VX_Matrix<T>* borrowedMatrix);

  // The owners are declared so that they go in this order: x, b, the scaler, the
  // renumbering, the preconditioner, the matrix, its profile, the solver.
  std::unique_ptr<VX_MatrixSolver<T>> solver;
  std::unique_ptr<VX_MatrixProfile> profile;  // the matrix's natural pattern
  std::unique_ptr<VX_Matrix<T>> ownedMatrix;  // null when the matrix is borrowed
  VX_Matrix<T>* matrix = nullptr;
  std::unique_ptr<VX_MatrixPreconditioner<T>> preconditioner;
  std::unique_ptr<VX_MatrixRenumbering<T>> renumbering;
  std::unique_ptr<VX_MatrixScaler<T>> scaler;
  std::unique_ptr<VX_Vector<T>> b;
  std::unique_ptr<VX_Vector<T>> x;
  cg_iteration* parameters;
  int dimension = 0;
  VX_Vector<T>** workVectors = nullptr;  // the solver's
  bool factorized = false;
  bool scaled = false;

  // "*** Accelation facter = %g ***" in "output" when the record's shift is no longer
  // `before`.
  void ReportShiftChange(double before) const;
  // The iteration's title lines in "check" and "output".
  void PrintIterationTitle() const;
  // The status block of the finished solve in "output" and "check" (none for a status
  // other than converged, not converged and not solved); a solve that did not converge
  // is also reported in "stderr" and, by process 0, on standard error.
  void Report() const;

 private:
  // A new dense vector of `dimension` zeros in place of v, unless v already has that
  // dimension.
  void Renew(std::unique_ptr<VX_Vector<T>>& v);
  // Stops the job for the distributed kinds, which only the domain equation solves.
  void RefuseDistributedKind() const;
};

extern template class VX_Equation<double>;
extern template class VX_Equation<std::complex<double>>;
extern template class VX_LinearEquation<double>;
extern template class VX_LinearEquation<std::complex<double>>;
