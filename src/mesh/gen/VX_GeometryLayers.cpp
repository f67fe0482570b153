#include <cmath>
#include <cstdio>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_File.h"
#include "mesh/gen/VX_Geometry.h"

namespace {

void allocate(VX_2dTo3dLayers& layers) {
  const size_t n = static_cast<size_t>(layers.NO_LAYERS);
  const size_t m = static_cast<size_t>(layers.NO_BASE_MAT);
  const size_t s = static_cast<size_t>(layers.NO_SURFS);
  layers.base_material_IDs = allocate_ints(m, "layers->base_material_IDs");
  layers.z_coordinates = allocate_doubles(n + 1, "layers->z_coordinates");
  layers.material_IDs = static_cast<int**>(named_calloc(n, sizeof(int*), "layers->material_IDs"));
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
    if (k > 0 && !(z[k] > z[k - 1]))
      card_error(file, "the layer z coordinates must rise from value to value");
  }
}

// One LAYER_NO card after the first: the boundaries from the previous card's layer up
// to this one, with widths growing by the previous card's ratio. The last card must
// close the table at boundary NO_LAYERS + 1, so that no boundary stays unset.
void read_graded_boundaries(VX_2dTo3dLayers& layers, VX_TextFile* file, int cards) {
  const char* format = "%d %lf %lf";
  read_card(file, "* LAYER_NO * Z_COORDINATE * DIVISION_RATIO *\n", format);
  int layer = 0;
  double z = 0.0, ratio = 0.0;
  std::sscanf(CARD_INPUT.line, format, &layer, &z, &ratio);
  if (layer != 1 || ratio == 0.0)
    card_error(file, "the first layer card must be LAYER 1 with a non-zero RATIO");
  double* boundary = layers.z_coordinates;
  boundary[0] = z;
  const int last = layers.NO_LAYERS + 1;
  for (int card = 1; card <= cards; ++card) {
    int nextLayer = 0;
    double nextZ = 0.0, nextRatio = 0.0;
    read_card(file, nullptr, format);
    std::sscanf(CARD_INPUT.line, format, &nextLayer, &nextZ, &nextRatio);
    const bool lastCard = card == cards;
    if (nextLayer <= layer || nextLayer > last || !(nextZ > z))
      card_error(file,
                 "the layer numbers must rise up to NO_LAYERS and the z coordinates with them");
    if (!lastCard && nextRatio == 0.0)
      card_error(file, "RATIO 0: allowed a non-zero ratio on every layer card but the last");
    if (lastCard && nextLayer != last)
      card_error(file, "the last layer card must name the last layer (NO_LAYERS)");
    const double q = ratio > 0.0 ? ratio : -1.0 / ratio;
    const int n = nextLayer - layer;
    double sum = 0.0, power = 1.0;
    for (int k = 0; k < n; ++k, power *= q) sum += power;
    const double w = (nextZ - z) / sum;
    power = 1.0;
    for (int k = 0; k < n - 1; ++k, power *= q) {
      boundary[layer + k] = boundary[layer + k - 1] + w * power;
    }
    boundary[nextLayer - 1] = nextZ;
    layer = nextLayer;
    z = nextZ;
    ratio = nextRatio;
  }
}

void read_base_materials(VX_2dTo3dLayers& layers, VX_TextFile* file) {
  read_card(file, "*  BASE_MAT_IDS *\n");
  start_value_list();
  for (int g = 0; g < layers.NO_BASE_MAT; ++g) {
    const int id = next_list_int(file);
    if (id <= 0) card_error(file, "a base material ID must be at least 1");
    layers.base_material_IDs[g] = id;
  }
  for (int j = 0; j < layers.NO_LAYERS; ++j) {
    for (int g = 0; g < layers.NO_BASE_MAT; ++g) {
      layers.material_IDs[j][g] = layers.base_material_IDs[g];
    }
  }
}

// LAYER_FROM, TO and the materials of the base materials in those layers; a record
// that names no layer of the table is a card error.
void read_layer_materials(VX_2dTo3dLayers& layers, VX_TextFile* file) {
  for (int record = 0; record < layers.NO_LAYER_DATA; ++record) {
    read_card(file, record == 0 ? "*  LAYER_FROM * TO *  MAT_IDS *\n" : nullptr);
    start_value_list();
    int from = next_list_int(file);
    int to = next_list_int(file);
    if (to < from) card_error(file, "the last layer of the range is before the first");
    if (from < 1) from = 1;
    if (to > layers.NO_LAYERS) to = layers.NO_LAYERS;
    if (from > to) card_error(file, "the layer range holds no layer between 1 and NO_LAYERS");
    int* row = layers.material_IDs[from - 1];
    for (int g = 0; g < layers.NO_BASE_MAT; ++g) {
      row[g] = next_list_int(file);
      if (row[g] < 0) card_error(file, "a material ID of a layer row must be 0 or more");
    }
    for (int j = from; j < to; ++j) {
      for (int g = 0; g < layers.NO_BASE_MAT; ++g) layers.material_IDs[j][g] = row[g];
    }
  }
}

void read_surfaces(VX_2dTo3dLayers& layers, VX_TextFile* file) {
  const char* format = "%d %d %d";
  const int limit = layers.NO_LAYERS + 1;
  for (int s = 0; s < layers.NO_SURFS; ++s) {
    read_card(file, s == 0 ? "*  BASE_MAT_ID * MAT_ID * LAYER_POSITION *\n" : nullptr, format);
    int base = 0, material = 0, position = 0;
    std::sscanf(CARD_INPUT.line, format, &base, &material, &position);
    if (base <= 0 || material <= 0 || position == 0 || position < -limit || position > limit) {
      card_error(file,
                 "BASE_MAT and MAT_ID must be at least 1 and POSITION a non-zero surface number "
                 "within the layers");
    }
    layers.surface_base_mat_nos[s] = base;
    layers.surface_mat_nos[s] = material;
    layers.surface_layer_mat_nos[s] = position;
  }
}

}  // namespace

void read_2d_to_3d_layers(VX_2dTo3dLayers* layers, VX_TextFile* file) {
  VX_CHECK(layers != nullptr && file != nullptr);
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
  if (layers->NO_LAYERS <= 0 || layers->NO_BASE_MAT <= 0 || layers->NO_LAYER_DATA <= 0 ||
      zData < 0 || coordinateId < 0 || layers->NO_SURFS < 0 || !is_zero_or_one(layers->EX_DIREC)) {
    card_error(file,
               "NO_LAYERS, NO_BASE_MAT and NO_LAYER_DATA must be at least 1, the other counts and "
               "IDs 0 or more, EX_DIREC 0 or 1");
  }
  allocate(*layers);
  layers->coordinate = card_coordinate(file, 5, coordinateId);

  if (zData == 0) {
    read_boundary_list(*layers, file);
  } else {
    read_graded_boundaries(*layers, file, zData);
  }
  read_base_materials(*layers, file);
  read_layer_materials(*layers, file);
  read_surfaces(*layers, file);

  card_file_end(file);
  file->Close();
}

void free_2d_to_3d_layers(VX_2dTo3dLayers* layers) {
  VX_CHECK(layers != nullptr);
  named_free(layers->base_material_IDs, "layers->base_material_IDs");
  named_free(layers->z_coordinates, "layers->z_coordinates");
  named_free(layers->surface_base_mat_nos, "layers->surface_base_mat_nos");
  named_free(layers->surface_mat_nos, "layers->surface_mat_nos");
  named_free(layers->surface_layer_mat_nos, "layers->surface_layer_nos");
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
