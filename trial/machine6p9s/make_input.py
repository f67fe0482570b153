#!/usr/bin/python3
"""Writes a Vorix input for the 6-pole 9-slot machine.
usage: make_input.py sector|full NPROC METIS STEPS ANGLE0 IA IB IC [symm DIVISION]
  sector: 120-degree periodic sector with the rotor sliding, STEPS steps of 2.5 degrees
          from ANGLE0; full: the whole machine as one conforming mesh (rotor already
          turned in the mesh), one step.  IA, IB, IC: phase currents (A) of the tooth
          coils at 20, 60 and 100 degrees (50 turns each)."""
import sys, math
mode, npr, metis, steps, a0 = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), int(sys.argv[4]), float(sys.argv[5])
cur = [float(v) for v in sys.argv[6:9]]
division = int(sys.argv[9]) if len(sys.argv) > 9 else 96
S = None
sector = mode == "sector"
import os
machine = os.environ.get("MACHINE", "6p9s")
angle = 120 if machine == "6p9s" else 180
slot_mats = list(range(11, 17 if machine == "6p9s" else 23))
# the windings: 6p9s the tooth coils at 20, 60 and 100 degrees; 10p12s (an antiperiodic
# half) the phases of two tooth coils each, A the teeth at 15 (+) and 45 (-) degrees,
# B at 135 (+) and 165 (-), C at 75 (+) and 105 (-) (tooth k: go 11 + 2k, return 12 + 2k)
windings = ([[(11, 12)], [(13, 14)], [(15, 16)]] if machine == "6p9s" else
            [[(11, 12), (14, 13)], [(19, 20), (22, 21)], [(16, 15), (17, 18)]])
half_slot = 8.0 if machine == "6p9s" else 6.0
S = math.radians(half_slot) / 2 * (50.0**2 - 33.0**2) * 1e-6   # one half slot (m^2)
dens = 50 / S
line_current = float(os.environ.get("LINECOIL", "0"))   # filaments of that current instead of the windings
R0 = float(os.environ.get("LINE_R0", "41.94407612447755e-3"))   # default: a node of the slot centre lines at 0 and 40 degrees
out = f"""* {machine} surface-magnet machine, {str(angle) + '-degree sector, rotor sliding' if sector else 'whole machine'}
* RLS_NO * STRESS *
r9.0 0
* PRE_PROCESSING * MAKE_SYSTEM_MATRICES *
1 1
* SOLVE_EQUATION * POST_PROCESSING *
1 1 0
* STATIC * STEP * AC * TRANSIENT * DISPLACEMENT * NON_LINEAR * TEMP_DEPEND * STEADY_CURRENT *
1 0 0 0 {2 if sector else 0} 0 0 0
* POTENTIAL * NODAL_FORCE_OPTION * PHI_OPTION * FIXED_COODINATE * A_SOURCE_METHOD *
0 0 0 0 0
* TREE_GAUGE * REGULARIZATION * RENUMBERING * SCALING * LINE_SERACH * MATRIX_ASYMMETRICITY *
0 {1 if line_current else 0} 0 0 0 0
* NODE_ORDER * EDGE_ORDER * METRIC_MOD * QUAD_TRI * CALC_IND * THIN_ELEM * PARALLEL_NO
1 1 0 0 0 0 {npr}
* ICCG_CONV * ACCEL_FACTOR * DIV_FACTOR * DIV_ITERATIONS * SOLVER * THETA * THETA_NETWOEK * THETA_MOTION *
1.0e-11 1.2 1.5 100000 2 0 0 0
* NON_LINERAR_CONV * RELAXATION * NO_ITERATIONS * INIT_OPTION * ICCG_CONV_RATIO * CHECK_B * DELTA_A *
1.0e-3 1.0 20 0 0 0 0 0
* POINTS_IN_1D * POINT_IN_TRIANGLE * MAT_POINTS *
2 3 1
* INITIAL_STEP * DATA_TYPE * INITIAL_PHASE * MULTI *
0 0 0 0
* NO_STEPS * INITIAL_TIME(s) * DELTA_TIME(s) * NO_DATA * CYCLE * N_CORRECT * N_BACK * TP_EEC_OPTION *
{steps} 0.0 1.0 1 0 0 0 0
* INITIAL_STEP * LAST_STEP * STEP_INTERVAL * TIME_DIFF * RESTART_FILE_OPTION * CONT *
1 {steps} 1 3 0 1
* INPUT_MESH_FILE * UNIT * NO_MESH * MESHLESS * METIS * REFINE * NX * NY * NZ *
2 0 {npr} 0 {metis} 0 0 0 0
""" + ("* NO_STATOR_MESH * NO_ROTOR_MESH *\n1 %d\n" % (npr - 1) if sector and npr > 2 and metis == 0 else "") + f"""* POST_DATA_FILE * ELEM_OUT * NODE_OUT * NUMBER_OUTPUT_MATS * AVERAGE * WIDE * SUF_OPTION * POST_COORDINATE * COIL_OPTION *
2 1 1 0 0 0 0 0 0
* MESH * CURRENT * MAGNETIC * FORCE_J_B * FORCE_NODAL * DISP * ELEM * HEAT * MAGNETIZATION * IRON_LOSS * E * COIL_FORCE *
0 0 0 0 0 0 0 0 0 0 0 0
* MESH * A * V * B * B_INTEG * J_Q *
0 0 0 0 0 0
* Q_AVERAGE * HEAT * MAG_FLUX * CUR_FLUX *
0 0 0 0
* FORCE_J_B * FORCE_NODAL * MAGNETIC_ENERGY * IRON_LOSS *
0 2 1 0
* NO_FORCE_REGIONS *
2
* NO_MAT_IDS *
4
* MAT_IDS *
1 4 5 9
* NO_MAT_IDS *
{1 + len(slot_mats)}
* MAT_IDS *
2 {' '.join(map(str, slot_mats))}
* GEOMETRY * DELTA_Z(m) or DETLA_THETA(deg) * NO_LAYERS *
0 0.0 0
*COORDINATE * NO_COORDINATES *
COORDINATE 1
* COORD_ID * TYPE * X0 * Y0 * Z0 * XSYMMETRY * YSYMMETRY * ZSYMMETRY *
1 2 0 0 0 0 0 0
* local x axis *
1 0 0
* local z axis *
0 0 1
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
"""
out += (f"2 {0 if angle == 120 else 1} {division} 3 0.2 0 0\n* ANGLE(deg) *\n{angle}\n"
        if sector else "0 0 0 0 0.0 0 0\n")
mats = [(1, 1000), (2, 1000), (3, 1), (4, 1.05), (5, 1.05), (9, 1), (10, 1)] + [(m, 1) for m in slot_mats]
out += f"* NO_MAT_IDS * EXTEND_TOTAL * NO_SMAT_IDS\n{len(mats)} 0 0\n"
out += "* MAT_ID * POTENTIAL * B_H_CURVE_ID * SIGMA * MU * PACKING * ANISOTROPY * IRON_LOSS *\n"
out += "".join(f"{m} {1 if line_current and m > 10 else 0} 0 0.0 {mu} 1.0 0 0\n" for m, mu in mats)
out += """*SOURCE *
SOURCE
*MAGNET * SERIES_NO * TIME_ID * NO_DATA * INPUT_TYPE *
MAGNET 1 1 2 0
* MAT_ID * COORD_ID * MX(MR) * MY(MT) * MZ *
4 1 1.2 0 0
5 1 -1.2 0 0
"""
if line_current:
    out += "*COIL * SERIES_NO * TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR * POTENTIAL_NO *\nCOIL 5 1 6 0 0 1\n"
    bar = os.environ.get("BAR_HALF")   # bars of that half width (m) along z, 2 m long, for the lines
    for k in range(3):
        for ang, dz in ((0.0, 1), (40.0, -1)):
            t = math.radians(ang + 120.0 * k)
            x, y = R0 * math.cos(t), R0 * math.sin(t)
            if bar:
                h = float(bar)
                out += (f"GCE {line_current!r}\n{x!r} {y!r} {-dz!r} {x!r} {y!r} {dz!r}\n"
                        f"{h * math.cos(t)!r} {h * math.sin(t)!r} 0 {-h * math.sin(t)!r} {h * math.cos(t)!r} 0\n")
            else:
                out += f"LINE {line_current!r}\n{x!r} {y!r} 0 0 0 {dz}\n"
    out += "END\n"
for k, sides in enumerate([] if line_current else windings):
    out += f"*ELMCUR *SERIES_NO *NO_REGIONS *CURRENT_OP * IN_ROTOR *\nELMCUR {k + 2} {2 * len(sides)} 1 0\n"
    out += "* MAT_ID * IN_SURFACE * OUT_SURFACE * VARIABLE::CURRENT * SIGMA *\n"
    for go, back in sides:
        out += f"{go} 1 2 {dens:.9g} 0\n{back} 2 1 {dens:.9g} 0\n"
out += "" if line_current else """CIRCUIT
* NO_SERIES * NO_POWER_SUPPLIES * REGION_FACTOR * IN_IND * IN_RES * IN_CON *
3 3 0 2 2 1
* SERIES_IDS *
2 3 4
* PS_ID * TYPE * TIME_ID * INITIAL_CURRENT *
1 0 4 0.0
2 0 5 0.0
3 0 6 0.0
END
"""
out += """END
* NO_TIME_FUNCTIONS *
6
"""
def const(tid, c0, c1=0.0):
    return (f"* TIME_ID * OPTION *\n{tid} 0\n* C0 * C1 * C2 * C3 * C4 * C5 * C6 *\n"
            f"{c0!r} {c1!r} 0 0 0 0 0\n* TEXP * TCYCLE *\n0 0\n")
step = float(os.environ.get("STEP_DEG", "2.5"))   # rotor turn per step (degrees)
out += const(1, 1.0) + const(2, 0.0) + const(3, a0 - step, step)
for k in range(3): out += const(4 + k, cur[k])
if sector:
    out += "* MOTION * NO_MOTIONS *\nMOTION 1\n* MOTIN_ID * X_TIME_ID * Y_TIME_ID * Z_TIME_ID * PHI_TIME_ID * COORD_ID *\n1 0 0 0 3 0\n"
    out += "* GLOBAL_MOTION_ID *\n1\n" * (npr - 1)
sys.stdout.write(out)
