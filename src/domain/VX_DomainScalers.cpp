/*
 * Scales the own domain's part of a distributed system by handing each call to one block scaler.
 * SetUp must come first, since it builds the table and the own scaler with zero factors;
 * ScaleMatrix then fills those factors from the matrix diagonal. ScaleVector, UnscaleVector and
 * ApplyScaling use the factors as they stand, so they belong after ScaleMatrix.
 */
#include "domain/VX_DomainScalers.h"

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "matrix/block/VX_BlockMatrix.h"
#include "matrix/block/VX_BlockVector.h"

template <class T>
VX_DomainScalers<T>::~VX_DomainScalers() = default;

template <class T>
VX_BlockScaler<T>* VX_DomainScalers<T>::Own() const {
  // Before SetUp the table is empty, so this test also yields null then, and the scaling calls do
  // nothing.
  if (process_rank < 0 || process_rank >= NumDomains()) return nullptr;
  return blockScalers[static_cast<size_t>(process_rank)].get();
}

template <class T>
void VX_DomainScalers<T>::SetUp(int) {}

template <class T>
void VX_DomainScalers<T>::SetUp(VX_Matrix<T>* matrix) {
  VX_CHECK(matrix);
  // Without the clear, a resize to the same size would keep the scaler of the previous matrix when
  // the new one has no own profile.
  blockScalers.clear();
  blockScalers.resize(static_cast<size_t>(matrix->NumDomains()));
  VX_DomainSymmetricMatrixProfile* profile = matrix->GetDomainProfile();
  VX_BlockSymmetricMatrixProfile* own = profile ? profile->OwnProfile() : nullptr;
  if (!own) return;
  auto scaler = std::make_unique<VX_BlockScaler<T>>();
  scaler->SetUpBlocks(own);
  blockScalers[static_cast<size_t>(process_rank)] = std::move(scaler);
}

template <class T>
void VX_DomainScalers<T>::ScaleVector(VX_Vector<T>& v) {
  VX_BlockScaler<T>* own = Own();
  VX_BlockVector<T>* block = own ? v.GetDomainVector(process_rank) : nullptr;
  if (block) own->ScaleVector(*block);
}

template <class T>
void VX_DomainScalers<T>::UnscaleVector(VX_Vector<T>& v) {
  VX_BlockScaler<T>* own = Own();
  VX_BlockVector<T>* block = own ? v.GetDomainVector(process_rank) : nullptr;
  if (block) own->UnscaleVector(*block);
}

template <class T>
void VX_DomainScalers<T>::ScaleMatrix(VX_Matrix<T>& A) {
  auto* dmat = dynamic_cast<VX_DomainSymmetricMatrices<T>*>(&A);
  VX_CHECK(dmat);
  VX_BlockScaler<T>* own = Own();
  VX_BlockSymmetricMatrix<T>* blocks = own ? dmat->GetDomainMatrix(process_rank) : nullptr;
  // The own scaler is changed here: it receives the new factors, which later vector and
  // ApplyScaling calls share.
  if (blocks) blocks->ScaleSymmetric(*own);
}

template <class T>
void VX_DomainScalers<T>::ApplyScaling(VX_Matrix<T>& A) {
  VX_BlockScaler<T>* own = Own();
  VX_BlockSymmetricMatrix<T>* blocks = own ? A.GetDomainMatrix(process_rank) : nullptr;
  if (blocks) blocks->ApplyScaling(*own);
}

template <class T>
void VX_DomainScalers<T>::ScaleArray(T*) {}

template <class T>
void VX_DomainScalers<T>::UnscaleArray(T*) {}

template <class T>
void VX_DomainScalers<T>::UnscaleMatrix(VX_Matrix<T>&) {}

template <class T>
double VX_DomainScalers<T>::ScaledSquaredNorm(const T*) {
  VX_UNSUPPORTED();
}

template class VX_DomainScalers<double>;
template class VX_DomainScalers<std::complex<double>>;
