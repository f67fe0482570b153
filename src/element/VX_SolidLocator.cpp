#include "element/VX_SolidLocator.h"

#include <algorithm>
#include <cmath>

#include "basic/VX_Check.h"
#include "element/VX_ElementRef.h"
#include "mesh/core/VX_Mesh.h"

namespace {

// A point counts as inside a reference domain this far (in reference units) beyond its
// faces, so that a point on a face shared by two solids is found in both.
constexpr double kReferenceTolerance = 1e-9;

// Whether the reference point lies in the reference domain of a type with `nodes` nodes:
// the cube [-1, 1]^3 (hexahedra), the triangle x [-1, 1] (prisms), the pyramid over
// [-1, 1]^2 with its apex at zeta 1, the unit tetrahedron.
bool in_reference_domain(int nodes, const double* r) {
  const double t = kReferenceTolerance;
  switch (nodes) {
    case 8:
    case 20:
      return std::fabs(r[0]) <= 1 + t && std::fabs(r[1]) <= 1 + t && std::fabs(r[2]) <= 1 + t;
    case 6:
    case 15:
      return r[0] >= -t && r[1] >= -t && r[0] + r[1] <= 1 + t && std::fabs(r[2]) <= 1 + t;
    case 5:
    case 13:
      return r[2] >= -t && r[2] <= 1 + t && std::fabs(r[0]) <= 1 - r[2] + t &&
             std::fabs(r[1]) <= 1 - r[2] + t;
    default:
      VX_CHECK(nodes == 4 || nodes == 10);
      return r[0] >= -t && r[1] >= -t && r[2] >= -t && r[0] + r[1] + r[2] <= 1 + t;
  }
}

// Solves the 3 x 3 system J d = f (J by columns: column k the derivative along reference
// direction k); false when J is singular.
bool solve3(const double (&J)[3][3], const double* f, double* d) {
  auto det = [](const double* a, const double* b, const double* c) {
    return a[0] * (b[1] * c[2] - b[2] * c[1]) - b[0] * (a[1] * c[2] - a[2] * c[1]) +
           c[0] * (a[1] * b[2] - a[2] * b[1]);
  };
  const double D = det(J[0], J[1], J[2]);
  if (!(std::fabs(D) > 0.0)) return false;
  d[0] = det(f, J[1], J[2]) / D;
  d[1] = det(J[0], f, J[2]) / D;
  d[2] = det(J[0], J[1], f) / D;
  return true;
}

}  // namespace

VX_SolidLocator::VX_SolidLocator(const VX_Mesh* mesh) : mesh(mesh) {
  if (!mesh || !mesh->solids || mesh->solids->Count() == 0) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  const int n = solids.Count();
  boxes.resize(6 * static_cast<size_t>(n));
  double hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (int d = 0; d < 3; ++d) low[d] = HUGE_VAL;
  for (int k = 0; k < n; ++k) {
    const VX_SolidRef solid(k, mesh);
    double* box = boxes.data() + 6 * k;
    for (int d = 0; d < 3; ++d) {
      box[d] = HUGE_VAL;
      box[d + 3] = -HUGE_VAL;
    }
    if (solids[k].id < 0) continue;
    for (int i = 0; i < solid.Type()->num_nodes; ++i) {
      const VX_Node* node = solid.Node(i);
      if (!node) continue;
      const double x[3] = {node->x, node->y, node->z};
      for (int d = 0; d < 3; ++d) {
        box[d] = std::min(box[d], x[d]);
        box[d + 3] = std::max(box[d + 3], x[d]);
      }
    }
    // Curved sides may bulge beyond their nodes: widen every box by a tenth of its size.
    const double margin = 0.1 * std::max({box[3] - box[0], box[4] - box[1], box[5] - box[2], 0.0});
    for (int d = 0; d < 3; ++d) {
      box[d] -= margin;
      box[d + 3] += margin;
      low[d] = std::min(low[d], box[d]);
      hi[d] = std::max(hi[d], box[d + 3]);
    }
  }
  if (!(low[0] <= hi[0])) return;
  // About one solid per cell, the cells as near cubes as the mesh's extent allows.
  const double size[3] = {hi[0] - low[0], hi[1] - low[1], hi[2] - low[2]};
  const double largest = std::max({size[0], size[1], size[2]});
  const double volume = std::max(size[0], 1e-6 * largest) * std::max(size[1], 1e-6 * largest) *
                        std::max(size[2], 1e-6 * largest);
  const double edge = std::cbrt(volume / n);
  for (int d = 0; d < 3; ++d) {
    cells[d] = std::max(1, std::min(256, static_cast<int>(size[d] / edge)));
    step[d] = size[d] > 0.0 ? size[d] / cells[d] : 1.0;
  }
  const size_t cellCount = static_cast<size_t>(cells[0]) * cells[1] * cells[2];
  cellStart.assign(cellCount + 1, 0);
  auto cell_range = [&](const double* box, int* from, int* to) {
    for (int d = 0; d < 3; ++d) {
      from[d] = std::clamp(static_cast<int>((box[d] - low[d]) / step[d]), 0, cells[d] - 1);
      to[d] = std::clamp(static_cast<int>((box[d + 3] - low[d]) / step[d]), 0, cells[d] - 1);
    }
  };
  // Two passes over the boxes: count per cell, then fill.
  for (int pass = 0; pass < 2; ++pass) {
    std::vector<int> fill;
    if (pass == 1) {
      for (size_t c = 0; c < cellCount; ++c) cellStart[c + 1] += cellStart[c];
      cellSolids.resize(static_cast<size_t>(cellStart[cellCount]));
      fill.assign(cellStart.begin(), cellStart.end() - 1);
    }
    for (int k = 0; k < n; ++k) {
      const double* box = boxes.data() + 6 * k;
      if (!(box[0] <= box[3])) continue;
      int from[3], to[3];
      cell_range(box, from, to);
      for (int i = from[0]; i <= to[0]; ++i) {
        for (int j = from[1]; j <= to[1]; ++j) {
          for (int l = from[2]; l <= to[2]; ++l) {
            const size_t c = (static_cast<size_t>(l) * cells[1] + j) * cells[0] + i;
            if (pass == 0) {
              ++cellStart[c + 1];
            } else {
              cellSolids[static_cast<size_t>(fill[c]++)] = k;
            }
          }
        }
      }
    }
  }
}

bool VX_SolidLocator::Cell(const VX_3dPoint& p, int* cell) const {
  if (cellStart.empty()) return false;
  const double x[3] = {p.x, p.y, p.z};
  int index[3];
  for (int d = 0; d < 3; ++d) {
    const double u = (x[d] - low[d]) / step[d];
    if (!(u >= 0.0) || u > cells[d]) return false;
    index[d] = std::min(static_cast<int>(u), cells[d] - 1);
  }
  *cell = (index[2] * cells[1] + index[1]) * cells[0] + index[0];
  return true;
}

bool VX_SolidLocator::Holds(int element, const VX_3dPoint& p, double* reference) const {
  const double* box = boxes.data() + 6 * element;
  if (p.x < box[0] || p.y < box[1] || p.z < box[2] || p.x > box[3] || p.y > box[4] ||
      p.z > box[5]) {
    return false;
  }
  const VX_SolidRef solid(element, mesh);
  const VX_SolidElementType* type = solid.Type();
  double r[3] = {type->centre[0], type->centre[1], type->centre[2]};
  // Newton on the element's map from its reference centre, the Jacobian by central
  // differences of the map itself, so that every metric (the modified cylindrical one
  // included) is inverted as it maps.
  const double h = 1e-6;
  for (int iteration = 0; iteration < 30; ++iteration) {
    VX_3dPoint x;
    solid.LocalToGlobal(r[0], r[1], r[2], &x);
    const double f[3] = {p.x - x.x, p.y - x.y, p.z - x.z};
    double J[3][3];
    for (int k = 0; k < 3; ++k) {
      double a[3] = {r[0], r[1], r[2]}, b[3] = {r[0], r[1], r[2]};
      a[k] += h;
      b[k] -= h;
      VX_3dPoint xa, xb;
      solid.LocalToGlobal(a[0], a[1], a[2], &xa);
      solid.LocalToGlobal(b[0], b[1], b[2], &xb);
      J[k][0] = (xa.x - xb.x) / (2 * h);
      J[k][1] = (xa.y - xb.y) / (2 * h);
      J[k][2] = (xa.z - xb.z) / (2 * h);
    }
    double d[3];
    if (!solve3(J, f, d)) return false;
    for (int k = 0; k < 3; ++k) r[k] += d[k];
    // A point far outside the domain is not followed further.
    if (std::fabs(r[0]) > 3 || std::fabs(r[1]) > 3 || std::fabs(r[2]) > 3) return false;
    if (std::fabs(d[0]) + std::fabs(d[1]) + std::fabs(d[2]) < 1e-12) break;
  }
  if (!in_reference_domain(type->num_nodes, r)) return false;
  for (int k = 0; k < 3; ++k) reference[k] = r[k];
  return true;
}

bool VX_SolidLocator::Locate(const VX_3dPoint& p, int* element, double* reference) const {
  int cell = 0;
  if (!Cell(p, &cell)) return false;
  const VX_SolidElementArray& solids = *mesh->solids;
  int found = -1;
  for (int s = cellStart[static_cast<size_t>(cell)]; s < cellStart[static_cast<size_t>(cell) + 1];
       ++s) {
    const int k = cellSolids[static_cast<size_t>(s)];
    if (found >= 0 && solids[k].id >= solids[found].id) continue;
    double r[3];
    if (!Holds(k, p, r)) continue;
    found = k;
    for (int d = 0; d < 3; ++d) reference[d] = r[d];
  }
  if (found < 0) return false;
  *element = found;
  return true;
}
