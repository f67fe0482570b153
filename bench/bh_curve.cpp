// Cost of evaluating a B-H curve of 200 points: H and dH/dB of the piecewise-linear and
// the Akima curve, the vector form with its tensor and the reluctivity, in nanoseconds
// per evaluation over flux densities spread across the curve and beyond its end, and
// the number of heap allocations the evaluations make (expected 0). Each figure is the
// best of several repetitions (wall clock).

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <new>
#include <vector>

#include "BenchTiming.h"
#include "HeapCount.h"
#include "prop/VX_BH_Curve.h"

namespace {

constexpr int points = 200;
constexpr int evaluations = 1 << 20;
constexpr int repetitions = 7;

volatile double sink = 0.0;

// A saturating steel curve: B = 2.1 tanh(H / 300) + mu0 H, sampled at H rising
// geometrically to 1e5 A/m.
void fill(VX_BH_Curve& curve) {
  curve.Allocate();
  for (int i = 1; i < points; ++i) {
    const double h = 5.0 * std::pow(1e5 / 5.0, (i - 1) / double(points - 2));
    curve.H[i] = h;
    curve.B[i] = 2.1 * std::tanh(h / 300.0) + 1.2566370614359173e-6 * h;
  }
  curve.MakeEnergyTable();
}

template <class Evaluate>
void report(const char* name, const std::vector<double>& flux, Evaluate evaluate) {
  // One untimed pass counts the allocations of the evaluations alone (the timing
  // wrapper allocates for itself).
  const long long before = vxbench::heap_allocations.load();
  double sum = 0.0;
  for (double b : flux) sum += evaluate(b);
  const long long allocations = vxbench::heap_allocations.load() - before;
  sink = sum;
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    best = std::min(best, vxbench::seconds([&] {
                      for (double b : flux) sum += evaluate(b);
                    }));
    sink = sum;
  }
  std::printf("%-34s %8.2f ns per evaluation   heap allocations: %lld\n", name,
              best / flux.size() * 1e9, allocations);
}

}  // namespace

int main() {
  VX_BH_Curve linear(1, points);
  VX_BH_Curve_Akima akima(2, points, 0.0);
  fill(linear);
  fill(akima);

  // Flux densities in a shuffled order so that the search cannot ride on the branch
  // predictor: 0 to 2.4 T, the last tenth beyond the end of the curve.
  std::vector<double> flux(evaluations);
  unsigned state = 12345u;
  for (double& b : flux) {
    state = state * 1664525u + 1013904223u;
    b = 2.4 * (state >> 8) / double(1u << 24);
  }

  std::printf("B-H curve of %d points, %d evaluations\n", points, evaluations);
  report("linear GetH", flux, [&](double b) {
    double h, s;
    linear.GetH(b, h, s);
    return h + s;
  });
  report("Akima GetH", flux, [&](double b) {
    double h, s;
    akima.GetH(b, h, s);
    return h + s;
  });
  report("linear GetEnergy", flux, [&](double b) {
    double h, w;
    linear.GetEnergy(b, h, w);
    return w;
  });
  report("Akima GetHVector (with tensor)", flux, [&](double b) {
    const double v[3] = {0.6 * b, -0.8 * b, 0.0};
    double h[3], t[9];
    akima.GetHVector(v, h, t);
    return h[0] + t[4];
  });
  report("linear GetReluctivity", flux, [&](double b) {
    double nu, dnu;
    linear.GetReluctivity(b * b, nu, dnu);
    return nu + dnu;
  });
  return 0;
}
