#pragma once

#include <string>
#include <vector>

#include "element/type/VX_SolidElementType.h"

class VX_PrimitiveMesh;
struct GaussRule;

// Where the map of one solid of a mesh folds, as VX_SolidFoldFinder finds it.
struct VX_SolidFold {
  enum class At { nowhere, volume, corner, integrationPoint, node };
  At at = At::nowhere;
  int index = 0;       // the corner, integration point or node of the element, 0-based
  double value = 0.0;  // the volume (m^3) or the Jacobian determinant found there
  explicit operator bool() const { return at != At::nowhere; }
};

// Finds the folds of solids at their present node positions. A second-order solid's
// corners alone do not settle it: a mid-side node pulled across the element folds the
// curved map inside while every corner stays well-shaped, and one moved too close to a
// corner folds the map at that corner while every integration point stays positive; the
// element matrices, and the field the post-processing takes at the nodes, would then meet
// a negative or vanishing volume. So its Jacobian is checked at the points of the current
// integration rule of its shape (set_integration_rules) and at its nodes (corners and
// mid-side nodes at their reference coordinates; the apex of a pyramid, where the map
// is singular by construction, is passed over). A determinant at or below the flat
// volume of the element's corners (solid_flat_volume, per unit of reference measure), or
// NaN, is a fold. The shape derivatives of a type are formed the first time one of its
// elements is met, so the finder is made once per check, never per element.
class VX_SolidFoldFinder {
 public:
  // The second-order checks alone: the integration points, then the nodes. A
  // first-order solid, whose corner checks (VX_Mesh::CheckVolumes) settle it, gives
  // nowhere without an evaluation.
  VX_SolidFold Curved(const VX_PrimitiveMesh& mesh, int element);
  // Every check of a solid whose nodes moved after the mesh checks: the volume of its
  // corners and the Jacobian at its corners, as the mesh checks take them, then Curved.
  VX_SolidFold Any(const VX_PrimitiveMesh& mesh, int element);
  // The fold in words, as the mesh checks print it: "Jacobian of Solid element:27 (Mesh
  // 0) at its corner 7 (node:64) is negative: the element is tangled. Determinant=...",
  // or "Volume of Solid element:..." for the volume.
  std::string Describe(const VX_PrimitiveMesh& mesh, int element, const VX_SolidFold& fold) const;

 private:
  // The shape derivatives of one second-order type at every point of its rule and at
  // every node, 3 * nodes per point, point after point.
  struct Table {
    const VX_SolidElementType* type = nullptr;
    const GaussRule* rule = nullptr;
    std::vector<double> points;
    std::vector<double> nodes;
  };
  const Table& TableOf(int typeIndex);
  Table tables[VX_SolidElementType::kRegistrySize];
};

// Checks every second-order solid of the mesh with VX_SolidFoldFinder::Curved; a fold
// stops the job with MESH-5 naming the element and the integration point or node.
void check_curved_solid_jacobians(const VX_PrimitiveMesh& mesh);
