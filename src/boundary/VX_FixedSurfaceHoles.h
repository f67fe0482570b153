#pragma once

#include <vector>

class VX_Boundaries;
class VX_Mesh;
class VX_SlidingMeshExtruction;

// A connected part of the surface on which the tangential vector potential is fixed
// (the Bn = 0 far boundary and the Bn = 0 planes) that is closed and has holes through
// it: a torus-like surface, such as the outer surface of a model with an unmeshed
// region running through it (the axis of a tube, the window of a core, the body of a
// coil left out of the mesh).
struct VX_HoledFixedSurface {
  int holes = 0;                    // the genus of the closed surface
  int facets = 0;                   // the facets that make it up, over all domains
  double low[3] = {0.0, 0.0, 0.0};  // its bounding box (metres)
  double high[3] = {0.0, 0.0, 0.0};
  // Closed paths along its facets' sides that go round its holes, two per hole, which
  // together go round every hole each way (through it and about it), the same whatever
  // the cut into domains: per path its segments in order, six doubles each (start and
  // end point, metres). A point that a rotational periodic condition joins to its image
  // may end one segment at the image of the next one's start.
  std::vector<std::vector<double>> cycles;
};

// Collective: the closed parts of the fixed surface of the mesh set that have holes
// through them, ordered by the lowest corner of their boxes. mesh is the process's own
// domain mesh (null for a process without one); boundaries the run's boundaries, whose
// far boundary of the own domain (when its condition is Bn = 0) and whose Bn = 0 planes'
// facets of the own mesh make the own part of the fixed surface (and whose periodic
// conditions close it); sliding the sliding surface of the own domain (null without
// one); tolerance the distance (metres) within which the corners of facets of different
// domains are one point.
//
// The facets of every process are gathered on every process, so the answer is the same
// on each and does not depend on the cut into domains. A part is closed when each of
// its sides (between merged corners) belongs to exactly two of its facets; its holes
// follow from its Euler characteristic V - E + F = 2 - 2 holes. A rotational periodic
// condition closes the surface of its sector as the whole turn would: a corner is one
// point with the corner at its image. The stator's and the rotor's surfaces of a sliding
// run are judged as the one body they make: they are joined along the circles where they
// meet the sliding surface, wherever the rotor's nodes stand on them. Parts with a
// border (a translational periodic face or an Ht = 0 plane cuts them) and parts whose
// sides meet more than two facets are not reported. Mid-side nodes do not count; a
// facet whose corners merge below three distinct points is left out.
std::vector<VX_HoledFixedSurface> holed_fixed_surfaces(const VX_Mesh* mesh,
                                                       const VX_Boundaries* boundaries,
                                                       const VX_SlidingMeshExtruction* sliding,
                                                       double tolerance);
