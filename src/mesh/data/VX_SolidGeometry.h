#pragma once

#include "basic/VX_3dVector.h"
#include "mesh/data/VX_ElementTypeTable.h"

// Volume and centre of a solid spanned by its corner nodes (the first nodes of its
// type, in the order VX_SolidShape describes). Both are exact for elements with
// straight edges, second-order types included when their mid-side nodes lie at the
// middles of the edges.

// Number of corner nodes of a shape.
int solid_corner_count(VX_SolidShape shape);

// Signed volume (cubic metres) of the trilinear map that the corners span, a
// tetrahedron, pyramid or prism being a hexahedron with collapsed corners: the
// integral of the Jacobian determinant by the 2 x 2 x 2 Gauss rule, exact for this map.
// Positive for the orientation of the reference element, negative for a mirrored one.
double solid_volume(VX_SolidShape shape, const VX_3dPoint* corners);
// The two builds of solid_volume's sum, which takes the second on processors with AVX2:
// two Gauss points side by side (any x86-64 processor) or four (AVX2 only). Both give
// the bits of the sum taken one point at a time.
double solid_volume_two_lanes(VX_SolidShape shape, const VX_3dPoint* corners);
double solid_volume_four_lanes(VX_SolidShape shape, const VX_3dPoint* corners);

// The volume at or below which a solid counts as flat: a millionth of a millionth of
// the cube over its corners' largest extent, well below any element a mesher makes
// and above the rounding of a volume computed from corners in one plane.
double solid_flat_volume(const VX_3dPoint* corners, int count);

// The first corner at which the map that the corners span is tangled or flat, or -1
// when there is none. At a corner the Jacobian's columns are the three edges that leave
// it; its determinant is the triple product of those edges, which is positive at every
// corner of a well-shaped element. A determinant at or below `flat` (a small positive
// volume, so that rounding cannot pass a flat corner) marks the corner; a NaN does too.
// The determinant found is left in *determinant. The apex of a pyramid, where the map
// is singular by construction, and the corners of a tetrahedron, whose map is linear and
// whose volume tells the same, are not looked at.
int solid_bad_corner(VX_SolidShape shape, const VX_3dPoint* corners, double flat,
                     double* determinant);

// What a Jacobian determinant that the mesh checks stop on says of its element, for
// their messages: negative (tangled), zero (degenerate) or not a number.
const char* jacobian_fault(double determinant);
// The same for a volume at or below the flat volume: negative (mirrored), zero or NaN.
const char* volume_fault(double volume);

// The image of the type's reference centre: the corner mean for the tetrahedron, prism
// and hexahedron; for the pyramid (reference centre a third of the way up to the apex)
// 1/3 of the apex plus 1/6 of each base corner.
VX_3dPoint solid_centre(VX_SolidShape shape, const VX_3dPoint* corners);
