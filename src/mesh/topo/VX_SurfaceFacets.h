#pragma once

#include "mesh/data/VX_MeshRecords.h"

class VX_Mesh;

// The solid through which a surface facet is read and its face number there: the
// lower side, or the upper side when there is no lower one.
void facet_face(const VX_IncidentFacetElement& facet, int& solid, int& face);
// The mesh edge indices of the face of a surface facet, read as facet_face says, into
// edges (room for the type table's maxFaceEdges); returns their number.
int facet_face_edges(const VX_Mesh& mesh, const VX_IncidentFacetElement& facet, int* edges);

// The canonical order of the corners of a face (3 or 4 node indices, in the cyclic
// order of the face): the lowest index first, then the lower-indexed of its two
// neighbours, for a quadrilateral the corner opposite the lowest, and last the other
// neighbour. Writes the n corners to key and returns true when the cycle leaves the
// lowest corner towards the higher-indexed neighbour (the face is seen reversed: a
// solid goes on the upper side, a facet element swaps the sides it matches).
bool canonical_facet_corners(const int* corners, int n, int* key);

// Sorts the mesh's surface-facet records by key (stably, so equal keys keep their
// collection order) and merges each pair of equal keys into one record with both
// sides. A face of more than two solids, or two solids on the same side of a face (an
// element entered twice, or overlapping elements), stops the job (MESH-6) naming the
// face's node ids and the solids' ids. Returns the number of distinct faces.
int MergeIncidentFacets(VX_Mesh& mesh);

// Joins the faces where a quadrilateral face of one solid meets the two triangles
// that split it along a diagonal on the other side (a hexahedron next to tetrahedra,
// as in the hybrid box meshes): the quadrilateral's record takes the solid and face of
// the first triangle on its open side, so it counts as an interior face, and both
// triangle records are marked taken (both sides -1). Without this the three records
// would stay one-sided and pass for boundary facets inside the mesh. Runs on the
// sorted, merged records; returns the number of quadrilaterals joined.
int JoinSplitQuadrilaterals(VX_Mesh& mesh);

// The boundaries that take the surface facets of a domain mesh, in the order of
// AssignBoundaryFacets. The run implements them (analysis/wiring) with the operations of
// the boundary code, which is built on the mesh library. Each taker passes every facet
// it takes to the matching append of VX_Mesh, which marks it taken; the caller then
// drops the taken facets from the surface-facet list (VX_Mesh::DropTakenSurfaceFacets).
class VX_BoundaryFacetTakers {
 public:
  virtual ~VX_BoundaryFacetTakers() = default;
  virtual void TakeBn0Facets(VX_Mesh& mesh) = 0;  // VX_Mesh::AddBn0Facet
  virtual void TakeHt0Facets(VX_Mesh& mesh) = 0;  // VX_Mesh::AddHt0Facet
  // Gives the mesh a new impedance boundary and moves the facets whose facet element
  // has a surface-impedance material into it (only when the run has such materials).
  virtual void TakeImpedanceFacets(VX_Mesh& mesh) = 0;
  // The far boundary of the mesh's domain: VX_Mesh::AddFarBoundaryFacet.
  virtual void TakeFarBoundaryFacets(VX_Mesh& mesh) = 0;
};

// Lets the Bn = 0 and Ht = 0 planes, the impedance boundary and the far boundary of
// the mesh's domain take their surface facets. No facet may be left: the set-up cannot
// go on with a face that no boundary condition covers, so a facet left over stops the
// job with VX_Error MESH-7 naming the number left and the node ids of the first.
// Returns the number of surface facets left, which is then 0.
int AssignBoundaryFacets(VX_Mesh& mesh, VX_BoundaryFacetTakers& takers);
