// Cost of the J x B forces of one output step on a mesh of about 10^6 conducting linear
// tetrahedra of a transient run, next to the nodal-force pass of the same mesh and
// field: per element J (from the time derivatives) and B (from the edge values) at every
// Gauss point, their cross product integrated, the material sums and the total. The
// solution holds the edge integrals of a uniform field and stands in for its own time
// derivative (J = -sigma A, a current circulating about the field). Prints the time per
// element of both passes and the J x B total; goal: J x B no slower than the nodal
// forces.
//
// Usage: jxb_forces [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "TetrahedronGrid.h"
#include "UniformField.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_JxBForce.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"

namespace {

constexpr int repetitions = 3;
constexpr double mu0 = 4e-7 * 3.14159265358979323846;
const double B0[3] = {0.3, -1.2, 0.7};

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  vxbench::UniformFieldGrid grid(n, B0);
  VX_Mesh& mesh = grid.mesh;
  const int elements = mesh.solids->Count();
  mesh.solids->propertyIds = 0;
  for (int e = 0; e < elements; ++e) {
    (*mesh.solids)[e].property = 0;
    (*mesh.solids)[e].volume = 1.0 / 6.0;
  }
  VX_PropertiesSet properties{MaterialAnalysis{}};
  properties.solids = std::make_unique<VX_SolidProperties>();
  auto copper = std::make_unique<VX_MagneticSolidProperty>();
  copper->id = 1;
  copper->solidFlags = conductive_flag | current_flag | active_flag;
  copper->conductivity = std::make_unique<VX_LinearProperty<double>>(5.8e7);
  copper->model = std::make_unique<LinearMagneticProperty>(
      std::make_unique<VX_LinearProperty<double>>(mu0), false);
  properties.solids->Add(std::move(copper));
  current_properties = &properties;
  set_integration_rules(2, 3, 5, 0);

  const VX_PotentialSettings potential;
  const VX_AnalysisType transient;  // a time-dependent run: the copper carries its current
  VX_PostField field(&grid.meshSet, grid.potentials.get(), VX_FluxDensityOptions{}, potential,
                     transient);
  field.SetVectors(grid.solution.get(), nullptr);

  const VX_GeometrySettings geometry;
  VX_JxBForce jxb(field, VX_JxBForceOptions{}, geometry);
  const double lorentz = vxbench::best_seconds(repetitions, [&] { jxb.Calculate(); });
  VX_NodalForce nodal(field, VX_NodalForceOptions{}, geometry);
  const double virtualWork = vxbench::best_seconds(repetitions, [&] { nodal.force_symmerry(); });

  std::printf("tetrahedra                      %d (TETRA_N4E6)\n", elements);
  std::printf("J x B forces of a step          %.3f s, %.1f ns per element\n", lorentz,
              1e9 * lorentz / elements);
  std::printf("nodal forces of a step          %.3f s, %.1f ns per element\n", virtualWork,
              1e9 * virtualWork / elements);
  std::printf("J x B total                     %.3e %.3e %.3e N\n", jxb.total[0], jxb.total[1],
              jxb.total[2]);
  current_properties = nullptr;
  return 0;
}
