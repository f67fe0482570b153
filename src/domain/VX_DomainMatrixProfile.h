#pragma once

#include <memory>
#include <vector>

#include "matrix/block/VX_BlockMatrixProfile.h"

class VX_BinaryFile;
class VX_TextFile;
class VX_VectorPutGetProfiles;

// The sparsity structure of the distributed matrix: one block matrix profile per
// domain, of which only this process's domain (its rank) is held. The object owns the
// profiles it holds.
class VX_DomainMatrixProfile {
 public:
  explicit VX_DomainMatrixProfile(int numDomains = 0);
  virtual ~VX_DomainMatrixProfile() = default;
  VX_DomainMatrixProfile(const VX_DomainMatrixProfile&) = delete;
  VX_DomainMatrixProfile& operator=(const VX_DomainMatrixProfile&) = delete;

  int NumDomains() const { return numDomains; }
  // The profile of domain d, or null when it is not held here.
  VX_MatrixProfile* GetDomainProfile(int d) const { return blockProfiles[static_cast<size_t>(d)].get(); }
  // True when this process's rank is one of the domains.
  bool HasOwnDomain() const;

  // "\n VX_DomainMatrixProfile numDomains = N", then each held profile after
  // "  Domain d". Flushed.
  virtual void Print(VX_TextFile* file) const;

 protected:
  // Takes over the profile of this process's domain, deleting the one held before.
  void SetOwn(VX_MatrixProfile* profile);
  // A table of n empty entries.
  void Reset(int n);

  int numDomains = 0;
  std::vector<std::unique_ptr<VX_MatrixProfile>> blockProfiles;
};

// The domain profile of the distributed symmetric matrix: its entries are block
// symmetric matrix profiles. Its binary record heads the run file "system_matrices":
// int32 domain count, then, when this process's rank is below it, int32 1 and the own
// block profile's record (or int32 0 without one). Each process writes its own file.
class VX_DomainSymmetricMatrixProfile : public VX_DomainMatrixProfile {
 public:
  using VX_DomainMatrixProfile::VX_DomainMatrixProfile;

  // The own block profile, or null.
  VX_BlockSymmetricMatrixProfile* OwnProfile() const;
  // Takes over the own block profile.
  void SetOwnProfile(VX_BlockSymmetricMatrixProfile* profile) { SetOwn(profile); }

  void Write(VX_BinaryFile& file) const;
  // Fills this object from a record. An object that already has a table accepts only
  // a record of its domain count; a record that is not possible for this process
  // (no domain, a bad flag) stops the job with a message naming the file.
  void Read(VX_BinaryFile& file);
  // Moves past a record written by this process's domain for this profile: the domain
  // count and the presence of the own block profile must agree with this object, or
  // the job stops with a message naming the file. The object is not changed.
  void Skip(VX_BinaryFile& file);

  // Completes the own block (rowBlockNo, columnBlockNo) with every coupling among
  // shared unknowns that a neighbour's block holds, so that both sides of an interface
  // store the same couplings. Pairwise exchanges over N / 2 stages of a ring
  // (stage_partners), each stage in both directions; the index lists are
  // those of the vector put/get profile of rowBlockNo (none: the profiles are still
  // exchanged, nothing is merged). Collective: every process calls it together.
  void Build(int rowBlockNo, int columnBlockNo, const VX_VectorPutGetProfiles* vectorProfiles);

  // The statistics table: one line per stored block of the own profile, then the
  // total of the stored values summed over all processes. Collective (all-gather):
  // every process calls it at the same point.
  void PrintStatistics(VX_TextFile* file, const char* title) const;
};
