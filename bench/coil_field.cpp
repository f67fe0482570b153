// Cost of the coil field at points: A, B and both together for each kind of coil
// element, at 10^6 points near the conductor (within a few of its sizes) and far from
// it (hundreds of sizes away; the rectangle coil, which integrates its corners near the
// conductor, at a hundredth of the points), the arc and the thick loop far, on their axis
// and near them (with the section-integrand evaluations per field), then a coil of 100
// segments given globally and in a cylindrical system (its time per element next to the
// segment's). Prints one line per
// kind and zone with the time per evaluation in ns and the heap allocations made while
// evaluating (which must be 0).
//
// Usage: coil_field [points, default 1000000]

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "HeapCount.h"
#include "basic/VX_Coordinate.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Assembly.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_CoilFieldElements.h"

namespace {

struct Kind {
  std::string name;
  std::unique_ptr<VX_COIL_Element> element;
  double size;      // length scale of the conductor, m
  int divisor = 1;  // fewer points for kinds that integrate near the conductor
};

std::vector<Kind> kinds() {
  std::vector<Kind> list;
  auto unif = std::make_unique<UNIFORM_FIELD>();
  unif->B = {0.1, 0.2, 0.3};
  list.push_back({"UNIF", std::move(unif), 0.1});
  auto dipo = std::make_unique<DIPOLE_FIELD>();
  dipo->G = 0.5;
  list.push_back({"DIPO", std::move(dipo), 0.1});
  auto line = std::make_unique<INFINITE_LINE>();
  line->I = 100.0;
  line->d = {0.0, 0.6, 0.8};
  list.push_back({"LINE", std::move(line), 0.1});
  list.push_back({"FGCE",
                  std::make_unique<FGENERAL_CURRENT_ELEMENT>(VX_3dPoint{-0.05, 0.0, 0.0},
                                                             VX_3dPoint{0.05, 0.0, 0.0}, 100.0),
                  0.1});
  list.push_back(
      {"FARC",
       std::make_unique<FARC_ELEMENT>(VX_3dPoint{0.0, 0.0, 0.0}, 0.05, 0.3, 0.2, 0.0, 2.0, 100.0),
       0.1});
  list.push_back({"GCE",
                  std::make_unique<VX_COIL_Block>(
                      100.0, VX_3dPoint{-0.05, 0.0, 0.0}, VX_3dPoint{0.05, 0.0, 0.0},
                      VX_3dVector{0.0, 0.005, 0.0}, VX_3dVector{0.0, 0.0, 0.005}),
                  0.1});
  auto rect = std::make_unique<VX_RectangleCOIL>();
  rect->current = 100.0;
  rect->A = rect->B = 0.05;
  rect->R = 0.0375;
  rect->width = 0.025;
  rect->height = 0.1;
  list.push_back({"RECT", std::move(rect), 0.3, 100});
  return list;
}

// Seconds of one pass of the operation over the points (timed without std::function,
// so that nothing is allocated around the loop).
template <class Operation>
double seconds_over(const std::vector<VX_3dPoint>& p, Operation operation) {
  const auto start = std::chrono::steady_clock::now();
  for (const VX_3dPoint& x : p) operation(x);
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

std::vector<VX_3dPoint> points(int n, double radius, unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_real_distribution<double> u(-radius, radius);
  std::vector<VX_3dPoint> p(static_cast<size_t>(n));
  for (VX_3dPoint& x : p) x = {u(rng), u(rng), u(rng)};
  return p;
}

// The arc (120 degrees, turned) and the thick loop, R = 0.1 m, section 10 x 20 mm: far
// (hundreds of sizes away), on the axis near the conductor, and near it (within two
// section sizes of it, where the angle is integrated), the near rows with the
// section-integrand evaluations per field evaluation and the time per evaluation.
void arc_and_loop_rows(int n) {
  VX_COIL_Arc arc(100.0, {0.0, 0.0, 0.0}, 0.1, 0.01, 0.02, 0.0, 2.0 * 3.14159265358979 / 3.0);
  arc.alpha = 0.3;
  arc.beta = 0.2;
  VX_COIL_Loop loop;
  loop.current = 100.0;
  loop.radius = 0.1;
  loop.radialWidth = 0.01;
  loop.axialWidth = 0.02;
  std::mt19937 rng(11);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  arc.FluxDensityAt({0.1, 0.0, 0.0});  // the quadrature's tables are made at first use
  for (int zone = 0; zone < 3; ++zone) {
    const int count = zone == 2 ? std::max(n / 1000, 10) : n;
    std::vector<VX_3dPoint> p(static_cast<size_t>(count));
    for (VX_3dPoint& x : p) {
      if (zone == 0) {
        // Beyond the far switch (LINE_APPROX 1000 half widths, 10 m).
        const VX_3dVector d{u(rng), u(rng), u(rng)};
        x = VX_3dPoint{0.0, 0.0, 0.0} +
            ((20.0 + 10.0 * u(rng)) / std::sqrt(vector_dot(&d, &d))) * d;
      } else if (zone == 1) {
        x = {0.0, 0.0, 0.05 * u(rng)};
      } else {
        const double r = 0.1 + 0.04 * u(rng);
        const double phi = 1.2 * (1.0 + u(rng));
        x = {r * std::cos(phi), r * std::sin(phi), 0.04 * u(rng)};
      }
    }
    const char* zoneName = zone == 0 ? "far" : zone == 1 ? "axis" : "near";
    for (int kind = 0; kind < 2; ++kind) {
      const long long before = vxbench::heap_allocations;
      double sink = 0.0;
      long long evaluations = 0;
      const auto t = seconds_over(p, [&](const VX_3dPoint& x) {
        CoilSectionWork w;
        VX_3dVector A, B;
        if (kind == 0) {
          VX_3dPoint local = rotate_two_angles(arc.alpha, arc.beta, x);
          arc.FieldsBySection(local, &A, &B, &w);
          sink += A.x + B.z;
        } else {
          double rhoAphi, Brho, Bz;
          loop.LoopField(std::hypot(x.x, x.y), x.z, &rhoAphi, &Brho, &Bz, &w);
          sink += rhoAphi + Brho + Bz;
        }
        if (zone == 2) evaluations += w.evaluations;
      });
      const long long allocations = vxbench::heap_allocations - before;
      const double perField = static_cast<double>(evaluations) / count;
      std::printf("%-6s %-5s %12s %12s %12.1f %12lld%s", kind == 0 ? "ARC" : "LOOP", zoneName, "-",
                  "-", 1e9 * t / count, allocations, sink == 12345.678 ? " " : "");
      if (zone == 2) {
        std::printf("  (%.0f section-integrand evaluations per field, %.1f ns each)", perField,
                    1e9 * t / count / perField);
      }
      std::printf("\n");
    }
  }
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  std::printf("%-6s %-5s %12s %12s %12s %12s\n", "kind", "zone", "A ns", "B ns", "A+B ns",
              "allocations");
  for (Kind& kind : kinds()) {
    kind.element->Setup();
    for (int zone = 0; zone < 2; ++zone) {
      const int count = std::max(n / kind.divisor, 10);
      const std::vector<VX_3dPoint> p = points(count, (zone == 0 ? 3.0 : 300.0) * kind.size, 7);
      double sink = 0.0;
      const long long before = vxbench::heap_allocations;
      const VX_COIL_Element& e = *kind.element;
      const double tA =
          seconds_over(p, [&](const VX_3dPoint& x) { sink += e.VectorPotentialAt(x).x; });
      const double tB = seconds_over(p, [&](const VX_3dPoint& x) { sink += e.FluxDensityAt(x).y; });
      const double tAB = seconds_over(p, [&](const VX_3dPoint& x) {
        VX_3dVector A, B;
        e.FieldsAt(x, &A, &B);
        sink += A.z + B.z;
      });
      const long long allocations = vxbench::heap_allocations - before;
      std::printf("%-6s %-5s %12.1f %12.1f %12.1f %12lld%s\n", kind.name.c_str(),
                  zone == 0 ? "near" : "far", 1e9 * tA / count, 1e9 * tB / count, 1e9 * tAB / count,
                  allocations, sink == 12345.678 ? " " : "");
    }
  }
  arc_and_loop_rows(n);
  // A coil of 100 segments on a polygon of radius 0.05 m, in the global system and in
  // a turned cylindrical system: the coil loop's cost per element over the kernel's.
  VX_CylindricalCoordinate cylinder(1, {0.01, 0.02, 0.0});
  cylinder.ex = {0.0, 0.6, 0.8};
  cylinder.ey = {0.0, -0.8, 0.6};
  cylinder.ez = {1.0, 0.0, 0.0};
  const int segments = 100;
  const int coilPoints = n / 20;
  for (const VX_Coordinate* system : {static_cast<const VX_Coordinate*>(global_coordinate),
                                      static_cast<const VX_Coordinate*>(&cylinder)}) {
    VX_COIL coil;
    for (int k = 0; k < segments; ++k) {
      const double a = 2.0 * 3.14159265358979 * k / segments;
      const double b = 2.0 * 3.14159265358979 * (k + 1) / segments;
      coil.AddElement(std::make_unique<FGENERAL_CURRENT_ELEMENT>(
                          VX_3dPoint{0.05 * std::cos(a), 0.05 * std::sin(a), 0.0},
                          VX_3dPoint{0.05 * std::cos(b), 0.05 * std::sin(b), 0.0}, 100.0),
                      system);
    }
    coil.Initialize();
    for (int zone = 0; zone < 2; ++zone) {
      const std::vector<VX_3dPoint> p = points(coilPoints, zone == 0 ? 0.15 : 15.0, 9);
      double sink = 0.0;
      const long long before = vxbench::heap_allocations;
      const double tA =
          seconds_over(p, [&](const VX_3dPoint& x) { sink += coil.VectorPotentialAt(x).x; });
      const double tB =
          seconds_over(p, [&](const VX_3dPoint& x) { sink += coil.FluxDensityAt(x).y; });
      const double tAB = seconds_over(p, [&](const VX_3dPoint& x) {
        VX_3dVector A, B;
        coil.FieldsAt(x, &A, &B);
        sink += A.z + B.z;
      });
      const long long allocations = vxbench::heap_allocations - before;
      const double perElement = 1e9 / (static_cast<double>(coilPoints) * segments);
      std::printf("%-6s %-5s %12.1f %12.1f %12.1f %12lld%s  (per element; coil of %d, %s)\n",
                  "COIL", zone == 0 ? "near" : "far", tA * perElement, tB * perElement,
                  tAB * perElement, allocations, sink == 12345.678 ? " " : "", segments,
                  system == global_coordinate ? "global" : "cylindrical");
    }
  }
  return 0;
}
