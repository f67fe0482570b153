#pragma once

// The element settings of the run, filled once while the input is read and handed to
// the element types and metrics that read them (the run's settings hold the record).
// NODE_ORDER is a mesh setting (VX_MeshSettings::nodeOrder), as the mesh's second-order
// conversion reads it too. A plain record that lives with the types, the lowest layer of
// the element folder that reads it.
struct VX_ElementSettings {
  // EDGE_ORDER of the element-order card, 1 or 2; select_element_types reads it.
  int edge_order = 1;
  // METRIC_MOD of the element-order card: 1 gives the volume integration of elements
  // with no node at or near the z axis (cylindrical_map_suits) the modified cylindrical
  // metric, 0 keeps the Cartesian metric everywhere.
  int modified_metric = 0;
  // The thin-element ratio THIN_CRITERION, which the thin tests of the element types
  // (thin_test) compare edge measures with; the thin-element card accepts 2 or more.
  double thin_criterion = 2.0;
};
