#include "domain/VX_DomainCG_Solver.h"

#include "basic/VX_Check.h"
#include "basic/VX_StopWatch.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/vector/VX_Matrix.h"

namespace {

StopWatch* start_watch(int position) {
  StopWatch* watch = stop_watch_at(position);
  if (watch) watch->Start();
  return watch;
}

void stop_watch(StopWatch* watch) {
  if (watch) watch->Stop();
}

}  // namespace

template <class T>
void VX_DomainCG_Solver<T>::SetMatrix(VX_Matrix<T>* m) {
  this->matrix = m;
}

template <class T>
std::unique_ptr<VX_Vector<T>> VX_DomainCG_Solver<T>::CreateVector() {
  return this->equation->CreateVector();
}

template <class T>
void VX_DomainCG_Solver<T>::MultiplyMatrix(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                           const T& factor) {
  VX_CHECK(this->matrix != nullptr);
  StopWatch* whole = start_watch(watch_matrix_vector_products_total);
  StopWatch* product = start_watch(watch_matrix_vector_products);
  this->matrix->Multiply(x, y, add, factor);
  stop_watch(product);
  StopWatch* transfer = start_watch(watch_matrix_vector_mpi_transfer);
  y.Accumulate();
  stop_watch(transfer);
  stop_watch(whole);
}

template class VX_DomainCG_Solver<double>;
template class VX_DomainCG_Solver<std::complex<double>>;
