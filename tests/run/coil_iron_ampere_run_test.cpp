#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/PostGeometry.h"
#include "support/Team7Model.h"
#include "support/TestSupport.h"

// Ampere's law for iron around a coil's current: an infinite LINE current of 1000 A along
// z through a square iron tube (mu_r 100, total potential) in reduced-potential air, Bn =
// 0 on every outer face. The circulation of H around any closed path that the current
// passes through is 1000 A whatever the permeability and the outer boundary, so it checks
// the field without a closed form of B.
namespace {

using vxtest::run_program;
using vxtest::RunDirectory;

constexpr double cell = 0.005;  // m, the grid step in x, y and z
constexpr double current = 1000.0;

// The grid's cells of the square section [x0, x0 + nx cell] x [y0, y0 + ny cell] and
// two layers in z; material(cx, cy) of a cell's centre, 0 leaving the cell out of the
// mesh. The native mesh file holds only the nodes of its elements.
std::string grid_mesh(double x0, double y0, int nx, int ny,
                      const std::function<int(double, double)>& material) {
  constexpr int nz = 2;
  std::vector<int> used(static_cast<size_t>((nx + 1) * (ny + 1) * (nz + 1)), 0);
  const auto node = [&](int i, int j, int k) { return i + (nx + 1) * (j + (ny + 1) * k); };
  std::ostringstream elements;
  int element = 0;
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const int m = material(x0 + (i + 0.5) * cell, y0 + (j + 0.5) * cell);
        if (m == 0) continue;
        const int corners[8] = {node(i, j, k),
                                node(i + 1, j, k),
                                node(i + 1, j + 1, k),
                                node(i, j + 1, k),
                                node(i, j, k + 1),
                                node(i + 1, j, k + 1),
                                node(i + 1, j + 1, k + 1),
                                node(i, j + 1, k + 1)};
        elements << ++element << " 308 " << m;
        for (int c : corners) {
          used[static_cast<size_t>(c)] = 1;
          elements << ' ' << c + 1;
        }
        elements << '\n';
      }
    }
  }
  std::ostringstream text;
  text.precision(17);
  text << "GRID\n";
  for (int k = 0; k <= nz; ++k) {
    for (int j = 0; j <= ny; ++j) {
      for (int i = 0; i <= nx; ++i) {
        if (used[static_cast<size_t>(node(i, j, k))] == 0) continue;
        text << node(i, j, k) + 1 << ' ' << x0 + i * cell << ' ' << y0 + j * cell << ' ' << k * cell
             << '\n';
      }
    }
  }
  text << "      -1\nCONC\n" << elements.str() << "      -1\n\n";
  return text.str();
}

// A magnetostatic run of the mesh: MAT_ID 1 of permeability mu_r in a total-potential
// region, MAT_ID 2 air in reduced region 1, driven by the LINE current along z through
// (lx, ly); the domains cut by METIS; cyclic the card of a periodic condition and its
// angle ("0 0 0 0 0.0 0 0" without one); bn0Planes the count card of the Bn = 0 planes
// and their rows.
std::string line_current_input(double mu_r, int processes, double lx, double ly,
                               const std::string& cyclic = "0 0 0 0 0.0 0 0\n",
                               const std::string& bn0Planes = "0\n") {
  std::ostringstream s;
  s.precision(17);
  s << "* iron around a line current\nr9.0 0\n1 1\n1 1 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0\n"
       "0 1 0 0 0 0\n1 1 0 0 0 0 1\n1e-11 1.2 1.5 100000 2 0 0 0\n1.0e-3 1.0 20 0 0 0 0 0\n"
       "2 3 0\n0 0 0 0\n1 0.0 1.0 1 0 0 0 0\n1 1 1 3 0 1\n"
    << "2 0 " << processes << " 0 " << (processes > 1 ? 1 : 0) << " 0 0 0 0\n"
    << "2 1 1 0 0 1 0 0 0\n1 0 1 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 0\n0 0 0 0\n"
       "0 0.0 0\nCOORDINATE 0\n0\n1.0e-6\n"
    << bn0Planes << "0\n0\n"
    << cyclic << "2 0 0\n1 0 0 0.0 " << mu_r << " 1.0 0 0\n2 1 0 0.0 1.0 1.0 0 0\n"
    << "SOURCE\nCOIL 1 1 1 0 0 1\nLINE " << current << "\n"
    << lx << ' ' << ly << " 0.0 0.0 0.0 1.0\nEND\nEND\n1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n";
  return s.str();
}

struct FieldRun {
  int exitCode = -1;
  std::string log;  // "stderr" of every process
  // H (A/m) of every element, by the grid cell of its centre.
  std::map<std::array<int, 3>, std::array<double, 3>> H;
};

FieldRun run_model(const std::string& mesh, const std::string& input, int processes, double mu_r,
                   const std::function<int(double, double)>& material) {
  RunDirectory dir;
  dir.Write("pre_geom", mesh);
  dir.Write("input", input);
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const auto result = run_program(dir.Dir(), processes, {}, 120);
  FieldRun run;
  run.exitCode = result.exitCode;
  for (int p = 0; p < processes; ++p) run.log += dir.Read("stderr", p);
  if (run.exitCode != 0) return run;
  const double mu0 = 4e-7 * M_PI;
  const auto meshCentres = vxtest::element_centres(mesh);
  for (int p = 0; p < processes; ++p) {
    // A domain's result files number its elements with the mesh file's ids shifted by
    // the whole thousands its "check" names: taken back, each is the mesh file's element.
    const std::string check = dir.Read("check", p);
    const std::string raised = "Element ids of Mesh " + std::to_string(p) + " are added by shift=";
    const size_t at = check.find(raised);
    const int shift = at == std::string::npos ? 0 : std::stoi(check.substr(at + raised.size()));
    EXPECT_EQ(shift % 1000, 0);
    EXPECT_EQ(shift != 0, p > 0) << "process " << p;
    for (const auto& [id, c] : vxtest::element_centres(dir.Read("post_geom", p))) {
      const auto original = meshCentres.find(id - shift);
      if (original == meshCentres.end()) {
        ADD_FAILURE() << "process " << p << ": element " << id << " less " << shift;
        continue;
      }
      for (size_t m = 0; m < 3; ++m) EXPECT_NEAR(c[m], original->second[m], 1e-9);
    }
    std::map<int, std::vector<double>> B;
    vxtest::read_element_B(dir.Read("magnetic", p), &B);
    for (const auto& [id, c] : vxtest::element_centres(dir.Read("post_geom", p))) {
      const auto found = B.find(id);
      if (found == B.end()) continue;
      const double mu = mu0 * (material(c[0], c[1]) == 1 ? mu_r : 1.0);
      const std::array<int, 3> at = {static_cast<int>(std::floor(c[0] / cell)),
                                     static_cast<int>(std::floor(c[1] / cell)),
                                     static_cast<int>(std::floor(c[2] / cell))};
      run.H[at] = {found->second[0] / mu, found->second[1] / mu, found->second[2] / mu};
    }
  }
  return run;
}

// The line integral of H from grid point (i0, j0) to (i1, j1) along a grid line (one of
// the two indices fixed), in the plane between the two layers: H on each step is the
// mean of the four cells that share it.
double path_integral(const FieldRun& run, int i0, int j0, int i1, int j1) {
  const bool alongX = j0 == j1;
  const int from = alongX ? i0 : j0;
  const int to = alongX ? i1 : j1;
  const int step = to > from ? 1 : -1;
  double sum = 0.0;
  for (int n = from; n != to; n += step) {
    const int lower = std::min(n, n + step);
    double h = 0.0;
    for (int side : {-1, 0}) {
      for (int k : {0, 1}) {
        const std::array<int, 3> at = alongX ? std::array<int, 3>{lower, j0 + side, k}
                                             : std::array<int, 3>{i0 + side, lower, k};
        const auto found = run.H.find(at);
        EXPECT_NE(found, run.H.end()) << "no element at cell " << at[0] << ", " << at[1];
        if (found != run.H.end()) h += found->second[alongX ? 0 : 1] / 4.0;
      }
    }
    sum += h * cell * step;
  }
  return sum;
}

// Counter-clockwise around the square of half-side s cells about the origin.
double square_circulation(const FieldRun& run, int s) {
  return path_integral(run, -s, -s, s, -s) + path_integral(run, s, -s, s, s) +
         path_integral(run, s, s, -s, s) + path_integral(run, -s, s, -s, -s);
}

// The full square section |x|, |y| < 0.06 m: the tube 0.02 < max(|x|, |y|) < 0.04
// (gap: without its cells at x > 0 within one cell of y = 0), the hole max(|x|, |y|) <
// 0.01 left out of the mesh or meshed with air.
std::function<int(double, double)> tube_section(bool hole, bool gap) {
  return [hole, gap](double x, double y) {
    const double r = std::max(std::fabs(x), std::fabs(y));
    if (hole && r < 0.01) return 0;
    if (gap && x > 0.0 && std::fabs(y) < cell) return 2;
    return r > 0.02 && r < 0.04 ? 1 : 2;
  };
}

struct AmpereCase {
  const char* name;
  bool hole;
  double mu_r;
};

// Iron around the current with the region it runs through meshed (a sphere-like Bn = 0
// boundary), and air around an unmeshed hole: the circulation of H is the current on
// every path around it, in the iron and in the air, on one process and on two, which
// agree.
TEST(CoilIronAmpereRun, TheCirculationOfHAroundTheCurrentIsTheCurrent) {
  const AmpereCase cases[] = {{"iron, hole meshed", false, 100.0},
                              {"air, hole left out", true, 1.0}};
  for (const AmpereCase& c : cases) {
    const auto material = tube_section(c.hole, false);
    const std::string mesh = grid_mesh(-0.06, -0.06, 24, 24, material);
    double single[2] = {0.0, 0.0};
    for (int processes : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << processes << " process(es)");
      const FieldRun run = run_model(mesh, line_current_input(c.mu_r, processes, 0.0025, 0.0025),
                                     processes, c.mu_r, material);
      ASSERT_EQ(run.exitCode, 0) << run.log;
      const int halfSides[2] = {6, 10};  // 0.03 m in the tube's wall, 0.05 m in the air
      for (int n = 0; n < 2; ++n) {
        const double circulation = square_circulation(run, halfSides[n]);
        EXPECT_NEAR(circulation, current, 0.02 * current) << "half-side " << halfSides[n];
        if (processes == 1)
          single[n] = circulation;
        else
          EXPECT_NEAR(circulation, single[n], 1e-6 * current);
      }
    }
  }
}

// A quarter of the tube with its hole meshed, closed by a rotational periodic condition
// of 90 degrees about the current: the quarter of the circulation.
TEST(CoilIronAmpereRun, AQuarterModelWithPeriodicFacesCarriesAQuarterOfTheCurrent) {
  const auto material = tube_section(false, false);
  const std::string mesh = grid_mesh(0.0, 0.0, 12, 12, material);
  const FieldRun run = run_model(
      mesh, line_current_input(100.0, 1, 0.0, 0.0, "2 0 0 0 0.0 0 0\n90\n"), 1, 100.0, material);
  ASSERT_EQ(run.exitCode, 0) << run.log;
  for (int s : {6, 10}) {
    const double quarter = path_integral(run, s, 0, s, s) + path_integral(run, s, s, 0, s);
    EXPECT_NEAR(quarter, current / 4, 0.02 * current / 4) << "half-side " << s;
  }
}

struct RefusalCase {
  const char* name;
  std::function<int(double, double)> material;
  const char* bn0Planes;
  const char* surface;  // the holes and the facets of the message
};

// Iron around a hole of the mesh through which the current passes, closed or with an air
// gap, the same with a second hole in the air, and with the bottom of the model a Bn = 0
// plane (whose facets make up the fixed surface with the far boundary's): the Bn = 0
// surface around a hole would hold the flux through the iron at the current's own value
// in air, so the run stops once the meshes are made, on every process alike, naming the
// material, the surface with its holes and the remedy.
TEST(CoilIronAmpereRun, IronAroundAnUnmeshedHoleIsRefused) {
  const auto closed = tube_section(true, false);
  const RefusalCase cases[] = {
      {"closed tube", closed, "0\n", "1 hole(s) through it: 1344 outer"},
      {"gapped tube", tube_section(true, true), "0\n", "1 hole(s) through it: 1344 outer"},
      {"closed tube and a hole in the air",
       [closed](double x, double y) {
         return std::fabs(x - 0.05) < cell && std::fabs(y) < cell ? 0 : closed(x, y);
       },
       "0\n", "2 hole(s) through it: 1352 outer"},
      {"closed tube, its bottom a Bn = 0 plane", closed, "1\n0 0 1 0.0\n",
       "1 hole(s) through it: 1344 outer"}};
  for (const RefusalCase& c : cases) {
    const std::string mesh = grid_mesh(-0.06, -0.06, 24, 24, c.material);
    for (int processes : {1, 2}) {
      SCOPED_TRACE(::testing::Message() << c.name << ", " << processes << " process(es)");
      const FieldRun run = run_model(
          mesh,
          line_current_input(100.0, processes, 0.0025, 0.0025, "0 0 0 0 0.0 0 0\n", c.bn0Planes),
          processes, 100.0, c.material);
      EXPECT_EQ(run.exitCode, 1);
      EXPECT_NE(run.log.find(std::string("**** MAT_ID 1 is magnetic, COIL SERIES_NO 1 drives the "
                                         "model, and its Bn = 0 boundary holds a closed "
                                         "surface with ") +
                             c.surface +
                             " facets within x -0.06 to 0.06, y -0.06 to 0.06, z 0 to 0.01 m"),
                std::string::npos)
          << run.log;
      EXPECT_NE(run.log.find("Mesh the hole with air elements"), std::string::npos) << run.log;
      EXPECT_EQ(vxtest::count_of(run.log, "**** MAT_ID 1 is magnetic"), processes) << run.log;
    }
  }
}

}  // namespace
