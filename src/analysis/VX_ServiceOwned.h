#pragma once

#include <memory>

class VX_AnalysisServices;
class VX_DomainSymmetricMatrixProfile;
class VX_FieldSources;
class VX_GlobalPotentials;
class VX_MeshSet;
class VX_PostCalculation;
class VX_PropertiesSet;
template <typename T>
class VX_DomainVectors;

// Releases what the analysis and its services make through the release of its kind
// among the services that made it (delete_...), so that a fake's objects go back to the
// fake. services are borrowed; an owner without them must stay empty.
struct VX_ServiceRelease {
  VX_AnalysisServices* services = nullptr;

  void operator()(VX_MeshSet* meshSet) const;
  void operator()(VX_PropertiesSet* properties) const;
  void operator()(VX_FieldSources* sources) const;
  void operator()(VX_GlobalPotentials* potentials) const;
  void operator()(VX_DomainSymmetricMatrixProfile* profile) const;
  void operator()(VX_DomainVectors<double>* vectors) const;
  void operator()(VX_PostCalculation* post) const;
};

// The owner of an object released through its service.
template <typename T>
using VX_ServiceOwned = std::unique_ptr<T, VX_ServiceRelease>;
