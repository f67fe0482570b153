#!/usr/bin/python3
"""usage: make_geo.py DIVISION H [6p9s|10p12s] [out.geo]
Writes sector.geo: the 120-degree sector of a 6-pole 9-slot surface-magnet machine
(or the antiperiodic 180-degree half of a 10-pole 12-slot one)
(mm), rings of annular sectors with a material per interval; the sliding arc at
r = 32.5 mm is meshed in uniform cells (DIVISION cells over the sector); the radial
lines at 120 degrees are periodic images of those at 0."""
import sys, math
DIV = int(sys.argv[1]) if len(sys.argv) > 1 else 96
H = float(sys.argv[2]) if len(sys.argv) > 2 else 0.7   # mesh size near the gap (mm)
MACHINE = sys.argv[3] if len(sys.argv) > 3 else "6p9s"
if MACHINE == "6p9s":
    SECTOR = 120.0
    # (r_in, r_out, breakpoints (deg), materials)
    magnets = ([0, 5, 55, 65, 115, 120], [9, 4, 9, 5, 9])
    slots = ([0, 8, 32, 40, 48, 72, 80, 88, 112, 120], [11, 2, 12, 13, 2, 14, 15, 2, 16])
else:
    # 10 poles, 12 slots: the antiperiodic half, five poles of 36 degrees (magnets of 30),
    # six slots of 12 degrees, their halves 11 .. 22 (go and return of the tooth coils)
    SECTOR = 180.0
    magnets = ([0, 3] + [b for k in range(1, 5) for b in (36 * k - 3, 36 * k + 3)] + [177, 180],
               [9] + [m for k in range(5) for m in (4 if k % 2 == 0 else 5, 9)])
    slots = ([0] + [b for k in range(6) for b in (30 * k + 6, 30 * k + 24, 30 * k + 30)][:-1] + [180],
             [m for k in range(6) for m in (11 + 2 * k, 2, 12 + 2 * k)])
rings = [
    (0.0, 28.0, [0, SECTOR], [1]),
    (28.0, 32.0) + magnets,
    (32.0, 32.5, [0, SECTOR], [3]),
    (32.5, 33.0, [0, SECTOR], [10]),
    (33.0, 50.0) + slots,
    (50.0, 60.0, [0, SECTOR], [2]),
]
def size(r):
    if 31.0 <= r <= 34.0: return H
    if r < 1e-9: return 4.0
    if r <= 28.0: return 2.5
    return 1.6
radii = sorted({r for ring in rings for r in ring[:2]})
angles = {r: set() for r in radii}
for ri, ro, br, _ in rings:
    angles[ri].update(br); angles[ro].update(br)
out = []
pid = [0]; cid = [0]
pts = {}
def point(r, a):
    key = (r, a if r > 0 else 0)
    if key in pts: return pts[key]
    pid[0] += 1
    t = math.radians(a)
    out.append(f"Point({pid[0]}) = {{{r*math.cos(t)!r}, {r*math.sin(t)!r}, 0, {size(r)}}};")
    pts[key] = pid[0]; return pid[0]
centre = point(0.0, 0)
arcs = {}
for r in radii:
    if r == 0: continue
    al = sorted(angles[r])
    for a, b in zip(al, al[1:]):
        # arcs below 180 degrees
        n = max(1, math.ceil((b - a) / 90.0))
        seq = [a + (b - a) * k / n for k in range(n + 1)]
        ids = []
        for s, e in zip(seq, seq[1:]):
            cid[0] += 1
            out.append(f"Circle({cid[0]}) = {{{point(r, s)}, {centre}, {point(r, e)}}};")
            ids.append(cid[0])
        arcs[(r, a, b)] = ids
def arc_chain(r, a, b):
    al = sorted(x for x in angles[r] if a <= x <= b)
    ids = []
    for s, e in zip(al, al[1:]): ids += arcs[(r, s, e)]
    return ids
radial = {}
def rline(ri, ro, a):
    key = (ri, ro, a)
    if key in radial: return radial[key]
    cid[0] += 1
    out.append(f"Line({cid[0]}) = {{{point(ri, a)}, {point(ro, a)}}};")
    radial[key] = cid[0]; return cid[0]
phys = {}
sid = 0
for ri, ro, br, mats in rings:
    for (a, b), m in zip(zip(br, br[1:]), mats):
        la, lb = rline(ri, ro, a), rline(ri, ro, b)
        outer = arc_chain(ro, a, b)
        loop = [la] + outer + [-lb]
        if ri > 0:
            loop += [-c for c in reversed(arc_chain(ri, a, b))]
        sid += 1
        out.append(f"Curve Loop({sid}) = {{{', '.join(map(str, loop))}}};")
        out.append(f"Plane Surface({sid}) = {{{sid}}};")
        phys.setdefault(m, []).append(sid)
for ri, ro, br, _ in rings:
    out.append(f"Periodic Curve {{{radial[(ri, ro, SECTOR)]}}} = {{{radial[(ri, ro, 0)]}}} "
               f"Rotate {{{{0,0,1}}, {{0,0,0}}, {math.radians(SECTOR)!r}}};")
slide = arcs[(32.5, 0, SECTOR)]
n_each = DIV // len(slide)
out.append(f"Transfinite Curve {{{', '.join(map(str, slide))}}} = {n_each + 1};")
for m, s in sorted(phys.items()):
    out.append(f"Physical Surface({m}) = {{{', '.join(map(str, s))}}};")
out.append("Mesh.ElementOrder = 1;")
open(sys.argv[4] if len(sys.argv) > 4 else "sector.geo", "w").write("\n".join(out) + "\n")
