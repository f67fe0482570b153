#pragma once

#include <complex>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "matrix/solver/VX_IterationSettings.h"

template <class T>
class VX_Matrix;
template <class T>
class VX_Vector;
template <class T>
class VX_Equation;
template <class T>
class VX_MatrixPreconditioner;
template <class T>
class VX_SparseSymmetricMatrix;
template <class T>
class VX_DenseVector;

// Stops the job (code 1, message to standard error, "stderr" and "check") naming what
// when the squared norm of what is NaN or infinite. Called once per vector and solve,
// on norms every process holds alike, so every process stops alike.
void stop_if_not_finite(double squaredNorm, const char* what);

// The number of stored values of a sparse or block matrix that are NaN or infinite (0
// for other kinds). Local: one pass over the values, once per factorisation.
template <class T>
uint64_t count_non_finite(const VX_Matrix<T>& m);

// Stops the job as stop_if_not_finite, naming the system matrix, when count (of its
// values that are not finite, summed over the processes) is not 0.
void stop_if_matrix_not_finite(uint64_t count);

// The streams of the "output" and "check" run files while they are open, else null.
FILE* solver_output_stream();
FILE* solver_check_stream();

// A right-hand side whose norm is at most this share of the initial residual |b - A x0|
// counts as zero: it lies below the rounding of A x0 (a few hundred units of the last
// place), so x = 0 solves the system as well as any iterate can.
constexpr double zero_rhs_ratio = 1e-13;

// A solve makes progress while its best relative residual keeps halving (stall_ratio).
// The conjugate gradients shrink the residual at a rate that holds, or improves, over
// a solve, so the span between two halvings stays well below the iterations the solve
// took to reach the last one. A solve whose best residual has not halved in as many
// iterations as it took to reach its last halving (and at least min_stall_window) has
// lost the property that makes it converge: its residual only wanders, and the solve
// stops as not converged. The judgement does not depend on the size of the system: a
// stalled solve stops within twice the iterations at which it last made progress,
// plus min_stall_window.
constexpr double stall_ratio = 0.5;
constexpr int min_stall_window = 1000;

// The iterations after the last halving of the best residual, at iteration
// `progressIteration`, that a solve may take without halving it again.
constexpr int stall_window(int progressIteration) {
  return progressIteration > min_stall_window ? progressIteration : min_stall_window;
}

// Base of the iterative solvers of a linear system A x = b over T = double or
// std::complex<double>. One solver belongs to one equation, which creates it, gives it
// a preconditioner (not owned), sets its matrix (not owned) and dimension before every
// solve and has it create its work vectors (owned by the solver).
//
// The solver reads its tolerances from the cg_iteration record and writes its results
// back into it (status, finalError, bestIteration, initialError, totalIterations);
// in Newton mode it also reads the run's non_linear_iteration record. Residuals are
// relative: sqrt(|r|^2 / rhsSquaredNorm), with squared moduli for complex values.
// Progress lines "     %5d  %12.5e\n" go to "check" and a digest to "output".
template <class T>
class VX_MatrixSolver {
 public:
  explicit VX_MatrixSolver(VX_Equation<T>* equation) : equation(equation) {}
  virtual ~VX_MatrixSolver() = default;
  VX_MatrixSolver(const VX_MatrixSolver&) = delete;
  VX_MatrixSolver& operator=(const VX_MatrixSolver&) = delete;

  // Not supported by the single-process solvers.
  virtual void SetMatrix(VX_Matrix<T>* m);
  // x holds the initial guess on entry and the returned iterate on exit; b is not
  // changed. Nothing here.
  virtual void Solve(const VX_Vector<T>& b, VX_Vector<T>& x, cg_iteration& record);
  // A new dense vector of `dimension` zero values.
  virtual std::unique_ptr<VX_Vector<T>> CreateVector();
  // NumWorkVectors() new vectors in place of any held before, handed to
  // SetWorkVectors. The solver owns them; the returned array (also `workVectors`) is
  // a view that stays valid until the next CreateWorkVectors or DeleteWorkVectors.
  virtual VX_Vector<T>** CreateWorkVectors();
  virtual void SetWorkVectors(int n, VX_Vector<T>** array);
  // Releases the work vectors; `workVectors` and the named ones become null.
  virtual void DeleteWorkVectors();
  virtual void SetPreconditioner(VX_MatrixPreconditioner<T>* pre) { preconditioner = pre; }
  virtual int NumWorkVectors() const = 0;
  // y = factor A x (y += factor A x when add); not supported here.
  virtual void MultiplyMatrix(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor);
  // r = b - A x; returns |r|^2.
  virtual double Residual(const VX_Vector<T>& b, const VX_Vector<T>& x, VX_Vector<T>& r);
  // Whether iterations are needed; when not, the record and x are final. A right-hand
  // side of squared norm below 1e-60 gives x = 0 and status 1 with a warning in
  // "check"; so does one without a reference vector whose norm is at most
  // zero_rhs_ratio times the residual of the starting guess x (zero up to rounding at
  // the scale of the system). Otherwise the solve starts from x, or from zero when the
  // norm of b (the zero start's residual) is below that of b - A x, so that a load far
  // below the one that left x can still be solved to the tolerance relative to it.
  // With measureAgainstStart (no reference vector, not in Newton mode) residuals are
  // relative to the largest of |b|, |A x| of the given x and carriedShare times the
  // measure of the solve before. The residual r = b - A x of the start gives e0,
  // printed as iteration 0; the
  // threshold is the tolerance, or in Newton mode min(0.2, convRatio) x e0 raised to
  // the tolerance unless the change of B is tested (checkBStop); there a tolerance
  // above e0 without that test ends the solve with status -1 and x untouched. An e0
  // below the threshold (or exactly 0) ends it with status 1 after 0 iterations. A
  // right-hand side or initial residual that is not finite stops the job naming it
  // (the system matrix when x is finite).
  virtual bool InitialResidual(const VX_Vector<T>& b, VX_Vector<T>& x);
  // After iteration i (from 1): reports the residual, keeps the best iterate, counts
  // non-improving iterations and returns true when the solve ends (converged,
  // divergent or stalled), with x = the best iterate and the record filled. A stalled
  // solve (no halving of the best residual in stall_window(k) iterations, k the
  // iteration of its last halving) also writes why, and what to change, to "output",
  // "check", "stderr" and the terminal.
  virtual bool CheckConvergence(int i, VX_Vector<T>& x);
  // The bookkeeping of CheckConvergence for a residual of squared norm rr, without the
  // vectors: reports the residual, keeps the best error and its iteration (*improved
  // tells whether iteration i gave it), counts non-improving iterations and returns
  // true, with the record's status set, when the solve ends. A residual that is not
  // finite stops the job naming the iteration.
  bool TakeResidual(int i, double rr, bool* improved);
  // The decision code of this process as every process of the solve takes it. Here
  // the process's own; a solver over several processes makes it one value for all
  // (collective there), so that all of them end the iteration at the same step.
  virtual int Agreed(int decision) const { return decision; }
  // Ends a solve that used up its n iterations: status 0, x = the best iterate.
  virtual void NotConverged(int n, VX_Vector<T>& x);
  // The same, but the best iterate's `dimension` values go to a plain array and x
  // stays.
  virtual void CopyBestTo(int n, T* array);
  // Unconjugated sum of a[k] b[k], and sum of |a[k]|^2, over `dimension` values.
  virtual T RawDot(const T* a, const T* b) const;
  virtual double RawSquaredNorm(const T* a) const;
  // This process's stored part of the system matrix (the matrix itself here), whose
  // storage the solve's account of streamed bytes counts; null when there is none.
  virtual const VX_Matrix<T>* LocalMatrix() const { return matrix; }

  VX_Matrix<T>* matrix = nullptr;
  VX_MatrixPreconditioner<T>* preconditioner = nullptr;
  cg_iteration* parameters = nullptr;
  VX_Vector<T>* r = nullptr;
  VX_Vector<T>* bestVector = nullptr;
  double initialSquaredResidual = 0.0;
  double threshold = 0.0;
  double bestError = 0.0;
  int bestIteration = 0;
  int divergenceCount = 0;
  // The best error when it last halved and its iteration.
  double progressError = 0.0;
  int progressIteration = 0;
  VX_Vector<T>** workVectors = nullptr;  // view of ownedWork, or null
  VX_Equation<T>* equation;
  int dimension = 0;
  VX_Vector<T>* referenceVector = nullptr;
  double rhsSquaredNorm = 0.0;
  // Set by a transient analysis, whose solves start from the field of the step before,
  // which its conductors carry into the step. Where the sources pass zero the step's
  // load is a small difference of large terms, and it carries a share of the residual
  // the step before left (its conductor rows take the old level of the sources and of
  // the field, the rows beside them, which do not conduct, the new level alone): part
  // of that residual lies outside the range of an A-Phi system, and measured against
  // the small load alone it lies above the tolerance, so the solve reached it, wandered
  // and stalled. The residual is then measured against the largest of |b|, |A x0| (the
  // field the step carries) and carriedShare times the norm the solve before was
  // measured against (carriedSquaredNorm): a THETA step carries (1 - theta) / theta of
  // the residual before, so its measure keeps that share of the one before.
  bool measureAgainstStart = false;
  double carriedShare = 0.0;
  double carriedSquaredNorm = 0.0;
  VX_Vector<T>* p = nullptr;
  VX_Vector<T>* z = nullptr;
  VX_Vector<T>* q = nullptr;

 protected:
  // Ends a solve with x = the best iterate after n iterations.
  void Finish(int n, VX_Vector<T>& x);
  // The same with the best iterate held in best (x itself or a work vector).
  void FinishWith(int n, VX_Vector<T>& x, const VX_Vector<T>& best);

 private:
  std::vector<std::unique_ptr<VX_Vector<T>>> ownedWork;
  std::vector<VX_Vector<T>*> workView;
};

// Preconditioned conjugate gradients for symmetric (complex symmetric) systems:
// unconjugated inner products, complex alpha and beta, a recursively updated residual.
// It keeps the best iterate, stops on convergence, on divergence (more than
// divIterations non-improving iterations in a row) or after 2 x dimension iterations,
// and always returns the best iterate. The iteration allocates nothing; its products
// and updates are timed with the standard stop-watches when they exist.
template <class T>
class VX_CG_Solver : public VX_MatrixSolver<T> {
 public:
  using VX_MatrixSolver<T>::VX_MatrixSolver;

  void Solve(const VX_Vector<T>& b, VX_Vector<T>& x, cg_iteration& record) override;
  // r, p, z, q and bestVector, in that order.
  void SetWorkVectors(int n, VX_Vector<T>** array) override;
  int NumWorkVectors() const override { return 5; }
  void MultiplyMatrix(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) override;

 protected:
  // The passes of one iteration that the solve fuses. The iterate lives in x or in
  // bestVector: while the current iterate is the best, the next one goes to the other
  // vector, so the best iterate is never copied during the solve.
  //
  // q = A p, after p = beta p + z when update; returns p . q. One fused pass when the
  // matrix is a sparse symmetric matrix from row 0 and p, q and z are dense vectors;
  // otherwise the vector operations and MultiplyMatrix.
  virtual T DirectionProduct(bool update, const T& beta);
  // to = from + alpha p (to may be from) and r -= alpha q; returns |r|^2. One fused
  // pass over dense vectors; otherwise the vector operations.
  virtual double UpdateIterate(const T& alpha, const VX_Vector<T>& from, VX_Vector<T>& to);
  // The fused pass of DirectionProduct over a symmetric matrix stored from row 0 and
  // the value arrays of p (dir), q (prod) and z (pre): p = beta p + z when update,
  // q = A p, returns the unconjugated p . q summed in index order over the entries
  // whose flag is not 0 (all without flags).
  T FusedDirectionProduct(const VX_SparseSymmetricMatrix<T>& A, VX_DenseVector<T>& dir,
                          VX_DenseVector<T>& prod, const VX_DenseVector<T>& pre, bool update,
                          const T& beta, const unsigned char* flags);
  // The same pass without the inner product: p = beta p + z when update, q = A p.
  void FusedDirectionAndProduct(const VX_SparseSymmetricMatrix<T>& A, VX_DenseVector<T>& dir,
                                VX_DenseVector<T>& prod, const VX_DenseVector<T>& pre, bool update,
                                const T& beta);

 private:
  // Checks the operands of a fused pass; at the first of a solve also the matrix
  // pattern, whose lower bandwidth it then keeps.
  void CheckFusedOperands(const VX_SparseSymmetricMatrix<T>& A, const VX_DenseVector<T>& dir,
                          const VX_DenseVector<T>& prod, const VX_DenseVector<T>& pre);

  // The lower bandwidth of the fused product's matrix pattern, found at the first
  // fused product of a solve (-1 before).
  int bandwidth = -1;
};

extern template uint64_t count_non_finite(const VX_Matrix<double>&);
extern template uint64_t count_non_finite(const VX_Matrix<std::complex<double>>&);
extern template class VX_MatrixSolver<double>;
extern template class VX_MatrixSolver<std::complex<double>>;
extern template class VX_CG_Solver<double>;
extern template class VX_CG_Solver<std::complex<double>>;
