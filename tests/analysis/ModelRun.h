#pragma once

#include <functional>
#include <string>
#include <vector>

#include "analysis/magneto/VX_MagneticStaticAnalysis.h"
#include "basic/VX_3dVector.h"

template <class T>
class VX_Vector;

namespace vxtest {

// The input of a magnetised cube in an air box, meshed by the box division into
// hexahedra: the cube |x|, |y|, |z| <= half (m) divided into `cube` cells per side, the
// air box |x|, |y|, |z| <= box with `air` cells on each side of the cube, mu_r 1
// everywhere, Bn = 0 on the box. With magnetised, material 1 (the cube) carries a MAGNET
// of MZ = mz (tesla, along z); without it the SOURCE block is empty. The phase switches
// run pre-processing, the system matrices and the solve; post-processing as asked.
// The mesh is `domains` domains (NO_MESH): with metis the whole box is cut by METIS,
// else with blocks of more than one block the box division makes one block of
// blocks[0] x blocks[1] x blocks[2] per process (DIVIDE 1).
struct CubeModel {
  double half = 0.02;
  double box = 0.16;
  // The whole model (cube and box) moved by this vector (m).
  double shift[3] = {0.0, 0.0, 0.0};
  int cube = 4;
  int air = 6;
  double mz = 1.0;
  bool magnetised = true;
  bool postProcessing = false;
  double iccgConvergence = 1.0e-10;
  int domains = 1;
  // FAR_BOUNDARY_CONDITION on the box (0: Bn = 0).
  int farBoundary = 0;
  bool metis = false;
  int blocks[3] = {1, 1, 1};
  // ELEMENT_TYPE and DIVISION_TYPE of the box division (0 0: hexahedra; 2 2:
  // tetrahedra, six per cell with alternating face diagonals).
  int elementType = 0;
  int divisionType = 0;
  // With bar, material 1 spans the box along z in zCells cells (a bar from face to face
  // of the box) instead of being a cube.
  bool bar = false;
  int zCells = 8;
  // Cards of the SOURCE block in place of the MAGNET card (empty: the MAGNET card).
  std::string sourceCards;
  int regularization = 0;  // REGULARIZATION
  // MAT_POINTS: 1 evaluates the nonlinear materials at every integration point, 0 once
  // per element.
  int matPoints = 0;
  // With steps > 0 a static analysis driven through that many steps of dt seconds from
  // t = 0, every step an output step; else one static step.
  int steps = 0;
  double dt = 1.0;
  // The time-function cards after the SOURCE block (empty: one function, TIME_ID 1,
  // of constant value 1).
  std::string timeFunctions;
  std::string Input() const;
};

// A nonlinear run of the cube model whose air box (material 2) is hysteresis steel
// (ANISOTROPY 4 in the global system: MS 1.6e6 A/m, K 400 A/m, C 0.2, A 1100 A/m, ALPHA
// 1.6e-3 along x and y, MYUZ 200, DB_CAL 0.5 mT) over `steps` steps of 1 / stepsPerPeriod
// (s), the steps half a step off the source's zeros: the magnet's MZ times
// sin(2 pi t), or constant (stepsPerPeriod 0, steps of 1 s). The Newton card: tolerance
// on the relative residual (DELTA_A 0), at most 100 iterations, the solves relaxed by
// 1e-3; lineSearch turns LINE_SERACH on. The walked H jumps a little where its number
// of sub-steps changes; sub-steps of at most 0.5 mT keep those jumps below what the
// tests resolve.
std::string hysteresis_core_input(const CubeModel& model, int steps, int stepsPerPeriod,
                                  bool lineSearch, double tolerance);

// The flux density of one element at its reference centre, with the mean of its nodes.
struct ElementField {
  VX_3dPoint center;
  double B[3];
};

// The flux density of every solid of the potentials' mesh from the own-domain block of a
// solution vector.
std::vector<ElementField> element_fields(VX_MeshPotentials& potentials,
                                         const VX_Vector<double>& values);

// A magnetostatic analysis that keeps the element fields of the solution of its last
// step (none on a process without a domain).
class FieldCapture : public VX_MagneticStaticAnalysis {
 public:
  void EndStep() override;
  std::vector<ElementField> fields;
};

// Runs every phase of a whole run of the input file in the run directory `dir` in this
// process, on every process of the job together (a barrier after reading the input and
// after the post-processing): Create, ReadInput, Preprocessing, MakeSystemMatrices,
// SolveEquation and PostProcessing as main does, then `report` (if any) with the
// analysis; the run files are closed again. `make` replaces the analysis that the head
// cards ask for by another (null: keep it), which takes the test run's services unless
// it was given its own.
void run_phases(const std::string& dir, const std::function<VX_Analysis*()>& make,
                const std::function<void(VX_Analysis&)>& report);

// Runs every phase of a whole run on `input` in a forked copy of this test, in the fresh
// run directory `dir` (one process): Create, ReadInput, Preprocessing,
// MakeSystemMatrices, SolveEquation and PostProcessing as main does. `make` replaces the
// analysis that the head cards ask for by another (null: keep it); after the run
// `report` gets the analysis and writes what the parent is to check into files of the
// run directory. A job stop ends the child with its code; the run must end with exit
// code 0, which the test expects.
void run_model(const std::string& dir, const std::string& input, std::function<VX_Analysis*()> make,
               std::function<void(VX_Analysis&)> report);

// The element fields of all processes, on process 0 (collective), ordered by element
// centre (rounded to a micrometre, so that the same centres order the same way whatever
// their last bits); the other processes get theirs unordered.
std::vector<ElementField> gather_fields(const std::vector<ElementField>& own);

// Writes and reads the element fields as text.
void write_fields(const std::string& path, const std::vector<ElementField>& fields);
std::vector<ElementField> read_fields(const std::string& path);

}  // namespace vxtest
