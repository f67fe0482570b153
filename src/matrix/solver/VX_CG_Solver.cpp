/*
 * Solves linear systems with the preconditioned conjugate gradient method and decides when to
 * stop. Solve first lets InitialResidual choose the starting vector, the reference norm and the
 * threshold, which may already settle the solve. Each iteration then forms the direction and its
 * matrix product, updates iterate and residual, and passes the squared residual norm to
 * TakeResidual, which tracks the best error and ends on convergence, divergence or stall.
 * FinishWith returns the best iterate rather than the last one. Work vectors must be in place
 * before Solve, and the start and stop decisions go through Agreed so that processes take the same
 * path.
 */
#include "matrix/solver/VX_CG_Solver.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_RunFiles.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/solver/VX_CG_Kernels.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/solver/VX_SolveStats.h"
#include "matrix/sparse/VX_SparseMatrix.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/vector/VX_VectorKernels.h"

// Testing the squared norm covers a whole vector with one number, since a NaN or infinite entry
// carries into the sum. Finite entries above about 1e154 also stop the job, because their squares
// overflow a double.
void stop_if_not_finite(double squaredNorm, const char* what) {
  if (std::isfinite(squaredNorm)) return;
  stop_runf(1, StopLog::errors_and_check,
            "**** The %s is not finite (NaN or infinite); the job stops. ****\n", what);
}

namespace {

inline bool finite_value(double v) { return std::isfinite(v); }
inline bool finite_value(const std::complex<double>& v) {
  return std::isfinite(v.real()) && std::isfinite(v.imag());
}

template <class T>
uint64_t count_non_finite_values(const T* values, uint64_t n) {
  uint64_t count = 0;
  for (uint64_t k = 0; k < n; ++k) count += finite_value(values[k]) ? 0 : 1;
  return count;
}

}  // namespace

// A block matrix is counted by recursion over its blocks, skipping null ones; a sparse matrix by
// scanning its stored values. A matrix of neither type yields 0, which then means not examined
// rather than finite.
template <class T>
uint64_t count_non_finite(const VX_Matrix<T>& m) {
  if (const auto* blocks = dynamic_cast<const VX_BlockMatrix<T>*>(&m)) {
    uint64_t count = 0;
    for (uint64_t k = 0; k < blocks->GetSize(); ++k) {
      if (const VX_SparseMatrix<T>* block = blocks->SparseBlock(static_cast<int>(k)))
        count += count_non_finite(*block);
    }
    return count;
  }
  if (const auto* sparse = dynamic_cast<const VX_SparseMatrix<T>*>(&m))
    return count_non_finite_values(sparse->GetValues(), sparse->GetSize());
  return 0;
}

template uint64_t count_non_finite(const VX_Matrix<double>&);
template uint64_t count_non_finite(const VX_Matrix<std::complex<double>>&);

void stop_if_matrix_not_finite(uint64_t count) {
  if (count == 0) return;
  stop_runf(1, StopLog::errors_and_check,
            "**** The system matrix holds a value that is not finite (NaN or infinite; %llu "
            "such values); the job stops. ****\n",
            static_cast<unsigned long long>(count));
}

FILE* solver_output_stream() { return ffile_print_out ? ffile_print_out->Stream() : nullptr; }

FILE* solver_check_stream() { return check_stream; }

namespace {

using Complex = std::complex<double>;

inline void start(StopWatch* w) {
  if (w) w->Start();
}
inline void stop(StopWatch* w) {
  if (w) w->Stop();
}

// One residual line, "     %5d  %12.5e\n".
void residual_line(FILE* stream, int i, double e) {
  if (stream) std::fprintf(stream, "     %5d  %12.5e\n", i, e);
}
void flush(FILE* stream) {
  if (stream) std::fflush(stream);
}

// Why a solve ended without progress and what the user can change, to "output",
// "check", "stderr" and (process 0) the terminal. A run in POTENTIAL 2 (nodeUnknowns) is
// not sent to the formulation it uses.
void report_stall(int i, int window, double best, int bestIteration, double threshold,
                  bool nodeUnknowns) {
  const char* formulation =
      nodeUnknowns
          ? "The run already uses formulation POTENTIAL 2 (edge and node unknowns); "
          : "Conductors in an AC or transient run solve with formulation POTENTIAL 2 "
            "(edge and node unknowns) where POTENTIAL 0 (edge unknowns only) stalls; ";
  FILE* errors = stderr_stream;
  // The terminal is added only when stderr_stream is something other than stderr; otherwise the
  // message would appear there twice.
  FILE* terminal = process_rank == 0 && errors != stderr ? stderr : nullptr;
  for (FILE* stream : {solver_output_stream(), solver_check_stream(), errors, terminal}) {
    if (!stream) continue;
    std::fprintf(stream,
                 "**** ICCG stops making progress at iteration %d: its best relative residual, "
                 "%.5e at iteration %d, has not halved in %d iterations, and the tolerance is "
                 "%.5e. %sa coil in a reduced-potential region needs REGULARIZATION 1 or 2; "
                 "when the best residual is accurate enough, set ICCG_CONV above it. "
                 "DIV_FACTOR and DIV_ITERATIONS judge a growing residual and do not lift this "
                 "stop. ****\n",
                 i, best, bestIteration, window, threshold, formulation);
    std::fflush(stream);
  }
}

}  // namespace

template <class T>
void VX_MatrixSolver<T>::SetMatrix(VX_Matrix<T>*) {
  VX_UNSUPPORTED();
}

template <class T>
void VX_MatrixSolver<T>::Solve(const VX_Vector<T>&, VX_Vector<T>&, cg_iteration&) {}

template <class T>
std::unique_ptr<VX_Vector<T>> VX_MatrixSolver<T>::CreateVector() {
  return std::make_unique<VX_DenseVector<T>>(dimension);
}

// Old vectors go first, so pointers from an earlier call become invalid. The raw view is taken
// only after the loop, because push_back may move its storage.
template <class T>
VX_Vector<T>** VX_MatrixSolver<T>::CreateWorkVectors() {
  DeleteWorkVectors();
  const int count = NumWorkVectors();
  for (int k = 0; k < count; ++k) {
    ownedWork.push_back(CreateVector());
    workView.push_back(ownedWork.back().get());
  }
  workVectors = workView.data();
  SetWorkVectors(dimension, workVectors);
  return workVectors;
}

template <class T>
void VX_MatrixSolver<T>::SetWorkVectors(int, VX_Vector<T>**) {}

// The role pointers refer to vectors owned by ownedWork, so they are cleared with it; the check on
// r in Solve then catches a solve without work vectors.
template <class T>
void VX_MatrixSolver<T>::DeleteWorkVectors() {
  workView.clear();
  ownedWork.clear();
  workVectors = nullptr;
  r = bestVector = p = z = q = nullptr;
}

template <class T>
void VX_MatrixSolver<T>::MultiplyMatrix(const VX_Vector<T>&, VX_Vector<T>&, bool, const T&) {
  VX_UNSUPPORTED();
}

// Forms A x - b and flips the sign, so res ends as b - A x without a further vector. res must not
// be b or x, since the product overwrites it first.
template <class T>
double VX_MatrixSolver<T>::Residual(const VX_Vector<T>& b, const VX_Vector<T>& x, VX_Vector<T>& res) {
  MultiplyMatrix(x, res, false, T(1.0));
  res -= b;
  res *= T(-1.0);
  return res.SquaredNorm();
}

// Returns true when iterations are needed, with r, rhsSquaredNorm and threshold set. On false the
// record already holds the status and final error, and the caller must not iterate.
template <class T>
bool VX_MatrixSolver<T>::InitialResidual(const VX_Vector<T>& b, VX_Vector<T>& x) {
  cg_iteration& record = *parameters;
  // With a reference vector, rhsSquaredNorm must be set before the call, because it is used as it
  // stands instead of the norm of b.
  const double bb = referenceVector ? rhsSquaredNorm : b.SquaredNorm();
  stop_if_not_finite(bb, "right-hand side of the equation");
  rhsSquaredNorm = bb;
  // A zero right-hand side has the zero solution, which is exact: converged at once.
  auto zeroSolution = [&]() {
    if (FILE* check = solver_check_stream())
      std::fputs(" *** warning *** RHS of equation=0. \n", check);
    record.finalError = 0.0;
    record.status = cg_converged;
    record.bestIteration = 0;
    x.Zero();
    return false;
  };
  if (Agreed(bb < 1e-60 ? 1 : 0) != 0) return zeroSolution();

  initialSquaredResidual = Residual(b, x, *r);
  if (!std::isfinite(initialSquaredResidual)) {
    stop_if_not_finite(x.SquaredNorm(), "starting vector of the equation");
    stop_runf(1, StopLog::errors_and_check,
              "**** The initial residual of the equation is not finite (NaN or infinite) with "
              "a finite right-hand side and starting vector: the system matrix holds a value "
              "that is not finite or too large; the job stops. ****\n");
  }
  // A x of the starting guess, before the zero start below may replace it. A Newton
  // solve measures its correction against its own initial residual instead.
  double startSquaredNorm = 0.0;
  // r - b equals -A x, whose norm is that of A x, so no second matrix product is needed. z is free
  // as scratch here: Solve does not read it before the preconditioner has written it.
  if (measureAgainstStart && !referenceVector && record.newtonMode != 1) {
    VX_CHECK(z != nullptr);
    *z = *r;
    *z -= b;
    // The norms are squared, hence carriedShare squared. The reference of the previous solve thus
    // sets a floor: a share of 0.1 would keep at least a hundredth of its squared norm.
    startSquaredNorm = std::max(z->SquaredNorm(), carriedShare * carriedShare * carriedSquaredNorm);
  }
  // A right-hand side that is zero up to rounding (a source passing through zero after
  // a step that left x non-zero) is far below the residual of the starting guess, whose
  // rounding alone exceeds any tolerance relative to that right-hand side: no iteration
  // could report convergence. At that scale the right-hand side is zero.
  const bool zeroAtScale =
      !referenceVector && bb <= zero_rhs_ratio * zero_rhs_ratio * initialSquaredResidual;
  if (Agreed(zeroAtScale ? 1 : 0) != 0) {
    return zeroSolution();
  }
  // A load that fell by orders since the solve that left x (a source of 1e-12 after
  // one of 1) leaves from x a residual far above it, and the conjugate gradients cannot
  // shed in double precision what the criterion relative to the new load asks. The
  // zero start, whose residual is the load itself, is then the better one. The norms
  // are global, so every process starts alike.
  const double zeroStart = referenceVector ? b.SquaredNorm() : bb;
  if (Agreed(zeroStart < initialSquaredResidual ? 1 : 0) != 0) {
    x.Zero();
    // r must match the new x, because the iteration starts from it; with x = 0 it becomes b.
    initialSquaredResidual = Residual(b, x, *r);
  }
  // The same on every process: the norms are global.
  rhsSquaredNorm = std::max(bb, startSquaredNorm);
  carriedSquaredNorm = rhsSquaredNorm;
  const double e0 = std::sqrt(initialSquaredResidual / rhsSquaredNorm);
  residual_line(solver_check_stream(), 0, e0);
  FILE* output = solver_output_stream();
  residual_line(output, 0, e0);
  flush(output);
  record.initialError = e0;

  enum Outcome { iterate, not_solved, converged_at_start };
  int outcome = iterate;
  double t = record.tolerance;
  if (record.newtonMode == 1) {
    const non_linear_iteration* newton = non_linear_iteration_record;
    VX_CHECK(newton != nullptr);
    const bool residualTest = newton->checkBStop == 0;
    // Each Newton solve reduces its own initial residual by the smaller of 0.2 and the
    // Newton ratio, but not below the tolerance unless the change of B is tested.
    t = std::min(0.2 * e0, newton->convRatio * e0);
    // Worked case: e0 = 0.5 and convRatio = 0.01 give t = min(0.1, 0.005) = 0.005. With the
    // residual test, a tolerance of 0.01 raises t to 0.01, while a tolerance of 0.6 also exceeds
    // e0 and leaves the system unsolved.
    if (record.tolerance > t && residualTest) t = record.tolerance;
    if (record.tolerance > e0 && residualTest) outcome = not_solved;
  }
  // An exact initial guess (e0 = 0) is accepted as converged here too.
  if (outcome == iterate && (t > e0 || e0 == 0.0)) outcome = converged_at_start;
  threshold = 0.0;
  switch (Agreed(outcome)) {
    case not_solved:
      record.status = cg_not_solved;
      record.finalError = e0;
      return false;
    case converged_at_start:
      record.status = cg_converged;
      record.finalError = e0;
      record.bestIteration = 0;
      return false;
    default:
      threshold = t;
      return true;
  }
}

// Variant for loops that keep their iterate in x: it takes the norm from r, so r must already
// belong to x, and copies x whenever it improves. Solve avoids this copy by switching between two
// vectors.
template <class T>
bool VX_MatrixSolver<T>::CheckConvergence(int i, VX_Vector<T>& x) {
  bool improved = false;
  const bool ended = TakeResidual(i, r->SquaredNorm(), &improved);
  if (improved) *bestVector = x;
  if (ended) Finish(i, x);
  return ended;
}

// Judges iteration i from its squared residual norm and returns true when the solve must end. It
// touches no vectors: improved tells the caller to keep the current iterate. Iterations must count
// from 1, since i = 1 resets the counters and makes the starting error the first best.
template <class T>
bool VX_MatrixSolver<T>::TakeResidual(int i, double rr, bool* improved) {
  cg_iteration& record = *parameters;
  if (i == 1) {
    divergenceCount = 0;
    bestError = record.initialError;
    progressError = record.initialError;
    progressIteration = 0;
  }
  if (!std::isfinite(rr)) {
    stop_runf(1, StopLog::errors_and_check,
              "**** The residual of ICCG iteration %d is not finite (NaN or infinite); the job "
              "stops. ****\n",
              i);
  }
  const double e = std::sqrt(rr / rhsSquaredNorm);
  residual_line(solver_check_stream(), i, e);
  FILE* output = solver_output_stream();
  if (i % 50 == 0) {
    residual_line(output, i, e);
    flush(output);
  }

  // The decision is one code: bit 0 whether iteration i improved on the best, the
  // bits above 0 to go on, 1 converged, 2 divergent, 3 stalled.
  const bool better = bestError > e;
  int count = divergenceCount;
  // An error below divFactor times the best is tolerated and restarts the count. With a best of
  // 1e-3 and divFactor 10, 5e-3 resets it and 2e-2 adds one; more than divIterations in a row end
  // the solve.
  if (better || bestError * record.divFactor > e) {
    count = 0;
  } else {
    ++count;
  }
  // A slight improvement updates the best but does not restart the stall window; only a drop below
  // stall_ratio times the last progress error does. Otherwise a residual creeping down in tiny
  // steps would never count as stalled.
  const bool progress = better && e < stall_ratio * progressError;
  const bool stalled = !progress && i - progressIteration > stall_window(progressIteration);
  const int ending =
      threshold > e ? 1 : (count > record.divIterations ? 2 : (stalled ? 3 : 0));
  // Converged with improvement encodes as (1 << 1) | 1 = 3, stalled without improvement as 3 << 1
  // = 6. Packing both answers into one number keeps them consistent with each other.
  const int decision = Agreed((ending << 1) | (better ? 1 : 0));

  *improved = (decision & 1) != 0;
  if (*improved) {
    bestError = e;
    bestIteration = i;
    if (progress) {
      progressError = e;
      progressIteration = i;
    }
  }
  divergenceCount = *improved ? 0 : count;
  switch (decision >> 1) {
    case 1:
      record.status = cg_converged;
      return true;
    case 2:
    case 3:
      record.status = cg_not_converged;
      residual_line(output, i, e);
      flush(output);
      if (decision >> 1 == 3)
        report_stall(i, i - progressIteration, bestError, bestIteration, threshold,
                     record.nodeUnknowns != 0);
      return true;
    default:
      return false;
  }
}

template <class T>
void VX_MatrixSolver<T>::Finish(int n, VX_Vector<T>& x) {
  FinishWith(n, x, *bestVector);
}

// best may be x itself, as Solve keeps its best iterate in either x or bestVector; then no copy is
// made. finalError describes the returned iterate, not the last residual, and totalIterations adds
// up over solves that share a record.
template <class T>
void VX_MatrixSolver<T>::FinishWith(int n, VX_Vector<T>& x, const VX_Vector<T>& best) {
  if (&best != &x) x = best;
  parameters->finalError = bestError;
  parameters->bestIteration = bestIteration;
  parameters->totalIterations += n;
}

template <class T>
void VX_MatrixSolver<T>::NotConverged(int n, VX_Vector<T>& x) {
  parameters->status = cg_not_converged;
  Finish(n, x);
}

// Delivers the best iterate to a raw array with room for dimension values instead of to x. It sets
// the status to not converged, so it suits only a solve that ended that way.
template <class T>
void VX_MatrixSolver<T>::CopyBestTo(int n, T* array) {
  parameters->status = cg_not_converged;
  vx_kernel::copy(array, static_cast<const T*>(bestVector->GetData()), dimension);
  parameters->finalError = bestError;
  parameters->bestIteration = bestIteration;
  parameters->totalIterations += n;
}

template <class T>
T VX_MatrixSolver<T>::RawDot(const T* a, const T* b) const {
  return vx_kernel::dot(a, b, dimension);
}

template <class T>
double VX_MatrixSolver<T>::RawSquaredNorm(const T* a) const {
  return vx_kernel::squared_norm(a, dimension);
}

// The order fixes the roles, and array must hold at least five vectors. The pointers are borrowed,
// so the vectors must outlive their use here.
template <class T>
void VX_CG_Solver<T>::SetWorkVectors(int, VX_Vector<T>** array) {
  this->r = array[0];
  this->p = array[1];
  this->z = array[2];
  this->q = array[3];
  this->bestVector = array[4];
}

template <class T>
void VX_CG_Solver<T>::MultiplyMatrix(const VX_Vector<T>& x, VX_Vector<T>& y, bool add, const T& factor) {
  VX_CHECK(this->matrix != nullptr);
  this->matrix->Multiply(x, y, add, factor);
}

// The kernels check nothing, so unsuitable operands must be caught here. Dimensions are tested on
// each call; the scan of the pattern runs only while bandwidth is negative, since it visits each
// row and entry.
template <class T>
void VX_CG_Solver<T>::CheckFusedOperands(const VX_SparseSymmetricMatrix<T>& A,
                                         const VX_DenseVector<T>& dir,
                                         const VX_DenseVector<T>& prod,
                                         const VX_DenseVector<T>& pre) {
  VX_CHECK(A.GetFirstRow() == 0 && A.GetProfile() != nullptr);
  const int n = A.GetNumRows();
  VX_CHECK(dir.GetDimension() == n && prod.GetDimension() == n && pre.GetDimension() == n);
  if (bandwidth >= 0) return;
  // Once per solve: the pattern covers the rows, fits the values and every row ends
  // with its diagonal, as the symmetric product needs.
  const VX_MatrixProfile& profile = *A.GetProfile();
  const unsigned long long* heads = profile.RowHeadData();
  const unsigned int* cols = profile.ColumnData();
  VX_CHECK(profile.GetDimension() >= n);
  VX_CHECK(n == 0 || (heads && cols && heads[n] <= A.GetSize()));
  for (int i = 0; i < n; ++i)
    VX_CHECK(heads[i + 1] > heads[i] && cols[heads[i + 1] - 1] == static_cast<unsigned int>(i));
  // The bandwidth tells the fused pass when an entry of the product is final: with a bandwidth of
  // 3, q[5] is complete after row 8.
  bandwidth = vx_cg_kernel::lower_bandwidth(n, heads, cols);
  solve_stats().bandwidth = bandwidth;
}

template <class T>
T VX_CG_Solver<T>::FusedDirectionProduct(const VX_SparseSymmetricMatrix<T>& A,
                                         VX_DenseVector<T>& dir, VX_DenseVector<T>& prod,
                                         const VX_DenseVector<T>& pre, bool update, const T& beta,
                                         const unsigned char* flags) {
  CheckFusedOperands(A, dir, prod, pre);
  const VX_MatrixProfile& profile = *A.GetProfile();
  return vx_cg_kernel::direction_product(A.GetNumRows(), bandwidth, profile.RowHeadData(),
                                         profile.ColumnData(), A.GetValues(), pre.GetData(),
                                         dir.GetData(), prod.GetData(), update, beta, flags);
}

template <class T>
void VX_CG_Solver<T>::FusedDirectionAndProduct(const VX_SparseSymmetricMatrix<T>& A,
                                               VX_DenseVector<T>& dir, VX_DenseVector<T>& prod,
                                               const VX_DenseVector<T>& pre, bool update,
                                               const T& beta) {
  CheckFusedOperands(A, dir, prod, pre);
  const VX_MatrixProfile& profile = *A.GetProfile();
  vx_cg_kernel::direction_and_product(A.GetNumRows(), profile.RowHeadData(), profile.ColumnData(),
                                      A.GetValues(), pre.GetData(), dir.GetData(), prod.GetData(),
                                      update, beta);
}

// Forms p, then q = A p, and returns p . q. The fused pass needs a sparse symmetric matrix that
// starts at row 0 and has a profile, plus dense vectors. Other operands take the general route,
// where p must be updated before the product and the product finished before the dot.
template <class T>
T VX_CG_Solver<T>::DirectionProduct(bool update, const T& beta) {
  const auto* A = dynamic_cast<const VX_SparseSymmetricMatrix<T>*>(this->matrix);
  auto* dir = dynamic_cast<VX_DenseVector<T>*>(this->p);
  auto* prod = dynamic_cast<VX_DenseVector<T>*>(this->q);
  const auto* pre = dynamic_cast<const VX_DenseVector<T>*>(this->z);
  if (A && dir && prod && pre && A->GetFirstRow() == 0 && A->GetProfile() != nullptr)
    return FusedDirectionProduct(*A, *dir, *prod, *pre, update, beta, nullptr);
  if (update) this->p->ScaleAndAdd(beta, *this->z);
  MultiplyMatrix(*this->p, *this->q, false, T(1.0));
  return this->p->Dot(*this->q);
}

// Adds alpha p to the iterate, subtracts alpha q from r and returns the new squared norm of r.
// from and to may be the same vector; if they differ, from stays intact, which Solve relies on to
// keep its best iterate.
template <class T>
double VX_CG_Solver<T>::UpdateIterate(const T& alpha, const VX_Vector<T>& from, VX_Vector<T>& to) {
  const auto* x0 = dynamic_cast<const VX_DenseVector<T>*>(&from);
  auto* x1 = dynamic_cast<VX_DenseVector<T>*>(&to);
  const auto* dir = dynamic_cast<const VX_DenseVector<T>*>(this->p);
  auto* res = dynamic_cast<VX_DenseVector<T>*>(this->r);
  const auto* prod = dynamic_cast<const VX_DenseVector<T>*>(this->q);
  if (x0 && x1 && dir && res && prod) {
    const int n = res->GetDimension();
    VX_CHECK(x0->GetDimension() == n && x1->GetDimension() == n && dir->GetDimension() == n &&
             prod->GetDimension() == n);
    return vx_cg_kernel::update_iterate(n, x0->GetData(), x1->GetData(), dir->GetData(),
                                        res->GetData(), prod->GetData(), alpha, nullptr);
  }
  if (&to != &from) to = from;
  to.AddScaled(*this->p, alpha);
  this->r->AddScaled(*this->q, -alpha);
  return this->r->SquaredNorm();
}

template <class T>
void VX_CG_Solver<T>::Solve(const VX_Vector<T>& b, VX_Vector<T>& x, cg_iteration& record) {
  StopWatch* method = stop_watch_at(watch_cg_method);
  start(method);
  this->parameters = &record;
  const VX_SolveSpan<T> span(*this, record);
  // A negative value forces a new pattern check, since the matrix may differ from that of the
  // previous solve.
  bandwidth = -1;
  VX_CHECK(this->preconditioner != nullptr && this->r != nullptr);
  if (!this->InitialResidual(b, x)) {
    stop(method);
    return;
  }

  StopWatch* product = stop_watch_at(watch_cg_product);
  StopWatch* inner = stop_watch_at(watch_cg_inner_product);
  StopWatch* axpy = stop_watch_at(watch_cg_axpy);
  StopWatch* narrow = stop_watch_at(watch_cg_axpy_narrow);
  StopWatch* convergence = stop_watch_at(watch_cg_convergence);
  StopWatch* substitution = stop_watch_at(watch_cg_substitution);
  StopWatch* direction = stop_watch_at(watch_cg_direction);

  VX_Vector<T>& res = *this->r;
  VX_Vector<T>& dir = *this->p;
  VX_Vector<T>& pre = *this->z;
  // The iterate of iteration 0 is x itself, which is also the best so far.
  VX_Vector<T>* current = &x;
  VX_Vector<T>* best = &x;
  this->bestIteration = 0;

  start(substitution);
  // The first direction is the preconditioned residual itself, so it is written straight to p and
  // iteration 1 skips the update.
  this->preconditioner->Apply(res, dir);
  stop(substitution);
  start(inner);
  T rho = dir.Dot(res);
  stop(inner);

  T beta = T(0.0);
  // In exact arithmetic conjugate gradients end within dimension iterations; the doubled limit
  // leaves room for rounding.
  const int limit = 2 * this->dimension;
  for (int i = 1; i <= limit; ++i) {
    // The direction of iteration i (p = z + beta p from i = 2 on) is formed in the
    // pass of its product.
    start(product);
    const T pq = DirectionProduct(i > 1, beta);
    stop(product);
    const T alpha = rho / pq;

    start(axpy);
    start(narrow);
    // The best iterate must not be overwritten. If current is not the best, it is updated in
    // place; if it is, the other buffer receives the new one. Example: iteration 1 writes
    // bestVector; if that improves, iteration 2 writes x; if that does not, iteration 3 writes x
    // again and bestVector survives.
    VX_Vector<T>* next = current != best ? current : (current == &x ? this->bestVector : &x);
    const double rr = UpdateIterate(alpha, *current, *next);
    current = next;
    stop(narrow);
    stop(axpy);

    start(convergence);
    bool improved = false;
    const bool done = this->TakeResidual(i, rr, &improved);
    if (improved) best = current;
    if (done) this->FinishWith(i, x, *best);
    stop(convergence);
    if (done) {
      stop(method);
      return;
    }

    start(substitution);
    this->preconditioner->Apply(res, pre);
    stop(substitution);

    start(direction);
    start(inner);
    const T rhoNext = res.Dot(pre);
    stop(inner);
    // beta needs the old rho, so rho is replaced only afterwards. The new direction itself is
    // formed at the top of the next iteration.
    beta = rhoNext / rho;
    rho = rhoNext;
    stop(direction);
  }
  // Reached only when the limit runs out; x still receives the best iterate, marked as not
  // converged.
  record.status = cg_not_converged;
  this->FinishWith(limit, x, *best);
  stop(method);
}

template class VX_MatrixSolver<double>;
template class VX_MatrixSolver<Complex>;
template class VX_CG_Solver<double>;
template class VX_CG_Solver<Complex>;
