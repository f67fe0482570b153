#include "analysis/VX_AnalysisSettings.h"
#include "mesh/gen/VX_Division.h"
#include "mesh/gen/VX_Geometry.h"

void read_geometry_card(VX_TextFile* input) { read_geometry(input, mesh_settings.meshless); }

void read_box_division(VX_TextFile* input) {
  delete box_division;
  box_division = new VX_Division();
  box_division->meshDivider = mesh_settings.divisionMethod != 0;
  box_division->Read(input);
}
