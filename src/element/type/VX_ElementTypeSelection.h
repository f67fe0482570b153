#pragma once

struct VX_ElementSettings;

// Sets the linear and selected types of the quadrilateral and triangular shapes from
// nodeOrder (NODE_ORDER of the mesh settings) and the edge order of the element
// settings, creating each named type on first use.
void select_facet_types(const VX_ElementSettings& element, int nodeOrder);
// Sets the linear and selected types of all shapes: first the facets
// (quadrilaterals, triangles), then hexahedra, prisms, tetrahedra and pyramids, each
// selected type right after the linear type of its shape, so that in a process that
// has created no type before the registry indices follow that order; then publishes
// the types of the native mesh codes to the mesh reader and the second-order rules to
// the mesh's conversion. element: the run's element settings (edge order); nodeOrder:
// NODE_ORDER of the mesh settings. Called once per run by the analysis input reader.
void select_element_types(const VX_ElementSettings& element, int nodeOrder);
