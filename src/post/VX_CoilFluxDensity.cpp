/*
 * Sums the coils' flux densities, each weighted by its present amplitude, at element centres, mesh
 * nodes and free points. Centre and node requests go through source_at, which keeps two levels of
 * results in the file-wide caches: the weighted sum per selection, valid for one time value, and,
 * while no coil moves, each coil's field for amplitude 1, which outlives a change of time.
 * Requests at free points bypass both. The arrays are sized at first use, so
 * release_B_source_caches has to run before another mesh or set of coils is used.
 */
#include "post/VX_CoilFluxDensity.h"

#include <cstddef>

#include "basic/VX_Check.h"
#include "element/VX_ElementRef.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_ElementFluxDensity.h"

namespace {

// First component of an entry that has not been computed yet.
constexpr double kNotComputed = 9.99e11;

// Three doubles per point and the time the values belong to.
struct PointCache {
  std::vector<double> values;
  double time = kNotComputed;

  void Make(int points) {
    values.assign(3 * static_cast<size_t>(points), kNotComputed);
    time = kNotComputed;
  }
  void Invalidate(double t) {
    std::fill(values.begin(), values.end(), kNotComputed);
    time = t;
  }
  double* At(int k) { return &values[3 * static_cast<size_t>(k)]; }
};

constexpr int kSelections = 3;
constexpr int kRegions = 4;

// The caches of one kind of point (element centres or nodes): combined caches per
// selection (and for nodes per region) and each coil's own field for amplitude 1.
struct PointCaches {
  // Centres use region slot 0 alone, because an element's index already fixes its region; nodes
  // need the slot, since elements of different regions can share one.
  PointCache combined[kSelections][kRegions];
  std::vector<PointCache> perCoil;
  bool perCoilMade = false;
};

struct SourceCaches {
  PointCaches centres;
  PointCaches nodes;
};

SourceCaches caches;

// Coil numbers run from 1 to 3, so region 0 matches none: sameRegion then selects no coil and
// otherRegions selects them all. With region 2, a coil of number 2 is taken by sameRegion and left
// out by otherRegions.
bool chosen(CoilSelection selection, int coilNumber, int region) {
  switch (selection) {
    case CoilSelection::sameRegion:
      return coilNumber == region;
    case CoilSelection::otherRegions:
      return coilNumber != region;
    case CoilSelection::all:
      return true;
  }
  return false;
}

// The selected coils' field at point k (position p), cached in `cache` and, without
// moving coils, per coil in `kind`.
void source_at(const VX_CoilFieldAccess& coils, PointCaches& kind, PointCache& cache, double time,
               int k, int points, const VX_3dPoint& p, int region, CoilSelection selection,
               double* B) {
  const bool moving = coils.Moving();
  if (cache.values.empty()) cache.Make(points);
  if (!moving && !kind.perCoilMade) {
    kind.perCoil.assign(static_cast<size_t>(coils.Count()), PointCache());
    for (PointCache& c : kind.perCoil) c.Make(points);
    kind.perCoilMade = true;
  }
  // A freshly made cache carries the time kNotComputed, so it passes through here too and takes
  // the requested time. Only the weighted sums are dropped, and a change of amplitude goes
  // unnoticed as long as the time value stays the same.
  if (time != cache.time) cache.Invalidate(time);
  double* entry = cache.At(k);
  if (entry[0] != kNotComputed) {
    B[0] = entry[0], B[1] = entry[1], B[2] = entry[2];
    return;
  }
  double sum[3] = {0.0, 0.0, 0.0};
  for (int c = 0; c < coils.Count(); ++c) {
    if (!chosen(selection, coils.PotentialNumber(c), region)) continue;
    double field[3];
    // Without moving coils, own points straight into the per-coil cache, so FluxDensityAt fills
    // the entry in place. With them it is a local array, evaluated again at each miss of the
    // combined cache.
    double* own = moving ? field : kind.perCoil[static_cast<size_t>(c)].At(k);
    if (moving || own[0] == kNotComputed) coils.FluxDensityAt(c, p, own);
    const double a = coils.Amplitude(c);
    // The weight is applied after the cache: a stored 0.2 T with amplitude 3 in one step and 5 in
    // the next gives 0.6 T and 1.0 T from one evaluation.
    for (int m = 0; m < 3; ++m) sum[m] += a * own[m];
  }
  for (int m = 0; m < 3; ++m) B[m] = entry[m] = sum[m];
}

}  // namespace

void B_source_at_element_center(const VX_CoilFieldAccess* coils, double time,
                                const VX_SolidRef& element, double* B, CoilSelection selection,
                                VX_MeshSet* meshSet) {
  B[0] = B[1] = B[2] = 0.0;
  if (!coils || coils->Count() == 0) return;
  VX_CHECK(meshSet && meshSet->OwnMesh());
  const VX_SolidElementArray& solids = *meshSet->OwnMesh()->solids;
  // The caches are indexed by element.index, which fits their size only for a solid of this very
  // array.
  VX_CHECK(element.solids == &solids);
  VX_CHECK(solids.centres);
  const int region = potential_region(element.Element());
  const int s = static_cast<int>(selection);
  source_at(*coils, caches.centres, caches.centres.combined[s][0], time, element.index,
            solids.Count(), (*solids.centres)[element.index], region, selection, B);
}

void B_source_at_point(const VX_CoilFieldAccess* coils, const VX_3dPoint& p, int region,
                       CoilSelection selection, double* B) {
  B[0] = B[1] = B[2] = 0.0;
  for (int c = 0; coils && c < coils->Count(); ++c) {
    if (!chosen(selection, coils->PotentialNumber(c), region)) continue;
    const double a = coils->Amplitude(c);
    if (a == 0.0) continue;
    double own[3];
    coils->FluxDensityAt(c, p, own);
    for (int m = 0; m < 3; ++m) B[m] += a * own[m];
  }
}

void add_region_coil_field(const VX_CoilFieldAccess* coils, int region, const VX_3dPoint& p,
                           double* B) {
  // B_source_at_point zeroes its output, so the field goes to a local array first and what B
  // already holds is kept.
  double own[3];
  B_source_at_point(coils, p, region, CoilSelection::sameRegion, own);
  for (int m = 0; m < 3; ++m) B[m] += own[m];
}

void B_source_at_node(const VX_CoilFieldAccess* coils, double time, int nodeIndex, int region,
                      double* B, CoilSelection selection, VX_MeshSet* meshSet) {
  B[0] = B[1] = B[2] = 0.0;
  if (!coils || coils->Count() == 0) return;
  VX_CHECK(meshSet && meshSet->OwnMesh());
  VX_CHECK(region >= 0 && region < kRegions);
  const VX_NodeArray& nodes = *meshSet->OwnMesh()->nodes;
  VX_CHECK(nodeIndex >= 0 && nodeIndex < nodes.Count());
  const VX_Node& node = nodes[nodeIndex];
  const int s = static_cast<int>(selection);
  // All coils do not depend on the region: one cache serves every region.
  const int key = selection == CoilSelection::all ? 0 : region;
  source_at(*coils, caches.nodes, caches.nodes.combined[s][key], time, nodeIndex, nodes.Count(),
            VX_3dPoint{node.x, node.y, node.z}, region, selection, B);
}

void free_external_B_sources() {
  for (PointCaches* kind : {&caches.centres, &caches.nodes}) {
    kind->perCoil.clear();
    kind->perCoil.shrink_to_fit();
    // With the flag cleared, the next request without moving coils sizes the arrays again instead
    // of indexing the emptied vector.
    kind->perCoilMade = false;
  }
}

void release_B_source_caches() { caches = SourceCaches(); }
