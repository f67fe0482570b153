#!/usr/bin/env python3
"""Model B: a square pot-core actuator with a magnet in its centre post, a coil in its
window and an armature above a 2 mm gap.

Usage: make.py DIR full|quarter lin|nl MAGNET(0|1) COIL_AT(ampere-turns per unit amplitude) [NPROC]
The coil is driven by TIME_ID 1 = t: steps 1 and 2 carry once and twice COIL_AT.
"""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import hexmesh

d, cut, lin, mag, at = sys.argv[1:6]
npr = int(sys.argv[6]) if len(sys.argv) > 6 else 1
mag, at = int(mag), float(at)
os.makedirs(d, exist_ok=True)
half = [(0.0, 3), (0.0075, 9), (0.03, 4), (0.04, 6), (0.1, 0)]
if cut == "full":
    xs = [(-0.1, 6), (-0.04, 4), (-0.03, 9), (-0.0075, 3), (0.0, 3), (0.0075, 9), (0.03, 4), (0.04, 6), (0.1, 0)]
else:
    xs = half
zs = [(-0.1, 6), (-0.04, 4), (-0.03, 9), (-0.0075, 3), (0.0, 2), (0.002, 4), (0.01, 7), (0.1, 0)]
B = 1.0
boxes = [
    (-0.04, 0.04, -0.04, 0.04, -0.04, -0.03, 1),     # base
    (-0.0075, 0.0075, -0.0075, 0.0075, -0.03, -0.0075, 1),  # post
    (-0.04, 0.04, -0.04, 0.04, -0.03, 0.0, 1),       # wall (inner part cut out below)
    (-0.03, 0.03, -0.03, 0.03, -0.03, 0.0, 2),       # window
    (-0.0075, 0.0075, -0.0075, 0.0075, -0.03, -0.0075, 1),  # post again over the window
    (-0.0075, 0.0075, -0.0075, 0.0075, -0.0075, 0.0, 3),    # magnet on the post
    (-0.04, 0.04, -0.04, 0.04, 0.002, 0.01, 4),      # armature
]
hexmesh.write(os.path.join(d, "pre_geom"), xs, xs, zs, 2, boxes)

mats = ["1 0 %d 0.0 1000.0 1.0 0 0" % (1 if lin == "nl" else 0),
        "2 1 0 0.0 1.0 1.0 0 0",
        "3 0 0 0.0 1.05 1.0 0 0",
        "4 0 %d 0.0 1000.0 1.0 0 0" % (1 if lin == "nl" else 0)]
# coil: 16 < r < 24 mm, -27 < z < -5 mm
coil = "LOOP %g 0.02 -0.016 0.008 0.022\n" % at
if cut == "full":
    integ = "LOOP- %g 0.02 -0.016 0.008 0.022\n* NDIV * INT_X * INT_Y * INT_Z *\n16 4 4 3\n" % at
else:
    integ = ("* ARC * CURRENT(A) *\nARC- %g\n* X * Y * Z * RADIUS * AXIAL_W * RADIAL_W *\n"
             "0 0 -0.016 0.02 0.022 0.008\n* ALPHA * BETA * PHI1 * PHI2 *\n0 0 0 90\n"
             "* NDIV * INT_X * INT_Y * INT_Z *\n4 4 4 3\n" % at)
source = ("* COIL * SERIES_NO * TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR * POTENTIAL_NO *\n"
          "COIL 1 1 2 0 0 1\n* LOOP * CURRENT(A) * RADIUS * CENTER_Z * RADIAL_W * AXIAL_W *\n" + coil + integ + "END\n")
if mag:
    source += "*MAGNET * SERIES_NO * TIME_ID * NO_DATA * INPUT_TYPE *\nMAGNET 2 0 1 0\n* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *\n3 0 0 0 %g\n" % B
curve = ""
if lin == "nl":
    pts = [(0, 0), (100, 0.5), (200, 0.9), (500, 1.2), (1000, 1.35), (2000, 1.45), (5000, 1.55), (10000, 1.62), (50000, 1.8)]
    curve = ("* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n1 0 0\n* BH_CURVE_ID * NO_DATA * METHOD * MS *\n1 %d 0 0.0\n* H_AT/M * B_T *\n" % len(pts)
             + "".join("%g %g\n" % p for p in pts))
sym = "0 0 0 0" if cut == "full" else "1 1 0 0"
inp = f"""* Model B: pot-core actuator, magnet in the post, coil in the window, {cut}, {lin}, magnet {mag}
* RLS_NO * STRESS *
r9.0 0
* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *
1 1
* SOLVE_EQUATION * POST_PROCESSING *
1 1 0
* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * STEADY_CURRENT *
1 1 0 0 0 {1 if lin == 'nl' else 0} 0 0
* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *
0 0 0 0 0
* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * MATRIX_ASYMMETRICITY *
0 1 0 0 0 0
* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO
1 1 0 0 1 0 1
* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * THETA_NETWOEK * THETA_MOTION *
1.0e-10 1.2 1.5 100000 2 0 0 0
* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * CHECK_B * DELTA_A *
1.0e-5 1.0 50 0 0 0 0 0
* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *
2 3 1
* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *
0 0 0 0
* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * TP_EEC_OPTION *
2 0.0 1.0 1 0 0 0 0
* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *
1 2 1 3 0 1
* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *
2 0 {npr} 0 {1 if npr > 1 else 0} 0 0 0 0
* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * SUF_OPTION * POST_COORDINATE * COIL_OPTION *
2 0 0 0 0 0 0 0 0
* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *
0 0 0 0 0 0 0 0 0 0 0 1
* MESH * A * V * B * B_INTEG * J_Q *
0 0 0 0 0 0
* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *
0 0 0 0
* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *
0 2 1 0
* XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *
{sym}
* NO_POINTS * NO_MAT_IDS * NO_COIL_SERIES * INTEG_OPT * MESH_INPUT *
0 0 1 0 0
* COIL_SERIES *
1
* NO_FORCE_REGIONS *
2
* NO_MAT_IDS *
2
* MAT_IDS *
1 3
* NO_MAT_IDS *
1
* MAT_IDS *
4
* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *
0 0.0 0
*COORDINATE * NO_COORDINATES *
COORDINATE 0
* FAR_BOUNDARY_CONDITION
0
* DISTANCE_JUDGE(m) * Distance for judgement (m)
1.0e-6
* NO_BN0_PLANES *
0
* NO_HT0_PLANES *
0
* NO_A0_LINE *
0
* CYCLIC * SYMMETRICITY * DIVISION * SURFACE_MAT_ID * FITTNESS * LINE_INPUT * N_CYCLIC *
0 0 0 0 0.0 0 0
* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS
4 0 0
* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *
""" + "\n".join(mats) + "\n*SOURCE *\nSOURCE\n" + source + """END
* NO_DATA *
1
* TIME_ID * OPTION *
1 0
* C0 * C1 * C2 * C3 * C4 * C5 * C6 *
0 1 0 0 0 0 0
* TEXP * TCYCLE *
0 0
""" + curve
open(os.path.join(d, "input"), "w").write(inp)
for k in range(1, npr):
    dk = d.rstrip("/") + str(k)
    os.makedirs(dk, exist_ok=True)
    open(os.path.join(dk, "input"), "w").write(inp)
