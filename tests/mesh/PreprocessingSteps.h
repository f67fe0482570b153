#pragma once

#include "mesh/core/VX_Mesh.h"

// A stand-in for the far boundary in the tests of the mesh-set pre-processing of one
// and of several processes.
namespace vxtest {

// Takes every surface facet as a far-boundary facet and flags its corner nodes.
inline void take_all_as_far(VX_Mesh& mesh) {
  for (int f = 0; f < mesh.surfaceFacets->Count(); ++f) {
    const VX_IncidentFacetElement& facet = (*mesh.surfaceFacets)[f];
    for (int k = 0; k < facet.cornerCount; ++k) {
      (*mesh.nodes)[facet.corners[k]].boundaryFlags |= VX_Node::OnFarBoundary;
    }
    mesh.AddFarBoundaryFacet(f);
  }
}

}  // namespace vxtest
