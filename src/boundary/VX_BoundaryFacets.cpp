/*
 * Moves surface facets to per-kind lists in two stages, a take that copies and blanks an entry
 * without shifting the others and a compaction that drops the blanks, and also tests facets for
 * gaps and flags the nodes and edges of solid faces.
 */
#include "boundary/VX_BoundaryFacets.h"

#include <cstdlib>

#include "mesh/VX_GapElementSet.h"
#include "prop/VX_PropertiesSet.h"

void take_surface_facet(VX_Mesh* mesh, int i, FacetKind kind) {
  VX_FacetElementArray& surface = *mesh->surfaceFacets;
  VX_FacetElementArray* taken = (*mesh->perKindFacets)[kind];
  VX_CHECK(taken != nullptr);
  // The copy comes first because it must carry the solid numbers that the next two lines wipe.
  taken->Append(surface[i]);
  surface[i].lowerSolid = -1;
  surface[i].upperSolid = -1;
}

void compact_surface_facets(VX_Mesh* mesh) {
  VX_FacetElementArray& surface = *mesh->surfaceFacets;
  int kept = 0;
  for (int i = 0; i < surface.Count(); ++i) {
    // A facet with one solid left stays. With entry 1 of 0 to 3 taken, 2 and 3 move down in order
    // and the count becomes 3.
    if (surface[i].lowerSolid == -1 && surface[i].upperSolid == -1) continue;
    if (kept != i) surface[kept] = surface[i];
    ++kept;
  }
  surface.SetCount(kept);
  surface.SetCapacity(kept);
}

bool is_gap_facet(const VX_Mesh* mesh, int facet) {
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
  // The edge number is signed and counts from 1: -3 gives local edge 2, read at edgeStart + 2.
  const int local = std::abs(face.SolidType()->FaceEdgeOutward(face.face, i)) - 1;
  return mesh->solids->secondList[face.Element().edgeStart + local];
}

void mark_face_edges(VX_Mesh* mesh, const VX_SolidFacetRef& face, uint8_t bits) {
  VX_EdgeElementArray& edges = *mesh->edges;
  const int count = face.Type()->NumEdges();
  for (int i = 0; i < count; ++i) edges[face_edge(mesh, face, i)].flags |= bits;
}
