/*
 * Parses the layer table of an extruded section into a VX_2dTo3dLayers and releases it again. The
 * header card gives the counts, which are range-checked and compared with the size of the rest of
 * the file before they size the arrays. Boundaries follow, either as a plain list or as graded
 * cards, then the base materials, the per-layer overrides and the surface definitions. The order
 * is fixed both by the file and by the data: the overrides write over rows that the base materials
 * have filled. Card rules that fail are reported through the card-error helpers.
 */
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_File.h"
#include "mesh/gen/VX_Geometry.h"

namespace {

// Sizes the arrays from counts that must already be checked: a negative count would turn into a
// huge size_t in these casts. The boundaries get one entry more than there are layers, since n
// layers lie between n + 1 boundaries.
void allocate(VX_2dTo3dLayers& layers) {
  const size_t n = static_cast<size_t>(layers.NO_LAYERS);
  const size_t m = static_cast<size_t>(layers.NO_BASE_MAT);
  const size_t s = static_cast<size_t>(layers.NO_SURFS);
  layers.base_material_IDs = allocate_ints(m, "layers->base_material_IDs");
  layers.z_coordinates = allocate_doubles(n + 1, "layers->z_coordinates");
  layers.material_IDs = static_cast<int**>(named_calloc(n, sizeof(int*), "layers->material_IDs"));
  // Each layer's row is a block of its own, so free_2d_to_3d_layers has to walk the rows with the
  // same NO_LAYERS before it releases the row table.
  for (size_t i = 0; i < n; ++i) {
    layers.material_IDs[i] = allocate_ints(m, " *(layers->material_IDs +i)");
  }
  layers.surface_base_mat_nos = allocate_ints(s, "layers->surface_base_mat_nos");
  layers.surface_mat_nos = allocate_ints(s, "layers->surface_mat_nos");
  layers.surface_layer_mat_nos = allocate_ints(s, "layers->surface_layer_mat_nos");
}

// NO_LAYERS + 1 increasing boundaries as one value list.
void read_boundary_list(VX_2dTo3dLayers& layers, VX_TextFile* file) {
  read_card(file, "* Z_COORDINATE *\n");
  start_value_list();
  double* z = layers.z_coordinates;
  for (int k = 0; k <= layers.NO_LAYERS; ++k) {
    z[k] = next_list_real(file);
    // Written as a negated comparison so that a NaN is refused along with equal and falling
    // values. The first boundary has no predecessor and may be any number, negative ones included.
    if (k > 0 && !(z[k] > z[k - 1])) {
      char value[120];
      std::snprintf(value, sizeof value,
                    " (value %d of %d): allowed more than the value before it, %g", k + 1,
                    layers.NO_LAYERS + 1, z[k - 1]);
      card_error(file, "Z_COORDINATE " + std::string(CARD_INPUT.token) + value);
    }
  }
}

// One LAYER_NO card after the first: the boundaries from the previous card's layer up
// to this one, with widths growing by the previous card's ratio. The last card must
// close the table at boundary NO_LAYERS + 1, so that no boundary stays unset.
void read_graded_boundaries(VX_2dTo3dLayers& layers, VX_TextFile* file, int cards) {
  // LAYER_NO counts boundaries from 1, so boundary number b is stored at index b - 1. The first
  // card sets the start point and the ratio of the first interval; the loop then reads `cards`
  // more, each closing one interval.
  const char* format = "%d %lf %lf";
  read_card(file, "* LAYER_NO * Z_COORDINATE * DIVISION_RATIO *\n", format);
  int layer = 0;
  double z = 0.0, ratio = 0.0;
  std::sscanf(CARD_INPUT.line, format, &layer, &z, &ratio);
  // The ratio may not be 0 because a ratio that is not positive is inverted below.
  require_fields(file, {{1, layer == 1, "1: the first card gives the first layer boundary"},
                        {3, ratio != 0.0, "a ratio other than 0"}});
  double* boundary = layers.z_coordinates;
  boundary[0] = z;
  const int last = layers.NO_LAYERS + 1;
  // layer, z and ratio carry the previous card through the loop. A card's own ratio therefore
  // takes effect in the interval that starts at it, which is why the last card's ratio is not
  // checked.
  for (int card = 1; card <= cards; ++card) {
    int nextLayer = 0;
    double nextZ = 0.0, nextRatio = 0.0;
    read_card(file, nullptr, format);
    std::sscanf(CARD_INPUT.line, format, &nextLayer, &nextZ, &nextRatio);
    const bool lastCard = card == cards;
    const std::string afterLayer =
        "more than the LAYER_NO " + std::to_string(layer) +
        " of the card before, and at most NO_LAYERS + 1 = " + std::to_string(last);
    char afterZ[80];
    std::snprintf(afterZ, sizeof afterZ, "more than the Z_COORDINATE %g of the card before", z);
    const std::string closing =
        std::to_string(last) + " (NO_LAYERS + 1) on the last card, which closes the layers";
    // The checks keep n at 1 or more and the interval's height positive, which the width
    // computation needs. LAYER_NO is tested twice so that a last card with a valid but too small
    // number gets the message about closing the table.
    require_fields(
        file, {{1, nextLayer > layer && nextLayer <= last, afterLayer.c_str()},
               {2, nextZ > z, afterZ},
               {3, lastCard || nextRatio != 0.0, "a ratio other than 0 on every card but the last"},
               {1, !lastCard || nextLayer == last, closing.c_str()}});
    // A negative ratio means shrinking widths: -2 becomes q = 0.5, while 2 stays 2. As 0 is
    // excluded, q is positive in both cases and the boundaries keep increasing.
    const double q = ratio > 0.0 ? ratio : -1.0 / ratio;
    const int n = nextLayer - layer;
    // The n widths are w, w*q, w*q*q and so on, and w is chosen so that they add up to nextZ - z.
    // From boundary 1 at 0 to boundary 4 at 7 with ratio 2, the sum is 1 + 2 + 4 = 7 and w is 1,
    // giving boundaries 1, 3 and 7. With ratio -2 the sum is 1.75 and w is 4, giving 4, 6 and 7.
    double sum = 0.0, power = 1.0;
    for (int k = 0; k < n; ++k, power *= q) sum += power;
    const double w = (nextZ - z) / sum;
    power = 1.0;
    // Index layer - 1 holds the previous card's boundary, so the first one filled is index layer.
    // The loop stops one short of the interval's end.
    for (int k = 0; k < n - 1; ++k, power *= q) {
      boundary[layer + k] = boundary[layer + k - 1] + w * power;
    }
    // The end boundary takes the card's value itself, so rounding in the summed widths does not
    // carry over into the next interval.
    boundary[nextLayer - 1] = nextZ;
    layer = nextLayer;
    z = nextZ;
    ratio = nextRatio;
  }
}

// Reads one positive material number for each base material. The position g of a number in this
// list is the column it has in every row of material_IDs.
void read_base_materials(VX_2dTo3dLayers& layers, VX_TextFile* file) {
  read_card(file, "*  BASE_MAT_IDS *\n");
  start_value_list();
  for (int g = 0; g < layers.NO_BASE_MAT; ++g) {
    const int id = next_list_int(file);
    if (id <= 0) {
      card_error(file, "BASE_MAT_IDS " + std::string(CARD_INPUT.token) + " (value " +
                           std::to_string(g + 1) + " of " + std::to_string(layers.NO_BASE_MAT) +
                           "): allowed 1 or more");
    }
    layers.base_material_IDs[g] = id;
  }
  // Every layer starts with the base materials themselves, so a layer that no later LAYER_FROM/TO
  // record names keeps the section's own materials.
  for (int j = 0; j < layers.NO_LAYERS; ++j) {
    for (int g = 0; g < layers.NO_BASE_MAT; ++g) {
      layers.material_IDs[j][g] = layers.base_material_IDs[g];
    }
  }
}

// LAYER_FROM, TO and the materials of the base materials in those layers; a record
// that names no layer of the table is a card error.
void read_layer_materials(VX_2dTo3dLayers& layers, VX_TextFile* file) {
  // Records are applied in file order, so where two of them cover the same layer the later one
  // wins.
  for (int record = 0; record < layers.NO_LAYER_DATA; ++record) {
    read_card(file, record == 0 ? "*  LAYER_FROM * TO *  MAT_IDS *\n" : nullptr);
    start_value_list();
    int from = next_list_int(file);
    int to = next_list_int(file);
    if (to < from) {
      card_error(file, "TO " + std::to_string(to) + ": allowed at least LAYER_FROM " +
                           std::to_string(from));
    }
    // A range reaching outside the table is cut to the layers 1 to NO_LAYERS ("1 100" for
    // "from layer 1 on"), and said so: a mistyped bound must not change the model unseen.
    if (from < 1 || to > layers.NO_LAYERS) {
      // With NO_LAYERS 10, "1 100" is read as 1 to 10 with a warning. "12 15" cuts to 12 to 10,
      // which is empty: no warning is given, and the range test below reports the error.
      const int cutFrom = std::max(from, 1);
      const int cutTo = std::min(to, layers.NO_LAYERS);
      if (cutFrom <= cutTo) {
        card_warning(file, "LAYER_FROM " + std::to_string(from) + ", TO " + std::to_string(to) +
                               " reach outside the layers 1 to NO_LAYERS " +
                               std::to_string(layers.NO_LAYERS) + ": read as the layers " +
                               std::to_string(cutFrom) + " to " + std::to_string(cutTo) + ".");
      }
      from = cutFrom;
      to = cutTo;
    }
    if (from > to) {
      card_error(file, "LAYER_FROM " + std::to_string(from) +
                           ": allowed a range that holds a layer from 1 to NO_LAYERS " +
                           std::to_string(layers.NO_LAYERS));
    }
    // Layers are counted from 1 on the card and from 0 in the table. The values are read straight
    // into the range's first row, which then serves as the source for the others.
    int* row = layers.material_IDs[from - 1];
    for (int g = 0; g < layers.NO_BASE_MAT; ++g) {
      row[g] = next_list_int(file);
      // A material of 0 is allowed here, unlike in BASE_MAT_IDS: the translation writes no element
      // for a base material whose entry in the layer is 0.
      if (row[g] < 0) {
        card_error(file, "MAT_IDS " + std::string(CARD_INPUT.token) + " (value " +
                             std::to_string(g + 1) + " of " + std::to_string(layers.NO_BASE_MAT) +
                             "): allowed 0 or more");
      }
    }
    // Starts at the row after the first: for layers 2 to 4, row 1 has been read and rows 2 and 3
    // are copied from it.
    for (int j = from; j < to; ++j) {
      for (int g = 0; g < layers.NO_BASE_MAT; ++g) layers.material_IDs[j][g] = row[g];
    }
  }
}

// Stores each surface definition at the same index s in three parallel arrays. The size of the
// position selects a layer boundary and its sign the direction in which the facets are written, so
// 0 has no meaning and is refused.
void read_surfaces(VX_2dTo3dLayers& layers, VX_TextFile* file) {
  const char* format = "%d %d %d";
  const int limit = layers.NO_LAYERS + 1;
  for (int s = 0; s < layers.NO_SURFS; ++s) {
    read_card(file, s == 0 ? "*  BASE_MAT_ID * MAT_ID * LAYER_POSITION *\n" : nullptr, format);
    int base = 0, material = 0, position = 0;
    std::sscanf(CARD_INPUT.line, format, &base, &material, &position);
    const std::string positions = "-" + std::to_string(limit) + " to " + std::to_string(limit) +
                                  " but not 0 (a layer boundary, 1 to NO_LAYERS + 1, signed)";
    require_fields(
        file, {{1, base >= 1, "1 or more"},
               {2, material >= 1, "1 or more"},
               {3, position != 0 && position >= -limit && position <= limit, positions.c_str()}});
    layers.surface_base_mat_nos[s] = base;
    layers.surface_mat_nos[s] = material;
    layers.surface_layer_mat_nos[s] = position;
  }
}

}  // namespace

void read_2d_to_3d_layers(VX_2dTo3dLayers* layers, VX_TextFile* file) {
  VX_CHECK(layers != nullptr && file != nullptr);
  // The flag is set before the file is opened, so a second call returns at once, also after the
  // arrays have been released.
  if (layers->read) return;
  layers->read = true;
  file->Open("r");
  card_file_start(file);

  const char* format = "%d %d %d %d %d %d %d";
  read_card(file,
            "* NO_LAYERS * NO_BASE_MAT * NO_LAYER_DATA* NO_Z_DATA * COORD_ID * NO_SURFS * "
            "EX_DIREC *\n",
            format);
  int zData = 0, coordinateId = 0;
  std::sscanf(CARD_INPUT.line, format, &layers->NO_LAYERS, &layers->NO_BASE_MAT,
              &layers->NO_LAYER_DATA, &zData, &coordinateId, &layers->NO_SURFS, &layers->EX_DIREC);
  // These lower limits come first because the size comparison and the allocation below rely on
  // counts that are not negative.
  require_fields(file, {{1, layers->NO_LAYERS >= 1, "1 or more"},
                        {2, layers->NO_BASE_MAT >= 1, "1 or more"},
                        {3, layers->NO_LAYER_DATA >= 1, "1 or more"},
                        {4, zData >= 0, "0 or more"},
                        {5, coordinateId >= 0, "0 or more"},
                        {6, layers->NO_SURFS >= 0, "0 or more"},
                        {7, is_zero_or_one(layers->EX_DIREC), "0 or 1"}});
  layers->coordinate = card_coordinate(file, 5, coordinateId);
  // The lists and records that the counts ask for take at least two characters per
  // value: a count beyond what the rest of the file holds stops before it sizes a table.
  const long long values = (remaining_card_bytes(file) + 1) / 2;
  const std::string held = "a count whose values the rest of the file holds (at most " +
                           std::to_string(values) + " values)";
  // A plain boundary list needs NO_LAYERS + 1 values, hence the strict comparison. With graded
  // cards a single interval can span many layers, so NO_LAYERS is then not tied to the file's
  // size.
  require_fields(file, {{1, zData > 0 || layers->NO_LAYERS < values, held.c_str()},
                        {2, layers->NO_BASE_MAT <= values, held.c_str()},
                        {3, layers->NO_LAYER_DATA <= values, held.c_str()},
                        {4, zData <= values, held.c_str()},
                        {6, layers->NO_SURFS <= values, held.c_str()}});
  allocate(*layers);

  if (zData == 0) {
    read_boundary_list(*layers, file);
  } else {
    read_graded_boundaries(*layers, file, zData);
  }
  // The base materials must come before the layer records: they fill all rows, and doing it later
  // would wipe out the overrides.
  read_base_materials(*layers, file);
  read_layer_materials(*layers, file);
  read_surfaces(*layers, file);

  card_file_end(file);
  file->Close();
}

// NO_LAYERS must still have the value the rows were allocated with. The counts and the read flag
// are left as they are; only the pointers are reset.
void free_2d_to_3d_layers(VX_2dTo3dLayers* layers) {
  VX_CHECK(layers != nullptr);
  named_free(layers->base_material_IDs, "layers->base_material_IDs");
  named_free(layers->z_coordinates, "layers->z_coordinates");
  named_free(layers->surface_base_mat_nos, "layers->surface_base_mat_nos");
  named_free(layers->surface_mat_nos, "layers->surface_mat_nos");
  named_free(layers->surface_layer_mat_nos, "layers->surface_layer_nos");
  // The rows are reached through the table, so they are released before it; the test covers a
  // table that was never allocated.
  if (layers->material_IDs) {
    for (int i = 0; i < layers->NO_LAYERS; ++i) {
      named_free(layers->material_IDs[i], "*(layers->material_IDs +i)");
    }
  }
  named_free(layers->material_IDs, "layers->material_IDs");
  layers->base_material_IDs = nullptr;
  layers->z_coordinates = nullptr;
  layers->surface_base_mat_nos = nullptr;
  layers->surface_mat_nos = nullptr;
  layers->surface_layer_mat_nos = nullptr;
  layers->material_IDs = nullptr;
}
