/*
 * Finds solids whose mapping from reference to global coordinates folds, meaning that a Jacobian
 * determinant does not exceed a flatness limit. Shape derivatives are tabulated once per element
 * type and then combined with each solid's node positions. One entry point tests only solids with
 * more nodes than corners; the other tests volume and corners first and then goes on to the same
 * curved test. A fold found this way is turned into message text by the same finder, whose tables
 * it needs.
 */
#include "element/VX_CurvedSolidCheck.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "element/VX_IntegrationRules.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_SolidGeometry.h"

namespace {

// The reference coordinates of point p of a rule (a two-dimensional rule lies at zeta = 0).
void rule_point(const GaussRule& rule, int p, double* xi) {
  for (int d = 0; d < 3; ++d) xi[d] = d < rule.dimension ? rule.coordinates[d][p] : 0.0;
}

// The Jacobian determinant of the map of the nodes x at the point whose shape
// derivatives are dN (3 per node).
double determinant_at(const double* dN, const VX_3dPoint* x, int count) {
  // Row k of J holds the derivatives of x, y and z along reference direction k, summed over the
  // nodes.
  double J[3][3] = {};
  for (int n = 0; n < count; ++n) {
    for (int k = 0; k < 3; ++k) {
      const double d = dN[3 * n + k];
      J[k][0] += d * x[n].x;
      J[k][1] += d * x[n].y;
      J[k][2] += d * x[n].z;
    }
  }
  // Expansion along the first row; the columns are taken cyclically, so all three terms carry a
  // plus sign.
  return J[0][0] * (J[1][1] * J[2][2] - J[1][2] * J[2][1]) +
         J[0][1] * (J[1][2] * J[2][0] - J[1][0] * J[2][2]) +
         J[0][2] * (J[1][0] * J[2][1] - J[1][1] * J[2][0]);
}

// The solid's node positions into x; returns the node count of its type.
int solid_nodes(const VX_PrimitiveMesh& mesh, const VX_SolidElement& solid, VX_3dPoint* x) {
  const int count = element_type_table.Solid(solid.typeIndex).nodes;
  const int* list = mesh.solids->nodeList.Array() + solid.nodeStart;
  for (int n = 0; n < count; ++n) {
    const VX_Node& node = (*mesh.nodes)[list[n]];
    x[n] = {node.x, node.y, node.z};
  }
  return count;
}

}  // namespace

// Fills the table on first use of a type and returns it unchanged afterwards; a non-null type
// marks it as filled.
const VX_SolidFoldFinder::Table& VX_SolidFoldFinder::TableOf(int typeIndex) {
  Table& table = tables[typeIndex];
  if (table.type) return table;
  table.type = VX_SolidElementType::Registry(typeIndex);
  table.rule = integration_rule_table[table.type->ShapeCode()];
  VX_CHECK(table.rule != nullptr);
  // One point takes three derivatives per node. For a type with 10 nodes the stride is 30, so
  // point 2 starts at 60.
  const int stride = 3 * table.type->num_nodes;
  table.points.resize(static_cast<size_t>(stride) * static_cast<size_t>(table.rule->count));
  for (int p = 0; p < table.rule->count; ++p) {
    double xi[3];
    rule_point(*table.rule, p, xi);
    table.type->ShapeDerivatives(xi[0], xi[1], xi[2],
                                 table.points.data() + static_cast<size_t>(p) * stride);
  }
  // The second table holds the derivatives of all shape functions at every node, hence nodes times
  // stride values.
  table.nodes.resize(static_cast<size_t>(stride) * static_cast<size_t>(table.type->num_nodes));
  for (int n = 0; n < table.type->num_nodes; ++n) {
    const double* xi = table.type->NodeCoordinates(n);
    table.type->ShapeDerivatives(xi[0], xi[1], xi[2],
                                 table.nodes.data() + static_cast<size_t>(n) * stride);
  }
  return table;
}

VX_SolidFold VX_SolidFoldFinder::Curved(const VX_PrimitiveMesh& mesh, int element) {
  const VX_SolidElement& solid = (*mesh.solids)[element];
  const VX_SolidTypeSizes& sizes = element_type_table.Solid(solid.typeIndex);
  const int corners = solid_corner_count(sizes.shape);
  // A solid with corner nodes only gets an empty fold, which says nothing about its corners; Any
  // tests those separately.
  if (sizes.nodes == corners) return {};
  const Table& table = TableOf(solid.typeIndex);
  VX_3dPoint x[VX_SolidTypeSizes::maxNodes];
  const int count = solid_nodes(mesh, solid, x);
  VX_CHECK(count == table.type->num_nodes);
  // The flatness limit is a volume. Dividing it by the sum of the rule's weights makes it
  // comparable with a determinant: a limit of 8e-12 and a weight sum of 8 give 1e-12.
  const double flat = solid_flat_volume(x, corners) / table.rule->WeightSum();
  const size_t stride = 3 * static_cast<size_t>(count);
  for (int p = 0; p < table.rule->count; ++p) {
    const double determinant = determinant_at(table.points.data() + p * stride, x, count);
    // Written as a negated comparison so that a NaN determinant also counts as a fold. The first
    // failing point is returned, and integration points take precedence over nodes.
    if (!(determinant > flat)) return {VX_SolidFold::At::integrationPoint, p, determinant};
  }
  // Node 0 of a pyramid is left out of the node test. For other shapes -1 matches no node, so all
  // are tested.
  const int apex = sizes.shape == VX_SolidShape::pyramid ? 0 : -1;
  for (int n = 0; n < count; ++n) {
    if (n == apex) continue;
    const double determinant = determinant_at(table.nodes.data() + n * stride, x, count);
    if (!(determinant > flat)) return {VX_SolidFold::At::node, n, determinant};
  }
  return {};
}

// Runs from coarse to fine and reports the first failure, so a solid with a bad volume is never
// described by a corner or node. Here the limit stays a volume, and the corner test receives it
// undivided.
VX_SolidFold VX_SolidFoldFinder::Any(const VX_PrimitiveMesh& mesh, int element) {
  const VX_SolidElement& solid = (*mesh.solids)[element];
  const VX_SolidShape shape = element_type_table.Solid(solid.typeIndex).shape;
  const int corners = solid_corner_count(shape);
  VX_3dPoint x[VX_SolidTypeSizes::maxNodes];
  solid_nodes(mesh, solid, x);
  const double flat = solid_flat_volume(x, corners);
  const double volume = solid_volume(shape, x);
  if (!(volume > flat)) return {VX_SolidFold::At::volume, 0, volume};
  double determinant = 0.0;
  const int corner = solid_bad_corner(shape, x, flat, &determinant);
  if (corner >= 0) return {VX_SolidFold::At::corner, corner, determinant};
  return Curved(mesh, element);
}

// The fold must come from this finder and the same element. For an integration point the rule is
// read from the table that Curved filled, and this const method cannot fill it. Indices count from
// 0 in the fold and from 1 in the text.
std::string VX_SolidFoldFinder::Describe(const VX_PrimitiveMesh& mesh, int element,
                                         const VX_SolidFold& fold) const {
  const VX_SolidElement& solid = (*mesh.solids)[element];
  char text[400];
  if (fold.at == VX_SolidFold::At::volume) {
    std::snprintf(text, sizeof text, "Volume of Solid element:%d (Mesh %d) %s. Volume=%15.5e",
                  mesh.places.FileElementId(solid.id), mesh.meshNumber, volume_fault(fold.value),
                  fold.value);
    return text;
  }
  char where[160];
  if (fold.at == VX_SolidFold::At::integrationPoint) {
    const Table& table = tables[solid.typeIndex];
    double xi[3];
    rule_point(*table.rule, fold.index, xi);
    std::snprintf(where, sizeof where, "integration point %d (%g, %g, %g)", fold.index + 1, xi[0],
                  xi[1], xi[2]);
  } else {
    // A corner number is used as a position in the solid's node list just like a node number, so
    // both find their node the same way.
    const int node = mesh.solids->nodeList.Array()[solid.nodeStart + fold.index];
    std::snprintf(where, sizeof where, "%s %d (node:%d)",
                  fold.at == VX_SolidFold::At::corner ? "corner" : "node", fold.index + 1,
                  mesh.places.FileNodeId((*mesh.nodes)[node].id));
  }
  std::snprintf(text, sizeof text,
                "Jacobian of Solid element:%d (Mesh %d) at its %s %s. "
                "Determinant=%15.5e",
                mesh.places.FileElementId(solid.id), mesh.meshNumber, where,
                jacobian_fault(fold.value), fold.value);
  return text;
}

void check_curved_solid_jacobians(const VX_PrimitiveMesh& mesh) {
  // One finder serves the whole loop, so the tables are built once per element type and not once
  // per solid.
  VX_SolidFoldFinder finder;
  for (int e = 0; e < mesh.solids->Count(); ++e) {
    const VX_SolidFold fold = finder.Curved(mesh, e);
    if (!fold) continue;
    VX_Error error(5, "MESH");
    std::snprintf(error.message, sizeof error.message, "%s \n%s",
                  finder.Describe(mesh, e, fold).c_str(),
                  mesh.places.Entered((*mesh.solids)[e].id).c_str());
    error.Raise();
  }
}
