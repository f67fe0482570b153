/*
 * Assembles the own domain's magnetic matrix M and conductivity matrix C and appends them as two
 * records behind the profile in "system_matrices". They stay separate because the transient and AC
 * steps weight each differently when they read them back, M first. One matrix object holds both in
 * turn, so M must be written before C is assembled.
 */
#include "analysis/VX_AnalysisFamily.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "basic/VX_StopWatch.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_ElementMaterials.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

void VX_QuasiStaticMagneticField::AssembleLinearMatrices(VX_DomainSymmetricMatrixProfile* profile) {
  VX_CHECK(profile && ffile_system_matrices && ffile_system_matrices->State() == 2);
  VX_DomainSymmetricMatrices<double> matrix(profile);
  VX_BlockSymmetricMatrix<double>* own =
      process_rank < matrix.NumDomains() ? matrix.GetDomainMatrix(process_rank) : nullptr;
  VX_MeshPotentials* potentials = own ? MeshSetPotentials()->OwnMeshPotentials() : nullptr;
  VX_CHECK(!own || (potentials && properties && properties->solids));
  std::unique_ptr<VX_ElementMaterials> materials;
  if (own) materials = std::make_unique<VX_ElementMaterials>(*properties->solids);
  const double factor = Settings().sourceScaling.region_factor;
  if (own) {
    StopWatchScope watch(watch_matrix_assembly);
    potentials->AssembleMagneticMatrix(materials->Magnetic(), *own);
    if (const VX_ImpedanceBoundary* boundary = potentials->mesh->impedanceBoundary.get()) {
      assemble_impedance_reluctivity(*boundary, *potentials, *own);
    }
    // Applied after the impedance terms, so that it scales them together with the elements.
    if (factor != 1.0) *own *= factor;
  }
  // Called on a process without a domain too, as is the second write.
  matrix.Write(*ffile_system_matrices);
  if (own) {
    StopWatchScope watch(watch_matrix_assembly);
    // Without this the second record would hold M + C, and the steps would count M twice.
    own->Zero(0);
    potentials->AssembleCurrentMatrix(materials->Conductivities(), *own);
    if (const VX_ImpedanceBoundary* boundary = potentials->mesh->impedanceBoundary.get()) {
      assemble_impedance_conductivity(*boundary, *potentials, *own);
    }
    if (factor != 1.0) *own *= factor;
  }
  matrix.Write(*ffile_system_matrices);
  ffile_system_matrices->Close();
}
