#pragma once

#include <cstdint>

#include "basic/VX_Check.h"

// The reference shape of a solid type. Every solid type lists its corner nodes first:
// tetrahedron 1-4 (the fourth above the ccw triangle 1-2-3), pyramid apex 1 above the
// ccw base 2-5, prism the ccw triangle 1-3 below 4-6, hexahedron the ccw square 1-4
// below 5-8. Elements in that orientation have a positive volume.
enum class VX_SolidShape : int32_t { unknown = 0, tetrahedron, pyramid, prism, hexahedron };

// What the mesh code needs of a solid element type.
struct VX_SolidTypeSizes {
  static constexpr int maxNodes = 20;
  static constexpr int maxFaces = 6;
  static constexpr int maxFaceNodes = 9;
  static constexpr int maxFaceEdges = 8;

  int32_t nodes = 0;
  int32_t edges = 0;
  int32_t faceNodes = 0;  // the largest node count of its face types
  int32_t faceEdges = 0;  // the largest edge count of its face types
  VX_SolidShape shape = VX_SolidShape::unknown;
  // The shape functions of the nodes at the type's reference centre: an element's
  // centre is the sum of weight times node position. All zero when the type records
  // none; the table then puts in the corner weights of the shape, which give the same
  // point for elements with straight edges.
  double centreWeights[maxNodes] = {};
  // The type's edge table: `edges` pairs of 1-based local node numbers, local edge k
  // running from its first to its second node. Borrowed from the type, which lives as
  // long as the process. Null when only the sizes are recorded.
  const int (*edgeNodes)[2] = nullptr;
  const char* name = nullptr;  // the type's name ("HEXA_N8E12"), for messages; may be null
  const char* shortName = nullptr;  // the type's short name ("H1") for the mesh report

  // The faces (0 when only the sizes are recorded). Face f has the facet type of
  // registry index faceType[f] with faceCorners[f] corners (3 or 4); faceNodeTable[f]
  // lists its nodes as 1-based local nodes, corners first, in the outward order (the
  // right-hand normal points out of the element), then the face's mid-side nodes.
  // faceEdgeTable[f][i] is the signed 1-based local edge that joins the face nodes of
  // facet edge i, negative when the element edge runs against the facet edge.
  int32_t faces = 0;
  int32_t faceType[maxFaces] = {};
  int32_t faceCorners[maxFaces] = {};
  int32_t faceNodeCount[maxFaces] = {};
  int32_t faceEdgeCount[maxFaces] = {};
  int32_t faceNodeTable[maxFaces][maxFaceNodes] = {};
  int32_t faceEdgeTable[maxFaces][maxFaceEdges] = {};
};

// The corner weights of a shape's reference centre (see VX_SolidTypeSizes): the corner
// mean, and for the pyramid 1/3 on the apex and 1/6 on each base corner.
void set_corner_centre_weights(VX_SolidTypeSizes& sizes);

// What the mesh code needs of a facet element type.
struct VX_FacetTypeSizes {
  int32_t nodes = 0;
  int32_t edges = 0;
  const int (*edgeNodes)[2] = nullptr;  // as for solids
  const char* name = nullptr;           // as for solids
  int32_t sides = 0;                    // corners: 3 or 4 (0 when not recorded)
};

// The sizes and edge tables of the element types by registry index, the type index that
// element records keep. The element-type code, which is built on the mesh library,
// records each type here as it enters it in its registry; the mesh code reads the sizes
// to walk the node and edge lists, to size element scratch arrays and to find a solid's
// corners, and the edge tables to generate the mesh edges.
class VX_ElementTypeTable {
 public:
  static constexpr int solidCapacity = 16;
  static constexpr int facetCapacity = 12;
  // Edge-direction bits of a solid record fill two 32-bit words, of a facet one.
  static constexpr int maxSolidEdges = 64;
  static constexpr int maxFacetEdges = 32;

  // A type whose edge count exceeds its record's direction bits, or whose edge table
  // names a node it does not have, fails the consistency check.
  void SetSolid(int index, const VX_SolidTypeSizes& sizes) {
    VX_CHECK(index >= 0 && index < solidCapacity && sizes.nodes > 0 &&
             sizes.nodes <= VX_SolidTypeSizes::maxNodes);
    VX_CHECK(ValidEdgeTable(sizes.nodes, sizes.edges, sizes.edgeNodes, maxSolidEdges));
    VX_CHECK(ValidFaceTables(sizes));
    solids[index] = sizes;
    bool weighted = false;
    for (double w : sizes.centreWeights) weighted = weighted || w != 0.0;
    if (!weighted) set_corner_centre_weights(solids[index]);
  }
  void SetFacet(int index, const VX_FacetTypeSizes& sizes) {
    VX_CHECK(index >= 0 && index < facetCapacity && sizes.nodes > 0);
    VX_CHECK(ValidEdgeTable(sizes.nodes, sizes.edges, sizes.edgeNodes, maxFacetEdges));
    facets[index] = sizes;
  }
  bool HasSolid(int index) const {
    return index >= 0 && index < solidCapacity && solids[index].nodes > 0;
  }
  bool HasFacet(int index) const {
    return index >= 0 && index < facetCapacity && facets[index].nodes > 0;
  }
  // The sizes of a recorded type; an index that no type was recorded for fails the
  // consistency check.
  const VX_SolidTypeSizes& Solid(int index) const {
    VX_CHECK(index >= 0 && index < solidCapacity && solids[index].nodes > 0);
    return solids[index];
  }
  // The registry index of the first recorded solid type of that shape and node count;
  // -1 when no such type was recorded. Lets mesh code pick a type by what it is.
  int FindSolid(VX_SolidShape shape, int nodes) const {
    for (int k = 0; k < solidCapacity; ++k) {
      if (solids[k].shape == shape && solids[k].nodes == nodes) return k;
    }
    return -1;
  }
  const VX_FacetTypeSizes& Facet(int index) const {
    VX_CHECK(index >= 0 && index < facetCapacity && facets[index].nodes > 0);
    return facets[index];
  }

 private:
  // The pairs of a given table must name two distinct local nodes. A type recorded
  // without a table (sizes only) cannot have its edges generated.
  static bool ValidEdgeTable(int nodes, int edges, const int (*pairs)[2], int maxEdges) {
    if (edges < 0 || edges > maxEdges) return false;
    if (!pairs) return true;
    for (int k = 0; k < edges; ++k) {
      const int a = pairs[k][0];
      const int b = pairs[k][1];
      if (a < 1 || a > nodes || b < 1 || b > nodes || a == b) return false;
    }
    return true;
  }

  // Every face has 3 or 4 corners among its nodes, names only the type's nodes and
  // edges, and fits the table.
  static bool ValidFaceTables(const VX_SolidTypeSizes& sizes) {
    if (sizes.faces < 0 || sizes.faces > VX_SolidTypeSizes::maxFaces) return false;
    for (int f = 0; f < sizes.faces; ++f) {
      const int corners = sizes.faceCorners[f];
      const int nodes = sizes.faceNodeCount[f];
      const int edges = sizes.faceEdgeCount[f];
      if (corners < 3 || corners > 4 || nodes < corners) return false;
      if (nodes > VX_SolidTypeSizes::maxFaceNodes) return false;
      if (edges < 0 || edges > VX_SolidTypeSizes::maxFaceEdges) return false;
      for (int i = 0; i < nodes; ++i) {
        const int node = sizes.faceNodeTable[f][i];
        if (node < 1 || node > sizes.nodes) return false;
      }
      for (int i = 0; i < edges; ++i) {
        const int edge = sizes.faceEdgeTable[f][i];
        if (edge == 0 || edge > sizes.edges || -edge > sizes.edges) return false;
      }
    }
    return true;
  }

  VX_SolidTypeSizes solids[solidCapacity];
  VX_FacetTypeSizes facets[facetCapacity];
};

extern VX_ElementTypeTable element_type_table;
