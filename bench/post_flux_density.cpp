// Cost of the flux-density result on a mesh of about 10^6 linear tetrahedra: B at the
// centre of every element from the edge values of the solution, then B at every node
// of every element averaged to the nodes, as the BMAG result forms them. The solution
// holds the edge integrals of a uniform field, so every value must be that field; the
// result goes to a post-file type that only checks the values (no text is formatted).
// Prints the time per element of the element block and of the node averages, and the
// largest deviation from the uniform field.
//
// Usage: post_flux_density [cells per edge, default 56: 6 * 56^3 = 1053696 tetrahedra]

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "BenchRun.h"
#include "BenchSupport.h"
#include "TetrahedronGrid.h"
#include "UniformField.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "domain/VX_MeshSetPotentials.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_PostField.h"
#include "postfile/results/VX_MagneticResult.h"
#include "potential/VX_EdgePotentials.h"

namespace {

constexpr int repetitions = 3;
const double B0[3] = {0.3, -1.2, 0.7};

// Takes the values of the result and keeps the largest deviation from B0.
class CheckingType : public VX_PostFileType {
 public:
  void WriteElementValues(FILE*, int, int, const double* v, int) override { Check(v); }
  void WriteNodeValues(FILE*, int, int, const double* v) override { Check(v); }
  void Check(const double* v) {
    for (int m = 0; m < 3; ++m) deviation = std::max(deviation, std::fabs(v[m] - B0[m]));
    ++lines;
  }
  double deviation = 0.0;
  long long lines = 0;
};

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 56, 1, 200);
  if (n == 0) return 1;
  vxbench::UniformFieldGrid grid(n, B0);
  VX_Mesh& mesh = grid.mesh;
  const int elements = mesh.solids->Count();

  const VX_PotentialSettings potential;
  const VX_AnalysisType analysisType;
  VX_PostField field(&grid.meshSet, grid.potentials.get(), VX_FluxDensityOptions{}, potential,
                     analysisType);
  field.SetVectors(grid.solution.get(), nullptr);

  auto checking = std::make_unique<CheckingType>();
  CheckingType* type = checking.get();
  post_file_type = std::move(checking);
  const VX_GeometrySettings geometry;
  auto run = [&](int elemOut, int nodeOut) {
    vxbench::bench_run().Settings().postFileOut.elem_out = elemOut;
    vxbench::bench_run().Settings().postFileOut.node_out = nodeOut;
    return vxbench::best_seconds(repetitions, [&] {
      VX_OwnEdgeValues edgeValues(field);
      output_magnetic_file(field, edgeValues, nullptr, 1, 0.0, &grid.meshSet, 1, geometry,
                           vxbench::bench_run().Settings().postFileOut);
    });
  };
  const double centres = run(1, 0);
  const double nodes = run(0, 1);

  std::printf("tetrahedra                      %d (TETRA_N4E6)\n", elements);
  std::printf("nodes                           %d\n", mesh.nodes->Count());
  std::printf("B at the centres                %.3f s, %.1f ns per element\n", centres,
              1e9 * centres / elements);
  std::printf("node averages                   %.3f s, %.1f ns per element\n", nodes,
              1e9 * nodes / elements);
  std::printf("largest deviation from B0       %.3e T over %lld values\n", type->deviation,
              type->lines);
  post_file_type.reset();
  return 0;
}
