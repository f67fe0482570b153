#include "analysis/VX_Analysis.h"
#include "analysis/VX_PendingServices.h"
#include "domain/VX_MeshSetPotentials.h"

namespace pending {

void read_field_sources(VX_Analysis*, VX_TextFile* input) {
  block(input, "SOURCE block", "VX_FieldSources::Read");
}

void set_field_source_time_evolutions(VX_Analysis* analysis) {
  if (analysis->fieldSources) stop("set_field_source_time_evolutions");
  note("set_field_source_time_evolutions", "the run has no field sources");
}

void set_mat_properties_of_current_and_magnet() {
  stop("set_mat_properties_of_current_and_magnet");
}

// The network is read by the SOURCE block, whose reader is missing: there is none.
bool network_exists() { return false; }

void make_network_structure() { stop("make_network_structure"); }

void write_load_vectors(int) { stop("write_load_vectors"); }

void read_load_vectors() { stop("read_load_vectors"); }

// Without field sources (the SOURCE block stand-in makes none) there is nothing to add.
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

void delete_field_sources(VX_FieldSources* sources) {
  if (sources) stop("The field sources (VX_FieldSources)");
}

}  // namespace pending
