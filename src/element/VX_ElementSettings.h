#pragma once

// METRIC_MOD of the element-order card: 1 gives the volume integration of elements
// that do not touch the z axis the modified cylindrical metric, 0 (the default) keeps
// the Cartesian metric everywhere. The analysis input sets it.
extern int modified_metric;
