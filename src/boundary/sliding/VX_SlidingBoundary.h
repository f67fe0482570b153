#pragma once

#include <memory>
#include <vector>

#include "boundary/sliding/VX_SlidingSurface.h"

class VX_BlockPutGetProfile;
class VX_MeshSet;
class VX_PeriodicConditions;

// A sliding boundary: the surface between a moving mesh (rotor) and a fixed one (stator)
// whose elements slide past each other. Every process holds the sliding surface of its
// own domain; a process without a domain holds none but takes part in every exchange.
class VX_SlidingBoundary {
 public:
  explicit VX_SlidingBoundary(int number) : number(number) {}

  // Collective: every domain adds, from its connection mesh with each other domain, the
  // list from its domain to that neighbour of the slide unknowns both use, in its own
  // numbering (increasing, as the neighbour's list of the same unknowns); an index -1 in
  // either connection list drops the entry. Connection lists of different lengths stop
  // the job naming both domains and lengths. Reports each pair in "check" and ends with
  // a barrier.
  void MakeEdgePutGetProfile(VX_BlockPutGetProfile& profile);
  // Collective over every process, once the boundaries have fixed their edges and before
  // the slide unknowns are numbered: the own domain drops its fixed end-ring positions
  // (DropFixedEndRings), then an end ring takes slide unknowns on every domain only
  // when no domain found a fixed own edge on it. A domain without an edge on an end ring
  // (a cut across the chain) thus numbers that ring as the domain that has it fixed;
  // a process without edge positions agrees and votes for nothing.
  void AgreeEndRings();

  VX_MeshSet* meshSet = nullptr;  // not owned; recorded when the extrusions are created
  int numDomains = 0;
  // The sliding surface of this process's domain; null on a process without a domain.
  std::unique_ptr<VX_SlidingMeshExtruction> extrusion;
  int number;
};

// The sliding boundaries of the run (one, from the CYCLIC card) and the collection mode
// (LINE_INPUT: the chain's mesh edges lie on the sliding line instead of being line
// elements). The operations run on every process in this order during the mesh-set
// pre-processing; those marked collective exchange with every other process.
class SlidingBoundaryList {
 public:
  // Creates, for every boundary not yet set up, this process's sliding surface over its
  // own domain mesh, with the run's periodic conditions, the sliding-surface data, the
  // run's boundary settings and the run's tolerance (all borrowed).
  void CreateExtrusions(VX_MeshSet* set, const VX_PeriodicConditions* conditions,
                        const SlideSurfaceData* data, const VX_BoundarySettings& settings,
                        const VX_GeometrySettings& geometry);
  // Collects the sliding edges of the own domain; returns the number of line elements
  // taken (0 in LINE_INPUT mode).
  int CollectSlideFaces();
  // Collective: gathers the sliding edges of all domains, then builds the chain, which
  // must span the moving mesh's extent along it (CheckChainSpan).
  void MakeSlideEdgeChains(const VX_GeometrySettings& geometry);
  // Marks the own domain's facets, nodes and edges on the sliding surface.
  void MakeSlideNodePositions();
  // The own domain's edge positions.
  void MarkSlideEdges();
  // Collective, once the edge positions are known: stops every process together unless
  // the fixed mesh's cells along the sliding surface (the stator's) are the DIVISION
  // cells of the slide unknowns: as many, each one pitch long and each end at a
  // multiple of the pitch, within 1e-6 of a pitch or DISTANCE_JUDGE along the ring. A
  // finer division leaves slide unknowns that only the moving mesh takes, a coarser or
  // shifted one ties the fixed mesh's edges along the surface to fewer unknowns than it
  // has. The message names DIVISION, the cells and the largest deviations found.
  void CheckDivision();
  // Collective, once the edge positions are known: stops every process together unless
  // the fixed and the moving mesh both have faces on the sliding surface, no boundary
  // face lies near it but off it (beyond DISTANCE_JUDGE), and the surface yields slide
  // unknowns; otherwise the meshes would never couple and every torque would be zero.
  // The message names the surface as the marker gives it, the faces found on it, the
  // largest deviation of the faces near it, and what to check.
  void CheckMeshesMeet();
  // Collective: marks the elements touching the surface and exchanges the edge positions
  // with every other domain, which become the connection meshes (ascending neighbour).
  void SetSlideContactingElements();

  // Collective: replaces the boundary's surface node and edge lists by those of all
  // domains: the own list first (coincident nodes merged), then every other process's in
  // ascending rank, a node that coincides with one already listed (a seam node) merged.
  // The pairwise exchanges run the ring schedule of partner stages. Nodes coincide
  // within the tolerance of geometry.
  static void GatherSlideMeshes(VX_SlidingBoundary& boundary, const VX_GeometrySettings& geometry);
  // Collective, once the chain is built: the sliding surface is the chain swept along
  // the sliding direction, and the moving mesh meets the fixed one only there, so at each
  // open end of the chain the moving mesh reaches no further (within DISTANCE_JUDGE) in
  // the direction in which the chain runs out. Stops every process together naming the
  // end and how far beyond it the moving mesh reaches otherwise.
  static void CheckChainSpan(VX_SlidingBoundary& boundary, const VX_GeometrySettings& geometry);

  std::vector<std::unique_ptr<VX_SlidingBoundary>> items;
  int mode = 0;
};

// The run's sliding boundaries; null unless the model slides (DISPLACEMENT 2).
extern std::unique_ptr<SlidingBoundaryList> sliding_boundary_list;

// The mesh pre-processing step of the sliding boundaries that follows the creation of
// the own sliding surface (create_sliding_extrusions, with the run's boundaries):
// (collective) collection, gathering and chaining, marks, edge positions and contacts.
void set_up_sliding_boundaries(VX_MeshSet* set, const VX_GeometrySettings& geometry);
