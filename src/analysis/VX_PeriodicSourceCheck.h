#pragma once

class VX_FieldSources;
class VX_MeshSet;
struct VX_GeometrySettings;

// Collective, once the domain meshes and their periodic conditions are made: stops the
// run on every process alike when the field of the COILs of one time function (those of
// one TIME_ID, whose currents keep their ratio at every step) does not repeat under a
// periodic condition: its flux density at the image of a node of a periodic face is
// not the condition's turn of the flux density at the node (negated for an antiperiodic
// condition) within 1e-3 of the larger of the two. The unknowns of a periodic model
// repeat with the period, and a coil's field, which the model adds to them, must do the
// same; a field that does not (a coil in one period of a row, a loop in one period along
// its axis) has no periodic solution, and the fields found depended on the cut into
// domains. The message names the condition, the first COIL of the time function and
// the largest deviation found. Points where the field is not finite, and nodes within
// DISTANCE_JUDGE (geometry) of a line current, where the field is what the rounding of
// the position makes of it, are passed over. sources may be null (then nothing is judged).
void refuse_coils_that_break_periodic_conditions(const VX_MeshSet& meshSet,
                                                 const VX_FieldSources* sources,
                                                 const VX_GeometrySettings& geometry);
