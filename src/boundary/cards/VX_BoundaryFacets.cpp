/*
 * Tests and marks the mesh items behind a surface facet: node marks go through the face's node
 * indices, edge marks through the solid's edge list. Marks are OR-ed in, so bits set earlier by
 * other boundaries stay.
 */
#include "boundary/cards/VX_BoundaryFacets.h"

#include <cstdlib>

#include "mesh/core/VX_GapElementSet.h"
#include "prop/VX_PropertiesSet.h"

bool is_gap_facet(const VX_Mesh* mesh, int facet) {
  // The index is tested before the facet array is read, since -1 stands for no facet.
  if (facet < 0 || !mesh->gapData || mesh->gapData->gapElements.Count() == 0) return false;
  if (!current_properties || !current_properties->faces) return false;
  const int property = (*mesh->facets)[facet].property;
  const VX_FaceProperties& faces = *current_properties->faces;
  return property >= 0 && property < faces.Count() && faces[property]->IsGap();
}

void mark_face_nodes(VX_Mesh* mesh, const VX_SolidFacetRef& face, uint8_t bits) {
  VX_NodeArray& nodes = *mesh->nodes;
  const int count = face.Type()->NumNodes();
  for (int k = 0; k < count; ++k) nodes[face.NodeIndex(k)].boundaryFlags |= bits;
}

int face_edge(const VX_Mesh* mesh, const VX_SolidFacetRef& face, int i) {
  // The table's edge number counts from 1 and its sign is dropped here: -3 becomes local edge 2,
  // which is then offset by the solid's edgeStart.
  const int local = std::abs(face.SolidType()->FaceEdgeOutward(face.face, i)) - 1;
  return mesh->solids->secondList[face.Element().edgeStart + local];
}

void mark_face_edges(VX_Mesh* mesh, const VX_SolidFacetRef& face, uint8_t bits) {
  VX_EdgeElementArray& edges = *mesh->edges;
  const int count = face.Type()->NumEdges();
  for (int i = 0; i < count; ++i) edges[face_edge(mesh, face, i)].flags |= bits;
}
