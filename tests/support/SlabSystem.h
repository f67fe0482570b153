#pragma once

#include <memory>

#include "domain/VX_DomainMatrixProfile.h"
#include "domain/VX_DomainPutGetProfiles.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "matrix/block/VX_DomainVectorProfile.h"
#include "potential/VX_SystemPotentials.h"
#include "support/SlabLaplace.h"

namespace vxtest {

// The slab Laplacian of SlabLaplace as a whole distributed system of this process's
// domain: the domain vector and matrix profiles, the vector put/get profile with its
// owner flags and the matrix put/get profile of the slab's diagonal block made from it
// (with one domain the system has no put/get profiles). The object owns them all. The
// nodes are block 1 after an empty block 0 unless `block` says 0.
class SlabSystem : public VX_SystemPotentials {
 public:
  // The slab of domain `domain` of `domains` (normally the rank and the process count).
  SlabSystem(int n, int domains, int domain, int block = 1);
  ~SlabSystem() override;

  // A distributed matrix holding this slab's share of the Laplacian (its assembled,
  // distributed state).
  template <class T>
  std::unique_ptr<VX_DomainSymmetricMatrices<T>> Matrix();

  SlabLaplace slab;

 private:
  std::unique_ptr<VX_DomainVectorProfile> vectors;
  std::unique_ptr<VX_DomainSymmetricMatrixProfile> matrices;
  std::unique_ptr<VX_VectorPutGetProfiles> vectorLists;
  std::unique_ptr<VX_MatrixPutGetProfiles> matrixLists;
};

}  // namespace vxtest
