/*
 * Picks the unknowns of a mesh for each kind of field, by asking the analysis services for the
 * matching potentials, which the caller then owns.
 */
#include "analysis/VX_AnalysisFamily.h"

#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_Settings.h"

std::unique_ptr<VX_MeshPotentials> VX_MagneticField::MeshPotentialsOf(VX_AnalysisServices& services,
                                                                      VX_Mesh* mesh) {
  return services.new_A_potentials(mesh);
}

std::unique_ptr<VX_MeshPotentials> VX_ElectricField::MeshPotentialsOf(VX_AnalysisServices& services,
                                                                      VX_Mesh* mesh) {
  return services.new_Phi_potentials(mesh);
}

std::unique_ptr<VX_MeshPotentials> VX_QuasiStaticMagneticField::MeshPotentialsOf(
    VX_AnalysisServices& services, VX_Mesh* mesh) {
  // The formulation card decides: POTENTIAL 0 or 1 sets the option, 3 or 4 clears it, and 2 clears
  // it only when staticKind is 0.
  return Settings().potential.edge_only_option ? services.new_A_potentials(mesh)
                                               : services.new_A_Phi_potentials(mesh);
}

std::unique_ptr<VX_MeshPotentials> VX_QuasiStaticMagneticField::CreateMeshPotentials(
    VX_Mesh* mesh) {
  // Virtual call: an override in a derived analysis takes effect here too.
  return MeshPotentialsOf(AnalysisServices(), mesh);
}
