/*
 * Turns the output switches of a run into open files and calculators once, then runs them for each
 * output step. The constructor decides which files and force or heat objects exist. Calculate
 * tests those same flags and pointers, so a result that was not set up there is skipped. Results
 * reach their files through global run-file slots; for the single-file types nine of these slots
 * are pointed at one shared file until the destructor puts the old pointers back. Within a step
 * the order matters: time, temperatures and mesh position come first, then the fields and forces,
 * then the history row that reads them.
 */
#include "postfile/VX_PostCalculation.h"

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "post/VX_BIntegration.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_CoilForces.h"
#include "post/VX_CurrentFluxes.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_EnergyInRegions.h"
#include "post/VX_FluxLoops.h"
#include "post/VX_NodalForce.h"
#include "post/VX_NodePotential.h"
#include "postfile/results/VX_CurrentResult.h"
#include "postfile/results/VX_ForceResult.h"
#include "postfile/results/VX_History.h"
#include "postfile/results/VX_MagneticResult.h"
#include "postfile/results/VX_PotentialOutput.h"
#include "postfile/types/VX_MIRVO_PostFileType.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_ElementTemperatures.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_Motion.h"

namespace {

// The per-quantity slots, in the order of their names "current", "magnetic",
// "magnetization", "force_J_B", "force", "disp", "surface_current", "heat", "electric".
VX_TextFile** quantity_slot(int k) {
  // The table holds the addresses of the global slots, not their values, so a caller can redirect
  // a slot by assigning through the result. k must be 0 to 8; there is no range check.
  VX_TextFile** slots[9] = {&ffile_current,         &ffile_magnetic, &ffile_magnetization,
                            &ffile_force_J_B,       &ffile_force,    &ffile_disp,
                            &ffile_surface_current, &ffile_heat,     &ffile_electric};
  return slots[k];
}

// For these two types the nine quantity slots share one file, so code that opens, heads or closes
// a quantity file has to ask this first.
bool single_file_type(int postDataFile) { return postDataFile == 6 || postDataFile == 8; }

// Opens a per-quantity file of the run (nothing for the single-file types, whose file
// is open already).
void open_quantity_file(VX_TextFile* file, const PostFileOut& card) {
  VX_CHECK(file);
  open_post_file(file, card);
}

// Closes a per-quantity file and clears its slot.
void close_quantity_file(VX_TextFile** slot, const PostFileOut& card) {
  *slot = static_cast<VX_TextFile*>(close_post_file(*slot, card));
}

// The own mesh's unknowns in a real solution as the face field reads them (phasors
// without an imaginary part).
class RealSolutionValues : public VX_ComplexItemValues {
 public:
  // Copies the entry, which holds pointers, so the potentials and the block behind it must outlive
  // this object. An empty entry is allowed as long as no value is read.
  explicit RealSolutionValues(const VX_PotentialField::Entry& own) : own(own) {}
  // Read only when a facet is evaluated.
  std::complex<double> EdgeValue(int edge) const override {
    return potential_value(own.potentials->EdgePotential(edge), *own.block);
  }
  std::complex<double> NodeValue(int node) const override {
    return potential_value(own.potentials->NodePotential(node), *own.block);
  }

 private:
  VX_PotentialField::Entry own;
};

// The 104 stars match the width of the step line printed between two such rows, as long as the
// step number fits its five columns.
void star_line(FILE* out) {
  for (int k = 0; k < 104; ++k) std::fputc('*', out);
  std::fputc('\n', out);
}

}  // namespace

// `field` is declared before `settings` and is therefore initialised first, which is why it takes
// its flux-density options from the parameter settings_ and not from the member.
VX_PostCalculation::VX_PostCalculation(VX_MeshSet* meshSet_, VX_MeshSetPotentials* potentials,
                                       const VX_PostSettings& settings_,
                                       const VX_PotentialSettings& potential,
                                       const VX_AnalysisType& analysisType,
                                       const PostFileOut& postFile_,
                                       const VX_CoilFieldAccess* coils)
    : field(meshSet_, potentials, settings_.fluxDensity, potential, analysisType, coils),
      settings(settings_),
      postFile(postFile_),
      meshSet(meshSet_) {
  // Runs before any result file is opened, so a refused job stops without having started its
  // output. It needs `field` and `settings`, which are both initialised by now.
  Refuse();
  read_history();
  // Hands over the address of stepTime, not its value: Calculate only has to store the new time
  // for the TIME term to follow.
  bind_history_terms(&stepTime, "TIME");
  if (settings.curFlux && current_surfaces) set_current_surfaces(*meshSet);
  // The file is opened for read option 2 alone. With other options fluxOpen stays false and
  // Calculate passes a null stream, so the loops can still go to the printed output.
  if (settings.magFlux && flux_loops && flux_loops->readOption == 2 && ffile_flux) {
    ffile_flux->Open("w");
    fluxOpen = true;
  }
  if (settings.bIntegration != 0 && B_integration_points) {
    // Points that come from a mesh also get the file "B_integ"; other points leave bFile null and
    // their B is passed on for printing alone.
    if (B_integration_points->meshInput == 1) {
      VX_CHECK(settings.meshConversion != nullptr);
      read_B_integration_mesh(meshSet->Settings(), *settings.meshConversion);
      bFile = std::make_unique<VX_TextFile>("B_integ");
      FILE* stream = bFile->Open("w");
      if (settings.postDataFile != 6 && post_file_type) post_file_type->WriteHeader(stream);
    }
    // Three components per point, so 10 points take 30 doubles. The count is widened before the
    // multiplication to keep the product out of int range.
    bValues.Allocate(3 * static_cast<size_t>(B_integration_points->count));
  }
  // Has to stand before the quantity files are opened below: from here on their slots already lead
  // to the shared file, and the old pointers are kept for the destructor.
  if (single_file_type(settings.postDataFile)) {
    VX_CHECK(post_file_type);
    delete ffile_post;
    ffile_post = new VX_TextFile(settings.postDataFile == 6 ? "post.mvo" : "post.hwascii");
    FILE* stream = ffile_post->Open("w");
    if (settings.postDataFile == 8) post_file_type->WriteSingleFileHeader(stream);
    // The cast gives null for other post file types, which then go without the coil-force flag.
    if (auto* mirvo = dynamic_cast<VX_MIRVO_PostFileType*>(post_file_type.get())) {
      mirvo->coilForce = settings.coilForce != 0;
    }
    // After this loop nine slots alias one object. Closing or deleting it through a single slot
    // would leave the other eight dangling, so the destructor closes it once through ffile_post.
    for (int k = 0; k < 9; ++k) {
      replacedSlots[k] = *quantity_slot(k);
      *quantity_slot(k) = ffile_post;
    }
  }
  // Displacements need motion as well as the switch; a run without motion opens no file even when
  // the switch is set.
  if (settings.anyMotion != 0 && FileSwitch(settings.disp)) {
    open_quantity_file(ffile_disp, postFile);
    dispOpen = true;
  }
  if (FileSwitch(settings.magnetic)) {
    open_quantity_file(ffile_magnetic, postFile);
    magneticOpen = true;
  }
  if (FileSwitch(settings.electric)) {
    open_quantity_file(ffile_electric, postFile);
    electricOpen = true;
  }
  if (FileSwitch(settings.current)) {
    open_quantity_file(ffile_current, postFile);
    currentOpen = true;
    // The surface current has no switch of its own: it follows the current file when a material
    // has a surface impedance.
    if (settings.impedanceBoundary) {
      open_quantity_file(ffile_surface_current, postFile);
      surfaceCurrentOpen = true;
    }
    if (settings.steadyCurrent != 0 && settings.phiOption != 0) {
      if (FILE* check = ffile_check ? ffile_check->Stream() : nullptr) {
        std::fputs(
            "**** Warning: the node potential V of a steady-current analysis is not "
            "available: CURR is written without its V column. ****\n",
            check);
        // Flushed at once so that the warning is in the file even if the job stops in a later
        // step.
        std::fflush(check);
      }
    }
  }
  if (FileSwitch(settings.heat)) {
    open_quantity_file(ffile_heat, postFile);
    heatOpen = true;
  }
  if (FileSwitch(settings.magnetization)) {
    open_quantity_file(ffile_magnetization, postFile);
    magnetizationOpen = true;
  }
  if (CoilForces()) {
    // Sized once from the coil divisions of the sources, three components each; Calculate refills
    // the same array every step.
    coilForces.Allocate(3 * static_cast<size_t>(count_COIL_division_points(*settings.sources)));
    delete ffile_coil_force;
    ffile_coil_force = new VX_TextFile("COIL_force");
    FILE* stream = ffile_coil_force->Open("w");
    VX_CHECK(post_file_type);
    if (settings.postDataFile != 6) post_file_type->WriteHeader(stream);
  }
  if (FileSwitch(settings.forceNodal)) {
    open_quantity_file(ffile_force, postFile);
    forceOpen = true;
  }
  // Printing alone is enough to need the forces, so the object can exist while forceOpen is false.
  if (settings.printForceNodal != 0 || FileSwitch(settings.forceNodal)) {
    VX_NodalForceOptions options;
    options.option = settings.nodalForceOption;
    options.atPoints = settings.matPoints != 0;
    // The sign of the switch is an option and its size is the value handed to the writer: -2 sets
    // perNode here, and Calculate passes 2 to the output routine.
    options.perNode = settings.forceNodal < 0;
    options.print = settings.printForceNodal != 0;
    options.axis2d = settings.axis2d;
    options.thinShares = settings.staticKind == 0;
    options.sliding = settings.sliding;
    options.sources = settings.sources;
    VX_CHECK(settings.geometry != nullptr);
    nodalForce = std::make_unique<VX_NodalForce>(field, options, *settings.geometry);
    // The history terms are bound to storage inside nodalForce. The object must live as long as
    // rows are written, and force_to_region must not be resized after this point.
    bind_history_terms(nodalForce->total, "FORCT");
    bind_history_terms(nodalForce->force_to_region.data(), "FORC");
  }
  // The stress hook is called inside the nodal-force branch of Calculate, so without that object
  // it would never run; the user is told in both files.
  if (settings.stressUnknowns && !nodalForce) {
    const char* note =
        "**** The stress analysis forms no stress result: its loads are the nodal forces, which "
        "neither FORCE_NODAL switch asks for. ****\n";
    if (check_stream) std::fputs(note, check_stream);
    if (FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr) {
      std::fputs(note, output);
    }
  }
  if (FileSwitch(settings.forceJB)) {
    open_quantity_file(ffile_force_J_B, postFile);
    forceJBOpen = true;
  }
  if (JxBWanted()) {
    VX_JxBForceOptions options;
    options.print = settings.printForceJB != 0;
    // Same sign convention as for the nodal forces: a negative switch selects the per-node form,
    // and its absolute value goes to the writer.
    options.perNode = settings.forceJB < 0;
    options.nodeOut = postFile.node_out != 0;
    options.thin = settings.staticKind == 0;
    options.axis2d = settings.axis2d;
    options.sources = settings.sources;
    VX_CHECK(settings.geometry != nullptr);
    jxbForce = std::make_unique<VX_JxBForce>(field, options, *settings.geometry);
  }
  // The angular frequency is 0 outside AC runs.
  if (HeatWanted()) heat = std::make_unique<VX_Heat>(field, settings.AcAngularFrequency(), settings.sources);
}

// Closes by the flags the constructor set, not by the switches, so a file that was never opened is
// left alone. For the single-file types the quantity slots are skipped, because they all name the
// shared file.
VX_PostCalculation::~VX_PostCalculation() {
  if (fluxOpen) ffile_flux->Close();
  const bool single = single_file_type(settings.postDataFile);
  if (magneticOpen) {
    free_external_B_sources();
    if (!single) close_quantity_file(&ffile_magnetic, postFile);
  }
  if (!single) {
    if (currentOpen) close_quantity_file(&ffile_current, postFile);
    if (surfaceCurrentOpen) close_quantity_file(&ffile_surface_current, postFile);
    if (heatOpen) close_quantity_file(&ffile_heat, postFile);
    if (magnetizationOpen) close_quantity_file(&ffile_magnetization, postFile);
    if (forceOpen) close_quantity_file(&ffile_force, postFile);
    if (forceJBOpen) close_quantity_file(&ffile_force_J_B, postFile);
    if (dispOpen) close_quantity_file(&ffile_disp, postFile);
    if (electricOpen) close_quantity_file(&ffile_electric, postFile);
  }
  if (bFile) bFile->Close();
  // "COIL_force" is not among the nine redirected slots, so it is closed here for every post file
  // type.
  if (CoilForces() && ffile_coil_force) {
    ffile_coil_force->Close();
    delete ffile_coil_force;
    ffile_coil_force = nullptr;
  }
  if (single) {
    if (ffile_post) ffile_post->Close();
    delete ffile_post;
    ffile_post = nullptr;
    // Restores the pointers saved by the constructor; without this the global slots would still
    // point at the file deleted just above.
    for (int k = 0; k < 9; ++k) *quantity_slot(k) = replacedSlots[k];
  }
}

void VX_PostCalculation::Refuse() const {
  if (!settings.CurrentDensityWanted()) return;
  // A null reason means the heat and current density can be formed. Otherwise the text itself
  // becomes the stop message.
  if (const char* reason = heat_refusal(field)) stop_run(1, StopLog::errors_and_check, reason);
}

// Makes two independent checks. averagedHeat triggers the first one even when no heat or current
// switch is set, and the second covers coil forces as well as the B integration.
void refuse_unformable_results(const VX_PostSettings& settings, bool averagedHeat) {
  if ((settings.CurrentDensityWanted() || averagedHeat) && settings.fluxDensity.reducedEverywhere) {
    stop_run(1, StopLog::errors_and_check,
             "**** Joule heat and current density cannot be computed with POTENTIAL 4, which "
             "subtracts the source potential everywhere. Job stops. ****\n");
  }
  if (settings.bIntegration != 0 || settings.CoilForces()) {
    refuse_magnetic_B_integration_materials(settings.sources);
  }
}

// Expects the step's solution to be bound in `field` already. Printed results get a null stream
// when there is no print file, and the calculations go on regardless.
void VX_PostCalculation::Calculate(int step, double time) {
  stepTime = time;
  if (settings.tempDepend) interpolate_temperature(time);
  if (settings.anyMotion) {
    // The order is fixed: the motions are brought to this time, the mesh is deformed from them,
    // and then the deformed solids are checked before any result uses the geometry.
    update_motions(time);
    interpolate_deformed_mesh();
    check_deformed_solids(step);
  }
  if (FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr) {
    star_line(output);
    std::fprintf(output,
                 "*                            Step No. %5d    Time %18.10e sec                  "
                 "           *\n",
                 step, time);
    star_line(output);
    std::fputc('\n', output);
    std::fflush(output);
    if (settings.sources) settings.sources->Print(output);
    if (settings.printA) print_A_on_edges(output, *meshSet, field);
    if (settings.printV && settings.staticKind == 0) print_V_at_nodes(output, *meshSet, field);
  }
  if (settings.magFlux && flux_loops) {
    print_flux_loops(ffile_print_out ? ffile_print_out->Stream() : nullptr,
                     fluxOpen ? ffile_flux->Stream() : nullptr, field, time, postFile.wide);
  }
  if (settings.curFlux && current_surfaces) {
    // The currents the step was solved for: its eddy part from the scheme's rate.
    field.UseStepRate(true);
    print_current_fluxes(ffile_print_out ? ffile_print_out->Stream() : nullptr, field,
                         settings.sources);
    // Switched back right after the fluxes, since the setting belongs to `field` and would
    // otherwise carry over into all later results of the step.
    field.UseStepRate(false);
  }
  FILE* output = ffile_print_out ? ffile_print_out->Stream() : nullptr;
  const bool bPrint = settings.bIntegration != 0 && B_integration_points;
  // One preparation serves both the B table and the coil forces, so it runs if either is wanted.
  if (bPrint || CoilForces()) {
    prepare_B_at_points(field, settings.sources, meshSet->Settings().geometryKind);
  }
  if (bPrint) {
    // The array lives through all steps; clearing it keeps values of the previous step out of this
    // one.
    std::fill(bValues.get(), bValues.get() + bValues.size(), 0.0);
    B_integration(bValues.get(), meshSet, output, settings.bIntegrationPrecision);
    if (bFile) write_B_integ_file(bFile->Stream(), step, time, bValues.get());
  }
  FILE* single =
      single_file_type(settings.postDataFile) && ffile_post ? ffile_post->Stream() : nullptr;
  // Opens the step in the shared file before the first result block. EndStep closes it after the
  // last one, so new blocks for that file belong between the two calls.
  if (single) post_file_type->BeginStep(single, step, time);
  if (dispOpen)
    output_disp_file(ffile_disp->Stream(), step, time, *meshSet, postFile, field.analysisType,
                     settings.sources);
  // The BMAG result and the energies read the step's edge values once between them.
  VX_OwnEdgeValues ownEdgeValues(field);
  if (magneticOpen) {
    VX_CHECK(settings.geometry != nullptr);
    output_magnetic_file(field, ownEdgeValues, ffile_magnetic->Stream(), step, time, meshSet,
                         settings.magnetic, *settings.geometry, postFile);
  }
  if (electricOpen) output_electric_file(field, ffile_electric->Stream(), step, time, postFile);
  if (currentOpen) {
    output_current_file(field, settings.sources, ffile_current->Stream(), step, time, postFile);
    if (surfaceCurrentOpen) WriteSurfaceCurrent(step, time);
  }
  // Calculated once per step, then used by both the table and the file. Heat() keeps returning
  // this result until the next step.
  if (heat) {
    heat->Calculate();
    heat->PrintTable(ffile_print_out ? ffile_print_out->Stream() : nullptr);
    if (heatOpen) output_heat_file(*heat, ffile_heat->Stream(), step, time, *meshSet, postFile);
  }
  if (magnetizationOpen) {
    output_magnetization_file(field, ffile_magnetization->Stream(), step, time,
                              settings.magnetization, postFile);
  }
  if (jxbForce) {
    jxbForce->Calculate();
    if (forceJBOpen) {
      output_force_J_B_file(*jxbForce, ffile_force_J_B->Stream(), step, time,
                            settings.forceJB < 0 ? -settings.forceJB : settings.forceJB, postFile);
    }
  }
  if (nodalForce) {
    // Comes before the stress hook and the file output, which both depend on the forces of this
    // step.
    nodalForce->force_symmerry();
    if (settings.stressUnknowns) settings.stressUnknowns(meshSet);
    if (forceOpen) {
      output_force_file(*nodalForce, ffile_force->Stream(), step, time,
                        settings.forceNodal < 0 ? -settings.forceNodal : settings.forceNodal,
                        postFile);
    }
  }
  if (CoilForces()) {
    calculatet_COIL_forces(coilForces.get(), *settings.sources, &field, meshSet, output,
                           ffile_check ? ffile_check->Stream() : nullptr);
    write_COIL_element_forces(coilForces.get(), ffile_coil_force->Stream(), step, time,
                              *settings.sources, meshSet);
  }
  // Placed after the nodal forces because the row reads the bound force terms from their storage;
  // written earlier, it would show the forces of the previous step beside the new time.
  write_history();
  if (single) post_file_type->EndStep(single);
  if (settings.magneticEnergy) {
    std::vector<double> energy, coEnergy;
    calculate_energy_in_regions(field, ownEdgeValues, settings.matPoints != 0, &energy,
                                &coEnergy);
    print_energy_in_regions(ffile_print_out ? ffile_print_out->Stream() : nullptr, energy,
                            coEnergy);
  }
}

// Picks where the face values come from: phase samples for AC runs, this process's own real
// solution otherwise, or an empty entry when the process has none.
void VX_PostCalculation::WriteSurfaceCurrent(int step, double time) {
  FILE* stream = ffile_surface_current->Stream();
  // An AC sample reads its own phase of the phasors from the bound value and derivative,
  // as every other result of the sample does.
  if (settings.AcAngularFrequency() > 0.0) {
    output_surface_current_file(field, VX_PhaseSolutionValues(field, settings.AcAngularFrequency()),
                                stream, step, time, postFile);
    return;
  }
  const VX_Mesh* mesh = meshSet->OwnMesh();
  const VX_PotentialField::Accessor& solution = field.field.accessors[0];
  // Entries are indexed by process rank: with 3 entries, ranks 0 to 2 have one and rank 3 does
  // not. Such a process still makes the output call, as all processes must make the same calls,
  // and passes null pointers that are not read unless a facet is evaluated.
  if (!mesh || process_rank >= static_cast<int>(solution.entries.size())) {
    output_surface_current_file(field, RealSolutionValues(VX_PotentialField::Entry{}), stream, step,
                                time, postFile);
    return;
  }
  const VX_PotentialField::Entry& own = solution.entries[static_cast<size_t>(process_rank)];
  VX_CHECK(own.potentials && own.block);
  output_surface_current_file(field, RealSolutionValues(own), stream, step, time, postFile);
}
