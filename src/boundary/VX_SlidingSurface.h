#pragma once

#include <cstdint>
#include <memory>

#include "basic/VX_Array.h"
#include "basic/VX_Geometry.h"
#include "matrix/block/VX_PutGetIndices.h"
#include "mesh/core/VX_SimpleMesh.h"

class VX_Mesh;
class VX_PeriodicConditions;
class VX_TextFile;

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

// 0 unless both end points lie on the line (within DISTANCE_JUDGE); otherwise +1 when
// the edge from p to q runs the way the line does (positive dot product with end minus
// start of the line), -1 otherwise.
int edge_direction_on_line(const VX_InfiniteLine& line, const VX_3dPoint& p, const VX_3dPoint& q);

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
  // direction); surfaceData: the boundary's sliding set data (not owned).
  VX_SlidingMeshExtruction(int boundaryNumber, VX_Mesh* mesh, int numDomains,
                           const VX_PeriodicConditions* conditions,
                           const SlideSurfaceData* surfaceData);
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
  // Sets bit 0 of the flag byte of every solid with a sliding edge, clears it elsewhere.
  void MarkContactingElements();
  // Adds the coupling with a neighbour domain, which owns the neighbour's positions.
  void AddConnectionMesh(int ownDomain, int neighbourDomain,
                         std::unique_ptr<EdgePositionArray> positions);

  int numDomains;
  VX_Mesh* mesh;
  VX_PointerArray<VX_SlidingConnectionMesh> connectionMeshes;
  int boundaryNumber;
  bool hasSlidingNodes = false;
  const VX_PeriodicConditions* conditions;
  const SlideSurfaceData* surfaceData;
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

  std::unique_ptr<ChainIndex> chainIndex;
};
