#include "analysis/VX_AnalysisMesh.h"

#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "mesh/VX_DomainMeshLoading.h"
#include "mesh/VX_MeshSet.h"

void set_mesh_input() {
  mesh_input.inputMeshFile = input_mesh_file;
  const int kind = analysis_services.model_geometry_kind();
  mesh_input.geometryKind = kind > 0 ? kind : 0;
}

int mesh_element_count(int meshNumber) {
  set_mesh_input();
  VX_Mesh mesh(meshNumber);
  mesh.ReadMeshFiles();
  return mesh.solids->Count() + mesh.facets->Count();
}

VX_MeshSet* new_mesh_set(int meshes) {
  set_mesh_input();
  return new VX_MeshSet(meshes);
}

void delete_mesh_set(VX_MeshSet* meshSet) { delete meshSet; }

void delete_boundary_facet_arrays(VX_MeshSet* meshSet) { meshSet->DeleteBoundaryFacetArrays(); }
