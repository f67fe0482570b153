#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

class VX_FieldSources;
class VX_MeshSet;
class VX_PostField;
class VX_TextFile;

// The current surfaces of the input (card "* NO_SURFACES *"): each the facets of a face
// material, seen from the side the sign of its card entry chooses (positive: the
// conductor on the side the facets face outward from, the back of their normals), through
// which the total current (A) is reported after every output step.
struct VX_CurrentSurface {
  // A conducting solid of the own mesh on the chosen side that has nodes on the
  // surface: the sum w of the shape functions of those nodes is 1 on the surface and 0
  // one layer of elements away.
  struct LayerElement {
    int element = 0;     // index in the own mesh's solids
    uint32_t nodes = 0;  // bit k set: local node k lies on the surface
    double sign = 1.0;   // +1 behind the facets' normals, -1 in front of them
  };
  int material = 0;                 // face material id
  int side = 1;                     // 1 for a positive card entry, 0 for a negative one
  std::vector<int> facets;          // the own mesh's facets of the material
  std::vector<LayerElement> layer;  // the elements the current is integrated over
};
struct VX_CurrentSurfaces {
  std::vector<VX_CurrentSurface> surfaces;
  std::vector<double> fluxes;  // A, the last step's
};

// The run's current surfaces; null when none were read.
extern std::unique_ptr<VX_CurrentSurfaces> current_surfaces;

// Reads the current-surface cards; NO_SURFACES 0 leaves current_surfaces null.
void read_current_surfaces(VX_TextFile* input);
// Collective: finds for every surface its facets in the own mesh and, from the nodes of
// its facets on every process, the layer of solids of the own mesh that carry current
// (conductors and current-source regions) on the surface's side that touch it (every surface of that material, so m and -m name the
// two sides of one surface). A solid's side is that of its centre from the surface's
// nodes along their normals.
void set_current_surfaces(const VX_MeshSet& meshSet);
// Collective: the current through every surface in the direction of its facets' normals
// (right-hand rule on their node order), then the table "Current fluxes Through
// surfaces" into output. The current is the one the discrete solution conserves:
// sign x the integral of J . grad w over the layer (J_and_Q_at_a_point, sources may be
// null, at the points of each element's rule), which by the discrete conservation of
// charge is the same on either side, exact for the element's own field rather than for
// J . n of one element beside each facet, whose normal part jumps between elements.
// Summed over the processes in rank order.
void print_current_fluxes(FILE* output, const VX_PostField& field, const VX_FieldSources* sources);
