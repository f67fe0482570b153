#pragma once

class VX_DomainVectorProfile;
class VX_DomainSymmetricMatrixProfile;
class VX_VectorPutGetProfiles;
class VX_MatrixPutGetProfiles;

// The common shape of every part of a distributed linear system (the mesh set's
// unknowns, those of the field sources and of the sliding boundaries, and auxiliary
// scalar problems): the profiles from which its distributed vectors and matrices are
// made and the two lists of put/get profiles through which they exchange interface
// values. All four start null; either put/get list may stay null (one domain, or no
// shared unknowns). The kinds that derive from it own the profiles; this base releases
// nothing.
class VX_SystemPotentials {
 public:
  VX_SystemPotentials() = default;
  virtual ~VX_SystemPotentials() = default;
  VX_SystemPotentials(const VX_SystemPotentials&) = delete;
  VX_SystemPotentials& operator=(const VX_SystemPotentials&) = delete;

  VX_DomainVectorProfile* DomainVectorProfile() const { return vectorProfile; }
  VX_DomainSymmetricMatrixProfile* DomainMatrixProfile() const { return matrixProfile; }
  VX_VectorPutGetProfiles* VectorPutGetProfiles() const { return vectorPutGetProfiles; }
  VX_MatrixPutGetProfiles* MatrixPutGetProfiles() const { return matrixPutGetProfiles; }

 protected:
  VX_DomainVectorProfile* vectorProfile = nullptr;
  VX_DomainSymmetricMatrixProfile* matrixProfile = nullptr;
  VX_VectorPutGetProfiles* vectorPutGetProfiles = nullptr;
  VX_MatrixPutGetProfiles* matrixPutGetProfiles = nullptr;
};
