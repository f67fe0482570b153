#pragma once

#include <string>
#include <vector>

#include "ModelRun.h"
#include "analysis/magnetocurrento/VX_QuasiStaticMagneticTransientAnalysis.h"

namespace vxtest {

// The cards of a transient run up to the mesh: the analysis cards (theta, the
// formulation, the solver, Newton settings, the time table, every step an output step,
// the mesh input and outputs) and the boundary cards: Ht = 0 on the far boundary and
// Bn = 0 on the planes.
struct TransientCards {
  // The analysis of the head cards: transient; static (one static step per step of the
  // time table); AC at `frequency` (the time table is not written).
  enum class Run { transient, statics, ac } run = Run::transient;
  double frequency = 50.0;  // Hz, AC only
  // The time table: steps of dt, then (when steps2 > 0) steps2 of dt2.
  int steps = 10;
  double dt = 1.0e-6;
  int steps2 = 0;
  double dt2 = 0.0;
  double theta = 1.0;
  double thetaNetwork = 0.0;  // THETA_NETWOEK (0: the default 0.5)
  int potential = 0;  // POTENTIAL 0: edge unknowns only; 2: edge and node unknowns
  int scaling = 0;    // SCALING: 0 the system is scaled, -1 it is not
  double iccgConvergence = 1.0e-11;
  // Newton runs: the conductor's material takes the B-H curve block `curve` (id 1).
  std::string curve;
  int initOption = 0;
  int matPoints = 0;
  bool postProcessing = false;
  int printV = 0;  // the print switch V
  bool energy = false;  // the print switch MAGNETIC_ENERGY (the energy table)
  // 0: the box division; 2: the mesh file "pre_geom".
  int meshFile = 0;
  int domains = 1;
  bool metis = false;
  // Bn = 0 planes, rows of CX CY CZ C.
  std::vector<std::string> bn0Planes;
  std::string Cards() const;
};

// The input of a transient run on a conducting slab |x| < a, meshed by the box division
// into hexahedra (nx cells across the slab, ny along y, nz along z): the slab is a
// MAGNET region of MY = b0 (tesla, along y) switched on at t = 0 (a constant time
// function), with Ht = 0 on x = +-a and y = +-Y (the far boundary) and Bn = 0 on
// z = +-Z (two planes), so that B = b0 y on the slab's faces and diffuses inward.
// With magnetLayers, the slab (material 1) is conducting and unmagnetised, the magnet
// (material 2, not conducting, mu_r 1) fills the layers a < |x| < a + layer on both
// sides (nLayer cells each), and Bn = 0 on the outer faces x = +-(a + layer) holds the
// flux across the model at zero: the magnets' flux returns through the slab.
struct SlabModel : TransientCards {
  double a = 0.01;
  double Y = 0.005;
  double Z = 0.005;
  int nx = 20;
  int ny = 1;
  int nz = 1;
  double b0 = 1.0;
  double sigma = 1.0e6;
  double mu = 1.0;
  bool magnetLayers = false;
  double layerSigma = 0.0;  // the conductivity of the layers (material 2)
  double layer = 0.01;
  int nLayer = 2;
  int blocks[3] = {1, 1, 1};
  // Cards of the SOURCE block in place of the MAGNET card (empty: the MAGNET card).
  std::string sourceCards;
  // The time-function block (empty: one function, TIME_ID 1, of constant value 1).
  std::string timeFunctions;
  // The diffusion time of the slab's first mode: 4 a^2 mu0 mu sigma / pi^2 (s).
  double Tau() const;
  std::string Input() const;
};

// A stranded coil in a circuit: the slab model with layers, whose slab (material 1,
// conducting nothing) carries an element current along z (ELMCUR, series 1) that one
// voltage-driven supply (TIME_ID 1) feeds through an external resistance of 0.5 ohm;
// the layers (material 2) are air unless layerSigma makes them conducting plates. The
// layers see the coil's flux: A_z vanishes on the faces x = +-(a + layer).
SlabModel coil_in_circuit_model();

// A thin conducting tube (material 2: mean radius R, wall d, conductivity sigma) along
// z in a quarter model, 0 <= x, y, radius up to 2 R, one layer of height h, the whole
// of it a MAGNET region of MZ = b0 switched on at t = 0: Bn = 0 on x = 0 and y = 0, Ht =
// 0 on the rest of the boundary. Mesh() gives the native mesh: `sectors` sectors of the
// quarter, prisms around the axis and hexahedra in five rings (the wall one of them).
struct TubeModel : TransientCards {
  double R = 0.01;
  double d = 0.0002;
  double h = 0.002;
  double sigma = 1.0e7;
  double b0 = 1.0;
  int sectors = 12;
  // The time constant of the tube's current, mu0 sigma d R / 2 (s).
  double Tau() const;
  std::string Input() const;
  std::string Mesh() const;
};

// B_y / b0 of the step field diffused into the slab at x and time t (the series of the
// slab's modes, summed until the terms no longer count).
double slab_step_field(double x, double t, double a, double tau);

// The element fields of every stored step.
struct StepFields {
  int step;
  double time;
  std::vector<ElementField> fields;
};

// A transient analysis that keeps the element fields of every step's solution (none on
// a process without a domain).
class TransientCapture : public VX_QuasiStaticMagneticTransientAnalysis {
 public:
  void EndStep() override;
  std::vector<StepFields> steps;
};

// A transient analysis that keeps, per step, the time, then for every power supply of
// the circuit (all voltage driven) its current and its flux linkage b_j . A (summed over the
// domains), the same on every process.
class SupplyCapture : public VX_QuasiStaticMagneticTransientAnalysis {
 public:
  void EndStep() override;
  std::vector<std::vector<double>> rows;
};

// Writes and reads the fields of every step as text.
void write_step_fields(const std::string& path, const std::vector<StepFields>& steps);
std::vector<StepFields> read_step_fields(const std::string& path);

}  // namespace vxtest
