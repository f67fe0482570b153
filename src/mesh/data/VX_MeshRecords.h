#pragma once

#include <cfloat>
#include <climits>
#include <cstddef>
#include <cstdint>

// The plain records of a mesh. Their byte images are the layout of the binary mesh file
// and of the mesh messages between processes, so every field has a fixed width, every
// padding byte is an explicit member that construction zeroes (files stay
// deterministic), and the sizes and key offsets are pinned by static_asserts below.
// Ids come from the mesh input; indices are 0-based positions in the arrays of one
// mesh, -1 meaning none. Pointer fields mean nothing outside the process that set them.

class VX_PrimitiveMesh;

// A closed interval [min, max].
template <class T>
struct VX_Interval {
  T min;
  T max;
};

// The range of the ids in an array: {INT_MAX, 0, 0} while empty. The third value starts
// at 0 and is moved by every id shift (and kept in "mesh_data"), so it holds the sum of
// the shifts that made the ids unique across the domains; nothing else changes it.
struct VX_IdRange : VX_Interval<int32_t> {
  int32_t third;

  VX_IdRange() : VX_Interval<int32_t>{INT_MAX, 0}, third(0) {}

  // Empty ranges are {INT_MAX, 0}; ids are positive, so min > max means no id.
  bool IsEmpty() const { return min > max; }
  void Widen(int32_t id) {
    if (id < min) min = id;
    if (id > max) max = id;
  }
  // Widens by the two ends of another range; an empty range changes nothing.
  void Join(const VX_IdRange& other) {
    if (other.min < min) min = other.min;
    if (other.max > max) max = other.max;
  }
  // Adds shift to all three values; stops the process when an end would leave the int
  // range, since wrapped ids would silently alias other ids.
  void Shift(int32_t shift);
  // The sum of the shifts applied: an id of the range less IdShift() is the id that the
  // mesh input gave it (the id that files written for the whole model use).
  int32_t IdShift() const { return third; }
};

// A mesh node.
struct VX_Node {
  // Boundary flag bits.
  static constexpr uint8_t OnBn0Plane = 1u << 0;
  static constexpr uint8_t OnHt0Plane = 1u << 1;
  static constexpr uint8_t OnFarBoundary = 1u << 2;
  static constexpr uint8_t InterfaceKindMask = 3u << 5;  // potential-interface number
  static constexpr uint8_t OnInterMeshBoundary = 1u << 7;
  // Link flag bits.
  static constexpr uint8_t OnInterMeshPeriodic = 1u << 0;
  static constexpr uint8_t OnPeriodic = 1u << 1;
  // State bits.
  static constexpr uint16_t PeriodicSignMask = 3u;  // bits 0-1
  static constexpr uint16_t Dielectric = 1u << 2;
  static constexpr uint16_t Conductor = 1u << 3;
  static constexpr uint16_t OnlyInMovingRegions = 1u << 5;
  static constexpr uint16_t MeshNumberMask = 7u << 7;       // bits 7-9: mesh number mod 8
  static constexpr uint16_t SlidingMarksMask = 7u << 10;    // bits 10-12
  static constexpr uint16_t KeptByReset = 3u << 14;         // bits 14-15

  double x = 0.0;  // coordinates in metres
  double y = 0.0;
  double z = 0.0;
  int32_t id = 0;
  uint8_t boundaryFlags = 0;
  uint8_t linkFlags = 0;
  uint8_t padding0[2] = {};
  // The node this one is tied to by a periodic or inter-mesh condition; null when none.
  VX_Node* relatedNode = nullptr;
  // 1 after construction; 0 marks the image node of a periodic pair.
  uint8_t relationSign = 1;
  uint8_t padding1[3] = {};
  uint16_t state = PeriodicSignMask;
  uint8_t padding2[2] = {};

  // The initial state of a node: boundary flags 0, link bits 0-1 cleared, no related
  // node, relation sign 1, state bits 0-1 set and 2-13 cleared, bits 14-15 kept.
  // Coordinates and id are not touched.
  void ClearFlags() {
    boundaryFlags = 0;
    linkFlags &= static_cast<uint8_t>(~(OnInterMeshPeriodic | OnPeriodic));
    relatedNode = nullptr;
    relationSign = 1;
    state = static_cast<uint16_t>((state & KeptByReset) | PeriodicSignMask);
  }
};

// An edge between two nodes of a mesh, stored with the lower node index first.
// A fresh edge is all zero.
struct VX_EdgeElement {
  // Edge flag bits.
  static constexpr uint8_t OnBn0Plane = 1u << 0;  // also the fixed edges of A = 0 lines
  static constexpr uint8_t OnFarBoundary = 1u << 1;
  static constexpr uint8_t InterfaceKindMask = 3u << 2;
  static constexpr uint8_t TotalPotential = 1u << 4;
  static constexpr uint8_t OnInterMeshBoundary = 1u << 5;
  static constexpr uint8_t OnInterMeshPeriodic = 1u << 6;
  static constexpr uint8_t OnPeriodic = 1u << 7;
  // State bits.
  static constexpr uint16_t PeriodicSignMask = 3u;
  // A periodic image edge that runs against the edge it is linked to.
  static constexpr uint16_t PeriodicReversed = 1u << 2;
  static constexpr uint16_t TreeEdge = 1u << 4;
  static constexpr uint16_t SlidingMarksMask = 7u << 7;

  int32_t startNode = 0;  // node index, below endNode
  int32_t endNode = 0;
  int32_t number = 0;  // 1-based edge number
  uint8_t flags = 0;
  uint8_t padding0[3] = {};
  VX_EdgeElement* relatedEdge = nullptr;
  uint8_t relationSign = 0;
  uint8_t padding1[3] = {};
  uint16_t state = 0;
  uint8_t padding2[2] = {};

  int StartNode() const { return startNode; }
  int EndNode() const { return endNode; }
};

// A volume element. Its node indices (node ids before resolution) are the segment of
// the array's node list that starts at nodeStart; its type says how many there are.
struct VX_SolidElement {
  // Element flag bits.
  static constexpr uint8_t SlidingMark = 1u << 0;
  static constexpr uint8_t PotentialRegionMask = 3u << 1;
  static constexpr uint8_t TouchesInterfaceEdge = 1u << 3;
  static constexpr uint8_t SurfaceExclusionMask = 3u << 4;  // value 1: no surface faces

  int32_t id = 0;  // -1 marks a deleted element
  int32_t nodeStart = 0;
  int32_t edgeStart = 0;
  int32_t typeIndex = 0;  // index in the solid element-type registry
  // The material id as read; the index in the solid property list once resolved.
  int32_t property = 0;
  // Bit k, counted from the most significant bit of the first word, is 1 when local
  // edge k runs from the lower to the higher node index.
  uint32_t edgeDirections[2] = {};
  int32_t reserved0 = 0;
  double volume = 0.0;  // cubic metres
  int32_t reserved1[2] = {};
  int16_t meshNumber = 0;
  uint8_t padding0[2] = {};
  uint8_t flags = 0;
  uint8_t padding1[3] = {};
};

// A surface element (a facet with a face material).
struct VX_FacetElement {
  int32_t id = 0;
  int32_t nodeStart = 0;
  int32_t edgeStart = 0;
  int32_t typeIndex = 0;  // index in the facet element-type registry
  int32_t property = 0;   // face-material id as read; its index once resolved
  uint32_t edgeDirections = 0;
  int32_t reserved[3] = {};
  uint8_t flags = 0;
  uint8_t padding[3] = {};
};

// A line element: two nodes, one edge.
struct VX_LineElement {
  int32_t id = 0;
  int32_t nodeStart = 0;
  int32_t typeCode = 0;  // native element code, 102
  int32_t property = 0;
  uint32_t edgeDirections = 0;
};

// A point element: one node.
struct VX_PointElement {
  int32_t id = 0;
  int32_t nodeStart = 0;
  int32_t typeCode = 0;  // native element code, 101
  int32_t property = 0;
};

// A control volume of the mesh deformation: a solid record followed by its bounding
// box. A fresh box has every minimum at the largest double and every maximum at the
// smallest positive normal double, so that the first point widens it.
struct VX_ControlSolidElement : VX_SolidElement {
  VX_Interval<double> box[3] = {{DBL_MAX, DBL_MIN}, {DBL_MAX, DBL_MIN}, {DBL_MAX, DBL_MIN}};
};

// One face of one or two solid elements, as found by the surface-facet search.
struct VX_IncidentFacetElement {
  int32_t cornerCount = 0;  // 3 or 4
  int32_t corners[4] = {};  // corner node indices in canonical order
  int32_t lowerSolid = -1;  // element index of side A, -1 for none
  int32_t upperSolid = -1;  // element index of side B, -1 for none
  uint8_t lowerFace = 0;    // 0-based face number in the lower solid
  uint8_t upperFace = 0;
  uint8_t padding[2] = {};
  int32_t facet = -1;  // index of the facet element on this face, -1 for none

  // The record of face `face` (0-based) of solid `solid` of the mesh (node lists
  // holding node indices): its corners in canonical order, the solid on the lower side
  // when its outward cycle leaves the lowest corner towards the lower-indexed
  // neighbour, else on the upper side; the other side and the facet are -1.
  void SetFromSolidFace(const VX_PrimitiveMesh& mesh, int solid, int face);
  // Both sides -1: a boundary took the facet, the next compaction drops it.
  bool Taken() const { return lowerSolid == -1 && upperSolid == -1; }
};

// Sort order of two keys of n corners (3 or 4) in canonical order: corner count, first
// corner, second corner and the last corner (position corner count - 1), each
// ascending; -1, 0 or 1. The opposite corner of a quadrilateral is not compared.
inline int compare_corner_keys(int na, const int32_t* a, int nb, const int32_t* b) {
  auto order = [](int x, int y) { return x < y ? -1 : (x > y ? 1 : 0); };
  if (int c = order(na, nb)) return c;
  if (int c = order(a[0], b[0])) return c;
  if (int c = order(a[1], b[1])) return c;
  return order(a[na - 1], b[nb - 1]);
}
// The same order over incident-facet records, by their corners.
inline int compare_facet_keys(const VX_IncidentFacetElement& a, const VX_IncidentFacetElement& b) {
  return compare_corner_keys(a.cornerCount, a.corners, b.cornerCount, b.corners);
}

// A gap element: a gap facet element with the solids on its two sides.
struct VX_GapElement {
  int32_t facet = 0;        // index of the gap facet element
  int32_t lowerSolid = -1;  // element index, -1 for none
  int32_t upperSolid = -1;
  uint8_t lowerFace = 0;
  uint8_t upperFace = 0;
  uint8_t reserved[2] = {};
  // The corner of the upper face that coincides with the first corner of the lower face.
  int32_t alignment = 0;
};

static_assert(sizeof(VX_Node) == 48, "node record");
static_assert(offsetof(VX_Node, id) == 24 && offsetof(VX_Node, boundaryFlags) == 28 &&
                  offsetof(VX_Node, linkFlags) == 29 && offsetof(VX_Node, relatedNode) == 32 &&
                  offsetof(VX_Node, relationSign) == 40 && offsetof(VX_Node, state) == 44,
              "node field offsets");
static_assert(sizeof(VX_EdgeElement) == 32, "edge record");
static_assert(offsetof(VX_EdgeElement, number) == 8 && offsetof(VX_EdgeElement, flags) == 12 &&
                  offsetof(VX_EdgeElement, relatedEdge) == 16 &&
                  offsetof(VX_EdgeElement, relationSign) == 24 &&
                  offsetof(VX_EdgeElement, state) == 28,
              "edge field offsets");
static_assert(sizeof(VX_SolidElement) == 56, "solid record");
static_assert(offsetof(VX_SolidElement, property) == 16 &&
                  offsetof(VX_SolidElement, edgeDirections) == 20 &&
                  offsetof(VX_SolidElement, volume) == 32 &&
                  offsetof(VX_SolidElement, meshNumber) == 48 &&
                  offsetof(VX_SolidElement, flags) == 52,
              "solid field offsets");
static_assert(sizeof(VX_FacetElement) == 40, "facet record");
static_assert(offsetof(VX_FacetElement, edgeDirections) == 20 &&
                  offsetof(VX_FacetElement, flags) == 36,
              "facet field offsets");
static_assert(sizeof(VX_LineElement) == 20, "line record");
static_assert(offsetof(VX_LineElement, typeCode) == 8 &&
                  offsetof(VX_LineElement, edgeDirections) == 16,
              "line field offsets");
static_assert(sizeof(VX_PointElement) == 16, "point record");
static_assert(offsetof(VX_PointElement, property) == 12, "point field offsets");
static_assert(sizeof(VX_IncidentFacetElement) == 36, "incident facet record");
static_assert(offsetof(VX_IncidentFacetElement, lowerSolid) == 20 &&
                  offsetof(VX_IncidentFacetElement, lowerFace) == 28 &&
                  offsetof(VX_IncidentFacetElement, facet) == 32,
              "incident facet field offsets");
static_assert(sizeof(VX_GapElement) == 20, "gap element record");
static_assert(offsetof(VX_GapElement, lowerFace) == 12 && offsetof(VX_GapElement, alignment) == 16,
              "gap element field offsets");

// The two derived records are not standard-layout, for which offsetof is only
// conditionally supported; GCC and Clang lay out a single non-virtual base first, and
// these checks hold on both.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(sizeof(VX_IdRange) == 12, "id range record");
static_assert(offsetof(VX_IdRange, min) == 0 && offsetof(VX_IdRange, max) == 4 &&
                  offsetof(VX_IdRange, third) == 8,
              "id range field offsets");
static_assert(sizeof(VX_ControlSolidElement) == 104, "control solid record");
static_assert(offsetof(VX_ControlSolidElement, box) == 56, "control solid box offset");
#pragma GCC diagnostic pop
