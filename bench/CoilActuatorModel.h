#pragma once

// The coil-driven actuator of the coil benchmarks, generated: a C-core of iron (material
// 1: a limb x, y in [-10, 10] mm, z in [-50, 50] mm, and yokes z in [30, 50] and
// [-50, -30] mm up to x = 50 mm) and an armature (material 2, x in [51, 71] mm) across
// two gaps of 1 mm, in an air box [-150, 220] x [-150, 150] x [-180, 180] mm (material 3,
// reduced potential 1) with Bn = 0 on the box. A RECT coil of `ampereTurns` round the
// limb (centre 0, A = B = 14 mm, R = 5 mm, W = 8 mm, H = 40 mm) lies in the reduced air.
// Structured hexahedra of side 20 mm / cellsPer20mm around the core, growing by 1.2
// from cell to cell out to the box; cellsPer20mm 10 gives about 10^6 edge unknowns.

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "run/box_meshes.h"

namespace vxbench {

// Points of an axis: the inner points divided evenly in cells of about h, then the
// outer segments to lower and upper grown from h by `growth` per cell.
inline std::vector<double> graded_axis(double lower, const std::vector<double>& inner, double upper,
                                       double h, double growth = 1.2) {
  const auto grown = [&](double length) {
    int n = 1;
    double sum = h;
    while (sum < length) sum += h * std::pow(growth, n++);
    std::vector<double> steps;
    for (int k = 0; k < n; ++k) steps.push_back(h * std::pow(growth, k) * length / sum);
    return steps;
  };
  std::vector<double> x{lower};
  const std::vector<double> below = grown(inner.front() - lower);
  for (size_t k = below.size(); k-- > 1;) x.push_back(x.back() + below[k]);
  x.push_back(inner.front());
  for (size_t s = 0; s + 1 < inner.size(); ++s) {
    const int n = std::max(1, static_cast<int>(std::lround((inner[s + 1] - inner[s]) / h)));
    for (int k = 1; k <= n; ++k) x.push_back(inner[s] + (inner[s + 1] - inner[s]) * k / n);
  }
  const std::vector<double> above = grown(upper - inner.back());
  for (size_t k = 0; k + 1 < above.size(); ++k) x.push_back(x.back() + above[k]);
  x.push_back(upper);
  return x;
}

inline int actuator_material(double x, double y, double z) {
  const bool inY = std::fabs(y) < 0.01;
  if (inY && std::fabs(x) < 0.01 && std::fabs(z) < 0.05) return 1;
  if (inY && x > -0.01 && x < 0.05 && std::fabs(z) > 0.03 && std::fabs(z) < 0.05) return 1;
  if (inY && x > 0.051 && x < 0.071 && std::fabs(z) < 0.05) return 2;
  return 3;
}

// The native mesh file ("pre_geom", INPUT_MESH_FILE 2).
inline std::string actuator_mesh(int cellsPer20mm) {
  const double h = 0.02 / cellsPer20mm;
  const std::vector<double> x = graded_axis(
      -0.15, {-0.023, -0.015, -0.01, 0.01, 0.015, 0.023, 0.05, 0.051, 0.071}, 0.22, h);
  const std::vector<double> y =
      graded_axis(-0.15, {-0.023, -0.015, -0.01, 0.01, 0.015, 0.023}, 0.15, h);
  const std::vector<double> z =
      graded_axis(-0.18, {-0.05, -0.03, -0.02, 0.02, 0.03, 0.05}, 0.18, h);
  return vxtest::box_mesh(x, y, z, actuator_material);
}

// What the input asks for besides the static linear run with no tables.
struct ActuatorRun {
  double ampereTurns = 1000.0;
  bool newton = false;      // iron by a B-H curve, Newton iterations
  bool energy = false;      // the table "Total magnetic energy in regions"
  bool forces = false;      // the nodal forces (FORCE_NODAL 1)
  bool solve = true;        // all phases; false: the stored mesh and solution, no solve
  int processes = 1;
};

inline std::string actuator_input(const ActuatorRun& run) {
  std::ostringstream in;
  const int p = run.solve ? 1 : 0;
  in << "* coil-driven actuator (bench/CoilActuatorModel.h)\n"
        "* RLS_NO * STRESS *\nr9.0 0\n"
        "* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *\n"
     << p << " 1\n* SOLVE_EQUATION * POST_PROCESSING *\n"
     << p << " 1 0\n"
     << "* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * "
        "STEADY_CURRENT *\n1 0 0 0 0 "
     << (run.newton ? 1 : 0)
     << " 0 0\n"
        "* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *\n"
        "0 0 0 0 0\n"
        "* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * "
        "MATRIX_ASYMMETRICITY *\n0 1 0 0 0 0\n"
        "* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO\n"
        "1 1 0 0 0 0 1\n"
        "* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * "
        "THETA_NETWOEK * THETA_MOTION *\n1.0e-8 1.2 1.5 100000 2 0 0 0\n"
        "* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * "
        "CHECK_B * DELTA_A *\n1.0e-4 1.0 50 0 0 0 0 0\n"
        "* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *\n2 3 1\n"
        "* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *\n0 0 0 0\n"
        "* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * "
        "TP_EEC_OPTION *\n1 0.0 1.0 1 0 0 0 0\n"
        "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *\n"
        "1 1 1 3 0 1\n"
        "* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *\n2 0 "
     << run.processes << " 0 " << (run.processes > 1 ? 1 : 0)
     << " 0 0 0 0\n"
        "* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * "
        "SUF_OPTION * POST_COORDINATE * COIL_OPTION *\n0 1 0 0 0 0 0 0 0\n"
        "* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * "
        "MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *\n0 0 0 0 0 0 0 0 0 0 0 0\n"
        "* MESH * A * V * B * B_INTEG * J_Q *\n0 0 0 0 0 0\n"
        "* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *\n0 0 0 0\n"
        "* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *\n0 "
     << (run.forces ? 1 : 0) << ' ' << (run.energy ? 1 : 0)
     << " 0\n"
        "* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *\n0 0.0 0\n"
        "*COORDINATE * NO_COORDINATES *\nCOORDINATE 0\n"
        "* FAR_BOUNDARY_CONDITION\n0\n"
        "* DISTANCE_JUDGE(m) * Distance for judgement (m)\n1.0e-6\n"
        "* NO_BN0_PLANES *\n0\n* NO_HT0_PLANES *\n0\n* NO_A0_LINE *\n0\n"
        "* CYCLIC * SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * "
        "N_CYCLIC *\n0 0 0 0 0.0 0 0\n"
        "* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS\n3 0 0\n"
        "* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *\n";
  const int curve = run.newton ? 1 : 0;
  in << "1 0 " << curve << " 0.0 1000 1.0 0 0\n"
     << "2 0 " << curve << " 0.0 1000 1.0 0 0\n"
     << "3 1 0 0.0 1.0 1.0 0 0\n"
        "*SOURCE *\nSOURCE\n"
        "* COIL * SERIES_NO * TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR * POTENTIAL_NO *\n"
        "COIL 1 1 1 0 0 1\n"
        "* RECT * CURRENT(A) * INTEGRAL *\nRECT "
     << run.ampereTurns
     << " 0\n"
        "* X(m) * Y(m) * Z(m) * A(m) * B(m) * R(m) * W(m) * H(m) *\n"
        "0.0 0.0 0.0 0.014 0.014 0.005 0.008 0.04\n"
        "END\nEND\n"
        "* NO_DATA *\n1\n* TIME_ID * OPTION *\n1 0\n"
        "* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n1.0 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n";
  if (run.newton) {
    // Steel whose permeability falls from about 5000 mu0 towards saturation at 2 T.
    in << "* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n1 0 0\n"
          "* BH_CURVE_ID * NO_DATA * METHOD * MS *\n1 8 0 0.0\n* H_AT/M * B_T *\n"
          "0 0\n100 0.6\n200 1.0\n500 1.35\n1000 1.5\n3000 1.7\n10000 1.85\n100000 2.1\n";
  }
  return in.str();
}

}  // namespace vxbench
