#pragma once

#include <cstdio>
#include <memory>
#include <vector>

class VX_InterMeshBoundary;
class VX_MagneticSolidProperty;
class VX_Mesh;
class VX_PostField;
class VX_TextFile;

// A force region: solid materials whose total magnetic force and torque are wanted as
// one number. The force is the sum of the element nodal forces (nodal_force_kernel) of
// the layer of elements just outside the region, taken at the nodes on the region's
// boundary; the torque is about the origin. The lists are built on the own domain mesh
// at the first evaluation and kept.
struct VX_ForceRegion {
  std::vector<int> matIds;                                 // MAT_IDs as read
  std::vector<const VX_MagneticSolidProperty*> materials;  // after linking; not owned
  bool listsBuilt = false;
  std::vector<int> elements;  // the layer outside the region (solid indices)
  std::vector<int> nodes;     // the region's boundary nodes (node indices)
  const VX_Mesh* mesh = nullptr;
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
// it, so the layer is the same whatever the cut; collective then.
void build_force_region_lists(VX_ForceRegion& region, const VX_Mesh* mesh,
                              const VX_InterMeshBoundary* borders);
// This process's part of the force (N) and torque (N m, about the origin) of a region
// from the field's bound step: the layer elements of the own domain; node forces and
// positions turned by the motion of their mesh. atPoints: MAT_POINTS not 0. Builds the
// lists at the first call (collective then, see build_force_region_lists).
void region_force_and_torque(VX_ForceRegion& region, const VX_PostField& field, bool atPoints,
                             double* force, double* torque);
// Collective. The force and torque of every region (six values each, in region order)
// of the whole model: every process's parts added in rank order. Empty without regions.
std::vector<double> force_region_results(const VX_PostField& field, bool atPoints);
// The table "Force in regions (N) and torque(Nm)" of the results; nothing without
// regions.
void print_force_regions(FILE* file, const std::vector<double>& results);
