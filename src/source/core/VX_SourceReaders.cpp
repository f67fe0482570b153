#include "source/core/VX_SourceReaders.h"

#include "io/VX_CardInput.h"
#include "source/circuit/VX_Circuit.h"
#include "source/regional/VX_ELMCUR.h"
#include "source/regional/VX_MAGNET.h"
#include "source/circuit/VX_Network.h"
#include "source/regional/VX_PHICOIL.h"
#include "source/regional/VX_SDEFCOIL.h"
#include "source/surface/VX_SurfaceSources.h"
#include "source/surface/VX_WaveGuideMode.h"
#include "source/coil/VX_COIL.h"

namespace {

const SourceCardReader source_card_readers[] = {
    {"COIL", &read_coil_card},       {"WGMODE", &read_wgmode_card},
    {"ELMCUR", &read_elmcur_card},   {"SDEFCOIL", &read_sdefcoil_card},
    {"PHICOIL", &read_phicoil_card}, {"MAGNET", &read_magnet_card},
    {"SUFCUR", &read_sufcur_card},   {"EPOTSUF", &read_epotsuf_card},
    {"CIRCUIT", &read_circuit_card}, {"NETWORK", &read_network_card},
};

}  // namespace

const SourceCardReader* find_source_card_reader(const char* word) {
  for (const SourceCardReader& reader : source_card_readers) {
    if (keyword_equal(word, reader.keyword)) return &reader;
  }
  return nullptr;
}
