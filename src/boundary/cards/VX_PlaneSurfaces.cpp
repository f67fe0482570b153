#include "boundary/cards/VX_PlaneSurfaces.h"

#include <cfloat>
#include <cmath>
#include <cstdio>
#include <string>

#include "boundary/cards/VX_BoundaryFacets.h"
#include "io/VX_CardInput.h"
#include "potential/VX_MeshPotentials.h"

void VX_PlaneSurfaces::Read(VX_TextFile* input, const char* title) {
  read_card(input, title, "%d");
  std::sscanf(CARD_INPUT.line, "%d", &CARD_INPUT.ival[0]);
  const int count = CARD_INPUT.ival[0];
  require_fields(input, {{1, count >= 0, "0 or more"}});
  for (int n = 0; n < count; ++n) {
    const char* rowTitle =
        n == 0 ? "*     CX        *       CY        *      CZ       *      C(m)   *\n" : nullptr;
    read_card(input, rowTitle, "%lf %lf %lf %lf");
    double* v = CARD_INPUT.dval;
    std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
    if (v[0] == 0.0 && v[1] == 0.0 && v[2] == 0.0) {
      card_error(input, card_fields_text(input, 1, 3) +
                            ": allowed a normal (CX, CY, CZ) that is not zero");
    }
    // The plane needs the unit vector of its normal, which any finite normal other than
    // zero gives (however small or large its components).
    VX_PlaneSurface probe;
    if (!probe.SetRow(v[0], v[1], v[2], v[3])) {
      char reason[300];
      std::snprintf(reason, sizeof reason,
                    "The plane's normal (CX, CY, CZ) = (%.5e, %.5e, %.5e) has a length that "
                    "cannot be computed in double precision, so it gives the plane no "
                    "direction: give it components of ordinary size (near 1).",
                    v[0], v[1], v[2]);
      // Every process reads the same cards and reaches this card together: they stop
      // together, so the message is written once whatever the number of processes.
      card_error_reason_together(input, reason);
    }
    AddPlane(v[0], v[1], v[2], v[3]);
  }
}

void VX_PlaneSurfaces::AddPlane(double cx, double cy, double cz, double c) {
  const bool framed = AppendNew().SetRow(cx, cy, cz, c);
  VX_CHECK(framed);
}

const VX_PlaneSurface* VX_PlaneSurfaces::PlaneOf(const VX_SolidFacetRef& face,
                                                 const VX_GeometrySettings& geometry) {
  const int corners = face.Type()->NumSides();
  VX_3dPoint points[4];
  for (int k = 0; k < corners; ++k) {
    const VX_Node* node = face.Node(k);
    points[k] = {node->x, node->y, node->z};
  }
  return find_plane_of_facet(points, corners, this, geometry);
}

void VX_PlaneSurfaces::FlagPlaneFacets(VX_Mesh* mesh_, const VX_GeometrySettings& geometry) {
  mesh = mesh_;
  VX_FacetElementArray& surface = *mesh->surfaceFacets;
  for (int i = 0; i < surface.Count(); ++i) {
    const VX_IncidentFacetElement& f = surface[i];
    if (IsOnPlane(surface_facet_face(mesh, f), f.facet, geometry)) TakeFacet(mesh, i);
  }
  mesh->DropTakenSurfaceFacets();
}

bool VX_Bn0Surfaces::IsOnPlane(const VX_SolidFacetRef& face, int facet,
                               const VX_GeometrySettings& geometry) {
  if (!PlaneOf(face, geometry)) return false;
  if (!is_gap_facet(mesh, facet)) mark_face_nodes(mesh, face, VX_Node::OnBn0Plane);
  mark_face_edges(mesh, face, VX_EdgeElement::OnBn0Plane);
  return true;
}

void VX_Bn0Surfaces::TakeFacet(VX_Mesh* mesh_, int i) { mesh_->AddBn0Facet(i); }

void VX_Bn0Surfaces::FixPlaneUnknowns(VX_MeshPotentials* potentials, VX_Mesh* mesh_) {
  const VX_NodeArray& nodes = *mesh_->nodes;
  for (int k = 0; k < nodes.Count(); ++k) {
    if (nodes[k].boundaryFlags & VX_Node::OnBn0Plane) potentials->FixNode(k);
  }
  const VX_EdgeElementArray& edges = *mesh_->edges;
  for (int e = 0; e < edges.Count(); ++e) {
    if (edges[e].flags & VX_EdgeElement::OnBn0Plane) potentials->FixEdge(e);
  }
}

bool VX_Ht0Surfaces::IsOnPlane(const VX_SolidFacetRef& face, int,
                               const VX_GeometrySettings& geometry) {
  if (!PlaneOf(face, geometry)) return false;
  mark_face_nodes(mesh, face, VX_Node::OnHt0Plane);
  return true;
}

void VX_Ht0Surfaces::TakeFacet(VX_Mesh* mesh_, int i) { mesh_->AddHt0Facet(i); }
