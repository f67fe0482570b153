#include "analysis/VX_AnalysisSettings.h"
#include "mesh/gen/VX_Division.h"
#include "mesh/gen/VX_Geometry.h"

void read_geometry_card(VX_TextFile* input, VX_MeshSettings& settings) {
  read_geometry(input, settings);
}

void read_box_division(VX_TextFile* input, const VX_MeshSettings& settings) {
  delete box_division;
  box_division = new VX_Division();
  box_division->meshDivider = settings.divisionMethod != 0;
  box_division->domains = settings.noMeshes;
  box_division->domainsPlace = settings.noMeshesPlace;
  box_division->Read(input);
}
