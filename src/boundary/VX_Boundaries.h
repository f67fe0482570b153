#pragma once

#include <memory>

#include "boundary/cards/VX_PlaneSurfaces.h"
#include "boundary/infinite/VX_FarBoundary.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "potential/VX_MeshPotentials.h"

class InfiniteCondition;
class VX_BinaryFile;
class VX_Mesh;
class VX_MeshSet;
class VX_MeshSetPotentials;
struct SlideSurfaceData;

// The boundaries of the run: the far-boundary condition with one far boundary per
// domain, and the Bn = 0 and Ht = 0 symmetry-plane sets. The boundary-condition cards
// make it; while it exists it is the mesh potentials' source of fixed unknowns.
class VX_Boundaries : public VX_PotentialBoundaryConditions, public VX_FarBoundaries {
 public:
  // No condition, no far boundaries, empty plane sets, no mesh set.
  VX_Boundaries();
  ~VX_Boundaries() override;
  VX_Boundaries(const VX_Boundaries&) = delete;
  VX_Boundaries& operator=(const VX_Boundaries&) = delete;

  // Keeps the mesh set and asks the condition for the far boundary of each of its
  // domains, given the domain's mesh (null for other processes' domains) and the run's
  // settings the far boundaries read. Collective: infinite elements first take their
  // pole from the box of every domain's nodes (PlaceInfiniteElementPole).
  void CreateFarBoundaries(VX_MeshSet* meshSet, const VX_ElementSettings& element,
                           const VX_GeometrySettings& geometry);

  // The planes take their facets from the mesh's surface-facet list, Bn = 0 first, so
  // that a facet on planes of both kinds is a Bn = 0 facet.
  void TakePlaneFacets(VX_Mesh* mesh, const VX_GeometrySettings& geometry);
  // The mesh's far boundary takes what the other boundaries left; infinite elements
  // then stop the job if the pole sees one of their facets edge-on.
  void TakeFarBoundaryFacets(VX_Mesh* mesh);

  // The mesh's far boundary fixes its unknowns; withPlanes adds every node and edge
  // marked by a Bn = 0 plane or an A = 0 line.
  void FixBoundaryPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials, int withPlanes) override;
  // The periodic conditions of the cards (none without a list).
  int PeriodicCount() const override;
  VX_PeriodicItemLists& PeriodicLists(int k) override;
  void SetPeriodicPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials) override;

  // Write / Read of the own domain's far boundary (nothing on a process without a
  // domain or before the far boundaries exist).
  void Write(VX_BinaryFile* file) const;
  void Read(VX_BinaryFile* file);

  std::unique_ptr<VX_Ht0Surfaces> ht0Planes;
  std::unique_ptr<VX_Bn0Surfaces> bn0Planes;
  // The periodic conditions of the cards; null without a CYCLIC condition.
  std::unique_ptr<VX_PeriodicConditions> periodicConditions;
  // The sliding-surface data of the CYCLIC card; null unless the model slides.
  std::unique_ptr<SlideSurfaceData> slideSurface;
  VX_MeshSet* meshSet = nullptr;  // not owned
  // The run's boundary settings that the cards wrote (not owned; null for boundaries
  // made without cards), which the sliding surfaces read.
  const VX_BoundarySettings* settings = nullptr;

 private:
  // Sets the condition's pole to the centre of the mesh set's model, completed by its
  // symmetry planes (infinite_element_pole), and writes it to "check". Collective.
  void PlaceInfiniteElementPole(InfiniteCondition* infinite) const;
};

// The run's boundaries; null until the boundary-condition cards are read.
extern std::unique_ptr<VX_Boundaries> run_boundaries;
// Makes boundaries the run's boundaries and the mesh potentials' boundary conditions,
// releasing the ones before.
void install_boundaries(std::unique_ptr<VX_Boundaries> boundaries);
// Releases the run's boundaries with its sliding boundaries and sets (at the end of the
// run).
void release_boundaries();

// The steps of the run's boundaries that the mesh pre-processing calls through the run's
// pre-processing steps (analysis/wiring). Each does nothing while the run has no
// boundaries. geometry and element are the run's settings, which the steps compare
// points with and the far boundaries keep.
// Creates the far boundaries of the set when the cards name a far-boundary condition.
void create_far_boundaries(VX_MeshSet* meshSet, const VX_ElementSettings& element,
                           const VX_GeometrySettings& geometry);
// Flags the edges of the mesh on the A = 0 lines.
void flag_fixed_lines(VX_Mesh* mesh, const VX_GeometrySettings& geometry);
// Collective over the processes: the Bn = 0 and Ht = 0 planes find the surface facets
// of mesh (null on a process without a domain) on the cuts between domains, which they
// do not take (VX_PlaneSurfaces::FindCutFacets).
void find_plane_facets_on_cuts(VX_Mesh* mesh, const VX_GeometrySettings& geometry);
// The Bn = 0 planes, the Ht = 0 planes and the far boundary of the mesh's domain take
// their surface facets.
void take_bn0_facets(VX_Mesh& mesh, const VX_GeometrySettings& geometry);
void take_ht0_facets(VX_Mesh& mesh, const VX_GeometrySettings& geometry);
void take_far_boundary_facets(VX_Mesh& mesh);
// Collective over the processes of the inter-mesh boundary: a node or edge paired with
// another domain that a boundary fixes on either side is fixed on both.
void share_fixed_interface_items(VX_MeshSet* set);
// The mesh pre-processing step of the periodic conditions (collective): each condition
// is set up on the mesh set and pairs the items of its sides between the domains, then
// makes their potential-interface marks agree. Nothing without conditions.
void set_up_periodic_boundaries(VX_MeshSet* set, const VX_GeometrySettings& geometry);
// The put/get profiles of the mesh-set potentials over the set's inter-mesh boundary
// and then over every periodic condition (collective); a mesh set of one domain shares
// no unknown.
void connect_mesh_set_domains_with_periodic(VX_MeshSet* set, VX_MeshSetPotentials* potentials);
// The first mesh pre-processing step of the sliding boundary: the run's sliding boundary
// list (made on first use, with the line input of the cards' sliding surface) creates
// the own sliding surface from the run's periodic conditions and sliding-surface data.
void create_sliding_extrusions(VX_MeshSet* set, const VX_GeometrySettings& geometry);
