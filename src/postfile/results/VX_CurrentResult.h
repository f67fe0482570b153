#pragma once

#include <cstdio>
#include <vector>

class VX_ComplexItemValues;
class VX_FieldSources;
class VX_Heat;
class VX_MeshSet;
class VX_PostField;
struct PostFileOut;

// The CURR result of one output step into stream through the run's post-file type: J
// (three components), |J| and the Joule heat density Q in every selected solid of the
// own domain mesh that carries current at its reference centre (its own eddy or
// conduction current, J_and_Q_at_a_point, plus the current of its source region), and
// in every selected thin-conductor facet of the own mesh (written even with J = 0; left
// out of static analyses); then the same averaged to the nodes (the plain mean of the
// evaluations at the node, over the elements of every domain that holds the node:
// collective when NODE_OUT is set). Solid vectors are turned into the global frame by
// the motion of their mesh; Q is not turned. sources may be null.
void output_current_file(const VX_PostField& field, const VX_FieldSources* sources, FILE* stream,
                         int step, double time, const PostFileOut& out);

// The SCUR result of one output step: the surface current density (A/m) of every
// selected facet of the own mesh's impedance boundary, at its reference centre, and its
// plain mean at the nodes (collective when NODE_OUT is set). values are the own mesh's
// unknowns as the face field of a linear impedance reads them (at an AC sample, the
// values of that sample's phase); a layered face carries the current of its skin, formed
// from the time derivatives bound in the field. A facet of the boundary whose material
// is not a surface impedance fails the check "prop".
void output_surface_current_file(const VX_PostField& field, const VX_ComplexItemValues& values,
                                 FILE* stream, int step, double time, const PostFileOut& out);

// The HEAT result of heat values (W): per solid of the own mesh in array order, then per
// thin-conductor facet of the mesh set in facet order. A selected solid with non-zero
// heat H gets (H / V, H); every selected thin-conductor facet gets (H / (A t), H) with H
// its entry by its position among all thin-conductor facets, A its area and t its
// thickness. The element block is written whatever ELEM_OUT is.
void output_average_heat_file(FILE* stream, int step, double time, const std::vector<double>& heat,
                              const VX_MeshSet& meshSet, const PostFileOut& out);
// The HEAT result of one output step from the step's Joule heat.
void output_heat_file(const VX_Heat& heat, FILE* stream, int step, double time,
                      const VX_MeshSet& meshSet, const PostFileOut& out);
