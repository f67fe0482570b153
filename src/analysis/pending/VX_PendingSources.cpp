#include "analysis/VX_PendingServices.h"
#include "domain/VX_MeshSetPotentials.h"

namespace pending {

// The network is read by the NETWORK card of the SOURCE block, whose reader is not
// built: the SOURCE block stops at that card, so a run that gets here has none.
bool network_exists() { return false; }

void make_network_structure() { stop("make_network_structure"); }

// Without field sources there is nothing to add.
void make_load_vectors(VX_FieldSources* sources, VX_MeshSetPotentials*) {
  if (sources) stop("VX_FieldSources::MakeLoadVectors");
}

std::unique_ptr<VX_SystemPotentials> field_source_potentials(VX_FieldSources* sources) {
  if (sources) stop("VX_FieldSources::Potentials");
  return nullptr;
}

void print_source_interface_potentials(VX_FieldSources* sources, VX_TextFile*) {
  if (sources) stop("VX_A_SourcePotentialsSet::PrintInterfacePotentials");
}

}  // namespace pending
