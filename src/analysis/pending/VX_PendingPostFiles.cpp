/*
 * Writing the element file and reading stored potentials both stop the run.
 */
#include "analysis/VX_PendingServices.h"

namespace pending {

void output_elem_file(VX_MeshSet*) { stop("output_elem_file"); }

void read_potentials(VX_BinaryFile*, VX_MeshSet*) { stop("read_potentials (stored potentials)"); }

}  // namespace pending
