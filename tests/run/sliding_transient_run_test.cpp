#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <sstream>
#include <string>
#include <vector>

#include "support/StatorRotorModel.h"
#include "support/TestSupport.h"

// The executable on transient eddy-current runs of a stator and a rotor mesh sliding on
// a common gap cylinder (DISPLACEMENT 2, TRANSIENT 1): the rotor turns from step to
// step, its slide unknowns are linked anew at every angle and renewed when the rotor
// has moved beyond what their profiles cover.
namespace {

using vxtest::RunDirectory;
using vxtest::StatorRotorRun;

// The eight-pole stator magnet over the salient iron rotor of six cells per sector,
// turned by degreesPerStep in steps of 1 ms.
StatorRotorRun salient_rotor(int processes, int steps, double degreesPerStep) {
  StatorRotorRun run = vxtest::salient_iron_rotor(processes, 6, 2);
  run.steps = steps;
  run.dt = 1e-3;
  run.angle = degreesPerStep / run.dt;
  return run;
}

// What a finished run wrote: the element flux densities (Bx, By, Bz) of every output
// step in step order, all processes' rows of a step together, and the torques about z
// of the stator's and the rotor's rows of the nodal-force table at every step.
struct StepResults {
  std::vector<std::vector<std::vector<double>>> flux;  // [step][element][component]
  std::vector<double> statorTorque;
  std::vector<double> rotorTorque;
  std::vector<double> heat;  // the total Joule heat (W) of every step with HEAT 1
  std::vector<double> supplyCurrent;  // of the first power supply at every step (A)
  // Whether a nodal-force table notes that the rotor's row misses forces of the elements
  // along its sliding face.
  bool rotorNoted = false;
};

// The rows of the element blocks ("EVAL") of a "magnetic" file, one list per block.
std::vector<std::vector<std::vector<double>>> element_blocks(const std::string& text) {
  std::vector<std::vector<std::vector<double>>> blocks;
  std::istringstream in(text);
  std::string line;
  bool inBlock = false;
  while (std::getline(in, line)) {
    if (line.rfind("EVAL", 0) == 0) {
      blocks.emplace_back();
      inBlock = true;
      continue;
    }
    if (line.empty() || std::isalpha(static_cast<unsigned char>(line[0]))) {
      inBlock = false;
      continue;
    }
    std::istringstream fields(line);
    int id = 0;
    std::vector<double> b(3);
    if (inBlock && fields >> id >> b[0] >> b[1] >> b[2]) blocks.back().push_back(b);
  }
  return blocks;
}

// The Mz values of the rows of "output" that begin with label, in step order.
std::vector<double> torque_rows(const std::string& output, const std::string& label) {
  std::vector<double> values;
  for (size_t at = output.find("\n" + label); at != std::string::npos;
       at = output.find("\n" + label, at + 1)) {
    std::istringstream row(output.substr(at + 1 + label.size(), 200));
    std::vector<double> six(6);
    bool read = true;
    for (double& v : six) read = read && static_cast<bool>(row >> v);
    if (read) values.push_back(six[5]);
  }
  return values;
}

StepResults run_steps(const StatorRotorRun& run, RunDirectory* keep = nullptr) {
  RunDirectory own;
  RunDirectory& dir = keep ? *keep : own;
  dir.Write("input", vxtest::stator_rotor_input(run));
  if (run.conforming) {
    dir.Write("pre_geom", vxtest::conforming_sectors(run));
  } else {
    dir.Write("pre_geom", vxtest::sector_mesh(run, false));
    dir.Write("rotor_mesh", vxtest::sector_mesh(run, true));
    dir.PrepareSiblings(run.processes, {"input", "pre_geom", "rotor_mesh"});
  }
  const auto result = vxtest::run_program(dir.Dir(), run.processes, {}, 240);
  EXPECT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
  StepResults results;
  for (int p = 0; p < run.processes; ++p) {
    EXPECT_EQ(dir.Read("stderr", p), "") << p;
    const auto blocks = element_blocks(dir.Read("magnetic", p));
    if (results.flux.size() < blocks.size()) results.flux.resize(blocks.size());
    for (size_t s = 0; s < blocks.size(); ++s) {
      results.flux[s].insert(results.flux[s].end(), blocks[s].begin(), blocks[s].end());
    }
  }
  const std::string output = dir.Read("output", 0);
  results.statorTorque = torque_rows(output, " Stator       ");
  results.rotorTorque = torque_rows(output, " Rotor        ");
  results.rotorNoted = output.find("touch the sliding face of the Rotor") != std::string::npos;
  for (size_t at = output.find("\n        Total      "); at != std::string::npos;
       at = output.find("\n        Total      ", at + 1)) {
    results.heat.push_back(std::stod(output.substr(at + 20, 20)));
  }
  const std::string supplies = "***  Power Sources   ";
  for (size_t at = output.find(supplies); at != std::string::npos;
       at = output.find(supplies, at + 1)) {
    std::istringstream rows(output.substr(at));
    std::string line;
    int id = 0;
    double current = 0.0;
    std::getline(rows, line);
    std::getline(rows, line);
    if (std::getline(rows, line) && std::istringstream(line) >> id >> current) {
      results.supplyCurrent.push_back(current);
    }
  }
  return results;
}

double largest_flux(const StepResults& r) {
  double largest = 0.0;
  for (const auto& step : r.flux) {
    for (const auto& b : step) largest = std::max(largest, std::hypot(b[0], b[1], b[2]));
  }
  return largest;
}

// Whether the element rows of every step of two runs agree to tolerance times the
// largest flux density, whatever order the processes wrote them in (four processes
// number the elements by domain).
void expect_same_fields_in_any_order(const StepResults& reference, const StepResults& run,
                                     double tolerance) {
  ASSERT_EQ(run.flux.size(), reference.flux.size());
  const double largest = largest_flux(reference);
  ASSERT_GT(largest, 0.0);
  for (size_t s = 0; s < run.flux.size(); ++s) {
    ASSERT_EQ(run.flux[s].size(), reference.flux[s].size()) << s;
    std::vector<bool> taken(reference.flux[s].size(), false);
    for (const auto& b : run.flux[s]) {
      bool found = false;
      for (size_t e = 0; e < taken.size() && !found; ++e) {
        const auto& r = reference.flux[s][e];
        if (taken[e]) continue;
        bool same = true;
        for (int k = 0; k < 3; ++k) same = same && std::fabs(b[k] - r[k]) <= tolerance * largest;
        if (same) taken[e] = found = true;
      }
      EXPECT_TRUE(found) << "step " << s + 1 << ": " << b[0] << " " << b[1] << " " << b[2];
    }
  }
}

// Every step's element fields and torques of two runs agree to tolerance times the
// largest of each.
void expect_same_steps(const StepResults& reference, const StepResults& run, size_t steps,
                       double tolerance) {
  ASSERT_EQ(reference.flux.size(), steps);
  ASSERT_EQ(run.flux.size(), steps);
  const double largest = largest_flux(reference);
  ASSERT_GT(largest, 0.01);
  for (size_t s = 0; s < steps; ++s) {
    ASSERT_EQ(run.flux[s].size(), reference.flux[s].size()) << s;
    for (size_t e = 0; e < run.flux[s].size(); ++e) {
      for (int k = 0; k < 3; ++k) {
        ASSERT_NEAR(run.flux[s][e][k], reference.flux[s][e][k], tolerance * largest)
            << "step " << s + 1 << ", element row " << e << ", component " << k;
      }
    }
  }
  for (const auto* rows : {&reference.statorTorque, &reference.rotorTorque}) {
    ASSERT_EQ(rows->size(), steps);
  }
  ASSERT_EQ(run.statorTorque.size(), steps);
  ASSERT_EQ(run.rotorTorque.size(), steps);
  // The table prints six digits: the torques agree to their rounding.
  const double printed = std::max(tolerance, 1e-5);
  // A field without torque (the axial coil's) compares against its printed noise.
  double torque = 1e-12;
  for (double t : reference.rotorTorque) torque = std::max(torque, std::fabs(t));
  for (size_t s = 0; s < steps; ++s) {
    EXPECT_NEAR(run.statorTorque[s], reference.statorTorque[s], printed * torque) << s;
    EXPECT_NEAR(run.rotorTorque[s], reference.rotorTorque[s], printed * torque) << s;
  }
}

// A coil on the z axis (a line current of 2 kA) drives the reduced-potential air on
// both sides of the gap, whose source terms fall partly on sliding edges; the rotor's
// bore is meshed to the axis, so that the current passes through no hole of the Bn = 0
// boundary.
StatorRotorRun axial_coil(int processes, int steps, double degreesPerStep) {
  StatorRotorRun run = salient_rotor(processes, steps, degreesPerStep);
  run.magnet = "COIL 5 1 1 0 0 1\nLINE 2000.0\n0.0 0.0 0.0 0.0 0.0 1.0\nEND\n";
  run.toothCell = 1;
  run.reducedGap = true;
  run.meshedBore = true;
  run.tolerance = 1e-10;
  return run;
}

// The transient steps of run (conductor-free) against the static steps at the same
// rotor angles, with each theta.
void expect_magnetostatic_steps(const StatorRotorRun& still, std::initializer_list<double> thetas) {
  const int steps = still.steps;
  const StepResults reference = run_steps(still);
  for (double theta : thetas) {
    SCOPED_TRACE(std::to_string(still.processes) + " processes, theta " + std::to_string(theta));
    StatorRotorRun run = still;
    run.transient = true;
    run.theta = theta;
    expect_same_steps(reference, run_steps(run), static_cast<size_t>(steps), 1e-8);
  }
}

// Without a conductor the transient run is the magnetostatic step sequence: at every
// step the field and the torque are those of the static run at the same rotor angle,
// with the default theta (2/3) and with 0.8, over angles that cross divisions of the
// sliding surface and renew the slide block, on 2 and 4 processes.
TEST(SlidingTransientRun, ARotorWithoutConductorsTurnsThroughTheMagnetostaticSteps) {
  for (int processes : {2, 4}) expect_magnetostatic_steps(salient_rotor(processes, 4, 7.0), {0.0, 0.8});
}

// The salient rotor's iron following its B-H curve under a stator magnet three times as
// strong, which drives the teeth beyond the curve's knee: the Newton iterations of each
// step, whose Jacobian carries the gap terms at the step's angle, reach the nonlinear
// magnetostatic field at the same angle, on 2 and 4 processes. A start-of-step residual
// or Jacobian that missed the gap terms, or took them at the wrong angle, leaves another
// field.
TEST(SlidingTransientRun, ANonlinearIronRotorTurnsThroughTheNonlinearMagnetostaticSteps) {
  for (int processes : {2, 4}) {
    StatorRotorRun run = salient_rotor(processes, 3, 7.0);
    run.magnet = "MAGNET 1 1 1 2\n1 8 0\n1 3.0\n2 1 1.0 0 0\n";
    run.nonlinear = true;
    // The start-of-step terms of the transient residual cancel to round-off: the solves
    // stop at 1e-10, as the Newton iterations do.
    run.tolerance = 1e-10;
    expect_magnetostatic_steps(run, {0.0, 0.8});
  }
}

// The same with the iron teeth reaching the sliding surface (no air between them and
// the gap): the start-of-step residual of their elements is taken at a(n) through the
// links of step n, at the end of that step, and enters the next step's rows through its
// own links. Taken through the new links, a(n) would give those elements other edge
// values and the field would drift from the magnetostatic one at every step.
TEST(SlidingTransientRun, NonlinearIronOnTheSlidingSurfaceTurnsThroughTheMagnetostaticSteps) {
  for (int processes : {2, 4}) {
    StatorRotorRun run = salient_rotor(processes, 3, 7.0);
    run.magnet = "MAGNET 1 1 1 2\n1 8 0\n1 3.0\n2 1 1.0 0 0\n";
    run.nonlinear = true;
    run.airLayers = 0;
    run.tolerance = 1e-10;
    expect_magnetostatic_steps(run, {0.8});
  }
}

// The same with the axial coil, whose loads on the sliding edges follow the rotor into
// the right-hand side of every step.
TEST(SlidingTransientRun, ACoilsLoadsOnTheSlidingEdgesEnterEveryStep) {
  expect_magnetostatic_steps(axial_coil(2, 3, 7.0), {0.0});
}

}  // namespace

namespace {

// A static stator/rotor run driven through steps (STEP 1) reads every stored step back
// with its slide states: each step's field and torque are those of the run without
// STEP, which reads its records the same way, on 2 and 4 processes.
TEST(SlidingStepsRun, AStaticRunDrivenThroughStepsReadsEveryRecordBack) {
  const int steps = 3;
  for (int processes : {2, 4}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    StatorRotorRun run = salient_rotor(processes, steps, 7.0);
    const StepResults reference = run_steps(run);
    run.stepOption = 1;
    expect_same_steps(reference, run_steps(run), steps, 1e-8);
  }
}

}  // namespace


namespace {

// The salient rotor's teeth conducting (1 MS/m, non-magnetic, an air layer between
// them and the gap) under the stator magnet, turned by 2 degrees a step at speed
// (rad/s), with the Joule heat.
StatorRotorRun conducting_rotor(int processes, int steps, double speed) {
  StatorRotorRun run = salient_rotor(processes, steps, 2.0);
  run.rotorMu = 1.0;
  run.conductivity = 1e6;
  run.transient = true;
  run.heat = true;
  run.tolerance = 1e-10;
  run.dt = 2.0 * 3.141592653589793 / 180.0 / speed;
  run.angle = 2.0 / run.dt;
  return run;
}

// The sum of values from step `first` (1-based) on.
double sum_from(const std::vector<double>& values, size_t first) {
  double sum = 0.0;
  for (size_t s = first - 1; s < values.size(); ++s) sum += values[s];
  return sum;
}

// A slow conducting rotor: the stator magnet's field barely enters the bars in the time
// a pole takes to pass them, so the eddy currents are first order in the speed. At the
// same rotor angles twice the speed then gives twice the braking torque (against the
// motion: the rotor's row negative, the stator's positive) and four times the Joule
// heat, over the steps after the start, whose switching on of the magnet the first two
// steps absorb. The motion alone drives the currents: a rotor without conductivity (the
// static field, with no magnetised iron) has no torque.
TEST(SlidingTransientRun, TheBrakingTorqueOfASlowConductingRotorIsFirstOrderInItsSpeed) {
  const size_t steps = 12;
  const StepResults slow = run_steps(conducting_rotor(2, steps, 10.0));
  const StepResults fast = run_steps(conducting_rotor(2, steps, 20.0));
  for (const StepResults* r : {&slow, &fast}) {
    ASSERT_EQ(r->rotorTorque.size(), steps);
    ASSERT_EQ(r->statorTorque.size(), steps);
    ASSERT_EQ(r->heat.size(), steps);
  }
  const double slowTorque = sum_from(slow.rotorTorque, 3);
  EXPECT_LT(slowTorque, 0.0);
  EXPECT_GT(sum_from(slow.statorTorque, 3), 0.0);
  EXPECT_NEAR(sum_from(fast.rotorTorque, 3) / slowTorque, 2.0, 0.04);
  EXPECT_NEAR(sum_from(fast.statorTorque, 3) / sum_from(slow.statorTorque, 3), 2.0, 0.04);
  EXPECT_NEAR(sum_from(fast.heat, 3) / sum_from(slow.heat, 3), 4.0, 0.08);

  StatorRotorRun still = conducting_rotor(2, 4, 10.0);
  still.conductivity = 0.0;
  const StepResults none = run_steps(still);
  ASSERT_EQ(none.rotorTorque.size(), 4u);
  for (size_t s = 0; s < 4; ++s) EXPECT_LT(std::fabs(none.rotorTorque[s]), 1e-3 * std::fabs(slowTorque));
}

// The steps of one run on two and on four processes agree: the fields to 1e-8 of the
// largest, the Joule heat and the torques to their printed digits (a step's torque below
// a thousandth of the largest, round-off before the rotor has moved, to that of the
// thousandth).
void expect_alike_on_two_and_four(const StatorRotorRun& run, size_t steps) {
  StatorRotorRun onTwo = run;
  onTwo.processes = 2;
  StatorRotorRun onFour = run;
  onFour.processes = 4;
  const StepResults two = run_steps(onTwo);
  const StepResults four = run_steps(onFour);
  expect_same_fields_in_any_order(two, four, 1e-8);
  for (const StepResults* r : {&two, &four}) {
    ASSERT_EQ(r->heat.size(), steps);
    ASSERT_EQ(r->rotorTorque.size(), steps);
    ASSERT_EQ(r->statorTorque.size(), steps);
  }
  for (const auto rows : {&StepResults::rotorTorque, &StepResults::statorTorque}) {
    double largest = 0.0;
    for (double t : two.*rows) largest = std::max(largest, std::fabs(t));
    for (size_t s = 0; s < steps; ++s) {
      const double scale = std::max(std::fabs((two.*rows)[s]), 1e-3 * largest);
      EXPECT_NEAR((four.*rows)[s], (two.*rows)[s], 1e-5 * scale) << s;
    }
  }
  for (size_t s = 0; s < steps; ++s) {
    EXPECT_NEAR(four.heat[s], two.heat[s], 1e-4 * std::fabs(two.heat[s])) << s;
  }
}

// The conducting rotor's steps are the same on four processes as on two.
TEST(SlidingTransientRun, AConductingRotorTurnsAlikeOnTwoAndFourProcesses) {
  expect_alike_on_two_and_four(conducting_rotor(2, 6, 10.0), 6);
}

// The salient rotor's conductor (1 MS/m, non-magnetic) turning 2 degrees a step under
// the stator magnet alternating with a period of eight steps, an air layer along the
// gap: at the magnet's zero crossings (steps 4 and 8) the load is the eddy terms alone.
// A theta step carries (1 - theta) (f - K a)(n) on the rows without conductivity, which
// is the previous solve's residual there; across each step's new slide links that
// residual leaves the range of the step matrix (the gradients of the air's node
// potentials, joined through the gap differently at each angle), and against the small
// load of a zero crossing the solves stalled above their tolerance. Every step
// converges on 2 and 4 processes (exit code 0, nothing in "stderr"), and four processes
// give the fields of two to 1e-8 of the largest: a can under the air layer, with THETA
// 1/2 and the default 2/3, and the rotor's teeth, where METIS cuts a tooth's face into
// the boundary between two domains, one of which holds no conductor along it.
TEST(SlidingTransientRun, AConductorUnderAnAlternatingMagnetConvergesAtEveryStep) {
  const struct {
    const char* rotor;
    int can;  // cells of the can under the air layer (0: the teeth conduct)
    double theta;
  } cases[] = {{"can", 1, 0.5}, {"can", 1, 0.0}, {"teeth", 0, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.rotor) + ", theta " + std::to_string(c.theta));
    StatorRotorRun run = salient_rotor(2, 8, 2.0);
    run.rotorMu = 1.0;
    run.conductivity = 1e6;
    run.transient = true;
    run.theta = c.theta;
    run.sleeveLayers = c.can;
    run.sleeveDepth = c.can;
    run.tolerance = 1e-10;
    run.magnet = "MAGNET 1 3 1 2\n1 8 0\n1 1.0\n2 1 1.0 0 0\n";
    char function[128];
    std::snprintf(function, sizeof function, "3 0\n0 0 0 1.0 0 0 0\n0 %.17g\n", 8 * run.dt);
    run.thirdFunction = function;
    const StepResults two = run_steps(run);
    ASSERT_EQ(two.flux.size(), 8u);
    run.processes = 4;
    expect_same_fields_in_any_order(two, run_steps(run), 1e-8);
  }
}

}  // namespace

namespace {

// What the time steps of a stator/rotor run cannot carry stops the run, saying why,
// before its steps (found before the matrices): the node unknowns of a conductor (A-Phi,
// POTENTIAL 2) along the sliding surface have no slide unknowns to follow, and B-H iron
// there in a model with hysteresis would take its start-of-step residual apart from the
// states the hysteresis materials keep element by element.
TEST(SlidingTransientRun, WhatTheStepsCannotCarryIsRefused) {
  StatorRotorRun nodes;
  nodes.conductivity = 1e6;
  nodes.potential = 2;
  StatorRotorRun history = salient_rotor(2, 1, 7.0);
  history.nonlinear = true;
  history.airLayers = 0;
  const struct {
    StatorRotorRun run;
    std::string refusal;
  } cases[] = {
      {nodes,
       "**** A transient analysis with sliding meshes (DISPLACEMENT 2) needs edge unknowns "
       "alone in the conductors along the sliding surface: MAT_ID 1 conducts there with node "
       "unknowns (A-Phi), which the slide unknowns do not carry. Put a layer of air between "
       "the conductor and the sliding surface. Job stops. ****\n"},
      {history,
       "**** A transient analysis with sliding meshes (DISPLACEMENT 2) and B-H materials "
       "along the sliding surface takes no hysteresis: MAT_ID 3 follows the history of its "
       "field. Put a layer of air between the iron and the sliding surface. Job stops. ****\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.refusal);
    StatorRotorRun run = c.run;
    run.transient = true;
    run.dt = 1e-3;
    RunDirectory dir;
    std::string input = vxtest::stator_rotor_input(run);
    // The air of the salient rotor's cells (material 3) a hysteresis steel.
    if (run.nonlinear) {
      input = vxtest::replaced(input, "\n3 0 0 0.0 1.0 1.0 0 0\n",
                               "\n3 0 0 0.0 1.0 0.0 4 0\n0 200 0.0005\n"
                               "1.6e6 400 0.2 1100 1.6e-3\n1.6e6 400 0.2 1100 1.6e-3\n");
    }
    dir.Write("input", input);
    dir.Write("pre_geom", vxtest::sector_mesh(run, false));
    dir.Write("rotor_mesh", vxtest::sector_mesh(run, true));
    dir.PrepareSiblings(run.processes, {"input", "pre_geom", "rotor_mesh"});
    const auto result = vxtest::run_program(dir.Dir(), run.processes, {}, 120);
    EXPECT_EQ(result.exitCode, 1) << result.err;
    int refusing = 0;
    for (int p = 0; p < run.processes; ++p) {
      if (dir.Read("stderr", p).find(c.refusal) == std::string::npos) continue;
      ++refusing;
      EXPECT_NE(dir.Read("check", p).find(c.refusal), std::string::npos) << p;
      EXPECT_EQ(dir.Read("output", p).find("Time step"), std::string::npos) << p;
    }
    EXPECT_GE(refusing, 1);
  }
}

}  // namespace

namespace {

// The conducting rotor over a steady period (the stator magnet's eight poles repeat
// every 90 degrees; the magnetic energy at its end is that at its start): 24 cells in
// the angle, 8 across the radii, the air next to the gap four cells thick (the rotor's
// outer sleeveLayers of them conducting), with `refinement` times as many cells across
// the radii, steps of 1 degree at 10 rad/s, 96 of them.
// Over the period of steps 5 to 94 (the derivatives of the stored steps central), the
// Joule heat and the mechanical power -T omega from each torque row, summed.
struct PeriodSums {
  double heat = 0.0;
  double rotor = 0.0;
  double stator = 0.0;
  bool rotorNoted = false;
};

PeriodSums steady_period(int sleeveLayers, int refinement = 1) {
  const double speed = 10.0;  // rad/s
  StatorRotorRun run = conducting_rotor(2, 96, speed);
  run.cells = 24;
  run.radial = 8 * refinement;
  run.airLayers = 4 * refinement;
  run.sleeveLayers = sleeveLayers * refinement;
  run.division = 24;
  run.dt /= 2.0;
  const StepResults r = run_steps(run);
  PeriodSums sums;
  sums.rotorNoted = r.rotorNoted;
  EXPECT_EQ(r.heat.size(), 96u);
  EXPECT_EQ(r.rotorTorque.size(), 96u);
  EXPECT_EQ(r.statorTorque.size(), 96u);
  if (r.heat.size() != 96u || r.rotorTorque.size() != 96u || r.statorTorque.size() != 96u) {
    return sums;
  }
  for (size_t s = 4; s < 94; ++s) {
    sums.heat += r.heat[s];
    sums.rotor += -r.rotorTorque[s] * speed;
    sums.stator += r.statorTorque[s] * speed;
  }
  return sums;
}

// Over a steady period of the conducting rotor with bars four cells from the gap the
// mechanical power that turns the rotor against its braking torque is the Joule heat of
// its eddy currents, to 2 % from either torque row, and the stator's and the rotor's rows
// balance to 2 % of either.
TEST(SlidingTransientRun, OverASteadyPeriodTheMechanicalPowerIsTheJouleHeat) {
  const PeriodSums p = steady_period(0);
  ASSERT_GT(p.heat, 0.0);
  EXPECT_NEAR(p.rotor, p.heat, 0.02 * p.heat);
  EXPECT_NEAR(p.stator, p.heat, 0.02 * p.heat);
  EXPECT_NEAR(p.stator, p.rotor, 0.02 * std::min(p.stator, p.rotor));
}

}  // namespace

namespace {

// A solid rotor of 1 MS/m (non-magnetic) whose conductor reaches the sliding surface,
// under the eight-pole stator magnet, one division of the surface per cell, the flux
// densities, torques and Joule heat written; steps of 1 ms at speed (degrees per second).
StatorRotorRun touching_rotor(int processes, int steps, double speed) {
  StatorRotorRun run;
  run.processes = processes;
  run.magnet = vxtest::eight_pole_stator_magnet;
  run.conductivity = 1e6;
  run.transient = true;
  run.heat = true;
  run.post = true;
  run.forces = true;
  run.division = run.cells;
  run.steps = steps;
  run.dt = 1e-3;
  run.angle = speed;
  return run;
}

// The steps of the one-process run of the conforming mesh of run (no sliding surface).
StepResults run_conforming_steps(StatorRotorRun run) {
  run.conforming = true;
  run.processes = 1;
  return run_steps(run);
}

// The locked rotor (speed 0) while the magnet switches on and its eddy currents decay:
// its slide unknowns stand for the gap edges of the conforming mesh, so each step's
// field and Joule heat are those of the conforming run, on 2 and 4 processes, with the
// default theta and with 0.8. The conductivity of the rotor's gap edges, and their
// start-of-step terms (C/dt a(n), and (theta - 1) K a(n) on the slide rows), must all
// enter for that: without them the currents of the outer cells are lost or off by theta.
TEST(SlidingTransientRun, ALockedConductorOnTheSlidingSurfaceIsTheConformingMesh) {
  for (double theta : {0.0, 0.8}) {
    StatorRotorRun run = touching_rotor(2, 4, 0.0);
    run.theta = theta;
    const StepResults reference = run_conforming_steps(run);
    ASSERT_EQ(reference.heat.size(), 4u);
    for (int processes : {2, 4}) {
      SCOPED_TRACE(std::to_string(processes) + " processes, theta " + std::to_string(theta));
      run.processes = processes;
      const StepResults sliding = run_steps(run);
      expect_same_fields_in_any_order(reference, sliding, 1e-8);
      ASSERT_EQ(sliding.heat.size(), 4u);
      for (size_t s = 0; s < 4; ++s) {
        EXPECT_GT(reference.heat[s], 0.0);
        EXPECT_NEAR(sliding.heat[s], reference.heat[s], 1e-5 * reference.heat[s]) << s;
      }
    }
  }
}


// The touching rotor turning at 1000 degrees a second (a degree a step, across the
// divisions of the sliding surface and through renewals of the slide block) turns alike
// on two and four processes, braked by the motion.
TEST(SlidingTransientRun, AConductorOnTheSlidingSurfaceTurnsAlikeOnTwoAndFourProcesses) {
  const StatorRotorRun run = touching_rotor(2, 8, 1000.0);
  expect_alike_on_two_and_four(run, 8);
  EXPECT_LT(sum_from(run_steps(run).rotorTorque, 3), 0.0);
}

// Over a steady period of a rotor whose conducting sleeve lies on the sliding surface (no
// air between it and the gap; two cells thick, over air and the bars) the mechanical
// power -T omega is the Joule heat to 2 %, as with an air layer, from either torque row,
// and the rows balance to 2 % of either: the sleeve's gap edges carry their eddy currents
// through the slide unknowns, and their heat is formed from each edge's own values at the
// stored steps. The stator's elements along the gap are air; the rotor's are the
// sleeve's, whose eddy currents bear a Lorentz force in them: the rotor's row is the
// torque on the whole rotor only with their share of that force at its gap nodes (without
// it the row gives some 40 % less than the heat), and the table does not note the row,
// whose face elements bear no other force. The model and the period are those of
// the test with an air layer, its outer two cells the sleeve, with twice the cells across
// the radii: the rotor's row then takes the body force of the sleeve's outer cells from
// their currents and the stator's from its air, and the two part by the discretisation
// (4 % with the cells of the air-layer test, 1 % here).
TEST(SlidingTransientRun, OverASteadyPeriodTheMechanicalPowerIsTheJouleHeatOfASleeveOnTheGap) {
  const PeriodSums p = steady_period(2, 2);
  ASSERT_GT(p.heat, 0.0);
  EXPECT_NEAR(p.stator, p.heat, 0.02 * p.heat);
  EXPECT_NEAR(p.rotor, p.heat, 0.02 * p.heat);
  EXPECT_NEAR(p.stator, p.rotor, 0.02 * std::min(p.stator, p.rotor));
  EXPECT_FALSE(p.rotorNoted);
}

// The period averaging (AVERAGE 1, print Q_AVERAGE) of the turning touching rotor over
// steps 3 to 8 (one window of six) prints the mean of the heats the run writes at those steps, on 2 and 4
// processes. The window reads the records after a step before its heat: the step's own
// slide links, and each stored step's links for the derivatives of the sleeve's gap
// edges, must be read again for it.
TEST(SlidingTransientRun, TheAveragedHeatOfASlidingRunIsTheMeanOfItsStepHeats) {
  for (int processes : {2, 4}) {
    SCOPED_TRACE(std::to_string(processes) + " processes");
    const StatorRotorRun run = touching_rotor(processes, 8, 1000.0);
    const StepResults steps = run_steps(run);
    ASSERT_EQ(steps.heat.size(), 8u);
    const double mean = sum_from(steps.heat, 3) / 6.0;
    ASSERT_GT(mean, 0.0);

    RunDirectory dir;
    std::string input = vxtest::replaced(vxtest::stator_rotor_input(run), "\n1 8 1 3 0 1\n",
                                         "\n3 8 6 3 0 1\n");
    input = vxtest::replaced(input, "\n2 1 1 0 0 2 0 0 0\n", "\n2 1 1 0 1 2 0 0 0\n");
    input = vxtest::replaced(input, "\n0 0 0 0 0 0\n0 0 0 0\n", "\n0 0 0 0 0 0\n1 0 0 0\n");
    dir.Write("input", input);
    dir.Write("pre_geom", vxtest::sector_mesh(run, false));
    dir.Write("rotor_mesh", vxtest::sector_mesh(run, true));
    dir.PrepareSiblings(run.processes, {"input", "pre_geom", "rotor_mesh"});
    const auto result = vxtest::run_program(dir.Dir(), run.processes, {}, 120);
    ASSERT_EQ(result.exitCode, 0) << result.err << dir.Read("stderr", 0);
    const std::string output = dir.Read("output", 0);
    const size_t banner = output.find("Average from  Step No.");
    ASSERT_NE(banner, std::string::npos);
    const size_t total = output.find("\n        Total      ", banner);
    ASSERT_NE(total, std::string::npos);
    EXPECT_NEAR(std::stod(output.substr(total + 20, 20)), mean, 1e-4 * mean);
  }
}

}  // namespace

namespace {

// A coil in the stator driven by a voltage circuit: the stator sector (air, six cells
// per 90 degrees, the sliding surface divided as the cells) carries an axial current
// of 1e5 A/m2 per ampere of its supply, part of whose load falls on the sliding edges;
// the rotor is linear iron (relative permeability 1000, not conducting). The supply
// gives 1 V sin(2 pi t / period) through 0.4 ohm, in steps of 0.5 ms, the rotor turning
// by degreesPerStep. L / R is about 1 ms. With currentDriven the supply drives 1 A
// sin(2 pi t / period) instead.
StatorRotorRun voltage_driven_coil(int processes, int steps, double degreesPerStep,
                                   double period, bool currentDriven = false) {
  StatorRotorRun run;
  run.processes = processes;
  run.rotorMu = 1000.0;
  run.cells = 6;
  run.division = 6;
  run.post = true;
  run.transient = true;
  run.steps = steps;
  run.dt = 5e-4;
  run.angle = degreesPerStep / run.dt;
  run.magnet = std::string("ELMCUR 1 1 1 0\n2 1 2 1.0e5 0\n") +
              "CIRCUIT\n1 1 0 2 1 1\n1\n0.4\n1 " + (currentDriven ? "0" : "1") + " 3 0.0\nEND\n";
  char function[128];
  std::snprintf(function, sizeof function, "3 0\n0 0 0 1.0 0 0 0\n0 %.17g\n", period);
  run.thirdFunction = function;
  return run;
}

// With the rotor locked the supply current and every step's field are those of the same
// coil and circuit in the conforming mesh of the two sectors, which has no slide
// unknowns (a transient run without DISPLACEMENT, on one process): the fields to 1e-8 of
// the largest and the currents to their printed digits, on 2 and 4 processes. The
// coupling of the supply's row to the slide unknowns (its load on the sliding edges,
// in the step matrix and, from the step before, in the right-hand side) is what the
// conforming mesh holds as the gap edges' part of the coil's flux; without it the
// currents part after the first step. A current-driven supply loads the slide unknowns
// at its current of each step's time.
TEST(SlidingTransientRun, ACoilInACircuitOfALockedRotorRunsAsInTheConformingMesh) {
  const int steps = 8;
  for (bool currentDriven : {false, true}) {
    SCOPED_TRACE(currentDriven ? "current driven" : "voltage driven");
    StatorRotorRun conforming = voltage_driven_coil(1, steps, 0.0, 6.4e-3, currentDriven);
    conforming.conforming = true;
    const StepResults reference = run_steps(conforming);
    ASSERT_EQ(reference.supplyCurrent.size(), static_cast<size_t>(steps));
    double largest = 0.0;
    for (double i : reference.supplyCurrent) largest = std::max(largest, std::fabs(i));
    ASSERT_GT(largest, 0.1);
    for (int processes : {2, 4}) {
      SCOPED_TRACE(std::to_string(processes) + " processes");
      const StepResults run =
          run_steps(voltage_driven_coil(processes, steps, 0.0, 6.4e-3, currentDriven));
      expect_same_fields_in_any_order(reference, run, 1e-8);
      ASSERT_EQ(run.supplyCurrent.size(), reference.supplyCurrent.size());
      for (size_t s = 0; s < run.supplyCurrent.size(); ++s) {
        EXPECT_NEAR(run.supplyCurrent[s], reference.supplyCurrent[s], 1e-5 * largest) << s;
      }
    }
  }
}

// The rotor turning by 2.5 degrees a step passes two divisions of the sliding surface
// (15 degrees each) in 12 steps, the period of the supply voltage, renewing its slide
// block on the way: once the start has died out (after 24 steps, 12 L / R) the current of a
// period repeats in the next one, to 1e-4 of its amplitude (e^-12 of the start is left,
// and the printed digits resolve 1e-5). Four processes give the steps of two: the
// fields to 1e-8 of the largest, the currents to their printed digits.
TEST(SlidingTransientRun, AVoltageDrivenCoilSettlesToAPeriodicCurrentUnderATurningRotor) {
  const int period = 12;
  const StepResults two = run_steps(voltage_driven_coil(2, 4 * period, 2.5, period * 5e-4));
  ASSERT_EQ(two.supplyCurrent.size(), static_cast<size_t>(4 * period));
  double amplitude = 0.0;
  for (int s = 3 * period; s < 4 * period; ++s)
    amplitude = std::max(amplitude, std::fabs(two.supplyCurrent[s]));
  ASSERT_GT(amplitude, 0.1);
  for (int s = 2 * period; s < 3 * period; ++s) {
    EXPECT_NEAR(two.supplyCurrent[s + period], two.supplyCurrent[s], 1e-4 * amplitude) << s;
  }

  const StepResults four = run_steps(voltage_driven_coil(4, period, 2.5, period * 5e-4));
  StepResults first = two;
  first.flux.resize(period);
  expect_same_fields_in_any_order(first, four, 1e-8);
  ASSERT_EQ(four.supplyCurrent.size(), static_cast<size_t>(period));
  for (int s = 0; s < period; ++s) {
    EXPECT_NEAR(four.supplyCurrent[s], two.supplyCurrent[s], 1e-5 * amplitude) << s;
  }
}

}  // namespace
