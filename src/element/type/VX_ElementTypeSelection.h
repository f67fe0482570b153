#pragma once

// The element-order settings of the analysis input (NODE_ORDER and EDGE_ORDER), 1 or
// 2 each, 1 by default. select_element_types reads them.
extern int node_order;
extern int edge_order;

// The thin-element ratio THIN_CRITERION of the material input, which the thin tests of
// the element types (thin_test) compare edge measures with. The material input sets it
// when it reads the thin-element card, which accepts 2 or more; until then it holds 2.
extern double thin_criterion;

// Sets the linear and selected types of the quadrilateral and triangular shapes from
// node_order and edge_order, creating each named type on first use.
void select_facet_types();
// Sets the linear and selected types of all shapes: first the facets
// (quadrilaterals, triangles), then hexahedra, prisms, tetrahedra and pyramids, each
// selected type right after the linear type of its shape, so that in a process that
// has created no type before the registry indices follow that order; then publishes
// the types of the native mesh codes to the mesh reader and the second-order rules to
// the mesh's conversion. Called once per run by the analysis input reader.
void select_element_types();
