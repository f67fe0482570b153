#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "box_meshes.h"
#include "post_blocks.h"
#include "support/TestSupport.h"

// The executable on the fluxes a user reads from a coil's model: the flux loops give the
// flux of the total B (the coil's own field included) whatever potential the edges of a
// loop carry, and the current surfaces give the current the solution conserves, on
// tetrahedra as on hexahedra.
namespace {

using vxtest::run_program;
using vxtest::RunDirectory;

constexpr double kPi = 3.14159265358979323846;
constexpr double kMu0 = 4e-7 * kPi;

// The mesh card: one domain, or the mesh cut by METIS into two.
std::string mesh_card(int processes) {
  return processes == 1 ? "2 0 1 0 0 0 0 0 0"
                        : "2 0 " + std::to_string(processes) + " 0 1 0 0 0 0";
}

// A node path through the loops' block of cards.
std::string loop_cards(const std::vector<std::vector<int>>& loops) {
  std::ostringstream cards;
  cards << "* NO_LOOPS * READ_OPTION *\n" << loops.size() << " 0\n";
  for (const std::vector<int>& loop : loops) {
    cards << "* NO_NODES *\n" << loop.size() << "\n* NODE_IDS *\n";
    for (int node : loop) cards << node << ' ';
    cards << '\n';
  }
  return cards.str();
}

// A static run of a 1000 A LINE filament (coil 1, potential 1) through (x0, y0) along z,
// with material 1 of relative permeability mu and potential ring (0 total, 1 reduced),
// material 2 reduced air; flux loops as node paths, the element B written with nine
// digits when magnetic is set.
std::string line_current_input(int processes, double mu, int ring, double x0, double y0,
                               const std::string& loops, bool magnetic) {
  std::ostringstream in;
  in.precision(17);
  in << "* a line current through iron and air\n"
        "r9.0 0\n1 1\n1 1 0\n1 0 0 0 0 0 0 0\n0 0 0 0 0\n0 1 0 0 0 0\n1 1 0 0 0 0 1\n"
        "1e-11 1.2 1.5 100000 2 0 0 0\n1.0e-3 1.0 20 0 0 0 0 0\n2 3 0\n0 0 0 0\n"
        "1 0.0 1.0 1 0 0 0 0\n1 1 1 3 0 1\n"
     << mesh_card(processes) << '\n'
     << (magnetic ? "2 1 0 0 0 1 0 0 0\n0 0 1 0 0 0 0 0 0 0 0 0\n"
                  : "2 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n")
     << "0 0 0 0 0 0\n0 0 1 0\n0 0 0 0\n"
     << loops << "0 0.0 0\nCOORDINATE 0\n0\n1.0e-6\n0\n0\n0\n0 0 0 0 0.0 0 0\n2 0 0\n"
     << "1 " << ring << " 0 0.0 " << mu << " 1.0 0 0\n"
     << "2 1 0 0.0 1.0 1.0 0 0\n"
        "SOURCE\nCOIL 1 1 1 0 0 1\nLINE 1000.0\n"
     << x0 << ' ' << y0 << " 0.0 0.0 0.0 1.0\nEND\nEND\n1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n";
  return in.str();
}

// The fluxes of the last "Magnetic fluxes of flux loops" table of an "output".
std::vector<double> loop_fluxes(const std::string& output) {
  std::vector<double> fluxes;
  const size_t table = output.rfind("Magnetic fluxes of flux loops");
  if (table == std::string::npos) return fluxes;
  std::istringstream lines(output.substr(output.find("Loop No", table)));
  std::string line;
  std::getline(lines, line);
  int loop = 0;
  double flux = 0.0;
  while (std::getline(lines, line) && std::sscanf(line.c_str(), " %d : %lf", &loop, &flux) == 2)
    fluxes.push_back(flux);
  return fluxes;
}

// An annulus r 0.005..0.05 m, z 0..0.02 m around the z axis in 72 x 18 x 4 hexahedra,
// the ring 0.02 < r < 0.04 material 1, the rest material 2. B_theta of a line current on
// the axis is tangential to every face of it, so the closed form holds in the finite
// model.
struct Annulus {
  static constexpr int nt = 72, nr = 19, nz = 5;
  static double R(int i) { return 0.005 + 0.0025 * i; }
  static double Z(int k) { return 0.005 * k; }
  static int Node(int i, int j, int k) { return 1 + i + nr * ((j % nt) + nt * k); }

  static std::string Mesh() {
    std::ostringstream text;
    text.precision(17);
    text << "GRID\n";
    for (int k = 0; k < nz; ++k) {
      for (int j = 0; j < nt; ++j) {
        const double t = 2.0 * kPi * j / nt;
        for (int i = 0; i < nr; ++i)
          text << Node(i, j, k) << ' ' << R(i) * std::cos(t) << ' ' << R(i) * std::sin(t) << ' '
               << Z(k) << '\n';
      }
    }
    text << "      -1\nCONC\n";
    int element = 0;
    for (int k = 0; k + 1 < nz; ++k) {
      for (int j = 0; j < nt; ++j) {
        for (int i = 0; i + 1 < nr; ++i) {
          const double r = (R(i) + R(i + 1)) / 2;
          const auto c = [&](int a, int b, int d) { return Node(i + a, j + b, k + d); };
          text << ++element << " 308 " << (r > 0.02 && r < 0.04 ? 1 : 2) << ' ' << c(0, 0, 0) << ' '
               << c(1, 0, 0) << ' ' << c(1, 1, 0) << ' ' << c(0, 1, 0) << ' ' << c(0, 0, 1) << ' '
               << c(1, 0, 1) << ' ' << c(1, 1, 1) << ' ' << c(0, 1, 1) << '\n';
        }
      }
    }
    text << "      -1\n\n";
    return text.str();
  }

  // The rectangle r1..r2 x 0..0.02 in the plane theta = 0: out along +r, up, back and
  // down, its first node repeated at the end when closed is set (else the run closes
  // it). Its normal by the right-hand rule is -theta.
  static std::vector<int> Loop(int i1, int i2, bool closed) {
    std::vector<int> path;
    for (int i = i1; i <= i2; ++i) path.push_back(Node(i, 0, 0));
    for (int k = 1; k < nz; ++k) path.push_back(Node(i2, 0, k));
    for (int i = i2 - 1; i >= i1; --i) path.push_back(Node(i, 0, nz - 1));
    for (int k = nz - 2; k > (closed ? -1 : 0); --k) path.push_back(Node(i1, 0, k));
    return path;
  }
};

// The flux loops around a line current on the annulus's axis print -mu0 I h ln(r2/r1) /
// 2 pi whether the loop's edges lie in a total-potential ring, in reduced air, or in
// both, with the ring total or reduced too, on one process and on two; the reversed
// path prints the opposite.
TEST(CoilIronFluxRun, FluxLoopsAroundALineCurrentGiveTheClosedForm) {
  const struct {
    int i1, i2;
    bool closed;
  } loops[] = {{6, 14, true}, {14, 18, false}, {2, 10, false}, {0, 6, true}};
  std::vector<std::vector<int>> paths;
  for (const auto& loop : loops) paths.push_back(Annulus::Loop(loop.i1, loop.i2, loop.closed));
  const std::vector<int>& crossing = paths[2];
  paths.push_back(std::vector<int>(crossing.rbegin(), crossing.rend()));
  for (const int ring : {0, 1}) {
    for (const int processes : {1, 2}) {
      SCOPED_TRACE(std::string(ring ? "reduced ring, " : "total ring, ") +
                   std::to_string(processes) + " processes");
      RunDirectory dir;
      dir.Write("input", line_current_input(processes, 1.0, ring, 0.0, 0.0, loop_cards(paths), false));
      dir.Write("pre_geom", Annulus::Mesh());
      if (processes > 1) dir.PrepareSiblings(processes, {"input"});
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
      const std::vector<double> fluxes = loop_fluxes(dir.Read("output"));
      ASSERT_EQ(fluxes.size(), paths.size()) << dir.Read("output");
      for (size_t k = 0; k < std::size(loops); ++k) {
        const double r1 = Annulus::R(loops[k].i1), r2 = Annulus::R(loops[k].i2);
        const double exact = -kMu0 * 1000.0 * 0.02 * std::log(r2 / r1) / (2 * kPi);
        EXPECT_NEAR(fluxes[k], exact, 5e-3 * std::fabs(exact)) << "loop " << k + 1;
      }
      EXPECT_NEAR(fluxes[4], -fluxes[2], 1e-5 * std::fabs(fluxes[2]));
    }
  }
}

// The annulus mesh with the loop r1..r2 of Annulus::Loop given as line elements (type
// 102, node to node along the loop) of material 11 once, of material 12 twice (two
// turns), of material 13 once with a spur out along +r and back; and the rectangle it
// bounds as quadrilateral facets (type 204) of material 21, normal -theta as the loop's.
std::string annulus_with_loop_elements(int i1, int i2) {
  std::ostringstream extra;
  int element = 900000;
  const std::vector<int> path = Annulus::Loop(i1, i2, true);
  const auto line = [&](int material, int a, int b) {
    extra << ++element << " 102 " << material << ' ' << a << ' ' << b << '\n';
  };
  for (size_t k = 0; k + 1 < path.size(); ++k) {
    line(11, path[k], path[k + 1]);
    line(12, path[k], path[k + 1]);
    line(12, path[k], path[k + 1]);
    line(13, path[k], path[k + 1]);
  }
  line(13, Annulus::Node(i2, 0, 0), Annulus::Node(i2 + 1, 0, 0));
  line(13, Annulus::Node(i2 + 1, 0, 0), Annulus::Node(i2, 0, 0));
  for (int k = 0; k + 1 < Annulus::nz; ++k) {
    for (int i = i1; i < i2; ++i) {
      extra << ++element << " 204 21 " << Annulus::Node(i, 0, k) << ' ' << Annulus::Node(i + 1, 0, k)
            << ' ' << Annulus::Node(i + 1, 0, k + 1) << ' ' << Annulus::Node(i, 0, k + 1) << '\n';
    }
  }
  std::string mesh = Annulus::Mesh();
  mesh.insert(mesh.rfind("      -1\n"), extra.str());
  return mesh;
}

// Loops given as line elements and as facets print the closed form on 1, 2 and 4
// processes, wherever the cut puts the elements (a domain may hold a loop's elements and
// none of the solids beside them); two turns print twice one turn, a spur out and back
// adds nothing.
TEST(CoilIronFluxRun, LoopElementsGiveTheClosedFormOnEveryCut) {
  const int i1 = 4, i2 = 12;
  const double one = -kMu0 * 1000.0 * 0.02 * std::log(Annulus::R(i2) / Annulus::R(i1)) / (2 * kPi);
  const struct {
    const char* cards;
    std::vector<double> expected;
  } cases[] = {
      {"* NO_LOOPS * READ_OPTION *\n3 1\n* LINE_MAT_IDS *\n11 12 13\n", {one, 2 * one, one}},
      {"* NO_LOOPS * READ_OPTION *\n1 2\n* MAT_IDS *\n21\n", {one}},
  };
  for (const auto& c : cases) {
    std::vector<double> single;
    for (const int processes : {1, 2, 4}) {
      SCOPED_TRACE(std::string(c.cards) + std::to_string(processes) + " processes");
      RunDirectory dir;
      dir.Write("input", line_current_input(processes, 1.0, 0, 0.0, 0.0, c.cards, false));
      dir.Write("pre_geom", annulus_with_loop_elements(i1, i2));
      if (processes > 1) dir.PrepareSiblings(processes, {"input"});
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
      const std::vector<double> fluxes = loop_fluxes(dir.Read("output"));
      ASSERT_EQ(fluxes.size(), c.expected.size()) << dir.Read("output");
      for (size_t k = 0; k < fluxes.size(); ++k) {
        EXPECT_NEAR(fluxes[k], c.expected[k], 5e-3 * std::fabs(c.expected[k])) << "loop " << k + 1;
        if (processes > 1) {
          EXPECT_NEAR(fluxes[k], single[k], 1e-6 * std::fabs(single[k])) << "loop " << k + 1;
        }
      }
      if (processes == 1) single = fluxes;
    }
  }
}

// A square iron tube 0.02 < max(|x|, |y|) < 0.04 (total potential, mu_r 100) in reduced
// air filling the box [-0.1, 0.1]^3 of 20^3 hexahedra, around a line current through
// the cell centre (0.005, 0.005) along z: the hole of the tube is meshed, so B is right.
std::string square_tube_mesh() {
  const std::vector<double> x = vxtest::axis({-0.1, 0.1}, {20});
  return vxtest::box_mesh(x, x, x,
                          [](double px, double py, double) {
                            const double m = std::max(std::fabs(px), std::fabs(py));
                            return m > 0.02 && m < 0.04 ? 1 : 2;
                          }) +
         "\n";
}

// The loops of the square tube run: rectangles in the plane y = 0 from x1 to x2 and z
// from -0.02 to 0.02, out along +x, up, back and down (normal -y).
std::vector<int> tube_loop(double x1, double x2) {
  const auto index = [](double v) { return static_cast<int>(std::lround((v + 0.1) / 0.01)); };
  const auto node = [](int i, int j, int k) { return 1 + i + 21 * (j + 21 * k); };
  const int a = index(x1), b = index(x2), c = index(-0.02), d = index(0.02), j = index(0.0);
  std::vector<int> path;
  for (int i = a; i <= b; ++i) path.push_back(node(i, j, c));
  for (int k = c + 1; k <= d; ++k) path.push_back(node(b, j, k));
  for (int i = b - 1; i >= a; --i) path.push_back(node(i, j, d));
  for (int k = d - 1; k >= c; --k) path.push_back(node(a, j, k));
  return path;
}

// The flux of -B_y through the rectangle x1..x2 x -0.02..0.02 in y = 0 from the element
// values of "magnetic": the mean of the two layers of elements beside the plane.
double element_flux(const std::map<int, double>& By, double x1, double x2) {
  double flux = 0.0;
  for (int k = 0; k < 20; ++k) {
    for (int j = 9; j <= 10; ++j) {
      for (int i = 0; i < 20; ++i) {
        const double cx = -0.1 + 0.01 * (i + 0.5), cz = -0.1 + 0.01 * (k + 0.5);
        if (cx > x1 && cx < x2 && cz > -0.02 && cz < 0.02)
          flux -= 0.5 * By.at(1 + i + 20 * (j + 20 * k)) * 1e-4;
      }
    }
  }
  return flux;
}

// With iron of mu_r 100 around the coil's current the loops in the iron (total), in the
// air (reduced) and across both print the flux of the B that the element results hold,
// on one process and on two.
TEST(CoilIronFluxRun, FluxLoopsThroughIronAndAirGiveTheFluxOfB) {
  const double spans[][2] = {{0.02, 0.04}, {0.05, 0.08}, {0.01, 0.03}};
  std::vector<std::vector<int>> paths;
  for (const auto& span : spans) paths.push_back(tube_loop(span[0], span[1]));
  std::vector<double> single;
  for (const int processes : {1, 2}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    RunDirectory dir;
    dir.Write("input", line_current_input(processes, 100.0, 0, 0.005, 0.005, loop_cards(paths), true));
    dir.Write("pre_geom", square_tube_mesh());
    if (processes > 1) dir.PrepareSiblings(processes, {"input"});
    const auto result = run_program(dir.Dir(), processes, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const std::vector<double> fluxes = loop_fluxes(dir.Read("output"));
    ASSERT_EQ(fluxes.size(), paths.size()) << dir.Read("output");
    if (processes == 1) {
      std::map<int, double> By;
      for (const auto& [id, values] : vxtest::noryx_block_lines(dir.Read("magnetic"), "EVAL"))
        By[id] = values.at(1);
      for (size_t k = 0; k < std::size(spans); ++k) {
        const double expected = element_flux(By, spans[k][0], spans[k][1]);
        EXPECT_NEAR(fluxes[k], expected, 2e-2 * std::fabs(expected)) << "loop " << k + 1;
      }
      single = fluxes;
      continue;
    }
    for (size_t k = 0; k < fluxes.size(); ++k)
      EXPECT_NEAR(fluxes[k], single[k], 1e-6 * std::fabs(single[k])) << "loop " << k + 1;
  }
}

// The hexahedra of a box mesh each split into the six tetrahedra that share its main
// diagonal, so that neighbours split their common face along the same diagonal.
std::string split_into_tetrahedra(const std::string& mesh) {
  const size_t conc = mesh.find("CONC\n") + 5;
  std::istringstream hexahedra(mesh.substr(conc));
  std::ostringstream text;
  text << mesh.substr(0, conc);
  const int steps[6][3] = {{0, 1, 2}, {0, 2, 1}, {1, 0, 2}, {1, 2, 0}, {2, 0, 1}, {2, 1, 0}};
  int id = 0, type = 0, material = 0, element = 0;
  while (hexahedra >> id && id != -1 && hexahedra >> type >> material) {
    int corners[8];
    for (int& node : corners) hexahedra >> node;
    // Local node of corner (a, b, c) of the hexahedron.
    const auto corner = [&](const int* v) {
      return corners[4 * v[2] + (v[1] ? (v[0] ? 2 : 3) : v[0])];
    };
    // A path from corner (0,0,0) to (1,1,1) along the axes in the step's order; an odd
    // order turns the tetrahedron over, so two of its nodes swap.
    for (int p = 0; p < 6; ++p) {
      int v[3] = {0, 0, 0};
      int nodes[4] = {corner(v), 0, 0, 0};
      for (int s = 0; s < 3; ++s) {
        v[steps[p][s]] = 1;
        nodes[s + 1] = corner(v);
      }
      if (p == 1 || p == 2 || p == 5) std::swap(nodes[1], nodes[2]);
      text << ++element << " 304 " << material << ' ' << nodes[0] << ' ' << nodes[1] << ' '
           << nodes[2] << ' ' << nodes[3] << '\n';
    }
  }
  text << "      -1\n";
  return text.str();
}

// The conducting ring of the current-surface runs (arms 0.01 <= |x| <= 0.02 along z,
// bars 0.10 <= |z| <= 0.11, |y| <= 0.005) in air, in hexahedra or in tetrahedra. The
// cut, face material 5 with normal +z, covers the right arm's section in z = 0; the
// surfaces, normals +z unless said: 6 the left arm's section in z = 0, 7 the right
// arm's in z = 0.05, 9 the left arm's in z = -0.09 near the corner, 8 the top bar's
// section in x = 0 (normal +x). Facets on tetrahedra are split along the diagonal their
// cells are.
std::string ring_mesh(bool tetrahedra) {
  const std::vector<double> x =
      vxtest::axis({-0.04, -0.02, -0.01, 0.01, 0.02, 0.04}, {2, 2, 4, 2, 2});
  const std::vector<double> y = vxtest::axis({-0.025, -0.005, 0.005, 0.025}, {2, 2, 2});
  const std::vector<double> z = vxtest::axis({-0.14, 0.14}, {28});
  const int nx = static_cast<int>(x.size()) - 1, ny = static_cast<int>(y.size()) - 1;
  const int nz = static_cast<int>(z.size()) - 1;
  const auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  const auto conductor = [](double px, double py, double pz) {
    const bool arm = std::fabs(px) > 0.01 && std::fabs(px) < 0.02 && std::fabs(pz) < 0.11;
    const bool bar = std::fabs(px) < 0.02 && std::fabs(pz) > 0.10 && std::fabs(pz) < 0.11;
    return std::fabs(py) < 0.005 && (arm || bar);
  };
  std::string mesh = vxtest::box_mesh(
      x, y, z, [&](double px, double py, double pz) { return conductor(px, py, pz) ? 1 : 2; });
  if (tetrahedra) mesh = split_into_tetrahedra(mesh);
  std::ostringstream facets;
  int element = 900000;
  const auto facet = [&](int material, int a, int b, int c, int d) {
    if (!tetrahedra) {
      facets << ++element << " 204 " << material << ' ' << a << ' ' << b << ' ' << c << ' ' << d
             << '\n';
      return;
    }
    facets << ++element << " 203 " << material << ' ' << a << ' ' << b << ' ' << c << '\n';
    facets << ++element << " 203 " << material << ' ' << a << ' ' << c << ' ' << d << '\n';
  };
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double cx = (x[i] + x[i + 1]) / 2, cy = (y[j] + y[j + 1]) / 2;
      const bool right = cx > 0;
      for (const auto& [k, material] : {std::pair{14, right ? 5 : 6}, std::pair{19, right ? 7 : 0},
                                        std::pair{5, right ? 0 : 9}}) {
        if (material == 0 || !conductor(cx, cy, z[k] + 1e-9)) continue;
        facet(material, id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k), id(i, j + 1, k));
      }
    }
  }
  for (int k = nz / 2; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      if (!conductor(0.0, (y[j] + y[j + 1]) / 2, (z[k] + z[k + 1]) / 2)) continue;
      facet(8, id(6, j, k), id(6, j + 1, k), id(6, j + 1, k + 1), id(6, j, k + 1));
    }
  }
  mesh.insert(mesh.rfind("      -1\n"), facets.str());
  return mesh + "\n";
}

// The AC run of the ring at 50 Hz driven by 1 A through the cut (phasor at phase 0, its
// samples at 0 and 90 degrees), the surfaces 6, -6 (the other side of 6), 7, 8 and 9
// in the current-flux table.
std::string ring_input(int processes) {
  return "* a conducting ring driven through a cut\n"
         "r9.0 0\n1 1\n1 1 0\n0 0 1 0 0 0 0 0\n0 0 0 0 0\n0 0 0 0 0 0\n1 1 0 0 0 0 1\n"
         "1.0e-12 1.2 1.5 100000 2 0 0 0\n1.0e-3 1.0 20 0 0 0 0 0\n2 3 0\n0 0 0 0\n"
         "50 0 0 0\n0 90 90\n" +
         mesh_card(processes) +
         "\n2 0 0 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n0 0 0 0 0 0\n0 0 0 1\n0 0 0 0\n"
         "* NO_SURFACES *\n5\n* MAT_ID_NOS *\n6 -6 7 8 9\n"
         "0 0.0 0\nCOORDINATE 0\n0\n1.0e-6\n0\n0\n0\n0 0 0 0 0.0 0 0\n"
         "2 0 1\n1 0 0 1.0e6 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n5 2 0.0 1.0 0.0\n"
         "SOURCE\nSUFCUR 1 1 5 0 0\nEND\n1\n1 2\n1.0 0.02 0\n";
}

// 1 A up the right arm: the current through every section of the ring is the card's
// current in the direction of the section's normals (-1 A down the left arm, seen from
// either side, -1 A along +x through the top bar) at phase 0 and none at phase 90, on
// tetrahedra within 1e-3 A as on hexahedra, on one process and on two.
TEST(CoilIronFluxRun, TheCurrentThroughEverySectionIsTheCardsOnTetrahedraAndHexahedra) {
  const double expected[] = {-1.0, -1.0, 1.0, -1.0, -1.0};
  for (const bool tetrahedra : {false, true}) {
    for (const int processes : {1, 2}) {
      SCOPED_TRACE(std::string(tetrahedra ? "tetrahedra, " : "hexahedra, ") +
                   std::to_string(processes) + " processes");
      RunDirectory dir;
      dir.Write("input", ring_input(processes));
      dir.Write("pre_geom", ring_mesh(tetrahedra));
      if (processes > 1) dir.PrepareSiblings(processes, {"input"});
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
      const auto tables = vxtest::current_flux_tables(dir.Read("output"));
      ASSERT_EQ(tables.size(), 2u) << dir.Read("output");
      for (size_t phase = 0; phase < 2; ++phase) {
        ASSERT_EQ(tables[phase].size(), std::size(expected));
        for (size_t k = 0; k < std::size(expected); ++k) {
          EXPECT_NEAR(tables[phase][k], phase == 0 ? expected[k] : 0.0, tetrahedra ? 1e-3 : 5e-6)
              << "phase " << 90 * phase << ", surface " << k + 1;
        }
      }
    }
  }
}

}  // namespace
