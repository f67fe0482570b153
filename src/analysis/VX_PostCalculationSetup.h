#pragma once

#include <memory>

#include "domain/VX_DomainVectors.h"
#include "postfile/VX_PostCalculation.h"

// The post calculation of the run as the step drivers make, run and release it.

struct PostFileOut;
struct VX_AnalysisSettings;
struct VX_AnalysisType;
struct VX_Settings;

// Whether the post calculation needs the thin-conductor list: the model has thin
// conductors, the run is an AC or transient one (by type) and it writes or prints
// currents, heat or forces (by the output switches of settings). new_post_calculation
// then fills the list from the mesh set.
bool thin_conductor_list_needed(const VX_AnalysisType& type, const VX_AnalysisSettings& settings,
                                const PostFileOut& file);

// The settings of the run's post calculation from the post cards and the formulation
// card (in settings), the analysis-type record, the GEOMETRY kind and the current
// analysis's field sources.
VX_PostSettings run_post_settings(const VX_Settings& settings);

// The post calculation on the mesh set and its potentials with the run's settings.
// Refuses the analyses it cannot serve (see VX_PostCalculation) before the step loop.
std::unique_ptr<VX_PostCalculation> new_post_calculation(VX_MeshSet* meshSet,
                                                         VX_MeshSetPotentials* potentials,
                                                         const VX_Settings& settings);
// Binds the step's solution and its time derivative (null in static runs) and runs the
// step's post calculation.
void calculate_post_step(VX_PostCalculation* post, int step, double time,
                         VX_DomainVectors<double>* solution, VX_DomainVectors<double>* derivative);
// Null is accepted.
void delete_post_calculation(VX_PostCalculation* post);
// The flux-loop and current-surface cards; NO_LOOPS 0 switches MAG_FLUX of settings
// off and NO_SURFACES 0 switches CUR_FLUX off.
void read_flux_loop_cards(VX_TextFile* input, VX_AnalysisSettings& settings);
void read_current_surface_cards(VX_TextFile* input, VX_AnalysisSettings& settings);
// The NO_FORCE_REGIONS cards (read when print FORCE_NODAL is 2); an input that ends
// before them skips them with a note in "check".
void read_force_region_cards(VX_TextFile* input);
