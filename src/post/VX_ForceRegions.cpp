/*
 * Finds the magnetic force and torque on groups of solid materials from nodal forces in the layer
 * of elements just outside each group. Reading the cards gives material ids, linking turns them
 * into material pointers, and the first evaluation builds per region the list of outer elements
 * and the region nodes they touch. Later evaluations reuse these lists until they are freed. Each
 * process sums its own elements' share, and the shares are then added over all processes into six
 * numbers per region, which the table prints. Linking must come before the first evaluation,
 * because the lists are chosen by comparing material pointers.
 */
#include "post/VX_ForceRegions.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/intermesh/VX_InterMeshBoundary.h"
#include "boundary/intermesh/VX_PeriodicNodeRows.h"
#include "element/VX_SolidMetric.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_CardInput.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/motion/VX_DynamicMotion.h"
#include "source/motion/VX_Motion.h"

std::unique_ptr<VX_ForceRegions> nodal_force_regions;

namespace {

// Compares addresses, not ids, so the pointers must come from the property set the mesh's
// materials are taken from. An id listed twice in a region does no harm, as the first match
// decides.
bool in_region(const VX_ForceRegion& region, const VX_MagneticSolidProperty* material) {
  for (const VX_MagneticSolidProperty* m : region.materials) {
    if (m == material) return true;
  }
  return false;
}

}  // namespace

// The old regions are dropped first, so a count of 0 leaves nodal_force_regions null, which the
// other functions take as nothing to do. The new record is published only once all its cards are
// read.
void read_nodal_force_regions(VX_TextFile* input) {
  nodal_force_regions.reset();
  read_card(input, "* NO_FORCE_REGIONS *\n", "%d");
  int count = 0;
  std::sscanf(CARD_INPUT.line, "%d", &count);
  // Bounding the count by the input left keeps a mistyped huge number from reaching the resize
  // below.
  if (count < 0 || count > remaining_card_bytes(input))
    card_error(input,
               "NO_FORCE_REGIONS must be 0 or more and no more than the rest of the input holds");
  if (count == 0) return;
  auto record = std::make_unique<VX_ForceRegions>();
  record->regions.resize(static_cast<size_t>(count));
  for (VX_ForceRegion& region : record->regions) {
    read_card(input, "* NO_MAT_IDS *\n", "%d");
    int materials = 0;
    std::sscanf(CARD_INPUT.line, "%d", &materials);
    if (materials <= 0 || materials > remaining_card_bytes(input) + 1)
      card_error(input,
                 "NO_MAT_IDS must be at least 1 and no more than the rest of the input holds");
    region.matIds = read_material_ids(input, "* MAT_IDS *\n", materials);
    // Kept so that link_nodal_force_regions can name the card when it looks the ids up later.
    region.place = card_place(input);
  }
  nodal_force_regions = std::move(record);
}

void link_nodal_force_regions() {
  if (!nodal_force_regions) return;
  int number = 0;
  for (VX_ForceRegion& region : nodal_force_regions->regions) {
    // Emptied first, so that linking again replaces the pointers instead of appending a second
    // set.
    region.materials.clear();
    const std::string asker =
        "MAT_IDS of force region " + std::to_string(++number) + ", " + region.place;
    for (int id : region.matIds) region.materials.push_back(get_mat_property(id, asker));
  }
}

// With all nonzero the regions themselves go. With 0 only what depends on the mesh is dropped: ids
// and material pointers stay, and the next evaluation rebuilds the lists, whose element and node
// indices hold for one mesh only.
void free_nodal_force_regions(int all) {
  if (!nodal_force_regions) return;
  if (all) {
    nodal_force_regions.reset();
    return;
  }
  for (VX_ForceRegion& region : nodal_force_regions->regions) {
    region.elements.clear();
    region.nodes.clear();
    region.listsBuilt = false;
    region.mesh = nullptr;
  }
}

// Marks elements in two passes: 1 for elements of the region, then 2 for other elements that touch
// a region node. A node becomes 2 when such an outer element of this mesh touches it, so nodes in
// the region's interior stay 1 and are left out of the lists.
void build_force_region_lists(VX_ForceRegion& region, const VX_Mesh* mesh,
                              const VX_InterMeshBoundary* borders,
                              const VX_PeriodicNodeRows* periodic) {
  // Set even when the lists end up empty, so a process without part of the region does not build
  // them again at each evaluation.
  region.listsBuilt = true;
  region.elements.clear();
  region.nodes.clear();
  region.faceShares.clear();
  region.mesh = nullptr;
  const bool held = mesh && mesh->solids;
  const int nodeCount = held ? mesh->nodes->Count() : 0;
  std::vector<double> regionNodes(static_cast<size_t>(nodeCount), 0.0);
  const VX_SolidElementArray* solids = held ? mesh->solids.get() : nullptr;
  std::vector<short> elementFlags(static_cast<size_t>(held ? solids->Count() : 0), 0);
  auto nodes_of = [&](int e, auto visit) {
    const VX_SolidElement& solid = (*solids)[e];
    const int n = VX_SolidElementType::Registry(solid.typeIndex)->num_nodes;
    const int* list = solids->nodeList.Array() + solid.nodeStart;
    for (int j = 0; j < n; ++j) visit(list[j]);
  };
  for (int e = 0; held && e < solids->Count(); ++e) {
    if (!in_region(region, solid_material(*solids, (*solids)[e]))) continue;
    elementFlags[static_cast<size_t>(e)] = 1;
    nodes_of(e, [&](int node) { regionNodes[static_cast<size_t>(node)] = 1.0; });
  }
  // A node may belong to the region only through an element of another domain. After the sum its
  // value is above 0 here too, and this domain's outer elements at it are found.
  if (borders) borders->SumSharedNodeValues(regionNodes.data(), 1, nodeCount);
  if (periodic) {
    // The region's copies of each node over its periodic images, and the domains
    // holding it. A region node whose partner is not one takes its completed force
    // (1 / holders of it, so that the region counts it once); where both are region
    // nodes, each keeps the force of its own side's layer, as for a node off the faces.
    std::vector<double> copies(static_cast<size_t>(nodeCount), 0.0);
    std::vector<double> holders(static_cast<size_t>(nodeCount), 1.0);
    for (int k = 0; k < nodeCount; ++k) copies[static_cast<size_t>(k)] = regionNodes[k] > 0.0;
    periodic->AddPartnerRows(copies.data(), 1, false);
    if (borders) borders->SumSharedNodeValues(holders.data(), 1, nodeCount);
    region.faceShares.assign(static_cast<size_t>(nodeCount), -1.0);
    for (int k = 0; k < nodeCount; ++k) {
      const size_t at = static_cast<size_t>(k);
      // Example: a region node held by 2 domains, whose partner is outside the region, has copies
      // 1 and share 0.5, so the two domains together add its force once. The partner gets share 0.
      // With both in the region copies is 2 and the share stays -1, meaning no special treatment.
      if (periodic->Partnered(k) && copies[at] < 1.5) {
        region.faceShares[at] = regionNodes[at] > 0.0 ? 1.0 / holders[at] : 0.0;
      }
      // Makes the partner of a region node count as a region node too, so the elements outside the
      // region across the periodic face join the layer.
      regionNodes[at] = copies[at];
    }
  }
  // Stands after the sums above so that a process without solids still takes part in them, with a
  // node count of 0.
  if (!held) return;
  std::vector<short> nodeFlags(static_cast<size_t>(nodeCount), 0);
  for (int k = 0; k < nodeCount; ++k) nodeFlags[static_cast<size_t>(k)] = regionNodes[k] > 0.0;
  for (int e = 0; e < solids->Count(); ++e) {
    if (elementFlags[static_cast<size_t>(e)] != 0) continue;
    nodes_of(e, [&](int node) {
      if (nodeFlags[static_cast<size_t>(node)] == 0) return;
      nodeFlags[static_cast<size_t>(node)] = 2;
      elementFlags[static_cast<size_t>(e)] = 2;
    });
  }
  for (int e = 0; e < solids->Count(); ++e) {
    if (elementFlags[static_cast<size_t>(e)] == 2) region.elements.push_back(e);
  }
  for (int k = 0; k < mesh->nodes->Count(); ++k) {
    if (nodeFlags[static_cast<size_t>(k)] == 2) region.nodes.push_back(k);
  }
  // Left null when no outer element was found, which makes the evaluation skip its element loop.
  if (!region.elements.empty()) region.mesh = mesh;
}

namespace {

// Adds the force f (N) at the node of the mesh, both turned by the mesh's motion, to
// the force and the torque about the origin.
void add_node_force(const VX_Mesh& mesh, int node, const double* f, double scale, double* force,
                    double* torque) {
  // The scale goes into the force before the cross product, so it acts on the torque as well. With
  // r = (2, 0, 0) and F = (0, 3, 0) after turning, the torque gains (0, 0, 6).
  const MOTION* motion = mesh_motion(mesh.motionIndex);
  VX_3dVector F{scale * f[0], scale * f[1], scale * f[2]};
  const VX_Node& n = (*mesh.nodes)[node];
  VX_3dVector r{n.x, n.y, n.z};
  rotate_vector_by_motion(&F, motion);
  rotate_vector_by_motion(&r, motion);
  VX_3dVector m;
  vector_cross(&r, &F, &m);
  force[0] += F.x;
  force[1] += F.y;
  force[2] += F.z;
  torque[0] += m.x;
  torque[1] += m.y;
  torque[2] += m.z;
}

}  // namespace

// Gives this process's part only; force_region_results adds the parts. The periodic rows given
// when the lists are built fix faceShares, so later calls should pass the same ones until the
// lists are freed.
void region_force_and_torque(VX_ForceRegion& region, const VX_PostField& field, bool atPoints,
                             double* force, double* torque, const VX_PeriodicNodeRows* periodic,
                             const uint8_t* crossed) {
  for (int d = 0; d < 3; ++d) force[d] = torque[d] = 0.0;
  const VX_Mesh* own = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  const VX_InterMeshBoundary* borders =
      field.meshSet ? field.meshSet->interMeshBoundary.get() : nullptr;
  if (!region.listsBuilt) build_force_region_lists(region, own, borders, periodic);
  // With periodic partners, the forces at the partnered nodes, summed per node and
  // completed across the domains and the periodic faces before the region takes them.
  const int ownNodes = own && own->solids ? own->nodes->Count() : 0;
  std::vector<double> faceForces(periodic ? 3 * static_cast<size_t>(ownNodes) : 0, 0.0);
  if (const VX_Mesh* mesh = region.mesh) {
    std::vector<char> marked(static_cast<size_t>(mesh->nodes->Count()), 0);
    for (int node : region.nodes) {
      // Nodes flagged in crossed add nothing to the region, though their elements are still
      // evaluated for their other nodes.
      if (!crossed || !crossed[node]) marked[static_cast<size_t>(node)] = 1;
    }
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    double values[kMaxSolidEdges];
    double forces[3 * kMaxSolidNodes];
    const VX_SolidElementArray& solids = *mesh->solids;
    for (int e : region.elements) {
      element.index = e;
      element.BindMetric();
      const VX_MagneticSolidProperty* material = solid_material(solids, solids[e]);
      VX_CHECK(material != nullptr && material->model != nullptr);
      element_nodal_forces(field, element, *material->model, atPoints, values, forces);
      for (int i = 0; i < element.Type()->num_nodes; ++i) {
        const int node = element.NodeIndex(i);
        if (!marked[static_cast<size_t>(node)]) continue;
        // A share of 0 is collected as well: that node adds nothing itself, but its force must
        // reach its partner in the region through the periodic sum.
        if (!region.faceShares.empty() && region.faceShares[static_cast<size_t>(node)] >= 0.0) {
          for (int d = 0; d < 3; ++d)
            faceForces[3 * static_cast<size_t>(node) + d] += forces[3 * i + d];
          continue;
        }
        add_node_force(*mesh, node, &forces[3 * i], 1.0, force, torque);
      }
    }
  }
  if (!periodic) return;
  if (borders) borders->SumSharedNodeValues(faceForces.data(), 3, ownNodes);
  periodic->AddPartnerRows(faceForces.data(), 3, true);
  for (int node = 0; node < ownNodes && !region.faceShares.empty(); ++node) {
    const double share = region.faceShares[static_cast<size_t>(node)];
    // Skips -1, whose force was already added directly in the element loop, and 0, whose force is
    // counted at the partner.
    if (share <= 0.0) continue;
    add_node_force(*own, node, &faceForces[3 * static_cast<size_t>(node)], share, force, torque);
  }
}

std::vector<double> force_region_results(const VX_PostField& field, bool atPoints,
                                         const VX_PeriodicNodeRows* periodic,
                                         const uint8_t* crossed) {
  if (!nodal_force_regions) return {};
  std::vector<double> own;
  for (VX_ForceRegion& region : nodal_force_regions->regions) {
    double F[3], M[3];
    region_force_and_torque(region, field, atPoints, F, M, periodic, crossed);
    own.insert(own.end(), F, F + 3);
    own.insert(own.end(), M, M + 3);
  }
  // Every process must hold the same number of regions, since the blocks are told apart by length
  // alone. With 2 regions each rank sends 12 numbers, and Fx of region 2 from rank 1 stands at 12
  // + 6 = 18. Adding in rank order gives each process the same sums.
  const std::vector<double> all = mpi_allgather_doubles(own);
  VX_CHECK(!own.empty() && all.size() % own.size() == 0);
  std::vector<double> results(own.size(), 0.0);
  for (size_t at = 0; at < all.size(); at += own.size()) {
    for (size_t k = 0; k < own.size(); ++k) results[k] += all[at + k];
  }
  return results;
}

void print_force_regions(FILE* file, const std::vector<double>& results) {
  if (!nodal_force_regions || !file) return;
  std::fputs(
      "***   Force in regions (N) and torque(Nm)      "
      "**********************************************\n",
      file);
  std::fputs(
      "         No.        Fx(N)         Fy(N)         Fz(N)         Mx(Nm)       My(Nm)  "
      "      Mz(Nm)\n",
      file);
  // Stops before an incomplete group of six; 12 values give rows 1 and 2, numbered in the order of
  // the input.
  for (size_t i = 0; 6 * i + 5 < results.size(); ++i) {
    const double* r = &results[6 * i];
    std::fprintf(file, "   RGN No.%4d  %12.4e  %12.4e  %12.4e  %12.4e  %12.4e  %12.4e \n",
                 static_cast<int>(i + 1), r[0], r[1], r[2], r[3], r[4], r[5]);
  }
  std::fputs("\n\n", file);
}
