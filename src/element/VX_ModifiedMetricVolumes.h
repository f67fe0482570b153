#pragma once

class VX_PrimitiveMesh;
struct VX_ElementSettings;
struct VX_GeometrySettings;

// The solid volumes of the modified cylindrical metric. When modified_metric is 1, every
// solid without a node within the geometric tolerance of the z axis gets, in place of
// the corner volume that VX_Mesh::CheckVolumes stored, the sum of weight times Jacobian
// determinant of that metric over the current rule of its shape: the volume of the
// element interpolated in (r^2 / 2, theta, z), exact for a cell between two cylinders
// about the z axis, two half-planes through it and two planes of constant z, where the
// corners alone give the straight-sided cell. Solids on the axis keep the Cartesian
// volume, and so does every solid when modified_metric is 0. Everything that reads a
// solid's volume afterwards (the mesh report, energies and densities per element, the
// nodal-force weights, the iron-loss masses) reads this one. Runs after CheckVolumes,
// whose checks of the corners stay those of the straight-sided element, and needs the
// integration rules; local to the process's own mesh.
void store_modified_metric_volumes(VX_PrimitiveMesh& mesh, const VX_ElementSettings& element,
                                   const VX_GeometrySettings& geometry);
