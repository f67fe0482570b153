#include "mesh/gen/VX_Division.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// Corners of a cell: the lower face A, B, C, D counter-clockwise seen from above,
// then E, F, G, H above them.
enum Corner { A, B, C, D, E, F, G, H };

// Tetrahedral splits of a cell, by DIVISION_TYPE and parity. Splits 0 and 2 alternate
// their face diagonals between even and odd cells, so neighbouring cells of opposite
// parity share their faces; split 1 repeats the same diagonals in every cell.
const int five_even[5][4] = {{A, B, D, E}, {C, D, B, G}, {H, G, E, D}, {F, E, G, B}, {E, G, B, D}};
const int five_odd[5][4] = {{D, A, C, H}, {B, C, A, F}, {E, H, F, A}, {G, F, H, C}, {C, A, F, H}};
const int six_same[6][4] = {{A, B, D, F}, {A, D, E, F}, {E, D, H, F},
                            {B, C, D, F}, {G, C, F, D}, {H, D, G, F}};
const int six_even[6][4] = {{A, B, D, E}, {B, F, D, E}, {D, F, G, E},
                            {D, G, H, E}, {B, D, F, G}, {C, G, D, B}};
const int six_odd[6][4] = {{B, C, A, F}, {C, G, A, F}, {A, G, H, F},
                           {A, H, E, F}, {C, A, G, H}, {D, H, A, C}};
const int prisms[2][6] = {{A, C, D, E, G, H}, {A, B, C, E, F, G}};
const int hexahedron[8] = {A, B, C, D, E, F, G, H};
// Two pyramids (apex first) and two tetrahedra.
const int pyramid_lower[5] = {E, A, B, C, D};
const int pyramid_upper[5] = {C, G, F, E, H};
const int pyramid_tetrahedra[2][4] = {{C, B, F, E}, {C, D, E, H}};

// Solids per cell of each element type (the five-tetrahedron split aside).
int solids_per_cell(int elementType, int divisionType) {
  switch (elementType) {
    case 0: return 1;
    case 1: return 2;
    case 2: return divisionType == 0 ? 5 : 6;
    default: return 4;
  }
}

// The cells [start, end) of block b of `blocks` along an axis of `cells` cells: equal
// shares of cells / blocks, the last block taking the rest.
struct CellRange {
  int start;
  int end;
};
CellRange block_cells(int cells, int blocks, int b, bool divide) {
  if (!divide) return {0, cells};
  const int share = cells / blocks;
  const int start = b * share;
  return {start, b == blocks - 1 ? cells : start + share};
}

bool in_material(const VX_Division::Axis& axis, int cell) {
  return cell >= axis.lowerAir.count && cell < axis.lowerAir.count + axis.material.count;
}

// The registry index of the linear solid type of a shape; the element types record it
// when they are created, before any mesh is made.
int linear_type(VX_SolidShape shape, int nodes) {
  const int index = element_type_table.FindSolid(shape, nodes);
  VX_CHECK(index >= 0);
  return index;
}

void read_bounds(VX_Division::Axis& axis, VX_TextFile* input, const char* title) {
  read_card(input, title, "%lf %lf %lf %lf");
  double* v = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3]);
  for (int f = 1; f < 4; ++f) {
    if (!(v[f - 1] <= v[f])) {
      card_field_error(input, f + 1,
                       "at least " + card_field_text(input, f) +
                           " (the coordinates rise from the air to the material to the air)");
    }
  }
  axis.airLower = v[0];
  axis.matLower = v[1];
  axis.matUpper = v[2];
  axis.airUpper = v[3];
}

// What a box mesh can hold: node ids and node-list positions are ints, with at most 24
// node-list entries (six tetrahedra) per cell.
constexpr int64_t max_box_nodes = INT_MAX;
constexpr int64_t max_box_cells = INT_MAX / 24;

// Calls node(c) for the count + 1 node coordinates of an interval's cells from start to
// end, sized by its ratios (equal cells while the ratios are not filled yet).
template <class Node>
void interval_nodes(const VX_Division::Interval& interval, double start, double end, Node node) {
  const int count = interval.count;
  const double* ratio = interval.ratio.get();
  double sum = 0.0;
  for (int m = 0; m < count; ++m) sum += ratio ? ratio[m] : 1.0;
  double c = start;
  node(c);
  for (int m = 0; m < count; ++m) {
    c = (end - start) / sum * (ratio ? ratio[m] : 1.0) + c;
    node(c);
  }
}

// The first cell of the interval that is not thicker than nothing (its node coordinates
// do not increase: a zero width, cells too thin for the coordinates' precision, or
// ratios so uneven that a cell vanishes in rounding would give elements of zero
// volume); -1 when every cell has a thickness.
int first_thin_cell(const VX_Division::Interval& interval, double start, double end) {
  int cell = -1;
  int at = -1;
  double previous = 0.0;
  interval_nodes(interval, start, end, [&](double c) {
    if (at >= 0 && cell < 0 && !(c > previous)) cell = at;
    ++at;
    previous = c;
  });
  return cell;
}

int64_t cells_of(const VX_Division::Axis& axis) {
  return int64_t{axis.lowerAir.count} + axis.material.count + axis.upperAir.count;
}

// The axes whose division cards come before the one being read.
struct AxesBefore {
  const VX_Division::Axis* axes[2];
  int count;
  char name;  // the axis of the card being read: 'x', 'y' or 'z'

  // The most cells along the axis that keep the box within a mesh's reach, with the
  // cells of the axes before it and at least one cell along each axis after it.
  int64_t MostCells() const {
    int64_t nodes = int64_t{1} << (2 - count);
    int64_t cells = 1;
    for (int a = 0; a < count; ++a) {
      nodes *= cells_of(*axes[a]) + 1;
      cells *= cells_of(*axes[a]);
    }
    const int64_t byNodes = max_box_nodes / nodes - 1;
    return cells == 0 ? byNodes : std::min(byNodes, max_box_cells / cells);
  }
  // " beside the 16 x 16 along x and y"; nothing for the first axis.
  std::string Beside() const {
    if (count == 0) return "";
    std::string text = " beside the " + std::to_string(cells_of(*axes[0]));
    if (count == 2) text += " x " + std::to_string(cells_of(*axes[1]));
    return text + (count == 1 ? " along x" : " along x and y");
  }
};

void read_counts(VX_Division::Axis& axis, VX_TextFile* input, const char* title,
                 const AxesBefore& before) {
  read_card(input, title, "%d %d %d");
  int* v = CARD_INPUT.ival;
  std::sscanf(CARD_INPUT.line, "%d %d %d", &v[0], &v[1], &v[2]);
  VX_Division::Interval* intervals[3] = {&axis.lowerAir, &axis.material, &axis.upperAir};
  for (int m = 0; m < 3; ++m) {
    // -INT_MIN has no int value.
    require_fields(input, {{m + 1, v[m] != INT_MIN, "-2147483647 to 2147483647 (a count)"}});
    intervals[m]->count = v[m] < 0 ? -v[m] : v[m];
    intervals[m]->uniform = v[m] >= 0;
  }
  // Cells in a layer of zero thickness would be elements of zero volume.
  const double bounds[4] = {axis.airLower, axis.matLower, axis.matUpper, axis.airUpper};
  for (int m = 0; m < 3; ++m) {
    if (intervals[m]->count > 0 && !(bounds[m + 1] > bounds[m])) {
      char allowed[160];
      std::snprintf(allowed, sizeof allowed,
                    "0 for the layer from %g to %g, which has no thickness to divide into cells",
                    bounds[m], bounds[m + 1]);
      card_field_error(input, m + 1, allowed);
    }
  }
  // A material layer with a thickness but no cells would leave the material without
  // an element (an air layer without cells just leaves that side of the box out).
  if (axis.material.count == 0 && bounds[2] > bounds[1]) {
    char allowed[160];
    std::snprintf(allowed, sizeof allowed,
                  "1 or more: the material layer from %g to %g needs cells", bounds[1], bounds[2]);
    card_field_error(input, 2, allowed);
  }
  // The card whose counts take the box beyond what a mesh holds is at fault, its
  // largest count named.
  const int64_t most = before.MostCells();
  const int64_t total = cells_of(axis);
  if (total > most) {
    int largest = 0;
    for (int m = 1; m < 3; ++m) {
      if (intervals[m]->count > intervals[largest]->count) largest = m;
    }
    const int64_t room = std::max<int64_t>(0, most - (total - intervals[largest]->count));
    char allowed[300];
    std::snprintf(allowed, sizeof allowed,
                  "at most %lld: a box mesh holds at most %lld nodes and %lld cells, which "
                  "leaves %lld cells along %c%s",
                  static_cast<long long>(room), static_cast<long long>(max_box_nodes),
                  static_cast<long long>(max_box_cells), static_cast<long long>(most), before.name,
                  before.Beside().c_str());
    card_field_error(input, largest + 1, allowed);
  }
  // Equal cells too thin for the coordinates' precision are the count's fault; the
  // cells of a layer sized by a DIVISION_RATIO card are checked with that card.
  for (int m = 0; m < 3; ++m) {
    if (!intervals[m]->uniform || first_thin_cell(*intervals[m], bounds[m], bounds[m + 1]) < 0)
      continue;
    char allowed[240];
    std::snprintf(allowed, sizeof allowed,
                  "fewer cells: %d equal cells of the layer from %.17g to %.17g are too thin "
                  "for their coordinates to differ",
                  intervals[m]->count, bounds[m], bounds[m + 1]);
    card_field_error(input, m + 1, allowed);
  }
}

}  // namespace
void VX_Division::Read(VX_TextFile* input) {
  read_card(input,
            "* ELEMENT_TYPE * DIVISION_TYPE * RATIO_TYPE * HYBRID * MESH_NX   *  MESH_NY  * "
            "MESH_NZ * DIVIDE *\n",
            "%d %d %d %d %d %d %d %d");
  int* v = CARD_INPUT.ival;
  std::sscanf(CARD_INPUT.line, "%d %d %d %d %d %d %d %d", &v[0], &v[1], &v[2], &v[3], &v[4],
              &v[5], &v[6], &v[7]);
  require_fields(input, {{1, v[0] >= 0 && v[0] <= 3, "0 to 3"},
                         {2, v[1] >= 0 && v[1] <= 2, "0, 1 or 2"},
                         {3, is_zero_or_one(v[2]), "0 or 1"},
                         {5, v[4] >= 0, "0 or more"},
                         {6, v[5] >= 0, "0 or more"},
                         {7, v[6] >= 0, "0 or more"},
                         {8, is_zero_or_one(v[7]), "0 or 1"}});
  ELEMENT_TYPE = v[0];
  DIVISION_TYPE = v[1];
  RATIO_TYPE = v[2] == 1 ? 1 : 0;
  HYBRID = v[3] != 0;
  MESH_NX = v[4] == 0 ? 1 : v[4];
  MESH_NY = v[5] == 0 ? 1 : v[5];
  MESH_NZ = v[6] == 0 ? 1 : v[6];
  DIVIDE = v[7] != 0;
  const int64_t blocks = int64_t{MESH_NX} * MESH_NY * MESH_NZ;
  // Each domain makes its block (or its copy) of the box by its number: domains beyond
  // the blocks would add copies of the model, fewer would leave blocks out.
  if (!meshDivider && blocks != domains) {
    const std::string product = std::to_string(MESH_NX) + " x " + std::to_string(MESH_NY) +
                                " x " + std::to_string(MESH_NZ) + " = " + std::to_string(blocks);
    card_error(input, card_fields_text(input, 5, 7) + ": allowed blocks that multiply to the " +
                          std::to_string(domains) + (domains == 1 ? " domain" : " domains") +
                          " of the run (" + domainsPlace +
                          "): without a mesh divider every domain makes one block of the box, "
                          "or with DIVIDE 0 one copy of it, and these cards give " +
                          product + (blocks == 1 ? " block" : " blocks") + ". Give NO_MESH " +
                          std::to_string(blocks) + " or blocks that multiply to " +
                          std::to_string(domains) +
                          (domains > 1 ? ", or let METIS cut the whole box (METIS 1)." : "."));
  }
  if (DIVIDE && !meshDivider && process_count > blocks)
    card_error(input,
               (std::string("DIVIDE 1 makes one domain of each of the ") + std::to_string(blocks) +
                " mesh blocks, fewer than the " + std::to_string(process_count) + " processes"));
  if (DIVIDE && !meshDivider && process_count < blocks) {
    char reason[400];
    std::snprintf(reason, sizeof reason,
                  "DIVIDE 1 makes one block of the box on each process, so the %d x %d x %d = "
                  "%lld blocks need %lld processes, but the run has %d; blocks without a process "
                  "would be left out of the model. Run on %lld processes, or let a mesh divider "
                  "(METIS) cut the box.",
                  MESH_NX, MESH_NY, MESH_NZ, static_cast<long long>(blocks),
                  static_cast<long long>(blocks), process_count, static_cast<long long>(blocks));
    card_error(input, reason);
  }

  read_bounds(x, input, "* X_AIR_LOWER  * X_MAT_LOWER * X_MAT_UPPER * X_AIR_UPPER *\n");
  read_bounds(y, input, "* Y_AIR_LOWER  * Y_MAT_LOWER * Y_MAT_UPPER * Y_AIR_UPPER *\n");
  read_bounds(z, input, "* Z_AIR_LOWER  * Z_MAT_LOWER * Z_MAT_UPPER * YZAIR_UPPER *\n");
  read_counts(x, input, "*  XDIV_AIR_LOWER * XDIV_MAT  * XDIV_AIR_UPPER *\n", {{}, 0, 'x'});
  read_counts(y, input, "*  YDIV_AIR_LOWER * YDIV_MAT  * YDIV_AIR_UPPER *\n", {{&x}, 1, 'y'});
  read_counts(z, input, "*  ZDIV_AIR_LOWER * ZDIV_MAT  * ZDIV_AIR_UPPER *\n", {{&x, &y}, 2, 'z'});

  // The sizes of a layer read from its DIVISION_RATIO card must leave every cell a
  // thickness: a cell that vanishes in rounding is an error on that card.
  for (Axis* axis : {&x, &y, &z}) {
    const struct {
      Interval* interval;
      double start;
      double end;
    } layers[3] = {{&axis->lowerAir, axis->airLower, axis->matLower},
                   {&axis->material, axis->matLower, axis->matUpper},
                   {&axis->upperAir, axis->matUpper, axis->airUpper}};
    for (const auto& layer : layers) {
      ReadRatios(*layer.interval, input);
      if (layer.interval->uniform) continue;
      const int cell = first_thin_cell(*layer.interval, layer.start, layer.end);
      if (cell < 0) continue;
      char allowed[300];
      std::snprintf(allowed, sizeof allowed,
                    "%s that leave%s each of the %d cells of the layer from %g to %g a "
                    "thickness: cell %d vanishes in rounding beside the others",
                    RATIO_TYPE == 1 ? "a ratio" : "sizes", RATIO_TYPE == 1 ? "s" : "",
                    layer.interval->count, layer.start, layer.end, cell + 1);
      if (RATIO_TYPE == 1) card_field_error(input, 1, allowed);
      char value[80];
      std::snprintf(value, sizeof value, "DIVISION_RATIO %g (value %d of %d)",
                    layer.interval->ratio[static_cast<size_t>(cell)], cell + 1,
                    layer.interval->count);
      card_error(input, std::string(value) + ": allowed " + allowed);
    }
  }
}

void VX_Division::ReadRatios(Interval& interval, VX_TextFile* input) {
  if (interval.count == 0) {
    interval.ratio.Release();
    return;
  }
  const int count = interval.count;
  interval.ratio.Allocate(static_cast<size_t>(count));
  double* ratio = interval.ratio.get();
  if (interval.uniform) {
    for (int m = 0; m < count; ++m) ratio[m] = 1.0;
    return;
  }
  if (RATIO_TYPE == 1) {
    read_card(input, "* DIVISION_RATIO *\n", "%lf");
    std::sscanf(CARD_INPUT.line, "%lf", &CARD_INPUT.dval[0]);
    const double last = CARD_INPUT.dval[0];
    require_fields(input, {{1, last > 0.0, "more than 0"}});
    ratio[0] = 1.0;
    if (count == 1) return;
    const double step = std::pow(last, 1.0 / (count - 1));
    for (int m = 1; m < count; ++m) ratio[m] = ratio[m - 1] * step;
    return;
  }
  read_card(input, "* DIVISION_RATIO *\n");
  start_value_list();
  for (int m = 0; m < count; ++m) {
    const double value = next_list_real(input);
    if (!(value > 0.0)) {
      card_error(input, "DIVISION_RATIO " + std::string(CARD_INPUT.token) + " (value " +
                            std::to_string(m + 1) + " of " + std::to_string(count) +
                            "): allowed more than 0");
    }
    ratio[m] = value;
  }
}

VX_OwnedArray<double> VX_Division::AxisCoordinates(const Axis& axis, int cells) {
  VX_CHECK(cells == axis.Cells());
  VX_OwnedArray<double> coordinates(static_cast<size_t>(cells) + 1, "one_d_coordinates");
  double* out = coordinates.get();
  out[0] = axis.airLower;
  struct Span {
    const Interval* interval;
    double start;
    double end;
  };
  const Span spans[3] = {{&axis.lowerAir, axis.airLower, axis.matLower},
                         {&axis.material, axis.matLower, axis.matUpper},
                         {&axis.upperAir, axis.matUpper, axis.airUpper}};
  int at = 0;
  for (const Span& part : spans) {
    if (part.interval->count == 0) continue;
    // The first node of a part is the last of the one before.
    int node = at;
    interval_nodes(*part.interval, part.start, part.end, [&](double c) { out[node++] = c; });
    at = node - 1;
  }
  return coordinates;
}

int VX_Division::GenerateCells(const VX_3dPoint& origin, VX_Mesh& mesh, int ix, int iy, int iz,
                               bool divide) const {
  VX_CHECK(ix >= 0 && iy >= 0 && iz >= 0);
  VX_CHECK(!divide || (ix < MESH_NX && iy < MESH_NY && iz < MESH_NZ));
  const int ex = x.Cells(), ey = y.Cells(), ez = z.Cells();
  const CellRange rx = block_cells(ex, MESH_NX, ix, divide);
  const CellRange ry = block_cells(ey, MESH_NY, iy, divide);
  const CellRange rz = block_cells(ez, MESH_NZ, iz, divide);
  const int row = ex + 1;
  const int layer = (ex + 1) * (ey + 1);
  auto id = [&](int i, int j, int k) { return 1 + i + row * j + layer * k; };

  // Room for the cells of this block only (the whole box without DIVIDE).
  const auto cells = [](const CellRange& r) { return r.end - r.start; };
  const auto materialCellsIn = [](const VX_Division::Axis& axis, const CellRange& r) {
    const int lower = axis.lowerAir.count;
    return std::max(0, std::min(r.end, lower + axis.material.count) - std::max(r.start, lower));
  };
  const int cellCount = cells(rx) * cells(ry) * cells(rz);
  const int materialCells =
      materialCellsIn(x, rx) * materialCellsIn(y, ry) * materialCellsIn(z, rz);
  int solidCapacity = cellCount * solids_per_cell(ELEMENT_TYPE, DIVISION_TYPE);
  const int nodesPerSolid = ELEMENT_TYPE == 0 ? 8 : ELEMENT_TYPE == 1 ? 6 : ELEMENT_TYPE == 2 ? 4 : 5;
  int listCapacity = solidCapacity * nodesPerSolid;
  const bool hybrid = HYBRID && ELEMENT_TYPE != 1;
  if (hybrid) {
    solidCapacity = 6 * cellCount - 5 * materialCells;
    listCapacity = 24 * (cellCount - materialCells) + 8 * materialCells;
  }
  VX_NodeArray& nodes = *mesh.nodes;
  VX_SolidElementArray& solids = *mesh.solids;
  nodes.Reserve(nodes.Count() + (cells(rx) + 1) * (cells(ry) + 1) * (cells(rz) + 1));
  solids.Reserve(solids.Count() + solidCapacity);
  solids.nodeList.Reserve(solids.nodeList.Count() + listCapacity);

  const VX_OwnedArray<double> X = AxisCoordinates(x, ex);
  const VX_OwnedArray<double> Y = AxisCoordinates(y, ey);
  const VX_OwnedArray<double> Z = AxisCoordinates(z, ez);
  for (int k = rz.start; k <= rz.end; ++k) {
    for (int j = ry.start; j <= ry.end; ++j) {
      for (int i = rx.start; i <= rx.end; ++i) {
        nodes.Append(id(i, j, k), {X[i] + origin.x, Y[j] + origin.y, Z[k] + origin.z});
      }
    }
  }

  const int hexaType = linear_type(VX_SolidShape::hexahedron, 8);
  const int prismType = linear_type(VX_SolidShape::prism, 6);
  const int tetraType = linear_type(VX_SolidShape::tetrahedron, 4);
  const int pyramidType = linear_type(VX_SolidShape::pyramid, 5);
  int corners[8];
  int property = 0;
  auto append = [&](int solidId, int type, const int* order, int count) {
    int* list = solids.Append(solidId, type, property, count);
    for (int m = 0; m < count; ++m) list[m] = corners[order[m]];
  };
  int n = 1;
  auto append_tetrahedra = [&](const int (*table)[4], int count) {
    for (int m = 0; m < count; ++m) append(n++, tetraType, table[m], 4);
  };
  for (int k = rz.start; k < rz.end; ++k) {
    for (int j = ry.start; j < ry.end; ++j) {
      for (int i = rx.start; i < rx.end; ++i) {
        const int a = id(i, j, k);
        corners[A] = a;
        corners[B] = a + 1;
        corners[C] = a + ex + 2;
        corners[D] = a + ex + 1;
        corners[E] = a + layer;
        corners[F] = a + layer + 1;
        corners[G] = a + layer + ex + 2;
        corners[H] = a + layer + ex + 1;
        const bool material = in_material(x, i) && in_material(y, j) && in_material(z, k);
        property = material ? 1 : 2;
        if (ELEMENT_TYPE == 1) {
          for (const int* order : prisms) append(n++, prismType, order, 6);
          continue;
        }
        int elementType = ELEMENT_TYPE;
        int divisionType = DIVISION_TYPE;
        if (hybrid) {
          elementType = material ? 0 : 2;
          if (!material) divisionType = 1;
        }
        // The parity counts from the first cell of the whole box, so that the
        // alternating splits also share their faces across the planes between blocks.
        const bool even = (i + j + k) % 2 == 0;
        switch (elementType) {
          case 0:
            // Hybrid hexahedra take the running number that the tetrahedra take too.
            append(hybrid ? n : k * ex * ey + j * ex + i + 1, hexaType, hexahedron, 8);
            n += 1;
            break;
          case 2:
            if (divisionType == 0) {
              append_tetrahedra(even ? five_even : five_odd, 5);
            } else if (divisionType == 1) {
              append_tetrahedra(six_same, 6);
            } else {
              append_tetrahedra(even ? six_even : six_odd, 6);
            }
            break;
          default:
            append(n++, pyramidType, pyramid_lower, 5);
            append(n++, pyramidType, pyramid_upper, 5);
            for (const int* order : pyramid_tetrahedra) append(n++, tetraType, order, 4);
            break;
        }
      }
    }
  }

  mesh.ShrinkToFit();
  mesh.ResolveNodeIds(mesh.nodes.get());
  mesh.UpdateIdRanges();
  return 1;
}

int VX_Division::MakeDomainMesh(VX_Mesh& mesh) const {
  const int64_t r = process_rank;
  const int64_t layerBlocks = int64_t{MESH_NX} * MESH_NY;
  const int ix = static_cast<int>(r % MESH_NX);
  const int iy = static_cast<int>((r % layerBlocks) / MESH_NX);
  const int iz = static_cast<int>(r / layerBlocks);
  if (DIVIDE) return Generate({0.0, 0.0, 0.0}, mesh, ix, iy, iz);
  const VX_3dPoint origin = {ix * (x.airUpper - x.airLower), iy * (y.airUpper - y.airLower),
                             iz * (z.airUpper - z.airLower)};
  return Generate(origin, mesh, 0, 0, 0);
}
