#include "analysis/wiring/VX_RunWiring.h"

#include "analysis/VX_AnalysisBoundaries.h"
#include "analysis/VX_AnalysisDomain.h"
#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_AnalysisPotentials.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_AnalysisSliding.h"
#include "analysis/VX_HeatAveraging.h"
#include "analysis/VX_MaterialCards.h"
#include "analysis/VX_PendingServices.h"
#include "analysis/VX_PostCalculationSetup.h"
#include "analysis/VX_PostFileSetup.h"
#include "analysis/VX_RegularMeshes.h"
#include "analysis/VX_SourceCards.h"
#include "analysis/VX_TimeSteps.h"
#include "basic/VX_Error.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "domain/VX_GlobalPotentials.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_RunFiles.h"
#include "mesh/gen/VX_Geometry.h"
#include "parser/VX_EquationParser.h"
#include "post/VX_BIntegration.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_ForceRegions.h"
#include "postfile/mesh/VX_MeshWriter.h"
#include "postfile/mesh/VX_PostGeometry.h"
#include "postfile/mesh/VX_PostMeshParts.h"
#include "postfile/results/VX_PotentialOutput.h"
#include "postfile/results/VX_ResultWriter.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_NodePotentials.h"
#include "prop/VX_ElementTemperatures.h"
#include "prop/VX_MagneticProperty.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Regularization.h"
#include "source/motion/VX_DynamicMotion.h"
#include "source/motion/VX_Motion.h"
#include "source/regional/VX_MAGNET.h"

namespace {

// The single hooks of the lower layers: the stop path, the materials, the domains of the
// mesh-set potentials and the result writers; the meshes that the post geometry joins.
void install_hooks() {
  close_input_and_check_files = &close_input_and_check;
  magnetization_at = &magnets_at;
  coil_flux_density_at_point = &B_at_a_point;
  make_mesh_set_put_get_profiles = &connect_mesh_set_domains_with_periodic;
  mesh_motion_rotation = &motion_rotation_of_mesh;
  new_infinite_facet_integrand = &new_point_infinite_integrand;

  post_mesh_parts.setFarBoundaryOutputOption = &set_far_boundary_output_option;
  post_mesh_parts.writeFarBoundaryMesh = &write_far_boundary_mesh;
  post_mesh_parts.writeCoilMeshes = &write_coil_meshes;
  post_mesh_parts.writeCoilDisplacements = &write_coil_displacements;
  coil_field_access = run_coil_field_access();
  write_regularization_facets =
      static_cast<void (*)(FILE*, VX_MeshSet*)>(&write_potential_interface_facets);
}

}  // namespace

void install_run_wiring() {
  install_hooks();
}
