#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class VX_InterMeshBoundary;
class VX_MagneticSolidProperty;
class VX_Mesh;
class VX_PeriodicNodeRows;
class VX_PostField;
class VX_TextFile;

// A force region: solid materials whose total magnetic force and torque are wanted as
// one number. The force is the sum of the element nodal forces (element_nodal_forces:
// in reduced-potential elements those of the total field) of the layer of elements just
// outside the region, taken at the nodes on the region's boundary; the torque is about
// the origin. On a periodic face the region's nodes are
// completed across the face: a node whose partner is a region node counts as one, the
// elements around it join the layer, and what they give it goes to the region node,
// carried over by the period, unless the node is a region node itself (a region cut by
// the face), whose sides then keep their own layers' forces. The lists are built on the
// own domain mesh at the first evaluation and kept.
struct VX_ForceRegion {
  std::vector<int> matIds;                                 // MAT_IDs as read
  std::string place;  // where the MAT_IDS list stands in the input (card_place)
  std::vector<const VX_MagneticSolidProperty*> materials;  // after linking; not owned
  bool listsBuilt = false;
  std::vector<int> elements;  // the layer outside the region (solid indices)
  std::vector<int> nodes;     // the region's boundary nodes (node indices)
  const VX_Mesh* mesh = nullptr;
  // With periodic partners, per own node whose partner alone or which alone is a region
  // node: the part of its completed force that the region takes (1 / the domains
  // holding it; 0 for the partner); -1 for every other node; empty without partners.
  std::vector<double> faceShares;
};

struct VX_ForceRegions {
  std::vector<VX_ForceRegion> regions;
};

// The run's force regions; null when none was read.
extern std::unique_ptr<VX_ForceRegions> nodal_force_regions;

// The NO_FORCE_REGIONS card block: the count (0: no record), then per region
// "* NO_MAT_IDS *" (> 0) and its MAT_IDs (> 0) over as many lines as they take.
void read_nodal_force_regions(VX_TextFile* input);
// Replaces each MAT_ID by its solid material (an unknown id stops the job).
void link_nodal_force_regions();
// Releases every region's lists; with all, the whole record.
void free_nodal_force_regions(int all);

// Builds the region's lists on the own domain mesh (null on a process without a
// domain). With borders (the inter-mesh boundary of a set of several domains) a node
// of a region element of any domain counts as a region node on every domain that holds
// it, so the layer is the same whatever the cut; collective then. With periodic (the
// periodic partners of the own nodes; null for none) a node whose partner is a region
// node counts as one too, so the layer takes the elements of both sides of a periodic
// face; collective then.
void build_force_region_lists(VX_ForceRegion& region, const VX_Mesh* mesh,
                              const VX_InterMeshBoundary* borders,
                              const VX_PeriodicNodeRows* periodic = nullptr);
// This process's part of the force (N) and torque (N m, about the origin) of a region
// from the field's bound step: the layer elements of the own domain; node forces and
// positions turned by the motion of their mesh. atPoints: MAT_POINTS not 0. Builds the
// lists at the first call (collective then, see build_force_region_lists). With
// periodic, the forces at partnered nodes are summed over the domains and completed
// across the periodic faces before the region takes its part of them; collective.
// With crossed (null: none), the region's nodes where it is not 0 (nodes of elements
// that a coil's conductor passes through, by own node) are left out.
void region_force_and_torque(VX_ForceRegion& region, const VX_PostField& field, bool atPoints,
                             double* force, double* torque,
                             const VX_PeriodicNodeRows* periodic = nullptr,
                             const uint8_t* crossed = nullptr);
// Collective. The force and torque of every region (six values each, in region order)
// of the whole model: every process's parts added in rank order. Empty without regions.
std::vector<double> force_region_results(const VX_PostField& field, bool atPoints,
                                         const VX_PeriodicNodeRows* periodic = nullptr,
                                         const uint8_t* crossed = nullptr);
// The table "Force in regions (N) and torque(Nm)" of the results; nothing without
// regions.
void print_force_regions(FILE* file, const std::vector<double>& results);
