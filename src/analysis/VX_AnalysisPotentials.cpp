/*
 * Builds an analysis's global potentials by giving their constructor two ways back into the
 * analysis: an adapter that forwards source operations to the analysis services, and a plain
 * function that creates mesh potentials. That function receives just a mesh, so the analysis
 * reaches it through a file-level pointer set around the construction.
 */
#include "analysis/VX_AnalysisPotentials.h"

#include "analysis/VX_Analysis.h"
#include "analysis/VX_AnalysisServices.h"
#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "domain/VX_GlobalPotentials.h"

namespace {

// The analysis whose global potentials are being built; its kind makes the mesh
// potentials.
VX_Analysis* building = nullptr;

// Valid only while new_global_potentials runs; at other times building is null.
std::unique_ptr<VX_MeshPotentials> analysis_mesh_potentials(VX_Mesh* mesh) {
  return building->CreateMeshPotentials(mesh);
}

// The analysis's field sources as the global potentials see them.
class AnalysisSources : public VX_SystemSources {
 public:
  AnalysisSources(VX_AnalysisServices& services_, VX_FieldSources* sources_)
      : services(services_), sources(sources_) {}
  void MakeLoadVectors(VX_MeshSetPotentials* potentials) override {
    services.make_load_vectors(sources, potentials);
  }
  std::unique_ptr<VX_SystemPotentials> Potentials() override {
    return services.field_source_potentials(sources);
  }
  void PrintInterfacePotentials(VX_TextFile* file) override {
    services.print_source_interface_potentials(sources, file);
  }

 private:
  VX_AnalysisServices& services;
  VX_FieldSources* sources;
};

}  // namespace

void new_global_potentials(VX_Analysis* analysis) {
  // A local object, so the potentials must not keep its address beyond their construction.
  AnalysisSources sources(analysis->AnalysisServices(), analysis->fieldSources.get());
  building = analysis;
  // The new object is complete before reset deletes a previous one.
  analysis->globalPotentials.reset(new VX_GlobalPotentials(
      analysis->meshSet.get(), &sources, &analysis_mesh_potentials,
      analysis->Settings().mesh.printMesh, analysis->Services().domainExchanges,
      &analysis->Settings().potential));
  building = nullptr;
}
