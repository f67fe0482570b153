#pragma once

#include "basic/VX_Geometry.h"
#include "element/type/VX_ElementSettings.h"

// The settings of one run: every value the input cards set, each in the sub-record of the
// layer that reads it. The run (analysis/wiring) owns the one record and hands the
// analysis a pointer to it; the card readers write it, and each lower layer is handed
// `const` of its own sub-record by the object that builds it.
struct VX_Settings {
  VX_GeometrySettings geometry;
  VX_ElementSettings element;
};
