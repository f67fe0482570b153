#pragma once

class VX_PrimitiveMesh;

// Checks the sign of the Jacobian of every second-order solid of the mesh at the points
// of the current integration rule of its shape (set_integration_rules). Its corners alone
// do not settle it: a mid-side node pulled across the element folds the curved map
// inside while every corner stays well-shaped, and the element matrices would take a
// negative or vanishing volume at such a point. A determinant at or below the flat
// volume of the element's corners (solid_flat_volume, per unit of reference measure), or
// NaN, stops the job with MESH-5 naming the element and the point. First-order solids,
// whose corner checks settle it, are passed over without an evaluation.
void check_curved_solid_jacobians(const VX_PrimitiveMesh& mesh);
