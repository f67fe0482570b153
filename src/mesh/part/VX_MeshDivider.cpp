/*
 * Splits one mesh held by process 0 into part meshes and gives each of them to the process whose
 * rank is its domain number. Distribute drives the work: it remembers the field sources, lets the
 * derived class's Divide cut the mesh, then keeps or sends the parts, while the other processes
 * only receive. Both ways of cutting end in the same steps, in which the chosen solids and the
 * source faces are copied first and FinishPart then adds nodes, lines and remaining facets. The
 * block divider either cuts real meshes level by level or, when a cut face exists, computes part
 * numbers first so that solids around the cut can be moved together before any mesh is built.
 * SetPartCount has to come before Distribute, because the part count starts at 0.
 */
#include "mesh/part/VX_MeshDivider.h"

#include <cstdio>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Sort.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/part/VX_METIS_Mesh.h"
#include "mesh/part/VX_MeshTransfer.h"

namespace {

// Sorts the n solids of centres into order by compare and hands out the sorted
// positions in count runs of equal length (the last ones shorter or empty): run(first,
// last) for each.
template <class Compare, class Run>
void sorted_runs(int n, const VX_3dPoint* centres, int count, const Compare& compare,
                 uint32_t* order, Run run) {
  // The index list is rebuilt from 0 on every call, so one buffer with room for n entries can
  // serve many sorts.
  for (int i = 0; i < n; ++i) order[i] = static_cast<uint32_t>(i);
  if (n > 0) {
    VX_QuickSort(order, static_cast<size_t>(n), centres, sizeof(VX_3dPoint),
                 VX_RecordCompare(compare));
  }
  // The run length is n / count rounded up. With n = 10 and count = 4 it is 3, giving runs 0-3,
  // 3-6, 6-9 and 9-10; with n = 5 and count = 4 it is 2, and the last run is 5-5, which is empty.
  // Clamping both ends to n keeps run called exactly count times, and callers rely on that to
  // compute a block's position from its indices.
  int length = n / count;
  if (length * count < n) ++length;
  for (int r = 0; r < count; ++r) {
    const int first = r * length < n ? r * length : n;
    const int last = (r + 1) * length < n ? (r + 1) * length : n;
    run(first, last);
  }
}

// The file places of the solids and facets that part holds.
VX_MeshFilePlaces places_of_part(const VX_MeshFilePlaces& places, const VX_Mesh& part) {
  // The places are selected by element id and not by position, since a solid's index in the part
  // differs from its index in the source while its id is kept.
  std::vector<int32_t> solidIds(static_cast<size_t>(part.solids->Count()));
  for (int e = 0; e < part.solids->Count(); ++e)
    solidIds[static_cast<size_t>(e)] = (*part.solids)[e].id;
  std::vector<int32_t> facetIds(static_cast<size_t>(part.facets->Count()));
  for (int e = 0; e < part.facets->Count(); ++e)
    facetIds[static_cast<size_t>(e)] = (*part.facets)[e].id;
  return places.Part(solidIds, facetIds);
}

}  // namespace

bool VX_MeshDivider::SetPartCount(int count) {
  VX_CHECK(count >= 1);
  partCount = count;
  return true;
}

std::unique_ptr<VX_Mesh> VX_MeshDivider::Distribute(int& firstDomain,
                                                    std::unique_ptr<VX_Mesh> mesh,
                                                    const VX_SourceFaces* sources) {
  VX_CHECK(firstDomain >= 0 && firstDomain + partCount <= mpi_size());
  // Divide has no parameter for the sources, so they reach it through this member. It is set for
  // the length of one call only; a Divide made outside Distribute sees null and treats the mesh as
  // having no source or cut faces.
  fieldSources = sources;
  const int rank = mpi_rank();
  std::unique_ptr<VX_Mesh> own;
  VX_PartMeshes parts;
  if (rank == 0) {
    VX_CHECK(mesh);
    // Divide consumes the mesh, so the file places must be taken out before it and shared among
    // the finished parts afterwards.
    const VX_MeshFilePlaces places = std::move(mesh->places);
    parts = Divide(std::move(mesh));
    VX_CHECK(static_cast<int>(parts.size()) == partCount);
    for (std::unique_ptr<VX_Mesh>& part : parts) part->places = places_of_part(places, *part);
  }
  // Every process walks the same loop, so each send from process 0 meets the receive of the one
  // rank equal to domain. With firstDomain 0 and 3 parts, process 0 keeps part 0 and sends to 1
  // and 2; a second call with 2 parts sends to 3 and 4, and process 0 gets null back.
  for (int i = 0; i < partCount; ++i) {
    const int domain = firstDomain + i;
    if (rank == 0) {
      if (i == 0 && firstDomain == 0) {
        own = std::move(parts[0]);
        continue;
      }
      VX_Mesh* part = parts[static_cast<size_t>(i)].get();
      sendMesh(part, domain);
      if (check_stream) {
        std::fprintf(check_stream, "send to %d, nodeCount=%d, solidCount=%d\n", domain,
                     part->nodes->Count(), part->solids->Count());
        std::fflush(check_stream);
      }
      // Each part is released right after its send, so process 0 does not hold all of them until
      // the loop ends.
      parts[static_cast<size_t>(i)].reset();
    } else if (rank == domain) {
      own = std::make_unique<VX_Mesh>(-1);
      recieveMesh(own.get(), 0);
      if (firstDomain != 0) own->rotorFlag = 1;
    }
  }
  // clear alone would keep the capacity; the shrink asks for the memory of one number per solid to
  // be given back.
  elementPart.clear();
  elementPart.shrink_to_fit();
  fieldSources = nullptr;
  // The count advances on every process, including those that received nothing, because all of
  // them must enter the next call with the same first domain.
  firstDomain += partCount;
  return own;
}

void VX_MeshDivider::CopySourceFacets(const VX_SourceFaces* sources, const VX_Mesh& source,
                                      VX_Mesh& part, uint8_t* flags) const {
  const int count = source.facets->Count();
  for (int j = 0; j < count; ++j) {
    // Each flag is written whatever its old value, so the same buffer can be passed for one part
    // after another. FinishPart hands the flags on to TakeFacets, which deals with the facets not
    // yet copied here.
    flags[j] = 0;
    if (sources && sources->IsSourceFace(source, j)) {
      part.AppendFacetCopy(source, j);
      flags[j] = 1;
    }
  }
  part.facets->ShrinkToFit();
}

bool VX_MeshDivider::HasCutFace(const VX_Mesh& mesh) const {
  if (!fieldSources || !mesh.facets) return false;
  for (int f = 0; f < mesh.facets->Count(); ++f) {
    if (fieldSources->IsCutFace(mesh, f)) return true;
  }
  return false;
}

VX_PartMeshes VX_MeshDivider::DivideByParts(std::unique_ptr<VX_Mesh> mesh,
                                            const std::vector<int>& solidParts,
                                            bool withCentres) const {
  VX_CHECK(mesh);
  VX_PartMeshes parts(static_cast<size_t>(partCount));
  VX_Mesh& source = *mesh;
  const int solids = source.solids->Count();
  VX_CHECK(static_cast<int>(solidParts.size()) == solids);
  VX_CHECK(!withCentres || source.solids->centres);
  std::vector<uint8_t> flags(static_cast<size_t>(source.facets->Count()));
  std::vector<int> nodeMap(static_cast<size_t>(source.nodes->Count()));
  // Parts are built in rising order from one source that gives up its lines and facets along the
  // way, so changing this order would change which part receives an element that several could
  // hold.
  for (int i = 0; i < partCount; ++i) {
    auto part = std::make_unique<VX_Mesh>(-1);
    for (int s = 0; s < solids; ++s) {
      // The whole solid list is scanned once per part, which is what keeps source order inside a
      // part. Each number must lie in 0 .. partCount - 1, as a solid with any other number would
      // be copied nowhere.
      if (solidParts[static_cast<size_t>(s)] != i) continue;
      part->AppendSolidCopy(source, s);
      if (!withCentres) continue;
      if (!part->solids->centres) {
        part->solids->centres = std::make_unique<VX_SimpleArray<VX_3dPoint>>();
      }
      part->solids->centres->Append((*source.solids->centres)[s]);
    }
    CopySourceFacets(fieldSources, source, *part, flags.data());
    part->solids->ShrinkToFit();
    FinishPart(source, *part, nodeMap.data(), flags.data());
    parts[static_cast<size_t>(i)] = std::move(part);
  }
  return parts;
}

void VX_MeshDivider::KeepCutsInOnePart(const VX_Mesh& mesh, std::vector<int>& parts) const {
  if (!fieldSources || !mesh.facets || !mesh.solids || partCount <= 1) return;
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_CHECK(static_cast<int>(parts.size()) == solids.Count());
  // Marks are kept per node index, so a solid that meets the cut in a single node counts as
  // touching it, even without sharing a face.
  std::vector<uint8_t> onCut(static_cast<size_t>(mesh.nodes->Count()), 0);
  bool any = false;
  const VX_FaceElementArray& facets = *mesh.facets;
  for (int f = 0; f < facets.Count(); ++f) {
    if (!fieldSources->IsCutFace(mesh, f)) continue;
    const VX_FacetElement& facet = facets[f];
    const int count = element_type_table.Facet(facet.typeIndex).nodes;
    VX_CHECK(facet.nodeStart >= 0 && facet.nodeStart + count <= facets.nodeList.Count());
    for (int k = 0; k < count; ++k) {
      const int node = facets.nodeList[facet.nodeStart + k];
      VX_CHECK(node >= 0 && node < mesh.nodes->Count());
      onCut[static_cast<size_t>(node)] = 1;
      any = true;
    }
  }
  if (!any) return;
  // The solids that hold a node of a cut, and how many of them each part holds.
  std::vector<int> held;
  std::vector<int> perPart(static_cast<size_t>(partCount), 0);
  for (int s = 0; s < solids.Count(); ++s) {
    const VX_SolidElement& solid = solids[s];
    const int count = element_type_table.Solid(solid.typeIndex).nodes;
    VX_CHECK(solid.nodeStart >= 0 && solid.nodeStart + count <= solids.nodeList.Count());
    bool touches = false;
    for (int k = 0; k < count && !touches; ++k) {
      touches = onCut[static_cast<size_t>(solids.nodeList[solid.nodeStart + k])] != 0;
    }
    if (!touches) continue;
    held.push_back(s);
    const int part = parts[static_cast<size_t>(s)];
    VX_CHECK(part >= 0 && part < partCount);
    ++perPart[static_cast<size_t>(part)];
  }
  // The strict comparison keeps the lowest part on a tie: counts 2, 5, 5 give part 1. Choosing the
  // part that already holds most of these solids moves the fewest.
  int target = 0;
  for (int p = 1; p < partCount; ++p) {
    if (perPart[static_cast<size_t>(p)] > perPart[static_cast<size_t>(target)]) target = p;
  }
  // A part whose every solid touches the cut would be left without solids: a domain
  // with no elements has nothing to solve, so the division stops and says why.
  std::vector<int> totals(static_cast<size_t>(partCount), 0);
  for (const int part : parts) ++totals[static_cast<size_t>(part)];
  for (int p = 0; p < partCount; ++p) {
    const size_t k = static_cast<size_t>(p);
    // The target can only gain solids, and a part with none at the cut loses nothing, so neither
    // is tested. A part with 4 solids, all 4 at the cut, stops the job; with 5 solids and 4 at the
    // cut it keeps one and passes.
    if (p != target && perPart[k] != 0 && totals[k] == perPart[k]) {
      stop_runf(1, StopLog::errors_and_check,
                "**** The cut of a fixed-current surface goes whole into one domain, and "
                "every solid of another of the %d domains holds one of its nodes, which would "
                "leave that domain empty: run the mesh on fewer domains. Job stops. ****\n",
                partCount);
    }
  }
  for (const int s : held) parts[static_cast<size_t>(s)] = target;
}

void VX_MeshDivider::FinishPart(VX_Mesh& source, VX_Mesh& part, int* nodeMap,
                                const uint8_t* flags) {
  VX_NodeArray& nodes = *part.nodes;
  const VX_NodeArray& from = *source.nodes;
  // All source nodes are copied first because the copied solids and source faces still refer to
  // nodes by their source index. RemoveUnusedNodes then compacts the array, and the node map it is
  // given is what TakeLines and TakeFacets need to translate their own node indices, so these
  // three calls must stay in this order.
  nodes.SetCapacity(from.Count());
  nodes.SetCount(from.Count());
  for (int i = 0; i < from.Count(); ++i) nodes[i] = from[i];
  // Assigning through the base class copies the id range alone and leaves the node records just
  // written untouched.
  static_cast<VX_IdRange&>(nodes) = from;
  part.RemoveUnusedNodes(nodeMap);
  part.TakeLines(source, nodeMap);
  part.TakeFacets(source, nodeMap, flags);
  part.motionIndex = source.motionIndex;
}

VX_BlockMeshDivider::VX_BlockMeshDivider(int domainCount, int nx, int ny, int nz,
                                         const VX_GeometrySettings& geometry)
    : VX_MeshDivider(domainCount), blocks{nx, ny, nz}, geometry(geometry) {
  VX_CHECK(nx >= 1 && ny >= 1 && nz >= 1);
}

bool VX_BlockMeshDivider::SetPartCount(int count) {
  // Widening the first factor makes the whole product 64-bit: 2000 * 2000 * 2000 is 8000000000,
  // which an int could not hold, and a wrapped value might match the count by accident.
  const long long product = static_cast<long long>(blocks[0]) * blocks[1] * blocks[2];
  if (product != count) {
    stop_runf(1, StopLog::errors_and_check,
              "Error in the input-mesh card: NX*NY*NZ = %d*%d*%d = %lld differs from the "
              "number of domains %d.\n Job stops.\n",
              blocks[0], blocks[1], blocks[2], product, count);
  }
  return VX_MeshDivider::SetPartCount(count);
}

VX_Mesh* VX_BlockMeshDivider::MakeBlockMesh(VX_Mesh& source, VX_Mesh* part, int first, int last,
                                            const uint32_t* order) {
  const VX_SolidElementArray& solids = *source.solids;
  VX_CHECK_MSG(solids.centres, "centers");
  // An empty run appends no solids, yet the part still goes through the source faces and
  // FinishPart, so it exists as a mesh and keeps its place in the numbering.
  const int end = last < solids.Count() ? last : solids.Count();
  if (end > first && !part->solids->centres) {
    part->solids->centres = std::make_unique<VX_SimpleArray<VX_3dPoint>>();
  }
  for (int p = first; p < end; ++p) {
    const int solid = static_cast<int>(order[p]);
    part->AppendSolidCopy(source, solid);
    part->solids->centres->Append((*solids.centres)[solid]);
  }
  std::vector<uint8_t> flags(static_cast<size_t>(source.facets->Count()));
  CopySourceFacets(fieldSources, source, *part, flags.data());
  part->solids->ShrinkToFit();
  std::vector<int> nodeMap(static_cast<size_t>(source.nodes->Count()));
  FinishPart(source, *part, nodeMap.data(), flags.data());
  return part;
}

VX_PartMeshes VX_BlockMeshDivider::CutLevel(VX_PartMeshes meshes, int count,
                                            int (*compare)(const VX_3dPoint*, const VX_3dPoint*,
                                                           const VX_GeometrySettings&),
                                            uint32_t* order) {
  // One run would be the whole mesh again, so it is passed through uncopied; a 1 x 1 x 1 division
  // returns the very mesh it was given.
  if (count == 1) return meshes;
  const auto compareCentres = [this, compare](const void* a, const void* b) {
    return compare(static_cast<const VX_3dPoint*>(a), static_cast<const VX_3dPoint*>(b), geometry);
  };
  VX_PartMeshes cut;
  cut.reserve(meshes.size() * static_cast<size_t>(count));
  for (std::unique_ptr<VX_Mesh>& mesh : meshes) {
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_CHECK_MSG(solids.centres, "centers");
    // The runs are handed out before the next mesh overwrites order. Run r of mesh m lands at
    // position m * count + r of cut, the layout that Divide's renumbering depends on.
    sorted_runs(solids.Count(), solids.centres->Array(), count, compareCentres, order,
                [&](int first, int last) {
                  cut.push_back(std::make_unique<VX_Mesh>(-1));
                  MakeBlockMesh(*mesh, cut.back().get(), first, last, order);
                });
    mesh.reset();
  }
  return cut;
}

std::vector<int> VX_BlockMeshDivider::BlockParts(const VX_Mesh& mesh) const {
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_CHECK_MSG(solids.centres, "centers");
  // The same cuts as CutLevel, on lists of solid indices in the order a part mesh
  // would hold them: slabs, then columns, then blocks, each in equal-count runs.
  std::vector<std::vector<int>> groups(1);
  for (int s = 0; s < solids.Count(); ++s) groups[0].push_back(s);
  int (*const compares[3])(const VX_3dPoint*, const VX_3dPoint*, const VX_GeometrySettings&) = {
      compare_points_xyz, compare_points_yzx, compare_points_zxy};
  for (int axis = 0; axis < 3; ++axis) {
    const int count = blocks[axis];
    if (count == 1) continue;
    const auto compare = [this, axis, &compares](const void* a, const void* b) {
      return compares[axis](static_cast<const VX_3dPoint*>(a), static_cast<const VX_3dPoint*>(b),
                            geometry);
    };
    std::vector<std::vector<int>> cut;
    for (const std::vector<int>& group : groups) {
      const int n = static_cast<int>(group.size());
      std::vector<VX_3dPoint> centres(group.size());
      std::vector<uint32_t> order(group.size());
      for (int i = 0; i < n; ++i) {
        // The group's centres are packed together so that sorted_runs can work with positions 0 ..
        // n - 1 inside the group. These positions are translated back below: group 4, 7, 9 with
        // order 2, 0, 1 yields solids 9, 4, 7.
        centres[static_cast<size_t>(i)] = (*solids.centres)[group[static_cast<size_t>(i)]];
      }
      sorted_runs(n, centres.data(), count, compare, order.data(), [&](int first, int last) {
        cut.emplace_back();
        for (int p = first; p < last; ++p) {
          cut.back().push_back(group[order[static_cast<size_t>(p)]]);
        }
      });
    }
    groups = std::move(cut);
  }
  // Group (i NY + j) NZ + k is block (i, j, k), part i + NX j + NX NY k.
  const int nx = blocks[0];
  const int ny = blocks[1];
  const int nz = blocks[2];
  std::vector<int> parts(static_cast<size_t>(solids.Count()), 0);
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) {
      for (int k = 0; k < nz; ++k) {
        for (const int s : groups[static_cast<size_t>((i * ny + j) * nz + k)]) {
          parts[static_cast<size_t>(s)] = i + nx * j + nx * ny * k;
        }
      }
    }
  }
  return parts;
}

VX_PartMeshes VX_BlockMeshDivider::Divide(std::unique_ptr<VX_Mesh> mesh) {
  VX_CHECK(mesh);
  // A mesh with a cut face is divided by the solids' blocks with the solids around the
  // cut gathered into one of them; the parts then hold their solids in source order.
  if (HasCutFace(*mesh)) {
    // BlockParts only reads the mesh, so the part numbers can still be changed by
    // KeepCutsInOnePart before DivideByParts consumes it.
    std::vector<int> parts = BlockParts(*mesh);
    KeepCutsInOnePart(*mesh, parts);
    return DivideByParts(std::move(mesh), parts, true);
  }
  // Sized for the whole mesh, the buffer also suffices for the later levels, whose meshes each
  // hold a subset of these solids.
  std::vector<uint32_t> order(static_cast<size_t>(mesh->solids->Count()));
  VX_PartMeshes slabs;
  slabs.push_back(std::move(mesh));
  slabs = CutLevel(std::move(slabs), blocks[0], compare_points_xyz, order.data());
  // Slab i cut into columns gives columns i * NY + j; each column into blocks likewise.
  VX_PartMeshes columns = CutLevel(std::move(slabs), blocks[1], compare_points_yzx, order.data());
  VX_PartMeshes cells = CutLevel(std::move(columns), blocks[2], compare_points_zxy, order.data());
  const int nx = blocks[0];
  const int ny = blocks[1];
  const int nz = blocks[2];
  // Cells come out with z running fastest, while part numbers have x running fastest, so the loop
  // moves each cell once to its new index.
  VX_PartMeshes parts(cells.size());
  for (int i = 0; i < nx; ++i) {
    for (int j = 0; j < ny; ++j) {
      for (int k = 0; k < nz; ++k) {
        parts[static_cast<size_t>(i + nx * j + nx * ny * k)] =
            std::move(cells[static_cast<size_t>((i * ny + j) * nz + k)]);
      }
    }
  }
  return parts;
}

std::unique_ptr<VX_MeshDivider> make_mesh_divider(int domainCount, int method, const int blocks[3],
                                                  const VX_GeometrySettings& geometry) {
  // The new divider knows the domain count but has no part count yet, so the caller sets one
  // before each Distribute. Null tells mesh_set_pre_processing to obtain the meshes without
  // dividing.
  if (method == 1) return std::make_unique<VX_METIS_Mesh>(domainCount);
  if (method == 2) {
    return std::make_unique<VX_BlockMeshDivider>(domainCount, blocks[0], blocks[1], blocks[2],
                                                 geometry);
  }
  return nullptr;
}
