#include "analysis/wiring/VX_RunOperations.h"

#include "analysis/VX_RunServices.h"
#include "analysis/VX_SourceCards.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "domain/VX_MeshSetPotentials.h"
#include "post/VX_CoilFluxDensity.h"
#include "postfile/mesh/VX_PostGeometry.h"
#include "prop/VX_MagneticProperty.h"
#include "source/coil/VX_COIL_Regularization.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/regional/VX_MAGNET.h"

namespace {

// The magnets of the field sources that installed their magnetisation. A magnet's load
// is formed once on the mesh as read, so in an element that a deformation moved rigidly
// the magnetisation turns with the element.
class RunMagnetization : public VX_Magnetization {
 public:
  bool At(const VX_ElementPoint& point, double* M) const override {
    return magnets_at(point, M, moved_solid);
  }
};

// The inter-mesh boundary of the mesh set, then the run's periodic conditions.
class RunDomainExchanges : public VX_DomainExchanges {
 public:
  void MakePutGetProfiles(VX_MeshSet* meshSet, VX_MeshSetPotentials* potentials) const override {
    connect_mesh_set_domains_with_periodic(meshSet, potentials);
  }
};

// The point integration of the infinite elements.
class RunInfiniteIntegrands : public VX_InfiniteIntegrands {
 public:
  std::unique_ptr<VX_InfiniteFacetIntegrand> New(
      const VX_InfiniteElementBase& boundary) const override {
    return new_point_infinite_integrand(boundary);
  }
};

// The potential-interface facets through the run's post-file type.
class RunRegularizationFacets : public VX_RegularizationFacets {
 public:
  void Write(FILE* stream, VX_MeshSet* meshSet) const override {
    write_potential_interface_facets(stream, meshSet);
  }
};

}  // namespace

VX_RunOperations::VX_RunOperations(const VX_AnalysisType& type)
    : magnetization(std::make_unique<RunMagnetization>()),
      domainExchanges(std::make_unique<RunDomainExchanges>()),
      infiniteIntegrands(std::make_unique<RunInfiniteIntegrands>()),
      regularizationFacets(std::make_unique<RunRegularizationFacets>()),
      coilFields(new_run_coil_field_access(type)) {}

VX_RunOperations::~VX_RunOperations() = default;

void VX_RunOperations::Fill(VX_RunServices& services) const {
  services.magnetization = magnetization.get();
  services.domainExchanges = domainExchanges.get();
  services.infiniteIntegrands = infiniteIntegrands.get();
  services.regularizationFacets = regularizationFacets.get();
  services.coilFields = coilFields.get();
}
