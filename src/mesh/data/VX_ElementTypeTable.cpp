/*
 * Defines the process-wide type table and computes fallback centre weights, summing to 1, for
 * solid types recorded without any.
 */
#include "mesh/data/VX_ElementTypeTable.h"

#include "mesh/data/VX_SolidGeometry.h"

VX_ElementTypeTable element_type_table;

void set_corner_centre_weights(VX_SolidTypeSizes& sizes) {
  if (sizes.shape == VX_SolidShape::unknown) return;
  const int corners = solid_corner_count(sizes.shape);
  VX_CHECK(corners <= sizes.nodes);
  for (double& w : sizes.centreWeights) w = 0.0;
  if (sizes.shape == VX_SolidShape::pyramid) {
    // One third plus four sixths gives a sum of 1.
    sizes.centreWeights[0] = 1.0 / 3.0;
    for (int i = 1; i < corners; ++i) sizes.centreWeights[i] = 1.0 / 6.0;
    return;
  }
  for (int i = 0; i < corners; ++i) sizes.centreWeights[i] = 1.0 / corners;
}
