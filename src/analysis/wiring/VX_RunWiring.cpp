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
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "domain/VX_GlobalPotentials.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshRunContext.h"
#include "mesh/gen/VX_Geometry.h"
#include "mesh/gen/VX_Mesh2Dto3DTranslater.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"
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
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_DynamicMotion.h"
#include "source/motion/VX_Motion.h"
#include "source/regional/VX_MAGNET.h"

namespace {

// The run as the mesh library sees it: the material questions, the mesh loading, the
// pre-processing steps and the takers of the surface facets.
void install_mesh_slots() {
  VX_MeshRunContext& run = mesh_run_context;
  run.solidIsConductor = &analysis_mesh::solid_is_conductor;
  run.solidHasPermittivity = &analysis_mesh::solid_has_permittivity;
  run.faceIsConductor = &analysis_mesh::face_is_conductor;
  run.faceIsThinConductor = &analysis_mesh::face_is_thin_conductor;
  run.faceIsGap = &analysis_mesh::face_is_gap;
  run.solidPotential = &analysis_mesh::solid_potential_kind;
  run.solidConductiveFlag = &analysis_mesh::solid_conductive_flag;
  run.solidIsLinear = &analysis_mesh::solid_is_linear;
  run.solidIsMagnetic = &analysis_mesh::solid_is_magnetic;
  run.printMaterialTable = &analysis_mesh::print_material_table;
  run.publishControlVolumes = &::publish_control_volumes;
  run.addImpedanceFaceUnknowns = &add_impedance_face_unknowns;
  run.addFarBoundaryUnknowns = &add_far_boundary_unknowns;
  run.connectFarBoundaryUnknowns = &connect_far_boundary_unknowns;
  run.writeInterMeshBoundary = &write_inter_mesh_boundary;
  run.readInterMeshBoundary = &read_inter_mesh_boundary;

  mesh_input.translateMesh = &translate_2d_mesh_file;
  mesh_input.generateBoxMesh = &analysis_mesh::generate_box_mesh;

  VX_MeshPreprocessing& pre = mesh_preprocessing;
  pre.releaseBoxDivision = &analysis_mesh::release_box_division;
  pre.identifyTreeEdges = &analysis_mesh::identify_tree_edges;
  pre.createFarBoundaries = &create_far_boundaries;
  pre.setUpInterMeshBoundary = &set_up_inter_mesh_boundary;
  pre.exchangeInterfaceMarks = &exchange_interface_marks;
  pre.shareFixedInterfaceItems = &share_fixed_interface_items;
  pre.setUpPeriodicBoundaries = &set_up_periodic_boundaries;
  pre.createSlidingExtrusions = &create_sliding_extrusions;
  pre.setUpSlidingBoundaries = &set_up_sliding_boundaries;
  pre.flagFixedLines = &flag_fixed_lines;
  pre.translateDeformedNodes = &translate_2d_deformed_nodes;
  pre.writeDeformMesh = &::write_deform_mesh;

  VX_BoundaryFacetTakers& takers = boundary_facet_takers;
  takers.bn0Planes = &take_bn0_facets;
  takers.ht0Planes = &take_ht0_facets;
  takers.impedanceFacets = &collect_impedance_facets;
  takers.farBoundary = &take_far_boundary_facets;
}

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
  install_mesh_slots();
  install_hooks();
}
