#pragma once

#include <cstdio>
#include <memory>
#include <vector>

class VX_FieldSources;
class VX_MeshSet;
class VX_PostField;
class VX_TextFile;

// The current surfaces of the input (card "* NO_SURFACES *"): each the facets of a face
// material, seen from the side the sign of its card entry chooses (positive: the
// conductor on the side the facet faces outward from), through which the total current
// (A) is reported after every output step.
struct VX_CurrentSurface {
  int material = 0;  // face material id
  int side = 1;      // 1 for a positive card entry, 0 for a negative one
  // The conducting solids of the own mesh on the chosen side and the facets on them.
  std::vector<int> elements;
  std::vector<int> facets;
};
struct VX_CurrentSurfaces {
  std::vector<VX_CurrentSurface> surfaces;
  std::vector<double> fluxes;  // A, the last step's
};

// The run's current surfaces; null when none were read.
extern std::unique_ptr<VX_CurrentSurfaces> current_surfaces;

// Reads the current-surface cards; NO_SURFACES 0 leaves current_surfaces null.
void read_current_surfaces(VX_TextFile* input);
// Finds for every facet of the own mesh of a surface's material the first conducting
// solid that has the facet as a face seen from the surface's side (every surface of that
// material, so m and -m name the two sides of one surface).
void set_current_surfaces(const VX_MeshSet& meshSet);
// Collective: the current through every surface, the integral of J . n over its facets
// with n the facet normal by the right-hand rule on its node order and J of the solid on
// the chosen side (J_and_Q_at_a_point, sources may be null), summed over the processes
// in rank order; then the table "Current fluxes Through surfaces" into output.
void print_current_fluxes(FILE* output, const VX_PostField& field, const VX_FieldSources* sources);
