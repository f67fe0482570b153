#pragma once

#include <cmath>
#include <sstream>
#include <string>

#include "support/PeriodicModels.h"

// A stator and a rotor sector meshed apart and joined by a sliding surface: the two
// mesh files and the cards of a linear magnetostatic run through time steps whose rotor
// turns (DISPLACEMENT 2).
namespace vxtest {

// What a stator/rotor run of the two sector meshes varies.
struct StatorRotorRun {
  int processes = 2;
  double angle = 30.0;  // of the rotor at the step (degrees)
  std::string magnet = vxtest::ring_magnet;
  int farBoundary = 0;   // 0: Bn = 0, 1: Ht = 0 on the outer faces
  int division = 0;      // of the sliding surface over the period; 0: as run.cells
  double sector = 90.0;  // degrees: the angle of the sectors, the rotational period
  int symmetricity = 0;  // of the periodic condition: 0 periodic, 1 antiperiodic
  double rotorMu = 1.0;  // relative permeability of the rotor (material 1)
  bool post = false;     // the element and node flux densities to "magnetic" (WIDE 2)
  int steps = 1;         // of one second each; the rotor angle grows linearly
  bool forces = false;   // the nodal-force table to "output" (print FORCE_NODAL 1)
  bool salient = false;  // air next to the gap, a rotor of one 30-degree tooth per sector
  int toothCell = 0;     // the first of the salient rotor's tooth cells in the angle
  // The air along the gap (of a salient run) a reduced-potential region
  // (POTENTIAL 1), which a coil drives, with the regularisation on.
  bool reducedGap = false;
  // Cells of air across the radii next to the gap of a salient run.
  int airLayers = 1;
  // Cells of rotor material (1) across the radii next to the gap of a salient run, in
  // place of its air there: a sleeve on the rotor's outer surface.
  int sleeveLayers = 0;
  // Cells of air between such a sleeve and the gap (a can under an air layer).
  int sleeveDepth = 0;
  // The bore (radii below 20 mm) of a salient run's rotor meshed to the axis: a ring of
  // prisms of the gap's air (material 3) per layer, after the hexahedra, so that a coil
  // on the axis does not pass through a hole of the Bn = 0 boundary.
  bool meshedBore = false;
  int cells = 3;         // of each mesh in the angle over the sector
  int radial = 2;        // cells of each mesh across its radii
  int layers = 2;        // cells in z over the 20 mm height
  bool nonlinear = false;  // the rotor (material 1) of a B-H curve, Newton iterations
  double checkB = 0.0;     // CHECK_B of the Newton iterations (T)
  // A second periodic condition after the rotation: the sectors repeat along z with the
  // period of their height (a translation by 20 mm), which pairs their top and bottom
  // faces in place of the far boundary.
  bool axialPeriod = false;
  // The sectors unrolled into a linear motor: the stator below the gap plane y = 0 (40
  // mm deep), the slider above it (30 mm high), both over the period of 80 mm along x
  // in run.cells cells, run.radial across; the slider moves along x by run.slide
  // (metres) per second in place of the rotor's turn.
  bool linear = false;
  double slide = 0.0;
  // A transient eddy-current run (STATIC 0, TRANSIENT 1) in place of the static one, of
  // steps of dt seconds with THETA theta (0: the default), the rotor (material 1) of
  // the conductivity (S/m).
  bool transient = false;
  double dt = 1.0;
  double theta = 0.0;
  double conductivity = 0.0;
  int stepOption = 0;  // STEP of the static run (1: a static analysis driven by steps)
  bool heat = false;   // the Joule heat table to "output" (HEAT 1)
  double tolerance = 1e-11;  // of the ICCG solves
  int potential = 0;         // POTENTIAL of the formulation card
  // The sectors meshed as one conforming mesh "pre_geom" (conforming_sectors), at rest
  // on one process: no DISPLACEMENT, the period a cyclic condition, no motion.
  bool conforming = false;
  // The cards of a third time function (TIME_ID 3) from its "TIME_ID OPTION" line on;
  // empty: the run has two.
  std::string thirdFunction;
};

constexpr double linear_period = 0.08;  // m, of the linear motor along x

// The stator (material 2) magnetised radially with eight poles, M = sin 4 theta:
// periodic over the 90-degree sector.
constexpr const char* eight_pole_stator_magnet = "MAGNET 1 1 1 2\n1 8 0\n1 1.0\n2 1 1.0 0 0\n";

// The eight-pole stator magnet over a salient iron rotor (relative permeability 1000,
// one tooth per sector, air on both sides of the gap) of `cells` cells in the angle and
// `radial` across each mesh's radii, the sliding surface divided as the cells, with the
// nodal-force table and the flux densities written.
inline StatorRotorRun salient_iron_rotor(int processes, int cells, int radial) {
  StatorRotorRun run;
  run.processes = processes;
  run.magnet = eight_pole_stator_magnet;
  run.rotorMu = 1000.0;
  run.salient = true;
  run.cells = cells;
  run.radial = radial;
  run.division = cells;
  run.forces = true;
  run.post = true;
  return run;
}

// The B-H curve of a nonlinear rotor: piecewise linear, 0.5 T at 100 A/m (a relative
// permeability of 1 / (200 mu0) below 0.5 T), saturating above.
constexpr double rotor_initial_reluctivity = 200.0;  // m/H, the curve's first segment

// The material of cell (i across the radii, j in the angle) of the stator's or the
// rotor's sector: 2 or 1; with run.salient the run.airLayers cells next to the gap are
// air (material 3) and of the rotor's inner ones only a third in the angle, from
// run.toothCell on, keeps material 1.
inline int sector_material(const StatorRotorRun& run, bool rotor, int i, int j) {
  if (!run.salient) return rotor ? 1 : 2;
  const int underSleeve = run.radial - run.sleeveDepth - run.sleeveLayers;
  if (rotor && i >= underSleeve && i < run.radial - run.sleeveDepth) return 1;
  if (rotor ? i >= run.radial - run.airLayers : i < run.airLayers) return 3;
  if (!rotor) return 2;
  return j >= run.toothCell && 3 * (j - run.toothCell) < run.cells ? 1 : 3;
}

// The mesh text `text` of the grid `mesh` (whose ring i = 0 lies on the bore's radius)
// with the bore meshed to the axis: an axis node per node layer after the grid's nodes,
// and per layer and cell in the angle a prism of material 3 after the grid's cells.
inline std::string with_bore(const StatorRotorRun& run, const GridMesh& mesh,
                             const std::string& text) {
  const int nodes = (mesh.ni + 1) * (mesh.nj + 1) * (mesh.nk + 1);
  const size_t conc = text.find("      -1\nCONC\n");
  std::string out = text.substr(0, conc);
  char line[200];
  for (int k = 0; k <= mesh.nk; ++k) {
    std::snprintf(line, sizeof line, "%d 0 0 %.17g\n", nodes + 1 + k, 0.02 * k / run.layers);
    out += line;
  }
  const std::string end = "      -1\n";
  out += text.substr(conc, text.size() - conc - end.size());
  int id = mesh.ni * mesh.nj * mesh.nk;
  for (int k = 0; k < mesh.nk; ++k) {
    for (int j = 0; j < mesh.nj; ++j) {
      std::snprintf(line, sizeof line, "%d 306 3 %d %d %d %d %d %d\n", ++id, nodes + 1 + k,
                    mesh.NodeId(0, j, k), mesh.NodeId(0, j + 1, k), nodes + 2 + k,
                    mesh.NodeId(0, j, k + 1), mesh.NodeId(0, j + 1, k + 1));
      out += line;
    }
  }
  return out + end;
}

// The stator sector (radii 50 to 90 mm, with the sliding chain as line elements of
// property 3 along the z edges at its inner radius and angle 0) or the rotor sector
// (radii 20 to 50 mm) of the run, turned by `turned` degrees: run.sector degrees about the z
// axis in run.cells cells, run.radial across and run.layers in z over 20 mm, each cell
// of its sector_material. With run.linear the stator or the slider of the linear motor
// (not turned), the chain along z at x = 0 on the gap plane. With run.meshedBore the
// rotor has its bore meshed (with_bore).
inline std::string sector_mesh(const StatorRotorRun& run, bool rotor, double turned = 0.0) {
  const double inner = rotor ? 0.02 : 0.05;
  const double outer = rotor ? 0.05 : 0.09;
  const bool chain = !rotor;
  const int cells = run.cells;
  GridMesh mesh{run.radial, cells, run.layers, false, nullptr, nullptr};
  mesh.place = [&](int i, int j, int k) {
    const double z = 0.02 * k / run.layers;
    if (run.linear) {
      // i runs towards -y in both meshes (positive hexahedra), so that the stator's
      // first and the slider's last node layer lie on the gap plane.
      const double x = linear_period * j / cells;
      const double y = rotor ? 0.03 * (1.0 - static_cast<double>(i) / run.radial)
                             : -0.04 * i / run.radial;
      return VX_3dPoint{x, y, z};
    }
    const double r = inner + (outer - inner) * i / run.radial;
    const double theta =
        j * (run.sector / 90 * 1.5707963267948966 / cells) + turned * (3.141592653589793 / 180);
    return VX_3dPoint{r * std::cos(theta), r * std::sin(theta), z};
  };
  mesh.material = [&run, rotor](int i, int j, int) { return sector_material(run, rotor, i, j); };
  std::string text = mesh.Text();
  if (rotor && run.meshedBore) text = with_bore(run, mesh, text);
  if (!chain) return text;
  const std::string end = "      -1\n";
  text.resize(text.size() - end.size());
  for (int k = 0; k < mesh.nk; ++k) {
    text += std::to_string(mesh.ni * mesh.nj * mesh.nk + k + 1) + " 102 3 " +
            std::to_string(mesh.NodeId(0, 0, k)) + " " + std::to_string(mesh.NodeId(0, 0, k + 1)) +
            "\n";
  }
  return text + end;
}

// A native mesh text of hexahedra (308) with each hexahedron cut into six tetrahedra
// (304) about its diagonal from its first node to its seventh, which cuts the cells of a
// structured mesh alike, so that the tetrahedra of neighbouring cells meet face to face:
// hexahedron id makes tetrahedra 100000 + 6 (id - 1) + t (t = 0 to 5), of its material;
// every other line stays as it is.
inline std::string hexahedra_as_tetrahedra(const std::string& text) {
  static const int cut[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  std::istringstream in(text);
  std::string out;
  std::string line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int id = 0, code = 0, material = 0;
    int n[8];
    if (words >> id >> code >> material && code == 308 &&
        words >> n[0] >> n[1] >> n[2] >> n[3] >> n[4] >> n[5] >> n[6] >> n[7]) {
      for (int t = 0; t < 6; ++t) {
        out += std::to_string(100000 + 6 * (id - 1) + t) + " 304 " + std::to_string(material);
        for (int c : cut[t]) out += " " + std::to_string(n[c]);
        out += "\n";
      }
      continue;
    }
    out += line + "\n";
  }
  return out;
}

// The stator and rotor sectors of the run meshed as one conforming mesh "pre_geom" (the
// gap nodes shared, no sliding surface): the rotor's run.radial cells across its radii,
// then the stator's, element ids running in the radius first, each cell of the material
// it has in its sector; with run.meshedBore the bore's prisms follow.
inline std::string conforming_sectors(const StatorRotorRun& run) {
  GridMesh mesh{2 * run.radial, run.cells, run.layers, false, nullptr, nullptr};
  const int radial = run.radial;
  mesh.place = [&](int i, int j, int k) {
    const double r = i <= radial ? 0.02 + 0.03 * i / radial : 0.05 + 0.04 * (i - radial) / radial;
    const double theta = j * (run.sector / 90 * 1.5707963267948966 / run.cells);
    return VX_3dPoint{r * std::cos(theta), r * std::sin(theta), 0.02 * k / run.layers};
  };
  mesh.material = [&run, radial](int i, int j, int) {
    return i < radial ? sector_material(run, true, i, j)
                      : sector_material(run, false, i - radial, j);
  };
  return run.meshedBore ? with_bore(run, mesh, mesh.Text()) : mesh.Text();
}

// The id in the conforming mesh of an element of the stator/rotor run on two processes:
// each sector mesh numbers its cells radius first, the rotor's from 1001, the bore's
// prisms after its cells.
inline int conforming_id(const StatorRotorRun& run, int id) {
  const bool rotor = id > 1000;
  const int cell = (rotor ? id - 1000 : id) - 1;
  const int grid = run.radial * run.cells * run.layers;
  if (rotor && cell >= grid) return cell + grid + 1;  // a prism of the bore
  const int ring = cell / run.radial;
  return 1 + cell % run.radial + (rotor ? 0 : run.radial) + 2 * run.radial * ring;
}

// The count line and the material cards of the run: the rotor (1, relative
// permeability run.rotorMu, of B-H curve 1 when nonlinear), the stator (2, air) and with
// run.salient the air along the gap (3).
inline std::string material_cards(const StatorRotorRun& run) {
  char mu[64];
  std::snprintf(mu, sizeof mu, "%.17g", run.rotorMu);
  char sigma[64];
  std::snprintf(sigma, sizeof sigma, "%.17g", run.conductivity);
  return std::string(run.salient ? "3" : "2") + " 0 0\n1 0 " + (run.nonlinear ? "1" : "0") +
         " " + sigma + " " + mu + " 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n" +
         (run.salient ? std::string("3 ") + (run.reducedGap ? "1" : "0") + " 0 0.0 1.0 1.0 0 0\n"
                      : "");
}

// The cards of a linear magnetostatic run of the stator "pre_geom" (material 2, air)
// and the rotor "rotor_mesh" (material 1) on the run's processes, one domain each
// (METIS cuts each mesh in two on four): DISPLACEMENT 2, the far boundary condition, a
// rotation of run.sector degrees, periodic or antiperiodic by run.symmetricity, whose
// sliding surface is the line elements of property 3 (with run.axialPeriod then the
// period along z), the magnet source, and the rotor turned by a motion of angle x t
// degrees about the z axis; one step at t = 1. With run.linear the period is the
// translation by linear_period along x and the slider moves along x by run.slide x t.
inline std::string stator_rotor_input(const StatorRotorRun& run) {
  const std::string domains = std::to_string(run.processes);
  char angle[64];
  std::snprintf(angle, sizeof angle, "%.17g", run.linear ? run.slide : run.angle);
  char period[64];
  std::snprintf(period, sizeof period, "%.17g 0 0", linear_period);
  char dt[64];
  std::snprintf(dt, sizeof dt, "%.17g", run.dt);
  char theta[64];
  std::snprintf(theta, sizeof theta, "%.17g", run.theta);
  char tolerance[64];
  std::snprintf(tolerance, sizeof tolerance, "%g", run.tolerance);
  char sector[64];
  std::snprintf(sector, sizeof sector, "%.17g", run.sector);
  const std::string symmetricity = std::to_string(run.symmetricity) + " ";
  const std::string displacement = run.conforming ? "0 " : "2 ";
  const std::string kind = run.transient ? "0 0 0 1 " + displacement
                                         : "1 " + std::to_string(run.stepOption) + " 0 0 " +
                                               displacement;
  std::string input =
      "* a stator and rotor sector\n"
      "r9.0 0\n1 1\n1 " +
      std::string(run.post ? "1" : "0") +
      " 0\n" +
      kind +
      std::string(run.nonlinear ? "1" : "0") +
      " 0 0\n" +
      std::to_string(run.potential) + " 0 0 0 0\n0 " + (run.reducedGap ? "1" : "0") +
      " 0 0 0 0\n1 1 0 0 0 0 " +
      domains + "\n" +
      std::string(tolerance) + " 1.2 1.5 100000 2 " + theta + " 0 0\n" +
      // Newton iterations to a residual near the solver's tolerance, each solve
      // reducing its residual by 1e-6 at least.
      (run.nonlinear ? "1.0e-10 1.0 60 0 1.0e-6 " + std::to_string(run.checkB) + " 0 0\n"
                     : std::string("1.0e-3 1.0 20 0 0 0 0 0\n")) +
      "2 3 0\n0 0 0 0\n" + std::to_string(run.steps) + " 0.0 " + dt + " 1 0 0 0 0\n1 " +
      std::to_string(run.steps) +
      " 1 3 0 1\n"
      "2 0 " +
      domains + " 0 " + (run.processes > 2 ? "1" : "0") +
      " 0 0 0 0\n"
      "2 1 1 0 0 " +
      std::string(run.post ? "2" : "0") +
      " 0 0 0\n"
      "1 0 " +
      (run.post ? "1" : "0") + " 0 0 0 0 " + (run.heat ? "1" : "0") +
      " 0 0 0 0\n"
      "0 0 0 0 0 0\n0 0 0 0\n0 " +
      std::string(run.forces ? "1" : "0") +
      " 0 0\n0 0.0 0\n"
      "COORDINATE 1\n1 2 0 0 0 0 0 0\n1 0 0\n0 0 1\n" +
      std::to_string(run.farBoundary) +
      "\n1.0e-6\n0\n0\n0\n" +
      (run.conforming ? "2 " + symmetricity + "0 0 0.0 0 1"
                      : (run.linear ? "1 " : "2 ") + symmetricity + std::to_string(run.division > 0 ? run.division : run.cells) +
                            " 3 0.2 0 " + (run.axialPeriod ? "2" : "0")) +
      "\n" + std::string(run.linear ? period : sector) + "\n" +
      (run.axialPeriod ? "* CYCLIC * SYMMETRICITY *\n1 0\n0 0 0.02\n" : "") +
      material_cards(run) + "SOURCE\n" +
      run.magnet +
      "END\n" + (run.thirdFunction.empty() ? "2" : "3") +
      "\n1 0\n1.0 0 0 0 0 0 0\n0 0\n2 0\n0 " + angle + " 0 0 0 0 0\n0 0\n" +
      run.thirdFunction;
  if (!run.conforming) {
    input += "* MOTION * NO_MOTIONS *\nMOTION 1\n" +
             std::string(run.linear ? "1 2 0 0 0 0\n" : "1 0 0 0 2 0\n");
    // One motion card per mesh after the first.
    for (int m = 1; m < run.processes; ++m) input += "* GLOBAL_MOTION_ID *\n1\n";
  }
  if (run.nonlinear) {
    input +=
        "* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n1 0 0\n1 6 0 0.0\n"
        "0 0\n100 0.5\n300 1.0\n1000 1.4\n5000 1.8\n50000 2.2\n";
  }
  return input;
}

}  // namespace vxtest
