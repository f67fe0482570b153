#include "element/VX_CurvedSolidCheck.h"

#include <cstdio>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/VX_SolidElementType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_SolidGeometry.h"

namespace {

// The shape derivatives of one second-order type at every point of its rule, made the
// first time an element of the type is met.
struct PointDerivatives {
  const VX_SolidElementType* type = nullptr;
  const GaussRule* rule = nullptr;
  std::vector<double> dN;  // 3 * nodes per point, point after point

  void Make(const VX_SolidElementType* solidType) {
    type = solidType;
    rule = integration_rule_table[type->ShapeCode()];
    VX_CHECK(rule != nullptr);
    const int stride = 3 * type->num_nodes;
    dN.resize(static_cast<size_t>(stride) * static_cast<size_t>(rule->count));
    for (int p = 0; p < rule->count; ++p) {
      double xi[3];
      Point(p, xi);
      type->ShapeDerivatives(xi[0], xi[1], xi[2], dN.data() + static_cast<size_t>(p) * stride);
    }
  }
  // The reference coordinates of point p (a two-dimensional rule lies at zeta = 0).
  void Point(int p, double* xi) const {
    for (int d = 0; d < 3; ++d) xi[d] = d < rule->dimension ? rule->coordinates[d][p] : 0.0;
  }
};

[[noreturn]] void stop_folded(const VX_PrimitiveMesh& mesh, const VX_SolidElement& solid,
                              const PointDerivatives& table, int point, double determinant) {
  double xi[3];
  table.Point(point, xi);
  VX_Error error(5, "MESH");
  std::snprintf(error.message, sizeof error.message,
                "Jacobian of Solid element:%d (Mesh %d) at its integration point %d (%g, %g, %g) "
                "%s. Determinant=%15.5e \n",
                solid.id, mesh.meshNumber, point + 1, xi[0], xi[1], xi[2],
                jacobian_fault(determinant), determinant);
  error.Raise();
}

}  // namespace

void check_curved_solid_jacobians(const VX_PrimitiveMesh& mesh) {
  const VX_SolidElementArray& solids = *mesh.solids;
  const VX_NodeArray& nodes = *mesh.nodes;
  PointDerivatives tables[VX_SolidElementType::kRegistrySize];
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& solid = solids[e];
    const VX_SolidTypeSizes& sizes = element_type_table.Solid(solid.typeIndex);
    const int corners = solid_corner_count(sizes.shape);
    if (sizes.nodes == corners) continue;
    PointDerivatives& table = tables[solid.typeIndex];
    if (!table.type) table.Make(VX_SolidElementType::Registry(solid.typeIndex));
    const int count = table.type->num_nodes;
    const int* list = solids.nodeList.Array() + solid.nodeStart;
    VX_3dPoint x[VX_SolidTypeSizes::maxNodes];
    for (int n = 0; n < count; ++n) {
      const VX_Node& node = nodes[list[n]];
      x[n] = {node.x, node.y, node.z};
    }
    const double flat = solid_flat_volume(x, corners) / table.rule->WeightSum();
    for (int p = 0; p < table.rule->count; ++p) {
      const double* dN = table.dN.data() + static_cast<size_t>(p) * 3 * count;
      double J[3][3] = {};
      for (int n = 0; n < count; ++n) {
        for (int k = 0; k < 3; ++k) {
          const double d = dN[3 * n + k];
          J[k][0] += d * x[n].x;
          J[k][1] += d * x[n].y;
          J[k][2] += d * x[n].z;
        }
      }
      const double determinant = J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) +
                                 J[0][1] * (J[1][2] * J[2][0] - J[1][0] * J[2][2]) +
                                 J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
      if (!(determinant > flat)) stop_folded(mesh, solid, table, p, determinant);
    }
  }
}
