#pragma once

class VX_FieldSources;
class VX_MeshSet;
struct VX_GeometrySettings;

// Collective, once the domain meshes and their boundaries are made: stops the run on
// every process alike when a closed part of the surface on which the tangential vector
// potential is fixed (Bn = 0 far boundary and Bn = 0 planes) has a hole through it, the
// model holds a magnetic material (a permeability other than mu0, a B-H curve or a
// magnet of sources) and a COIL drives it. On such a surface the vector potential's
// circulation around a cycle that runs through the hole and back outside is fixed, and
// with it the flux through every section of the mesh that the cycle bounds: the flux
// stays at what the coils give in air, whatever the material does, so Ampere's law fails
// around the hole (an iron tube around a coil's current through an unmeshed axis gets a
// few per cent of its field). Whether the coil's current passes through the hole is not
// judged: a coil round the section of an iron ring about the hole, whose current links
// no path round the hole, makes the same fault (the ring keeps the flux of air). Models
// driven by magnets or meshed conductors alone (machines with an unmeshed shaft, whose
// flux around the hole is zero by their symmetry) are let through. A sector of a
// rotational periodic condition is judged as its whole turn, and the stator and the
// rotor of a sliding run as the one body they make. The message names the
// lowest such material, the first COIL, the surface (its box and its holes), where a
// path round a hole runs (the same on every cut) and the remedy: mesh the hole. sources
// may be null (then nothing is refused);
// geometry gives the tolerance within which the corners of facets of different domains
// are one point.
void refuse_magnetic_model_with_holed_fixed_boundary(const VX_MeshSet& meshSet,
                                                     const VX_FieldSources* sources,
                                                     const VX_GeometrySettings& geometry);
