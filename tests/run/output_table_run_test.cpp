#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "box_meshes.h"
#include "model_input.h"
#include "support/TestSupport.h"

// The printed tables of "output" beside the field, from whole runs of one small model
// with one source of each kind at a time, in every analysis.
namespace {

using vxtest::Analysis;
using vxtest::ModelInput;
using vxtest::RunDirectory;

constexpr double mm = 1e-3;
constexpr double pi = 3.14159265358979323846;

// The model, in an air box of 240 mm (material 2, the reduced-potential region of the
// coils): an iron block (material 1) at x 30 .. 50, y -20 .. 20, z -20 .. 20 mm; a
// conducting ring (material 3) at z -40 .. -30 mm, x -20 .. 60, y -30 .. 30 mm round a
// hole at x 0 .. 40, y -10 .. 10 mm; a bar of total potential (material 4) at
// x -50 .. -30, y -10 .. 10 mm through the whole box along z; a magnet block
// (material 5) at x -10 .. 10, y -50 .. -30, z -10 .. 10 mm. The coils lie round the
// z axis within 16 mm of it in the plane z = 0, more than a cell of air from every body.
bool inside(double v, double lo, double hi) { return v > lo * mm && v < hi * mm; }

int model_material(double x, double y, double z) {
  if (inside(x, -50, -30) && inside(y, -10, 10)) return 4;
  if (inside(x, 30, 50) && inside(y, -20, 20) && inside(z, -20, 20)) return 1;
  if (inside(x, -10, 10) && inside(y, -50, -30) && inside(z, -10, 10)) return 5;
  if (inside(z, -40, -30) && inside(x, -20, 60) && inside(y, -30, 30) &&
      !(inside(x, 0, 40) && inside(y, -10, 10)))
    return 3;
  return 2;
}

std::vector<double> model_axis(const std::vector<double>& points, const std::vector<int>& cells) {
  std::vector<double> metres;
  for (double p : points) metres.push_back(p * mm);
  return vxtest::axis(metres, cells);
}

const std::vector<double>& x_axis() {
  static const std::vector<double> x = model_axis(
      {-120, -50, -30, -20, -10, 0, 10, 20, 30, 50, 60, 120}, {2, 2, 1, 2, 2, 2, 2, 1, 2, 1, 2});
  return x;
}
const std::vector<double>& y_axis() {
  static const std::vector<double> y =
      model_axis({-120, -50, -30, -20, -10, 0, 10, 20, 30, 120}, {2, 2, 1, 2, 2, 2, 2, 1, 2});
  return y;
}
const std::vector<double>& z_axis() {
  static const std::vector<double> z =
      model_axis({-120, -40, -30, -20, -10, 0, 10, 20, 120}, {2, 1, 1, 2, 2, 2, 2, 3});
  return z;
}

// The quadrilateral facets of property `property` in the grid plane of axis a (0 x, 1 y,
// 2 z) at `at` (mm) over the cells whose centres lie in the ranges (mm) of the two other
// axes, taken in the order a + 1, a + 2; normal along +a (sign 1) or -a (sign -1).
struct FacetPatch {
  int property, a;
  double at;
  std::array<double, 2> lo, hi;
  int sign;
};

std::string facets(const std::vector<FacetPatch>& patches) {
  const std::array<const std::vector<double>*, 3> axes = {&x_axis(), &y_axis(), &z_axis()};
  const int nx = static_cast<int>(x_axis().size()) - 1;
  const int ny = static_cast<int>(y_axis().size()) - 1;
  const auto id = [&](const std::array<int, 3>& n) {
    return 1 + n[0] + (nx + 1) * (n[1] + (ny + 1) * n[2]);
  };
  const auto node_at = [](const std::vector<double>& axis, double v) {
    for (size_t k = 0; k < axis.size(); ++k) {
      if (std::fabs(axis[k] - v * mm) < 1e-9) return static_cast<int>(k);
    }
    ADD_FAILURE() << "no grid plane at " << v << " mm";
    return 0;
  };
  std::ostringstream out;
  int element = 900000;
  out << "CONC\n";
  for (const FacetPatch& p : patches) {
    const int b = (p.a + 1) % 3, c = (p.a + 2) % 3;
    const std::vector<double>& B = *axes[b];
    const std::vector<double>& C = *axes[c];
    for (size_t i = 0; i + 1 < B.size(); ++i) {
      if (!inside((B[i] + B[i + 1]) / 2, p.lo[0], p.hi[0])) continue;
      for (size_t j = 0; j + 1 < C.size(); ++j) {
        if (!inside((C[j] + C[j + 1]) / 2, p.lo[1], p.hi[1])) continue;
        std::array<std::array<int, 3>, 4> corners;
        const int bi[4] = {0, 1, 1, 0}, cj[4] = {0, 0, 1, 1};
        for (int k = 0; k < 4; ++k) {
          corners[k][p.a] = node_at(*axes[p.a], p.at);
          corners[k][b] = static_cast<int>(i) + bi[k];
          corners[k][c] = static_cast<int>(j) + cj[k];
        }
        out << ++element << " 204 " << p.property;
        for (int k = 0; k < 4; ++k) out << ' ' << id(corners[p.sign > 0 ? k : 3 - k]);
        out << '\n';
      }
    }
  }
  out << "      -1\n";
  return out.str();
}

// Facet properties: 10 the square |x|, |y| < 10 mm in z = 0 inside the coils (+z); 11
// the closed surface of the cube |x|, |y|, |z| < 20 mm round them (outwards); 12 the
// section x = 40 mm of the iron (+x); 20 the bar's section z = 0 (+z); 21 the ring's
// left arm's section y = 0 (+y); 22 the bar's end z = -120 mm, where a potential-driven
// current enters (+z); 23 the ring's right arm's section y = 0, the cut of a
// fixed-current surface (+y).
std::string model_mesh() {
  std::string mesh = vxtest::box_mesh(x_axis(), y_axis(), z_axis(), model_material);
  std::vector<FacetPatch> patches = {
      {10, 2, 0, {-10, -10}, {10, 10}, 1},
      {12, 0, 40, {-20, -20}, {20, 20}, 1},
      {20, 2, 0, {-50, -10}, {-30, 10}, 1},
      {21, 1, 0, {-40, -20}, {-30, 0}, 1},
      {22, 2, -120, {-50, -10}, {-30, 10}, 1},
      {23, 1, 0, {-40, 40}, {-30, 60}, 1},
  };
  for (int a = 0; a < 3; ++a) {
    for (int sign : {-1, 1})
      patches.push_back({11, a, 20.0 * sign, {-20, -20}, {20, 20}, sign});
  }
  return mesh + facets(patches);
}

enum class Kind { rect, race, loop, arc, gce, line, elmcur, phicoil, sufcur, magnet };

const char* kind_name(Kind kind) {
  static const char* const names[] = {"RECT",   "RACE",    "LOOP",   "ARC",   "GCE",
                                      "LINE",   "ELMCUR",  "PHICOIL", "SUFCUR", "MAGNET"};
  return names[static_cast<int>(kind)];
}

bool is_coil(Kind kind) { return kind <= Kind::line; }

// The conductivity of the coils' conductors (S/m) and of the bar's Joule heat.
constexpr double copper = 5.8e7;

// The source of each kind as series `series` driven by time function `timeId` (0: by a
// CIRCUIT): the coils 1000 ampere-turns round the z axis at z = 0 with their integrated
// conductors, the LINE 1000 A along y through (5, 0, 60) mm, the meshed sources 1000 A
// up the bar, the fixed-current surface 1000 A round the ring, the magnet mu0 M = 1 T
// along +y.
std::string source_cards(Kind kind, int series, int timeId) {
  std::ostringstream in;
  const std::string coil = "COIL " + std::to_string(series) + " " + std::to_string(timeId) + " ";
  const std::string conductivity = "CONDUCTIVITY 5.8e7\n";
  switch (kind) {
    case Kind::rect:
      in << coil << "1 0 0 1\n" << conductivity << "RECT 1000 1\n0 0 0 0.005 0.005 0.008 0.004 0.008\n";
      break;
    case Kind::race:
      in << coil << "1 0 0 1\n" << conductivity << "RACE 1000 1\n0 0 0 0.006 0.008 0.004 0.008\n";
      break;
    case Kind::loop:
      in << coil << "2 0 0 1\nLOOP 1000 0.012 0 0.004 0.008\n"
         << conductivity << "LOOP- 1000 0.012 0 0.004 0.008\n4 2 2 2\n";
      break;
    case Kind::arc:
      in << coil << "4 0 0 1\n";
      for (const char* form : {"ARC", "ARC-"}) {
        if (form[3] == '-') in << conductivity;
        for (const char* ends : {"0 180", "180 360"}) {
          in << form << " 1000\n0 0 0 0.012 0.008 0.004\n0 0 " << ends << "\n"
             << (form[3] == '-' ? "4 2 2 2\n" : "");
        }
      }
      break;
    case Kind::gce: {
      // A square of side 24 mm (centre lines), counter-clockwise seen from +z.
      const double c[5][2] = {{-0.012, -0.012}, {0.012, -0.012}, {0.012, 0.012},
                              {-0.012, 0.012}, {-0.012, -0.012}};
      in << coil << "8 0 0 1\n";
      for (const char* form : {"GCE", "GCE-"}) {
        if (form[3] == '-') in << conductivity;
        for (int s = 0; s < 4; ++s) {
          const bool alongX = s % 2 == 0;
          in << form << " 1000\n"
             << c[s][0] << " " << c[s][1] << " 0 " << c[s + 1][0] << " " << c[s + 1][1] << " 0\n"
             << (alongX ? "0 0.002 0" : "0.002 0 0") << " 0 0 0.004\n"
             << (form[3] == '-' ? "4 2 2 2\n" : "");
        }
      }
      break;
    }
    case Kind::line:
      in << coil << "1 0 0 1\nLINE 1000\n0.005 0 0.06 0 1 0\n";
      break;
    case Kind::elmcur:
      in << "ELMCUR " << series << " 1 1 0\n4 1 2 2.5e6 " << copper << "\n";
      return in.str();
    case Kind::phicoil:
      in << "PHICOIL " << series << " 1 0\n4 22 1000 0\n";
      return in.str();
    case Kind::sufcur:
      in << "SUFCUR " << series << " " << timeId << " 23 1000 0\n";
      return in.str();
    case Kind::magnet:
      in << "MAGNET " << series << " " << timeId << " 1 0\n5 0 0 1.0 0\n";
      return in.str();
  }
  in << "END\n";
  return in.str();
}

// The resistance of the coil's integrated conductor (ohm, N^2 L / (sigma S)) and of the
// bar's Joule heat per ampere squared.
double resistance(Kind kind) {
  const double turns2 = 1e6;
  switch (kind) {
    case Kind::rect:
      return turns2 * (0.04 + 2 * pi * 0.008) / (copper * 0.004 * 0.008);
    case Kind::race:
      return turns2 * (0.024 + 2 * pi * 0.008) / (copper * 0.004 * 0.008);
    case Kind::loop:
    case Kind::arc:
      return turns2 * 2 * pi * 0.012 / (copper * 0.004 * 0.008);
    case Kind::gce:
      return turns2 * 4 * 0.024 / (copper * 0.004 * 0.008);
    default:
      return 0.0;
  }
}

}  // namespace

namespace {

struct Case {
  Kind kind;
  Analysis analysis;
  bool circuit = false;  // fed by a voltage-driven supply through 0.5 ohm
  int processes = 1;
  bool steady = false;  // no time function: amplitude 1, in an AC run the phasor 1
  int timeDiff = 3;     // transient: TIME_DIFF
  double thetaNetwork = 1.0;  // transient in a CIRCUIT: THETA_NETWOEK
};

constexpr double frequency = 1000.0;   // AC and transient (Hz)
constexpr double supply_resistance = 0.5;

ModelInput model_input(const Case& c) {
  ModelInput m;
  m.analysis = c.analysis;
  m.processes = c.processes;
  m.coilForce = is_coil(c.kind);
  m.forceJB = true;
  m.heat = c.analysis == Analysis::ac || c.analysis == Analysis::transient;
  m.frequency = frequency;
  m.firstPhase = 0;
  m.lastPhase = 180;
  m.phaseInterval = 90;
  m.dt = 1.0 / frequency / 32;
  m.steps = c.analysis == Analysis::transient ? 3 : 1;
  m.timeDiff = c.timeDiff;
  m.fluxLoops = "* NO_LOOPS * READ_OPTION *\n3 2\n* MAT_IDS *\n10 11 12\n";
  if (m.heat || c.kind == Kind::elmcur || c.kind == Kind::phicoil)
    m.currentSurfaces = "* NO_SURFACES *\n3\n* MAT_ID_NOS *\n20 21 23\n";
  m.forceNodal = c.kind != Kind::sufcur;
  if (c.circuit) m.thetaNetwork = c.thetaNetwork;
  const bool newton = c.analysis == Analysis::newton;
  m.materialCount = 5;
  m.materials = std::string("1 0 ") + (newton ? "1" : "0") +
                " 0.0 1000 1.0 0 0\n2 1 0 0.0 1.0 1.0 0 0\n3 0 0 1.0e6 1.0 1.0 0 0\n"
                "4 0 0 0.0 1.0 1.0 0 0\n5 0 0 0.0 1.0 1.0 0 0\n";
  if (c.kind == Kind::sufcur) {
    m.surfaceMaterialCount = 1;
    m.surfaceMaterials = "23 2 0.0 1.0 0.0 0.0\n";
  }
  const int timeId = c.circuit || c.steady ? 0 : 1;
  m.sources = source_cards(c.kind, 1, timeId);
  if (c.circuit) {
    m.sources += "CIRCUIT\n1 1 0 2 1 1\n1\n0.5\n1 1 1 0.0\nEND\n";
  }
  const double amplitude = newton ? 200.0 : 1.0;
  if (c.analysis == Analysis::ac || c.analysis == Analysis::transient) {
    std::ostringstream f;
    f << "1\n1 2\n" << amplitude << " " << 1.0 / frequency << " 0\n";
    m.functions = f.str();
  } else {
    m.functions = "1\n1 0\n" + std::to_string(amplitude) + " 0 0 0 0 0 0\n0 0\n";
  }
  if (newton) {
    m.curves = "1 0 0\n1 6 0 0.0\n0 0\n100 0.5\n300 1.0\n1000 1.4\n5000 1.8\n50000 2.2\n";
  }
  return m;
}

// One printed step of "output": per table its rows, NaN where a column is missing.
struct Printed {
  int step = 0;
  double time = 0.0;
  std::map<int, std::vector<double>> sources;  // amplitude, voltage, flux
  std::map<int, double> inductance;            // NaN: "no current"
  std::map<int, std::vector<double>> supplies;  // current, voltage
  std::map<int, std::vector<double>> fluxLoops;  // flux, average
  std::map<int, double> currents;                // CUR_FLUX
  std::map<std::string, double> heat;
  std::map<std::string, std::vector<double>> jb, nodal, energy;
  std::map<int, std::array<double, 3>> coil;  // summed over the divisions
  std::vector<double> coilDivisions;          // every printed force of every division
};

std::vector<double> numbers_of(std::istringstream& in) {
  std::vector<double> values;
  for (std::string word; in >> word;) {
    if (word == ":" || word == "(H)") continue;
    char* end = nullptr;
    const double v = std::strtod(word.c_str(), &end);
    if (*end != '\0') return values;
    values.push_back(v);
  }
  return values;
}

std::vector<Printed> printed_steps(const std::string& output) {
  std::vector<Printed> steps;
  std::istringstream lines(output);
  std::string line, table;
  while (std::getline(lines, line)) {
    int step = 0;
    double time = 0.0;
    const size_t at = line.find("Step No.");
    if (at != std::string::npos &&
        std::sscanf(line.c_str() + at, "Step No. %d Time %lf", &step, &time) == 2) {
      steps.push_back({});
      steps.back().step = step;
      steps.back().time = time;
      table.clear();
      continue;
    }
    if (line.find("Time performances") != std::string::npos) break;
    if (steps.empty()) continue;
    for (const char* title :
         {"***  Sources", "COIL inductances", "Power Sources", "Magnetic fluxes of flux loops",
          "Current fluxes Through", "Joule heatin", "Total J*B", "Total NODAL", "COIL Forces",
          "Total magnetic energy"}) {
      if (line.find(title) != std::string::npos) table = title;
    }
    Printed& p = steps.back();
    std::istringstream in(line);
    std::string first;
    if (!(in >> first)) continue;
    const bool number = first.find_first_not_of("0123456789") == std::string::npos;
    if (table == "Total J*B" || table == "Total NODAL") {
      if (first != "MAT" && first != "Total") continue;
      std::string label = first;
      if (first == "MAT") {
        std::string id;
        in >> id;
        label += id;
      }
      (table == "Total J*B" ? p.jb : p.nodal)[label] = numbers_of(in);
      continue;
    }
    if (!number && !(first == "Total" && (table == "Joule heatin" || table == "Total magnetic energy")))
      continue;
    const int id = number ? std::stoi(first) : 0;
    if (table == "COIL inductances") {
      const std::vector<double> v = numbers_of(in);
      p.inductance[id] = v.empty() ? NAN : v[0];
    } else if (table == "COIL Forces") {
      std::string type, division;
      in >> type >> division;
      const std::vector<double> v = numbers_of(in);
      if (v.size() == 3) {
        for (int d = 0; d < 3; ++d) p.coil[id][d] += v[d];
        p.coilDivisions.insert(p.coilDivisions.end(), v.begin(), v.end());
      }
    } else if (table == "***  Sources") {
      p.sources[id] = numbers_of(in);
    } else if (table == "Power Sources") {
      p.supplies[id] = numbers_of(in);
    } else if (table == "Magnetic fluxes of flux loops") {
      p.fluxLoops[id] = numbers_of(in);
    } else if (table == "Current fluxes Through") {
      const std::vector<double> v = numbers_of(in);
      if (!v.empty()) p.currents[id] = v[0];
    } else if (table == "Joule heatin") {
      const std::vector<double> v = numbers_of(in);
      if (v.size() == 1) p.heat[first] = v[0];
    } else if (table == "Total magnetic energy") {
      p.energy[first] = numbers_of(in);
    }
  }
  return steps;
}

// The area (m2) of the flux surfaces whose mean flux density the table prints.
double surface_area(int property) { return property == 10 ? 4e-4 : property == 12 ? 1.6e-3 : 0.0; }

// Every printed step's tables add up: the rows of the energy, heat and J x B tables to
// their "Total" (to the printed digits); in a linear model energy, co-energy and BH/2
// alike; the flux surfaces' mean flux density is their flux over their area, and no flux
// leaves the closed surface 11 (to the rounding of the flux through the coils' face);
// the inductance table is the Flux column over the Amplitude column.
void check_sums(const Printed& p, bool linear) {
  const auto check_rows = [](const std::map<std::string, std::vector<double>>& rows,
                             const char* table) {
    if (rows.empty()) return;
    ASSERT_EQ(rows.count("Total"), 1u) << table;
    const size_t columns = rows.at("Total").size();
    double scale = 0.0;
    for (const auto& [label, row] : rows) {
      for (double v : row) scale = std::max(scale, std::fabs(v));
    }
    for (size_t c = 0; c < columns && c < 3; ++c) {
      double sum = 0.0;
      for (const auto& [label, row] : rows) {
        if (label != "Total") sum += row.at(c);
      }
      EXPECT_NEAR(sum, rows.at("Total")[c], 2e-4 * scale) << table << " column " << c;
    }
  };
  check_rows(p.energy, "energy");
  check_rows(p.jb, "J x B");
  if (!p.heat.empty()) {
    double sum = 0.0;
    for (const auto& [label, q] : p.heat) {
      if (label != "Total") sum += q;
    }
    EXPECT_NEAR(sum, p.heat.at("Total"), 2e-4 * std::fabs(p.heat.at("Total")));
  }
  if (linear) {
    for (const auto& [label, row] : p.energy) {
      ASSERT_EQ(row.size(), 3u);
      EXPECT_NEAR(row[0], row[2], 1e-4 * std::fabs(row[2]) + 1e-30) << "MAT " << label;
      EXPECT_NEAR(row[1], row[2], 1e-4 * std::fabs(row[2]) + 1e-30) << "MAT " << label;
    }
  }
  for (const auto& [property, row] : p.fluxLoops) {
    ASSERT_EQ(row.size(), 2u) << property;
    if (surface_area(property) > 0.0) {
      EXPECT_NEAR(row[1] * surface_area(property), row[0], 1e-5 * std::fabs(row[0]) + 1e-30)
          << "flux surface " << property;
    }
  }
  if (p.fluxLoops.count(10) && p.fluxLoops.count(11)) {
    EXPECT_NEAR(p.fluxLoops.at(11)[0], 0.0, 1e-6 * std::fabs(p.fluxLoops.at(10)[0]) + 1e-20);
  }
  for (const auto& [id, l] : p.inductance) {
    ASSERT_EQ(p.sources.count(id), 1u);
    const std::vector<double>& s = p.sources.at(id);
    if (std::isnan(l)) {
      EXPECT_LT(std::fabs(s[0]), 1e-12) << "no current";
    } else {
      ASSERT_EQ(s.size(), 3u);
      EXPECT_NEAR(l, s[2] / s[0], 2e-5 * std::fabs(l)) << "inductance of " << id;
    }
  }
}

// The own resistance of each kind's conductor (ohm per printed ampere squared): the
// coils' CONDUCTIVITY over their integrated conductors, the bar's SIGMA of the ELMCUR
// card over 20 x 20 mm and 240 mm, which prints the current through the bar outside a
// CIRCUIT and in one the series current, of which the load (1000 A at 1 A) makes 1000
// turns; the potential-driven bar has none.
double own_resistance(Kind kind, bool circuit) {
  if (kind == Kind::elmcur) return (circuit ? 1e6 : 1.0) * 0.24 / (copper * 4e-4);
  return resistance(kind);
}

bool integrated(Kind kind) { return is_coil(kind) && kind != Kind::line; }

struct ModelRun {
  int exitCode = -1;
  std::string stderrText;
  std::vector<Printed> steps;
};

ModelRun run_case(const Case& c, const ModelInput& input) {
  static const std::string mesh = model_mesh();
  RunDirectory dir;
  dir.Write("input", input.text());
  dir.Write("pre_geom", mesh);
  if (c.processes > 1) dir.PrepareSiblings(c.processes, {"input", "pre_geom"});
  const vxtest::RunResult result = vxtest::run_program(dir.Dir(), c.processes, {}, 200);
  return {result.exitCode, dir.Read("stderr"), printed_steps(dir.Read("output"))};
}

std::string case_name(const Case& c) {
  static const char* const analyses[] = {"static", "Newton", "AC", "transient"};
  std::string name = std::string(kind_name(c.kind)) + " " +
                     analyses[static_cast<int>(c.analysis)] + (c.circuit ? " in a CIRCUIT" : "") +
                     (c.steady ? " without a time function" : "");
  if (c.analysis == Analysis::transient) {
    name += " TIME_DIFF " + std::to_string(c.timeDiff);
    if (c.circuit) name += " THETA_NETWOEK " + std::to_string(c.thetaNetwork);
  }
  return name + " on " + std::to_string(c.processes) + " process(es)";
}

// The checks of the columns that tie the steps of one run together.
void check_run(const Case& c, const std::vector<Printed>& steps) {
  const bool linear = c.analysis != Analysis::newton;
  const double R = own_resistance(c.kind, c.circuit);
  const double w = 2 * pi * frequency, dt = 1.0 / frequency / 32;
  double coilForce = 0.0;
  for (const Printed& p : steps) {
    if (!p.coil.count(1)) continue;
    const std::array<double, 3>& F = p.coil.at(1);
    coilForce = std::max(coilForce, std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]));
  }
  for (const Printed& p : steps) {
    SCOPED_TRACE("step " + std::to_string(p.step));
    check_sums(p, linear);
    if (c.circuit && c.kind != Kind::line) {
      // The supply feeds its series through 0.5 ohm: Kirchhoff on the two tables.
      ASSERT_EQ(p.supplies.count(1), 1u);
      ASSERT_EQ(p.sources.at(1).size(), 3u);
      const double I = p.sources.at(1)[0], V = p.sources.at(1)[1];
      EXPECT_NEAR(p.supplies.at(1)[0], I, 1e-5 * std::fabs(I));
      EXPECT_NEAR(p.supplies.at(1)[1], V + supply_resistance * I,
                  1e-5 * (std::fabs(V) + std::fabs(p.supplies.at(1)[1])));
    }
    // The force on everything modelled is zero: the coil's force balances the bodies'
    // to the error of these 5 mm cells, 8 to 25 % of the coil's force and mostly the
    // coil's, whose conductors take the iron's field from the air's cells (the static
    // RECT: 19 %, then 6 % and 1.6 % on cells halved and halved again, the coil's force
    // 7.90, 8.88, 9.29 mN against the iron's 9.39, 9.42, 9.44 mN); a coil force without
    // the iron's field misses all of it.
    if (integrated(c.kind) && p.coil.count(1) && p.nodal.count("Total")) {
      double balance = 0.0;
      for (int d = 0; d < 3; ++d) {
        const double sum = p.coil.at(1)[d] + p.nodal.at("Total")[d];
        balance += sum * sum;
      }
      EXPECT_LT(std::sqrt(balance), 0.3 * coilForce) << "action and reaction";
    }
    // The ring is closed: as much current up its left arm as down its right one.
    if (p.currents.count(21) && p.currents.count(23) && c.kind != Kind::sufcur) {
      EXPECT_NEAR(p.currents.at(21), -p.currents.at(23), 1e-3 * std::fabs(p.currents.at(21)) + 1e-9);
    }
  }
  const bool flux = !steps.empty() && steps[0].sources.count(1) && steps[0].sources.at(1).size() == 3;
  if (!flux || c.kind == Kind::line || c.kind == Kind::magnet) return;
  std::vector<double> I, V, Psi;
  for (const Printed& p : steps) {
    I.push_back(p.sources.at(1)[0]);
    V.push_back(p.sources.at(1)[1]);
    Psi.push_back(p.sources.at(1)[2]);
  }
  if (c.analysis == Analysis::staticLinear || c.analysis == Analysis::newton) {
    ASSERT_EQ(steps.size(), 1u);
    EXPECT_NEAR(V[0], R * I[0], 1e-5 * std::fabs(V[0]) + 1e-9) << "V = R I";
    // The flux linkage of a lone source is the field's: Psi I = integral of B.H, twice
    // the BH/2 total (linear or not); for a coil within the error of its own field on
    // these cells (3 to 5 %), for a meshed conductor exactly.
    const double BH = 2 * steps[0].energy.at("Total")[2];
    EXPECT_NEAR(Psi[0] * I[0], BH, (is_coil(c.kind) ? 0.06 : 1e-4) * BH) << "Psi I = 2 W";
  } else if (c.analysis == Analysis::ac) {
    // Phases 0, 90 and 180: dPsi/dt at one phase is w Psi 90 degrees on. Outside a
    // CIRCUIT the current is the drive's at the phase, as the field is: cos of the phase.
    ASSERT_EQ(steps.size(), 3u);
    for (int k = 0; k < 3 && !c.circuit; ++k) {
      EXPECT_NEAR(I[k], I[0] * std::cos(k * pi / 2), 1e-9 * std::fabs(I[0]))
          << "current at phase " << 90 * k;
    }
    for (int k = 0; k < 2; ++k) {
      EXPECT_NEAR(V[k], R * I[k] + w * Psi[k + 1], 1e-4 * (std::fabs(V[k]) + std::fabs(w * Psi[k + 1])))
          << "Kirchhoff at phase " << 90 * k;
    }
  } else if (c.analysis == Analysis::transient) {
    // Outside a circuit TIME_DIFF 3: the central difference from the zero start, the
    // backward one of second order at the last step; TIME_DIFF 2: the backward difference
    // of the step. In a circuit the rate the loop was solved with, whatever TIME_DIFF:
    // THETA_NETWOEK r(n) + (1 - THETA_NETWOEK) r(n - 1) = (Psi(n) - Psi(n - 1)) / dt with
    // r = V - R I (at step 1 from the start's rate, which only the supply's voltage
    // above checks when THETA_NETWOEK is below 1).
    // The Flux column's six digits bound the differences.
    const size_t n = steps.size();
    double largest = 0.0;
    for (double psi : Psi) largest = std::max(largest, std::fabs(psi));
    const double digits = 4 * 5e-6 * largest / dt;
    const double tn = c.thetaNetwork;
    for (size_t k = 0; k < n; ++k) {
      const double before = k > 0 ? Psi[k - 1] : 0.0;
      const double step = (Psi[k] - before) / dt;
      if (c.circuit) {
        if (k == 0 && tn < 1.0) continue;
        const double earlier = k > 0 ? V[k - 1] - R * I[k - 1] : 0.0;
        EXPECT_NEAR(tn * (V[k] - R * I[k]) + (1 - tn) * earlier, step,
                    2e-4 * std::fabs(V[k]) + digits)
            << "Kirchhoff at step " << k + 1;
        continue;
      }
      const double rate = c.timeDiff == 2 ? step
                          : k + 1 < n     ? (Psi[k + 1] - before) / (2 * dt)
                                          : (3 * Psi[k] - 4 * Psi[k - 1] + Psi[k - 2]) / (2 * dt);
      EXPECT_NEAR(V[k], R * I[k] + rate, 2e-4 * std::fabs(V[k]) + digits)
          << "Kirchhoff at step " << k + 1;
    }
  }
  // The current surface across the bar carries the meshed conductor's current, though the
  // bar's material has no SIGMA: 1000 A per printed ampere of the load, except an ELMCUR
  // outside a CIRCUIT, which prints the current itself. (A magnetostatic run prints no
  // current surfaces.)
  const bool surfaces = c.analysis == Analysis::ac || c.analysis == Analysis::transient;
  if (surfaces && (c.kind == Kind::elmcur || c.kind == Kind::phicoil)) {
    const double turns = c.kind == Kind::elmcur && !c.circuit ? 1.0 : 1000.0;
    double peak = 0.0;
    for (double i : I) peak = std::max(peak, std::fabs(turns * i));
    for (size_t k = 0; k < steps.size(); ++k) {
      ASSERT_EQ(steps[k].currents.count(20), 1u) << "no current through the bar";
      EXPECT_NEAR(steps[k].currents.at(20), turns * I[k], 1e-4 * peak)
          << "current through the bar at step " << k + 1;
    }
  }
  // The bar of the meshed conductor has no SIGMA of its material: its Joule heat is the
  // ELMCUR's own, R I^2 at the current of the step.
  if (c.kind == Kind::elmcur && (c.analysis == Analysis::ac || c.analysis == Analysis::transient)) {
    double peak = 0.0;
    for (double i : I) peak = std::max(peak, R * i * i);
    for (size_t k = 0; k < steps.size(); ++k) {
      const auto row = steps[k].heat.find("4");
      ASSERT_NE(row, steps[k].heat.end()) << "no heat row of the bar at step " << k + 1;
      EXPECT_NEAR(row->second, R * I[k] * I[k], 1e-4 * peak) << "R I^2 at step " << k + 1;
    }
  }
}

// Every printed number of the run on several processes is the run's on 1, to the
// rounding of the ICCG solution beside each table's largest figure; the forces on the
// coils' divisions to their printed digits (a conductor point on an element face takes
// the field of one and the same element on every cut).
void check_same_tables(const std::vector<Printed>& one, const std::vector<Printed>& two) {
  ASSERT_EQ(one.size(), two.size());
  const auto same = [](const std::vector<double>& a, const std::vector<double>& b,
                       const std::string& table, double tolerance = 1e-4) {
    ASSERT_EQ(a.size(), b.size()) << table;
    double scale = 0.0;
    for (double v : a) scale = std::max(scale, std::fabs(v));
    for (size_t k = 0; k < a.size(); ++k) EXPECT_NEAR(a[k], b[k], tolerance * scale) << table;
  };
  const auto flat = [](const auto& rows) {
    std::vector<double> values;
    for (const auto& [label, row] : rows) {
      for (double v : row) values.push_back(v);
    }
    return values;
  };
  const auto flat_values = [](const auto& rows) {
    std::vector<double> values;
    for (const auto& [label, v] : rows) values.push_back(v);
    return values;
  };
  for (size_t s = 0; s < one.size(); ++s) {
    SCOPED_TRACE("step " + std::to_string(one[s].step));
    same(flat(one[s].sources), flat(two[s].sources), "Sources");
    same(flat(one[s].supplies), flat(two[s].supplies), "Power Sources");
    same(flat(one[s].fluxLoops), flat(two[s].fluxLoops), "flux loops");
    same(flat(one[s].energy), flat(two[s].energy), "energy");
    same(flat(one[s].nodal), flat(two[s].nodal), "nodal forces");
    same(flat(one[s].jb), flat(two[s].jb), "J x B");
    same(flat_values(one[s].heat), flat_values(two[s].heat), "heat");
    same(flat_values(one[s].currents), flat_values(two[s].currents), "current surfaces");
    same(one[s].coilDivisions, two[s].coilDivisions, "COIL Forces", 1e-5);
  }
}

// The table: one run per row, each a lone source of its kind. Cells that do not apply:
// - SUFCUR drives a conductor's current through the voltage across its cut, which a
//   static run has not: refused at input; a CIRCUIT refuses it (it makes no load
//   vector); its cut's gap elements refuse the nodal forces, so its rows print none.
// - A CIRCUIT refuses a MAGNET at input; a MAGNET has no current, flux or voltage.
// - A LINE has no integrated conductor: its flux linkage leaves its own field out (a
//   note says so), so neither Psi I = 2 W nor Kirchhoff nor COIL Forces apply, and in a
//   CIRCUIT or a transient run it has no column beyond the sums of the AC rows.
// - Action and reaction: only a coil in the box's middle balances the bodies; the bar's
//   current and the LINE cross the box's faces, whose condition takes the force, and
//   the magnet's force on itself on these cells is the nodal forces' error (0.38 N,
//   falling to 0.23 N and 0.13 N on cells halved and halved again).
// The coils' kinds share their circuit and time-stepping code: each kind runs in every
// analysis outside a CIRCUIT but RACE, whose transient run is RECT's, and RECT, LOOP and
// GCE stand for them in a CIRCUIT; the meshed conductors run in a CIRCUIT too. A RECT
// without a time function runs AC too: it carries the phasor 1, so cos of each phase.
//
// Runs the rows of the table and checks each; a row on several processes is compared
// with the same row on 1, which comes before it. The RECT's conductor points lie on
// element faces of the static run's mesh, whose METIS cuts on 2 and 4 processes put the
// elements on either side into different domains.
void check_table(const std::vector<Case>& table) {
  std::map<std::string, std::vector<Printed>> oneProcess;
  for (const Case& c : table) {
    SCOPED_TRACE(case_name(c));
    const ModelRun run = run_case(c, model_input(c));
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    ASSERT_FALSE(run.steps.empty());
    check_run(c, run.steps);
    for (const Printed& p : run.steps) {
      ASSERT_EQ(p.sources.count(1), 1u);
      // A meshed conductor prints its flux linkage and voltage in a CIRCUIT or not.
      if (c.kind == Kind::elmcur || c.kind == Kind::phicoil) {
        EXPECT_EQ(p.sources.at(1).size(), 3u);
      }
      // The fixed-current surface drives 1000 A round the ring, up through its cut and down
      // its left arm: in a transient run the current of the step's time, whatever TIME_DIFF.
      if (c.kind == Kind::sufcur &&
          (c.analysis == Analysis::ac || c.analysis == Analysis::transient)) {
        const double f = std::cos(2 * pi * frequency * p.time);
        EXPECT_NEAR(p.currents.at(21), -1000 * f, 1.0);
        EXPECT_NEAR(p.currents.at(23), 1000 * f, 1.0);
      }
    }
    // Magnets alone: the integral of B.H over all space is 0.
    if (c.kind == Kind::magnet && c.analysis == Analysis::staticLinear) {
      EXPECT_NEAR(run.steps[0].energy.at("Total")[2], 0.0,
                  1e-6 * std::fabs(run.steps[0].energy.at("5")[2]));
    }
    Case single = c;
    single.processes = 1;
    if (c.processes == 1) {
      oneProcess[case_name(c)] = run.steps;
    } else {
      ASSERT_EQ(oneProcess.count(case_name(single)), 1u);
      check_same_tables(oneProcess.at(case_name(single)), run.steps);
    }
  }
}

constexpr Analysis S = Analysis::staticLinear, N = Analysis::newton, A = Analysis::ac,
                   T = Analysis::transient;

TEST(OutputTableRun, StaticRuns) {
  check_table({{Kind::rect, S}, {Kind::race, S}, {Kind::loop, S}, {Kind::arc, S},
               {Kind::gce, S}, {Kind::line, S}, {Kind::elmcur, S}, {Kind::phicoil, S},
               {Kind::magnet, S}, {Kind::magnet, S, false, 2}, {Kind::rect, S, false, 2},
               {Kind::rect, S, false, 4}});
}

TEST(OutputTableRun, NewtonRuns) {
  check_table({{Kind::rect, N}, {Kind::elmcur, N, true}, {Kind::magnet, N}});
}

TEST(OutputTableRun, AcRuns) {
  check_table({{Kind::rect, A}, {Kind::race, A}, {Kind::loop, A}, {Kind::arc, A},
               {Kind::gce, A}, {Kind::line, A}, {Kind::elmcur, A}, {Kind::phicoil, A},
               {Kind::sufcur, A}, {Kind::magnet, A}, {Kind::rect, A, true},
               {Kind::loop, A, true}, {Kind::gce, A, true}, {Kind::elmcur, A, true},
               {Kind::phicoil, A, true}, {Kind::rect, A, true, 2}, {Kind::rect, A, false, 1, true}});
}

TEST(OutputTableRun, TransientRuns) {
  check_table({{Kind::rect, T}, {Kind::loop, T}, {Kind::arc, T},
               {Kind::gce, T}, {Kind::elmcur, T}, {Kind::phicoil, T}, {Kind::sufcur, T},
               {Kind::magnet, T}, {Kind::rect, T, true}, {Kind::loop, T, true},
               {Kind::elmcur, T, false, 2}, {Kind::sufcur, T, false, 1, false, 2}});
}

// The meshed conductors on a voltage-driven supply, which have no lumped inductance to
// share the start's voltage by: THETA_NETWOEK 1 and 1/2, TIME_DIFF 2 and 3, 1 and 2
// processes.
TEST(OutputTableRun, TransientCircuitRuns) {
  check_table({{Kind::elmcur, T, true}, {Kind::elmcur, T, true, 1, false, 3, 0.5},
               {Kind::elmcur, T, true, 2, false, 3, 0.5}, {Kind::phicoil, T, true, 1, false, 2}});
}

// Several sources in series and two loops of a transient CIRCUIT: the RECT coil and the
// bar's ELMCUR in series on supply 1 (cos(w t) V through 0.5 ohm), the LOOP coil, which
// links the RECT's flux, on supply 2 (0 V through 0.5 ohm); THETA_NETWOEK 1/2, TIME_DIFF
// 2. Kirchhoff holds on the printed tables around both loops at every step, each series'
// Voltage is R I plus the rate its loop was solved with, and the rates are those of the
// field: the share of the start that each series takes (a meshed conductor has no
// lumped inductance) leaves no alternation in them, so they follow the central
// difference of their Flux column.
TEST(OutputTableRun, TransientCircuitOfSeveralSourcesAndLoops) {
  const Case c{Kind::rect, Analysis::transient, true};
  ModelInput input = model_input(c);
  input.steps = 6;
  input.timeDiff = 2;
  input.thetaNetwork = 0.5;
  // The LOOP block comes first: a CONDUCTIVITY card holds for the coil elements after it,
  // those of later COIL blocks too.
  input.sources = source_cards(Kind::loop, 3, 0) + source_cards(Kind::rect, 1, 0) +
                  source_cards(Kind::elmcur, 2, 0) +
                  "CIRCUIT\n3 2 0 2 1 0\n1 2 3\n0.5 0 0.5\n1 0\n1 0\n0 1\n"
                  "1 1 1 0.0\n2 1 2 0.0\nEND\n";
  input.functions = "2\n1 2\n1 " + std::to_string(1.0 / frequency) + " 0\n2 2\n0 " +
                    std::to_string(1.0 / frequency) + " 0\n";
  const ModelRun run = run_case(c, input);
  ASSERT_EQ(run.exitCode, 0) << run.stderrText;
  ASSERT_EQ(run.steps.size(), 6u);
  const double dt = 1.0 / frequency / 32;
  const double R[4] = {0.0, own_resistance(Kind::rect, true), own_resistance(Kind::elmcur, true),
                       own_resistance(Kind::loop, true)};
  const double external[4] = {0.0, 0.5, 0.0, 0.5};
  // Per series the rate r = V - R I and the Flux column.
  std::map<int, std::vector<double>> r, psi;
  for (const Printed& p : run.steps) {
    SCOPED_TRACE("step " + std::to_string(p.step));
    ASSERT_EQ(p.supplies.size(), 2u);
    for (int s = 1; s <= 3; ++s) {
      ASSERT_EQ(p.sources.count(s), 1u);
      ASSERT_EQ(p.sources.at(s).size(), 3u);
      r[s].push_back(p.sources.at(s)[1] - R[s] * p.sources.at(s)[0]);
      psi[s].push_back(p.sources.at(s)[2]);
    }
    const auto I = [&](int s) { return p.sources.at(s)[0]; };
    const auto V = [&](int s) { return p.sources.at(s)[1]; };
    EXPECT_NEAR(I(1), p.supplies.at(1)[0], 1e-6 * std::fabs(I(1)));
    EXPECT_NEAR(I(2), p.supplies.at(1)[0], 1e-6 * std::fabs(I(2)));
    EXPECT_NEAR(I(3), p.supplies.at(2)[0], 1e-6 * std::fabs(I(3)) + 1e-12);
    EXPECT_NEAR(p.supplies.at(1)[1], std::cos(2 * pi * frequency * p.time), 1e-6);
    EXPECT_EQ(p.supplies.at(2)[1], 0.0);
    const double loop1 = V(1) + V(2) + external[1] * I(1);
    EXPECT_NEAR(loop1, p.supplies.at(1)[1], 1e-5 * (std::fabs(V(1)) + std::fabs(V(2)) + 1e-3))
        << "Kirchhoff around loop 1";
    EXPECT_NEAR(V(3) + external[3] * I(3), 0.0, 1e-5 * std::fabs(V(3)) + 1e-9)
        << "Kirchhoff around loop 2";
  }
  for (int s = 1; s <= 3; ++s) {
    SCOPED_TRACE("series " + std::to_string(s));
    double largest = 0.0;
    for (double v : r[s]) largest = std::max(largest, std::fabs(v));
    for (size_t k = 1; k < r[s].size(); ++k) {
      EXPECT_NEAR(0.5 * (r[s][k] + r[s][k - 1]), (psi[s][k] - psi[s][k - 1]) / dt,
                  1e-4 * largest)
          << "the loop's rate at step " << k + 1;
    }
    for (size_t k = 1; k + 1 < r[s].size(); ++k) {
      EXPECT_NEAR(r[s][k], (psi[s][k + 1] - psi[s][k - 1]) / (2 * dt), 0.05 * largest)
          << "the field's rate at step " << k + 1;
    }
  }
}

// An AC run is the transient run settled: a RECT coil's current cos(w t) switched on at
// t = 0 drives the ring, whose eddy currents die out within a period (their time
// constant is some 0.1 ms); one period on, at the phases 0 and 90 degrees, the printed
// columns are the AC run's at those phases, to the error of THETA 0.5 at 32 steps a
// period (below 3 %: the ring's current at phase 90 degrees is 1.1 % off, its heat twice
// that).
TEST(OutputTableRun, AnAcRunIsTheTransientRunSettled) {
  const Case ac{Kind::rect, Analysis::ac};
  const ModelRun phasor = run_case(ac, model_input(ac));
  ASSERT_EQ(phasor.exitCode, 0) << phasor.stderrText;
  ASSERT_EQ(phasor.steps.size(), 3u);
  const Case transient{Kind::rect, Analysis::transient};
  ModelInput input = model_input(transient);
  input.steps = 40;
  input.firstPrinted = 32;
  input.interval = 8;
  input.theta = 0.5;
  const ModelRun settled = run_case(transient, input);
  ASSERT_EQ(settled.exitCode, 0) << settled.stderrText;
  ASSERT_EQ(settled.steps.size(), 2u);
  const auto amplitude = [&](const auto& value) {
    return std::max(std::fabs(value(phasor.steps[0])), std::fabs(value(phasor.steps[1])));
  };
  const std::vector<std::pair<std::string, std::function<double(const Printed&)>>> columns = {
      {"Flux", [](const Printed& p) { return p.sources.at(1)[2]; }},
      {"Voltage", [](const Printed& p) { return p.sources.at(1)[1]; }},
      {"ring current", [](const Printed& p) { return p.currents.at(21); }},
      {"Joule heat", [](const Printed& p) { return p.heat.at("Total"); }},
      {"energy", [](const Printed& p) { return p.energy.at("Total")[2]; }},
      {"force on the ring", [](const Printed& p) { return p.nodal.at("MAT3")[2]; }},
  };
  for (int k = 0; k < 2; ++k) {
    SCOPED_TRACE("phase " + std::to_string(90 * k));
    for (const auto& [name, value] : columns) {
      EXPECT_NEAR(value(settled.steps[k]), value(phasor.steps[k]), 0.03 * amplitude(value)) << name;
    }
  }
}

}  // namespace
