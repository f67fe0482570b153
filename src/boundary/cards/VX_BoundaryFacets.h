#pragma once

#include <cstdint>

#include "element/VX_ElementRef.h"
#include "mesh/core/VX_Mesh.h"

// What the boundaries do to the surface facets of a domain mesh: name a facet's face,
// tell a gap facet, and mark the nodes and edges of a face.

// The face of surface facet f: its first side's solid and face, or its second side's
// when the first side has no solid.
inline VX_SolidFacetRef surface_facet_face(const VX_Mesh* mesh, const VX_IncidentFacetElement& f) {
  if (f.lowerSolid != -1) return VX_SolidFacetRef(f.lowerSolid, f.lowerFace, mesh);
  return VX_SolidFacetRef(f.upperSolid, f.upperFace, mesh);
}

// True when the mesh has gap elements and facet element `facet` (-1: none) has a gap
// material.
bool is_gap_facet(const VX_Mesh* mesh, int facet);

// Sets the bits in the boundary byte of every node of the face, mid-side nodes too.
void mark_face_nodes(VX_Mesh* mesh, const VX_SolidFacetRef& face, uint8_t bits);
// Sets the bits in the flag byte of every mesh edge of the face.
void mark_face_edges(VX_Mesh* mesh, const VX_SolidFacetRef& face, uint8_t bits);
// The mesh edge of edge i of the face (its face type's edge table).
int face_edge(const VX_Mesh* mesh, const VX_SolidFacetRef& face, int i);
