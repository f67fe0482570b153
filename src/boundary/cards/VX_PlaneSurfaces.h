#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "basic/VX_Array.h"
#include "basic/VX_Geometry.h"
#include "element/VX_ElementRef.h"

class VX_Mesh;
class VX_MeshPotentials;
class VX_TextFile;

// A set of symmetry planes of one kind, in card order. While a domain mesh sorts out its
// surface facets the set takes the facets that lie on one of its planes and marks their
// nodes and edges; the mesh potentials later fix what a Bn = 0 plane marked.
class VX_PlaneSurfaces : public VX_SimpleArray<VX_PlaneSurface> {
 public:
  ~VX_PlaneSurfaces() override = default;

  // Reads the count card (title `title`, "%d", at least 0) and that many plane rows
  // "%lf %lf %lf %lf" (CX, CY, CZ, C in metres), the first one titled, and appends the
  // planes. A negative count or a row with a zero normal is a card error: a plane
  // without a normal would hold every point and take every facet.
  void Read(VX_TextFile* input, const char* title);
  // Appends the plane of the row (frame built as for a card row). The normal must not
  // be zero.
  void AddPlane(double cx, double cy, double cz, double c);

  // Collective over the processes, before FlagPlaneFacets on a mesh of several domains:
  // finds the surface facets of mesh (null on a process without a domain) that lie on a
  // plane of the set and whose corners another domain's mesh holds as a surface facet
  // too. Such a facet is a cut between two domains inside the model, not part of its
  // outer surface, so FlagPlaneFacets leaves it to the inter-mesh boundary.
  void FindCutFacets(VX_Mesh* mesh, const VX_GeometrySettings& geometry);
  // Takes, in list order, every surface facet of the mesh that lies on a plane of the
  // set within the tolerance of geometry (IsOnPlane, then TakeFacet), then drops the
  // taken facets from the list. A facet that FindCutFacets found on a cut is left.
  void FlagPlaneFacets(VX_Mesh* mesh, const VX_GeometrySettings& geometry);
  // When every corner of the face lies on a plane of the set: marks the face's nodes
  // and edges as the kind does and returns true. facet is the facet element on the
  // face, -1 for none.
  virtual bool IsOnPlane(const VX_SolidFacetRef& face, int facet,
                         const VX_GeometrySettings& geometry) = 0;
  // Moves surface facet i into the mesh's facet array of the kind.
  virtual void TakeFacet(VX_Mesh* mesh, int i) = 0;

  // The first plane on which every corner of the face lies within DISTANCE_JUDGE; null
  // when none does.
  const VX_PlaneSurface* PlaneOf(const VX_SolidFacetRef& face, const VX_GeometrySettings& geometry);

  VX_Mesh* mesh = nullptr;  // the mesh of the last FlagPlaneFacets (not owned)

 private:
  // Corner count and canonical corners of a surface facet.
  using FacetKey = std::array<int32_t, 5>;
  static FacetKey KeyOf(const VX_IncidentFacetElement& facet);
  std::vector<FacetKey> cutFacets;  // sorted: the facets on the cuts, by FindCutFacets
};

// Planes with a zero normal flux density: the tangential vector potential is fixed
// there. Marks bit 0 of the boundary byte of the nodes (not on gap facets) and bit 0
// of the flag byte of the edges.
class VX_Bn0Surfaces : public VX_PlaneSurfaces {
 public:
  bool IsOnPlane(const VX_SolidFacetRef& face, int facet,
                 const VX_GeometrySettings& geometry) override;
  void TakeFacet(VX_Mesh* mesh, int i) override;
  // Fixes every node and edge of the mesh that carries bit 0 (marked by a Bn = 0 plane
  // or an A = 0 line), nodes first, in index order.
  void FixPlaneUnknowns(VX_MeshPotentials* potentials, VX_Mesh* mesh);
};

// Planes with a zero tangential field, the natural condition of the vector potential:
// only bit 1 of the boundary byte of the nodes is set.
class VX_Ht0Surfaces : public VX_PlaneSurfaces {
 public:
  bool IsOnPlane(const VX_SolidFacetRef& face, int facet,
                 const VX_GeometrySettings& geometry) override;
  void TakeFacet(VX_Mesh* mesh, int i) override;
};
