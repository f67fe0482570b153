/*
 * Decides in three steps whether the model has to be turned away: is there a coil, is there a
 * magnetic material, and does the fixed boundary have a closed surface with a hole. A no at one
 * step ends the check silently, so the surfaces are searched only for models that could be
 * refused. The material step is a reduction over the processes, so a process without a mesh has to
 * take part as well. When all three hold, the first holed surface is reported with the tightest
 * path round one of its holes, and the run stops.
 */
#include "analysis/VX_HoledBoundaryCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/VX_FixedSurfaceHoles.h"
#include "boundary/sliding/VX_SlidingBoundary.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_NodalForce.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

namespace {

// The lowest MAT_ID of a magnetic material that an element of any domain has; 0 when
// there is none.
int lowest_magnetic_material(const VX_Mesh* mesh, const VX_FieldSources* sources) {
  // The largest int stands for "none found", so a process without a mesh or without magnetic
  // elements cannot win the minimum taken below.
  int lowest = std::numeric_limits<int>::max();
  if (mesh) {
    const VX_SolidElementArray& solids = *mesh->solids;
    for (int k = 0; k < solids.Count(); ++k) {
      const VX_MagneticSolidProperty* m = solid_material(solids, solids[k]);
      if (!m || m->id >= lowest) continue;
      // The material's own flags are joined with those the sources give it, so a material that is
      // magnetic only through a source counts too.
      const int flags = m->solidFlags | (sources ? sources->SourceFlags(m) : 0);
      if ((flags & magnetic_flag) != 0 || m->sourceKind == 2) lowest = m->id;
    }
  }
  // The largest of the negated ids is the negated smallest: processes holding 7 and 3 pass -7 and
  // -3, the largest is -3, and all get 3.
  const int found = -mpi_largest_int(-lowest);
  return found == std::numeric_limits<int>::max() ? 0 : found;
}

// The SERIES_NO of the first COIL of the sources; 0 without one.
int first_coil(const VX_FieldSources* sources) {
  if (!sources) return 0;
  for (int i = 0; i < sources->Count(); ++i) {
    if (sources->Source(i)->typeCode == coil_source) return sources->Source(i)->ID;
  }
  return 0;
}

// The box of the path round a hole whose box is the smallest (by its diagonal): where
// the message shows the hole.
void hole_box(const VX_HoledFixedSurface& s, double low[3], double high[3]) {
  double best = HUGE_VAL;
  for (const std::vector<double>& path : s.cycles) {
    double l[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL};
    double h[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
    // A path is a flat list x, y, z, x, y, z, so k % 3 is the axis: entry 4 is the y of the second
    // point.
    for (size_t k = 0; k < path.size(); ++k) {
      l[k % 3] = std::min(l[k % 3], path[k]);
      h[k % 3] = std::max(h[k % 3], path[k]);
    }
    const double size = std::hypot(h[0] - l[0], h[1] - l[1], h[2] - l[2]);
    // On equal sizes the earlier path stays. A path without points has an infinite size and is
    // passed over, which leaves low and high as the caller set them.
    if (size >= best) continue;
    best = size;
    std::copy(l, l + 3, low);
    std::copy(h, h + 3, high);
  }
}

[[noreturn]] void refuse(int material, int coil, const VX_HoledFixedSurface& s) {
  // The box of the whole surface is the fallback that hole_box leaves in place when the surface
  // lists no path.
  double low[3] = {s.low[0], s.low[1], s.low[2]};
  double high[3] = {s.high[0], s.high[1], s.high[2]};
  hole_box(s, low, high);
  char message[2000];
  std::snprintf(
      message, sizeof message,
      "**** MAT_ID %d is magnetic, COIL SERIES_NO %d drives the model, and its Bn = 0 boundary "
      "holds a closed surface with %d hole(s) through it: %d outer facets within x %.5g to %.5g, y "
      "%.5g to %.5g, z %.5g to %.5g m, the surface around a region left out of the mesh (e.g. an "
      "unmeshed axis or core window); a path along that surface round a hole runs within x "
      "%.5g to %.5g, y %.5g to %.5g, z %.5g to %.5g m. The fixed tangential potential on that "
      "surface fixes the flux through every section between the hole and the rest of the "
      "surface at what the sources give in air, so the magnetic material could not change it "
      "and Ampere's law would fail around the hole (the field in iron around it would be a "
      "fraction of the true one), whether the coil's current passes through the hole, round "
      "it, or round a section of iron that closes round it. "
      "Mesh the hole with air elements (a material of permeability mu0), so that the Bn = 0 "
      "boundary has no hole through it. Job stops. ****\n",
      material, coil, s.holes, s.facets, s.low[0], s.high[0], s.low[1], s.high[1], s.low[2],
      s.high[2], low[0], high[0], low[1], high[1], low[2], high[2]);
  stop_run_together(1, StopLog::errors_and_check, message);
}

}  // namespace

void refuse_magnetic_model_with_holed_fixed_boundary(const VX_MeshSet& meshSet,
                                                     const VX_FieldSources* sources,
                                                     const VX_GeometrySettings& geometry) {
  const int coil = first_coil(sources);
  // This return stands before a collective call, so the answer must be the same on every process,
  // or some would wait in the reduction.
  if (coil == 0) return;
  const VX_Mesh* mesh = meshSet.OwnMesh();
  const int material = lowest_magnetic_material(mesh, sources);
  if (material == 0) return;
  const VX_SlidingMeshExtruction* sliding =
      sliding_boundary_list && !sliding_boundary_list->items.empty()
          ? sliding_boundary_list->items.front()->extrusion.get()
          : nullptr;
  const std::vector<VX_HoledFixedSurface> holed =
      holed_fixed_surfaces(mesh, run_boundaries.get(), sliding, geometry.distanceJudge);
  if (!holed.empty()) refuse(material, coil, holed.front());
}
