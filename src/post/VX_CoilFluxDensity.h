#pragma once

#include <memory>
#include <vector>

#include "basic/VX_3dVector.h"

class VX_MeshSet;
class VX_PrimitiveMesh;
class VX_SolidRef;

// The coils of the run as the flux-density results reach them: their count in
// field-source order, each coil's potential number (1 to 3), its amplitude at the
// present step and its flux density (T) for amplitude 1 at a global point (m), its
// motion applied. Moving reports moving coils, whose field is not cached per coil.
// The run implements it over its field sources and hands it to the post calculation.
class VX_CoilFieldAccess {
 public:
  virtual ~VX_CoilFieldAccess() = default;
  virtual int Count() const = 0;
  virtual int PotentialNumber(int coil) const = 0;
  virtual double Amplitude(int coil) const = 0;
  virtual void FluxDensityAt(int coil, const VX_3dPoint& point, double* B) const = 0;
  virtual bool Moving() const = 0;
  // Whether coil `coil`'s current may pass through the box of corners low and high
  // (global, m) at the present step: false only where the coil knows its conductors lie
  // wholly outside it. The default knows no bounds.
  virtual bool ConductorMayMeet(int /*coil*/, const VX_3dPoint& /*low*/,
                                const VX_3dPoint& /*high*/) const {
    return true;
  }
  // The coils' source vector potential integrated along edge `edge` of the mesh at
  // their present amplitudes (Wb).
  virtual double SourceAOnEdge(const VX_PrimitiveMesh& mesh, int edge) const = 0;
  // The same for the coils of potential number `number` alone: what an edge of reduced
  // region `number` adds to its solved value to carry the total vector potential.
  virtual double RegionSourceAOnEdge(const VX_PrimitiveMesh& mesh, int edge, int number) const = 0;
};

// Which coils a request sums: those whose potential number equals the region number,
// those whose number differs from it, or all coils.
enum class CoilSelection { sameRegion = 0, otherRegions = 1, all = 2 };

// The amplitude-weighted flux density of the selected coils of `coils` (null, or a count
// of 0, when the run has no coil field: then B is 0 and nothing is cached) at the
// reference centre of a solid of the own domain mesh (its centre from the solid array's
// centre list, which must exist), compared with the element's potential-region number.
// Cached per element and selection for one time value; a request with another time
// (exact comparison) refills the cache. Without moving coils each coil's own field at
// each point is computed once per run.
void B_source_at_element_center(const VX_CoilFieldAccess* coils, double time,
                                const VX_SolidRef& element, double* B, CoilSelection selection,
                                VX_MeshSet* meshSet);

// The amplitude-weighted flux density (T) of the selected coils for potential-region
// number `region` at the global point p (m), not cached: for the points an element
// integration meets once. B is 0 without coils; a coil of amplitude 0 is not evaluated.
void B_source_at_point(const VX_CoilFieldAccess* coils, const VX_3dPoint& p, int region,
                       CoilSelection selection, double* B);

// Adds to B the sameRegion field of B_source_at_point at p: in an element of
// reduced-potential region `region` the solution carries only the rest of the field, and
// this gives the total field of the point.
void add_region_coil_field(const VX_CoilFieldAccess* coils, int region, const VX_3dPoint& p,
                           double* B);

// The same at node `nodeIndex` of the own domain mesh for potential-region number
// `region` (0 to 3). The cache is keyed by node and region, so elements of different
// regions that share a node each get the field of their own selection.
void B_source_at_node(const VX_CoilFieldAccess* coils, double time, int nodeIndex, int region,
                      double* B, CoilSelection selection, VX_MeshSet* meshSet);

// Releases the per-coil caches (the combined caches stay until release_B_source_caches).
void free_external_B_sources();
// Releases every cache (a new mesh or a new set of coils).
void release_B_source_caches();
