#include "analysis/VX_Analysis.h"
#include "analysis/VX_PendingServices.h"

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

void delete_field_sources(VX_FieldSources* sources) {
  if (sources) stop("The field sources (VX_FieldSources)");
}

void prepare_field_sources(VX_MeshSet*) { stop("prepare_field_sources"); }

void prepare_output_sources(VX_MeshSet*) { stop("VX_FieldSources::MakeSourceVectors"); }

void set_source_time(double) { stop("VX_FieldSources::UpdateSourceVectors"); }

}  // namespace pending
