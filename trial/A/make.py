#!/usr/bin/env python3
"""Model A: an aluminium plate under a 100-turn coil at 100 Hz.

Variants: analysis ac|tr, source loop|elm (a LOOP, or the same winding meshed as a
square ELMCUR ring), drive cur|vol (the coil's own time function, or a voltage-driven
CIRCUIT through an external resistance), processes 1|2.
Usage: make.py DIR ANALYSIS SOURCE DRIVE NPROC [STEPS_PER_PERIOD PERIODS THETA_NET TIME_DIFF]
"""
import os, sys
sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), ".."))
import hexmesh

d, ana, src, drive, npr = sys.argv[1:6]
spp = int(sys.argv[6]) if len(sys.argv) > 6 else 40
periods = int(sys.argv[7]) if len(sys.argv) > 7 else 4
thnet = sys.argv[8] if len(sys.argv) > 8 else "0"
tdiff = sys.argv[9] if len(sys.argv) > 9 else "3"
npr = int(npr)
F = 100.0
T = 1.0 / F
os.makedirs(d, exist_ok=True)

# mesh: plate |x|,|y| < 50 mm, 0 < z < 5 mm (mat 1); coil region 20 < z < 30 mm
xs = [(-0.15, 6), (-0.05, 20), (0.05, 6), (0.15, 0)]
zs = [(-0.10, 5), (0.0, 2), (0.005, 1), (0.01, 2), (0.02, 2), (0.03, 2), (0.04, 4), (0.06, 5), (0.15, 0)] if os.environ.get("FINEZ") else [(-0.10, 5), (0.0, 2), (0.005, 1), (0.01, 2), (0.02, 2), (0.03, 6), (0.15, 0)]
boxes = [(-0.05, 0.05, -0.05, 0.05, 0.0, 0.005, 1)]
# ELMCUR ring: one cell (5 mm) wide, centre line at |x|,|y| = 27.5 mm, 20 < z < 30 mm
r0, r1, z0, z1 = 0.025, 0.03, 0.02, 0.03
ring = [
    (-r0, r0, -r1, -r0, 3),   # y = -27.5: along +x   IN 6 OUT 4
    (r0, r1, -r0, r0, 4),     # x = +27.5: along +y   IN 3 OUT 5
    (-r0, r0, r0, r1, 5),     # y = +27.5: along -x   IN 4 OUT 6
    (-r1, -r0, -r0, r0, 6),   # x = -27.5: along -y   IN 5 OUT 3
    (r0, r1, -r1, -r0, 7),    # corner (+,-): IN 6 OUT 5
    (r0, r1, r0, r1, 8),      # corner (+,+): IN 3 OUT 6
    (-r1, -r0, r0, r1, 9),    # corner (-,+): IN 4 OUT 3
    (-r1, -r0, -r1, -r0, 10), # corner (-,-): IN 5 OUT 4
]
faces = {3: (6, 4), 4: (3, 5), 5: (4, 6), 6: (5, 3), 7: (6, 5), 8: (3, 6), 9: (4, 3), 10: (5, 4)}
if src == "elm":
    boxes += [(a, b, c, e, z0, z1, m) for (a, b, c, e, m) in ring]
facets = [
    (1, 0.0, (0.0, 0.05), (0.0, 0.005), 12, +1),    # half-plane y = 0, x > 0 through the plate
    (0, 0.0, (0.0, 0.05), (0.0, 0.005), 14, +1),    # half-plane x = 0, y > 0 through the plate
    (1, 0.0, (0.025, 0.03), (0.02, 0.03), 13, +1),  # y = 0 through the coil's side x > 0
    (2, 0.015, (-0.025, 0.025), (-0.025, 0.025), 11, +1),  # flux surface inside the coil
]
hexmesh.write(os.path.join(d, "pre_geom"), xs, xs, zs, 2, boxes, facets)

N = 100
sig_cu = 5.8e7
sig_ring = float(os.environ.get("RING_SIGMA", "0"))
cur = []
if ana == "st":
    steps = ("* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * TP_EEC_OPTION *\n"
             "1 0.0 1.0 1 0 0 0 0\n"
             "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *\n1 1 1 3 0 1\n")
    head = "1 0 0 0 0 0 0 0"
elif ana == "ac":
    steps = "* FREQUENCY *\n%g 0 0 0\n* INITIAL_PHASE * LAST_PHSE * PHASE_INTERVAL\n0 90 90\n" % F
    head = "0 0 1 0 0 0 0 0"
else:
    nst = spp * periods
    steps = ("* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * TP_EEC_OPTION *\n"
             "%d 0.0 %.10g 1 0 0 0 0\n"
             "* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *\n"
             "1 %d 1 %s 0 1\n" % (nst, T / spp, nst, tdiff))
    head = "0 0 0 1 0 0 0 0"

air_pot = 1 if src == "loop" else 0
mats = ["1 0 0 3.5e7 %s 1.0 0 0" % os.environ.get("PLATE_MU", "1.0"), "2 %d 0 0.0 1.0 1.0 0 0" % air_pot]
if src == "elm":
    for m in range(3, 11):
        mats.append("%d 0 0 %g 1.0 1.0 0 0" % (m, sig_ring))

tf = "1" if drive in ("cur", "free") else "0"
if src == "loop":
    source = ("* COIL * SERIES_NO * TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR * POTENTIAL_NO *\n"
              "COIL 1 %s 2 0 0 1\n"
              "* LOOP * CURRENT(A) * RADIUS * CENTER_Z * RADIAL_W * AXIAL_W *\n"
              "LOOP %d 0.03 0.025 0.01 0.01\n"
              "*CONDUCTIVITY * (S/m) *\nCONDUCTIVITY %g\n"
              "LOOP- %d 0.03 0.025 0.01 0.01\n"
              "* NDIV * INT_X * INT_Y * INT_Z *\n16 4 4 3\nEND\n" % (tf, N, sig_cu, N))
else:
    # N turns over the ring's section 5 x 10 mm: CURRENT_OP 1 with N / S per ampere;
    # outside a circuit the load is the current itself, so N / S amperes per ampere of 1 A
    S = 0.005 * 0.01
    per = N / S * (10.0 if drive == "free" else 1.0)
    lines = "\n".join("%d %d %d %.10g %g" % (m, faces[m][0], faces[m][1], per, sig_cu) for m in range(3, 11))
    source = ("*ELMCUR *SERIES_NO *NO_REGIONS *CURRENT_OP * IN_ROTOR *\nELMCUR 1 8 1 0\n"
              "* MAT_ID * IN_SURFACE * OUT_SURFACE * VARIABLE::CURRENT * SIGMA *\n" + lines + "\n")
if drive == "vol":
    source += ("CIRCUIT\n* NO_SERIES * NO_POWER_SUPPLIES * REGION_FACTOR * IN_IND * IN_RES * IN_CON *\n"
               "1 1 0 2 1 1\n* SERIES_IDS *\n1\n* SERIES_EXTERNAL_RESISTANCE *\n0.5\n"
               "* PS_ID * TYPE * TIME_ID * INITIAL_CURRENT *\n1 1 1 0.0\nEND\n")
    amp = 2.0   # volts
else:
    amp = 10.0  # amperes (per turn)
if drive == "free":
    func = ("* NO_DATA *\n1\n* TIME_ID * OPTION *\n1 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n"
            "10 0 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n")
else:
  func = ("* NO_DATA *\n1\n* TIME_ID * OPTION *\n1 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n"
          "0 0 0 %g 0 0 0\n* TEXP * TCYCLE *\n0 %.10g\n" % (amp, T))
if src == "elm" and drive == "cur":
    # an ELMCUR outside a circuit has no time function: feed it through a current-driven supply
    source += ("CIRCUIT\n* NO_SERIES * NO_POWER_SUPPLIES * REGION_FACTOR * IN_IND * IN_RES * IN_CON *\n"
               "1 1 0 2 2 1\n* SERIES_IDS *\n1\n"
               "* PS_ID * TYPE * TIME_ID * INITIAL_CURRENT *\n1 0 1 0.0\nEND\n")

inp = f"""* Model A: aluminium plate under a coil of {N} turns, {src}, {ana}, drive {drive}
* RLS_NO * STRESS *
r9.0 0
* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *
1 1
* SOLVE_EQUATION * POST_PROCESSING *
1 1 0
* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * STEADY_CURRENT *
{head}
* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *
2 0 0 0 0
* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * MATRIX_ASYMMETRICITY *
0 1 0 0 0 0
* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO
1 1 0 0 1 0 1
* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * THETA_NETWOEK * THETA_MOTION *
1.0e-10 1.2 1.5 100000 2 {os.environ.get("THETA", "1")} {thnet} 0
* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * CHECK_B * DELTA_A *
1.0e-3 1.0 20 0 0 0 0 0
* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *
2 3 1
* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *
0 0 0 0
{steps}* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *
2 0 {npr} 0 {1 if npr > 1 else 0} 0 0 0 0
* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * SUF_OPTION * POST_COORDINATE * COIL_OPTION *
2 0 0 0 0 0 0 0 0
* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *
0 0 0 0 0 0 0 0 0 0 0 {1 if src == 'loop' else 0}
* MESH * A * V * B * B_INTEG * J_Q *
0 0 0 0 0 0
* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *
0 1 1 1
* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *
1 1 1 0
* NO_LOOPS * READ_OPTION *
1 2
* MAT_IDS *
11
* NO_SURFACES *
3
* MAT_ID_NOS *
12 14 13
"""
if src == "loop":
    inp += ("* XSYMMETRY * YSYMMETRY * ZSYMMETRY * ROTATION *\n0 0 0 0\n"
            "* NO_POINTS * NO_MAT_IDS * NO_COIL_SERIES * INTEG_OPT * MESH_INPUT *\n0 0 1 0 0\n* COIL_SERIES *\n1\n")
inp += f"""* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *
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
{len(mats)} 0 0
* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *
""" + "\n".join(mats) + "\n*SOURCE *\nSOURCE\n" + source + "END\n" + func
open(os.path.join(d, "input"), "w").write(inp)
for k in range(1, npr):
    dk = d.rstrip("/") + str(k)
    os.makedirs(dk, exist_ok=True)
    open(os.path.join(dk, "input"), "w").write(inp)
