#pragma once

#include <cstdint>
#include <memory>

#include "boundary/intermesh/VX_InterfaceMesh.h"
#include "domain/VX_InterfaceCoupling.h"
#include "domain/VX_PutGetExchange.h"

class VX_BinaryFile;
class VX_BlockPutGetProfile;
class VX_FarBoundaries;
class VX_Mesh;
class VX_MeshSet;
class VX_MeshSetPotentials;
class VX_TextFile;
struct VX_GeometrySettings;

// What one domain shares with each other domain of the mesh set: the coinciding
// surface nodes, edges and facets, found by the processes together and kept per
// partner in the neighbour meshes of the own domain's interface mesh. Every exchange
// here is collective over the world communicator: all processes call it in the same
// order and pass the same barriers, also without partners (a process without a domain
// takes part with nothing to send).
//
// Life cycle: Setup, MakePairs, ExchangeInterfaceMarks during the mesh pre-processing;
// then, whenever mesh-set potentials connect their domains, MakePutGetProfiles, which
// lists the shared unknowns of each pair in the pair order.
class VX_InterMeshBoundary : public VX_PutGetExchange {
 public:
  // Which neighbour meshes of the own extrusion a ring pass reads on each side: the
  // plain and source-side pairs (neighbours) or the image-side pairs of a periodic
  // boundary (imageNeighbours).
  enum class Side { Sources, Images };
  // No mesh set, no extrusions, no domain count, not periodic.
  VX_InterMeshBoundary();
  VX_InterMeshBoundary(const VX_InterMeshBoundary&) = delete;
  VX_InterMeshBoundary& operator=(const VX_InterMeshBoundary&) = delete;
  virtual ~VX_InterMeshBoundary();

  // Stores a new domain-count cell holding the set's number of domains (every call).
  // The first call also records the set and the number of domains, makes the
  // per-domain extrusion array and creates the own domain's interface mesh on the own
  // mesh (which collects the surface nodes).
  virtual void Setup(VX_MeshSet* set);
  // Collective. CollectNodes, ExchangeNodes, a barrier, ExchangeEdges and
  // ExchangeFacets; then the pair lists and the neighbour-mesh array of the own
  // extrusion are cut to their counts (a sender keeps an empty neighbour mesh towards
  // a domain it does not touch; a receiver has none). Nodes pair within the tolerance of
  // geometry.
  virtual void MakePairs(const VX_GeometrySettings& geometry);
  // Collective. Lists, for the own domain and each partner, the positions of the node
  // (edge) unknowns they share, in the pair order, in the block vector put/get profile
  // of the potentials: an unknown that one side lacks (a fixed item) is left out on
  // both sides, so position k of the two lists names the same unknown; edge entries
  // carry the pair's orientation. a and b are not used by this boundary.
  void MakeNodePutGetProfile(VX_MeshSetPotentials* potentials) override;
  void MakeEdgePutGetProfile(VX_MeshSetPotentials* potentials, int a, int b) override;
  // Collective. Makes a new extrusion array and the own domain's interface mesh (which
  // collects the surface nodes afresh), pairs the nodes again, then a barrier.
  virtual void CreateInterfaceMeshes(const VX_GeometrySettings& geometry);
  // Collective. Pairs the edges and facets again and cuts the pair lists as MakePairs
  // does.
  virtual void UpdatePairs();
  // MatchMeshesImpl with the same meshes.
  virtual int MatchMeshes(VX_Mesh* meshA, VX_Mesh* meshB);
  // Nothing: the interface mesh collected its surface nodes when it was made.
  virtual void CollectNodes();
  // Collective. Makes the potential-interface marks of paired nodes and edges equal on
  // both sides of every pair: the sender's mark where it is not 0, else the receiver's.
  virtual void ExchangeInterfaceMarks();
  // Collective ring passes shared by the inter-mesh and the periodic boundaries. In
  // each stage the sender reads its neighbour mesh for its destination from side send,
  // the receiver its neighbour mesh for its source from side receive.
  //
  // The edge keys found on both sides append {edge, positive = not reversed} to the
  // edge pairs of both neighbour meshes, in key order on both sides.
  void PairEdgesOverRing(Side send, Side receive);
  // The facet keys found on both sides move the matched surface facets to the mesh's
  // inter-mesh facet array (periodic: the inter-mesh periodic one) and register them
  // with the potential interfaces.
  void PairFacetsOverRing(Side send, Side receive, bool periodic);
  // The potential-interface marks of the paired items agree afterwards on both sides.
  void ExchangeMarksOverRing(Side send, Side receive);
  // The positions of the shared unknowns (edges or nodes) of each pair go, in pair
  // order, into the block vector put/get profile of the potentials; an unknown missing
  // on one side is left out on both. periodic: the items of the mesh's own periodic
  // maps count as missing (their partner ties them within the domain).
  void ListSharedUnknowns(VX_MeshSetPotentials& potentials, bool edges, bool periodic, Side send,
                          Side receive);
  // The same over the plain neighbour meshes for unknowns whose coefficients already
  // give every domain that holds them the same value: the positions with the pairs'
  // orientations only.
  void ListSharedValues(VX_MeshSetPotentials& potentials, bool edges);

  // Collective. Makes the node values of the domains agree: values holds `width`
  // doubles per node of the own mesh (`nodes` of them, in node-index order), and every
  // row of a node that partner domains also hold gets their rows added, so each domain
  // holding the node ends with the sum over all domains that hold it. Only each
  // partner's own rows are added, so a node shared by several domains counts every
  // domain once. A process without a domain takes part with nothing (nodes 0). A
  // stator domain and a rotor domain of a stator/rotor run hold no node in common: the
  // nodes they pair (at the ends of the gap, which coincide while the rotor is at rest)
  // belong to two bodies that slide apart, so their rows are not added.
  void SumSharedNodeValues(double* values, int width, int nodes) const;
  // The own extrusion's neighbour meshes (an int32 count, then each one's Write); a
  // process without a domain writes nothing.
  virtual void Write(VX_BinaryFile& file);
  // The title line, then the pairs of every extrusion held here, partner by partner,
  // until a partner below the extrusion's domain comes (PrintPairs).
  virtual void Print(VX_TextFile* file);
  // Reads what Write wrote into the own extrusion's neighbour meshes. After a pairing
  // of this run, a file with another number of neighbour meshes stops the job, naming
  // the file; a boundary made for reading (pairsFromFile) takes the file's neighbour
  // meshes as they are.
  virtual void Read(VX_BinaryFile& file);
  // Collective. Pairs the surface nodes with every other domain: in each stage the
  // sender's surface nodes are matched by the receiver, which answers with the
  // sender's node numbers of the matches; both keep them, in the order of the
  // sender's nodes, as the node pairs of their neighbour mesh for the partner (a
  // sender keeps one even when nothing matched). Afterwards the paired nodes carry
  // VX_Node::OnInterMeshBoundary and the surface-node arrays are released.
  virtual void ExchangeNodes(const VX_GeometrySettings& geometry);
  // Collective. Pairs the boundary edges with every other domain through their keys
  // (MakeEdgeList): the keys found on both sides append {edge, positive = not
  // reversed} to the edge pairs of the neighbour mesh for the partner, in key order on
  // both sides; the paired edges then carry VX_EdgeElement::OnInterMeshBoundary.
  // Returns the number of domains.
  virtual int ExchangeEdges();
  // Collective. Pairs the boundary facets with every other domain through their keys
  // (MakeFacetList) and moves each matched surface facet to the mesh's inter-mesh
  // facet array, registering it with the potential interface of its region or of the
  // partner's. A partner without a neighbour mesh leaves that stage's lists empty.
  virtual void ExchangeFacets();
  // Pairs the facets of two meshes whose interface meshes this process holds, registers
  // each with the potential interfaces under the other side's region and marks both
  // taken (without moving them to a facet array); returns the number of pairs.
  virtual int MatchMeshesImpl(VX_Mesh* meshA, VX_Mesh* meshB);
  // Prints the node and edge pairs of entry A (of mesh A towards mesh B) beside those
  // of entry B (of mesh B towards mesh A) and flushes the file. Mesh B or entry B may
  // be null (another process holds them): their fields print as -1.
  virtual void PrintPairs(VX_TextFile* file, VX_Mesh* meshA, VX_Mesh* meshB,
                          VX_NeighborMesh* entryA, VX_NeighborMesh* entryB);

  // The results of the periodic queries for a boundary without a period: the point
  // itself, and the fixed answers 0, 1 and value + 1.
  virtual int PeriodicQueryA() const { return 0; }
  virtual void TransformPoint(const double point[3], double result[3]) const;
  virtual int PeriodicQueryB() const { return 1; }
  virtual int PeriodicQueryC(int value) const { return value + 1; }
  virtual int PeriodicQueryD(int value) const { return value + 1; }

  // Keeps in both lists (sorted by facet key) only the records whose key the other
  // list also holds, in order; returns the number kept.
  static int MatchFacetLists(VX_SimpleArray<SimpleMesh::Facet>& own,
                             VX_SimpleArray<SimpleMesh::Facet>& received);
  // For matched lists of equal length: registers each own facet with the mesh's
  // potential interfaces under the received record's region and moves it to the
  // inter-mesh periodic (periodic set) or inter-mesh facet array; then drops the taken
  // surface facets.
  static void RegisterInterMeshFacets(VX_Mesh& mesh, const VX_SimpleArray<SimpleMesh::Facet>& own,
                                      const VX_SimpleArray<SimpleMesh::Facet>& received,
                                      bool periodic);

  // The own domain's interface; null on a process without a domain.
  VX_InterfaceExtruction* OwnExtrusion() const;
  // Whether two domains hold the same body: the domains below the stator count hold the
  // stator of a stator/rotor run, the others the rotor; without a rotor every domain
  // holds the stator.
  bool SameBody(int a, int b) const;
  // The number of stages of the ring schedule.
  int StageCount() const { return numDomains / 2; }
  // The partners of this process in a stage.
  VX_StagePartners Partners(int stage) const;

  // The first neighbour mesh of that side whose partner is domain; null when none (or
  // without an extrusion).
  static VX_NeighborMesh* SideNeighbour(const VX_InterfaceExtruction* own, Side side, int domain);

  VX_MeshSet* meshSet = nullptr;  // not owned
  int32_t numDomains = 0;
  uint8_t periodic = 0;
  // One slot per domain; only the own domain's slot is filled.
  std::unique_ptr<std::unique_ptr<VX_InterfaceExtruction>[]> extrusions;
  // The ring size of the stages.
  std::unique_ptr<int32_t> domainCount;
  // The run's far boundaries (not owned; null without them), whose infinite elements give
  // the shared edges, and with node unknowns the shared nodes, further unknowns. The
  // periodic conditions have none: the cards never combine them with infinite elements.
  const VX_FarBoundaries* farBoundaries = nullptr;
  // Set for a boundary of a run without pre-processing: its pairs come from the binary
  // mesh file of an earlier run, not from a pairing.
  bool pairsFromFile = false;
};

// The rows (width values each) of the nodes paired with a neighbour, in pair order;
// empty without a neighbour mesh.
VX_SimpleArray<double> paired_rows(const VX_NeighborMesh* neighbour, const double* values,
                                   int width);

// Releases a boundary handed to the mesh set.
void delete_inter_mesh_boundary(VX_InterMeshBoundary* boundary);

// Collective. How mesh-set potentials connect their domains through a boundary: the
// block vector put/get profile of the potentials, then the potentials' choice of the
// edge and node lists (VX_MeshSetPotentials::MakeMatrixPutGetProfiles).
void MakePutGetProfiles(VX_InterMeshBoundary* boundary, VX_MeshSetPotentials* potentials);

// Adds the index list of domain own towards partner to the own entry of profile: the
// listed positions in list order, each once, -1 skipped, as {position, positive} (for
// nodes positive is 1). The entries go to the list that own already holds towards
// partner, else to a new list; nothing is added when no position is left.
void MakeNodeIndexList(VX_BlockPutGetProfile& profile, int partner, int own,
                       const VX_SimpleArray<int32_t>& positions);
void MakeEdgeIndexList(VX_BlockPutGetProfile& profile, int partner, int own,
                       const VX_SimpleArray<SIGNED_INDEX>& positions);

// The operations of the inter-mesh boundary that the mesh and domain code call through
// the interfaces the run implements (analysis/wiring).
// Collective: creates the set's inter-mesh boundary, sets it up and pairs the meshes
// (nodes within the tolerance of geometry). farBoundaries are the run's far boundaries
// (not owned; null without them), which the boundary keeps for the unknowns of their
// infinite elements.
void set_up_inter_mesh_boundary(VX_MeshSet* set, const VX_FarBoundaries* farBoundaries,
                                const VX_GeometrySettings& geometry);
// Creates the set's inter-mesh boundary for a run that takes its meshes from the binary
// mesh file without pre-processing: set up on the own domain, unpaired, its pairs to be
// read from the file; it keeps farBoundaries as set_up_inter_mesh_boundary does. Not
// collective.
void create_inter_mesh_boundary_for_reading(VX_MeshSet* set, const VX_FarBoundaries* farBoundaries);
// Collective: makes the potential-interface marks of the paired nodes and edges agree.
void exchange_interface_marks(VX_MeshSet* set);
// Collective: a node that another domain of the same body (SumSharedNodeValues) marks
// as a conductor's (VX_Node::Conductor) or a dielectric's (VX_Node::Dielectric) gets
// that mark here too, so every domain holding it gives it the same node unknowns.
void share_conductor_node_marks(VX_MeshSet* set);
// The boundary's own section of the binary mesh file.
void write_inter_mesh_boundary(VX_InterMeshBoundary* boundary, VX_BinaryFile* file);
void read_inter_mesh_boundary(VX_InterMeshBoundary* boundary, VX_BinaryFile* file);
// The put/get profiles of the mesh-set potentials over the set's inter-mesh boundary; a
// mesh set of one domain has none and shares no unknown.
void connect_mesh_set_domains(VX_MeshSet* set, VX_MeshSetPotentials* potentials);
