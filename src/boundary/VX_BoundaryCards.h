#pragma once

class VX_Boundaries;
class VX_InfiniteIntegrands;
class VX_TextFile;
struct VX_BoundarySettings;
struct VX_GeometrySettings;

// What the boundary-condition cards need to know of the analysis.
struct BoundaryCardAnalysis {
  bool sliding = false;   // stator and rotor meshes with a sliding surface (DISPLACEMENT 2)
  bool electric = false;  // an analysis of electric fields
  // A magnetostatic analysis (static, magnetic, no steady current), the one analysis
  // that infinite elements close.
  bool magnetostatic = false;
  // The facet integration of infinite elements (not owned; null: none).
  const VX_InfiniteIntegrands* infiniteIntegrands = nullptr;
};

// Reads the boundary-condition cards, in their fixed order: the far-boundary condition,
// DISTANCE_JUDGE (written into geometry, the run's tolerance), the Bn = 0 planes (with the end-face
// planes of a two-dimensional magnetic model), the Ht = 0 planes, the A = 0 lines, the
// CYCLIC card with the periodic-condition cards and, with sliding, the sliding line.
// Installs the new boundaries as the run's, with their periodic conditions, which the
// mesh pre-processing then pairs, and, with sliding,
// the sliding-surface data (VX_Boundaries::slideSurface) of the sliding boundary that
// the mesh pre-processing builds. A helical condition with sliding stops the job once
// the cards are read, as it has no period step for the sliding boundaries. The cards
// write the run's boundary settings, which the new boundaries keep (borrowed), and the
// run's tolerance.
void read_boundary_conditions(VX_TextFile* input, const BoundaryCardAnalysis& analysis,
                              VX_BoundarySettings& settings, VX_GeometrySettings& geometry);

// The FAR_BOUNDARY_CONDITION card: sets far_boundary_condition of settings and gives the
// boundaries their condition, infinite elements with the integrands (may be null). A
// value outside 0 to 3 is a card error; 2 (infinite elements) stops the job outside a
// magnetostatic analysis (magnetostatic false).
void read_far_boundary_condition(VX_Boundaries* boundaries, VX_TextFile* input,
                                 VX_BoundarySettings& settings, bool magnetostatic,
                                 const VX_InfiniteIntegrands* integrands = nullptr);
