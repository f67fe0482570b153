#pragma once

struct VX_ElementSettings;

// Sets the linear and selected types of the quadrilateral and triangular shapes from
// the node order of mesh_settings and the edge order of the element settings, creating
// each named type on first use.
void select_facet_types(const VX_ElementSettings& element);
// Sets the linear and selected types of all shapes: first the facets
// (quadrilaterals, triangles), then hexahedra, prisms, tetrahedra and pyramids, each
// selected type right after the linear type of its shape, so that in a process that
// has created no type before the registry indices follow that order; then publishes
// the types of the native mesh codes to the mesh reader and the second-order rules to
// the mesh's conversion. Called once per run by the analysis input reader.
void select_element_types(const VX_ElementSettings& element);
