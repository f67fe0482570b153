// Iron-loss tracking of 10^6 elements over one period of 100 steps: B of each element a
// sinusoid with a minor reversal, per component, then the densities of method 2. The
// turning points of every element share one buffer per component, so after the first
// window a second one allocates nothing (the count printed includes the two timing
// wrappers). Prints the time per element and step and the allocations of each window.
//
// Usage: iron_loss_tracking [elements, default 1000000] [steps, default 100]
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "BenchTiming.h"
#include "HeapCount.h"
#include "postfile/results/VX_IronLoss.h"

int main(int argc, char** argv) {
  const int elements = argc > 1 ? std::atoi(argv[1]) : 1000000;
  const int steps = argc > 2 ? std::atoi(argv[2]) : 100;
  if (elements < 1 || steps < 4) return 1;
  const double pi = 3.14159265358979323846;
  IronLossTracker tracker(elements, false);
  VX_IronLossSettings settings;
  settings.method = 2;
  double sum = 0.0;
  for (int window = 0; window < 2; ++window) {
    const long long before = vxbench::heap_allocations.load();
    const double track = vxbench::seconds([&] {
      for (int s = 1; s <= steps; ++s) {
        const double phase = 2.0 * pi * s / steps;
        for (int k = 0; k < elements; ++k) {
          const double shift = 1e-6 * k;
          double B[3] = {1.5 * std::sin(phase + shift), 0.8 * std::cos(phase + shift),
                         0.1 * std::sin(3.0 * (phase + shift))};
          tracker.Track(k, B, 1e-4, s, false);
        }
      }
    });
    const double evaluate = vxbench::seconds([&] {
      for (int k = 0; k < elements; ++k) {
        double eddy = 0.0, hysteresis = 0.0;
        tracker.Densities(k, settings, steps * 1e-4, steps, 1e-4, 1e-2, k + 1, nullptr, &eddy,
                          &hysteresis);
        sum += eddy + hysteresis;
      }
    });
    const long long allocations = vxbench::heap_allocations.load() - before;
    std::printf("window %d: tracking %.2f ns per element and step, evaluation %.2f ns per element, "
                "%lld allocations\n",
                window + 1, 1e9 * track / (static_cast<double>(elements) * steps),
                1e9 * evaluate / elements, allocations);
    tracker.Reset();
  }
  std::printf("checksum %.6e\n", sum);
  return 0;
}
