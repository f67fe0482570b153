#include "analysis/VX_AnalysisFamily.h"

#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"

std::unique_ptr<VX_MeshPotentials> VX_MagneticField::CreateMeshPotentials(VX_Mesh* mesh) {
  return analysis_services.new_A_potentials(mesh);
}

std::unique_ptr<VX_MeshPotentials> VX_ElectricField::CreateMeshPotentials(VX_Mesh* mesh) {
  return analysis_services.new_Phi_potentials(mesh);
}

std::unique_ptr<VX_MeshPotentials> VX_QuasiStaticMagneticField::CreateMeshPotentials(
    VX_Mesh* mesh) {
  return potential_settings.edge_only_option ? analysis_services.new_A_potentials(mesh)
                                             : analysis_services.new_A_Phi_potentials(mesh);
}
