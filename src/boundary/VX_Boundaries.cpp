#include "boundary/VX_Boundaries.h"

#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "boundary/VX_BoundaryCards.h"
#include "mesh/VX_Mesh.h"
#include "mesh/VX_MeshSet.h"
#include "mesh/VX_MeshSetPreprocessing.h"
#include "mesh/VX_SurfaceFacets.h"

std::unique_ptr<VX_Boundaries> run_boundaries;

namespace {

// A run may have no far boundary; its outer facets then stop the set-up as facets that
// no boundary takes.
void create_far_boundaries(VX_MeshSet* meshSet) {
  if (run_boundaries->condition) run_boundaries->CreateFarBoundaries(meshSet);
}
void flag_fixed_lines(VX_Mesh* mesh) {
  if (A_fixed_lines) A_fixed_lines->FlagFixedEdges(mesh);
}
void take_bn0_facets(VX_Mesh& mesh) { run_boundaries->bn0Planes->FlagPlaneFacets(&mesh); }
void take_ht0_facets(VX_Mesh& mesh) { run_boundaries->ht0Planes->FlagPlaneFacets(&mesh); }
void take_far_boundary_facets(VX_Mesh& mesh) {
  if (run_boundaries->FarBoundary(mesh.meshNumber)) run_boundaries->TakeFarBoundaryFacets(&mesh);
}

}  // namespace

void install_boundaries(std::unique_ptr<VX_Boundaries> boundaries) {
  potential_boundary_conditions = nullptr;
  run_boundaries = std::move(boundaries);
  potential_boundary_conditions = run_boundaries.get();
  const bool installed = run_boundaries != nullptr;
  mesh_preprocessing.createFarBoundaries = installed ? &create_far_boundaries : nullptr;
  mesh_preprocessing.flagFixedLines = installed ? &flag_fixed_lines : nullptr;
  mesh_preprocessing.fixedLines = installed && A_fixed_lines != nullptr;
  boundary_facet_takers.bn0Planes = installed ? &take_bn0_facets : nullptr;
  boundary_facet_takers.ht0Planes = installed ? &take_ht0_facets : nullptr;
  boundary_facet_takers.farBoundary = installed ? &take_far_boundary_facets : nullptr;
}

void release_boundaries() { install_boundaries(nullptr); }

VX_Boundaries::VX_Boundaries()
    : ht0Planes(std::make_unique<VX_Ht0Surfaces>()),
      bn0Planes(std::make_unique<VX_Bn0Surfaces>()) {}

VX_Boundaries::~VX_Boundaries() = default;

void VX_Boundaries::CreateFarBoundaries(VX_MeshSet* meshSet_) {
  VX_CHECK(condition != nullptr);
  meshSet = meshSet_;
  farBoundaryCount = meshSet->DomainCount();
  farBoundaries =
      std::make_unique<std::unique_ptr<VX_FarBoundary>[]>(static_cast<size_t>(farBoundaryCount));
  for (int i = 0; i < farBoundaryCount; ++i) {
    farBoundaries[static_cast<size_t>(i)] = condition->NewFarBoundary(meshSet->Mesh(i));
  }
}

VX_FarBoundary* VX_Boundaries::FarBoundary(int i) const {
  if (!farBoundaries || i < 0 || i >= farBoundaryCount) return nullptr;
  return farBoundaries[static_cast<size_t>(i)].get();
}

void VX_Boundaries::TakePlaneFacets(VX_Mesh* mesh) {
  bn0Planes->FlagPlaneFacets(mesh);
  ht0Planes->FlagPlaneFacets(mesh);
}

void VX_Boundaries::TakeFarBoundaryFacets(VX_Mesh* mesh) {
  VX_FarBoundary* far = FarBoundary(mesh->meshNumber);
  VX_CHECK(far != nullptr && far->mesh == mesh);
  far->TakeBoundaryFacets();
}

void VX_Boundaries::FixBoundaryPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials,
                                          int withPlanes) {
  VX_FarBoundary* far = FarBoundary(mesh->meshNumber);
  VX_CHECK(far != nullptr);
  far->FixPotentials(potentials);
  if (withPlanes) bn0Planes->FixPlaneUnknowns(potentials, mesh);
}

VX_PeriodicItemLists& VX_Boundaries::PeriodicLists(int) { VX_UNSUPPORTED(); }

void VX_Boundaries::Write(VX_BinaryFile* file) const {
  if (VX_FarBoundary* far = FarBoundary(process_rank)) far->Write(file);
}

void VX_Boundaries::Read(VX_BinaryFile* file) {
  if (VX_FarBoundary* far = FarBoundary(process_rank)) far->Read(file);
}
