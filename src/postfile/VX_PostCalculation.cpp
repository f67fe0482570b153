#include "postfile/VX_PostCalculation.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CoilFluxDensity.h"
#include "postfile/VX_ForceResult.h"
#include "postfile/VX_History.h"
#include "postfile/VX_MIRVO_PostFileType.h"
#include "postfile/VX_MagneticResult.h"
#include "postfile/VX_PotentialOutput.h"
#include "prop/VX_ElementTemperatures.h"
#include "source/VX_FieldSources.h"
#include "source/motion/VX_DeformedMesh.h"
#include "source/motion/VX_Motion.h"

namespace {

// The per-quantity slots, in the order of their names "current", "magnetic",
// "magnetization", "force_J_B", "force", "disp", "surface_current", "heat", "electric".
VX_TextFile** quantity_slot(int k) {
  VX_TextFile** slots[9] = {&ffile_current,         &ffile_magnetic, &ffile_magnetization,
                            &ffile_force_J_B,       &ffile_force,    &ffile_disp,
                            &ffile_surface_current, &ffile_heat,     &ffile_electric};
  return slots[k];
}

bool single_file_type(int postDataFile) { return postDataFile == 6 || postDataFile == 8; }

void star_line(FILE* out) {
  for (int k = 0; k < 104; ++k) std::fputc('*', out);
  std::fputc('\n', out);
}

}  // namespace

VX_PostCalculation::VX_PostCalculation(VX_MeshSet* meshSet_, VX_MeshSetPotentials* potentials,
                                       const VX_PostSettings& settings_)
    : field(meshSet_, potentials, settings_.fluxDensity), settings(settings_), meshSet(meshSet_) {
  Refuse();
  read_history();
  bind_history_terms(&stepTime, "TIME");
  if (single_file_type(settings.postDataFile)) {
    VX_CHECK(post_file_type);
    delete ffile_post;
    ffile_post = new VX_TextFile(settings.postDataFile == 6 ? "post.mvo" : "post.hwascii");
    FILE* stream = ffile_post->Open("w");
    if (settings.postDataFile == 8) post_file_type->WriteSingleFileHeader(stream);
    if (auto* mirvo = dynamic_cast<VX_MIRVO_PostFileType*>(post_file_type.get())) {
      mirvo->coilForce = settings.coilForce != 0;
    }
    for (int k = 0; k < 9; ++k) {
      replacedSlots[k] = *quantity_slot(k);
      *quantity_slot(k) = ffile_post;
    }
  }
  if (FileSwitch(settings.magnetic)) {
    VX_CHECK(ffile_magnetic);
    open_post_file(ffile_magnetic);
    magneticOpen = true;
  }
  if (FileSwitch(settings.magnetization)) {
    VX_CHECK(ffile_magnetization);
    open_post_file(ffile_magnetization);
    magnetizationOpen = true;
  }
  if (FileSwitch(settings.forceNodal)) {
    VX_CHECK(ffile_force);
    open_post_file(ffile_force);
    forceOpen = true;
  }
  if (settings.printForceNodal != 0 || FileSwitch(settings.forceNodal)) {
    VX_NodalForceOptions options;
    options.option = settings.nodalForceOption;
    options.atPoints = settings.matPoints != 0;
    options.perNode = settings.forceNodal < 0;
    options.print = settings.printForceNodal != 0;
    options.axis2d = settings.axis2d;
    options.thinShares = settings.staticKind == 0;
    options.sliding = settings.sliding;
    nodalForce = std::make_unique<VX_NodalForce>(field, options);
    bind_history_terms(nodalForce->total, "FORCT");
    bind_history_terms(nodalForce->force_to_region.data(), "FORC");
  }
  ListSkipped();
}

VX_PostCalculation::~VX_PostCalculation() {
  const bool single = single_file_type(settings.postDataFile);
  if (magneticOpen) {
    free_external_B_sources();
    if (!single) ffile_magnetic = static_cast<VX_TextFile*>(close_post_file(ffile_magnetic));
  }
  if (magnetizationOpen && !single) {
    ffile_magnetization = static_cast<VX_TextFile*>(close_post_file(ffile_magnetization));
  }
  if (forceOpen && !single) ffile_force = static_cast<VX_TextFile*>(close_post_file(ffile_force));
  if (single) {
    if (ffile_post) ffile_post->Close();
    delete ffile_post;
    ffile_post = nullptr;
    for (int k = 0; k < 9; ++k) *quantity_slot(k) = replacedSlots[k];
  }
}

void VX_PostCalculation::Refuse() const {
  if (settings.electricKind != 0) {
    stop_run(1, StopLog::errors_and_check,
             "**** The post calculation of electric analyses is not available ****\n");
  }
  // The force of a gap element (the field of the solids on both sides of its facet) is
  // not formed, so the nodal forces of such a model would be wrong.
  const bool nodalForces = settings.printForceNodal != 0 || FileSwitch(settings.forceNodal);
  if (nodalForces && meshSet && meshSet->gapElementTotal > 0) {
    stop_run(1, StopLog::errors_and_check,
             "**** Nodal forces of a model with gap elements are not available ****\n");
  }
  // Only the BMAG result evaluates B in the elements here; the coils' field alone
  // (MAGNETIC 2) needs no solution.
  const bool needsB = FileSwitch(settings.magnetic) && settings.magnetic != 2;
  const VX_Mesh* mesh = meshSet ? meshSet->OwnMesh() : nullptr;
  if (!needsB || !mesh || !settings.fluxDensity.totalReduced) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  for (int k = 0; k < solids.Count(); ++k) {
    if (B_evaluable(settings.fluxDensity, solids[k])) continue;
    stop_runf(1, StopLog::errors_and_check,
              "**** B in the reduced-potential region of element %d cannot be computed with "
              "POTENTIAL 1 or 3 ****\n",
              solids[k].id);
  }
}

void VX_PostCalculation::ListSkipped() {
  const bool jbForces = settings.printForceJB != 0 || FileSwitch(settings.forceJB);
  const bool heat = settings.printHeat != 0 || FileSwitch(settings.heat);
  const struct {
    bool on;
    const char* name;
  } switched[] = {
      {settings.magFlux != 0, "MAG_FLUX"},
      {settings.curFlux != 0, "CUR_FLUX"},
      {settings.bIntegration != 0, "B_INTEG"},
      {settings.anyMotion != 0 && FileSwitch(settings.disp), "DISP"},
      {FileSwitch(settings.electric), "E"},
      {FileSwitch(settings.current), "CURRENT"},
      {heat, "HEAT"},
      {jbForces, "FORCE_J_B"},
      {FileSwitch(settings.coilForce), "COIL_FORCE"},
      {settings.magneticEnergy != 0, "MAGNETIC_ENERGY"},
  };
  for (const auto& s : switched) {
    if (!s.on) continue;
    if (!skipped.empty()) skipped += ' ';
    skipped += s.name;
  }
  if (skipped.empty()) return;
  if (FILE* check = ffile_check ? ffile_check->Stream() : nullptr) {
    std::fprintf(check, "Post calculations not available, skipped: %s\n", skipped.c_str());
    std::fflush(check);
  }
}

void VX_PostCalculation::Calculate(int step, double time) {
  stepTime = time;
  if (settings.tempDepend) interpolate_temperature(time);
  if (settings.anyMotion) {
    update_motions(time);
    interpolate_deformed_mesh();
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
  FILE* single =
      single_file_type(settings.postDataFile) && ffile_post ? ffile_post->Stream() : nullptr;
  if (single) post_file_type->BeginStep(single, step, time);
  if (magneticOpen) {
    output_magnetic_file(field, ffile_magnetic->Stream(), step, time, meshSet, settings.magnetic);
  }
  if (magnetizationOpen) {
    output_magnetization_file(field, ffile_magnetization->Stream(), step, time,
                              settings.magnetization);
  }
  if (nodalForce) {
    nodalForce->force_symmerry();
    if (settings.stressUnknowns) settings.stressUnknowns(meshSet);
    if (forceOpen) {
      output_force_file(*nodalForce, ffile_force->Stream(), step, time,
                        settings.forceNodal < 0 ? -settings.forceNodal : settings.forceNodal);
    }
  }
  write_history();
  if (single) post_file_type->EndStep(single);
}
