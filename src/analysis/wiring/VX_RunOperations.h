#pragma once

#include <memory>

#include "analysis/VX_RunServices.h"

struct VX_AnalysisType;

// The run's implementations of the interfaces that lower layers declare for what they
// need from above: the magnets' magnetisation (prop), the exchange objects of the mesh
// set (domain), the facet integration of the infinite elements (boundary), the facets
// of the coil regularisation file (source) and the coils as the flux-density results
// reach them (post). The run owns one for its whole life.
class VX_RunOperations {
 public:
  // type: the run's analysis kind (borrowed: the run outlives its operations).
  explicit VX_RunOperations(const VX_AnalysisType& type);
  ~VX_RunOperations();
  VX_RunOperations(const VX_RunOperations&) = delete;
  VX_RunOperations& operator=(const VX_RunOperations&) = delete;

  // Points the members of the services at these implementations.
  void Fill(VX_RunServices& services) const;

 private:
  std::unique_ptr<VX_Magnetization> magnetization;
  std::unique_ptr<VX_DomainExchanges> domainExchanges;
  std::unique_ptr<VX_InfiniteIntegrands> infiniteIntegrands;
  std::unique_ptr<VX_RegularizationFacets> regularizationFacets;
  std::unique_ptr<VX_CoilFieldAccess> coilFields;
};
