#include "post/VX_ElementFluxDensity.h"

#include <cmath>
#include <cstdint>
#include <vector>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "boundary/VX_SlidingSets.h"
#include "domain/VX_MeshSetPotentials.h"
#include "domain/VX_PotentialField.h"
#include "mesh/core/VX_MeshSet.h"
#include "prop/VX_PropertiesSet.h"

void B_at_local_point_from_solution(const VX_MetricSolidRef& element, double xi, double eta,
                                    double zeta, const VX_MeshSetPotentials& potentials,
                                    const VX_DomainVectors<double>& solution,
                                    VX_ASourcePotentials* sources,
                                    const VX_FluxDensityOptions& options, double* B) {
  const VX_SolidElement& solid = element.Element();
  VX_CHECK(B_evaluable(options, solid));
  const int flag = subtract_source(options, solid) ? 1 : 0;
  const VX_PrimitiveMesh* mesh = element.mesh->accessor;
  B_at_local_point(
      element, xi, eta, zeta,
      [&](int e) {
        return edge_solution_value(flag, VX_ItemRef{element.EdgeIndex(e), mesh}, potentials,
                                   solution, sources);
      },
      B);
}

namespace {

// Whether the solid's magnetic model is nonlinear; materials without a model (electric
// kinds) and runs without a material table count as linear.
bool nonlinear_material(const VX_SolidElement& solid) {
  if (!current_properties || !current_properties->solids) return false;
  const VX_SolidProperties& materials = *current_properties->solids;
  VX_CHECK(solid.property >= 0 && solid.property < materials.Count());
  const VX_MagneticSolidProperty* material = materials[solid.property];
  return material->model && !material->model->IsLinear();
}

// One process's contribution to the change check, gathered as one record.
struct DeltaRecord {
  double largest;
  int32_t id;
  int32_t count;
};
static_assert(sizeof(DeltaRecord) == 16, "a change record is sixteen bytes");

}  // namespace

void check_max_delta_B(VX_MeshSet* meshSet, const VX_DomainVectors<double>& change, double scale,
                       double tolerance, int& count, double& largest, int& id) {
  VX_CHECK(meshSet);
  DeltaRecord local{0.0, 0, 0};
  VX_Mesh* mesh = meshSet->OwnMesh();
  if (mesh && mesh->solids->Count() > 0) {
    VX_CHECK(meshSet->meshSetPotentials);
    VX_MeshPotentials* potentials = meshSet->meshSetPotentials->OwnMeshPotentials();
    VX_CHECK(potentials);
    // The sliding edges of a stator/rotor step follow slide variables.
    VX_SlideRows slideRows;
    const VX_SlideRows* slide = own_slide_rows(slideRows) ? &slideRows : nullptr;
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    for (int k = 0; k < solids.Count(); ++k) {
      if (!nonlinear_material(solids[k])) continue;
      element.index = k;
      element.BindMetric();
      const double* centre = metric.type->centre;
      double dB[3];
      B_at_local_point(
          element, centre[0], centre[1], centre[2],
          [&](int e) {
            return edge_vector_value(*potentials, VX_ItemRef{element.EdgeIndex(e), mesh}, change,
                                     slide);
          },
          dB);
      const double d = std::sqrt(dB[0] * dB[0] + dB[1] * dB[1] + dB[2] * dB[2]) * scale;
      if (d > local.largest) {
        local.largest = d;
        local.id = solids[k].id;
      }
      if (d >= tolerance) ++local.count;
    }
  }
  std::vector<DeltaRecord> all(static_cast<size_t>(mpi_size()));
  mpi_allgather_records(&local, static_cast<int>(sizeof local), all.data());
  for (const DeltaRecord& r : all) {
    if (r.largest > largest) {
      largest = r.largest;
      id = r.id;
    }
    count += r.count;
  }
}

void print_max_delta_B(FILE* file, int count, double largest, int id) {
  if (!file) return;
  if (largest != 0.0) {
    std::fprintf(file,
                 "Max delta B = %11.2e, Element No.= %d, Number of unsatisfied elements= %d\n",
                 largest, id, count);
  } else {
    std::fprintf(file, "Max delta B = 0.0\n");
  }
}
