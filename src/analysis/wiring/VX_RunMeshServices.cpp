/*
 * Carries the mesh library's calls up to free functions of the analysis, boundary, element, source
 * and mesh code. The object keeps no state besides its reference to the run's settings; what a
 * call does not bring with it comes from those settings or from the global run_boundaries. Both
 * are read at the moment of the call, so a value changed between two calls reaches the second one.
 * The methods test no argument and enforce no order among themselves: results and side effects are
 * those of the function called.
 */
#include "analysis/wiring/VX_RunMeshServices.h"

#include "analysis/VX_AnalysisMesh.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SourceCards.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "element/VX_CurvedSolidCheck.h"
#include "element/VX_ModifiedMetricVolumes.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/gen/VX_Mesh2Dto3DTranslater.h"
#include "source/motion/VX_DeformedMesh.h"

// The reference points into the run's settings, so it stays valid as long as they do and shows
// later changes to analysisType without a new call.
const VX_AnalysisType& VX_RunMeshServices::AnalysisType() const { return settings.analysisType; }

VX_MeshMaterialList* VX_RunMeshServices::SolidMaterials() {
  return analysis_mesh::solid_materials();
}
VX_MeshMaterialList* VX_RunMeshServices::FaceMaterials() { return analysis_mesh::face_materials(); }
bool VX_RunMeshServices::SolidIsConductor(int p) { return analysis_mesh::solid_is_conductor(p); }
bool VX_RunMeshServices::SolidHasPermittivity(int p) {
  return analysis_mesh::solid_has_permittivity(p);
}
bool VX_RunMeshServices::FaceIsConductor(int p) { return analysis_mesh::face_is_conductor(p); }
bool VX_RunMeshServices::FaceIsThinConductor(int p) {
  return analysis_mesh::face_is_thin_conductor(p);
}
bool VX_RunMeshServices::FaceIsGap(int p) { return analysis_mesh::face_is_gap(p); }
// The int comes straight from solid_potential_kind, so callers must read it with the codes of that
// function.
int VX_RunMeshServices::SolidPotential(int p) { return analysis_mesh::solid_potential_kind(p); }
bool VX_RunMeshServices::SolidConductiveFlag(int p) {
  return analysis_mesh::solid_conductive_flag(p);
}
bool VX_RunMeshServices::SolidIsLinear(int p) { return analysis_mesh::solid_is_linear(p); }
bool VX_RunMeshServices::SolidIsMagnetic(int p) { return analysis_mesh::solid_is_magnetic(p); }
void VX_RunMeshServices::PrintMaterialTable(FILE* output) {
  analysis_mesh::print_material_table(output);
}
void VX_RunMeshServices::PublishControlVolumes(int count, VX_ControlSolidElement* records) {
  publish_control_volumes(count, records);
}
void VX_RunMeshServices::AddImpedanceFaceUnknowns(const VX_ImpedanceBoundary& boundary,
                                                  VX_MeshPotentials& potentials) {
  add_impedance_face_unknowns(boundary, potentials);
}
// The boundaries are no parameter of the interface: run_boundaries.get() fetches the pointer that
// the run holds at this call. Replacing the object in run_boundaries therefore needs no change
// here. ConnectFarBoundaryUnknowns and SetUpInterMeshBoundary fetch it the same way.
void VX_RunMeshServices::AddFarBoundaryUnknowns(VX_Mesh& mesh, VX_MeshPotentials& potentials) {
  add_far_boundary_unknowns(run_boundaries.get(), mesh, potentials);
}
void VX_RunMeshServices::TieCutSurfaces(VX_Mesh& mesh, VX_MeshPotentials& potentials) {
  tie_field_source_cut_surfaces(mesh, potentials);
}
void VX_RunMeshServices::ConnectFarBoundaryUnknowns(VX_Mesh& mesh, VX_MeshPotentials& potentials,
                                                    VX_PotentialConnection& connection) {
  connect_far_boundary_unknowns(run_boundaries.get(), mesh, potentials, connection);
}
// The boundary pointer is handed on untested here and in ReadInterMeshBoundary, so the called
// function decides what a null one means.
void VX_RunMeshServices::WriteInterMeshBoundary(VX_InterMeshBoundary* boundary,
                                                VX_BinaryFile* file) {
  write_inter_mesh_boundary(boundary, file);
}
void VX_RunMeshServices::ReadInterMeshBoundary(VX_InterMeshBoundary* boundary,
                                               VX_BinaryFile* file) {
  read_inter_mesh_boundary(boundary, file);
}

// The header calls the third parameter settings; here it is meshSettings because a parameter named
// settings would hide the member, and settings.geometry would then be looked up in VX_MeshSettings
// instead of the run's settings. TranslateDeformedNodes renames its parameter for the same reason.
// The origin is passed by address and comes from a reference, so the translator gets a non-null
// pointer.
VX_MeshFilePlaces VX_RunMeshServices::TranslateMesh(const char* twoDimensionalName,
                                                    const char* threeDimensionalName,
                                                    VX_MeshSettings& meshSettings,
                                                    const VX_ConvertedMeshOrigin& origin) {
  return translate_2d_mesh_file(twoDimensionalName, threeDimensionalName, meshSettings, settings.geometry,
                         settings.postFileOut.wide, &origin);
}
void VX_RunMeshServices::GenerateBoxMesh(VX_Mesh* mesh) { analysis_mesh::generate_box_mesh(mesh); }

void VX_RunMeshServices::ReleaseBoxDivision() { analysis_mesh::release_box_division(); }
// The tree search receives the whole settings, where the other steps get just the element or
// geometry part. It may therefore depend on further cards.
void VX_RunMeshServices::IdentifyTreeEdges(VX_Mesh& mesh) {
  analysis_mesh::identify_tree_edges(&mesh, settings);
}
void VX_RunMeshServices::CheckCurvedSolids(VX_Mesh& mesh) { check_curved_solid_jacobians(mesh); }
void VX_RunMeshServices::StoreMetricVolumes(VX_Mesh& mesh) {
  store_modified_metric_volumes(mesh, settings.element, settings.geometry);
}
void VX_RunMeshServices::CreateFarBoundaries(VX_MeshSet& set) {
  create_far_boundaries(&set, settings.element, settings.geometry);
}
// Works on set.OwnMesh() alone, unlike the neighbouring steps, which receive the whole set.
void VX_RunMeshServices::FindPlaneFacetsOnCuts(VX_MeshSet& set) {
  find_plane_facets_on_cuts(set.OwnMesh(), settings.geometry);
}
void VX_RunMeshServices::SetUpInterMeshBoundary(VX_MeshSet& set) {
  set_up_inter_mesh_boundary(&set, run_boundaries.get(), settings.geometry);
}
void VX_RunMeshServices::ExchangeInterfaceMarks(VX_MeshSet& set) { exchange_interface_marks(&set); }
void VX_RunMeshServices::ShareFixedInterfaceItems(VX_MeshSet& set) {
  share_fixed_interface_items(&set);
}
void VX_RunMeshServices::ShareConductorNodeMarks(VX_MeshSet& set) {
  share_conductor_node_marks(&set);
}
void VX_RunMeshServices::SetUpPeriodicBoundaries(VX_MeshSet& set) {
  set_up_periodic_boundaries(&set, settings.geometry);
}
void VX_RunMeshServices::CreateSlidingExtrusions(VX_MeshSet& set) {
  create_sliding_extrusions(&set, settings.geometry);
}
void VX_RunMeshServices::SetUpSlidingBoundaries(VX_MeshSet& set) {
  set_up_sliding_boundaries(&set, settings.geometry);
}
void VX_RunMeshServices::FlagFixedLines(VX_Mesh& mesh) {
  flag_fixed_lines(&mesh, settings.geometry);
}
void VX_RunMeshServices::TranslateDeformedNodes(VX_MeshSettings& meshSettings,
                                                const VX_ConvertedMeshOrigin& origin) {
  translate_2d_deformed_nodes(meshSettings, settings.geometry, settings.postFileOut.wide, &origin);
}
void VX_RunMeshServices::WriteDeformMesh(VX_MeshSet& set) {
  write_deform_mesh(&set, settings.geometry);
}

// The first two takers need the geometry settings as well as the mesh; the impedance and
// far-boundary takers work from the mesh alone.
void VX_RunMeshServices::TakeBn0Facets(VX_Mesh& mesh) { take_bn0_facets(mesh, settings.geometry); }
void VX_RunMeshServices::TakeHt0Facets(VX_Mesh& mesh) { take_ht0_facets(mesh, settings.geometry); }
void VX_RunMeshServices::TakeImpedanceFacets(VX_Mesh& mesh) { collect_impedance_facets(mesh); }
void VX_RunMeshServices::TakeFarBoundaryFacets(VX_Mesh& mesh) { take_far_boundary_facets(mesh); }
