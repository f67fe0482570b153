/*
 * Builds one domain's share of a distributed slab system by moving or copying the slab's parts
 * into profile holders. The inherited shared pointers only borrow those holders, so copies of them
 * must not outlive this object. Matrix() then fills a new matrix made on the same matrix profile.
 */
#include "support/SlabSystem.h"

#include <complex>

#include "domain/VX_BlockPutGetProfiles.h"

namespace vxtest {

namespace {

// A shared pointer that does not own: the fixture keeps its profiles itself.
template <class T>
std::shared_ptr<T> borrow(T* p) {
  // Aliasing an empty shared_ptr leaves no control block, so the last copy deletes nothing.
  return std::shared_ptr<T>(std::shared_ptr<void>(), p);
}

}  // namespace

SlabSystem::SlabSystem(int n, int domains, int domain, int block)
    : slab(n, domains, domain, block) {
  vectors = std::make_unique<VX_DomainVectorProfile>(domains);
  vectors->SetOwnProfile(new VX_BlockVectorProfile(*slab.vectorProfile));
  matrices = std::make_unique<VX_DomainSymmetricMatrixProfile>(domains);
  // Taken before release() empties the slab's pointer, because the put/get profile below still
  // needs it.
  VX_BlockSymmetricMatrixProfile* own = slab.matrixProfile.get();
  matrices->SetOwnProfile(slab.matrixProfile.release());

  matrixLists = std::make_unique<VX_MatrixPutGetProfiles>();
  auto* matrixList = new VX_BlockMatrixPutGetProfile(domains, block, block, own, slab.putGet.get());
  if (!matrixLists->AddProfile(matrixList)) delete matrixList;
  vectorLists = std::make_unique<VX_VectorPutGetProfiles>();
  // Released only once the list accepts it; otherwise the slab still deletes it.
  if (vectorLists->AddProfile(slab.putGet.get())) slab.putGet.release();
  vectorLists->AddVariableDependence(slab.dependence.release());

  domainVectorProfile = borrow(vectors.get());
  domainMatrixProfile = borrow(matrices.get());
  // One domain shares nothing: its system has no put/get profiles at all.
  if (domains > 1) {
    vectorPutGetProfiles = borrow(vectorLists.get());
    matrixPutGetProfiles = borrow(matrixLists.get());
  }
}

SlabSystem::~SlabSystem() = default;

template <class T>
std::unique_ptr<VX_DomainSymmetricMatrices<T>> SlabSystem::Matrix() {
  auto matrix = std::make_unique<VX_DomainSymmetricMatrices<T>>(matrices.get());
  slab.Fill(*matrix->GetDomainMatrix(slab.domain));
  return matrix;
}

// The template's body is visible only here, so other value types need their own instantiation.
template std::unique_ptr<VX_DomainSymmetricMatrices<double>> SlabSystem::Matrix();
template std::unique_ptr<VX_DomainSymmetricMatrices<std::complex<double>>> SlabSystem::Matrix();

}  // namespace vxtest
