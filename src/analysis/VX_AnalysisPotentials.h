#pragma once

class VX_Analysis;

// Builds the global potentials of the analysis over its mesh set and field sources,
// with the mesh potentials of the analysis's kind, and stores them in its
// globalPotentials. Collective.
void new_global_potentials(VX_Analysis* analysis);
