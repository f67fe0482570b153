#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "analysis_inputs.h"
#include "support/TestSupport.h"

namespace {

using vxtest::replace_once;
using vxtest::run_program;
using vxtest::RunDirectory;

// A bar of square section 0.1 m x 0.1 m along z (material 1) in the middle of an air
// box (material 2) of 3 x 3 x 4 hexahedral cells of 0.1 m, read from a native mesh file.
// Its four sides carry quadrilateral facets of surface ids 11 (x = 0.1), 12 (y = 0.1),
// 13 (x = 0.2) and 14 (y = 0.2), and its end z = 0 facets of surface id 21, each oriented
// into the bar.
std::string bar_mesh() {
  const int nx = 3, ny = 3, nz = 4;
  auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  std::string text = "GRID\n";
  char line[200];
  for (int k = 0; k <= nz; ++k) {
    for (int j = 0; j <= ny; ++j) {
      for (int i = 0; i <= nx; ++i) {
        std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", id(i, j, k), 0.1 * i, 0.1 * j,
                      0.1 * k);
        text += line;
      }
    }
  }
  text += "      -1\nCONC\n";
  int element = 0;
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        std::snprintf(line, sizeof line, "%d 308 %d %d %d %d %d %d %d %d %d\n", ++element,
                      i == 1 && j == 1 ? 1 : 2, id(i, j, k), id(i + 1, j, k), id(i + 1, j + 1, k),
                      id(i, j + 1, k), id(i, j, k + 1), id(i + 1, j, k + 1),
                      id(i + 1, j + 1, k + 1), id(i, j + 1, k + 1));
        text += line;
      }
    }
  }
  // Each facet's corners run counter-clockwise seen from the bar.
  for (int k = 0; k < nz; ++k) {
    const int faces[4][5] = {
        {11, id(1, 1, k), id(1, 2, k), id(1, 2, k + 1), id(1, 1, k + 1)},
        {12, id(1, 1, k), id(1, 1, k + 1), id(2, 1, k + 1), id(2, 1, k)},
        {13, id(2, 1, k), id(2, 1, k + 1), id(2, 2, k + 1), id(2, 2, k)},
        {14, id(1, 2, k), id(2, 2, k), id(2, 2, k + 1), id(1, 2, k + 1)},
    };
    for (const auto& f : faces) {
      std::snprintf(line, sizeof line, "%d 204 %d %d %d %d %d\n", ++element, f[0], f[1], f[2], f[3],
                    f[4]);
      text += line;
    }
  }
  std::snprintf(line, sizeof line, "%d 204 21 %d %d %d %d\n", ++element, id(1, 1, 0), id(2, 1, 0),
                id(2, 2, 0), id(1, 2, 0));
  return text + line + "      -1\n";
}

// The bundled example's cards with the mesh read from "pre_geom" and the magnet
// replaced by the given source cards; the far end z = 0.4 of the bar is a Bn = 0 plane
// (as is the whole outer boundary).
std::string bar_input(const std::string& sources) {
  std::string input = vxtest::read_file(vxtest::source_path("examples/input"));
  replace_once(input, "\n0 0 1 0 0 0 0 0 0\n", "\n2 0 1 0 0 0 0 0 0\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  const size_t to = input.find("* NO_MAT_IDS");
  input.erase(from, to - from);
  replace_once(input, "* NO_BN0_PLANES *\n0\n", "* NO_BN0_PLANES *\n1\n0 0 1 0.4\n");
  replace_once(input, "MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n",
               sources);
  return input;
}

// The values of a result file's lines of an id and values (the ids left out).
std::vector<double> line_values(const std::string& text) {
  std::vector<double> values;
  std::istringstream lines(text);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string first;
    if (!(fields >> first) || first.find_first_not_of("0123456789") != std::string::npos) continue;
    double v = 0.0;
    std::vector<double> row;
    while (fields >> v) row.push_back(v);
    if (row.size() >= 3) values.insert(values.end(), row.begin(), row.end());
  }
  return values;
}

struct BarRun {
  int exitCode;
  std::string stderrText;
  std::string check;
  std::string magnetic;
};

BarRun run_bar(const std::string& sources) {
  RunDirectory dir;
  dir.Write("input", bar_input(sources));
  dir.Write("pre_geom", bar_mesh());
  const auto result = run_program(dir.Dir(), 1, {}, 120);
  return {result.exitCode, dir.Read("stderr"), dir.Read("check"), dir.Read("magnetic")};
}

// A surface-defined coil of 3 A on the bar read with its bounding surfaces from the mesh
// file, and a potential-driven coil of 3 A fed at its end z = 0, give the field of the same
// bar carrying the uniform element current 3 A / 0.01 m^2 along z (to the printed digits).
TEST(CoilSurfaceRun, SurfaceDefinedAndPotentialDrivenBarsGiveTheFieldOfTheElementCurrentBar) {
  const BarRun elmcur = run_bar("ELMCUR 1 1 1 0\n1 1 2 300.0 0\n");
  ASSERT_EQ(elmcur.exitCode, 0) << elmcur.stderrText;
  const std::vector<double> expected = line_values(elmcur.magnetic);
  ASSERT_FALSE(expected.empty());
  double largest = 0.0;
  for (double v : expected) largest = std::max(largest, std::fabs(v));
  ASSERT_GT(largest, 0.0);

  const struct {
    const char* cards;
    const char* trace;
  } cases[] = {
      {"SDEFCOIL 1 1 0\n1 11 12 13 14 3.0 0\n", "SDEFCOIL 1 1 0\n"},
      {"PHICOIL 1 1 0\n1 21 3.0 0\n", "enter VX_PHICOIL_Region::CalcPotentials()\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    const BarRun run = run_bar(c.cards);
    ASSERT_EQ(run.exitCode, 0) << run.stderrText;
    EXPECT_EQ(run.stderrText, "");
    EXPECT_NE(run.check.find(c.trace), std::string::npos);
    const std::vector<double> values = line_values(run.magnetic);
    ASSERT_EQ(values.size(), expected.size());
    for (size_t i = 0; i < values.size(); ++i) {
      EXPECT_NEAR(values[i], expected[i], 1e-5 * largest) << i;
    }
  }
}

// The element flux densities of an "EVAL" block of a "magnetic" file by element id of the
// mesh file (the domains after the first shift their ids by multiples of 1000).
void add_element_values(const std::string& magnetic, std::map<int, std::vector<double>>* values) {
  const size_t from = magnetic.find("EVAL");
  ASSERT_NE(from, std::string::npos);
  std::istringstream lines(magnetic.substr(from, magnetic.find("STRE", from) - from));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int id = 0;
    if (!(fields >> id)) continue;
    std::vector<double> row;
    double v = 0.0;
    while (fields >> v) row.push_back(v);
    (*values)[id % 1000] = row;
  }
}

// The bar cut by METIS into 2 and 4 domains gives every element the flux density of the
// one-process run, for the potential-driven coil (its Poisson problem solved across the
// domains; its input face lies in one domain of the two, which is enough to feed it) and
// the surface-defined one (whose surfaces some domains do not hold).
TEST(CoilSurfaceRun, SeveralProcessesGiveTheFluxDensityOfOneProcess) {
  for (const char* cards :
       {"PHICOIL 1 1 0\n1 21 3.0 0\n", "SDEFCOIL 1 1 0\n1 11 12 13 14 3.0 0\n"}) {
    SCOPED_TRACE(cards);
    const std::string input = bar_input(cards);
    std::map<int, std::vector<double>> expected;
    double largest = 0.0;
    for (int processes : {1, 2, 4}) {
      SCOPED_TRACE(processes);
      std::string divided = input;
      if (processes > 1) {
        replace_once(divided, "\n2 0 1 0 0 0 0 0 0\n",
                     "\n2 0 " + std::to_string(processes) + " 0 1 0 0 0 0\n");
      }
      RunDirectory dir;
      dir.Write("input", divided);
      dir.Write("pre_geom", bar_mesh());
      dir.PrepareSiblings(processes, {"input", "pre_geom"});
      const auto result = run_program(dir.Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err;
      std::map<int, std::vector<double>> values;
      for (int k = 0; k < processes; ++k) add_element_values(dir.Read("magnetic", k), &values);
      if (processes == 1) {
        expected = values;
        for (const auto& [id, row] : values) {
          for (double v : row) largest = std::max(largest, std::fabs(v));
        }
        ASSERT_EQ(expected.size(), 36u);
        ASSERT_GT(largest, 0.0);
        continue;
      }
      ASSERT_EQ(values.size(), expected.size());
      for (const auto& [id, row] : values) {
        const auto& want = expected[id];
        ASSERT_EQ(row.size(), want.size()) << id;
        for (size_t m = 0; m < row.size(); ++m) {
          EXPECT_NEAR(row[m], want[m], 1e-5 * largest) << "element " << id << ", column " << m;
        }
      }
    }
  }
}

}  // namespace
