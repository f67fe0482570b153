#pragma once

class VX_Boundaries;
class VX_TextFile;

// What the boundary-condition cards need to know of the analysis.
struct BoundaryCardAnalysis {
  bool sliding = false;   // stator and rotor meshes with a sliding surface (DISPLACEMENT 2)
  bool electric = false;  // an analysis of electric fields
};

// Reads the boundary-condition cards, in their fixed order: the far-boundary condition,
// DISTANCE_JUDGE (which becomes DISTANCE_JUDGE), the Bn = 0 planes (with the end-face
// planes of a two-dimensional magnetic model), the Ht = 0 planes, the A = 0 lines, the
// CYCLIC card with the periodic-condition cards and, with sliding, the sliding line.
// Installs the new boundaries as the run's, with their periodic conditions, which the
// mesh pre-processing then pairs (mesh_preprocessing.periodicList), and, with sliding,
// the sliding-surface data (VX_Boundaries::slideSurface) of the sliding boundary that
// the mesh pre-processing builds. A helical condition with sliding stops the job once
// the cards are read, as it has no period step for the sliding boundaries.
void read_boundary_conditions(VX_TextFile* input, const BoundaryCardAnalysis& analysis);

// The FAR_BOUNDARY_CONDITION card: sets far_boundary_condition and gives the boundaries
// their condition. A value outside 0 to 3 is a card error; 2 (infinite elements) stops
// the job, as infinite elements cannot be built yet.
void read_far_boundary_condition(VX_Boundaries* boundaries, VX_TextFile* input);
