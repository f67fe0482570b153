#include "matrix/solver/VX_CG_Solver.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_RunFiles.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_Matrix.h"
#include "matrix/solver/VX_Preconditioner.h"
#include "matrix/vector/VX_VectorKernels.h"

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

template <class T>
double VX_MatrixSolver<T>::Residual(const VX_Vector<T>& b, const VX_Vector<T>& x, VX_Vector<T>& res) {
  MultiplyMatrix(x, res, false, T(1.0));
  res -= b;
  res *= T(-1.0);
  return res.SquaredNorm();
}

template <class T>
bool VX_MatrixSolver<T>::InitialResidual(const VX_Vector<T>& b, VX_Vector<T>& x) {
  cg_iteration& record = *parameters;
  const double bb = referenceVector ? rhsSquaredNorm : b.SquaredNorm();
  rhsSquaredNorm = bb;
  if (bb < 1e-60) {
    if (FILE* check = solver_check_stream()) std::fputs(" *** warning *** RHS of equation=0. \n", check);
    record.finalError = 0.0;
    record.status = cg_converged;
    record.bestIteration = 0;
    x.Zero();
    return false;
  }

  initialSquaredResidual = Residual(b, x, *r);
  const double e0 = std::sqrt(initialSquaredResidual / bb);
  residual_line(solver_check_stream(), 0, e0);
  FILE* output = solver_output_stream();
  residual_line(output, 0, e0);
  flush(output);
  record.initialError = e0;

  double t = record.tolerance;
  if (record.newtonMode == 1) {
    const non_linear_iteration* newton = non_linear_iteration_record;
    VX_CHECK(newton != nullptr);
    const bool residualTest = newton->checkBStop == 0;
    if (record.tolerance > e0 && residualTest) {
      record.status = cg_not_solved;
      record.finalError = e0;
      threshold = 0.0;
      return false;
    }
    // Each Newton solve reduces its own initial residual by the smaller of 0.2 and the
    // Newton ratio, but not below the tolerance unless the change of B is tested.
    t = std::min(0.2 * e0, newton->convRatio * e0);
    if (record.tolerance > t && residualTest) t = record.tolerance;
  }
  // An exact initial guess (e0 = 0) is accepted as converged here too.
  if (t > e0 || e0 == 0.0) {
    record.status = cg_converged;
    record.finalError = e0;
    record.bestIteration = 0;
    threshold = 0.0;
    return false;
  }
  threshold = t;
  return true;
}

template <class T>
bool VX_MatrixSolver<T>::CheckConvergence(int i, VX_Vector<T>& x) {
  cg_iteration& record = *parameters;
  if (i == 1) {
    divergenceCount = 0;
    bestError = record.initialError;
  }
  const double e = std::sqrt(r->SquaredNorm() / rhsSquaredNorm);
  residual_line(solver_check_stream(), i, e);
  FILE* output = solver_output_stream();
  if (i % 50 == 0) {
    residual_line(output, i, e);
    flush(output);
  }

  if (bestError > e) {
    bestError = e;
    *bestVector = x;
    bestIteration = i;
    divergenceCount = 0;
  } else if (bestError * record.divFactor > e) {
    divergenceCount = 0;
  } else {
    ++divergenceCount;
  }

  if (threshold > e) {
    record.status = cg_converged;
  } else if (divergenceCount > record.divIterations) {
    record.status = cg_not_converged;
    residual_line(output, i, e);
    flush(output);
  } else {
    return false;
  }
  Finish(i, x);
  return true;
}

template <class T>
void VX_MatrixSolver<T>::Finish(int n, VX_Vector<T>& x) {
  x = *bestVector;
  parameters->finalError = bestError;
  parameters->bestIteration = bestIteration;
  parameters->totalIterations += n;
}

template <class T>
void VX_MatrixSolver<T>::NotConverged(int n, VX_Vector<T>& x) {
  parameters->status = cg_not_converged;
  Finish(n, x);
}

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

template <class T>
void VX_CG_Solver<T>::Solve(const VX_Vector<T>& b, VX_Vector<T>& x, cg_iteration& record) {
  StopWatch* method = stop_watch_at(watch_cg_method);
  start(method);
  this->parameters = &record;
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
  VX_Vector<T>& prod = *this->q;
  *this->bestVector = x;
  this->bestIteration = 0;

  start(substitution);
  this->preconditioner->Apply(res, dir);
  stop(substitution);
  start(inner);
  T rho = dir.Dot(res);
  stop(inner);

  const int limit = 2 * this->dimension;
  for (int i = 1; i <= limit; ++i) {
    start(product);
    MultiplyMatrix(dir, prod, false, T(1.0));
    stop(product);

    start(inner);
    const T alpha = rho / dir.Dot(prod);
    stop(inner);

    start(axpy);
    start(narrow);
    x.AddScaled(dir, alpha);
    res.AddScaled(prod, -alpha);
    stop(narrow);
    stop(axpy);

    start(convergence);
    const bool done = this->CheckConvergence(i, x);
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
    const T beta = rhoNext / rho;
    rho = rhoNext;
    start(axpy);
    dir.ScaleAndAdd(beta, pre);
    stop(axpy);
    stop(direction);
  }
  this->NotConverged(limit, x);
  stop(method);
}

template class VX_MatrixSolver<double>;
template class VX_MatrixSolver<Complex>;
template class VX_CG_Solver<double>;
template class VX_CG_Solver<Complex>;
