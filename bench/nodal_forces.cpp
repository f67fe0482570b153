// Cost of the nodal forces of one output step on a mesh of about 10^6 linear
// tetrahedra: the virtual-work kernel of every element (B and the material model once
// per element, MAT_POINTS 0), the symmetry factors, the total and the shares of the
// materials, then one force region (the half x < n/2 of the cube, material 2) whose
// lists are built at the first evaluation. The solution holds the edge integrals of a
// uniform field in a linear material of mu_r 1 everywhere, so the forces of inner nodes
// cancel and the model's total is zero to rounding. Prints the time per element of the
// step and of the region, and the total; goal: no slower than one magnetostatic
// assembly of the same mesh (bench/curl_curl_assembly).
//
// Usage: nodal_forces [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <cmath>
#include <cstdio>
#include <memory>

#include "BenchSupport.h"
#include "TetrahedronGrid.h"
#include "UniformField.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_ForceRegions.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"

namespace {

constexpr int repetitions = 3;
constexpr double mu0 = 4e-7 * 3.14159265358979323846;
const double B0[3] = {0.3, -1.2, 0.7};

std::unique_ptr<VX_MagneticSolidProperty> air(int id) {
  auto material = std::make_unique<VX_MagneticSolidProperty>();
  material->id = id;
  material->solidFlags = magnetic_flag | active_flag;
  material->model = std::make_unique<LinearMagneticProperty>(
      std::make_unique<VX_LinearProperty<double>>(mu0), false);
  return material;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  vxbench::UniformFieldGrid grid(n, B0);
  VX_Mesh& mesh = grid.mesh;
  const int elements = mesh.solids->Count();
  mesh.solids->propertyIds = 0;
  for (int e = 0; e < elements; ++e) {
    VX_SolidElement& solid = (*mesh.solids)[e];
    const int* list = mesh.solids->nodeList.Array() + solid.nodeStart;
    double x = 0.0;
    for (int j = 0; j < 4; ++j) x += (*mesh.nodes)[list[j]].x / 4;
    solid.property = x < n / 2.0 ? 1 : 0;
    solid.volume = 1.0 / 6.0;
  }
  VX_PropertiesSet properties{MaterialAnalysis{}};
  properties.solids = std::make_unique<VX_SolidProperties>();
  properties.solids->Add(air(1));
  properties.solids->Add(air(2));
  current_properties = &properties;
  set_integration_rules(2, 3, 5, 0);

  const VX_PotentialSettings potential;
  const VX_AnalysisType type;
  VX_PostField field(&grid.meshSet, grid.potentials.get(), VX_FluxDensityOptions{}, potential,
                     type);
  field.SetVectors(grid.solution.get(), nullptr);

  const VX_GeometrySettings geometry;
  VX_NodalForce forces(field, VX_NodalForceOptions{}, geometry);
  const double step = vxbench::best_seconds(repetitions, [&] { forces.force_symmerry(); });
  nodal_force_regions = std::make_unique<VX_ForceRegions>();
  nodal_force_regions->regions.emplace_back();
  nodal_force_regions->regions[0].materials = {(*properties.solids)[1]};
  double F[3] = {}, M[3] = {};
  const double region = vxbench::best_seconds(repetitions, [&] {
    region_force_and_torque(nodal_force_regions->regions[0], field, false, F, M);
  });
  const int layer = static_cast<int>(nodal_force_regions->regions[0].elements.size());

  std::printf("tetrahedra                      %d (TETRA_N4E6)\n", elements);
  std::printf("nodal forces of a step          %.3f s, %.1f ns per element\n", step,
              1e9 * step / elements);
  std::printf("one force region                %.3f s, %.1f ns per layer element (%d)\n", region,
              1e9 * region / (layer > 0 ? layer : 1), layer);
  std::printf("total force                     %.3e %.3e %.3e N\n", forces.total[0],
              forces.total[1], forces.total[2]);
  std::printf("region force                    %.3e %.3e %.3e N\n", F[0], F[1], F[2]);
  nodal_force_regions.reset();
  current_properties = nullptr;
  return 0;
}
