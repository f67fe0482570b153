/*
 * Turns the run's settings into a post calculation and carries it through the step loop. The path
 * is: fill the thin-conductor list if the outputs need it, copy the switches into a
 * VX_PostSettings, construct the calculation, attach the coil source potentials, then bind vectors
 * and calculate once per step. Besides the settings it draws on run-wide state: material_block,
 * current_properties and current_analysis. The card readers at the end work earlier in the run,
 * since two of them may clear switches that run_post_settings copies.
 */
#include "analysis/VX_PostCalculationSetup.h"

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "analysis/VX_SourceCards.h"
#include "analysis/stress/VX_StressAnalysis.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "io/VX_CardInput.h"
#include "io/VX_PostFileOut.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "post/VX_CurrentFluxes.h"
#include "post/VX_FluxLoops.h"
#include "post/VX_ForceRegions.h"
#include "prop/VX_PropertiesSet.h"
#include "prop/VX_ThinConductor.h"

bool thin_conductor_list_needed(const VX_AnalysisType& type, const VX_AnalysisSettings& settings,
                                const PostFileOut& file) {
  const PostOutputOptions& P = settings.output;
  // Switches for the post file count only when a file kind is chosen, while the print switches
  // count on their own. With post_data_file 0, heat 1 and q_heat 0, heat is false and asks for no
  // list.
  const bool files = file.post_data_file != 0;
  const bool current = files && P.current != 0;
  const bool heat = P.q_heat != 0 || (files && P.heat != 0);
  const bool force = P.calc_force_j_b != 0 || P.calc_force_nodal != 0 ||
                     (files && (P.force_j_b != 0 || P.force_nodal != 0));
  return material_block.thinConductorElements && (type.ac || type.transient) &&
         (current || heat || force);
}

VX_PostSettings run_post_settings(const VX_Settings& settings) {
  const VX_AnalysisSettings& run = settings.analysis;
  const PostOutputOptions& P = run.output;
  const VX_AnalysisType& type = settings.analysisType;
  VX_PostSettings s;
  s.postDataFile = settings.postFileOut.post_data_file;
  s.current = P.current;
  s.magnetic = P.magnetic;
  // The cards' sign is kept apart from the magnitude and joined again here: force_j_b 2 with the
  // negative flag set is passed on as -2.
  s.forceJB = P.force_j_b_negative ? -P.force_j_b : P.force_j_b;
  s.forceNodal = P.force_nodal_negative ? -P.force_nodal : P.force_nodal;
  s.disp = P.disp;
  s.heat = P.heat;
  s.magnetization = P.magnetization;
  s.electric = P.electric;
  s.coilForce = P.coil_force;
  s.printA = P.print_a;
  s.printV = P.print_v;
  s.bIntegration = P.b_integration;
  s.bIntegrationPrecision = P.b_integration_option;
  s.printHeat = P.q_heat;
  s.magFlux = run.analysis.mag_flux;
  s.curFlux = P.cur_flux;
  s.printForceJB = P.calc_force_j_b;
  s.printForceNodal = P.calc_force_nodal;
  s.magneticEnergy = P.calc_magnetic_energy;
  s.anyMotion = type.anyMotion;
  s.staticKind = type.staticKind;
  s.tempDepend = type.tempDepend;
  s.acOption2 = type.acOption2;
  s.impedanceBoundary = material_block.impedanceSurfaces;
  // Null unless the run is AC. Like meshConversion and geometry below, this points into settings
  // instead of copying, so settings must outlive whatever uses the result.
  s.acFrequency = type.ac ? &run.ac : nullptr;
  s.steadyCurrent = type.steadyCurrent;
  s.phiOption = run.analysis.phi_option;
  s.matPoints = run.analysis.mat_points;
  s.nodalForceOption = run.analysis.nodal_force_option;
  s.axis2d = settings.mesh.geometryKind == 2;
  s.sliding = type.displacement2 != 0;
  s.meshConversion = &settings.meshConversion;
  // Without a current analysis or a stress analysis the callback stays empty. Otherwise it holds a
  // raw pointer, so the stress analysis must still exist when it is called.
  if (VX_StressAnalysis* stress =
          current_analysis ? current_analysis->stressAnalysis.get() : nullptr) {
    s.stressUnknowns = [stress](VX_MeshSet* set) {
      stress->meshSet = set;
      stress->CreatePotentials();
    };
  }
  s.fluxDensity.reducedEverywhere = run.analysis.reduced_everywhere_option != 0;
  s.sources = current_analysis ? current_analysis->fieldSources.get() : nullptr;
  s.geometry = &settings.geometry;
  return s;
}

std::unique_ptr<VX_PostCalculation> new_post_calculation(VX_MeshSet* meshSet,
                                                         VX_MeshSetPotentials* potentials,
                                                         const VX_Settings& settings) {
  // The need test comes first because it also establishes that thinConductorElements is not null
  // before the list is dereferenced.
  if (thin_conductor_list_needed(settings.analysisType, settings.analysis, settings.postFileOut) &&
      meshSet && current_properties) {
    set_thin_conductor_elements(*material_block.thinConductorElements, *meshSet,
                                *current_properties->faces);
  }
  const VX_CoilFieldAccess* coils =
      current_analysis ? current_analysis->Services().coilFields : nullptr;
  std::unique_ptr<VX_PostCalculation> post(
      new VX_PostCalculation(meshSet, potentials, run_post_settings(settings), settings.potential,
                             settings.analysisType, settings.postFileOut, coils));
  // The interface-layer elements take the coils' source potentials off their edge values.
  post->field.field.sources = run_coil_source_potentials();
  return post;
}

void calculate_post_step(VX_PostCalculation* post, int step, double time,
                         VX_DomainVectors<double>* solution, VX_DomainVectors<double>* derivative) {
  VX_CHECK(post);
  // The vectors are bound before Calculate so that the step is evaluated on its own solution and
  // not on the one bound for the step before.
  post->field.SetVectors(solution, derivative);
  post->Calculate(step, time);
}

void delete_post_calculation(VX_PostCalculation* post) { delete post; }

void read_flux_loop_cards(VX_TextFile* input, VX_AnalysisSettings& settings) {
  read_flux_loops(input);
  // If the reader leaves no loops behind, the output is switched off here. This must happen before
  // run_post_settings copies mag_flux, or the post calculation would still be asked for fluxes
  // without loops.
  if (!flux_loops) settings.analysis.mag_flux = 0;
}

void read_current_surface_cards(VX_TextFile* input, VX_AnalysisSettings& settings) {
  read_current_surfaces(input);
  if (!current_surfaces) settings.output.cur_flux = 0;
}

void read_force_region_cards(VX_TextFile* input) {
  if (input_ends_before(input, "nodal-force region cards", "no force regions")) return;
  read_nodal_force_regions(input);
}
