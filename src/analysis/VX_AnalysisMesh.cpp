/*
 * Connects the mesh library to the run's global state: its property set, box division, model
 * geometry, current analysis and boundaries. Two stateless adapters show the solid and face
 * property lists as mesh material lists, and small query functions answer questions about one
 * material by its list index. The remaining functions check the services they need, gather
 * settings and globals, and pass them on to mesh code. A mesh set is first created, then either
 * pre-processed or filled from a file, and finally written, reported or deleted.
 */
#include "analysis/VX_AnalysisMesh.h"

#include <memory>

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_HoledBoundaryCheck.h"
#include "analysis/VX_PeriodicSourceCheck.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_AnalysisType.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/cards/VX_FixedLines.h"
#include "boundary/cards/VX_PlaneSurfaces.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "mesh/gen/VX_Division.h"
#include "mesh/gen/VX_Geometry.h"
#include "mesh/gen/VX_Mesh2Dto3DTranslater.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "mesh/topo/VX_TreeIdentification.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

namespace {

// Checks both lists even when the caller wants one, so the adapters and lookups below dereference
// without tests of their own. The global is looked up again at each call, so the static adapters
// follow a property set that is replaced later.
VX_PropertiesSet& properties() {
  VX_CHECK(current_properties != nullptr && current_properties->solids && current_properties->faces);
  return *current_properties;
}

// The run's solid materials as the mesh code sees them.
class SolidMaterialList final : public VX_MeshMaterialList {
 public:
  int Count() const override { return properties().solids->Count(); }
  int Id(int index) const override { return (*properties().solids)[index]->id; }
  // Sets nothing but the id; the other fields keep what the constructor gives them. Moving the
  // pointer passes ownership to the list.
  void AppendDefault(int id) override {
    auto material = std::make_unique<VX_MagneticSolidProperty>();
    material->id = id;
    properties().solids->Add(std::move(material));
  }
  void ShrinkToFit() override {
    VX_SolidProperties& list = *properties().solids;
    list.SetCapacity(list.Count());
  }
};

// The run's face materials as the mesh code sees them.
class FaceMaterialList final : public VX_MeshMaterialList {
 public:
  int Count() const override { return properties().faces->Count(); }
  int Id(int index) const override { return (*properties().faces)[index]->id; }
  void AppendDefault(int id) override {
    VX_FaceProperties& list = *properties().faces;
    auto material = std::make_unique<VX_FaceProperty>();
    material->id = id;
    // release() gives up ownership here, so from this call on the list alone holds the material.
    list.Append(material.release());
    // The two bounds are tested independently because one id can move both, as the first id of a
    // list may. With bounds 3 and 7, id 9 leaves smallestId at 3 and raises largestId to 9.
    if (id < list.smallestId) list.smallestId = id;
    if (id > list.largestId) list.largestId = id;
  }
  void ShrinkToFit() override {
    VX_FaceProperties& list = *properties().faces;
    list.SetCapacity(list.Count());
  }
};

// The adapters hold no data, so one static object of each serves the whole process and the
// pointers handed out below stay valid throughout.
SolidMaterialList solid_material_list;
FaceMaterialList face_material_list;

// Takes a position in the list, not a material id; the index is checked before the access.
const VX_MagneticSolidProperty& solid(int property) {
  VX_SolidProperties& list = *properties().solids;
  VX_CHECK_INDEX(property, list.Count());
  return *list[property];
}
const VX_FaceProperty& face(int property) {
  VX_FaceProperties& list = *properties().faces;
  VX_CHECK_INDEX(property, list.Count());
  return *list[property];
}

}  // namespace

namespace analysis_mesh {

// Tests whether a conductivity is present, not its value. solid_conductive_flag reads a separate
// bit, and nothing here ties the two answers together.
bool solid_is_conductor(int p) { return solid(p).conductivity != nullptr; }
bool solid_has_permittivity(int p) { return solid(p).permittivity != nullptr; }
bool solid_conductive_flag(int p) { return (solid(p).solidFlags & conductive_flag) != 0; }
// A solid without a model answers false here and in solid_is_magnetic, so false from this function
// alone does not mean that the material is nonlinear.
bool solid_is_linear(int p) { return solid(p).model && solid(p).model->IsLinear(); }
bool solid_is_magnetic(int p) { return solid(p).model && solid(p).model->IsMagnetic(); }
int solid_potential_kind(int p) { return solid(p).Potential(); }
bool face_is_conductor(int p) { return face(p).IsConductor(); }
bool face_is_thin_conductor(int p) { return face(p).IsThinConductor(); }
bool face_is_gap(int p) { return face(p).IsGap(); }
void print_material_table(FILE* output) {
  // Tests the pointers itself instead of calling properties(), whose check does not hold before
  // the materials are read.
  if (current_properties && current_properties->solids) current_properties->solids->PrintTable(output);
}

VX_MeshMaterialList* solid_materials() {
  // Asks for both lists although one is wanted, since the adapter's members go through
  // properties(), which checks both.
  const bool materials =
      current_properties && current_properties->solids && current_properties->faces;
  return materials ? &solid_material_list : nullptr;
}

VX_MeshMaterialList* face_materials() {
  const bool materials =
      current_properties && current_properties->solids && current_properties->faces;
  return materials ? &face_material_list : nullptr;
}

void release_box_division() {
  delete box_division;
  // Cleared so that a repeated release deletes null, which does nothing, and generate_box_mesh
  // sees that no division is left.
  box_division = nullptr;
}

void generate_box_mesh(VX_Mesh* mesh) {
  if (!box_division) return;
  // The division serves a single call: after the release a second call returns at the test above
  // and leaves its mesh untouched.
  box_division->GenerateWholeBox(*mesh);
  release_box_division();
}

void identify_tree_edges(VX_Mesh* mesh, const VX_Settings& settings) {
  identify_tree(*mesh, settings.analysis.analysis.tree_gauge,
                settings.boundary.far_boundary_condition);
}

}  // namespace analysis_mesh

void read_model_2d_to_3d_layers() {
  // The layer table must already exist, as the cards are read into it and not into a new one.
  VX_CHECK(model_geometry != nullptr && model_geometry->layers != nullptr);
  read_2d_to_3d_layers(model_geometry->layers.get(), ffile_2D_to_3D);
}

int mesh_element_count(int meshNumber, const VX_RunServices& run) {
  VX_CHECK(run.meshInput != nullptr && run.settings != nullptr);
  VX_Mesh mesh(meshNumber, run.meshRun);
  read_mesh_files(mesh, *run.meshInput, run.settings->mesh, run.settings->meshConversion,
                  run.settings->deformedMesh);
  return mesh.solids->Count() + mesh.facets->Count();
}

std::unique_ptr<VX_MeshSet> new_mesh_set(int meshes, const VX_RunServices& run) {
  VX_CHECK(run.meshRun != nullptr && run.settings != nullptr);
  return std::make_unique<VX_MeshSet>(meshes, run.meshRun, &run.settings->mesh);
}

void delete_mesh_set(VX_MeshSet* meshSet) { delete meshSet; }

void delete_boundary_facet_arrays(VX_MeshSet* meshSet) { meshSet->DeleteBoundaryFacetArrays(); }

void run_mesh_set_pre_processing(VX_MeshSet* meshSet, const VX_RunServices& run) {
  VX_CHECK(meshSet != nullptr && run.meshSteps && run.meshInput && run.facetTakers && run.settings);
  VX_MeshPreprocessingInput input;
  const VX_DeformationInput& deformation = run.settings->deformedMesh;
  // Without a deformed mesh the id is -1, whatever the settings record holds.
  input.controlVolumeId = deformation.exists ? deformation.controlVolumeId : -1;
  input.meshConversion = &run.settings->meshConversion;
  input.deformedMesh = &deformation;
  // The division, sources and periodic conditions are passed as borrowed raw pointers; their
  // owners stay the globals and the analysis.
  input.boxDivision = box_division;
  input.sourceFaces = current_analysis ? current_analysis->fieldSources.get() : nullptr;
  VX_PeriodicConditions* periodic =
      run_boundaries ? run_boundaries->periodicConditions.get() : nullptr;
  input.periodicList = periodic;
  // The count is 0 whenever the list is null, so a loop over it never touches the pointer.
  input.periodicCount = periodic ? periodic->Count() : 0;
  // The A = 0 lines of the cards, with the z axis that an antiperiodic rotation adds.
  input.fixedLines = run_boundaries && A_fixed_lines != nullptr;
  VX_CHECK(run.settings != nullptr);
  mesh_set_pre_processing(*meshSet, run.settings->mesh,
                          {*run.meshSteps, *run.meshInput, *run.facetTakers}, input,
                          run.settings->geometry);
  const VX_FieldSources* sources =
      current_analysis ? current_analysis->fieldSources.get() : nullptr;
  // Both refusals judge the mesh set as the pre-processing leaves it, so they cannot move ahead of
  // that call.
  refuse_coils_that_break_periodic_conditions(*meshSet, sources, run.settings->geometry);
  refuse_magnetic_model_with_holed_fixed_boundary(*meshSet, sources, run.settings->geometry);
}

void write_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file) { meshSet->Write(file); }

void read_mesh_set(VX_MeshSet* meshSet, VX_BinaryFile* file, const VX_RunServices& run) {
  // A run that takes its meshes from an earlier run's file skipped the pre-processing,
  // which makes the inter-mesh boundary (whose pairs the file holds) and the far
  // boundaries (read with the boundaries' section after this) and sums the gap elements
  // over the domains (the file holds each domain's own).
  VX_CHECK(run.settings != nullptr);
  const bool fromEarlierRun = !run.settings->analysis.analysis.pre_processing;
  // Must precede Read, which takes the pairs from the file. A single domain skips this, and a
  // boundary that already exists is kept.
  if (fromEarlierRun && meshSet->DomainCount() > 1 && !meshSet->interMeshBoundary) {
    create_inter_mesh_boundary_for_reading(meshSet, run_boundaries.get());
  }
  meshSet->Read(file);
  if (fromEarlierRun) {
    VX_CHECK(run.meshSteps != nullptr);
    // Works on the meshes just read, so it has to follow Read.
    run.meshSteps->CreateFarBoundaries(*meshSet);
    meshSet->SumGapElements();
  }
}

void print_mesh_report(VX_MeshSet* meshSet) {
  VX_CHECK(ffile_print_out != nullptr && ffile_print_out->Stream() != nullptr);
  meshSet->PrintReport(ffile_print_out->Stream());
}
