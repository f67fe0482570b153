#include "mesh/gen/VX_Geometry.h"

#include <cstdio>

#include "io/VX_CardInput.h"
#include "mesh/core/VX_MeshSettings.h"

std::unique_ptr<VX_Geometry> model_geometry;

VX_Geometry::VX_Geometry() = default;
VX_Geometry::~VX_Geometry() = default;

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
  require_fields(
      input, {{1, kind >= 0 && kind <= 4, "0 to 4"},
              {2, kind < 1 || kind > 3 || parameter > 0.0, "more than 0 with GEOMETRY 1, 2 or 3"}});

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
