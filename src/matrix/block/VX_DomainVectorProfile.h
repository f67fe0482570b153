#pragma once

#include <memory>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "matrix/block/VX_BlockVectorProfile.h"

// Profile of a distributed vector: one block vector profile per domain, of which only
// this process's domain (its rank) is held. The profile owns the block vector profile
// it holds. Header-only, so that the vector layer can use it without linking the
// domain layer, which builds these profiles.
class VX_DomainVectorProfile : public VX_VectorProfile {
 public:
  // numDomains entries, none held yet.
  explicit VX_DomainVectorProfile(int numDomains)
      : domains(static_cast<size_t>(numDomains > 0 ? numDomains : 0)) {}
  // The number of domains and a copy of this process's block vector profile.
  VX_DomainVectorProfile(const VX_DomainVectorProfile& other)
      : VX_VectorProfile(other), domains(other.domains.size()) {
    if (const VX_BlockVectorProfile* own = other.OwnProfile()) {
      SetOwnProfile(new VX_BlockVectorProfile(*own));
    }
  }
  VX_DomainVectorProfile& operator=(const VX_DomainVectorProfile&) = delete;
  ~VX_DomainVectorProfile() override = default;

  // Merges prof's block vector profile of this process into this one's (a copy of it
  // when this profile holds none). prof must be a domain vector profile.
  VX_VectorProfile* AddProfile(const VX_VectorProfile& prof) override {
    if (&prof == this) return this;
    const auto* other = dynamic_cast<const VX_DomainVectorProfile*>(&prof);
    VX_CHECK(other);
    const VX_BlockVectorProfile* theirs = other->OwnProfile();
    if (!theirs) return this;
    if (VX_BlockVectorProfile* own = OwnProfile()) {
      own->AddProfile(*theirs);
    } else {
      SetOwnProfile(new VX_BlockVectorProfile(*theirs));
    }
    return this;
  }
  VX_VectorProfile* Clone() const override { return new VX_DomainVectorProfile(*this); }
  // The length of a distributed vector is a sum over the processes, which a profile
  // cannot form.
  int GetDimension() const override { VX_UNSUPPORTED(); }
  int NumEntries() const override { VX_UNSUPPORTED(); }

  int NumDomains() const { return static_cast<int>(domains.size()); }
  // The block vector profile of domain d, or null when it is not held here.
  VX_BlockVectorProfile* GetDomainProfile(int d) const { return domains[static_cast<size_t>(d)].get(); }
  // This process's block vector profile, or null (also when its rank has no domain).
  VX_BlockVectorProfile* OwnProfile() const {
    return process_rank >= 0 && process_rank < NumDomains() ? GetDomainProfile(process_rank) : nullptr;
  }
  // Takes over this process's block vector profile, deleting the one held before.
  void SetOwnProfile(VX_BlockVectorProfile* profile) {
    VX_CHECK(process_rank >= 0 && process_rank < NumDomains());
    domains[static_cast<size_t>(process_rank)].reset(profile);
  }

 private:
  std::vector<std::unique_ptr<VX_BlockVectorProfile>> domains;
};
