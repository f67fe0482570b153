#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <ostream>
#include <string>
#include <utility>
#include <vector>

#include "support/PeriodicModels.h"
#include "support/StatorRotorModel.h"
#include "support/TestSupport.h"

// The force and torque of a body that lies on a periodic face: an iron tooth of the
// salient rotor under the eight-pole stator magnet, in a sector whose periodic face
// cuts the tooth's edge or misses it. A node on the face takes the force of the
// elements of both sides, so the tooth's rows ("MAT 1" and its force region) are those
// of the same tooth off the face, and a sector's are the whole machine's divided by the
// number of sectors.
namespace {

using vxtest::RunDirectory;
using vxtest::StatorRotorRun;

constexpr double pi = 3.14159265358979323846;

// The rows of the nodal-force tables of "output": the tooth's material and its force
// region, the second iron body's material (empty without it), and the largest value of
// any row.
struct ToothRows {
  std::vector<double> material;
  std::vector<double> region;
  std::vector<double> second;
  double largest = 0.0;
};

ToothRows tooth_rows(const std::string& output) {
  ToothRows rows;
  rows.material = vxtest::table_row(output, "   MAT       1");
  rows.region = vxtest::table_row(output, "   RGN No.   1");
  rows.second = vxtest::table_row(output, "   MAT       4");
  EXPECT_EQ(rows.material.size(), 6u) << output;
  EXPECT_EQ(rows.region.size(), 6u) << output;
  for (const char* label : {"   MAT       1", "   MAT       2", "   MAT       4", " Total        ",
                            " Stator       ", " Rotor        ", "   RGN No.   1"}) {
    for (double v : vxtest::table_row(output, label))
      rows.largest = std::max(rows.largest, std::fabs(v));
  }
  return rows;
}

// The print card asks for the nodal-force table (print FORCE_NODAL 2) with one force
// region, the tooth's material.
std::string with_tooth_region(const std::string& input, const std::string& printLine) {
  return vxtest::replaced(input, printLine + "0 0.0 0\n", "\n0 2 0 0\n1\n1\n1\n0 0.0 0\n");
}

// The stator and the salient rotor meshed as one (no sliding) over `sectors` sectors of
// run.sector degrees from the angle `from` (degrees), each with its tooth; a whole turn
// closes on itself. With second, a second iron body (material 4) fills the rotor cells
// of each sector's last two angles under the air, so that it meets the next sector's
// tooth.
std::string one_mesh(const StatorRotorRun& run, int sectors, double from, bool second = false) {
  const int radial = run.radial;
  const bool turn = sectors * run.sector > 359.0;
  vxtest::GridMesh mesh{2 * radial, run.cells * sectors, run.layers, turn, nullptr, nullptr};
  mesh.place = [&run, radial, from](int i, int j, int k) {
    const double r = i <= radial ? 0.02 + 0.03 * i / radial : 0.05 + 0.04 * (i - radial) / radial;
    const double theta = (from + j * run.sector / run.cells) * (pi / 180);
    return VX_3dPoint{r * std::cos(theta), r * std::sin(theta), 0.02 * k / run.layers};
  };
  mesh.material = [&run, radial, second](int i, int j, int) {
    j %= run.cells;
    if (i >= radial) return vxtest::sector_material(run, false, i - radial, j);
    const int m = vxtest::sector_material(run, true, i, j);
    return second && m == 3 && i < radial - run.airLayers && j >= run.cells - 2 ? 4 : m;
  };
  return mesh.Text();
}

// A run of the one mesh; cyclic: the CYCLIC card and its cards; second: with the second
// iron body.
ToothRows run_one_mesh(const StatorRotorRun& run, int sectors, double from,
                       const std::string& cyclic, int processes, bool second = false) {
  RunDirectory dir;
  std::string materials = vxtest::material_cards(run);
  if (second) materials = "4" + materials.substr(1) + "4 0 0 0.0 1000 1.0 0 0\n";
  dir.Write("input",
            with_tooth_region(vxtest::periodic_input(cyclic, vxtest::eight_pole_stator_magnet,
                                                     processes, true, materials),
                              "\n0 0 0 0\n"));
  dir.Write("pre_geom", one_mesh(run, sectors, from, second));
  if (processes > 1) dir.PrepareSiblings(processes, {"input", "pre_geom"});
  const vxtest::RunResult result = vxtest::run_program(dir.Dir(), processes, {}, 120);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  return tooth_rows(dir.Read("output"));
}

// A run of the stator and rotor sectors sliding apart, the rotor turned by run.angle.
ToothRows run_sliding(const StatorRotorRun& run) {
  RunDirectory dir;
  dir.Write("input", with_tooth_region(vxtest::stator_rotor_input(run), "\n0 1 0 0\n"));
  dir.Write("pre_geom", vxtest::sector_mesh(run, false));
  dir.Write("rotor_mesh", vxtest::sector_mesh(run, true));
  dir.PrepareSiblings(run.processes, {"input", "pre_geom", "rotor_mesh"});
  const vxtest::RunResult result = vxtest::run_program(dir.Dir(), run.processes, {}, 120);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
  return tooth_rows(dir.Read("output"));
}

// The rows agree to the printed digits (six), relative to the larger of the rows.
void expect_same_rows(const ToothRows& a, const ToothRows& b, const char* what) {
  const double scale = std::max(a.largest, b.largest);
  for (size_t k = 0; k < 6 && a.material.size() == 6 && b.material.size() == 6; ++k) {
    EXPECT_NEAR(a.material[k], b.material[k], 2e-5 * scale) << what << " material " << k;
    EXPECT_NEAR(a.region[k], b.region[k], 2e-4 * scale) << what << " region " << k;
  }
}

struct PeriodCase {
  double sector;     // degrees
  int symmetricity;  // 0 periodic, 1 antiperiodic
  int processes;
  bool sliding;  // stator and rotor meshes sliding apart, else one mesh at rest
};

void PrintTo(const PeriodCase& c, std::ostream* out) {
  *out << c.sector << " degrees, symmetricity " << c.symmetricity << ", " << c.processes
       << " processes" << (c.sliding ? ", sliding" : ", one mesh");
}

class PeriodicBodyForce : public testing::TestWithParam<PeriodCase> {};

// At a tooth position that a mirror of the magnet maps onto itself (its axis at 22.5
// degrees) the tooth with an edge on the periodic face has the torque of the same tooth
// two cells off the face, zero to 1e-9 of the table, and a force along its axis. At a
// position without symmetry the two give the same rows, and in a one-mesh sector they
// are the whole machine's (one mesh of all sectors, no periodic condition) divided by
// the number of sectors.
TEST_P(PeriodicBodyForce, AToothOnThePeriodicFaceHasTheForceOfTheToothOffIt) {
  const PeriodCase c = GetParam();
  StatorRotorRun run = vxtest::salient_iron_rotor(c.processes, 12, 3);
  run.layers = 1;
  run.sector = c.sector;
  run.symmetricity = c.symmetricity;
  const double cell = c.sector / run.cells;
  const std::string cyclic =
      "2 " + std::to_string(c.symmetricity) + " 0 0 0.0 0 1\n" + std::to_string(c.sector) + "\n";
  // The rows of the tooth that begins at `start` degrees, in a sector that begins there
  // (on the face) or two cells before it (off the face).
  const auto rows = [&](double start, bool onFace) {
    StatorRotorRun r = run;
    r.toothCell = onFace ? 0 : 2;
    const double from = onFace ? start : start - 2 * cell;
    if (!c.sliding) return run_one_mesh(r, 1, from, cyclic, c.processes);
    r.angle = from;
    return run_sliding(r);
  };
  const double symmetric = 22.5 - c.sector / 6;
  for (const double start : {symmetric, 0.0}) {
    SCOPED_TRACE("tooth from " + std::to_string(start) + " degrees");
    const ToothRows on = rows(start, true);
    const ToothRows off = rows(start, false);
    ASSERT_EQ(on.material.size(), 6u);
    ASSERT_EQ(off.material.size(), 6u);
    expect_same_rows(on, off, "on and off the face");
    if (start == symmetric) {
      EXPECT_NEAR(on.material[5], 0.0, 1e-9 * on.largest);
      EXPECT_NEAR(off.material[5], 0.0, 1e-9 * off.largest);
      EXPECT_NEAR(on.region[5], 0.0, 1e-9 * on.largest);
      const double along = std::atan2(on.material[1], on.material[0]) * 180 / pi;
      EXPECT_NEAR(along, 22.5, 1e-3);
      EXPECT_GT(std::hypot(on.material[0], on.material[1]), 0.1);
      continue;
    }
    EXPECT_GT(std::fabs(on.material[5]), 1e-3);
    if (c.sliding) continue;
    const int sectors = static_cast<int>(360 / c.sector + 0.5);
    const ToothRows whole = run_one_mesh(run, sectors, 0.0, "0 0 0 0 0.0 0 0\n", 1);
    ASSERT_EQ(whole.material.size(), 6u);
    EXPECT_NEAR(on.material[5], whole.material[5] / sectors, 2e-5 * std::fabs(on.material[5]));
    EXPECT_NEAR(on.region[5], whole.region[5] / sectors, 2e-4 * std::fabs(on.material[5]));
  }
}

INSTANTIATE_TEST_SUITE_P(PeriodicBodyForceRun, PeriodicBodyForce,
                         testing::Values(PeriodCase{90.0, 0, 1, false},
                                         PeriodCase{90.0, 0, 2, false},
                                         PeriodCase{45.0, 1, 1, false},
                                         PeriodCase{45.0, 1, 2, false},
                                         PeriodCase{90.0, 0, 2, true}, PeriodCase{45.0, 1, 2, true},
                                         PeriodCase{90.0, 0, 4, true}),
                         [](const testing::TestParamInfo<PeriodCase>& info) {
                           const PeriodCase& c = info.param;
                           return std::string(c.symmetricity ? "Antiperiodic" : "Periodic") +
                                  std::to_string(static_cast<int>(c.sector)) +
                                  (c.sliding ? "Sliding" : "OneMesh") + "On" +
                                  std::to_string(c.processes);
                         });

// An iron body on the sector's upper periodic face (material 4) meets the tooth on its
// lower face at the face's nodes, as it meets the next sector's tooth in the whole
// machine: a face node's force goes to the two bodies by their volumes, the other
// side's share carried over by the period, so each body's torque is the whole
// machine's divided by the number of sectors, whatever the cut.
TEST(PeriodicBodyForceRun, TwoBodiesMeetingAtAFaceNodeShareItsForceAsInTheWholeMachine) {
  for (const PeriodCase& c : {PeriodCase{90.0, 0, 1, false}, PeriodCase{90.0, 0, 3, false},
                              PeriodCase{45.0, 1, 2, false}}) {
    SCOPED_TRACE(testing::PrintToString(c));
    StatorRotorRun run = vxtest::salient_iron_rotor(c.processes, 12, 3);
    run.layers = 1;
    run.sector = c.sector;
    const int sectors = static_cast<int>(360 / c.sector + 0.5);
    const std::string cyclic =
        "2 " + std::to_string(c.symmetricity) + " 0 0 0.0 0 1\n" + std::to_string(c.sector) + "\n";
    const ToothRows sector = run_one_mesh(run, 1, 0.0, cyclic, c.processes, true);
    const ToothRows whole = run_one_mesh(run, sectors, 0.0, "0 0 0 0 0.0 0 0\n", 1, true);
    ASSERT_EQ(sector.second.size(), 6u);
    ASSERT_EQ(whole.second.size(), 6u);
    for (const auto& [modelled, machine] :
         {std::make_pair(sector.material[5], whole.material[5] / sectors),
          std::make_pair(sector.second[5], whole.second[5] / sectors)}) {
      EXPECT_GT(std::fabs(machine), 1e-3);
      EXPECT_NEAR(modelled, machine, 2e-5 * std::fabs(machine));
    }
  }
}

}  // namespace
