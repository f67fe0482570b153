// Cost of the flux density at points by the law of Biot and Savart: N field points
// against M gathered source points (pairs per second of VX_BSourcePoints::AddFieldAt),
// then the coil forces of one step in the field of the sources of 10^5 listed volume
// elements (eight integration points each): the time of calculatet_COIL_forces and its
// J x B evaluation count.
//
// Usage: biot_savart [N, default 1000] [M, default 200000]

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <vector>

#include "BenchTiming.h"
#include "post/VX_BIntegration.h"
#include "post/VX_CoilForces.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/core/VX_FieldSources.h"

namespace {

// M source points in the cube [-0.1, 0.1]^3 with current elements of 1e-9 A m.
void fill_sources(VX_BSourcePoints* set, int M, std::mt19937* random) {
  std::uniform_real_distribution<double> position(-0.1, 0.1);
  std::uniform_real_distribution<double> current(-1e-9, 1e-9);
  set->Clear();
  for (int j = 0; j < M; ++j) {
    const double X[3] = {position(*random), position(*random), position(*random)};
    const double C[3] = {current(*random), current(*random), current(*random)};
    set->Append(X, C);
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int N = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int M = argc > 2 ? std::atoi(argv[2]) : 200000;
  std::mt19937 random(7);
  std::uniform_real_distribution<double> position(-0.3, 0.3);
  fill_sources(&point_flux_density.volume, M, &random);
  std::vector<double> points(3 * static_cast<size_t>(N));
  for (double& p : points) p = position(random);
  std::vector<double> B(points.size(), 0.0);
  const double t =
      vxbench::seconds([&] { point_flux_density.volume.AddFieldAt(N, points.data(), B.data()); });
  std::printf("biot_savart: %d points x %d sources: %.3f s, %.3e pairs/s (B[0] = %.6e)\n", N, M, t,
              static_cast<double>(N) * M / t, B[0]);

  // The forces of a bar of four divisions (Gauss 2 x 2 x 2) in the field of 10^5
  // elements' integration points.
  fill_sources(&point_flux_density.volume, 800000, &random);
  const VX_CoilSettings coilSettings;
  VX_FieldSources sources;
  auto coil = std::make_unique<VX_COIL>();
  auto bar =
      std::make_unique<VX_COIL_Block>(100.0, VX_3dPoint{0.2, 0.0, -0.1}, VX_3dPoint{0.2, 0.0, 0.1},
                                      VX_3dVector{0.01, 0.0, 0.0}, VX_3dVector{0.0, 0.01, 0.0});
  bar->SetSettings(coilSettings);
  bar->SetIntegration({4, 2, 2, 2});
  coil->AddElement(std::move(bar));
  coil->Initialize();
  coil->amplitude = 1.0;
  sources.Add(std::move(coil));
  sources.coilsPresent = true;
  point_flux_density.sources = &sources;
  std::vector<double> forces(3 * static_cast<size_t>(count_COIL_division_points(sources)));
  const double f = vxbench::seconds(
      [&] { calculatet_COIL_forces(forces.data(), sources, nullptr, nullptr, nullptr, nullptr); });
  std::printf(
      "coil forces over 100000 elements (800000 points): %.3f s, %d evaluations, "
      "%.3e pairs/s\n",
      f, coil_force_evaluations, 800000.0 * coil_force_evaluations / f);
  point_flux_density.sources = nullptr;
  return 0;
}
