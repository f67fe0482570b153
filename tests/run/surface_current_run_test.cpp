#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "box_meshes.h"
#include "post_blocks.h"
#include "support/TestSupport.h"

// The executable with a fixed-current surface: the current of a closed conductor driven
// through the voltage across a cut of it.
namespace {

using vxtest::run_program;
using vxtest::RunDirectory;

// A rectangular ring of conductor (material 1) in the x-z plane in air (material 2):
// arms 0.01 <= |x| <= 0.02 along z for |z| <= 0.11, joined by bars 0.10 <= |z| <= 0.11,
// 0.01 m thick (|y| <= 0.005). The cut (gap facets of face material 5, normal +z) lies
// in node layer cutLayer (z = -0.14 + 0.01 cutLayer; z = 0 by default) from the hole's
// middle (x = 0) through the right arm to the box's side, or over the right arm's
// cross-section alone without throughAir; face material 6 covers the cross-section of
// the left arm in z = 0, face material 7 that of the right arm in z = 0.05 (normals
// +z), and with barSection face material 8 that of the top bar in x = 0 (normal +x).
// The arms' middles are long enough from the corners for the current to flow along z.
std::string ring_mesh(int cutLayer = 14, bool throughAir = true, bool barSection = false) {
  const std::vector<double> x = vxtest::axis({-0.04, -0.02, -0.01, 0.01, 0.02, 0.04},
                                             {2, 2, 4, 2, 2});
  const std::vector<double> y = vxtest::axis({-0.025, -0.005, 0.005, 0.025}, {2, 2, 2});
  const std::vector<double> z = vxtest::axis({-0.14, 0.14}, {28});
  std::string mesh = vxtest::box_mesh(x, y, z, [](double px, double py, double pz) {
    const bool arm = std::fabs(px) > 0.01 && std::fabs(px) < 0.02 && std::fabs(pz) < 0.11;
    const bool bar = std::fabs(px) < 0.02 && std::fabs(pz) > 0.10 && std::fabs(pz) < 0.11;
    return std::fabs(py) < 0.005 && (arm || bar) ? 1 : 2;
  });
  const int nx = static_cast<int>(x.size()) - 1, ny = static_cast<int>(y.size()) - 1;
  const auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  std::ostringstream facets;
  int element = 900000;
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double cx = (x[i] + x[i + 1]) / 2, cy = (y[j] + y[j + 1]) / 2;
      const bool conductor = std::fabs(cy) < 0.005 && std::fabs(cx) > 0.01 && std::fabs(cx) < 0.02;
      const bool cut = cx > 0.0 && (throughAir || conductor);
      // The cut's layer, z = 0 (node layer 14) and z = 0.05 (layer 19).
      for (const auto& [k, material] : {std::pair{cutLayer, cut ? 5 : 0},
                                        std::pair{14, conductor && cx < 0.0 ? 6 : 0},
                                        std::pair{19, conductor && cx > 0.0 ? 7 : 0}}) {
        if (material == 0) continue;
        facets << ++element << " 204 " << material << ' ' << id(i, j, k) << ' ' << id(i + 1, j, k)
               << ' ' << id(i + 1, j + 1, k) << ' ' << id(i, j + 1, k) << '\n';
      }
    }
  }
  // The top bar (0.10 <= z <= 0.11, cell layer 24) in the plane x = 0 (node column 6).
  for (int j = 0; j < ny && barSection; ++j) {
    if (std::fabs((y[j] + y[j + 1]) / 2) > 0.005) continue;
    facets << ++element << " 204 8 " << id(6, j, 24) << ' ' << id(6, j + 1, 24) << ' '
           << id(6, j + 1, 25) << ' ' << id(6, j, 25) << '\n';
  }
  mesh.insert(mesh.rfind("      -1\n"), facets.str());
  return mesh;
}

// The input of the ring: an AC run at 50 Hz whose current phasor is 1 A at phase 0 (its
// samples at 0 and 90 degrees), or a transient run of three steps of 1 ms with a
// current of 1 A from t = 0 (TIME_DIFF 2: each step's derivative over the step before
// it); the current fluxes through surfaces 7 and 6 printed, with allSections through 8
// too. The mesh card says how the ring is divided; with fields the flux density of every
// element goes to "magnetic" with nine digits (WIDE 1); with heat the output prints the
// Joule-heat table.
std::string ring_input(bool ac, const std::string& meshCard = "2 0 1 0 0 0 0 0 0",
                       bool fields = false, bool allSections = false, bool heat = false) {
  std::ostringstream in;
  in << "* A conducting ring driven by a fixed-current surface\n"
        "r9.0 0\n1 1\n1 1 0\n"
     << (ac ? "0 0 1 0 0 0 0 0\n" : "0 0 0 1 0 0 0 0\n")
     << "0 0 0 0 0\n0 0 0 0 0 0\n1 1 0 0 0 0 1\n"
        "1.0e-12 1.2 1.5 100000 2 0 0 0\n"
        "1.0e-3 1.0 20 0 0 0 0 0\n2 3 0\n0 0 0 0\n"
     << (ac ? "50 0 0 0\n0 90 90\n" : "3 0.0 1.0e-3 1 0 0 0 0\n1 3 1 2 0 1\n")
     << meshCard << "\n"
     << (fields ? "2 1 1 0 0 1 0 0 0\n1 0 1 0 0 0 0 0 0 0 0 0\n"
                : "2 1 1 0 0 0 0 0 0\n0 0 0 0 0 0 0 0 0 0 0 0\n")
     << (heat ? "0 0 0 0 0 0\n0 1 0 1\n0 0 0 0\n" : "0 0 0 0 0 0\n0 0 0 1\n0 0 0 0\n")
     << (allSections ? "* NO_SURFACES *\n3\n* MAT_ID_NOS *\n7 6 8\n"
                     : "* NO_SURFACES *\n2\n* MAT_ID_NOS *\n7 6\n")
     << "0 0.0 0\nCOORDINATE 0\n0\n1.0e-6\n0\n0\n0\n0 0 0 0 0.0 0 0\n"
        "2 0 1\n1 0 0 1.0e6 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n"
     << (ac ? "5 2 0.0 1.0 0.0\n" : "5 2 0.0 1.0 0.0 0.0\n")
     << "SOURCE\nSUFCUR 1 1 5 0 0\nEND\n1\n"
     << (ac ? "1 2\n1.0 0.02 0\n" : "1 0\n1.0 0 0 0 0 0 0\n0 0\n");
  return in.str();
}

// The current and the voltage of the SUFCUR in every "Sources" table of an "output" (the
// table's first source).
std::vector<std::pair<double, double>> sufcur_table(const std::string& output) {
  std::vector<std::pair<double, double>> rows;
  size_t at = 0;
  while ((at = output.find("***  Sources", at)) != std::string::npos) {
    std::istringstream lines(output.substr(at));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    std::getline(lines, line);
    int id = 0;
    double current = 0.0, voltage = 0.0;
    EXPECT_EQ(std::sscanf(line.c_str(), " %d %lf %lf", &id, &current, &voltage), 3) << line;
    rows.emplace_back(current, voltage);
    ++at;
  }
  return rows;
}

// The current up the right arm beyond the cut (surface 7) is the prescribed 1 A, and so
// is the current down the left arm (surface 6, -1 A along +z): in the AC run at phase 0
// (at 90 degrees the real current is 0), in every step of the transient run. The tables
// print six digits, the bound of the comparison.
TEST(SurfaceCurrentRun, TheCurrentThroughTheConductorIsThePrescribedOne) {
  for (const bool ac : {true, false}) {
    SCOPED_TRACE(ac ? "AC" : "transient");
    RunDirectory dir;
    dir.Write("input", ring_input(ac));
    dir.Write("pre_geom", ring_mesh());
    const auto result = run_program(dir.Dir(), 1, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const auto tables = vxtest::current_flux_tables(dir.Read("output"));
    ASSERT_EQ(tables.size(), ac ? 2u : 3u) << dir.Read("output");
    for (size_t k = 0; k < tables.size(); ++k) {
      SCOPED_TRACE(k);
      ASSERT_EQ(tables[k].size(), 2u);
      const double expected = ac && k == 1 ? 0.0 : 1.0;
      EXPECT_NEAR(tables[k][0], expected, 5e-6);
      EXPECT_NEAR(tables[k][1], -expected, 5e-6);
    }
  }
}

using Centre = std::array<long, 3>;
using ElementValues = std::map<Centre, std::vector<double>>;

// The element blocks (EVAL) of a "magnetic" result, one per step, keyed by the centre of
// each element (in micrometres) from the GRID and CONC blocks of its "post_geom": a
// domain's element ids are shifted past those of the domains before it.
std::vector<ElementValues> element_blocks_by_centre(const std::string& result,
                                                    const std::string& geometry) {
  std::map<int, std::array<double, 3>> grid;
  std::map<int, Centre> centres;
  std::istringstream geo(geometry);
  std::string line;
  std::getline(geo, line);  // GRID
  while (std::getline(geo, line) && line.compare(0, 4, "CONC") != 0) {
    std::istringstream fields(line);
    int id = 0;
    std::array<double, 3> x{};
    if (fields >> id >> x[0] >> x[1] >> x[2]) grid[id] = x;
  }
  // The connectivity runs on over lines of eight: id, type (nodes in its last two
  // digits), material, nodes; -1 ends it.
  int id = 0, type = 0, material = 0;
  while (geo >> id && id != -1 && geo >> type >> material) {
    const int nodes = type % 100;
    std::array<double, 3> sum{};
    for (int k = 0; k < nodes; ++k) {
      int node = 0;
      geo >> node;
      for (int m = 0; m < 3; ++m) sum[m] += grid.at(node)[m] / nodes;
    }
    centres[id] = {std::lround(sum[0] * 1e6), std::lround(sum[1] * 1e6),
                   std::lround(sum[2] * 1e6)};
  }
  std::vector<ElementValues> blocks;
  for (const auto& block : vxtest::element_blocks(result)) {
    blocks.emplace_back();
    for (const auto& [element, values] : block) {
      EXPECT_EQ(values.size(), 4u) << "element " << element;
      EXPECT_EQ(blocks.back().emplace(centres.at(element), values).second, true)
          << "element " << element;
    }
  }
  return blocks;
}

// The element blocks of the "magnetic" results of every process of a run, one map per
// step; every process holds elements.
std::vector<ElementValues> merged_fields(const RunDirectory& dir, int processes) {
  std::vector<ElementValues> merged;
  for (int p = 0; p < processes; ++p) {
    const auto blocks = element_blocks_by_centre(dir.Read("magnetic", p), dir.Read("post_geom", p));
    if (p == 0) merged.resize(blocks.size());
    EXPECT_EQ(blocks.size(), merged.size()) << "process " << p;
    EXPECT_FALSE(blocks.empty() || blocks[0].empty()) << "process " << p;
    for (size_t k = 0; k < blocks.size() && k < merged.size(); ++k) {
      merged[k].insert(blocks[k].begin(), blocks[k].end());
    }
  }
  return merged;
}

// Every element's flux density (the three components and |B|) in every step of fields
// is the reference's to share of the reference's largest |B| of the step.
void expect_same_fields(const std::vector<ElementValues>& reference,
                        const std::vector<ElementValues>& fields, double share) {
  ASSERT_EQ(fields.size(), reference.size());
  for (size_t k = 0; k < reference.size(); ++k) {
    SCOPED_TRACE(k);
    ASSERT_EQ(fields[k].size(), reference[k].size());
    double largest = 0.0;
    for (const auto& [centre, B] : reference[k]) largest = std::max(largest, B.at(3));
    for (const auto& [centre, B] : reference[k]) {
      const auto other = fields[k].find(centre);
      ASSERT_NE(other, fields[k].end());
      for (int m = 0; m < 4; ++m) {
        ASSERT_NEAR(other->second.at(m), B.at(m), share * largest)
            << "element at (" << centre[0] << ", " << centre[1] << ", " << centre[2]
            << ") um, column " << m;
      }
    }
  }
}

// The ring divided among 2 and 4 processes by METIS and by blocks whose boundary runs
// along the cut's plane z = 0: the solids around the cut stay in one domain, which
// alone carries the voltage across it, so the run drives the same 1 A through both arms
// and every element's flux density is the one-process run's to 1e-8 of the largest, in
// the AC and the transient run; every domain holds elements.
TEST(SurfaceCurrentRun, SeveralProcessesGiveTheOneProcessFields) {
  for (const bool ac : {true, false}) {
    SCOPED_TRACE(ac ? "AC" : "transient");
    RunDirectory one;
    one.Write("input", ring_input(ac, "2 0 1 0 0 0 0 0 0", true));
    one.Write("pre_geom", ring_mesh());
    const auto single = run_program(one.Dir(), 1, {}, 120);
    ASSERT_EQ(single.exitCode, 0) << single.err << one.Read("stderr");
    const auto reference = element_blocks_by_centre(one.Read("magnetic"), one.Read("post_geom"));
    ASSERT_EQ(reference.size(), ac ? 2u : 3u);
    const std::pair<int, const char*> divisions[] = {{2, "2 0 2 0 1 0 0 0 0"},
                                                     {4, "2 0 4 0 1 0 0 0 0"},
                                                     {2, "2 0 2 0 2 0 1 1 2"},
                                                     {4, "2 0 4 0 2 0 2 1 2"}};
    for (const auto& [processes, meshCard] : divisions) {
      SCOPED_TRACE(meshCard);
      RunDirectory dir;
      dir.Write("input", ring_input(ac, meshCard, true));
      dir.Write("pre_geom", ring_mesh());
      dir.PrepareSiblings(processes, {"input", "pre_geom"});
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
      const auto tables = vxtest::current_flux_tables(dir.Read("output"));
      ASSERT_EQ(tables.size(), reference.size()) << dir.Read("output");
      // The "Sources" table: the prescribed current through the cut, and the voltage
      // across it of the one-process run, which the domain holding V alone knows.
      const auto rows = sufcur_table(dir.Read("output"));
      const auto singleRows = sufcur_table(one.Read("output"));
      ASSERT_EQ(rows.size(), reference.size());
      ASSERT_EQ(singleRows.size(), reference.size());
      for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_NEAR(rows[k].first, ac && k == 1 ? 0.0 : 1.0, 1e-6) << "step " << k;
        EXPECT_NEAR(singleRows[k].first, ac && k == 1 ? 0.0 : 1.0, 1e-6) << "step " << k;
        EXPECT_NE(singleRows[k].second, 0.0) << "step " << k;
        EXPECT_NEAR(rows[k].second, singleRows[k].second, 1e-5 * std::fabs(singleRows[k].second))
            << "step " << k;
      }
      for (size_t k = 0; k < tables.size(); ++k) {
        ASSERT_EQ(tables[k].size(), 2u);
        const double expected = ac && k == 1 ? 0.0 : 1.0;
        EXPECT_NEAR(tables[k][0], expected, 5e-6) << "step " << k;
        EXPECT_NEAR(tables[k][1], -expected, 5e-6) << "step " << k;
      }
      expect_same_fields(reference, merged_fields(dir, processes), 1e-8);
    }
  }
}

// The "Total" of every Joule-heat table of an "output" (W).
std::vector<double> joule_heat_totals(const std::string& output) {
  std::vector<double> totals;
  size_t at = 0;
  while ((at = output.find("Total Joule heatin loss", at)) != std::string::npos) {
    const size_t total = output.find("Total ", at + 10);
    double q = 0.0;
    EXPECT_EQ(std::sscanf(output.c_str() + total, "Total %lf", &q), 1);
    totals.push_back(q);
    at = total;
  }
  return totals;
}

// A cut carries the jump of the conductor's electric potential and nothing else: the
// vector potential is continuous across it, so the field does not depend on where the
// cut lies. The ring with its cut in z = 0 through the air to the box's side (the
// reference), and in z = -0.06, where B crosses the cut, through the air or over the
// arm's cross-section alone (it ends on the conductor's surface), on 1 and 2 processes:
// every element's flux density is the reference's to 1e-6 of the largest, at phase 0 and 90
// and in every transient step; the card's 1 A flows through the cross-sections of both
// arms and of the top bar (8: along -x); the voltage across the cut is the reference's,
// and at phase 0 the Joule heat over I^2, R I of the ring at this frequency (the heat
// table prints five digits).
TEST(SurfaceCurrentRun, TheFieldDoesNotDependOnWhereTheCutLies) {
  struct Cut {
    int layer;
    bool throughAir;
    int processes;
  };
  const Cut cuts[] = {{14, true, 1}, {8, true, 1}, {8, false, 1}, {14, true, 2}, {8, false, 2}};
  for (const bool ac : {true, false}) {
    SCOPED_TRACE(ac ? "AC" : "transient");
    std::vector<ElementValues> reference;
    std::vector<std::pair<double, double>> referenceRows;
    for (const Cut& cut : cuts) {
      SCOPED_TRACE("cut in node layer " + std::to_string(cut.layer) +
                   (cut.throughAir ? " through the air, " : " on the arm, ") +
                   std::to_string(cut.processes) + " processes");
      RunDirectory dir;
      // The reference prints the Joule heat.
      const bool first = reference.empty();
      dir.Write("input", ring_input(ac, cut.processes == 1 ? "2 0 1 0 0 0 0 0 0"
                                                           : "2 0 2 0 1 0 0 0 0",
                                    true, true, first));
      dir.Write("pre_geom", ring_mesh(cut.layer, cut.throughAir, true));
      dir.PrepareSiblings(cut.processes, {"input", "pre_geom"});
      const auto result = run_program(dir.Dir(), cut.processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
      const std::string output = dir.Read("output");
      const auto tables = vxtest::current_flux_tables(output);
      const auto rows = sufcur_table(output);
      ASSERT_EQ(tables.size(), ac ? 2u : 3u) << output;
      ASSERT_EQ(rows.size(), tables.size());
      for (size_t k = 0; k < tables.size(); ++k) {
        const double expected = ac && k == 1 ? 0.0 : 1.0;
        ASSERT_EQ(tables[k].size(), 3u);
        EXPECT_NEAR(tables[k][0], expected, 5e-6) << "step " << k;
        EXPECT_NEAR(tables[k][1], -expected, 5e-6) << "step " << k;
        EXPECT_NEAR(tables[k][2], -expected, 5e-6) << "step " << k;
        EXPECT_NEAR(rows[k].first, expected, 1e-6) << "step " << k;
      }
      const std::vector<ElementValues> fields = merged_fields(dir, cut.processes);
      ASSERT_EQ(fields.size(), tables.size());
      if (first) {
        reference = fields;
        referenceRows = rows;
        if (ac) {
          const auto heat = joule_heat_totals(output);
          ASSERT_EQ(heat.size(), 2u) << output;
          EXPECT_NEAR(rows[0].second, heat[0], 1e-4 * heat[0]);
        }
        continue;
      }
      for (size_t k = 0; k < rows.size(); ++k) {
        EXPECT_NEAR(rows[k].second, referenceRows[k].second,
                    1e-5 * std::fabs(referenceRows[0].second))
            << "step " << k;
      }
      expect_same_fields(reference, fields, 1e-6);
    }
  }
}

}  // namespace

namespace {

// A conducting bar (material 1, |x|, |y| < 0.01, along z from 0 to 0.04) in air to
// |x|, |y| = 0.04, Bn = 0 on the six faces of the box, cut at z = 0.02 by gap facets
// (face material 6) over the bar's cross-section alone: the cut ends on the bar's
// surface, with the air joining its two sides around its rim. The bar is `cells` x
// `cells` cells across and four long; the current file holds every element's J.
struct Bar {
  std::vector<double> x, z;
  std::string mesh;
};

Bar bar_mesh(int cells) {
  Bar bar;
  bar.x = vxtest::axis({-0.04, -0.01, 0.01, 0.04}, {2, cells, 2});
  bar.z = vxtest::axis({0.0, 0.04}, {4});
  bar.mesh = vxtest::box_mesh(bar.x, bar.x, bar.z, [](double px, double py, double) {
    return std::fabs(px) < 0.01 && std::fabs(py) < 0.01 ? 1 : 2;
  });
  const int n = static_cast<int>(bar.x.size()) - 1;
  const auto id = [&](int i, int j) { return 1 + i + (n + 1) * (j + (n + 1) * 2); };
  std::ostringstream facets;
  int element = 900000;
  for (int j = 2; j < 2 + cells; ++j) {
    for (int i = 2; i < 2 + cells; ++i) {
      facets << ++element << " 204 6 " << id(i, j) << ' ' << id(i + 1, j) << ' '
             << id(i + 1, j + 1) << ' ' << id(i, j + 1) << '\n';
    }
  }
  bar.mesh.insert(bar.mesh.rfind("      -1\n"), facets.str());
  return bar;
}

// The AC run at `hertz` of the bar with a current phasor of 100 A at phase 0 (the
// card's CURRENT 1 scaled by the time function), sampled at 0 and 90 degrees.
std::string bar_input(double hertz) {
  std::ostringstream in;
  in << "* a bar driven by a fixed-current cut\n"
        "r9.0 0\n1 1\n1 1 0\n0 0 1 0 0 0 0 0\n2 0 0 0 0\n0 0 0 0 0 0\n1 1 0 0 0 0 1\n"
        "1e-12 1.0 1.5 100000 2 0 0 0\n1.0e-3 1.0 20 0 0 0 0 0\n2 3 0\n0 0 0 0\n"
     << hertz
     << " 0 0 0\n0 90 90\n2 0 1 0 0 0 0 0 0\n2 1 1 0 0 2 0 0 0\n1 1 1 0 0 0 0 0 0 0 0 0\n"
        "0 0 1 0 0 0\n0 0 0 0\n0 0 0 0\n0 0.0 0\nCOORDINATE 0\n0\n1.0e-6\n6\n"
        "1 0 0 -0.04\n1 0 0 0.04\n0 1 0 -0.04\n0 1 0 0.04\n0 0 1 0\n0 0 1 0.04\n0\n0\n"
        "0 0 0 0 0.0 0 0\n2 0 1\n1 0 0 1.0e6 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n"
        "6 2 0.0 1.0 0.0\nSOURCE\nSUFCUR 1 1 6 1.0 0\nEND\n1\n1 2\n100.0 1.0 0\n";
  return in.str();
}

// The current (A) along z through every layer of the bar's cells, per step of the
// current file: the sum of Jz times the cell's cross-section over the layer's cells.
std::vector<std::vector<double>> layer_currents(const Bar& bar, const std::string& result) {
  const int n = static_cast<int>(bar.x.size()) - 1;
  const int layers = static_cast<int>(bar.z.size()) - 1;
  std::vector<std::vector<double>> steps;
  for (const auto& block : vxtest::element_blocks(result)) {
    std::vector<double> currents(static_cast<size_t>(layers), 0.0);
    for (int k = 0; k < layers; ++k) {
      for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
          const double cx = (bar.x[i] + bar.x[i + 1]) / 2, cy = (bar.x[j] + bar.x[j + 1]) / 2;
          if (std::fabs(cx) > 0.01 || std::fabs(cy) > 0.01) continue;
          const auto values = block.find(1 + i + n * (j + n * k));
          EXPECT_NE(values, block.end());
          if (values == block.end()) continue;
          currents[static_cast<size_t>(k)] += values->second.at(2) * (bar.x[i + 1] - bar.x[i]) *
                                              (bar.x[j + 1] - bar.x[j]);
        }
      }
    }
    steps.push_back(currents);
  }
  return steps;
}

// The cut ends on the bar's surface. Through every layer of the bar flows the card's
// 100 A at phase 0 and none at 90 degrees, on a coarse and a finer cross-section and
// at two frequencies (the skin depth is many bar widths, so J is uniform to the
// current file's nine digits).
TEST(SurfaceCurrentRun, ACutEndingOnTheConductorDrivesThePrescribedCurrentOnAnyMesh) {
  for (const int cells : {2, 4}) {
    for (const double hertz : {1.0, 4.0}) {
      SCOPED_TRACE(std::to_string(cells) + " cells across, " + std::to_string(hertz) + " Hz");
      const Bar bar = bar_mesh(cells);
      RunDirectory dir;
      dir.Write("input", bar_input(hertz));
      dir.Write("pre_geom", bar.mesh);
      const auto result = run_program(dir.Dir(), 1, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
      const auto steps = layer_currents(bar, dir.Read("current"));
      ASSERT_EQ(steps.size(), 2u);
      for (size_t s = 0; s < steps.size(); ++s) {
        for (const double current : steps[s]) {
          EXPECT_NEAR(current, s == 0 ? 100.0 : 0.0, 1e-4) << "phase " << 90 * s;
        }
      }
    }
  }
}

// The "Sources" table of the bar at 1 Hz prints the card's current (100 A at phase 0,
// none at 90 degrees) and the voltage across the cut, which drives the current through
// the whole bar: with J uniform its part in phase with the current is R I, R = L/(sigma A)
// of the bar's 40 mm length and 4 cm2 cross-section, 0.01 V; at 90 degrees only the
// inductive part of the voltage is left, below 1 % of R I at 1 Hz. The table prints six
// digits, and J is uniform to far better: the bound of the comparison is 1e-4 of R I.
TEST(SurfaceCurrentRun, TheSourcesTablePrintsTheCurrentThroughTheCutAndTheVoltageAcrossIt) {
  const Bar bar = bar_mesh(2);
  RunDirectory dir;
  dir.Write("input", bar_input(1.0));
  dir.Write("pre_geom", bar.mesh);
  const auto result = run_program(dir.Dir(), 1, {}, 120);
  ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  const auto rows = sufcur_table(dir.Read("output"));
  ASSERT_EQ(rows.size(), 2u) << dir.Read("output");
  const double resistance = 0.04 / (1.0e6 * 4.0e-4);
  EXPECT_NEAR(rows[0].first, 100.0, 1e-6 * 100.0);
  EXPECT_NEAR(rows[0].second, 100.0 * resistance, 1e-4 * 100.0 * resistance);
  EXPECT_NEAR(rows[1].first, 0.0, 1e-6 * 100.0);
  EXPECT_LT(std::fabs(rows[1].second), 0.01 * 100.0 * resistance);
}

}  // namespace
