/*
 * Sizes one metric for the largest solid type in the mesh, integrates over each solid with it and
 * overwrites the stored volume where the cylindrical map was used.
 */
#include "element/VX_ModifiedMetricVolumes.h"

#include <algorithm>

#include "element/VX_SolidMetric.h"
#include "element/type/VX_ElementSettings.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"

void store_modified_metric_volumes(VX_PrimitiveMesh& mesh, const VX_ElementSettings& element,
                                   const VX_GeometrySettings& geometry) {
  if (element.modified_metric != 1) return;
  VX_SolidElementArray& solids = *mesh.solids;
  // The metric's arrays are sized from the types: the edges of the mesh are not made yet.
  int maxNodes = 1;
  int maxEdges = 1;
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidTypeSizes& type = element_type_table.Solid(solids[e].typeIndex);
    maxNodes = std::max(maxNodes, static_cast<int>(type.nodes));
    maxEdges = std::max(maxEdges, static_cast<int>(type.edges));
  }
  VX_SolidMetric<VX_SolidRef> metric(maxNodes, maxEdges, element, geometry);
  VX_SolidMetric<VX_SolidRef>::VolumeIntegrator integrator(&metric);
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidRef solid(e, &mesh);
    integrator.Integrate(solid);
    // The map is picked per solid while integrating, so this test has to follow Integrate; a solid
    // on the Cartesian map keeps its stored volume.
    if (metric.jacobian == &metric.cylindrical) solids[e].volume = integrator.volume;
  }
}
