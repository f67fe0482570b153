#pragma once

#include "potential/VX_UnknownValues.h"

class VX_PostField;

// The electric scalar potential V (volts) of the A-phi formulation at a node of the own
// domain mesh, from the step's solution bound in the field: the coefficient-weighted sum
// of the solution values of the node potential's variables; 0 for a node without a
// potential (outside every phi region, or any node when the meshes have edge unknowns
// only, edge_only_option). Reads through the field's accessor, made once
// per output step: nothing is allocated per call. A steady-current analysis stops the
// job: its potential has no system here. Local.
double V_at_a_node(const VX_PostField& field, const VX_ItemRef& node);

// The electrostatic node potential: the electrostatic analysis has no system, so the
// job stops naming it.
[[noreturn]] void V_at_a_node_electrostatic(const VX_ItemRef& node);
// The node potential of a surface-impedance face: not provided; the job stops naming it.
[[noreturn]] void V_at_a_node_unsupported(const VX_ItemRef& node);
