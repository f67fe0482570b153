#include "analysis/VX_HoledBoundaryCheck.h"

#include <cstdio>
#include <limits>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/VX_FixedSurfaceHoles.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_NodalForce.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

namespace {

// The lowest MAT_ID of a magnetic material that an element of any domain has; 0 when
// there is none.
int lowest_magnetic_material(const VX_Mesh* mesh, const VX_FieldSources* sources) {
  int lowest = std::numeric_limits<int>::max();
  if (mesh) {
    const VX_SolidElementArray& solids = *mesh->solids;
    for (int k = 0; k < solids.Count(); ++k) {
      const VX_MagneticSolidProperty* m = solid_material(solids, solids[k]);
      if (!m || m->id >= lowest) continue;
      const int flags = m->solidFlags | (sources ? sources->SourceFlags(m) : 0);
      if ((flags & magnetic_flag) != 0 || m->sourceKind == 2) lowest = m->id;
    }
  }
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

}  // namespace

void refuse_magnetic_model_with_holed_fixed_boundary(const VX_MeshSet& meshSet,
                                                     const VX_FieldSources* sources,
                                                     const VX_GeometrySettings& geometry) {
  const int coil = first_coil(sources);
  if (coil == 0) return;
  const VX_Mesh* mesh = meshSet.OwnMesh();
  const int material = lowest_magnetic_material(mesh, sources);
  if (material == 0) return;
  const std::vector<VX_HoledFixedSurface> holed =
      holed_fixed_surfaces(mesh, run_boundaries.get(), geometry.distanceJudge);
  if (holed.empty()) return;
  const VX_HoledFixedSurface& s = holed.front();
  char message[1400];
  std::snprintf(
      message, sizeof message,
      "**** MAT_ID %d is magnetic, COIL SERIES_NO %d drives the model, and its Bn = 0 boundary "
      "holds a closed surface with %d hole(s) through it: %d outer facets within x %.5g to %.5g, y "
      "%.5g to %.5g, z "
      "%.5g to %.5g m, the surface around a region left out of the mesh (e.g. an unmeshed axis "
      "or core window that a coil's current passes through). The fixed tangential potential "
      "on that surface fixes the flux through every section between the hole and the rest of "
      "the surface at what the sources give in air, so the magnetic material could not change "
      "it and Ampere's law would fail around the hole (the field in iron around it would be "
      "a fraction of the true one). Mesh the hole with air elements (a material of "
      "permeability mu0), so that the Bn = 0 boundary has no hole through it. Job stops. "
      "****\n",
      material, coil, s.holes, s.facets, s.low[0], s.high[0], s.low[1], s.high[1], s.low[2],
      s.high[2]);
  stop_run_together(1, StopLog::errors_and_check, message);
}
