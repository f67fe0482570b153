#pragma once

#include <memory>

class VX_DomainVectorProfile;
class VX_DomainSymmetricMatrixProfile;
class VX_VectorPutGetProfiles;
class VX_MatrixPutGetProfiles;

// One part of the distributed linear system (the mesh set's unknowns, those of the field
// sources and of the sliding boundaries, auxiliary scalar problems): the profiles from
// which its distributed vectors and matrices are made and the two lists of put/get
// profiles through which they exchange interface values. All four start null; either
// put/get list may stay null (one domain, or no shared unknowns). The profiles are
// shared by the parts that merge them (the global potentials hold the mesh set's), so
// each is released when its last holder goes.
class VX_SystemPotentials {
 public:
  VX_SystemPotentials() = default;
  virtual ~VX_SystemPotentials() = default;
  VX_SystemPotentials(const VX_SystemPotentials&) = delete;
  VX_SystemPotentials& operator=(const VX_SystemPotentials&) = delete;

  VX_DomainVectorProfile* DomainVectorProfile() const { return domainVectorProfile.get(); }
  VX_DomainSymmetricMatrixProfile* DomainMatrixProfile() const { return domainMatrixProfile.get(); }
  VX_VectorPutGetProfiles* VectorPutGetProfiles() const { return vectorPutGetProfiles.get(); }
  VX_MatrixPutGetProfiles* MatrixPutGetProfiles() const { return matrixPutGetProfiles.get(); }

  std::shared_ptr<VX_DomainVectorProfile> domainVectorProfile;
  std::shared_ptr<VX_DomainSymmetricMatrixProfile> domainMatrixProfile;
  std::shared_ptr<VX_VectorPutGetProfiles> vectorPutGetProfiles;
  std::shared_ptr<VX_MatrixPutGetProfiles> matrixPutGetProfiles;
};
