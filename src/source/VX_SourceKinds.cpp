/*
 * Gathers the concrete source kinds behind one table of function pointers, so that code using
 * source_readers need not name their classes. The table pairs card keywords with their readers and
 * adds the hooks for mechanical systems, coil potentials, coil motion, magnetization and the
 * release of coil meshes.
 */
#include "source/circuit/VX_Circuit.h"
#include "source/circuit/VX_Network.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_MeshedCOIL.h"
#include "source/core/VX_SourceReaders.h"
#include "source/motion/VX_DynamicMotion.h"
#include "source/motion/VX_Motion.h"
#include "source/regional/VX_ELMCUR.h"
#include "source/regional/VX_MAGNET.h"
#include "source/regional/VX_PHICOIL.h"
#include "source/regional/VX_SDEFCOIL.h"
#include "source/surface/VX_SurfaceSources.h"
#include "source/surface/VX_WaveGuideMode.h"

namespace {

const SourceCardReader source_card_readers[] = {
    {"COIL", &read_coil_card},       {"WGMODE", &read_wgmode_card},
    {"ELMCUR", &read_elmcur_card},   {"SDEFCOIL", &read_sdefcoil_card},
    {"PHICOIL", &read_phicoil_card}, {"MAGNET", &read_magnet_card},
    {"SUFCUR", &read_sufcur_card},   {"EPOTSUF", &read_epotsuf_card},
    {"CIRCUIT", &read_circuit_card}, {"NETWORK", &read_network_card},
};

std::unique_ptr<VX_TimeFunction> read_mechanical_system(VX_TextFile* input,
                                                        const TimeFunctionContext& context) {
  // Gives the reader a flag to work on when the context supplies none; its value is dropped on
  // return.
  bool unrecorded = false;
  return read_dynamic_motion(
      input, context.motion,
      context.mechanicalSystemInput ? *context.mechanicalSystemInput : unrecorded);
}

void make_coil_potentials(VX_FieldSources& sources, VX_MeshSet* meshSet,
                          const SourceAnalysis& settings) {
  sources.sourcePotentials = std::make_unique<VX_A_SourcePotentialsSet>(
      meshSet, settings, sources.RegularizationFacets());
}

void bind_motion(VX_FieldSource& source) {
  // The cast gives null for a source that is not a coil, which is then left as it is.
  if (auto* coil = dynamic_cast<VX_COIL*>(&source)) coil->motion = bind_coil_motion(coil->MOTIN_ID);
}

}  // namespace

const VX_SourceReaders& source_readers() {
  // The initialisers are positional, so their order must match the members of VX_SourceReaders.
  // The count follows the table, so a new card kind needs just its row there.
  static const VX_SourceReaders readers = {
      source_card_readers,
      sizeof source_card_readers / sizeof source_card_readers[0],
      &read_mechanical_system,
      &make_coil_potentials,
      &bind_motion,
      &install_magnetization,
      &release_coil_mesh,
  };
  return readers;
}
