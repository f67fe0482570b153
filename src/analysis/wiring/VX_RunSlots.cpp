#include <cstdio>

#include "analysis/wiring/VX_RunWiring.h"
#include "basic/VX_Error.h"
#include "boundary/infinite/VX_InfiniteElement.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_MeshRunContext.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "post/VX_CoilFluxDensity.h"
#include "postfile/mesh/VX_PostMeshParts.h"
#include "postfile/results/VX_ResultWriter.h"
#include "prop/VX_MagneticProperty.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Regularization.h"

#define VX_SLOT(table, slot) \
  VX_RunSlot { #table, #slot, (table).slot != nullptr }
#define VX_HOOK(hook) \
  VX_RunSlot { #hook, "", (hook) != nullptr }

std::vector<VX_RunSlot> run_slots() {
  return {
      // mesh/VX_MeshRunContext.h
      VX_SLOT(mesh_run_context, solidIsConductor),
      VX_SLOT(mesh_run_context, solidHasPermittivity),
      VX_SLOT(mesh_run_context, faceIsConductor),
      VX_SLOT(mesh_run_context, faceIsThinConductor),
      VX_SLOT(mesh_run_context, faceIsGap),
      VX_SLOT(mesh_run_context, solidPotential),
      VX_SLOT(mesh_run_context, solidConductiveFlag),
      VX_SLOT(mesh_run_context, solidIsLinear),
      VX_SLOT(mesh_run_context, solidIsMagnetic),
      VX_SLOT(mesh_run_context, printMaterialTable),
      VX_SLOT(mesh_run_context, publishControlVolumes),
      VX_SLOT(mesh_run_context, addImpedanceFaceUnknowns),
      VX_SLOT(mesh_run_context, addFarBoundaryUnknowns),
      VX_SLOT(mesh_run_context, connectFarBoundaryUnknowns),
      VX_SLOT(mesh_run_context, writeInterMeshBoundary),
      VX_SLOT(mesh_run_context, readInterMeshBoundary),
      // mesh/VX_DomainMeshLoading.h
      VX_SLOT(mesh_input, translateMesh),
      VX_SLOT(mesh_input, generateBoxMesh),
      // mesh/VX_MeshSetPreprocessing.h
      VX_SLOT(mesh_preprocessing, releaseBoxDivision),
      VX_SLOT(mesh_preprocessing, identifyTreeEdges),
      VX_SLOT(mesh_preprocessing, createFarBoundaries),
      VX_SLOT(mesh_preprocessing, setUpInterMeshBoundary),
      VX_SLOT(mesh_preprocessing, exchangeInterfaceMarks),
      VX_SLOT(mesh_preprocessing, shareFixedInterfaceItems),
      VX_SLOT(mesh_preprocessing, setUpPeriodicBoundaries),
      VX_SLOT(mesh_preprocessing, createSlidingExtrusions),
      VX_SLOT(mesh_preprocessing, setUpSlidingBoundaries),
      VX_SLOT(mesh_preprocessing, flagFixedLines),
      VX_SLOT(mesh_preprocessing, translateDeformedNodes),
      VX_SLOT(mesh_preprocessing, writeDeformMesh),
      // mesh/VX_SurfaceFacets.h
      VX_SLOT(boundary_facet_takers, bn0Planes),
      VX_SLOT(boundary_facet_takers, ht0Planes),
      VX_SLOT(boundary_facet_takers, impedanceFacets),
      VX_SLOT(boundary_facet_takers, farBoundary),
      // postfile/VX_PostMeshParts.h
      VX_SLOT(post_mesh_parts, setFarBoundaryOutputOption),
      VX_SLOT(post_mesh_parts, writeFarBoundaryMesh),
      VX_SLOT(post_mesh_parts, writeCoilMeshes),
      VX_SLOT(post_mesh_parts, writeCoilDisplacements),
      // Hooks that stand alone: basic/VX_Error.h, prop/VX_MagneticProperty.h,
      // domain/VX_MeshSetPotentials.h, postfile/VX_ResultWriter.h
      VX_HOOK(close_input_and_check_files),
      VX_HOOK(magnetization_at),
      VX_HOOK(coil_flux_density_at_point),
      VX_HOOK(make_mesh_set_put_get_profiles),
      VX_HOOK(mesh_motion_rotation),
      VX_HOOK(coil_field_access),
      VX_HOOK(new_infinite_facet_integrand),
      // source/coil/VX_COIL_Regularization.h
      VX_HOOK(write_regularization_facets),
  };
}

std::vector<std::string> empty_run_slots() {
  std::vector<std::string> empty;
  for (const VX_RunSlot& s : run_slots()) {
    if (s.filled) continue;
    empty.push_back(*s.slot ? std::string(s.table) + "." + s.slot : std::string(s.table));
  }
  return empty;
}

void check_run_wiring() {
  const std::vector<std::string> empty = empty_run_slots();
  if (empty.empty()) return;
  std::string message;
  for (const std::string& name : empty) {
    message += "**** The run's wiring leaves " + name + " empty. ****\n";
  }
  char last[96];
  std::snprintf(last, sizeof last, "**** The run's wiring has %zu empty slot%s. Job stops. ****\n",
                empty.size(), empty.size() == 1 ? "" : "s");
  stop_run(3, StopLog::errors_and_check, message + last);
}
