#pragma once

#include "element/VX_ElementRef.h"

class VX_MagneticProperty;
class VX_MagneticSolidProperty;
class VX_PostField;

// The magnetic forces on the nodes of one solid element by virtual work (the Maxwell
// stress of the element's field):
//   F_i = - sum over the Gauss points of dV [ (B (H . grad N_i) + H (B . grad N_i)) / 2
//                                             - (B . H - w) grad N_i ]
// with B from the element's edge values, H and the energy density w from its magnetic
// model. Forces in newtons, three per node of the element in local node order.

// The kernel over an element whose metric is bound: edgeValues are the values (Wb) of its
// edges in local edge order as read (the orientation signs are applied here); with
// atPoints B, H and w are taken at every Gauss point, otherwise once at the element's
// reference centre (MAT_POINTS 0). out holds 3 x the element's node count. Allocates
// nothing.
void nodal_force_kernel(const VX_MetricSolidRef& element, const double* edgeValues,
                        const VX_MagneticProperty& model, bool atPoints, double* out);

// The solid material of an element of a mesh (its property field an id or an index);
// null when the run has no such material.
const VX_MagneticSolidProperty* solid_material(const VX_SolidElementArray& solids,
                                               const VX_SolidElement& solid);
