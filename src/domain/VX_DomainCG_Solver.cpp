#include "domain/VX_DomainCG_Solver.h"

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_CG_Kernels.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/vector/VX_Matrix.h"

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
  StopWatch* whole = start_watch_at(watch_matrix_vector_products_total);
  StopWatch* product = start_watch_at(watch_matrix_vector_products);
  this->matrix->Multiply(x, y, add, factor);
  stop_watch(product);
  StopWatch* transfer = start_watch_at(watch_matrix_vector_mpi_transfer);
  y.Accumulate();
  stop_watch(transfer);
  stop_watch(whole);
}

template <class T>
double VX_DomainCG_Solver<T>::UpdateIterate(const T& alpha, const VX_Vector<T>& from,
                                            VX_Vector<T>& to) {
  const auto* x0 = dynamic_cast<const VX_DomainVectors<T>*>(&from);
  auto* x1 = dynamic_cast<VX_DomainVectors<T>*>(&to);
  const auto* dir = dynamic_cast<const VX_DomainVectors<T>*>(this->p);
  const auto* res = dynamic_cast<const VX_DomainVectors<T>*>(this->r);
  const auto* prod = dynamic_cast<const VX_DomainVectors<T>*>(this->q);
  VX_CHECK(x0 && x1 && dir && res && prod);
  VX_CHECK(x0->Accumulated() && dir->Accumulated() && res->Accumulated() && prod->Accumulated());
  x1->SetAccumulated(true);
  double s = 0.0;
  VX_BlockVector<T>* own[5] = {x0->Own(), x1->Own(), dir->Own(), res->Own(), prod->Own()};
  if (own[3]) {
    for (VX_BlockVector<T>* v : own) VX_CHECK(v && v->NumBlocks() == own[3]->NumBlocks());
    for (int b = 0; b < own[3]->NumBlocks(); ++b) {
      VX_Vector<T>* block[5];
      for (int k = 0; k < 5; ++k) block[k] = own[k]->GetBlock(b);
      if (!block[3]) continue;
      const int n = block[3]->GetDimension();
      for (VX_Vector<T>* v : block) VX_CHECK(v && v->GetDimension() == n);
      const VX_VariableDependence* f = b > 0 ? res->FindBlockOwnerFlags(b) : nullptr;
      const VX_DomainIndex* flags = f ? f->GetDomainIndex(process_rank) : nullptr;
      VX_CHECK(!flags || flags->count >= n);
      s += vx_cg_kernel::update_iterate(n, block[0]->GetData(), block[1]->GetData(),
                                        block[2]->GetData(), block[3]->GetData(),
                                        block[4]->GetData(), alpha, flags ? flags->flags : nullptr);
    }
  }
  return global_sum(s);
}

template class VX_DomainCG_Solver<double>;
template class VX_DomainCG_Solver<std::complex<double>>;
