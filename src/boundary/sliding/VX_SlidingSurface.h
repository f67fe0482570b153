#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Array.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_OwnedArray.h"
#include "matrix/block/VX_PutGetIndices.h"
#include "matrix/vector/VX_PotentialRecords.h"
#include "mesh/core/VX_SimpleMesh.h"

class VX_Mesh;
class VX_PeriodicConditions;
class VX_Potentials;
class VX_TextFile;
struct VX_BoundarySettings;

// The sliding-surface data of the CYCLIC card of a stator/rotor model (DISPLACEMENT 2):
// the number of divisions of one period, the property id of the line elements that give
// the generating chain, the snap fitness of the sliding unknowns and, with LINE_INPUT 1,
// the line on which the chain's mesh edges lie.
struct SlideSurfaceData {
  int division = 0;
  int surfaceMaterial = 0;
  double fitness = 0.0;
  int lineInput = 0;
  bool hasLine = false;
  VX_InfiniteLine line = {};
};

// 0 unless both end points lie on the line (within DISTANCE_JUDGE of geometry);
// otherwise +1 when the edge from p to q runs the way the line does (positive dot
// product with end minus start of the line), -1 otherwise.
int edge_direction_on_line(const VX_InfiniteLine& line, const VX_3dPoint& p, const VX_3dPoint& q,
                           const VX_GeometrySettings& geometry);

// A point in the surface-coordinate plane of a sliding surface.
struct VX_2dPoint {
  double u = 0.0;
  double v = 0.0;
};

// Where a sliding edge of a domain lies on the sliding surface: the chain positions
// (rings) of its two end nodes and their periodic coordinates.
struct EDGE_POSITION {
  int32_t edge = 0;  // index in the domain's edge array
  int32_t startRing = 0;
  int32_t endRing = 0;
  uint8_t padding[4] = {};
  double startCoordinate = 0.0;
  double endCoordinate = 0.0;
};
static_assert(sizeof(EDGE_POSITION) == 32, "edge position record");

// The free sliding edges of one domain with the domain's moving flag: the list that the
// domains exchange to couple their sliding unknowns.
class EdgePositionArray : public VX_SimpleArray<EDGE_POSITION> {
 public:
  // " no, fixed   = %d  %d\n", " motion\n", " count = %d\n", then per record
  // "  %d  (%d) - (%d)\n" with its edge and its two rings.
  void Print(VX_TextFile* file) const override;

  int no = 0;     // stays 0
  int fixed = 0;  // the owning domain mesh moves (its rotor flag)
  // The motion index of the owning mesh when it moves; -1 otherwise, and in a list
  // received from another domain until the exchange fills it.
  int motion = -1;
};

// The coupling of one domain's sliding unknowns with those of one neighbour domain.
struct VX_SlidingConnectionMesh {
  // Per shared sliding variable, its index in the neighbour's numbering.
  std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> neighbourIndices =
      std::make_unique<VX_SimpleArray<SIGNED_INDEX>>();
  int ownDomain = 0;
  int neighbourDomain = 0;
  // Per shared sliding variable, its index in this domain's numbering; null until the
  // sliding variables are numbered.
  std::unique_ptr<VX_SimpleArray<SIGNED_INDEX>> ownIndices;
  // The neighbour's edge positions.
  std::unique_ptr<EdgePositionArray> positions;
};

// The current slide of the mesh that owns an edge-position list, along the sliding
// direction (radians for a rotation, metres for a translation). Asked only for a list
// whose owner moves (`fixed` not 0).
using SlideShiftOf = std::function<double(const EdgePositionArray& list)>;

// Which sliding unknowns a domain uses: `compactIndex` has one entry per sliding unknown
// position, -1 while unused, 1 once an own edge combination refers to it, and after
// NumberUsed its number among the used ones; `usedPositions` lists the used positions in
// increasing order; `sharedVariables` the terms of neighbour edges on positions this
// domain uses too.
struct SlidingVariableTable {
  // Every entry -1 (the array extended to count entries where shorter); the two lists
  // emptied.
  void Reset(int count);
  // Numbers the marked positions 0, 1, ... in increasing position and lists them in
  // `usedPositions`; returns their number.
  int NumberUsed();

  std::unique_ptr<VX_SimpleArray<int>> compactIndex = std::make_unique<VX_SimpleArray<int>>();
  std::unique_ptr<VX_SimpleArray<int>> usedPositions = std::make_unique<VX_SimpleArray<int>>();
  std::unique_ptr<VX_SimpleArray<VARIABLE>> sharedVariables =
      std::make_unique<VX_SimpleArray<VARIABLE>>();
  int count = 0;
};

// The terms of one edge's combination of sliding unknowns (VARIABLE name 13, 0-based
// positions): a term on a position already present is merged by adding the
// coefficients; a zero coefficient adds nothing. Clear keeps the storage, so rebuilding
// combinations allocates only while the longest one grows.
class SlidingCombination {
 public:
  void Clear() { count = 0; }
  void Add(int position, double coefficient);
  int Count() const { return count; }
  const VARIABLE& operator[](int i) const { return terms[static_cast<size_t>(i)]; }
  // Sum of coefficient x values[position] over the terms.
  double Apply(const double* values) const;

 private:
  std::vector<VARIABLE> terms;
  int count = 0;
};

// The sliding surface of one sliding boundary as seen from this process's domain: the
// generating chain, collected from the domain's line elements (or mesh edges on the
// sliding line), then gathered over all domains, sorted and chained, and the marks of
// the domain's facets, nodes, edges and elements on the surface that it sweeps along the
// sliding direction of the first periodic condition.
//
// Chain vocabulary: the chain is the sorted surface edge list, edge k running from chain
// node k to chain node k + 1; the chain points are the surface coordinates of chain
// nodes 0 .. n (a closed chain repeats point 0 at n). The chain position (ring) of a mesh
// node is the lowest index of a chain point closer than DISTANCE_JUDGE to the node's
// surface coordinates, -1 when there is none.
class VX_SlidingMeshExtruction {
 public:
  // conditions: the run's periodic conditions (not owned; the first gives the sliding
  // direction); surfaceData: the boundary's sliding set data (not owned); boundary: the
  // run's boundary settings (not owned), whose far-boundary condition tells whether the
  // far boundary fixes its edges; geometry: the run's tolerance, which every point
  // comparison reads (not owned).
  VX_SlidingMeshExtruction(int boundaryNumber, VX_Mesh* mesh, int numDomains,
                           const VX_PeriodicConditions* conditions,
                           const SlideSurfaceData* surfaceData, const VX_BoundarySettings& boundary,
                           const VX_GeometrySettings& geometry);
  ~VX_SlidingMeshExtruction();
  VX_SlidingMeshExtruction(const VX_SlidingMeshExtruction&) = delete;
  VX_SlidingMeshExtruction& operator=(const VX_SlidingMeshExtruction&) = delete;

  // Collection (per domain). Adds one sliding edge per line element whose property id
  // is SURFACE_MAT_ID, from its first to its second node; returns their number.
  int CollectSlideLines();
  // Adds every mesh edge whose two end nodes lie on the sliding line, from its start to
  // its end node.
  void CollectSlideEdgesOnLine();
  // Adds the sliding edge from p to q: the first edge of an empty list makes nodes 0 and
  // 1; later nodes that coincide with a listed node (within DISTANCE_JUDGE) take its
  // index. The edge is stored start < end with reversed = 1 when p took the larger
  // index. An edge whose two nodes coincide stops the job naming `what` (the line
  // element or mesh edge) and the coordinates.
  void AddSurfaceEdge(const SimpleMesh::Node& p, const SimpleMesh::Node& q, const char* what,
                      int id);

  // Chain (identical on every process once the lists are gathered). Sorts the nodes by
  // coordinates, restores every edge's orientation, chains the edges head to tail and
  // numbers nodes and edges along the chain; fills the chain points, the pitch, the
  // closed flag and the end sign. No edges stop the job ("No sliding edges. Job is
  // quited \n", code 1); edges that do not form one path stop it ("Sliding edges do not
  // connect. Job is quited \n", code 1); a closed chain warns and continues.
  void MakeSlideEdgeChain();
  // The chain position of a point; -1 when it is off the chain.
  int ChainPosition(const double p[3]) const;
  // Moves the surface facets whose face nodes all lie on the chain to the sliding facet
  // array, flagging their nodes and edges with the boundary number; collects the
  // distinct flagged nodes. Returns slidingNodes.
  SimpleMesh::NodeArray* MarkSlidingFaces();
  // Clears the sliding flag of edges that cross the rings, then records the positions of
  // the free sliding edges and which end rings carry unknowns.
  void MarkSlideEdges();
  // The position record of a sliding edge; an edge off the chain or across more than one
  // ring stops the job ("Something is wrong in definition of sliding face. Job is
  // stopped.\n", code 1).
  EDGE_POSITION EdgePosition(int edge) const;
  // The far boundary takes its faces only after the sliding edges are marked, so an end
  // ring that lies on a far boundary fixing its edges (Bn = 0) still counts as free then.
  // Once the boundaries are known: an end ring with a fixed own edge takes no unknowns,
  // and its fixed edge positions are dropped, so those edges keep their fixed potential.
  // The domains then agree on the end rings (VX_SlidingBoundary::AgreeEndRings).
  void DropFixedEndRings();
  // Appends, for both end nodes of every own free sliding edge when the mesh does not
  // move (a stator's), a record of two values: the node's ring and its periodic
  // coordinate (radians or metres, as PeriodicCoordinate gives it). A moving mesh appends
  // nothing.
  void AppendFixedNodes(std::vector<double>& out) const;
  // Sets bit 0 of the flag byte of every solid with a sliding edge, clears it elsewhere.
  void MarkContactingElements();
  // Adds the coupling with a neighbour domain, which owns the neighbour's positions.
  void AddConnectionMesh(int ownDomain, int neighbourDomain,
                         std::unique_ptr<EdgePositionArray> positions);

  // Sliding unknowns. The regular sliding mesh over one period has, with N = DIVISION,
  // n = number of chain edges and h = pitch, rings 0 .. n of N ring edges (edge j covers
  // the periodic coordinates j h .. (j + 1) h) and columns 0 .. n - 1 of N + 1 column
  // edges (edge j runs from ring k to ring k + 1 at j h). Builds the variable records:
  // the rings first (an excluded end ring takes none; ring n of a closed chain copies
  // ring 0, and with an end sign copies it times the sign), then the columns, whose edge
  // N repeats edge 0 (negated when the first periodic condition is antiperiodic) unless
  // that condition's symmetricity is -1. Returns the number of independent unknowns.
  int CreateSlidingVariables();
  // Sets the shift of the own edge positions (their owner's slide when it moves, else
  // 0), the snap fitness (FITTNESS, or 1e-10 for 0) and the upper snap bound.
  void UpdateShift(const SlideShiftOf& shiftOf);
  // Adds to result the combination of sliding unknowns that interpolates an edge whose
  // ends lie at the shifted periodic coordinates a and b, marking every position it
  // uses in the table when mark is set: an edge along ring r, an edge along a column
  // from ring A to ring B, and a skewed edge between rings A and B. The weights are the
  // line integrals of the regular mesh's edge functions along the straight edge, with
  // the periodic or antiperiodic images of the divisions of the second period.
  void RingEdgeCombination(int r, double a, double b, SlidingCombination& result, bool mark);
  void ColumnEdgeCombination(int A, int B, double a, double b, SlidingCombination& result,
                             bool mark);
  void SkewEdgeCombination(int A, int B, double a, double b, SlidingCombination& result, bool mark);
  // The combination of one edge position under a shift: the coordinates shifted and
  // brought into the two periods the regular mesh spans, then the rule of its rings.
  void EdgeCombination(const EDGE_POSITION& position, double shift, SlidingCombination& result,
                       bool mark);
  // Builds the combination of own edge position i (marking its positions) and, when it
  // has terms, gives *slideIndex a new potential in potentials holding them and returns
  // the position's mesh edge; returns -1 and leaves *slideIndex as it is otherwise.
  int EdgeSlidingPotential(int i, VX_Potentials& potentials, int* slideIndex);
  // Rebuilds the index lists of every connection mesh once the used positions are
  // numbered: the neighbour's positions, shifted by their owner's slide, are interpolated
  // without marking; the positions they use are numbered in the neighbour's way (0, 1,
  // ... increasing) and entry i of `ownIndices` and `neighbourIndices` then names the
  // same used sliding unknown in this domain's and in the neighbour's numbering.
  void MakeConnections(const SlideShiftOf& shiftOf);
  // The slide of a list: 0 when its owner does not move.
  static double ListShift(const EdgePositionArray& list, const SlideShiftOf& shiftOf);
  // Stops naming the marker and what keeps its edges from one chain: a node where it
  // branches, a node where two of its edges run in opposite directions, or its separate
  // chains with their ends.
  [[noreturn]] void StopDisconnectedChain() const;
  // How messages name the marker: the line elements of SURFACE_MAT_ID, or the mesh edges
  // on the sliding line; and the names of the surface coordinates, "(r, z)" for a turn.
  std::string MarkerName() const;
  std::string SurfaceCoordinateNames() const;
  int ChainEdgeCount() const { return surfaceEdges->Count(); }

  std::unique_ptr<SlidingVariableTable> variableTable;
  VARIABLE** ringVariables = nullptr;    // n + 1 entries, null for an excluded ring
  VARIABLE** columnVariables = nullptr;  // n entries of N + 1 records
  int numVariables = 0;
  double shift = 0.0;
  double fitness = 1e-10;
  double upperSnap = 1.0 - 0.49e-10;

  int numDomains;
  VX_Mesh* mesh;
  VX_PointerArray<VX_SlidingConnectionMesh> connectionMeshes;
  int boundaryNumber;
  bool hasSlidingNodes = false;
  // Set by MarkSlidingFaces: the boundary faces taken as sliding faces; the boundary faces
  // whose nodes all lie near the chain's points (within nearBand) but not all within
  // DISTANCE_JUDGE; and the largest distance of those faces' nodes from the chain's points.
  int slidingFaceCount = 0;
  int nearFaceCount = 0;
  double nearBand = 0.0;
  double largestDeviation = 0.0;
  const VX_PeriodicConditions* conditions;
  const SlideSurfaceData* surfaceData;
  const VX_BoundarySettings& boundarySettings;
  const VX_GeometrySettings& geometry;
  std::unique_ptr<SimpleMesh::NodeArray> surfaceNodes;
  std::unique_ptr<VX_SimpleArray<SimpleMesh::Edge>> surfaceEdges;
  double pitch = 0.0;
  std::unique_ptr<VX_SimpleArray<VX_2dPoint>> chainPoints;
  int firstRingFree = 0;
  int lastRingFree = 0;
  int firstOnAxis = 0;
  int lastOnAxis = 0;
  std::unique_ptr<SimpleMesh::NodeArray> slidingNodes;
  std::unique_ptr<EdgePositionArray> edgePositions;
  int coordinateKind = 0;  // 0, 1, 2: translation along x, y, z; 3: rotation
  double period = 0.0;
  int circulating = 0;
  int endSign = 0;

 private:
  class ChainIndex;
  void SortChain();
  void OrderAlongChain();
  // The ring pair of an edge with the wrap of a closed chain applied.
  void EdgeRings(int edge, int& startRing, int& endRing) const;
  uint16_t SlidingBits() const { return static_cast<uint16_t>(boundaryNumber & 7); }

  struct Snapped {
    int division;
    double fraction;
  };
  Snapped Snap(double x) const;
  void SetFitness();
  // The ring and the sign of division d of ring r in the two periods: its record index
  // comes back in d.
  void RingImage(int& d, int& r, double& sign) const;
  void AddTerm(const VARIABLE& record, double weight, SlidingCombination& result, bool mark);

  std::unique_ptr<ChainIndex> chainIndex;
  VX_OwnedArray<VARIABLE> variableBlock{"VX_SlidingMesh::variable"};
  VX_OwnedArray<VARIABLE*> variablePointers{"VX_SlidingMesh::h_variables"};
  SlidingCombination scratch;
  std::vector<int> usedScratch;
};
