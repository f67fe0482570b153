#pragma once

// The boundary operations of the analysis services, with what the boundaries
// need to know of the analysis handed to them.

class VX_Analysis;
class VX_BinaryFile;
class VX_TextFile;

// Reads the boundary-condition cards for the analysis's kind, infinite elements with the
// facet integration of the analysis's services.
void read_boundary_condition_cards(VX_Analysis* analysis, VX_TextFile* input);
// Write / Read of the run's boundaries (the own domain's far-boundary facets) behind the
// mesh set in the binary mesh file; nothing while the run has no boundaries.
void write_run_boundaries(VX_BinaryFile* file);
void read_run_boundaries(VX_BinaryFile* file);
