/*
 * Supplies the steps of a conjugate gradient iteration whose vectors and matrix are split over
 * processes. A product is formed from the own domain's matrix and then completed by accumulating
 * the result, while inner products and norms end in a global sum. DirectionProduct fuses the
 * direction update with the product when one block row holds all the own rows, and otherwise hands
 * over to the base class. UpdateIterate then relies on the accumulated p, q and r left by the
 * earlier steps. The processes have to enter these steps together, because the exchanges and sums
 * wait for all of them.
 */
#include "domain/VX_DomainCG_Solver.h"

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "domain/VX_DomainVectors.h"
#include "matrix/solver/VX_CG_Kernels.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/solver/VX_Equation.h"
#include "matrix/sparse/VX_SparseSymmetricMatrix.h"
#include "matrix/vector/VX_DenseVector.h"
#include "matrix/vector/VX_Matrix.h"

namespace {

// Block b of v's own block vector as a dense vector of n values, or null.
template <class T>
VX_DenseVector<T>* dense_block_of(VX_Vector<T>* v, int b, int n) {
  // A vector of another kind, a missing own part, a block number past the end, a block that is not
  // dense and a length other than n all give null, which DirectionProduct takes as the signal for
  // the separate operations.
  auto* domain = dynamic_cast<VX_DomainVectors<T>*>(v);
  VX_BlockVector<T>* own = domain ? domain->Own() : nullptr;
  if (!own || b >= own->NumBlocks()) return nullptr;
  auto* block = dynamic_cast<VX_DenseVector<T>*>(own->GetBlock(b));
  return block && block->GetDimension() == n ? block : nullptr;
}

// The one block row of the own block matrix that has rows, when every other has none
// (-1 when there is no own matrix or more than one such row).
template <class T>
int only_block_row(const VX_BlockSymmetricMatrix<T>* own) {
  if (!own) return -1;
  // Equal neighbouring offsets mark an empty block row. Offsets 0, 0, 5, 5 give block row 1, while
  // 0, 3, 5 have two filled rows and give -1. The result is also -1 when every block row is empty.
  const unsigned int* shift = own->RowShift();
  int found = -1;
  for (int i = 0; i < own->GetNumBlockRows(); ++i) {
    if (shift[i + 1] == shift[i]) continue;
    if (found >= 0) return -1;
    found = i;
  }
  return found;
}

}  // namespace

template <class T>
void VX_DomainCG_Solver<T>::SetMatrix(VX_Matrix<T>* m) {
  this->matrix = m;
}

template <class T>
int VX_DomainCG_Solver<T>::Agreed(int decision) const {
  return mpi_broadcast_int(decision, 0);
}

template <class T>
const VX_Matrix<T>* VX_DomainCG_Solver<T>::LocalMatrix() const {
  return this->matrix
             ? static_cast<const VX_Matrix<T>*>(this->matrix)->GetDomainMatrix(process_rank)
             : nullptr;
}

template <class T>
std::unique_ptr<VX_Vector<T>> VX_DomainCG_Solver<T>::CreateVector() {
  return this->equation->CreateVector();
}

template <class T>
void VX_DomainCG_Solver<T>::MultiplyMatrix(const VX_Vector<T>& x, VX_Vector<T>& y, bool add,
                                           const T& factor) {
  VX_CHECK(this->matrix != nullptr);
  // The outer watch spans the product and the exchange, so its time includes that of both inner
  // watches.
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
  // With q and r both complete at the shared entries, r -= alpha q can be done locally and r stays
  // accumulated without another exchange.
  VX_CHECK(x0->Accumulated() && dir->Accumulated() && res->Accumulated() && prod->Accumulated());
  x1->SetAccumulated(true);
  double s = 0.0;
  // The order is from, to, p, r, q, and the indices 0 to 4 below depend on it. The residual at
  // index 3 decides which blocks exist and how long they are.
  VX_BlockVector<T>* own[5] = {x0->Own(), x1->Own(), dir->Own(), res->Own(), prod->Own()};
  // A process without an own part skips the loop but still joins the global sum with 0. Returning
  // early would leave the others waiting.
  if (own[3]) {
    for (VX_BlockVector<T>* v : own) VX_CHECK(v && v->NumBlocks() == own[3]->NumBlocks());
    for (int b = 0; b < own[3]->NumBlocks(); ++b) {
      VX_Vector<T>* block[5];
      for (int k = 0; k < 5; ++k) block[k] = own[k]->GetBlock(b);
      if (!block[3]) continue;
      const int n = block[3]->GetDimension();
      for (VX_Vector<T>* v : block) VX_CHECK(v && v->GetDimension() == n);
      // A shared unknown is stored on several processes, and the owner flags let it count once: a
      // residual of 3 held by two processes must add 9 to the sum, not 18. Block 0 is summed
      // without flags.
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

template <class T>
T VX_DomainCG_Solver<T>::DirectionProduct(bool update, const T& beta) {
  VX_CHECK(this->matrix != nullptr);
  const VX_BlockSymmetricMatrix<T>* own =
      static_cast<const VX_Matrix<T>*>(this->matrix)->GetDomainMatrix(process_rank);
  const int b = only_block_row(own);
  // A b of -1 also covers a null own matrix, so own is not dereferenced without a check.
  const auto* A =
      b >= 0 ? dynamic_cast<const VX_SparseSymmetricMatrix<T>*>(own->GetBlock(b, b)) : nullptr;
  const auto* product = dynamic_cast<const VX_DomainVectors<T>*>(this->q);
  const int n = A ? A->GetNumRows() : 0;
  VX_DenseVector<T>* dir = A ? dense_block_of(this->p, b, n) : nullptr;
  VX_DenseVector<T>* prod = A ? dense_block_of(this->q, b, n) : nullptr;
  VX_DenseVector<T>* pre = A ? dense_block_of(this->z, b, n) : nullptr;
  // All conditions are tested before p or q is touched, so the separate operations start from
  // unchanged vectors. A non-null dir implies a non-null A, which makes the later tests on A
  // valid.
  if (!dir || !prod || !pre || !product || A->GetFirstRow() != 0 || !A->GetProfile() ||
      A->GetSize() == 0 || static_cast<int>(own->RowShift()[b + 1] - own->RowShift()[b]) != n)
    return VX_CG_Solver<T>::DirectionProduct(update, beta);
  // The exchange of q adds the neighbours' shares, so the matrix must hold this domain's share
  // alone. If two domains contribute 2 and 3 to a shared coupling, the sum is 5; an accumulated
  // matrix would count it twice and give 10.
  VX_CHECK(!this->matrix->Accumulated());
  VX_CHECK(this->p->Accumulated() && (!update || this->z->Accumulated()));
  // With an exchange the shared entries of q change after the pass, so p . q is then
  // a pass of its own after the exchange; the other blocks of q are zero, as the
  // matrix product leaves them.
  const bool exchanged = product->HasPutGets();
  const VX_VariableDependence* f = b > 0 ? product->FindBlockOwnerFlags(b) : nullptr;
  const VX_DomainIndex* flags = f ? f->GetDomainIndex(process_rank) : nullptr;
  VX_CHECK(!flags || flags->count >= n);
  StopWatch* whole = start_watch_at(watch_matrix_vector_products_total);
  StopWatch* multiply = start_watch_at(watch_matrix_vector_products);
  T local = T(0.0);
  if (exchanged) {
    VX_BlockVector<T>* qOwn = product->Own();
    // The fused pass writes block b alone, so values left from an earlier product would otherwise
    // enter the exchange and the Dot below.
    for (int k = 0; k < qOwn->NumBlocks(); ++k) {
      VX_Vector<T>* block = k != b ? qOwn->GetBlock(k) : nullptr;
      if (block) block->Zero();
    }
    this->FusedDirectionAndProduct(*A, *dir, *prod, *pre, update, beta);
  } else {
    local = this->FusedDirectionProduct(*A, *dir, *prod, *pre, update, beta,
                                        flags ? flags->flags : nullptr);
  }
  stop_watch(multiply);
  StopWatch* transfer = start_watch_at(watch_matrix_vector_mpi_transfer);
  // q may still be marked accumulated from the previous iteration, but its new values are this
  // domain's contributions, so the mark is cleared before the exchange that completes them.
  this->q->SetAccumulated(false);
  this->q->Accumulate();
  stop_watch(transfer);
  stop_watch(whole);
  if (exchanged) return this->p->Dot(*this->q);
  StopWatch* inner = start_watch_at(watch_inner_product);
  const T total = global_sum(local);
  stop_watch(inner);
  mpi_barrier();
  return total;
}

// The member definitions live in this source file, so other sources link against these two
// instantiations, which the header declares extern.
template class VX_DomainCG_Solver<double>;
template class VX_DomainCG_Solver<std::complex<double>>;
