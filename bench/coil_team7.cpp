// The static TEAM Workshop Problem 7 model with mu_r 1 (the rectangle coil of 2742 At over
// the plate with its hole, air reduced, plate total, a structured hexahedral mesh of
// about 10 mm / refinement cells), run end to end as main runs it, each process in a
// fresh directory under $TMPDIR (else /tmp); several processes cut the mesh with METIS.
// Prints the wall time of each phase (the largest over the processes): input, mesh, the
// coil set-up split as the load-vector benchmark splits it (facet integration,
// regularisation solve, source values, layer term), the rest of the matrix phase with
// the assembly, the solve and the output; then per process the coil evaluations of the
// set-up (facet points, A and B from one evaluation) and of the output (element centres
// and nodes of the flux-density results), and the share of the coil set-up that the
// set-up's evaluations take at the measured cost of one evaluation. Goal: the coil
// evaluations make at least three quarters of the coil set-up on one process, each point
// evaluated once.
//
//   coil_team7 [refinement, default 2] [A_SOURCE_METHOD, default 2]
//   mpiexec.mpich -n 4 coil_team7 [refinement] [method]

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "BenchRun.h"
#include "analysis/VX_Analysis.h"
#include "basic/VX_StopWatch.h"
#include "post/VX_CoilFluxDensity.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/core/VX_FieldSources.h"
#include "support/Team7Model.h"

namespace {

using vxbench::largest;
using vxbench::phase_seconds;

// The run's coil field as the flux-density results reach it, counting the evaluations.
class CountingCoilField : public VX_CoilFieldAccess {
 public:
  explicit CountingCoilField(const VX_CoilFieldAccess* inner) : inner(inner) {}
  int Count() const override { return inner->Count(); }
  int PotentialNumber(int coil) const override { return inner->PotentialNumber(coil); }
  double Amplitude(int coil) const override { return inner->Amplitude(coil); }
  void FluxDensityAt(int coil, const VX_3dPoint& point, double* B) const override {
    ++evaluations;
    inner->FluxDensityAt(coil, point, B);
  }
  bool Moving() const override { return inner->Moving(); }
  double SourceAOnEdge(const VX_PrimitiveMesh& mesh, int edge) const override {
    return inner->SourceAOnEdge(mesh, edge);
  }
  double RegionSourceAOnEdge(const VX_PrimitiveMesh& mesh, int edge, int number) const override {
    return inner->RegionSourceAOnEdge(mesh, edge, number);
  }
  mutable long long evaluations = 0;

 private:
  const VX_CoilFieldAccess* inner;
};

// The first coil of the run's sources.
const VX_COIL* run_coil() {
  const VX_FieldSources* sources =
      current_analysis ? current_analysis->fieldSources.get() : nullptr;
  for (int i = 0; sources && i < sources->Count(); ++i) {
    if (sources->Source(i)->typeCode == coil_source)
      return static_cast<const VX_COIL*>(sources->Source(i));
  }
  return nullptr;
}

// CPU seconds of one evaluation of A and B together, over points of the plate's top face.
double seconds_per_evaluation(const VX_COIL& coil) {
  const int n = 200;
  VX_3dVector A, B, sum{0, 0, 0};
  const double start = cpu_seconds();
  for (int i = 0; i < n; ++i) {
    for (int j = 0; j < n; ++j) {
      coil.FieldsAt({0.294 * (i + 0.5) / n, 0.294 * (j + 0.5) / n, 0.019}, &A, &B);
      sum = sum + B;
    }
  }
  const double seconds = (cpu_seconds() - start) / (n * n);
  if (sum.x == 12345.0) std::printf(" ");  // keeps the loop
  return seconds;
}

}  // namespace

int main(int argc, char** argv) {
  mpi_start(&argc, &argv);
  process_count = mpi_size();
  process_rank = mpi_rank();
  const int refinement = argc > 1 ? std::atoi(argv[1]) : 2;
  const int method = argc > 2 ? std::atoi(argv[2]) : 2;
  if (refinement < 1 || refinement > 8 || method < 0 || method > 2) {
    std::fprintf(stderr, "usage: coil_team7 [refinement 1..8] [A_SOURCE_METHOD 0..2]\n");
    return 1;
  }
  std::ifstream example(VORIX_SOURCE_DIR "/examples/input");
  const std::string cards((std::istreambuf_iterator<char>(example)),
                          std::istreambuf_iterator<char>());
  std::string input = vxtest::team7_input(cards, vxtest::Team7Model::CoilBlock(), process_count);
  const std::string card = "A_SOURCE_METHOD *\n0 0 0 0 0\n";
  input.replace(input.find(card), card.size(),
                "A_SOURCE_METHOD *\n0 0 0 0 " + std::to_string(method) + "\n");
  const std::string regularization = "MATRIX_ASYMMETRICITY *\n0 0 ";
  input.replace(input.find(regularization), regularization.size(), "MATRIX_ASYMMETRICITY *\n0 1 ");
  const vxtest::Team7Model model(refinement);

  std::string storage;
  const char* dir = vxbench::start_run("coil-team7", input, storage);
  if (!dir) return 1;
  std::ofstream(std::string(dir) + "/pre_geom") << model.NativeMesh();
  VX_RunServices services = vxbench::bench_run().Services();
  CountingCoilField counter(services.coilFields);
  services.coilFields = &counter;

  std::unique_ptr<VX_Analysis> analysis;
  const double read = phase_seconds([&] { analysis = vxbench::read_analysis(services); });
  const double mesh = phase_seconds([&] { analysis->Preprocessing(); });
  const double matrices = phase_seconds([&] { analysis->MakeSystemMatrices(); });
  const double loadVector = stop_watch_at(watch_source_load_vector)->total;
  const double assembly = stop_watch_at(watch_matrix_assembly)->total;
  const double solve = phase_seconds([&] { analysis->SolveEquation(); });
  const double post = phase_seconds([&] { analysis->PostProcessing(analysis->MeshSet()); });
  const VX_COIL* coil = run_coil();
  VX_A_SourceMeshSetPotentials::LoadVectorTimes parts;
  if (coil && coil->sourcePotentials) parts = coil->sourcePotentials->lastTimes;
  const double perEvaluation = coil ? seconds_per_evaluation(*coil) : 0.0;
  analysis.reset();
  vxbench::end_run();

  const std::vector<double> setUpPoints =
      vxbench::over_processes(static_cast<double>(parts.facetPoints));
  const std::vector<double> outputPoints =
      vxbench::over_processes(static_cast<double>(counter.evaluations));
  const std::vector<double> shares = vxbench::over_processes(
      loadVector > 0 ? perEvaluation * static_cast<double>(parts.facetPoints) / loadVector : 0.0);
  const double phases[] = {largest(read),
                           largest(mesh),
                           largest(loadVector),
                           largest(parts.facets),
                           largest(parts.regularizationSolve),
                           largest(parts.sourceValues),
                           largest(parts.layer),
                           largest(matrices - loadVector - assembly),
                           largest(assembly),
                           largest(solve),
                           largest(post)};
  if (process_rank == 0) {
    std::printf(
        "TEAM 7 (static, mu_r 1): refinement %d, %d x %d x %d hexahedra, "
        "A_SOURCE_METHOD %d, regularisation on, %d process(es)\n",
        refinement, model.Nx(), model.Ny(), model.Nz(), method, process_count);
    std::printf("  input cards                      %8.3f s\n", phases[0]);
    std::printf("  mesh                             %8.3f s\n", phases[1]);
    std::printf("  coil set-up (load vector, CPU)   %8.3f s\n", phases[2]);
    std::printf("    facet integration              %8.3f s\n", phases[3]);
    std::printf("    regularisation solve           %8.3f s\n", phases[4]);
    std::printf("    source values                  %8.3f s\n", phases[5]);
    std::printf("    layer term                     %8.3f s\n", phases[6]);
    std::printf("  rest of the matrix phase         %8.3f s (source potentials, profile)\n",
                phases[7]);
    std::printf("  assembly (CPU)                   %8.3f s\n", phases[8]);
    std::printf("  solve                            %8.3f s\n", phases[9]);
    std::printf("  output                           %8.3f s\n", phases[10]);
    std::printf("  one coil evaluation (A and B)    %8.3f us\n", 1e6 * perEvaluation);
    for (int p = 0; p < process_count; ++p) {
      std::printf(
          "  process %d: coil evaluations %.0f in the set-up (one per facet point), "
          "%.0f in the output; evaluations %.0f %% of the coil set-up (goal: 75 %% "
          "or more on one process)\n",
          p, setUpPoints[static_cast<size_t>(p)], outputPoints[static_cast<size_t>(p)],
          100.0 * shares[static_cast<size_t>(p)]);
    }
    std::printf("  run directory of process 0: %s\n", dir);
  }
  mpi_finish();
  return 0;
}
