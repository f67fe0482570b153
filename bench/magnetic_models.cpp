// Cost of one GetH of the coupled two-dimensional anisotropy (a sheet measured at 10
// angles and 40 flux densities, symmetrised tensor), of the vector hysteresis model
// walking 1 and 10 sub-steps from its stored state (nothing committed, so every call
// walks the same distance) and of the temperature-dependent model (a set of 4 curves of
// 40 points) at one temperature and at two alternating ones (the difference is the
// rebuild of the working curve), in nanoseconds per evaluation, with the heap
// allocations of the evaluations (expected 0). Each figure is the best of several
// repetitions (wall clock).

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <vector>

#include "BenchTiming.h"
#include "HeapCount.h"
#include "basic/VX_Coordinate.h"
#include "prop/VX_BH_Curve2D.h"
#include "prop/VX_Coupled2DAnisotropy.h"
#include "prop/VX_ElementTemperatures.h"
#include "prop/VX_HysteresisModel.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_TemperatureCurves.h"

namespace {

constexpr int evaluations = 1 << 18;
constexpr int repetitions = 5;

volatile double sink = 0.0;

template <class Evaluate>
void report(const char* name, const std::vector<VX_3dVector>& flux, Evaluate evaluate) {
  const long long before = vxbench::heap_allocations.load();
  double sum = 0.0;
  for (const VX_3dVector& b : flux) sum += evaluate(b);
  const long long allocations = vxbench::heap_allocations.load() - before;
  sink = sum;
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    best = std::min(best, vxbench::seconds([&] {
                      for (const VX_3dVector& b : flux) sum += evaluate(b);
                    }));
    sink = sum;
  }
  std::printf("%-52s %9.1f ns per evaluation   heap allocations: %lld\n", name,
              best / flux.size() * 1e9, allocations);
}

// A sheet of nA angles and nB flux densities up to 2 T: H along B rising from 100 B
// (rolling direction) to 400 B (across it), with a perpendicular part.
VX_BH_Curve2D sheet(unsigned nA, unsigned nB) {
  VX_BH_Curve2D c;
  c.id = 1;
  c.nA = nA;
  c.nB = nB;
  c.dA = 1.5707963267948966 / (nA - 1);
  c.B.resize(nB);
  c.Hp.assign(static_cast<size_t>(nA) * nB, 0.0);
  c.Hq.assign(static_cast<size_t>(nA) * nB, 0.0);
  for (unsigned j = 0; j < nB; ++j) c.B[j] = 2.0 * j / (nB - 1);
  for (unsigned a = 0; a < nA; ++a) {
    for (unsigned j = 1; j < nB; ++j) {
      const double b = c.B[j];
      c.Hp[a * nB + j] = (100.0 + 300.0 * a / (nA - 1)) * b * (1.0 + b * b * b);
      if (a != 0 && a != nA - 1) c.Hq[a * nB + j] = 20.0 * b * b;
    }
  }
  c.nu0x = c.Hp[1] / c.B[1];
  c.nu0y = c.Hp[(nA - 1) * nB + 1] / c.B[1];
  return c;
}

// A set of nT curves at 20, 60, 100, ... degrees over nP points up to 2 T, softening as
// the temperature rises, and its Bm table.
std::unique_ptr<TemperatureCurveSet> curve_set(int nT, int nP) {
  auto set = std::make_unique<TemperatureCurveSet>();
  set->id = 1;
  set->nT = nT;
  set->nP = nP;
  for (int i = 0; i <= nT; ++i) {
    auto curve = std::make_unique<VX_BH_Curve>(1, nP);
    curve->Allocate();
    for (int k = 0; k < nP; ++k) {
      const double b = 2.0 * k / (nP - 1);
      curve->H[k] = 100.0 * b * (1.0 + b * b * b * b);
      curve->B[k] = b * (1.0 - 0.05 * i);
    }
    if (i == nT) {
      set->working = std::move(curve);
    } else {
      curve->MakeEnergyTable();
      set->T.push_back(20.0 + 40.0 * i);
      set->curves.push_back(std::move(curve));
    }
  }
  set->bm = BmVersusTemperature{3, 80.0, {0.0, 100.0, 200.0}, {1.6, 1.5, 1.3}};
  return set;
}

}  // namespace

int main() {
  VX_CartecianCoordinate global{0, {0.0, 0.0, 0.0}};
  const VX_ElementPoint point;

  bh_curves_2d.push_back(sheet(10, 40));
  Coupled2DAnisotropy coupled;
  coupled.coordinate = &global;
  coupled.curve = &bh_curves_2d[0];
  coupled.muZ = 500.0 * mu0;

  std::vector<VX_3dVector> flux(evaluations);
  unsigned state = 12345u;
  for (VX_3dVector& b : flux) {
    state = state * 1664525u + 1013904223u;
    const double m = 1.9 * (state >> 8) / double(1u << 24);
    state = state * 1664525u + 1013904223u;
    const double t = 6.283185307179586 * (state >> 8) / double(1u << 24);
    b = {m * std::cos(t), m * std::sin(t), 0.1 * m};
  }
  std::printf("%d evaluations each\n", evaluations);
  report("Coupled2DAnisotropy GetH", flux, [&](const VX_3dVector& b) {
    double H[3], T[9];
    coupled.GetH(&b.x, point, H, T);
    return H[0] + T[4];
  });

  J_A_2D_parameter hysteresis;
  hysteresis.coordinate = &global;
  hysteresis.x = {1.6e6, 0.2, 400.0, 1100.0, 1.6e-3};
  hysteresis.y = {1.5e6, 0.25, 500.0, 1200.0, 1.4e-3};
  hysteresis.muZ = 200.0 * mu0;
  hysteresis.dbCal = 0.002;
  VX_HysteresisStates states(1);
  states.states[0] = HysteresisState{0.8, 0.3, 150.0, 60.0};
  hysteresis_states = &states;
  for (int steps : {1, 10}) {
    // A change of B just below `steps` sub-steps, in directions that vary.
    const double size = (steps - 0.5) * hysteresis.dbCal;
    std::vector<VX_3dVector> near(flux.size());
    for (size_t k = 0; k < flux.size(); ++k) {
      const double t = std::atan2(flux[k].y, flux[k].x);
      near[k] = {0.8 + size * std::cos(t), 0.3 + size * std::sin(t), flux[k].z};
    }
    char name[64];
    std::snprintf(name, sizeof name, "J_A_2D_parameter GetH, %d sub-step%s", steps,
                  steps == 1 ? "" : "s");
    report(name, near, [&](const VX_3dVector& b) {
      double H[3], T[9];
      states.Rewind();
      hysteresis.GetH(&b.x, point, H, T);
      return H[0] + T[4];
    });
  }
  hysteresis_states = nullptr;

  const std::unique_ptr<TemperatureCurveSet> set = curve_set(4, 40);
  TemparatureDependentNonlinear temperature(1);
  temperature.set = set.get();
  // The point has no element: its id 0 is the one element whose temperature is set.
  element_temperatures.ids = {0};
  element_temperatures.column = {0};
  element_temperatures.value = {50.0};
  for (const bool alternate : {false, true}) {
    int call = 0;
    report(alternate ? "TemparatureDependentNonlinear GetH, two temperatures"
                     : "TemparatureDependentNonlinear GetH, one temperature",
           flux, [&](const VX_3dVector& b) {
             if (alternate) element_temperatures.value[0] = (++call & 1) ? 50.0 : 90.0;
             double H[3], T[9];
             temperature.GetH(&b.x, point, H, T);
             return H[0] + T[4];
           });
  }
  std::printf("working curve rebuilds: %ld\n", set->rebuilds);
  return 0;
}
