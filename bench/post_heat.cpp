// Cost of the Joule heat of one output step and of the CURR result on a mesh of about
// 10^6 linear tetrahedra of one conducting material: the heat of every element from the
// time derivatives of its edge values, then J and Q at every element centre and at every
// node of every element averaged to the nodes, formatted into a Noryx result written to
// a temporary file. The derivative holds the edge integrals of dA/dt = 1/2 dB/dt z-hat x r
// on the unit-cell grid [0, n]^3, whose heat is known: sigma dB^2 / 4 times the integral
// of x^2 + y^2. Prints the time per element of each pass and the heat's relative error.
//
// Usage: post_heat [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <cmath>
#include <cstdio>
#include <memory>

#include "BenchRun.h"
#include "BenchSupport.h"
#include "TetrahedronGrid.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_Heat.h"
#include "post/VX_PostField.h"
#include "postfile/results/VX_CurrentResult.h"
#include "postfile/types/VX_PostFileFactory.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_PropertiesSet.h"

namespace {

constexpr int repetitions = 3;
constexpr double sigma = 1.0e6;
constexpr double dB = 1.0;

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  set_integration_rules(3, 3, 5, 0);
  VX_MeshSet meshSet(1);
  VX_Mesh& mesh = *meshSet.OwnMesh();
  vxbench::fill_tetrahedron_grid(mesh, n);
  mesh.GetEdges();
  mesh.solids->ComputeMaxSizes();
  mesh.CheckVolumes();
  mesh.solids->propertyIds = 0;
  const int elements = mesh.solids->Count();
  for (int k = 0; k < elements; ++k) (*mesh.solids)[k].property = 0;

  VX_PropertiesSet properties{MaterialAnalysis{}};
  auto conductor = std::make_unique<VX_MagneticSolidProperty>();
  conductor->id = 1;
  conductor->flags = 1;
  conductor->conductivity = std::make_unique<VX_LinearProperty<double>>(sigma);
  properties.solids->Add(std::move(conductor));
  current_properties = &properties;

  VX_MeshSetPotentials potentials(&meshSet, &new_A_potentials);
  potentials.Create();
  meshSet.meshSetPotentials = &potentials;
  VX_DomainVectors<double> derivative(potentials.DomainVectorProfile());
  VX_MeshPotentials& own = *potentials.OwnMeshPotentials();
  for (int e = 0; e < mesh.edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh.edges)[e];
    const VX_Node& p = (*mesh.nodes)[edge.startNode];
    const VX_Node& q = (*mesh.nodes)[edge.endNode];
    const double x = (p.x + q.x) / 2, y = (p.y + q.y) / 2;
    int count = 0;
    const VARIABLE* v = own.EdgePotential(e).Variables(count);
    if (count != 1) continue;
    derivative.GetDomainVector(0)->At(v[0].position) =
        0.5 * dB * (-y * (q.x - p.x) + x * (q.y - p.y)) / v[0].coefficient;
  }
  derivative.SetAccumulated(true);
  const VX_PotentialSettings potential;
  const VX_AnalysisType type;
  VX_PostField field(&meshSet, &potentials, VX_FluxDensityOptions{}, potential, type);
  field.SetVectors(&derivative, &derivative);

  VX_Heat heat(field);
  const double heatSeconds = vxbench::best_seconds(repetitions, [&] { heat.Calculate(); });
  const double side = n;
  const double expected = sigma * dB * dB / 4.0 * 2.0 * side * side * side * side * side / 3.0;

  vxbench::bench_run().Settings().postFileOut.post_data_file = 2;
  post_file_type = make_post_file_type(2, vxbench::bench_run().Settings().postFileOut);
  FILE* stream = std::tmpfile();
  auto curr = [&](int elemOut, int nodeOut) {
    vxbench::bench_run().Settings().postFileOut.elem_out = elemOut;
    vxbench::bench_run().Settings().postFileOut.node_out = nodeOut;
    return vxbench::best_seconds(repetitions, [&] {
      std::rewind(stream);
      output_current_file(field, nullptr, stream, 1, 0.0,
                          vxbench::bench_run().Settings().postFileOut);
    });
  };
  const double centres = curr(1, 0);
  const double nodes = curr(0, 1);
  std::fclose(stream);

  std::printf("tetrahedra                      %d (TETRA_N4E6)\n", elements);
  std::printf("heat of the step                %.3f s, %.1f ns per element\n", heatSeconds,
              1e9 * heatSeconds / elements);
  std::printf("heat relative error             %.3e\n", std::fabs(heat.total / expected - 1.0));
  std::printf("CURR element block              %.3f s, %.1f ns per element\n", centres,
              1e9 * centres / elements);
  std::printf("CURR node averages              %.3f s, %.1f ns per element\n", nodes,
              1e9 * nodes / elements);
  post_file_type.reset();
  current_properties = nullptr;
  return 0;
}
