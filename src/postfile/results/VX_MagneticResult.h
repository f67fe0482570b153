#pragma once

#include <cstdio>

class VX_MeshSet;
class VX_OwnEdgeValues;
class VX_PostField;
struct PostFileOut;
struct VX_GeometrySettings;

// The BMAG result of one output step into stream through the run's post-file type:
// B and |B| at the reference centre of every selected solid of the own domain mesh,
// then B averaged to the nodes (the plain mean of the selected elements' evaluations
// at the node, over the elements of every domain that holds the node, so that every
// process writing a shared node writes the same line; collective when NODE_OUT is
// set). `magnetic` is the MAGNETIC switch: 1 the total field (the solved field, plus
// the field of the region's own coils in reduced-potential regions), -1 the field
// without the coils' contribution, 2 the coils' field alone. At a node on a
// tangential-field plane (within the geometric tolerance) only the normal component
// of the mean remains. In
// two-dimensional geometry the node lines carry a fifth column FLUX, the vector
// potential of the edges through the node. Vectors are turned into the global frame by
// the motion of their mesh. The edge values come from ownEdgeValues, which holds the
// field's bound solution (read at the first element that needs them).
void output_magnetic_file(const VX_PostField& field, VX_OwnEdgeValues& ownEdgeValues, FILE* stream,
                          int step, double time, VX_MeshSet* meshSet, int magnetic,
                          const VX_GeometrySettings& tolerance, const PostFileOut& out);
