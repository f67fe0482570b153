#pragma once

class VX_Mesh;
class VX_PeriodicMaps;

// Collective, after the periodic pairing within and between the domains: stops the run
// on every process with the reason when the periodic conditions pair their faces not at
// all or only in part, so that the unpaired part would be closed by the far boundary
// and the run would give a wrong field. mesh is the process's own mesh (null for a
// process without a domain), conditions the run's periodic conditions, tolerance the
// DISTANCE_JUDGE of the pairing (metres).
//
// Each condition must pair facets of its faces: one that pairs none, while others pair
// theirs, stops the run naming it, its card and the rule its transform must meet (the
// pairing notes per condition the nodes it tied and the facets it paired,
// VX_PeriodicMap::tiedNodes and pairedFacets). The two facets of a pair bound the model
// from opposite sides: a condition that carries a paired facet onto one whose outward
// normal agrees with the facet's own turned by the transform (ANGLE a multiple of the
// angular division, turning the end and cylinder faces onto themselves; a shift along a
// side face by a multiple of the element size) pairs facets of one surface with each
// other and stops the run, naming it, its card, the facet and the rule. The planes of
// the facets that a condition paired (within a mesh or between domains) are the
// periodic planes. An outer facet left
// unpaired whose corners all lie within the tolerance of a periodic plane is part of a
// periodic face that found no image: it has a node without an image (ANGLE off the
// sector's angle, an axis off the sector's, a DISTANCE_JUDGE that lets only the nodes
// near the axis pair) or its edges do not join images of edges (faces meshed alike node
// for node but not facet for facet). A facet that only meets a periodic plane along an
// edge or at a node is not in it, even when it is so flat that its corners lie within
// the tolerance: a facet lies in a plane when its own plane is that plane to within a
// degree as well. The decisions depend neither on the number of processes nor on the
// cut into domains: the tallies and the planes are gathered from every process and
// every process tests its own outer facets against all.
void refuse_unpaired_periodic_faces(const VX_Mesh* mesh, const VX_PeriodicMaps* conditions,
                                    double tolerance);
