#pragma once

#include "basic/VX_Array.h"
#include "prop/VX_FaceProperty.h"

class VX_FaceProperties;
class VX_MeshSet;

// Fills list (emptied first) with the thin-conductor facets of the meshes of the set:
// one record per facet whose face material is a thin conductor, in mesh order and then
// facet order, its index counted over the facets of every mesh before it. Each record
// names per side the solid of the facet's mesh that has the facet as a face and the
// 0-based code of that face: side 0 the solid whose outward face runs the way the
// facet's nodes do, side 1 the solid on the other side (-1 where there is none). The
// facets' material fields may hold ids (then looked up in faces) or indices. Local.
void set_thin_conductor_elements(VX_SimpleArray<VX_ThinConductorElement>& list,
                                 const VX_MeshSet& meshSet, const VX_FaceProperties& faces);
