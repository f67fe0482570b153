// Cost of the coil field at points: A, B and both together for each kind of coil
// element, at 10^6 points near the conductor (within a few of its sizes) and far from
// it (hundreds of sizes away; the rectangle coil, which integrates its corners near the
// conductor, at a hundredth of the points), the arc and the thick loop far, on their axis
// and near them (with the section-integrand evaluations per field), then a coil of 100
// segments given globally and in a cylindrical system (its time per element next to the
// segment's), and a meshed coil of 10^4 hexahedra read from a "COIL_geom" (its time per
// hexahedron and point, near and far). Prints one line per
// kind and zone with the time per evaluation in ns and the heap allocations made while
// evaluating (which must be 0).
//
// Usage: coil_field [points, default 1000000]

#include <unistd.h>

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
#include "basic/VX_Process.h"
#include "element/type/HEXA_N8E12.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Assembly.h"
#include "source/coil/VX_COIL_Block.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/coil/VX_MeshedCOIL.h"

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

// Seconds of A, B and both over the points for an element or a coil, and the heap
// allocations made meanwhile.
struct FieldTimes {
  double A, B, AB;
  long long allocations;
};
template <class Source>
FieldTimes time_fields(const Source& source, const std::vector<VX_3dPoint>& p) {
  double sink = 0.0;
  const long long before = vxbench::heap_allocations;
  FieldTimes t;
  t.A = seconds_over(p, [&](const VX_3dPoint& x) { sink += source.VectorPotentialAt(x).x; });
  t.B = seconds_over(p, [&](const VX_3dPoint& x) { sink += source.FluxDensityAt(x).y; });
  t.AB = seconds_over(p, [&](const VX_3dPoint& x) {
    VX_3dVector A, B;
    source.FieldsAt(x, &A, &B);
    sink += A.z + B.z;
  });
  t.allocations = vxbench::heap_allocations - before;
  if (sink == 12345.678) std::printf(" ");
  return t;
}

// The arc (120 degrees, turned) and the thick loop, R = 0.1 m, section 10 x 20 mm: far
// (hundreds of sizes away), on the axis near the conductor, and near it (within two
// section sizes of it, where the angle is integrated), the near rows with the
// section-integrand evaluations per field evaluation and the time per evaluation.
void arc_and_loop_rows(int n, const VX_CoilSettings& coil) {
  VX_COIL_Arc arc(100.0, {0.0, 0.0, 0.0}, 0.1, 0.01, 0.02, 0.0, 2.0 * 3.14159265358979 / 3.0);
  arc.SetSettings(coil);
  arc.alpha = 0.3;
  arc.beta = 0.2;
  VX_COIL_Loop loop;
  loop.SetSettings(coil);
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

// A bar of 10 x 10 x 100 hexahedra of 1 mm (every tenth layer's top faces warped, so
// that both field paths are timed) in a "COIL_geom" of a temporary run directory: the
// meshed coil's A, B and both per hexahedron and point, near the bar and far from it.
void meshed_coil_rows(int n) {
  char directory[] = "/tmp/vx_coil_field_XXXXXX";
  if (!mkdtemp(directory)) return;
  run_directory = std::string(directory) + "/";
  const std::string path = run_directory + "COIL_geom";
  FILE* file = std::fopen(path.c_str(), "w");
  if (!file) return;
  const int nx = 10, ny = 10, nz = 100;
  const auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  std::fprintf(file, "GRID\n");
  for (int k = 0; k <= nz; ++k) {
    for (int j = 0; j <= ny; ++j) {
      for (int i = 0; i <= nx; ++i) {
        const double warp = (k % 10 == 1 && (i + j) % 2 == 0) ? 1e-4 : 0.0;
        std::fprintf(file, "%d %.17g %.17g %.17g\n", id(i, j, k), 1e-3 * i, 1e-3 * j,
                     1e-3 * k + warp);
      }
    }
  }
  std::fprintf(file, "      -1\nCONC\n");
  int element = 0;
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        std::fprintf(file, "%d 308 1 %d %d %d %d %d %d %d %d\n", ++element, id(i, j, k),
                     id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k), id(i, j, k + 1),
                     id(i + 1, j, k + 1), id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
      }
    }
  }
  std::fprintf(file, "      -1\n");
  std::fclose(file);
  VX_NoryxElementType& hexa = noryx_element_types.hexa;
  hexa.registryIndex = HEXA_N8E12::Instance()->RegistryIndex();
  hexa.nodeCount = hexa.fileNodeCount = 8;
  for (int k = 0; k < 8; ++k) hexa.order[k] = k + 1;
  VX_MeshedCOIL coil(100.0, 1);
  coil.Setup();
  const int hexahedra = coil.Count();
  const int count = std::max(n / 5000, 10);
  for (int zone = 0; zone < 2; ++zone) {
    std::vector<VX_3dPoint> p = points(count, zone == 0 ? 0.03 : 3.0, 13);
    for (VX_3dPoint& x : p) x = x + VX_3dVector{0.005, 0.005, 0.05};
    const FieldTimes t = time_fields(coil, p);
    const double perHexahedron = 1e9 / (static_cast<double>(count) * hexahedra);
    std::printf("%-6s %-5s %12.1f %12.1f %12.1f %12lld  (per hexahedron; coil of %d)\n", "MESH",
                zone == 0 ? "near" : "far", t.A * perHexahedron, t.B * perHexahedron,
                t.AB * perHexahedron, t.allocations, hexahedra);
  }
  release_coil_mesh();
  unlink(path.c_str());
  rmdir(directory);
  run_directory.clear();
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 1000000;
  std::printf("%-6s %-5s %12s %12s %12s %12s\n", "kind", "zone", "A ns", "B ns", "A+B ns",
              "allocations");
  // The default coil settings (LINE_APPROX 1000).
  const VX_CoilSettings coil;
  for (Kind& kind : kinds()) {
    kind.element->SetSettings(coil);
    kind.element->Setup();
    for (int zone = 0; zone < 2; ++zone) {
      const int count = std::max(n / kind.divisor, 10);
      const std::vector<VX_3dPoint> p = points(count, (zone == 0 ? 3.0 : 300.0) * kind.size, 7);
      const FieldTimes t = time_fields(*kind.element, p);
      std::printf("%-6s %-5s %12.1f %12.1f %12.1f %12lld\n", kind.name.c_str(),
                  zone == 0 ? "near" : "far", 1e9 * t.A / count, 1e9 * t.B / count,
                  1e9 * t.AB / count, t.allocations);
    }
  }
  arc_and_loop_rows(n, coil);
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
      const FieldTimes t = time_fields(coil, p);
      const double perElement = 1e9 / (static_cast<double>(coilPoints) * segments);
      std::printf("%-6s %-5s %12.1f %12.1f %12.1f %12lld  (per element; coil of %d, %s)\n", "COIL",
                  zone == 0 ? "near" : "far", t.A * perElement, t.B * perElement, t.AB * perElement,
                  t.allocations, segments, system == global_coordinate ? "global" : "cylindrical");
    }
  }
  meshed_coil_rows(n);
  return 0;
}
