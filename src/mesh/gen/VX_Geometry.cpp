/*
 * Turns the GEOMETRY card into the one shared geometry object, model_geometry, and records its
 * kind in the mesh settings. read_geometry checks the fields first, then builds the object that
 * suits the kind and attaches a sweep for kind 3 or layers for kind 4. Until a card has been read,
 * and after a meshless one, the pointer is empty and model_geometry_kind gives 0.
 */
#include "mesh/gen/VX_Geometry.h"

#include <cstdio>

#include "io/VX_CardInput.h"
#include "mesh/core/VX_MeshSettings.h"

std::unique_ptr<VX_Geometry> model_geometry;

VX_Geometry::VX_Geometry() = default;
VX_Geometry::~VX_Geometry() = default;

// The card gives degrees and angle is kept in radians: 90 becomes about 1.5708.
void VX_2dCylindricalGeometry::SetParameter(double value) {
  constexpr double pi = 3.14159265358979323846;
  angle = value * pi / 180.0;
}

void read_geometry(VX_TextFile* input, VX_MeshSettings& settings) {
  read_card(input, "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg)* NO_LAYERS *\n", "%d %lf %d  %d");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %lf %d  %d", &iv[0], &dv[0], &iv[1], &iv[2]);
  const int kind = iv[0];
  const double parameter = dv[0];
  const int layerCount = iv[1];
  const int endFaces = iv[2];
  const bool turned = kind == 2 || kind == 3;
  // A layer of elements spans the angle with straight edges: at 180 degrees and beyond
  // its corners would fold onto the axis plane.
  require_fields(
      input, {{1, kind >= 0 && kind <= 4, "0 to 4"},
              {2, kind < 1 || kind > 3 || parameter > 0.0, "more than 0 with GEOMETRY 1, 2 or 3"},
              {2, !turned || parameter < 180.0,
               "less than 180 with GEOMETRY 2 or 3 (the angle of one layer of elements)"},
              {3, layerCount >= 0, "0 or more"},
              {3, (kind != 1 && kind != 2) || layerCount <= 1,
               "0 or 1 with GEOMETRY 1 or 2, which make one layer of elements"}});
  // The 0.1 lets an angle rounded slightly up still count its last sector: 51.43 degrees gives
  // 6.9998, which becomes 7 and not 6. The division relies on the check above that refuses a zero
  // angle.
  if (kind == 3) {
    // The sectors of the sweep: NO_LAYERS of them, or 0 for the full turn.
    const int sectors = static_cast<int>(360.0 / parameter + 0.1);
    if (layerCount > sectors) {
      char allowed[160];
      std::snprintf(allowed, sizeof allowed,
                    "0 (the full turn) to %d with GEOMETRY 3: a full turn holds %d sectors of "
                    "%g degrees",
                    sectors, sectors, parameter);
      card_field_error(input, 3, allowed);
    }
  }

  // Dropping the old geometry before the meshless return keeps an earlier card's object from
  // outliving a meshless one.
  model_geometry.reset();
  settings.geometryKind = settings.meshless ? 0 : kind;
  if (settings.meshless) return;
  std::unique_ptr<VX_Geometry> geometry;
  if (kind == 1) {
    geometry = std::make_unique<VX_2dGeometry>();
  } else if (kind == 2) {
    geometry = std::make_unique<VX_2dCylindricalGeometry>();
  } else {
    geometry = std::make_unique<VX_3dGeometry>();
  }
  geometry->kind = kind;
  // Only -1 turns the end face planes off; 0 leaves them on.
  geometry->endFacePlanes = endFaces != -1;
  geometry->SetParameter(parameter);
  if (kind == 3) {
    geometry->extrusion = std::make_unique<VX_CylindricalExtrosion>();
    geometry->extrusion->SetParameter(parameter);
    geometry->extrusion->numLayers = layerCount;
  } else if (kind == 4) {
    geometry->layers = std::make_unique<VX_2dTo3dLayers>();
  }
  model_geometry = std::move(geometry);
}

int model_geometry_kind() { return model_geometry ? model_geometry->kind : 0; }
