#include "mesh/topo/VX_SurfaceFacets.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Cp932.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "basic/VX_Scratch.h"
#include "basic/VX_StopWatch.h"
#include "io/VX_File.h"
#include "mesh/core/VX_GapElementSet.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/topo/VX_CountingBuckets.h"

namespace {

bool same_key(const VX_IncidentFacetElement& a, const VX_IncidentFacetElement& b) {
  return compare_facet_keys(a, b) == 0;
}

// " <id> <id> <id>[ <id>]": the node ids of a face's corners, for messages.
std::string corner_ids(const VX_Mesh& mesh, const VX_IncidentFacetElement& face) {
  std::string text;
  for (int m = 0; m < face.cornerCount; ++m) {
    text += ' ';
    text += std::to_string(mesh.places.FileNodeId((*mesh.nodes)[face.corners[m]].id));
  }
  return text;
}

// The index of a solid that holds the face.
int solid_of(const VX_IncidentFacetElement& face) {
  return face.lowerSolid != -1 ? face.lowerSolid : face.upperSolid;
}

// Stops the job (MESH-6) naming a face that `count` solid records share wrongly: more
// than two solids, or two on the same side of it.
[[noreturn]] void raise_face_conflict(const VX_Mesh& mesh, const VX_IncidentFacetElement* records,
                                      int count) {
  std::string solids;
  std::string entered;
  for (int k = 0; k < count; ++k) {
    const int id = (*mesh.solids)[solid_of(records[k])].id;
    solids += k == 0 ? "" : (k + 1 == count ? " and " : ", ");
    solids += std::to_string(mesh.places.FileElementId(id));
    entered += mesh.places.Entered(id);
  }
  VX_Error error(6, "MESH");
  if (count > 2) {
    std::snprintf(error.message, sizeof error.message,
                  "The face with nodes%s of Mesh %d belongs to more than two solid elements: "
                  "%s.\n%s",
                  corner_ids(mesh, records[0]).c_str(), mesh.meshNumber, solids.c_str(),
                  entered.c_str());
  } else {
    std::snprintf(error.message, sizeof error.message,
                  "Solid elements %s of Mesh %d lie on the same side of the face with nodes%s: "
                  "an element entered twice, or elements that overlap.\n%s",
                  solids.c_str(), mesh.meshNumber, corner_ids(mesh, records[0]).c_str(),
                  entered.c_str());
  }
  error.Raise();
}

// Keeps, in order, the records that the test accepts; returns the number kept.
template <class Keep>
int compact_facets(VX_FacetElementArray& list, Keep keep) {
  VX_IncidentFacetElement* records = list.Array();
  const int count = list.Count();
  int kept = 0;
  for (int i = 0; i < count; ++i) {
    if (!keep(records[i])) continue;
    if (kept != i) records[kept] = records[i];
    ++kept;
  }
  list.SetCount(kept);
  list.SetCapacity(kept);
  return kept;
}

// canonical_facet_corners for the corner count checked by the caller, inlined into the
// loops over all solid faces. The neighbours of the lowest corner are found without a
// division by n.
inline bool canonical_corners(const int* corners, int n, int* key) {
  int p = 0;
  for (int m = 1; m < n; ++m) {
    if (corners[m] < corners[p]) p = m;
  }
  const int next = corners[p + 1 == n ? 0 : p + 1];
  const int previous = corners[p == 0 ? n - 1 : p - 1];
  const bool reversed = !(next < previous);
  key[0] = corners[p];
  key[1] = reversed ? previous : next;
  if (n == 4) key[2] = corners[p ^ 2];  // the corner opposite p
  key[n - 1] = reversed ? next : previous;
  return reversed;
}

}  // namespace

bool canonical_facet_corners(const int* corners, int n, int* key) {
  VX_CHECK(n == 3 || n == 4);
  return canonical_corners(corners, n, key);
}

namespace {

// The canonical corners of face `face` of a solid whose node indices start at nodes;
// true when the solid goes on the upper side of the face.
inline bool solid_face_corners(const int* nodes, const VX_SolidTypeSizes& type, int face,
                               int* corners) {
  const int n = type.faceCorners[face];
  VX_CHECK(n == 3 || n == 4);
  int cycle[4];
  for (int m = 0; m < n; ++m) cycle[m] = nodes[type.faceNodeTable[face][m] - 1];
  return canonical_corners(cycle, n, corners);
}

// Records that face r (the other side of q's face) goes on q's open side.
void join_opposite_side(VX_IncidentFacetElement& q, const VX_IncidentFacetElement& r) {
  if (q.lowerSolid == -1) {
    q.lowerSolid = r.lowerSolid;
    q.lowerFace = r.lowerFace;
  } else {
    q.upperSolid = r.upperSolid;
    q.upperFace = r.upperFace;
  }
}

// The solid faces that share one key (count of them from records) must be two, on
// opposite sides; anything else stops the job.
void check_face_group(const VX_Mesh& mesh, const VX_IncidentFacetElement* records, int count) {
  const bool sameSide = (records[0].lowerSolid == -1) == (records[1].lowerSolid == -1);
  if (count > 2 || sameSide) raise_face_conflict(mesh, records, count);
}

}  // namespace

void VX_IncidentFacetElement::SetFromSolidFace(const VX_PrimitiveMesh& mesh, int solid, int face) {
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_CHECK(solid >= 0 && solid < solids.Count());
  const VX_SolidElement& element = solids[solid];
  const VX_SolidTypeSizes& type = element_type_table.Solid(element.typeIndex);
  VX_CHECK(face >= 0 && face < type.faces);
  *this = VX_IncidentFacetElement();
  cornerCount = type.faceCorners[face];
  if (solid_face_corners(solids.nodeList.Array() + element.nodeStart, type, face, corners)) {
    upperSolid = solid;
    upperFace = static_cast<uint8_t>(face);
  } else {
    lowerSolid = solid;
    lowerFace = static_cast<uint8_t>(face);
  }
}

int VX_Mesh::CollectSolidFaces() {
  surfaceFacets = std::make_unique<VX_FacetElementArray>(this);
  const VX_SolidElementArray& list = *solids;
  constexpr uint8_t excluded = 1u << 4;  // the value 1 in the two-bit exclusion field
  auto faceCount = [&list](int i) {
    if ((list[i].flags & VX_SolidElement::SurfaceExclusionMask) == excluded) return 0;
    return static_cast<int>(element_type_table.Solid(list[i].typeIndex).faces);
  };
  int total = 0;
  for (int i = 0; i < list.Count(); ++i) total += faceCount(i);
  surfaceFacets->Reserve(total);
  for (int i = 0; i < list.Count(); ++i) {
    const int faces = faceCount(i);
    for (int k = 0; k < faces; ++k) surfaceFacets->AppendNew().SetFromSolidFace(*this, i, k);
  }
  return surfaceFacets->Count();
}

int MergeIncidentFacets(VX_Mesh& mesh) {
  VX_FacetElementArray& list = *mesh.surfaceFacets;
  const int m = list.Count();
  if (m == 0) return 0;
  ScratchPool scratch;
  // The permutation is sorted through packed copies of the keys, with the record's
  // position as the last key, so equal keys keep their collection order and the sort
  // reads contiguous memory only.
  struct PackedKey {
    uint64_t countAndFirst;
    uint64_t secondAndLast;
    int32_t position;
  };
  auto* order =
      static_cast<PackedKey*>(scratch.Allocate(static_cast<size_t>(m) * sizeof(PackedKey)));
  auto* sorted = static_cast<VX_IncidentFacetElement*>(
      scratch.Allocate(static_cast<size_t>(m) * sizeof(VX_IncidentFacetElement)));
  VX_CHECK(order != nullptr && sorted != nullptr);
  const VX_IncidentFacetElement* records = list.Array();
  for (int i = 0; i < m; ++i) {
    const VX_IncidentFacetElement& r = records[i];
    VX_CHECK(r.corners[0] >= 0 && r.corners[1] >= 0 && r.corners[r.cornerCount - 1] >= 0);
    order[i] = {static_cast<uint64_t>(r.cornerCount) << 32 | static_cast<uint32_t>(r.corners[0]),
                static_cast<uint64_t>(r.corners[1]) << 32 |
                    static_cast<uint32_t>(r.corners[r.cornerCount - 1]),
                i};
  }
  std::sort(order, order + m, [](const PackedKey& a, const PackedKey& b) {
    if (a.countAndFirst != b.countAndFirst) return a.countAndFirst < b.countAndFirst;
    if (a.secondAndLast != b.secondAndLast) return a.secondAndLast < b.secondAndLast;
    return a.position < b.position;
  });
  for (int i = 0; i < m; ++i) sorted[i] = records[order[i].position];

  // A key met three times or more is a face of more than two solids (a mesh that is
  // not conforming or that overlaps itself); two records on the same side of a face
  // are an element entered twice or two that overlap (an inverted element has stopped
  // the job at its volume). Either would leave a boundary inside the model.
  for (int i = 0; i + 1 < m; ++i) {
    if (!same_key(sorted[i], sorted[i + 1])) continue;
    int end = i + 2;
    while (end < m && same_key(sorted[end], sorted[i])) ++end;
    check_face_group(mesh, sorted + i, end - i);
    i = end - 1;
  }

  VX_IncidentFacetElement* out = list.Array();
  int kept = 0;
  int j = 0;
  while (j < m) {
    VX_IncidentFacetElement q = sorted[j];
    if (j + 1 < m && same_key(q, sorted[j + 1])) {
      // The two records lie on opposite sides (checked above).
      join_opposite_side(q, sorted[j + 1]);
      j += 2;
    } else {
      j += 1;
    }
    out[kept++] = q;
  }
  list.SetCount(kept);
  list.SetCapacity(kept);
  return kept;
}

namespace {

// One face of a solid while the distinct faces are collected: the second and last
// corners of its key, the solid's index, the face number and its side.
struct SolidFaceSlot {
  uint64_t secondAndLast;
  int32_t solid;
  uint8_t face;
  uint8_t reversed;
  uint8_t padding[2];
};

// The distinct faces of the solids of the mesh, as CollectSolidFaces followed by
// MergeIncidentFacets gives them, without a record per solid face: the faces are
// bucketed by corner count and lowest corner, which is the major order of the keys,
// and each bucket sorted by the other two key corners and then by collection order
// (solid, face). Returns the number of distinct faces; `all` receives the number of
// solid faces. With boundaryOnly the faces of two solids are counted but not kept.
int collect_distinct_solid_faces(VX_Mesh& mesh, int& all, bool boundaryOnly) {
  mesh.surfaceFacets = std::make_unique<VX_FacetElementArray>(&mesh);
  const VX_SolidElementArray& list = *mesh.solids;
  const VX_SolidElement* solids = list.Array();
  const int* nodeList = list.nodeList.Array();
  constexpr uint8_t excluded = 1u << 4;  // the value 1 in the two-bit exclusion field
  auto faceCount = [solids](int i) {
    if ((solids[i].flags & VX_SolidElement::SurfaceExclusionMask) == excluded) return 0;
    return static_cast<int>(element_type_table.Solid(solids[i].typeIndex).faces);
  };
  // Calls visit(solid, face, corner count, key, reversed) for every solid face in
  // collection order; canonical_facet_corners has checked the corner count.
  auto visitFaces = [&](auto visit) {
    for (int i = 0; i < list.Count(); ++i) {
      const int faces = faceCount(i);
      if (faces == 0) continue;
      const VX_SolidTypeSizes& type = element_type_table.Solid(solids[i].typeIndex);
      const int* nodes = nodeList + solids[i].nodeStart;
      for (int k = 0; k < faces; ++k) {
        int key[4];
        const bool reversed = solid_face_corners(nodes, type, k, key);
        visit(i, k, type.faceCorners[k], key, reversed);
      }
    }
  };

  // Bucket b = (corner count - 3) * span + lowest corner, a node index; the faces are
  // counted into their buckets as they are met.
  const long long span = mesh.nodes->Count();
  ScratchPool pool;
  VX_CountingBuckets buckets(pool, static_cast<size_t>(2 * std::max(span, 1LL)));
  auto bucketOf = [span](int n, const int* key) {
    return static_cast<size_t>((n - 3) * span + key[0]);
  };
  long long total = 0;
  bool outside = false;
  visitFaces([&](int, int, int n, const int* key, bool) {
    ++total;
    if (key[0] < 0 || key[0] >= span) {
      outside = true;
      return;
    }
    buckets.Count(bucketOf(n, key));
  });
  VX_CHECK(!outside);
  if (total > INT_MAX) array_growth_failed(sizeof(VX_IncidentFacetElement), total);
  all = static_cast<int>(total);
  if (total == 0) return 0;

  auto* slots = static_cast<SolidFaceSlot*>(
      pool.Allocate(static_cast<size_t>(total) * sizeof(SolidFaceSlot)));
  VX_CHECK(slots != nullptr);
  buckets.StartPlacing();
  visitFaces([&](int solid, int face, int n, const int* key, bool reversed) {
    SolidFaceSlot& slot = slots[buckets.Place(bucketOf(n, key))];
    slot.secondAndLast = static_cast<uint64_t>(key[1]) << 32 | static_cast<uint32_t>(key[n - 1]);
    slot.solid = solid;
    slot.face = static_cast<uint8_t>(face);
    slot.reversed = reversed ? 1 : 0;
  });
  // Slots enter their buckets in collection order, which the sort keeps.
  buckets.ForEach([slots](size_t, int first, int last) {
    sort_bucket(slots + first, slots + last, [](const SolidFaceSlot& x, const SolidFaceSlot& y) {
      return x.secondAndLast < y.secondAndLast;
    });
  });

  // Groups of equal keys: runs of equal second and last corners inside a bucket, each
  // passed to visit(first, end).
  auto forEachGroup = [&](auto visit) {
    buckets.ForEach([&](size_t, int first, int last) {
      for (int i = first; i < last;) {
        int end = i + 1;
        while (end < last && slots[end].secondAndLast == slots[i].secondAndLast) ++end;
        visit(i, end);
        i = end;
      }
    });
  };
  auto record = [&mesh](const SolidFaceSlot& slot) {
    VX_IncidentFacetElement face;
    face.SetFromSolidFace(mesh, slot.solid, slot.face);
    return face;
  };
  int distinct = 0;
  int oneSided = 0;
  forEachGroup([&](int i, int end) {
    if (end - i > 2 || (end - i == 2 && slots[i].reversed == slots[i + 1].reversed)) {
      std::vector<VX_IncidentFacetElement> group;
      for (int k = i; k < end; ++k) group.push_back(record(slots[k]));
      check_face_group(mesh, group.data(), end - i);
    }
    ++distinct;
    oneSided += end - i == 1;
  });

  VX_FacetElementArray& out = *mesh.surfaceFacets;
  const int keep = boundaryOnly ? oneSided : distinct;
  out.SetCapacity(keep);
  out.SetCount(keep);
  VX_IncidentFacetElement* faces = out.Array();
  int kept = 0;
  forEachGroup([&](int i, int end) {
    if (boundaryOnly && end - i == 2) return;
    VX_IncidentFacetElement& q = faces[kept++];
    q = record(slots[i]);
    if (end - i == 2) join_opposite_side(q, record(slots[i + 1]));
  });
  return distinct;
}

// The faces inside the mesh are needed only to match facet elements and for the
// potential interfaces and the gap processing (gapSurfaces); without those only the
// boundary is kept. The joins of split quadrilaterals and the reduction to one-sided
// faces give the same records either way.
bool needs_interior_faces(const VX_Mesh& mesh, bool gapSurfaces) {
  return mesh.facets->Count() > 0 ||
         (mesh.potentialInterfaces && mesh.potentialInterfaces->Count() > 0) || gapSurfaces;
}

}  // namespace

int JoinSplitQuadrilaterals(VX_Mesh& mesh) {
  VX_FacetElementArray& list = *mesh.surfaceFacets;
  VX_IncidentFacetElement* begin = list.Array();
  VX_IncidentFacetElement* end = begin + list.Count();
  auto oneSided = [](const VX_IncidentFacetElement& f) {
    return (f.lowerSolid == -1) != (f.upperSolid == -1);
  };
  auto solidOf = [](const VX_IncidentFacetElement& f) {
    return f.lowerSolid != -1 ? f.lowerSolid : f.upperSolid;
  };
  auto faceOf = [](const VX_IncidentFacetElement& f) {
    return f.lowerSolid != -1 ? f.lowerFace : f.upperFace;
  };
  // The one-sided triangle record over three corners (ascending is the canonical
  // order of a triangle), or null.
  auto triangle = [&](int a, int b, int c) -> VX_IncidentFacetElement* {
    VX_IncidentFacetElement probe;
    probe.cornerCount = 3;
    probe.corners[0] = std::min({a, b, c});
    probe.corners[2] = std::max({a, b, c});
    probe.corners[1] = a + b + c - probe.corners[0] - probe.corners[2];
    VX_IncidentFacetElement* hit = std::lower_bound(
        begin, end, probe, [](const VX_IncidentFacetElement& x, const VX_IncidentFacetElement& y) {
          return compare_facet_keys(x, y) < 0;
        });
    return hit != end && same_key(*hit, probe) && oneSided(*hit) ? hit : nullptr;
  };
  int joined = 0;
  for (VX_IncidentFacetElement* q = begin; q != end; ++q) {
    if (q->cornerCount != 4 || !oneSided(*q)) continue;
    const int* k = q->corners;  // k[2] is the corner opposite k[0]
    VX_IncidentFacetElement* halves[2][2] = {
        {triangle(k[0], k[1], k[2]), triangle(k[0], k[2], k[3])},
        {triangle(k[0], k[1], k[3]), triangle(k[1], k[2], k[3])}};
    for (auto& pair : halves) {
      if (!pair[0] || !pair[1]) continue;
      const int quadSolid = solidOf(*q);
      if (solidOf(*pair[0]) == quadSolid || solidOf(*pair[1]) == quadSolid) continue;
      // The quadrilateral becomes an interior face with the first half's solid on its
      // open side; the two halves leave the surface.
      if (q->lowerSolid == -1) {
        q->lowerSolid = solidOf(*pair[0]);
        q->lowerFace = faceOf(*pair[0]);
      } else {
        q->upperSolid = solidOf(*pair[0]);
        q->upperFace = faceOf(*pair[0]);
      }
      for (VX_IncidentFacetElement* half : pair) {
        half->lowerSolid = -1;
        half->upperSolid = -1;
      }
      ++joined;
      break;
    }
  }
  return joined;
}

int VX_Mesh::MatchFacetElements() {
  const VX_FaceElementArray& list = *facets;
  VX_IncidentFacetElement* begin = surfaceFacets->Array();
  VX_IncidentFacetElement* end = begin + surfaceFacets->Count();
  int found = 0;
  int missed = 0;
  int firstMissed = -1;
  for (int i = 0; i < list.Count(); ++i) {
    const VX_FacetElement& element = list[i];
    const int n = element_type_table.Facet(element.typeIndex).sides;
    VX_IncidentFacetElement probe;
    probe.cornerCount = n;
    const bool reversed =
        canonical_facet_corners(list.nodeList.Array() + element.nodeStart, n, probe.corners);
    VX_IncidentFacetElement* hit = std::lower_bound(
        begin, end, probe, [](const VX_IncidentFacetElement& a, const VX_IncidentFacetElement& b) {
          return compare_facet_keys(a, b) < 0;
        });
    if (hit == end || !same_key(*hit, probe)) {
      if (missed++ == 0) firstMissed = i;
      continue;
    }
    hit->facet = i;
    if (reversed) {
      std::swap(hit->lowerSolid, hit->upperSolid);
      std::swap(hit->lowerFace, hit->upperFace);
    }
    ++found;
  }
  if (missed > 0 && check_stream) {
    std::fprintf(check_stream,
                 " **** Warning: %d facet elements of Mesh %d lie on no face of a solid and "
                 "stay unmatched (first: facet element %d). ****\n",
                 missed, meshNumber, list[firstMissed].id);
  }
  return found;
}

int VX_Mesh::KeepOneSidedSurfaceFacets() {
  return compact_facets(*surfaceFacets, [](const VX_IncidentFacetElement& face) {
    return (face.lowerSolid == -1) != (face.upperSolid == -1);
  });
}

int VX_Mesh::DropTakenSurfaceFacets() {
  return compact_facets(*surfaceFacets,
                        [](const VX_IncidentFacetElement& face) { return !face.Taken(); });
}

void VX_Mesh::AddKindFacet(FacetKind kind, int i) {
  VX_CHECK(i >= 0 && i < surfaceFacets->Count());
  VX_FacetElementArray* set = perKindFacets ? (*perKindFacets)[kind] : nullptr;
  VX_CHECK(set != nullptr);
  VX_IncidentFacetElement& face = (*surfaceFacets)[i];
  set->Append(face);
  face.lowerSolid = -1;
  face.upperSolid = -1;
}

void VX_Mesh::MakeSurfaceFacets() {
  int all = 0;
  // No gap processing follows, so the gap surfaces need no interior faces here.
  collect_distinct_solid_faces(*this, all, !needs_interior_faces(*this, false));
  JoinSplitQuadrilaterals(*this);
  MatchFacetElements();
  KeepOneSidedSurfaceFacets();
}

void VX_Mesh::BuildSurfaceFacets(bool gapSurfaces, const VX_GeometrySettings& geometry,
                                 const VX_SourceFaces* sources) {
  StopWatch* watch = stop_watch_at(watch_faces_1);
  if (watch) watch->Start();
  int all = 0;
  const int distinct =
      collect_distinct_solid_faces(*this, all, !needs_interior_faces(*this, gapSurfaces));
  JoinSplitQuadrilaterals(*this);
  MatchFacetElements();
  perKindFacets->count = distinct;
  // Both need the interior faces, which the reduction below drops.
  if (potentialInterfaces && potentialInterfaces->Count() > 0) potentialInterfaces->CollectFaces();
  if (gapSurfaces) {
    gapData = std::make_unique<VX_GapElementSet>(this);
    gapData->Process(this, geometry, sources);
    gapData->ReleaseWorkingData();
  }
  const int boundary = KeepOneSidedSurfaceFacets();
  if (watch) watch->Stop();
  if (check_stream) {
    std::fprintf(check_stream, cp932::faces_of_all_elements, meshNumber, all);
    std::fprintf(check_stream, cp932::distinct_faces, meshNumber, distinct);
    std::fprintf(check_stream, cp932::boundary_faces, meshNumber, boundary);
  }
}

int AssignBoundaryFacets(VX_Mesh& mesh, VX_BoundaryFacetTakers& takers) {
  takers.TakeBn0Facets(mesh);
  mesh.DropTakenSurfaceFacets();
  takers.TakeHt0Facets(mesh);
  mesh.DropTakenSurfaceFacets();
  takers.TakeImpedanceFacets(mesh);
  mesh.DropTakenSurfaceFacets();
  takers.TakeFarBoundaryFacets(mesh);
  mesh.DropTakenSurfaceFacets();
  const int left = mesh.surfaceFacets->Count();
  if (left > 0) {
    VX_Error error(7, "MESH");
    const VX_IncidentFacetElement& first = (*mesh.surfaceFacets)[0];
    // A facet left on the surface has its solid on one side.
    const int id = (*mesh.solids)[solid_of(first)].id;
    const std::string place = mesh.places.Of(id);
    const std::string face = place.empty() ? ""
                                           : " The first is a face of solid element " +
                                                 std::to_string(mesh.places.FileElementId(id)) +
                                                 ", entered at " + place + ".\n";
    std::snprintf(error.message, sizeof error.message,
                  "%d surface facets of Mesh %d lie on no boundary condition (first: nodes%s).\n"
                  "%s",
                  left, mesh.meshNumber, corner_ids(mesh, first).c_str(), face.c_str());
    error.Raise();
  }
  return left;
}

void VX_MeshSet::DeleteBoundaryFacetArrays() {
  if (process_rank >= DomainCount()) return;
  VX_Mesh* mesh = Mesh(process_rank);
  if (!mesh || !mesh->perKindFacets) return;
  for (std::unique_ptr<VX_FacetElementArray>& set : mesh->perKindFacets->arrays) set.reset();
}

void VX_FacetElementArray::Print(VX_TextFile* file) const {
  VX_CHECK(file != nullptr && file->Stream() != nullptr && mesh != nullptr);
  FILE* stream = file->Stream();
  const VX_SolidElementArray& solids = *mesh->solids;
  auto solidId = [&solids](int index) { return index < 0 ? -1 : solids[index].id; };
  for (int i = 0; i < count; ++i) {
    const VX_IncidentFacetElement& face = elements[i];
    VX_CHECK(face.lowerSolid < solids.Count() && face.upperSolid < solids.Count());
    std::fprintf(stream, "face:%d  ", i);
    std::fprintf(stream, "  solids: %d (%d),  %d (%d)\n", solidId(face.lowerSolid), face.lowerFace,
                 solidId(face.upperSolid), face.upperFace);
  }
}
