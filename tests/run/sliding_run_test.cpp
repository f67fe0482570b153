#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/StatorRotorModel.h"
#include "support/TestSupport.h"

// The executable with a stator and a rotor mesh sliding on a common gap cylinder
// (DISPLACEMENT 2): the sliding boundary is built across the processes, the slide
// unknowns are linked and profiled, and the step solves.
namespace {

using vxtest::RunDirectory;
using vxtest::sector_mesh;
using vxtest::stator_rotor_input;
using vxtest::StatorRotorRun;

// Writes the input and the two sector meshes (the rotor's nodes turned by `turned`
// degrees beforehand) into dir and its siblings.
void prepare_stator_rotor(RunDirectory& dir, const StatorRotorRun& run, double turned = 0.0) {
  dir.Write("input", stator_rotor_input(run));
  dir.Write("pre_geom", sector_mesh(run, false));
  dir.Write("rotor_mesh", sector_mesh(run, true, turned));
  dir.PrepareSiblings(run.processes, {"input", "pre_geom", "rotor_mesh"});
}

// A run without pre-processing takes its meshes from "mesh_data", which does not hold the
// sliding boundaries: with DISPLACEMENT 2 it is refused once the input is read, saying
// why, before any file of the meshes is read.
TEST(SlidingRun, ARunWithoutPreProcessingIsRefusedAtTheEndOfItsInput) {
  RunDirectory dir;
  StatorRotorRun run;
  prepare_stator_rotor(dir, run);
  const std::string input = vxtest::replaced(stator_rotor_input(run), "r9.0 0\n1 1\n", "r9.0 0\n0 1\n");
  for (int p = 0; p < run.processes; ++p) dir.Write("input", input, p);
  const auto result = vxtest::run_program(dir.Dir(), run.processes, {}, 120);
  EXPECT_EQ(result.exitCode, 1) << result.err;
  const std::string refusal =
      "**** PRE_PROCESSING 0 takes the meshes from file mesh_data, which does not hold the "
      "sliding boundaries (DISPLACEMENT 2): run the pre-processing. Job stops. ****\n";
  // Every process refuses; the first to stop ends the others, which may not get to
  // write their files.
  int refusing = 0;
  for (int p = 0; p < run.processes; ++p) {
    if (dir.Read("stderr", p).find(refusal) == std::string::npos) continue;
    ++refusing;
    EXPECT_NE(dir.Read("check", p).find(refusal), std::string::npos) << p;
  }
  EXPECT_GE(refusing, 1);
  for (int p = 0; p < run.processes; ++p) EXPECT_FALSE(dir.Exists("mesh_data", p)) << p;
}

// On two processes (stator, rotor) and four (two domains each) every process passes the
// pre-processing, where it receives the sliding edge positions of every other domain (17
// edges of the 3 x 2 gap faces of a mesh, the seam edges of a cut mesh on both of its
// domains), and the matrix phase. The first step then creates the slide unknowns of
// every domain (DIVISION 3 on a chain of two edges: the middle ring and two columns of
// three edges each, of which each domain uses those its edges reach; the end rings lie
// on the top and bottom faces, whose far boundary (Bn = 0) fixes their edges), links
// them for the rotor's position of the step and pairs them with the neighbour domains,
// adds their block row to the system and solves the step.
TEST(SlidingRun, AStatorAndRotorRunLinksItsSlideUnknownsAndSolvesTheStep) {
  const struct {
    int processes;
    std::vector<int> counts;  // of the edge positions each domain sends
    std::vector<int> rotor;   // the rotor flag of each domain
    std::vector<int> used;    // the slide unknowns each domain uses
  } cases[] = {{2, {17, 17}, {0, 1}, {9, 9}}, {4, {12, 7, 7, 12}, {0, 0, 1, 1}, {8, 5, 5, 8}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.processes);
    RunDirectory dir;
    StatorRotorRun run;
    run.processes = c.processes;
    prepare_stator_rotor(dir, run);
    const auto result = vxtest::run_program(dir.Dir(), c.processes, {}, 120);
    EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
    std::string stops;
    for (int p = 0; p < c.processes; ++p) {
      SCOPED_TRACE(p);
      const std::string check = dir.Read("check", p);
      std::string received = "SetSlideContactingElements\n";
      for (int d = 0; d < c.processes; ++d) {
        if (d == p) continue;
        received += "domain=" + std::to_string(d) + ": from=" + std::to_string(d) +
                    ", to=" + std::to_string(p) + ", count=" + std::to_string(c.counts[d]) + "\n";
      }
      EXPECT_NE(check.find(received), std::string::npos) << check;
      EXPECT_LT(check.find(received), check.find("*******  Pre_processing is completed"));
      const std::string domain = std::to_string(p);
      const std::string linked = "Domain " + domain + ": numDOF=9 on slide\nDomain=" + domain +
                                 ", fixed=" + std::to_string(c.rotor[p]) + "\nDomain=" + domain +
                                 ", NumDOF=" + std::to_string(c.used[p]) + "\n";
      EXPECT_NE(check.find(linked), std::string::npos) << check;
      EXPECT_LT(check.find("*******  Make_system_matrices is completed"), check.find(linked));
      stops += dir.Read("stderr", p);
    }
    if (c.processes == 2) {
      // Both sides list the nine slide unknowns they share.
      EXPECT_NE(dir.Read("check", 1)
                    .find("neighbor from=1 to=0\n--- VariableArray from 1 to 0 "
                          "---\n---  9  9 ---\n"),
                std::string::npos);
      EXPECT_NE(dir.Read("check", 0)
                    .find("neighbor from=0 to=1\n--- VariableArray from 0 to 1 "
                          "---\n---  9  9 ---\n"),
                std::string::npos);
    }
    EXPECT_EQ(stops, "");
    // The slide block row joins the system, and the step at the rotor's 30 degrees solves.
    const std::string output = dir.Read("output", 0);
    EXPECT_NE(output.find("       Number of added unknowns  = " + std::to_string(c.used[0]) + "\n"),
              std::string::npos)
        << output;
    EXPECT_NE(output.find("*** ICCG converges ***"), std::string::npos) << output;
  }
}

// The element rows (id, Bx, By, Bz, |B|) of the "magnetic" files of processes first to
// last - 1 of a finished run, process by process.
std::vector<std::pair<int, std::vector<double>>> element_flux(RunDirectory& dir, int first,
                                                              int last) {
  std::vector<std::pair<int, std::vector<double>>> rows;
  for (int p = first; p < last; ++p) {
    const auto own = vxtest::noryx_block_lines(dir.Read("magnetic", p), "EVAL");
    rows.insert(rows.end(), own.begin(), own.end());
  }
  return rows;
}

std::map<int, std::vector<double>> by_element(
    const std::vector<std::pair<int, std::vector<double>>>& rows) {
  std::map<int, std::vector<double>> map;
  for (const auto& [id, b] : rows) map[id] = b;
  return map;
}

// The largest |B| of the elements.
double largest_flux(const std::map<int, std::vector<double>>& elements) {
  double largest = 0.0;
  for (const auto& [id, b] : elements) largest = std::max(largest, b.at(3));
  return largest;
}

// Whether some element of `elements` has the flux density b (its first three values)
// within tolerance (T): four processes number the elements by domain.
bool holds_flux(const std::map<int, std::vector<double>>& elements, const std::vector<double>& b,
                double tolerance) {
  return std::any_of(elements.begin(), elements.end(), [&](const auto& other) {
    for (int k = 0; k < 3; ++k) {
      if (std::fabs(other.second[k] - b[k]) > tolerance) return false;
    }
    return true;
  });
}

// The element rows of every process of the run, which must end without a message in
// "stderr" (a Newton iteration that reached its limit warns there). With rotorLargest,
// the largest |B| of the rotor's elements (those of the upper half of the processes);
// with output, the "output" file of process 0.
std::vector<std::pair<int, std::vector<double>>> run_stator_rotor(const StatorRotorRun& run,
                                                                  double turned = 0.0,
                                                                  double* rotorLargest = nullptr,
                                                                  std::string* output = nullptr) {
  RunDirectory dir;
  prepare_stator_rotor(dir, run, turned);
  const auto result = vxtest::run_program(dir.Dir(), run.processes, {}, 120);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
  for (int p = 0; p < run.processes; ++p) EXPECT_EQ(dir.Read("stderr", p), "") << p;
  if (rotorLargest) {
    *rotorLargest = largest_flux(by_element(element_flux(dir, run.processes / 2, run.processes)));
  }
  if (output) *output = dir.Read("output", 0);
  return element_flux(dir, 0, run.processes);
}

// The whole model magnetised along z (mu0 M = 1 T) with Ht = 0 on the outer faces: the
// vector potential on the gap cylinder grows linearly with the angle, which the sliding
// unknowns represent exactly at any rotor position. Every element then shows the flux
// density it has with the rotor at rest (along z; not exactly 1 T, the sector cells are
// not parallelepipeds) at rotor angles of whole, fractional and negative divisions of
// the sliding surface and beyond one period, on 2 and 4 processes.
TEST(SlidingRun, AUniformAxialFieldDoesNotDependOnTheRotorAngle) {
  constexpr double division = 30.0;  // degrees: three divisions over the period
  for (int processes : {2, 4}) {
    std::map<int, std::vector<double>> atRest;
    for (double divisions : {0.0, 0.3, 1.0, 7.5, -0.4}) {
      SCOPED_TRACE(std::to_string(processes) + " processes, " + std::to_string(divisions) +
                   " divisions");
      StatorRotorRun run;
      run.processes = processes;
      run.angle = divisions * division;
      run.magnet = "MAGNET 1 1 2 0\n1 0 0 0 1.0\n2 0 0 0 1.0\n";
      run.farBoundary = 1;
      run.division = 3;
      run.post = true;
      const auto rows = run_stator_rotor(run);
      // Both meshes: 2 x 3 x 2 hexahedra each.
      ASSERT_EQ(rows.size(), 24u);
      for (const auto& [id, b] : rows) {
        ASSERT_GE(b.size(), 3u);
        EXPECT_NEAR(b[0], 0.0, 1e-8) << id;
        EXPECT_NEAR(b[1], 0.0, 1e-8) << id;
        EXPECT_NEAR(b[2], 1.0, 0.03) << id;
        if (divisions == 0.0) {
          atRest[id] = b;
        } else {
          ASSERT_EQ(atRest.count(id), 1u) << id;
          EXPECT_NEAR(b[2], atRest[id][2], 1e-8) << id;
        }
      }
    }
  }
}

// Runs the conforming mesh of run on one process with its sources and materials: Bn = 0
// outside, the same rotational period, keeping the run directory in dir.
vxtest::RunResult run_conforming_in(RunDirectory& dir, const StatorRotorRun& run) {
  // The flux densities written wide, as the stator/rotor run writes them.
  std::string input =
      vxtest::replaced(vxtest::periodic_input("2 " + std::to_string(run.symmetricity) +
                                                  " 0 0 0.0 0 1\n" + std::to_string(run.sector) +
                                                  "\n",
                                              run.magnet, 1, true),
                       "\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  input = vxtest::replaced(input, "\n2 0 0\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n",
                           "\n" + vxtest::material_cards(run));
  if (run.reducedGap)
    input = vxtest::replaced(input, "\n0 0 0 0 0\n0 0 0 0 0 0\n", "\n0 0 0 0 0\n0 1 0 0 0 0\n");
  dir.Write("input", input);
  dir.Write("pre_geom", vxtest::conforming_sectors(run));
  return vxtest::run_program(dir.Dir(), 1, {}, 120);
}

// The element flux densities of a one-process run of the conforming mesh of run.
// With output, its "output" file.
std::vector<std::pair<int, std::vector<double>>> run_conforming(const StatorRotorRun& run,
                                                                std::string* output = nullptr) {
  RunDirectory dir;
  const auto result = run_conforming_in(dir, run);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
  if (output) *output = dir.Read("output", 0);
  return element_flux(dir, 0, 1);
}

// On 2 and 4 processes the stator/rotor run of run (at rest, a division of the sliding
// surface per cell, so that the slide unknowns are the gap edges of a conforming mesh)
// gives every element the flux density of the one-process run of the conforming mesh,
// to 1e-8 of the largest, which must exceed `least` (T).
void expect_conforming_field(StatorRotorRun run, double least) {
  const auto reference = by_element(run_conforming(run));
  const size_t elements = static_cast<size_t>((2 * run.radial + (run.meshedBore ? 1 : 0)) *
                                               run.cells * run.layers);
  ASSERT_EQ(reference.size(), elements);
  const double largest = largest_flux(reference);
  ASSERT_GT(largest, least);
  for (int processes : {2, 4}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    run.processes = processes;
    const auto rows = run_stator_rotor(run);
    ASSERT_EQ(rows.size(), elements);
    for (const auto& [id, b] : rows) {
      if (processes == 2) {
        const std::vector<double>& r = reference.at(vxtest::conforming_id(run, id));
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], r[k], 1e-8 * largest) << id << " " << k;
      } else {
        EXPECT_TRUE(holds_flux(reference, b, 1e-8 * largest)) << id;
      }
    }
  }
}

// An axial element current (1 MA/m2) through the rotor's or the stator's sector, whose
// elements along the gap put part of their load on sliding edges: every element shows
// the flux density of the conforming mesh. Without that part of the load the gap
// elements lose a third of theirs and the field is plainly wrong.
TEST(SlidingRun, ACurrentRegionAlongTheSlidingSurfaceLoadsTheSlideUnknowns) {
  for (const char* material : {"1", "2"}) {
    SCOPED_TRACE(std::string("material ") + material);
    StatorRotorRun run;
    run.magnet = std::string("ELMCUR 1 1 1 0\n") + material + " 1 2 1.0e6 0\n";
    run.angle = 0.0;
    run.division = 3;
    run.post = true;
    expect_conforming_field(run, 1e-3);
  }
}

// The half of a two-pole machine: the rotor magnetised radially with two poles (M = sin
// theta), antiperiodic over the 180-degree sector, whose two periodic faces are each
// other's image under the half turn. At rest, with a division of the sliding surface
// per cell, the stator/rotor run gives every element the flux density of the conforming
// half on one mesh, on 2 processes (the faces' gap nodes pair across the stator and the
// rotor domain) and on 4 (METIS cuts each mesh between its faces as well).
TEST(SlidingRun, AHalfTurnAntiperiodicSectorGivesTheConformingField) {
  StatorRotorRun run;
  run.magnet = vxtest::replaced(vxtest::ring_magnet, "\n1 4 0\n", "\n1 2 0\n");
  run.sector = 180.0;
  run.symmetricity = 1;
  run.cells = 6;
  run.division = 6;
  run.angle = 0.0;
  run.post = true;
  expect_conforming_field(run, 0.1);
}

// The stator (material 2) magnetised radially with eight poles, M = sin 4 theta: periodic
// over the 90-degree sector; and the same magnet three times as strong.
const char* const stator_magnet = vxtest::eight_pole_stator_magnet;
const char* const strong_stator_magnet = "MAGNET 1 1 1 2\n1 8 0\n1 3.0\n2 1 1.0 0 0\n";

// The stator magnet with eight poles over a linear iron rotor (relative permeability
// 1000), three divisions of the sliding surface per period, the flux densities written.
StatorRotorRun iron_rotor_run(int processes) {
  StatorRotorRun run;
  run.processes = processes;
  run.magnet = stator_magnet;
  run.rotorMu = 1000.0;
  run.division = 3;
  run.post = true;
  return run;
}

// Both runs have the `count` elements, every one with the flux density of the reference
// to 1e-8 of the largest, which must exceed 0.1 T.
void expect_same_element_fields(const std::map<int, std::vector<double>>& reference,
                                const std::map<int, std::vector<double>>& rows, size_t count) {
  ASSERT_EQ(reference.size(), count);
  ASSERT_EQ(rows.size(), count);
  const double largest = largest_flux(reference);
  ASSERT_GT(largest, 0.1);
  for (const auto& [id, b] : rows) {
    ASSERT_EQ(reference.count(id), 1u) << id;
    const std::vector<double>& r = reference.at(id);
    for (int k = 0; k < 3; ++k) EXPECT_NEAR(b[k], r[k], 1e-8 * largest) << id << " " << k;
  }
}

// The sectors repeat along z (their height) as well as in the angle: the turning rotor,
// whose motion about the z axis agrees with the rotation and leaves the axial period
// alone, is accepted, and the ends of its sliding chain (the gap's bottom and top rings)
// are one ring of the axial period. The faces of the two conditions meet along the
// sectors' edges, where an item is the image of an image. Every element then has the
// flux density of the run whose top and bottom faces take the far boundary's condition
// in place of the period, which the field satisfies there: magnetised along z (mu0 M =
// 1 T) against Ht = 0, whose uniform field rides on the ring unknowns of the gap, and the
// eight-pole stator magnet over the iron rotor against Bn = 0, whose field has no
// component along z. Off the divisions and beyond one period, on 2 and 4 processes.
TEST(SlidingRun, ARotorThatAlsoRepeatsAlongItsAxisTurnsAsBetweenTheFarBoundaries) {
  const struct {
    const char* name;
    std::string magnet;
    int farBoundary;
    double rotorMu;
  } fields[] = {{"uniform", "MAGNET 1 1 2 0\n1 0 0 0 1.0\n2 0 0 0 1.0\n", 1, 1.0},
                {"eight poles", stator_magnet, 0, 1000.0}};
  const struct {
    int processes;
    double angle;
  } cases[] = {{2, 9.0}, {2, 100.0}, {4, 9.0}};
  for (const auto& field : fields) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(field.name) + ", " + std::to_string(c.processes) +
                   " processes, " + std::to_string(c.angle) + " degrees");
      StatorRotorRun run;
      run.magnet = field.magnet;
      run.farBoundary = field.farBoundary;
      run.rotorMu = field.rotorMu;
      run.division = 3;
      run.post = true;
      run.processes = c.processes;
      run.angle = c.angle;
      const auto reference = by_element(run_stator_rotor(run));
      run.axialPeriod = true;
      expect_same_element_fields(reference, by_element(run_stator_rotor(run)), 24);
    }
  }
}

// The stator's or the rotor's sector of run drawn as a two-dimensional section: its
// cells as quadrilaterals in the plane z = 0, the stator's with a point element of
// property 3 at its inner radius and angle 0, which the translation sweeps into the
// sliding chain across the section's thickness.
std::string sector_section(const StatorRotorRun& run, bool rotor) {
  const double inner = rotor ? 0.02 : 0.05;
  const double outer = rotor ? 0.05 : 0.09;
  const int ni = run.radial, nj = run.cells;
  const auto node = [ni](int i, int j) { return 1 + i + (ni + 1) * j; };
  std::string text = "GRID\n";
  char line[160];
  for (int j = 0; j <= nj; ++j) {
    for (int i = 0; i <= ni; ++i) {
      const double r = inner + (outer - inner) * i / ni;
      const double theta = j * (1.5707963267948966 / nj);
      std::snprintf(line, sizeof line, "%d %.17g %.17g 0\n", node(i, j), r * std::cos(theta),
                    r * std::sin(theta));
      text += line;
    }
  }
  text += "      -1\nCONC\n";
  int id = 0;
  for (int j = 0; j < nj; ++j) {
    for (int i = 0; i < ni; ++i) {
      std::snprintf(line, sizeof line, "%d 204 %d %d %d %d %d\n", ++id,
                    vxtest::sector_material(run, rotor, i, j), node(i, j), node(i + 1, j),
                    node(i + 1, j + 1), node(i, j + 1));
      text += line;
    }
  }
  if (!rotor) {
    std::snprintf(line, sizeof line, "%d 101 3 %d\n", ++id, node(0, 0));
    text += line;
  }
  return text + "      -1\n";
}

// The element rows of a stator/rotor run of run drawn as two-dimensional sections 20 mm
// thick (GEOMETRY 1), whose end faces are Bn = 0 planes or (periodicEnds) one periodic
// condition.
std::vector<std::pair<int, std::vector<double>>> run_sections(const StatorRotorRun& run,
                                                              bool periodicEnds) {
  RunDirectory dir;
  dir.Write("input", vxtest::replaced(stator_rotor_input(run), "\n0 0.0 0\nCOORDINATE",
                                      periodicEnds ? "\n1 0.02 0 -1\nCOORDINATE"
                                                   : "\n1 0.02 0\nCOORDINATE"));
  dir.Write("pre_geom2D", sector_section(run, false));
  dir.Write("rotor_mesh2D", sector_section(run, true));
  dir.PrepareSiblings(run.processes, {"input", "pre_geom2D", "rotor_mesh2D"});
  const auto result = vxtest::run_program(dir.Dir(), run.processes, {}, 120);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
  for (int p = 0; p < run.processes; ++p) EXPECT_EQ(dir.Read("stderr", p), "") << p;
  return element_flux(dir, 0, run.processes);
}

// A machine drawn as a two-dimensional section whose end faces repeat (the GEOMETRY
// card's -1): the translation across the thickness joins them after the CYCLIC card's
// rotation, along which the sliding surface runs and to which the turning rotor's motion
// answers, and it joins the ends of the sliding chain (one edge across the thickness).
// The eight-pole stator magnet over the iron rotor turned off the divisions gives every
// element the flux density of the section between Bn = 0 end planes, on 2 and 4
// processes.
TEST(SlidingRun, ASectionWithPeriodicEndFacesTurnsItsRotorAsBetweenEndPlanes) {
  for (int processes : {2, 4}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    StatorRotorRun run = iron_rotor_run(processes);
    run.angle = 1.3 * 30.0;
    expect_same_element_fields(by_element(run_sections(run, false)),
                               by_element(run_sections(run, true)), 12);
  }
}


// A coil on the z axis (an infinite line current of 2 kA, whose field is the same at
// every rotor angle) over a salient iron rotor whose tooth stands mid-sector, on the
// run's processes. The air along the gap on both sides and in the rotor's bore, meshed
// to the axis so that the current passes through no hole of the Bn = 0 boundary, is a
// reduced-potential region, which the coil drives through its source potentials on the
// faces of the rotor's tooth and of the stator's outer layer (a total-potential region
// of air), regularised; the source terms of the gap layers' elements fall partly on
// sliding edges, on both sides of the gap.
StatorRotorRun coil_run(int processes) {
  StatorRotorRun run = iron_rotor_run(processes);
  run.magnet = "COIL 5 1 1 0 0 1\nLINE 2000.0\n0.0 0.0 0.0 0.0 0.0 1.0\nEND\n";
  run.salient = true;
  run.toothCell = 1;
  run.reducedGap = true;
  run.meshedBore = true;
  return run;
}

// The coil's load on the sliding edges reaches the slide unknowns: with the rotor at
// rest every element shows the flux density of the conforming mesh.
TEST(SlidingRun, ACoilAlongTheSlidingSurfaceLoadsTheSlideUnknowns) {
  StatorRotorRun run = coil_run(2);
  run.angle = 0.0;
  expect_conforming_field(run, 1e-3);
}

// The coil's load on the rotor's sliding edges follows the rotor: the run whose rotor
// turns by a motion of angle phi gives, element by element, the field of the run whose
// rotor mesh was turned by phi beforehand (the tooth's source terms placed at the
// positions of the turned edges), at fractional, whole and negative divisions and beyond
// one period, on 2 and 4 processes. Loads put on the slide unknowns of the rotor at rest
// fail it.
TEST(SlidingRun, ACoilsFieldOnATurningRotorIsThatOfTheTurnedMesh) {
  constexpr double division = 30.0;
  for (int processes : {2, 4}) {
    for (double divisions : {0.3, 1.0, 7.5, -0.4}) {
      SCOPED_TRACE(std::to_string(processes) + " processes, " + std::to_string(divisions) +
                   " divisions");
      StatorRotorRun run = coil_run(processes);
      run.angle = divisions * division;
      const auto moving = by_element(run_stator_rotor(run));
      run.angle = 0.0;
      const auto turned = by_element(run_stator_rotor(run, divisions * division));
      ASSERT_EQ(moving.size(), 30u);
      ASSERT_EQ(turned.size(), 30u);
      const double largest = largest_flux(turned);
      ASSERT_GT(largest, 1e-3);
      for (const auto& [id, b] : turned) {
        const std::vector<double>& m = moving.at(id);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k], b[k], 1e-8 * largest) << id << " " << k;
      }
    }
  }
}

// A rotor whose bore is left out of the mesh leaves a hole through the Bn = 0 surface
// that the stator and the rotor make together, joined along the rims of the sliding
// surface, where their nodes lie apart once the rotor's mesh is turned or of other
// cells. With a coil and a magnetic material the run then stops once its meshes are
// made, as the same sectors meshed as one conforming mesh stop, with the message of the
// conforming mesh (its facet count where the rotor has the conforming mesh's cells); a
// meshed bore or magnets alone run, as the conforming mesh does. Rows:
// periodic and antiperiodic sectors; a LINE on the axis, a LOOP about it in the stator,
// two opposite lines in the stator; the rotor's mesh at the stator's nodes, turned off
// them and beyond a period, of other cells and of tetrahedra; 2 and 4 processes.
TEST(SlidingRun, ARotorBoreLeftOutOfTheMeshIsJudgedAsTheConformingMeshsHole) {
  const std::string line = "COIL 5 1 1 0 0 1\nLINE 2000.0\n0.0 0.0 0.0 0.0 0.0 1.0\nEND\n";
  const std::string loop = "COIL 5 1 1 0 0 1\nLOOP 500.0 0.08 0.005 0 0\nEND\n";
  const std::string opposite =
      "COIL 5 1 1 0 0 1\nLINE 2000.0\n0.0 0.08 0.0 0.0 0.0 1.0\nEND\n"
      "COIL 6 1 1 0 0 1\nLINE -2000.0\n0.0 -0.08 0.0 0.0 0.0 1.0\nEND\n";
  struct Case {
    const char* name;
    double sector;
    int symmetricity;
    int cells;
    int rotorCells;
    bool tetrahedra;
    std::string source;
    bool meshedBore;
    double turned;
    int processes;
    bool refused;
  };
  const std::vector<Case> cases = {
      {"line, rotor at the nodes", 90, 0, 3, 3, false, line, false, 0, 2, true},
      {"line, rotor turned off the nodes", 90, 0, 3, 3, false, line, false, 10, 4, true},
      {"loop, rotor of other cells and tetrahedra beyond a period", 90, 0, 3, 5, true, loop, false,
       200, 4, true},
      {"antiperiodic, opposite lines", 180, 1, 6, 6, false, opposite, false, -37, 2, true},
      {"antiperiodic, meshed bore", 180, 1, 6, 6, false, opposite, true, 10, 4, false},
      {"magnets alone", 90, 0, 3, 3, false, vxtest::eight_pole_stator_magnet, false, 10, 2, false},
  };
  const std::string hole =
      "**** MAT_ID 1 is magnetic, COIL SERIES_NO 5 drives the model, and its Bn = 0 boundary "
      "holds a closed surface with 1 hole(s) through it: ";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    StatorRotorRun run;
    run.processes = c.processes;
    run.sector = c.sector;
    run.symmetricity = c.symmetricity;
    run.cells = c.cells;
    run.division = c.cells;
    run.magnet = c.source;
    run.rotorMu = 1000.0;
    run.salient = true;
    run.toothCell = 1;
    run.reducedGap = true;
    run.meshedBore = c.meshedBore;
    run.angle = 0.0;
    RunDirectory conforming;
    const auto reference = run_conforming_in(conforming, run);
    const std::string expected = conforming.Read("stderr");
    RunDirectory dir;
    dir.Write("input", stator_rotor_input(run));
    dir.Write("pre_geom", sector_mesh(run, false));
    StatorRotorRun rotor = run;
    rotor.cells = c.rotorCells;
    const std::string rotorMesh = sector_mesh(rotor, true, c.turned);
    dir.Write("rotor_mesh", c.tetrahedra ? vxtest::hexahedra_as_tetrahedra(rotorMesh) : rotorMesh);
    dir.PrepareSiblings(run.processes, {"input", "pre_geom", "rotor_mesh"});
    const auto result = vxtest::run_program(dir.Dir(), run.processes, {}, 120);
    const std::string stop = dir.Read("stderr");
    if (!c.refused) {
      EXPECT_EQ(reference.exitCode, 0) << expected;
      EXPECT_EQ(result.exitCode, 0) << result.err << stop;
      EXPECT_EQ(stop, "");
      continue;
    }
    EXPECT_EQ(reference.exitCode, 1);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    ASSERT_EQ(expected.rfind(hole, 0), 0u) << expected;
    const size_t facets = c.rotorCells == c.cells && !c.tetrahedra
                              ? expected.find(" outer facets within ")
                              : hole.size();
    EXPECT_EQ(stop.substr(0, facets), expected.substr(0, facets)) << stop;
    EXPECT_EQ(dir.Read("check").find("enter MakeSystemMatrices"), std::string::npos);
  }
}

// An axial element current (1 MA/m2) through the whole rotor sector in air: its vector
// potential on the gap cylinder is the same on every axial gap edge at any rotor angle,
// which the slide unknowns represent exactly, so with the rotor's gap elements loading
// the slide unknowns through the links of the rotor position (interpolation weights at
// fractional divisions) every stator element keeps the flux density it has with the
// rotor at rest and every rotor element its magnitude (its direction turns with the
// rotor), on 2 and 4 processes.
TEST(SlidingRun, AnAxialCurrentThroughTheRotorDoesNotDependOnTheRotorAngle) {
  constexpr double division = 30.0;
  for (int processes : {2, 4}) {
    std::map<int, std::vector<double>> atRest;
    double largest = 0.0;
    for (double divisions : {0.0, 0.3, 1.0, 7.5, -0.4}) {
      SCOPED_TRACE(std::to_string(processes) + " processes, " + std::to_string(divisions) +
                   " divisions");
      StatorRotorRun run;
      run.processes = processes;
      run.magnet = "ELMCUR 1 1 1 0\n1 1 2 1.0e6 0\n";
      run.division = 3;
      run.post = true;
      run.angle = divisions * division;
      const auto rows = by_element(run_stator_rotor(run));
      ASSERT_EQ(rows.size(), 24u);
      if (divisions == 0.0) {
        atRest = rows;
        largest = largest_flux(rows);
        ASSERT_GT(largest, 1e-3);
        continue;
      }
      for (const auto& [id, b] : rows) {
        const std::vector<double>& rest = atRest.at(id);
        // Stator elements by their components, the turning rotor's by the magnitude.
        const int first = id > 1000 || processes == 4 ? 3 : 0;
        for (int k = first; k < 4; ++k)
          EXPECT_NEAR(b[k], rest[k], 1e-8 * largest) << id << " " << k;
      }
    }
  }
}

// The flux linkage (Wb) that the source table of "output" prints for field source 1.
double printed_flux_linkage(const std::string& output) {
  const size_t table = output.find("***  Sources   ");
  EXPECT_NE(table, std::string::npos) << output;
  const size_t row = output.find("\n           1       ", table);
  EXPECT_NE(row, std::string::npos) << output;
  int id = 0;
  double current = 0.0, voltage = 0.0, flux = 0.0;
  if (table == std::string::npos || row == std::string::npos ||
      std::sscanf(output.c_str() + row, "%d %lf %lf %lf", &id, &current, &voltage, &flux) != 4)
    ADD_FAILURE() << output;
  return flux;
}

// An axial element current through the rotor driven at 2.5 A by a circuit or a network
// (a current supply of 1 A through a connection of 2.5, a 1 V supply over 0.4 ohm, a
// network's 1 V source over 0.4 ohm) gives, element by element, the field of the same
// element current of 2.5 A that nothing drives, on 2 and 4 processes, at a rotor angle of
// a third of a division, where the rotor's gap elements load the slide unknowns through
// interpolated links. A load on sliding edges that missed the current of the circuit or
// network would leave the gap elements with part of their load or the wrong amplitude.
TEST(SlidingRun, ACircuitOrNetworkDrivesTheLoadOnSlidingEdgesWithItsCurrent) {
  const std::string driven = "ELMCUR 1 1 1 0\n1 1 2 1.0e6 0\n";
  const struct {
    const char* name;
    std::string sources;
  } cases[] = {
      {"current supply", driven + "CIRCUIT\n1 1 0 2 2 0\n1\n2.5\n1 0 1 0.0\nEND\n"},
      {"voltage supply", driven + "CIRCUIT\n1 1 0 2 1 1\n1\n0.4\n1 1 1 0.0\nEND\n"},
      {"network", driven + "NETWORK 0\nVPS 1 1 2 1\nR 2 2 3 0.4\nFEM 3 3 1 1\nEND\n"},
  };
  for (int processes : {2, 4}) {
    StatorRotorRun run;
    run.processes = processes;
    run.division = 3;
    run.post = true;
    run.angle = 10.0;
    run.magnet = "ELMCUR 1 1 1 0\n1 1 2 2.5e6 0\n";
    const auto direct = by_element(run_stator_rotor(run));
    ASSERT_EQ(direct.size(), 24u);
    const double largest = largest_flux(direct);
    ASSERT_GT(largest, 1e-3);
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(processes) + " processes");
      run.magnet = c.sources;
      const auto rows = by_element(run_stator_rotor(run));
      ASSERT_EQ(rows.size(), 24u);
      for (const auto& [id, b] : rows) {
        for (int k = 0; k < 3; ++k)
          EXPECT_NEAR(b[k], direct.at(id)[k], 1e-8 * largest) << id << " " << k;
      }
    }
  }
}

// The flux linkage of a circuit-driven element current through the rotor or the stator
// sector up to the gap includes the part of its load on sliding edges: with the rotor at
// rest and a division of the sliding surface per cell, the slide unknowns are the gap
// edges of a conforming mesh, so on 2 and 4 processes the printed flux linkage is that
// of the one-process run of the conforming mesh (printed to six digits).
TEST(SlidingRun, TheFluxLinkageOfACircuitIncludesItsLoadOnSlidingEdges) {
  for (const char* material : {"1", "2"}) {
    StatorRotorRun run;
    run.magnet = std::string("ELMCUR 1 1 1 0\n") + material +
                 " 1 2 1.0e6 0\nCIRCUIT\n1 1 0 2 2 0\n1\n2.5\n1 0 1 0.0\nEND\n";
    run.angle = 0.0;
    run.division = 3;
    run.post = true;
    std::string output;
    ASSERT_EQ(run_conforming(run, &output).size(), 24u);
    const double reference = printed_flux_linkage(output);
    ASSERT_GT(std::fabs(reference), 0.0);
    for (int processes : {2, 4}) {
      SCOPED_TRACE(std::string("material ") + material + ", " + std::to_string(processes) +
                   " processes");
      run.processes = processes;
      ASSERT_EQ(run_stator_rotor(run, 0.0, nullptr, &output).size(), 24u);
      EXPECT_NEAR(printed_flux_linkage(output), reference, 1e-5 * std::fabs(reference)) << output;
    }
  }
}

// REGION_FACTOR (of the CIRCUIT card) scales the field matrix and every load alike, so it
// leaves the field as it is: with the air on both sides of the gap of a salient iron
// rotor magnetised radially with eight poles (the rotor's part turned by 10 degrees, so
// the loads of the two sides on the slide unknowns do not cancel) and a circuit-driven
// element current through the outer stator, a factor of 2 gives the field of the
// factor 1 element by element.
TEST(SlidingRun, TheRegionFactorScalesTheLoadsOnSlidingEdgesAsTheOthers) {
  std::map<int, std::vector<double>> unscaled;
  double largest = 0.0;
  for (const char* factor : {"0", "2.0"}) {
    SCOPED_TRACE(std::string("REGION_FACTOR ") + factor);
    StatorRotorRun run;
    run.magnet = std::string("MAGNET 1 1 1 2\n1 8 0\n1 1.0\n3 1 1.0 0 0\n") +
                 "ELMCUR 2 1 1 0\n2 1 2 1.0e6 0\n" + "CIRCUIT\n1 1 " + factor +
                 " 2 2 1\n2\n1 0 1 0.0\nEND\n";
    run.salient = true;
    run.rotorMu = 1000.0;
    run.division = 3;
    run.angle = 10.0;
    run.post = true;
    const auto rows = by_element(run_stator_rotor(run));
    ASSERT_EQ(rows.size(), 24u);
    if (unscaled.empty()) {
      unscaled = rows;
      largest = largest_flux(rows);
      ASSERT_GT(largest, 0.1);
      continue;
    }
    for (const auto& [id, b] : rows) {
      for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(b[k], unscaled.at(id)[k], 1e-8 * largest) << id << " " << k;
    }
  }
}

// The stator magnet with eight poles, air everywhere, the rotor at rest: every element
// shows the flux density of the conforming mesh. The gap's edges on the top and bottom
// faces lie on the far boundary (Bn = 0), which takes its faces only after the sliding
// edges are marked; left free, their slide unknowns give the elements along the gap an
// axial flux density that the conforming mesh does not have, which a field that is the
// same at every angle does not show.
TEST(SlidingRun, AStatorMagnetOfEightPolesGivesTheFieldOfTheConformingMesh) {
  StatorRotorRun run;
  run.magnet = stator_magnet;
  run.angle = 0.0;
  run.division = 3;
  run.post = true;
  expect_conforming_field(run, 0.1);
}

// A stator magnet with eight poles and an iron rotor: the run whose rotor turns by a motion
// of angle phi gives the field of the run whose rotor mesh was turned by phi beforehand
// and stands still, element by element (the rotor's elements in the frame of the turned
// mesh), at whole, fractional and negative divisions and beyond one period, and four
// processes give the field of two. A wrong sign of the slide, a missed motion update or
// sides that disagree on the links fail it. The iron is linear, or follows a B-H curve
// (Newton iterations to a residual of 1e-10) under the strong magnet, which drives the
// rotor beyond the curve's knee at 0.5 T; the rotor's elements along the sliding surface
// then take their Jacobian and residual at the slide block's rows, and a Jacobian that
// lacked their sliding terms would not let the iteration converge.
TEST(SlidingRun, TheTurningRotorGivesTheFieldOfTheTurnedMesh) {
  constexpr double division = 30.0;
  for (bool nonlinear : {false, true}) {
    std::map<double, std::map<int, std::vector<double>>> onTwo;
    for (int processes : {2, 4}) {
      for (double divisions : {0.3, 1.0, 7.5, -0.4}) {
        SCOPED_TRACE(std::string(nonlinear ? "B-H curve, " : "linear, ") +
                     std::to_string(processes) + " processes, " + std::to_string(divisions) +
                     " divisions");
        StatorRotorRun run;
        run.processes = processes;
        run.magnet = nonlinear ? strong_stator_magnet : stator_magnet;
        run.rotorMu = 1000.0;
        run.nonlinear = nonlinear;
        run.division = 3;
        run.post = true;
        run.angle = divisions * division;
        const auto moving = by_element(run_stator_rotor(run));
        run.angle = 0.0;
        double rotor = 0.0;
        const auto turned = by_element(run_stator_rotor(run, divisions * division, &rotor));
        ASSERT_EQ(moving.size(), 24u);
        ASSERT_EQ(turned.size(), 24u);
        ASSERT_GT(rotor, nonlinear ? 1.0 : 0.1);
        const double largest = largest_flux(turned);
        if (processes == 2) onTwo[divisions] = moving;
        for (const auto& [id, b] : turned) {
          const std::vector<double>& m = moving.at(id);
          for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k], b[k], 1e-8 * largest) << id << " " << k;
          // Four processes (two domains per mesh, whose elements are numbered by domain)
          // give the flux densities of two.
          if (processes == 2) continue;
          EXPECT_TRUE(holds_flux(onTwo[divisions], m, 1e-8 * largest)) << id;
        }
      }
    }
  }
}

// Four processes cut each sector mesh of four layers across the sliding chain: METIS
// halves its 2 x 2 x 4 cells in z, so that each domain sends the 12 edge positions of
// its half of the gap and holds one end ring of the chain, which the far boundary fixes
// (Bn = 0), but not the other. The eight-pole stator magnet with an iron rotor, at rest
// and turned by fractions of a division, gives on four processes the flux densities of
// two, whose domains hold both end rings.
TEST(SlidingRun, DomainsCutAcrossTheSlidingChainGiveTheFieldOfTwo) {
  constexpr double division = 45.0;
  for (double divisions : {0.0, 0.3, -0.4}) {
    SCOPED_TRACE(std::to_string(divisions) + " divisions");
    StatorRotorRun run;
    run.magnet = stator_magnet;
    run.rotorMu = 1000.0;
    run.cells = 2;
    run.layers = 4;
    run.division = 2;
    run.post = true;
    run.angle = divisions * division;
    const auto two = by_element(run_stator_rotor(run));
    ASSERT_EQ(two.size(), 32u);
    const double largest = largest_flux(two);
    ASSERT_GT(largest, 0.1);
    run.processes = 4;
    RunDirectory dir;
    prepare_stator_rotor(dir, run);
    const auto result = vxtest::run_program(dir.Dir(), run.processes, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
    for (int p = 0; p < run.processes; ++p) {
      const std::string check = dir.Read("check", p);
      for (int d = 0; d < run.processes; ++d) {
        if (d == p) continue;
        const std::string received = "domain=" + std::to_string(d) + ": from=" +
                                     std::to_string(d) + ", to=" + std::to_string(p) +
                                     ", count=12\n";
        ASSERT_NE(check.find(received), std::string::npos) << p << "\n" << check;
      }
    }
    const auto four = element_flux(dir, 0, run.processes);
    ASSERT_EQ(four.size(), 32u);
    for (const auto& [id, b] : four) EXPECT_TRUE(holds_flux(two, b, 1e-8 * largest)) << id;
  }
}

// Below the knee of its B-H curve (0.5 T at 100 A/m) the rotor iron is linear with a
// relative permeability of 1 / (200 mu0): the Newton run of a turned rotor gives, element
// by element, the field of the linear run with that permeability, on two and four
// processes. Residuals of the rotor's elements along the sliding surface that missed
// the slide block's rows leave a residual the iteration converges to another field with.
// The first Newton correction starts from zero and reaches that field at once, so the
// largest change of B it reports (CHECK_B) is the rotor's largest |B|, which the rotor's
// elements along the sliding surface hold.
TEST(SlidingRun, ANewtonRunBelowTheKneeOfItsCurveIsTheLinearRun) {
  constexpr double division = 30.0;
  constexpr double mu0 = 1.2566370614359173e-6;
  for (int processes : {2, 4}) {
    for (double divisions : {0.3, 7.5}) {
      SCOPED_TRACE(std::to_string(processes) + " processes, " + std::to_string(divisions) +
                   " divisions");
      StatorRotorRun run;
      run.processes = processes;
      run.magnet = stator_magnet;
      run.division = 3;
      run.post = true;
      run.angle = divisions * division;
      run.nonlinear = true;
      run.checkB = 0.01;
      double rotor = 0.0;
      std::string output;
      const auto newton = by_element(run_stator_rotor(run, 0.0, &rotor, &output));
      ASSERT_GT(rotor, 0.3);
      ASSERT_LT(rotor, 0.5);
      const size_t line = output.find("Max delta B = ");
      ASSERT_NE(line, std::string::npos) << output;
      double firstChange = 0.0;
      ASSERT_EQ(std::sscanf(output.c_str() + line, "Max delta B = %lf", &firstChange), 1);
      EXPECT_NEAR(firstChange, rotor, 0.01 * rotor);

      run.nonlinear = false;
      run.rotorMu = 1.0 / (vxtest::rotor_initial_reluctivity * mu0);
      const auto linear = by_element(run_stator_rotor(run));
      ASSERT_EQ(newton.size(), 24u);
      ASSERT_EQ(linear.size(), 24u);
      const double largest = largest_flux(linear);
      for (const auto& [id, b] : linear) {
        const std::vector<double>& n = newton.at(id);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(n[k], b[k], 1e-8 * largest) << id << " " << k;
      }
    }
  }
}

// The element rows of every process's "magnetic" file, step by step: each process writes
// one block of its elements per output step.
std::vector<std::map<int, std::vector<double>>> element_flux_by_step(RunDirectory& dir,
                                                                     int processes, int steps) {
  std::vector<std::map<int, std::vector<double>>> byStep(static_cast<size_t>(steps));
  for (int p = 0; p < processes; ++p) {
    const auto own = vxtest::noryx_block_lines(dir.Read("magnetic", p), "EVAL");
    EXPECT_EQ(own.size() % static_cast<size_t>(steps), 0u) << p;
    const size_t perStep = own.size() / static_cast<size_t>(steps);
    for (size_t r = 0; r < own.size(); ++r) byStep[r / perStep][own[r].first] = own[r].second;
  }
  return byStep;
}

// A rotor that turns by more than a division of the sliding surface between steps (and
// once by a whole period) links its slide unknowns anew at every step: each step of the
// run gives the field of a one-step run of that rotor position, element by element, and
// four processes the field of two. Step times differ from the one-step runs' but the
// magnet does not depend on time.
TEST(SlidingRun, ATurningRotorRenumbersItsSlideBlockEveryStep) {
  constexpr double degreesPerStep = 40.0;  // a division is 30 degrees
  constexpr int steps = 4;
  std::vector<std::map<int, std::vector<double>>> onTwo;
  for (int processes : {2, 4}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    RunDirectory dir;
    StatorRotorRun run = iron_rotor_run(processes);
    run.angle = degreesPerStep;
    run.steps = steps;
    prepare_stator_rotor(dir, run);
    const auto result = vxtest::run_program(dir.Dir(), processes, {}, 240);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
    EXPECT_EQ(vxtest::count_of(dir.Read("output", 0), "*** ICCG converges ***"), steps);
    const auto turning = element_flux_by_step(dir, processes, steps);
    for (int step = 0; step < steps; ++step) {
      SCOPED_TRACE("step " + std::to_string(step + 1));
      StatorRotorRun single = run;
      single.steps = 1;
      single.angle = degreesPerStep * (step + 1);
      const auto alone = by_element(run_stator_rotor(single));
      ASSERT_EQ(alone.size(), 24u);
      ASSERT_EQ(turning[static_cast<size_t>(step)].size(), 24u);
      double largest = 0.0;
      for (const auto& [id, b] : alone) largest = std::max(largest, b[3]);
      ASSERT_GT(largest, 0.1);
      for (const auto& [id, b] : alone) {
        const std::vector<double>& m = turning[static_cast<size_t>(step)].at(id);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k], b[k], 1e-8 * largest) << id << " " << k;
      }
      if (processes == 2) {
        onTwo.push_back(alone);
        continue;
      }
      // Four processes number the elements by domain: every element of four has its
      // flux density among those of two.
      const auto& two = onTwo[static_cast<size_t>(step)];
      for (const auto& [id, b] : turning[static_cast<size_t>(step)]) {
        EXPECT_TRUE(holds_flux(two, b, 1e-8 * largest)) << id;
      }
    }
  }
}

// The torques about the z axis in the nodal-force table of an "output": the rows of the
// stator's and of the rotor's mesh (one row each, however many domains the meshes were
// cut into), the model's total and the stator magnet's (material 2).
struct TorquesAboutZ {
  double stator = 0.0;
  double rotor = 0.0;
  double total = 0.0;
  double magnet = 0.0;
};

TorquesAboutZ printed_torques(const std::string& output) {
  TorquesAboutZ torques;
  const auto mz = [&output](const char* label) {
    const std::vector<double> row = vxtest::table_row(output, label);
    EXPECT_EQ(row.size(), 6u) << label << output;
    return row.size() == 6u ? row[5] : 0.0;
  };
  EXPECT_EQ(vxtest::count_of(output, "\n Stator "), 1) << output;
  EXPECT_EQ(vxtest::count_of(output, "\n Rotor "), 1) << output;
  torques.stator = mz(" Stator       ");
  torques.rotor = mz(" Rotor        ");
  torques.total = mz(" Total        ");
  torques.magnet = mz("   MAT       2");
  return torques;
}

// The stator magnet over a salient iron rotor (one tooth per sector, air on both sides of
// the gap, twelve cells per sector in the angle and four across each mesh's radii) with
// `refinement` times as many cells in the angle and across the radii (the same geometry),
// at rotor angle `degrees`, with the nodal-force table.
StatorRotorRun torque_run(int processes, int refinement, double degrees) {
  StatorRotorRun run = vxtest::salient_iron_rotor(processes, 12 * refinement, 4 * refinement);
  run.airLayers = refinement;
  run.angle = degrees;
  return run;
}

TorquesAboutZ run_torques(const StatorRotorRun& run) {
  std::string output;
  run_stator_rotor(run, 0.0, nullptr, &output);
  return printed_torques(output);
}

// The torque of the stator magnet on the rotor about the z axis is the reaction of the
// rotor's on the stator: at every rotor angle the rotor's rows sum to minus the stator's
// within 2 %. The gap nodes of the two meshes coincide at rest, so a row that took the
// other mesh's forces on them fails it. What is exact is checked tightly: the virtual-work
// forces of each element sum to no force and no torque, so the model's total torque is
// zero, and the stator's rows, the negated torque of its forces on its gap nodes, equal
// the torque on its other nodes, all of them nodes of the magnet. The rotor's and the
// stator's rows differ by the torque of the nodal forces on the air nodes along the gap,
// which only a finer mesh removes.
TEST(SlidingRun, TheRotorAndStatorTorquesAreActionAndReaction) {
  constexpr double division = 7.5;  // degrees: twelve divisions over the period
  for (int processes : {2, 3, 4}) {
    for (double divisions : {0.3, 1.2, 7.5, -0.4}) {
      SCOPED_TRACE(std::to_string(processes) + " processes, " + std::to_string(divisions) +
                   " divisions");
      const TorquesAboutZ torques = run_torques(torque_run(processes, 1, divisions * division));
      EXPECT_GT(std::fabs(torques.stator), 1e-4);
      EXPECT_NEAR(torques.rotor, -torques.stator, 0.02 * std::fabs(torques.stator));
      EXPECT_NEAR(torques.total, 0.0, 1e-10 * std::fabs(torques.stator));
      // The printed rows carry six digits.
      EXPECT_NEAR(torques.stator, torques.magnet, 2e-5 * std::fabs(torques.stator));
    }
  }
}

// The rows' imbalance is the discretisation's: each halving of the cells in the angle and
// across the radii more than halves it (1.8 %, 0.74 % and 0.22 % of the torque), at rest
// and at a rotor angle off the divisions. A row that missed or doubled nodes, or took
// the wrong torque arm, leaves an imbalance that does not vanish with the cell size.
TEST(SlidingRun, TheImbalanceOfTheRotorAndStatorTorquesVanishesWithTheCellSize) {
  for (double degrees : {0.0, 2.25}) {
    double coarser = 0.0;
    for (int refinement : {1, 2, 4}) {
      SCOPED_TRACE(std::to_string(degrees) + " degrees, refinement " + std::to_string(refinement));
      const TorquesAboutZ torques = run_torques(torque_run(2, refinement, degrees));
      ASSERT_GT(std::fabs(torques.stator), 1e-4);
      const double imbalance =
          std::fabs(torques.rotor + torques.stator) / std::fabs(torques.stator);
      if (refinement > 1) {
        EXPECT_LT(imbalance, 0.5 * coarser);
      }
      coarser = imbalance;
    }
  }
}

// The torque run at a rotor angle off the cells (2.25 degrees) with a stator of
// statorCells and a rotor of rotorCells cells in the angle over the period (the same
// tooth and magnet), the slide divided `division` times. The run's result, with the
// run directory kept in dir.
vxtest::RunResult run_cells(RunDirectory& dir, int statorCells, int rotorCells, int division) {
  StatorRotorRun run = torque_run(2, 1, 2.25);
  run.division = division;
  run.cells = statorCells;
  dir.Write("input", stator_rotor_input(run));
  dir.Write("pre_geom", sector_mesh(run, false));
  run.cells = rotorCells;
  dir.Write("rotor_mesh", sector_mesh(run, true));
  dir.PrepareSiblings(run.processes, {"input", "pre_geom", "rotor_mesh"});
  return vxtest::run_program(dir.Dir(), run.processes, {}, 120);
}

// The slide unknowns follow the edges of the fixed mesh, the stator: a division as the
// stator's cells ties a coarser rotor to them, and its torques are action and reaction
// (within 2 %, as at equal cells). The division of the rotor's cells, coarser than the
// stator's, would tie the stator's gap edges to half as many unknowns (a coarser field
// along the gap than the stator's mesh has, which moved the torque by up to half its
// peak); one finer than the stator's cells leaves slide unknowns between its nodes that
// only the rotor takes, so that off the cells' grid the meshes come apart, which a finer
// rotor does not mend. Both are refused before the matrices, with the stator's cells.
TEST(SlidingRun, TheSlideDivisionIsTheStatorsCellCountWhateverTheRotorsCells) {
  {
    RunDirectory dir;
    const auto result = run_cells(dir, 24, 12, 24);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const TorquesAboutZ torques = printed_torques(dir.Read("output"));
    ASSERT_GT(std::fabs(torques.rotor), 1e-2);
    EXPECT_NEAR(torques.rotor, -torques.stator, 0.02 * std::fabs(torques.rotor));
  }
  struct Case {
    int statorCells, rotorCells, division;
    std::string refusal;
  };
  const std::vector<Case> cases = {
      {24, 12, 12,
       "**** DIVISION 12 of the sliding surface (CYCLIC card) is coarser than the cells of the "
       "fixed mesh along it: 24 cells over the period of 90 degrees, from 3.75 to 3.75 degrees "
       "long; a cell end lies up to 0.5 of a division off the multiples of 7.5 degrees"},
      {12, 24, 24,
       "**** DIVISION 24 of the sliding surface (CYCLIC card) is finer than the cells of the "
       "fixed mesh along it: 12 cells over the period of 90 degrees, from 7.5 to 7.5 degrees "
       "long; a cell end lies up to 0 of a division off the multiples of 3.75 degrees and a "
       "cell differs up to 1 of a division from one division."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.refusal);
    RunDirectory dir;
    const auto result = run_cells(dir, c.statorCells, c.rotorCells, c.division);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    EXPECT_NE(dir.Read("stderr").find(c.refusal), std::string::npos) << dir.Read("stderr");
    EXPECT_EQ(dir.Read("check").find("enter MakeSystemMatrices"), std::string::npos);
  }
}

// The forces along x in the nodal-force table of an "output": the stator's and the
// slider's rows, the model's total, and whether the table notes a mesh whose sliding face
// force-bearing elements touch.
struct ForcesAlongX {
  double stator = 0.0;
  double slider = 0.0;
  double total = 0.0;
  bool noted = false;
};

// The linear motor of the torque run's salient model: the stator magnetised across the
// gap with one pole pair over the 80 mm period (MY = sin(2 pi x / 80 mm)) under an iron
// slider of one tooth per period, twelve cells in x and four across each mesh, with
// `refinement` times as many in x and across, `airLayers` cells of air along each side
// of the gap (as many as refinement by default), the slider moved by `slide` (m).
ForcesAlongX linear_forces(int processes, int refinement, double slide, int airLayers = -1) {
  StatorRotorRun run = torque_run(processes, refinement, 0.0);
  run.linear = true;
  run.slide = slide;
  if (airLayers >= 0) run.airLayers = airLayers;
  run.magnet =
      "MAGNET 1 1 1 3\nf(x,y,z) = 0;;\nf(x,y,z) = sin(2*PI*x/0.08);;\nf(x,y,z) = 0;;\n2 0\n";
  std::string output;
  run_stator_rotor(run, 0.0, nullptr, &output);
  const auto fx = [&output](const char* label) {
    const std::vector<double> row = vxtest::table_row(output, label);
    EXPECT_EQ(row.size(), 6u) << label << output;
    return row.size() == 6u ? row[0] : 0.0;
  };
  ForcesAlongX f;
  f.stator = fx(" Stator       ");
  f.slider = fx(" Rotor        ");
  f.total = fx(" Total        ");
  f.noted = output.find(" Note: elements of force-bearing materials touch the sliding face of") !=
            std::string::npos;
  return f;
}

// The slider of a linear motor and its stator push each other along x with equal and
// opposite forces: the rows' imbalance is the discretisation's, as for the rotor's
// torque, and each halving of the cells in x and across more than halves it (4.9 %,
// 1.2 % and 0.28 % of the force, at rest and off the divisions), within 2 % from the
// first refinement on, on two processes and on four (each mesh cut in two). The model's
// total is nothing.
TEST(SlidingRun, TheStatorAndSliderForcesOfALinearMotorAreActionAndReaction) {
  for (double slide : {0.0, 0.003}) {
    double coarser = 0.0;
    for (int refinement : {1, 2, 4}) {
      SCOPED_TRACE(std::to_string(slide) + " m, refinement " + std::to_string(refinement));
      const ForcesAlongX f = linear_forces(2, refinement, slide);
      ASSERT_GT(std::fabs(f.stator), 0.1);
      const double imbalance = std::fabs(f.stator + f.slider) / std::fabs(f.stator);
      std::printf("slide %g m, refinement %d: stator %.5e N, slider %.5e N, imbalance %.2f %%\n",
                  slide, refinement, f.stator, f.slider, 100.0 * imbalance);
      if (refinement > 1) {
        EXPECT_LT(imbalance, 0.5 * coarser);
        EXPECT_LT(imbalance, 0.02);
      }
      EXPECT_NEAR(f.total, 0.0, 1e-10 * std::fabs(f.stator));
      EXPECT_FALSE(f.noted);
      coarser = imbalance;
      if (refinement == 2) {
        const ForcesAlongX four = linear_forces(4, refinement, slide);
        EXPECT_NEAR(four.stator, f.stator, 1e-4 * std::fabs(f.stator));
        EXPECT_NEAR(four.slider, f.slider, 1e-4 * std::fabs(f.stator));
      }
    }
  }
}

// With the iron and the magnet up to the sliding face (no air along it) a row misses the
// forces on its face's nodes, which the elements there carry, and its imbalance does not
// fall with the cell size (80 % and more here): the table says so under the rows.
TEST(SlidingRun, ForceRowsOfMeshesWhoseMaterialsTouchTheSlidingFaceAreNoted) {
  const ForcesAlongX touching = linear_forces(2, 1, 0.003, 0);
  EXPECT_TRUE(touching.noted);
  EXPECT_GT(std::fabs(touching.stator + touching.slider), 0.5 * std::fabs(touching.stator));
}

// The stator magnet over a rotor of iron, each filling its mesh up to the gap, with the
// nodal-force table, on two and four processes: the run whose rotor turns by 10 degrees
// (off the divisions) gives, node by node, the flux densities of the run whose rotor mesh
// was turned by 10 degrees beforehand, and material rows of nothing: each is the force
// and torque on all nodes of its mesh, which the elements' virtual-work forces sum to
// nothing. The nodes of the two meshes at the ends of the gap coincide in the mesh files
// of the turning run (its rotor is turned only by the motion): a sum over the domains
// that took them for one node would add the stator's forces and flux densities to the
// rotor's there.
TEST(SlidingRun, TheMaterialRowsAndNodeValuesOfATurningRotorAreThoseOfTheTurnedMesh) {
  constexpr double degrees = 10.0;
  for (int processes : {2, 4}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    StatorRotorRun run = iron_rotor_run(processes);
    run.forces = true;
    std::string rows[2];
    std::map<int, std::vector<double>> nodes[2];
    for (int turned : {0, 1}) {
      RunDirectory dir;
      run.angle = turned ? 0.0 : degrees;
      prepare_stator_rotor(dir, run, turned ? degrees : 0.0);
      const auto result = vxtest::run_program(dir.Dir(), processes, {}, 120);
      ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
      rows[turned] = dir.Read("output", 0);
      for (int p = 0; p < processes; ++p) {
        for (const auto& [id, b] : vxtest::noryx_block_lines(dir.Read("magnetic", p), "STRE"))
          nodes[turned][id] = b;
      }
    }
    const std::vector<double> stator = vxtest::table_row(rows[1], " Stator       ");
    ASSERT_EQ(stator.size(), 6u) << rows[1];
    const double force = std::hypot(stator[0], stator[1]);
    ASSERT_GT(force, 1.0);
    for (const char* material : {"   MAT       1", "   MAT       2"}) {
      SCOPED_TRACE(material);
      const std::vector<double> moving = vxtest::table_row(rows[0], material);
      ASSERT_EQ(moving.size(), 6u) << rows[0];
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(moving[k], 0.0, 1e-9 * force) << k;
      for (int k = 3; k < 6; ++k) EXPECT_NEAR(moving[k], 0.0, 1e-9 * force * 0.09) << k;
    }
    ASSERT_EQ(nodes[0].size(), nodes[1].size());
    double largest = 0.0;
    for (const auto& [id, b] : nodes[1]) largest = std::max(largest, b.at(3));
    ASSERT_GT(largest, 0.1);
    for (const auto& [id, b] : nodes[1]) {
      const std::vector<double>& m = nodes[0].at(id);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(m[k], b[k], 1e-8 * largest) << id << " " << k;
    }
  }
}

// The salient model of twelve cells in the angle (a 7.5-degree division), two across
// each mesh's radii, the stator of tetrahedra (hexahedra_as_tetrahedra) as a mesher gives
// it, the rotor at `degrees`, the slide divided `division` times.
StatorRotorRun generated_sector(int processes, int division, double degrees) {
  StatorRotorRun run = vxtest::salient_iron_rotor(processes, 12, 2);
  run.division = division;
  run.angle = degrees;
  return run;
}

// The native mesh text with every node line "id x y z" replaced by rewrite(id, x, y, z)
// (the line itself when it returns an empty string).
std::string rewrite_nodes(
    const std::string& text,
    const std::function<std::string(int, double, double, double)>& rewrite) {
  std::istringstream in(text);
  std::string out, line;
  while (std::getline(in, line)) {
    std::istringstream words(line);
    int id = 0;
    double x = 0.0, y = 0.0, z = 0.0;
    std::string rest;
    if (words >> id >> x >> y >> z && !(words >> rest)) {
      const std::string rewritten = rewrite(id, x, y, z);
      if (!rewritten.empty()) line = rewritten;
    }
    out += line + "\n";
  }
  return out;
}

// The native mesh text with the nodes on the gap circle (r = 50 mm) that stand at an odd
// multiple of `cell` radians turned by `delta` radians: the rounding of a mesher.
std::string turn_gap_nodes(const std::string& text, double cell, double delta) {
  return rewrite_nodes(text, [cell, delta](int id, double x, double y, double z) {
    const double theta = std::atan2(y, x);
    if (std::fabs(std::hypot(x, y) - 0.05) >= 1e-12 ||
        static_cast<long>(std::lround(theta / cell)) % 2 != 1)
      return std::string();
    char turned[160];
    std::snprintf(turned, sizeof turned, "%d %.17g %.17g %.17g", id,
                  0.05 * std::cos(theta + delta), 0.05 * std::sin(theta + delta), z);
    return std::string(turned);
  });
}

// Runs the generated sector with the stator mesh `stator` (the rotor's as generated),
// keeping the run directory in dir.
vxtest::RunResult run_generated(RunDirectory& dir, const StatorRotorRun& run,
                                const std::string& stator) {
  dir.Write("input", stator_rotor_input(run));
  dir.Write("pre_geom", stator);
  dir.Write("rotor_mesh", sector_mesh(run, true));
  dir.PrepareSiblings(run.processes, {"input", "pre_geom", "rotor_mesh"});
  return vxtest::run_program(dir.Dir(), run.processes, {}, 120);
}

// The slide unknowns are the edges of the fixed mesh along the surface only when DIVISION
// is the count of its equal cells: a coarser division ties the stator's edges to fewer
// unknowns (DIVISION 3 of 12 turned the torque's sign), a finer one leaves unknowns that
// only the rotor takes. At rest the run of DIVISION 12 gives every element the field of
// the conforming mesh; every other DIVISION from 1 up is refused before the matrices,
// naming DIVISION, the stator's cells and why.
TEST(SlidingRun, EveryDivisionButTheStatorsCellCountIsRefused) {
  StatorRotorRun run = generated_sector(2, 12, 0.0);
  expect_conforming_field(run, 0.1);
  for (int division = 1; division <= 24; ++division) {
    if (division == 12 || (division > 13 && division < 24)) continue;
    SCOPED_TRACE("DIVISION " + std::to_string(division));
    run.division = division;
    RunDirectory dir;
    const auto result = run_generated(dir, run, sector_mesh(run, false));
    EXPECT_EQ(result.exitCode, 1) << result.err;
    const std::string refusal = "**** DIVISION " + std::to_string(division) +
                                " of the sliding surface (CYCLIC card) is " +
                                (division < 12 ? "coarser" : "finer") +
                                " than the cells of the fixed mesh along it: 12 cells over the "
                                "period of 90 degrees, from 7.5 to 7.5 degrees long;";
    EXPECT_NE(dir.Read("stderr").find(refusal), std::string::npos) << dir.Read("stderr");
    EXPECT_NE(dir.Read("stderr").find("DIVISION must be the number of the fixed mesh's cells"),
              std::string::npos);
    EXPECT_EQ(dir.Read("check").find("enter MakeSystemMatrices"), std::string::npos);
  }
}

// A mesher places the stator's gap nodes to its rounding: tetrahedra whose every other
// gap node is turned by up to 1e-6 of a cell either way run as the snapped mesh and give
// its torques off the cells' grid (2.25 degrees) to 1e-5; a node a thousandth of a cell
// off is refused, with the cells and the deviation found.
TEST(SlidingRun, MeshersRoundingOfTheStatorsGapNodesIsTakenWithinAMillionthOfACell) {
  const double cell = 1.5707963267948966 / 12;
  const StatorRotorRun run = generated_sector(2, 12, 2.25);
  const std::string tetrahedra = vxtest::hexahedra_as_tetrahedra(sector_mesh(run, false));
  TorquesAboutZ snapped;
  for (double share : {0.0, -1e-6, 1e-6, 1e-3}) {
    SCOPED_TRACE(std::to_string(share) + " of a cell");
    RunDirectory dir;
    const auto result = run_generated(dir, run, turn_gap_nodes(tetrahedra, cell, share * cell));
    if (share > 1e-4) {
      EXPECT_EQ(result.exitCode, 1) << result.err;
      EXPECT_NE(dir.Read("stderr").find("DIVISION 12 of the sliding surface (CYCLIC card) does "
                                        "not fall on the cells of the fixed mesh along it: 12 "
                                        "cells over the period of 90 degrees, from 7.4925 to "
                                        "7.5075 degrees long; a cell end lies up to 0.001 of a "
                                        "division off the multiples of 7.5 degrees"),
                std::string::npos)
          << dir.Read("stderr");
      continue;
    }
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const TorquesAboutZ torques = printed_torques(dir.Read("output"));
    if (share == 0.0) {
      ASSERT_GT(std::fabs(torques.rotor), 1e-4);
      snapped = torques;
      continue;
    }
    // The printed rows carry six digits.
    EXPECT_NEAR(torques.rotor, snapped.rotor, 1e-5 * std::fabs(snapped.rotor));
    EXPECT_NEAR(torques.stator, snapped.stator, 1e-5 * std::fabs(snapped.stator));
  }
}

// The stator mesh text of run with its sliding-surface marker (the line elements of
// property 3) replaced by the lines `lines` ("a b" node pairs; none: no marker).
std::string with_marker(const StatorRotorRun& run, const std::vector<std::pair<int, int>>& lines) {
  std::istringstream in(sector_mesh(run, false));
  std::string out, line;
  while (std::getline(in, line)) {
    if (line.find(" 102 3 ") == std::string::npos) out += line + "\n";
  }
  // The element block ends the file with its "-1" line.
  const std::string end = "      -1\n";
  out.resize(out.size() - end.size());
  int id = 900;
  for (const auto& [a, b] : lines) {
    out += std::to_string(++id) + " 102 3 " + std::to_string(a) + " " + std::to_string(b) + "\n";
  }
  return out + end;
}

// The native mesh text with every node's coordinates written to `digits` significant
// digits, as a mesher's output format may.
std::string round_coordinates(const std::string& text, int digits) {
  return rewrite_nodes(text, [digits](int id, double x, double y, double z) {
    char rounded[160];
    std::snprintf(rounded, sizeof rounded, "%d %.*g %.*g %.*g", id, digits, x, digits, y, digits,
                  z);
    return std::string(rounded);
  });
}

// The sliding surface is the marker's chain swept round the axis: a marker along the arc
// sweeps nothing (the rotor never coupled: no torque at all), one across the radii lies
// off the gap cylinder, one over half the height leaves the rest of the gap uncoupled,
// and none leaves no surface. A marker one ring out, on a cylinder the meshes do not meet
// on, and a stator whose coordinates are rounded by more than DISTANCE_JUDGE (4 digits:
// up to 5e-6 m off the gap radius) leave the meshes uncoupled, every torque zero; two
// chains mark no one surface. Each stops the run naming the element and its nodes, the
// chain's end and how far the rotor reaches beyond it, SURFACE_MAT_ID and the card, the
// faces found on and near the surface, or the separate chains.
TEST(SlidingRun, AMarkerThatDoesNotSpanTheSurfaceWhereTheMeshesMeetIsRefused) {
  const StatorRotorRun run = generated_sector(2, 12, 0.0);
  // GridMesh numbering: radius first, then the angle, then z (13 x 3 nodes per layer).
  const auto node = [](int i, int j, int k) { return 1 + i + 3 * (j + 13 * k); };
  const std::string meet =
      "**** The fixed and the moving mesh do not meet on the sliding surface given by the "
      "sliding-surface marker (line elements of SURFACE_MAT_ID 3, CYCLIC card), (r, z) from ";
  struct Case {
    const char* what;
    std::string stator;
    std::vector<std::string> refusal;
  };
  const std::vector<Case> cases = {
      {"along the arc",
       with_marker(run, {{node(0, 0, 0), node(0, 1, 0)}}),
       {"**** Line element 901 (nodes 1 and 4) of SURFACE_MAT_ID 3 (CYCLIC card) runs along "
        "the sliding direction (round the axis at one radius and height), so it marks no "
        "sliding surface."}},
      {"across the radii",
       with_marker(run, {{node(0, 0, 0), node(1, 0, 0)}}),
       {"**** The chain of the sliding-surface marker (line elements of SURFACE_MAT_ID 3, "
        "CYCLIC card) ends at (r, z) = (0.05, 0) m, and the moving mesh reaches 0.03 m beyond "
        "that end along the chain:"}},
      {"over half the height",
       with_marker(run, {{node(0, 0, 0), node(0, 0, 1)}}),
       {"**** The chain of the sliding-surface marker (line elements of SURFACE_MAT_ID 3, "
        "CYCLIC card) ends at (r, z) = (0.05, 0.01) m, and the moving mesh reaches 0.01 m "
        "beyond that end along the chain:"}},
      {"none",
       with_marker(run, {}),
       {"**** No sliding edges: no mesh holds a line element (code 102) of "
        "SURFACE_MAT_ID 3 (CYCLIC card), which marks the sliding surface."}},
      {"one ring out",
       with_marker(run, {{node(1, 0, 0), node(1, 0, 1)}, {node(1, 0, 1), node(1, 0, 2)}}),
       {meet + "(0.07, 0) to (0.07, 0.02) m: within DISTANCE_JUDGE 1e-06 m of it lie 0 faces "
               "of the fixed mesh and 0 of the moving mesh",
        "Check that the marker lies on the surface along which the moving mesh slides"}},
      {"stator rounded to 4 digits",
       round_coordinates(sector_mesh(run, false), 4),
       {meet, " of the moving mesh lie within 5e-05 m of it but not on it, their nodes up to "}},
      {"two chains",
       with_marker(run, {{node(0, 0, 0), node(0, 0, 1)}, {node(0, 12, 1), node(0, 12, 2)}}),
       {"**** The sliding edges of the sliding-surface marker (line elements of SURFACE_MAT_ID "
        "3, CYCLIC card) do not connect: they form 2 separate chains: from "}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    RunDirectory dir;
    const auto result = run_generated(dir, run, c.stator);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    for (const std::string& part : c.refusal)
      EXPECT_NE(dir.Read("stderr").find(part), std::string::npos) << dir.Read("stderr");
    EXPECT_EQ(dir.Read("check").find("enter MakeSystemMatrices"), std::string::npos);
  }
}

// The rotor sector of run (at rest) between its node layers `from` and `to` in z: one of
// the rotor's meshes of a run that cuts nothing (METIS 0).
std::string rotor_layers(const StatorRotorRun& run, int from, int to) {
  vxtest::GridMesh mesh{run.radial, run.cells, to - from, false, nullptr, nullptr};
  mesh.place = [&run, from](int i, int j, int k) {
    const double r = 0.02 + 0.03 * i / run.radial;
    const double theta = j * (1.5707963267948966 / run.cells);
    return VX_3dPoint{r * std::cos(theta), r * std::sin(theta), 0.02 * (from + k) / run.layers};
  };
  mesh.material = [&run](int i, int j, int) { return vxtest::sector_material(run, true, i, j); };
  return mesh.Text();
}

// With METIS 0 a stator/rotor run of PARALLEL_NO domains reads the counts of the stator's
// and the rotor's domains, the stator one mesh "pre_geom" and the rotor's domains
// "rotor_mesh", "rotor_mesh2", ... (here the rotor's layers in z), with one motion card
// per domain after the first. On three and four processes the run gives the torques of
// the two-process run and every element its field, the rotor turned off the cells.
TEST(SlidingRun, TheRotorMeshesOfARunWithoutACutGiveTheFieldOfTwoDomains) {
  StatorRotorRun run = generated_sector(2, 12, 2.25);
  run.layers = 3;
  std::string output;
  const auto two = by_element(run_stator_rotor(run, 0.0, nullptr, &output));
  const TorquesAboutZ reference = printed_torques(output);
  ASSERT_GT(std::fabs(reference.rotor), 1e-4);
  const double largest = largest_flux(two);
  for (int processes : {3, 4}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    run.processes = processes;
    const int rotors = processes - 1;
    RunDirectory dir;
    dir.Write("input", vxtest::replaced(stator_rotor_input(run),
                                        "\n2 0 " + std::to_string(processes) + " 0 1 0 0 0 0\n",
                                        "\n2 0 " + std::to_string(processes) +
                                            " 0 0 0 0 0 0\n* NO_STATOR_MESH * NO_ROTOR_MESH *\n1 " +
                                            std::to_string(rotors) + "\n"));
    dir.Write("pre_geom", sector_mesh(run, false));
    std::vector<std::string> files = {"input", "pre_geom"};
    for (int m = 1; m <= rotors; ++m) {
      const std::string name = m == 1 ? "rotor_mesh" : "rotor_mesh" + std::to_string(m);
      const int from = (m - 1) * run.layers / rotors, to = m * run.layers / rotors;
      dir.Write(name, rotor_layers(run, from, to));
      files.push_back(name);
    }
    dir.PrepareSiblings(processes, files);
    const auto result = vxtest::run_program(dir.Dir(), processes, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr");
    const TorquesAboutZ torques = printed_torques(dir.Read("output"));
    EXPECT_NEAR(torques.rotor, reference.rotor, 1e-6 * std::fabs(reference.rotor));
    EXPECT_NEAR(torques.stator, reference.stator, 1e-6 * std::fabs(reference.rotor));
    const auto rows = element_flux(dir, 0, processes);
    ASSERT_EQ(rows.size(), two.size());
    for (const auto& [id, b] : rows) EXPECT_TRUE(holds_flux(two, b, 1e-8 * largest)) << id;
  }
}

}  // namespace
