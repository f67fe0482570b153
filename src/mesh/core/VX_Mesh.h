#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <vector>

#include "mesh/core/VX_ImpedanceBoundary.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/core/VX_SimpleMesh.h"
#include "mesh/data/VX_ElementArray.h"
#include "mesh/data/VX_MeshFilePlaces.h"
#include "mesh/data/VX_NodeArray.h"

class VX_PrimitiveMesh;
class VX_GapElementSet;
class VX_PotentialInterfaces;
class VX_PeriodicMap;
class VX_PeriodicMaps;
class VX_MeshMaterialList;
class VX_TextFile;
class VX_BinaryFile;
class VX_ConvertedMeshOrigin;
class VX_NoryxMeshReader;
struct VX_DeformationInput;
class VX_BoundaryFacetTakers;
struct VX_GeometrySettings;
class VX_SourceFaces;

// Frees a block of untracked memory.
struct VX_UntrackedDelete {
  void operator()(void* block) const { untracked_free(block); }
};
// An int array in untracked memory, owned by its holder.
using VX_UntrackedInts = std::unique_ptr<int[], VX_UntrackedDelete>;

// What element references hold to reach the nodes and element arrays of a mesh: a mesh
// points at itself; a stand-in (a neighbour mesh) can point elsewhere.
class VX_PrimitiveMeshRefAccessor {
 public:
  VX_PrimitiveMesh* accessor = nullptr;
};

// A mesh reduced to its nodes, edges and element arrays, all six owned and existing
// from construction on.
class VX_PrimitiveMesh : public VX_PrimitiveMeshRefAccessor {
 public:
  // An empty mesh: every array empty, every id range {INT_MAX, 0, 0}, element arrays
  // with property flag 1, no centres and size maxima 0.
  explicit VX_PrimitiveMesh(int meshNumber);
  VX_PrimitiveMesh(const VX_PrimitiveMesh&) = delete;
  VX_PrimitiveMesh& operator=(const VX_PrimitiveMesh&) = delete;
  virtual ~VX_PrimitiveMesh() = default;

  // Sets the capacity of every array and list to its count (a count of 0 frees the
  // storage); the centres are not touched.
  virtual void ShrinkToFit();

  // Widens the element range (without resetting it) by the ranges of the solid, facet,
  // line and point arrays.
  void JoinElementIdRanges();

  // The steps with which a divider builds a part mesh from a source mesh, called on the
  // part. A copy takes the element's id, type and property field, starts its node-list
  // segment at the end of the part's node list and widens the part array's id range;
  // every other field of the new record is zero.
  //
  // Appends solid `solid` of the source with its node indices unchanged (still in the
  // source's numbering, which the divider renumbers with the nodes).
  void AppendSolidCopy(const VX_PrimitiveMesh& source, int solid);
  // The same for facet `facet` of the source (a facet that a field source claims).
  void AppendFacetCopy(const VX_PrimitiveMesh& source, int facet);
  // Moves every line of the source whose id is not -1 and whose two nodes both map to a
  // part node (nodeMap: one entry per source node, its part index or -1) into the part
  // with mapped node indices (its type code kept), and sets its id in the source to -1;
  // then cuts the line array and its lists to their counts.
  void TakeLines(VX_PrimitiveMesh& source, const int* nodeMap);
  // The same for the facets whose mark (one byte per source facet, non-zero for the
  // facets already copied by AppendFacetCopy) is 0.
  void TakeFacets(VX_PrimitiveMesh& source, const int* nodeMap, const uint8_t* marks);
  // Drops the nodes that no solid, facet or line uses, keeping the order of the rest
  // and the node id range, and renumbers the three node lists. nodeMap (one entry per
  // node) receives each node's new index or -1. Returns the number of nodes removed.
  int RemoveUnusedNodes(int* nodeMap);

  std::unique_ptr<VX_NodeArray> nodes;
  std::unique_ptr<VX_EdgeElementArray> edges;
  std::unique_ptr<VX_SolidElementArray> solids;
  std::unique_ptr<VX_FaceElementArray> facets;
  std::unique_ptr<VX_LineElementArray> lines;
  std::unique_ptr<VX_PointElementArray> points;
  int meshNumber;
  // The range of the element ids over the element arrays.
  VX_IdRange elementIdRange;
  // Where the solids and facets stand in the user's mesh file, the cells refinement
  // made of them and the id shifts since, which the mesh stops name; "mesh_data" keeps
  // them. Without file places for a generated mesh.
  VX_MeshFilePlaces places;
};

// The mesh of one domain (or, on process 0, a whole mesh before it is divided), with
// what the set-up of the run adds to it.
//
// Its methods live with the layer of the mesh library they belong to (src/mesh):
// core/VX_Mesh.cpp (construction, names, id ranges, node marks), core/VX_MeshChecks.cpp
// (properties and volumes), core/VX_PotentialInterfaces.cpp (potential regions),
// topo/VX_MeshEdges.cpp (edges), topo/VX_SurfaceFacets.cpp (surface facets and the
// per-kind sets), topo/VX_MeshSurfaceReduction.cpp (surface reduction and periodic
// pairing), io/VX_MeshNativeRead.cpp (native mesh file, node ids),
// io/VX_DomainMeshLoading.cpp (mesh files, element centres), io/VX_MeshBinaryFile.cpp
// ("mesh_data"), io/VX_MeshReport.cpp (the mesh report) and
// part/VX_MeshSetPreprocessing.cpp (minimum node distance). The part-building steps of
// VX_PrimitiveMesh are in core/VX_MeshPartCopy.cpp.
class VX_Mesh : public VX_PrimitiveMesh {
 public:
  // An empty mesh numbered meshNumber. Number 0 is "Global Mesh" ("Stator Mesh" with
  // DISPLACEMENT 2) read from "pre_geom"; n > 0 is "Rotor Mesh<n>" read from
  // "rotor_mesh", with motion n under DISPLACEMENT 2. Number -1 makes an empty mesh
  // that is about to receive a domain mesh: no name, no file name, no potential
  // interfaces. Every mesh gets empty surface facets and seven empty per-kind sets.
  // run: the run's answers the mesh asks for (not owned), DISPLACEMENT among them; a
  // mesh set gives the meshes it holds its own, so a part made for a set may start
  // without (a mesh without them is one of a run without DISPLACEMENT 2).
  explicit VX_Mesh(int meshNumber, VX_MeshRunServices* run = nullptr);
  ~VX_Mesh() override;

  // The primitive shrink, then the control-volume records and lists when present.
  void ShrinkToFit() override;
  // Raises the three maxima the post files number from: a node maximum below the
  // node range's max becomes that max minus 1, the same for the element maximum; the
  // material maximum becomes at least solidMaterialMaxId, the largest solid material id
  // of the run.
  virtual void MaxIds(int solidMaterialMaxId, int& materialMax, int& nodeMax,
                      int& elementMax) const;

  // Gives a received mesh its place in the mesh set: number, name (by the run's answers
  // the mesh has now), file base name and new empty potential interfaces. Motion index
  // and rotor flag stay.
  void SetMeshNumber(int n);
  // The run's answers (not owned); null for a mesh outside a run. Run() asserts that
  // there are some.
  VX_MeshRunServices* RunServices() const { return runServices; }
  VX_MeshRunServices& Run() const;
  void SetRunServices(VX_MeshRunServices* run) { runServices = run; }
  // The run has stator and rotor meshes (DISPLACEMENT 2 of the run's analysis kind);
  // false for a mesh without the run's answers.
  bool StatorRotorRun() const;
  // "" for a mesh that has no number yet.
  const char* Name() const { return name; }
  // "pre_geom" or "rotor_mesh"; null for a mesh that has no number yet.
  const char* FileBaseName() const { return fileBaseName; }

  // Reads the native mesh file (not null; opened and closed here), whose coordinates are
  // in the MESH_UNIT meshUnit, into this mesh with the five keep flags of
  // VX_NoryxMeshReader::ReadCards, then shrinks the arrays,
  // resolves the node ids, updates the id ranges and writes the read summary to
  // "check". With a deformation record (null: none) a full mesh collects its control
  // volumes. The messages of a converted file name the foreign file and its lines by
  // origin (null: the file is the user's own). A file from which no element of the kept kinds is
  // read (empty, binary, without an element block) stops the job with "Error in mesh file %s: no
  // elements read." (code 1); a node id defined twice or that no node carries stops it (MESH-1), a
  // solid id entered twice too (MESH-6). droppedNodeIds (null: not wanted) receives the
  // node ids that NODE_ORDER 1 left out of second-order entries, some more than once.
  virtual void ReadFile(VX_TextFile* file, int meshUnit, int keepNodes, bool keepSolids,
                        bool keepFacets, bool keepLines, bool keepPoints,
                        const VX_DeformationInput* deformation = nullptr,
                        const VX_ConvertedMeshOrigin* origin = nullptr,
                        std::vector<int>* droppedNodeIds = nullptr);
  // The checks of ReadFile on what reader has just read into this mesh, each stop naming
  // the file (the foreign file of a converted one) and the lines: a node id that two node
  // lines give or that no node line gives (MESH-1), a cell id that two entries give
  // (MESH-6; the cells are the solids, or the facets of a two-dimensional file, which the
  // sweep makes solids). Then resolves the node ids and notes the file places.
  void ResolveRead(const VX_NoryxMeshReader& reader);
  // One centre per solid (metres), in element order, replacing any earlier list: the
  // shape functions of the element's type at its reference centre applied to the
  // element's node positions.
  void ComputeElementCenters();
  // Replaces the node ids in the node lists of the solid, facet, line and point arrays
  // (ResolveElementNodeIds), then of the control volumes, by the indices of the nodes
  // that carry them. A missing id stops the job with VX_Error_Mesh1 naming the
  // smallest missing id and the first element that holds it.
  void ResolveNodeIds(const VX_NodeArray* nodeArray);
  void ResolveElementNodeIds(const VX_NodeArray* nodeArray);
  // Writes the element count (points left out) and range to stream and the node count
  // and range to "check" (each skipped while its stream is null).
  static void PrintReadSummary(FILE* stream, const char* fileName, const VX_Mesh* mesh);

  // The element range becomes the solid range (all three values) joined with the
  // facet, line and point ranges; control volumes are not joined.
  void UpdateElementIdRange();
  // UpdateElementIdRange, then, with control volumes, hands them to the deformation
  // record (through the run's answers, when the mesh has them) and joins their range.
  void UpdateIdRanges();
  // Widens the element range (without resetting it) by every element array's range,
  // control volumes included.
  void WidenElementIdRange();
  // Asserts that the stored range of every element array matches its ids (a stale
  // array range ends the process) and returns whether the element range is their join.
  bool CheckElementIdRanges() const;
  // Adds shift to every element id and to every non-empty element range (the mesh's
  // own range included), notes it in the file places and reports it to "check".
  void ShiftElementIds(int shift);
  // Adds shift to every node id and, unless there are no nodes, to the node range, notes
  // it in the file places and reports it to "check".
  void ShiftNodeIds(int shift);

  // Builds the mesh's edges from its solids, facets and lines (their node lists must
  // hold node indices): the edge array is emptied and rebuilt with every distinct node
  // pair once, ascending by (start node, end node), start below end, edge i numbered
  // i + 1; the element edge lists are rebuilt to point at them, with the edge-list
  // starts and edge-direction bits. Returns the number of edges. Timed on the
  // "VX_Mesh::GetEdges()" stop-watch.
  int GetEdges();

  // Surface facets: the faces of the solids that belong to one solid of the mesh, as
  // incident-facet records sorted by key (VX_SurfaceFacets.h).
  //
  // Replaces the surface-facet array by one record per face of every solid (solids
  // whose surface-exclusion field holds 1 contribute none), interior faces twice;
  // returns the number of records.
  int CollectSolidFaces();
  // For every facet element, in order: finds the surface-facet record of its corners
  // by binary search (the records must be sorted by key) and stores the facet's
  // position in it; when the facet's own node order reads the face reversed, swaps the
  // record's sides, so that afterwards the lower side runs the way the facet element's
  // nodes do. Facet elements that match no face are reported in "check". Returns the
  // number of facet elements found.
  int MatchFacetElements();
  // The surface-facet set-up of the per-domain set-up: collects, merges and matches
  // the faces, sets the distinct-face count of the per-kind sets, registers the faces
  // of the potential interfaces, runs the gap processing when gapSurfaces (the run has
  // gap materials, as the mesh settings say), keeps the faces with one solid and writes
  // the three count lines to "check". Timed on "*Faces_1". The gap processing compares
  // points with the tolerance of geometry and keeps the conductors apart around the cut
  // faces of sources (may be null; VX_GapElementSet::Process).
  void BuildSurfaceFacets(bool gapSurfaces, const VX_GeometrySettings& geometry,
                          const VX_SourceFaces* sources = nullptr);
  // The same faces without the gap processing, the count lines and the stop-watch.
  virtual void MakeSurfaceFacets();
  // Keeps, in order, the surface facets that exactly one solid has; returns the number
  // kept.
  int KeepOneSidedSurfaceFacets();
  // Drops the taken surface facets (both sides -1), keeping the order of the others;
  // returns the number left.
  int DropTakenSurfaceFacets();
  // Copies surface facet i, all fields, to the end of one per-kind set and marks it
  // taken; the list keeps it until the caller's next compaction.
  void AddBn0Facet(int i) { AddKindFacet(FacetKind::Bn0, i); }
  void AddHt0Facet(int i) { AddKindFacet(FacetKind::Ht0, i); }
  void AddFarBoundaryFacet(int i) { AddKindFacet(FacetKind::Far, i); }
  void AddPeriodicFacet(int i) { AddKindFacet(FacetKind::Periodic, i); }
  void AddSlidingFacet(int i) { AddKindFacet(FacetKind::Sliding, i); }
  void AddInterMeshFacet(int i) { AddKindFacet(FacetKind::InterMesh, i); }
  void AddInterMeshPeriodicFacet(int i) { AddKindFacet(FacetKind::InterMeshPeriodic, i); }
  void AddKindFacet(FacetKind kind, int i);

  // Surface reduction of the per-domain set-up (topo/VX_MeshSurfaceReduction.cpp).
  //
  // Lets the Bn = 0 and then the Ht = 0 planes of takers take their surface facets;
  // then, for each periodic boundary of periodicList, pairs the surface nodes and edges
  // with their periodic images, moves the facets paired within the mesh to the
  // periodic set (TakePeriodicFacets), notes on the condition the nodes it tied and the
  // facets it took (VX_PeriodicMap::tiedNodes, pairedFacets) and writes the two
  // independent counts to "check"; last writes the three remaining-facet counts to
  // "check". Nodes pair within the tolerance of geometry.
  void ReduceSurfaceFacets(VX_BoundaryFacetTakers& takers, const VX_GeometrySettings& geometry);
  // The distinct mesh nodes of the faces of the surface facets, in order of first
  // appearance (all face nodes, mid-side nodes included).
  void CollectSurfaceNodes(VX_SimpleArray<SimpleMesh::Node>& list) const;
  // The distinct mesh edges of the faces of the surface facets, in order of first
  // appearance, as {edge, lower end node, higher end node, reversed}.
  void CollectSurfaceEdges(VX_SimpleArray<SimpleMesh::Edge>& list) const;
  // Per node, a point of the model next to it: the centre (the type's centre weights) of
  // the first solid in array order that holds it; the node itself for a node of no
  // solid.
  std::vector<VX_3dPoint> NodeInsidePoints() const;
  // Makes the periodic node map anew and links every surface node that coincides with
  // the periodic image of a surface node (the first such image in list order): the
  // image node gets relation sign 0, its partner the boundary's periodic sign; a node
  // that is its own image is linked to itself. A pair whose nodes are each other's image
  // (a half turn) is linked once, with the image that the boundary's MutualPairSide
  // names for the node's face (NodeInsidePoints). A node that an earlier condition made
  // an image keeps that link (its ties follow the links to an independent node). images
  // receives the transformed list. Returns the number of surface nodes that coincide
  // with an image.
  int MatchPeriodicNodes(const VX_PeriodicMap& boundary,
                         const VX_SimpleArray<SimpleMesh::Node>& surfaceNodes,
                         VX_SimpleArray<SimpleMesh::Node>& images,
                         const VX_GeometrySettings& geometry);
  // Makes the periodic edge map anew and links every surface edge whose two end nodes
  // are paired by this condition to the surface edge joining their partners, noting an
  // image that runs against its partner (PeriodicReversed); an edge from a node to its
  // own image crosses the period and stays unlinked, and an image of an earlier
  // condition keeps its link. Returns the number of linked edges that have an end node
  // on the independent side (the independent ones).
  int MatchPeriodicEdges(const VX_PeriodicMap& boundary,
                         const VX_SimpleArray<SimpleMesh::Edge>& surfaceEdges);
  // Moves the surface facets whose face edges are all on a periodic boundary and whose
  // partner facet under the last matched condition (the corners' partners in the
  // periodic node map) is a surface facet of this mesh as well to the periodic set, and
  // drops them from the list. A facet whose partner lies in another domain stays for
  // the pairing between the domains, even when this mesh holds all the partner's edges.
  // Returns the number of facets taken.
  int TakePeriodicFacets();
  // For every rotational periodic boundary: the nodes and edges linked to themselves
  // (on the axis) lose the link; under an antiperiodic boundary they are fixed as on a
  // Bn = 0 plane.
  void TreatRotationAxis();
  // Marks the edges that belong to a solid of a total-potential region or to a
  // conducting facet (VX_EdgeElement::TotalPotential), on which the post-processing
  // adds no source potential; clears the mark on every other edge.
  void MarkNoSourceEdges();

  // Sets the potential-region bits (1-2) of every solid to its material's POTENTIAL;
  // with extendTotal (EXTEND_TOTAL of the mesh settings), a region solid that shares a
  // node with a solid of no region leaves its region (the shared nodes taken before any
  // change).
  void SetPotentialRegions(bool extendTotal);

  // Writes the mesh section of the binary mesh file: nodes and their id range, edges,
  // the solid, facet, line and point arrays (records, node list, edge list, id range,
  // centres when present), the faces of every potential interface of the run, the gap
  // elements, the impedance facet indices and the file places, each behind its count or
  // flag. The related-node and related-edge slots carry the partner's index, -1 for
  // none.
  void WriteBinary(VX_BinaryFile* file) const;
  // Reads a mesh section into this mesh, replacing what WriteBinary writes (an array
  // without centres in the file is left without centres) and turning the related
  // indices back into pointers. Name, number, surface facets and per-kind facet arrays
  // stay. A count beyond what the file holds, a short read or a position outside its
  // array stops the job with a message naming the file.
  void ReadBinary(VX_BinaryFile* file);

  // The summary of the mesh report: counts of nodes, volume elements, edges and facets,
  // each split by boundary kind, region and element type.
  void PrintSummary(FILE* output) const;
  // One row per edge: number, end node ids, flags and periodic relation.
  void PrintEdgeTable(FILE* output) const;

  // Lowers the minimum node distance to the smallest distance between two nodes of one
  // solid (metres; within each solid only) and returns it; unchanged without solids.
  double ComputeMinimumNodeDistance();
  // The smallest distance between two nodes of one solid as the solids are now (after
  // a refinement or the second-order conversion); DBL_MAX without solids.
  double SmallestNodeDistance() const;

  // Number of gap elements; 0 without gap data.
  int GapElementCount() const;
  // Number of facets of the impedance boundary; 0 without one.
  int ImpedanceFacetCount() const;
  // Adds 1 to the thin-conductor facet count for every facet element whose face
  // material is a thin conductor; the count is not reset.
  void CountThinConductorFacets();
  // Sets VX_Node::Conductor on the nodes of conducting solids and conducting facets.
  void MarkConductorNodes();
  // Sets VX_Node::Dielectric on the nodes of solids whose material has a permittivity.
  void MarkDielectricNodes();
  // Writes the mesh number into every solid.
  void SetElementMeshNumber();

  // Resolves the material ids of the solids and facets against the run's material
  // lists (a facet id that no face material has first gets a default face material,
  // one per id, and the face list is cut to its count). A solid id that no solid
  // material has raises VX_Error_Mesh4, which stops the job. Arrays whose properties
  // are already resolved are left as they are. Returns true.
  bool CheckProperties(VX_MeshMaterialList& solidMaterials, VX_MeshMaterialList& faceMaterials);
  // Appends a default material for every solid and every facet material id that its
  // list lacks, in element order, one per id.
  void AddMissingProperties(VX_MeshMaterialList& solidMaterials,
                            VX_MeshMaterialList& faceMaterials);
  // The facet material ids that the face list lacks, in facet order, one per id; empty
  // once the facets' properties are resolved.
  std::vector<int> MissingFaceMaterials(const VX_MeshMaterialList& faceMaterials) const;
  // Stores the volume of every solid (computed from its corner nodes) in its record and,
  // when the solid array has no centres yet, makes them. A solid whose volume is
  // negative (its nodes in the other orientation), zero (against the size of its
  // corners) or not a number stops the job (MESH-5) naming it: its faces would not pair
  // with its neighbours' and leave a boundary inside the model. Such an element is not
  // reoriented, since its volume alone cannot tell a mirrored element from a tangled one.
  void CheckVolumes();

  // Smallest distance between two nodes (metres); the largest double until measured.
  double minimumNodeDistance;
  // Control volumes of the deformation; null unless the mesh file brings them.
  std::unique_ptr<VX_ControlSolidElementArray> controlVolumes;
  // Gap data; null unless the run has gaps.
  std::unique_ptr<VX_GapElementSet> gapData;
  // The surface-impedance boundary; null while the mesh has no facet of a
  // surface-impedance material.
  std::unique_ptr<VX_ImpedanceBoundary> impedanceBoundary;
  // 0: the global motion moves the mesh; k > 0: motion k of the motion list.
  int motionIndex = 0;
  char name[24] = {};
  const char* fileBaseName = nullptr;  // a fixed text, not owned
  // One interface per potential region of the run; null for number -1.
  std::unique_ptr<VX_PotentialInterfaces> potentialInterfaces;
  int thinConductorFacetCount = 0;
  std::unique_ptr<VX_FacetElementArray> surfaceFacets;
  std::unique_ptr<PerKindFacetArrays> perKindFacets;
  // The run's periodic conditions (not owned); null until the set-up sets it.
  VX_PeriodicMaps* periodicList = nullptr;
  // Per node and per edge, of the last periodic condition paired: the index of the
  // partner (a node on the independent side holds -2 - the index of its image) or -1;
  // null until the periodic pairing makes them.
  VX_UntrackedInts periodicNodeMap;
  VX_UntrackedInts periodicEdgeMap;
  // The surface nodes and edges (indices) that the periodic pairing within the mesh
  // looked at (ReduceSurfaceFacets: the surface after the Bn = 0 and Ht = 0 planes took
  // theirs, before the periodic and inter-mesh boundaries took any facet), kept for the
  // pairing between the domains, which must look at the same items: a domain holds an
  // item of a periodic face also when its elements touch the face along an edge or at a
  // node only, through facets of the cut. Empty (and periodicSurfaceKept false) until
  // the reduction keeps them.
  std::vector<int32_t> periodicSurfaceNodes;
  std::vector<int32_t> periodicSurfaceEdges;
  bool periodicSurfaceKept = false;
  // Every pair that the periodic pairing within the mesh found, under every condition:
  // the node (edge) indices of an item and of its image, and whether the image's value
  // is the negative of the item's (an antiperiodic condition, or an image edge that runs
  // against the item's image). An item that is its own image pairs with itself. The
  // links of the nodes and edges keep only one partner each; these pairs keep every
  // one, for the chains of images where the faces of several conditions meet.
  struct PeriodicPair {
    int32_t item;
    int32_t image;
    int32_t negative;
  };
  std::vector<PeriodicPair> periodicNodePairs;
  std::vector<PeriodicPair> periodicEdgePairs;
  // 1 for a domain mesh of the rotor.
  int rotorFlag = 0;

 private:
  void SetNames(int n);

  VX_MeshRunServices* runServices = nullptr;
};
