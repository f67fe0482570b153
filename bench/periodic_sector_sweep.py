#!/usr/bin/env python3
"""The periodic sectors on every cut: prints the worst figure of a sweep.

Sectors of 90, 120 and 180 degrees of a magnet ring, an iron block and air (radii 0 to
80 mm, z -30 to 30 mm; the model of shared test `PeriodicSectorSweep` in
tests/run/periodic_sweep_program_test.cpp), meshed by gmsh into tetrahedra with periodic
faces at several mesh sizes and, for comparison, as structured hexahedral rings (radii
10 to 80 mm), each with the periodic (SYMMETRICITY 0) and the antiperiodic (1)
rotational condition, run on one domain and on every block cut of 2, 3 and 4 domains
along x, y and z and METIS 2, 3 and 4. Each cut run must exit 0 and give the element
flux densities of the one-domain run (elements matched by centre) to 1e-8 of the
largest |B|. One line per model and condition with its worst cut, then the worst of all:

    bench/periodic_sector_sweep.py [--vorix build/vorix] [--sizes 0.012,0.008]
        [--angles 90,120,180] [--seeds 1,2] [--jobs N] [--keep DIR]

With --chains the sweep runs instead the models of two and three periodic conditions
(the shared test `PeriodicChainSweep`), at twice the test's mesh density: boxes of 60 x
50 x 40 mm with two and three translations, periodic and antiperiodic, of hexahedra,
tetrahedra and 10-node tetrahedra, a box whose image faces lie 20 um off their places
(DISTANCE_JUDGE 1e-4 m), and sectors of 90 degrees with an axial translation, on block
cuts of 2 to 6 domains along x, y and z and METIS 2 to 6:

    bench/periodic_sector_sweep.py --chains [--vorix build/vorix] [--jobs N] [--keep DIR]

Needs gmsh (Debian's package gmsh; not for --chains) and mpiexec.mpich. The run directories go to a fresh
directory under $TMPDIR (else /tmp), removed at the end unless --keep names one.
"""
import argparse
import itertools
import concurrent.futures
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

GEO = """SetFactory("OpenCASCADE");
alpha = {alpha}*Pi/180;
Cylinder(1) = {{0,0,-0.03, 0,0,0.06, 0.08, alpha}};
Cylinder(2) = {{0,0,-0.01, 0,0,0.02, 0.025, {span}*Pi/180}};
Cylinder(3) = {{0,0,-0.01, 0,0,0.02, 0.015, {span}*Pi/180}};
BooleanDifference(4) = {{ Volume{{2}}; Delete; }}{{ Volume{{3}}; Delete; }};
Rotate {{{{0,0,1}},{{0,0,0}}, 15*Pi/180}} {{ Volume{{4}}; }}
Cylinder(5) = {{0,0,0.0, 0,0,0.02, 0.05, alpha/4}};
Cylinder(6) = {{0,0,0.0, 0,0,0.02, 0.04, alpha/4}};
BooleanDifference(7) = {{ Volume{{5}}; Delete; }}{{ Volume{{6}}; Delete; }};
Rotate {{{{0,0,1}},{{0,0,0}}, alpha/4}} {{ Volume{{7}}; }}
v() = BooleanFragments{{ Volume{{1}}; Delete; }}{{ Volume{{4,7}}; Delete; }};
e = 1e-6;
s0() = Surface In BoundingBox{{-e, -e, -0.031, 0.081, e, 0.031}};
s1() = Surface In BoundingBox{{{x0}, {y0}, -0.031, {x1}, {y1}, 0.031}};
If (Abs(alpha - Pi/2) > 1e-9 && Abs(alpha - Pi) > 1e-9)
c() = s1(); s1() = {{}};
For i In {{0:#c()-1}}
  bb() = BoundingBox Surface{{c(i)}};
  If ((alpha < Pi/2 && Abs(bb(4) - bb(3)*Tan(alpha)) < 1e-5 && Abs(bb(1) - bb(0)*Tan(alpha)) < 1e-5 && bb(4) - bb(1) > 1e-4) || (alpha > Pi/2 && Abs(bb(4) - bb(0)*Tan(alpha)) < 1e-5 && Abs(bb(1) - bb(3)*Tan(alpha)) < 1e-5 && bb(4) - bb(1) > 1e-4))
    s1() += c(i);
  EndIf
EndFor
EndIf
Periodic Surface{{s1()}} = {{s0()}} Rotate {{{{0,0,1}},{{0,0,0}}, alpha}};
Mesh.CharacteristicLengthMax = {lc};
Mesh.CharacteristicLengthMin = {lc}/3;
Mesh.RandomSeed = {seed};
"""

INPUT = """* periodic sweep
r9.0 0
1 1
1 1 0
1 0 0 0 0 0 0 0
0 0 0 0 0
0 0 0 0 0 0
{order} 1 0 0 0 0 1
1e-12 1.2 1.5 100000 2 0 0 0
1.0e-3 1.0 20 0 0 0 0 0
2 3 0
0 0 0 0
1 0.0 1.0 1 0 0 0 0
1 1 1 3 0 1
{mesh_card}
2 1 1 0 0 2 0 0 0
1 0 1 0 0 0 0 0 0 0 0 0
0 0 0 0 0 0
0 0 0 0
0 0 0 0
0 0.0 0
COORDINATE 1
1 2 0 0 0 0 0 0
1 0 0
0 0 1
0
{distance}
0
0
0
{cyclic}4 0 0
1 0 0 0.0 1.0 1.0 0 0
2 0 0 0.0 1.0 1.0 0 0
3 0 0 0.0 1.0 1.0 0 0
4 0 0 0.0 100.0 1.0 0 0
SOURCE
{magnets}END
1
1 0
1.0 0 0 0 0 0 0
0 0
"""


SECTOR_MAGNETS = 'MAGNET 1 1 2 0\n1 1 1.0 0 0.5\n3 1 -1.0 0 -0.5\n'
BOX_MAGNETS = 'MAGNET 1 1 2 0\n1 0 0.3 0.2 1.0\n3 0 -0.5 0.4 -0.2\n'


def cyclic_cards(conditions):
    """The CYCLIC card and what follows it for conditions (kind, symmetricity, parameters)."""
    out = ''
    for k, (kind, sym, params) in enumerate(conditions):
        out += '%d %d' % (kind, sym) + (' 0 0 0.0 0 %d\n' % len(conditions) if k == 0 else '\n')
        out += params + '\n'
    return out


class Model:
    """A mesh with its periodic conditions, magnets, DISTANCE_JUDGE and NODE_ORDER."""

    def __init__(self, name, mesh, conditions, magnets=SECTOR_MAGNETS, distance='1.0e-6', order=1):
        self.name, self.mesh, self.conditions = name, mesh, conditions
        self.magnets, self.distance, self.order = magnets, distance, order

    def input(self, mesh_card):
        return INPUT.format(mesh_card=mesh_card, cyclic=cyclic_cards(self.conditions),
                            distance=self.distance, magnets=self.magnets, order=self.order)


def magnet_span(alpha):
    return 60.0 if abs(alpha - 120.0) < 1e-9 else alpha - 30.0


def material(c, alpha):
    """The material of an element by its centre: the magnet ring's halves (1 above z = 0,
    3 below), the iron block (4), air (2)."""
    r = math.hypot(c[0], c[1])
    th = math.degrees(math.atan2(c[1], c[0])) % 360.0
    if 0.015 < r < 0.025 and abs(c[2]) < 0.01 and 15.0 < th < 15.0 + magnet_span(alpha):
        return 1 if c[2] > 0 else 3
    if 0.04 < r < 0.05 and 0 < c[2] < 0.02 and alpha / 4 < th < alpha / 2:
        return 4
    return 2


def native(nodes, solids, material):
    """A native mesh text: GRID, then CONC with each solid of code 304 or 308, its
    material that of its centre."""
    used = sorted({v for _, ns in solids for v in ns})
    ren = {v: k + 1 for k, v in enumerate(used)}
    out = ['GRID'] + ['%d %r %r %r' % ((ren[v],) + tuple(nodes[v])) for v in used]
    out += ['      -1', 'CONC']
    for k, (code, ns) in enumerate(solids):
        c = [sum(nodes[v][a] for v in ns) / len(ns) for a in range(3)]
        out.append('%d %d %d %s' % (k + 1, code, material(c), ' '.join(str(ren[v]) for v in ns)))
    out.append('      -1')
    return '\n'.join(out) + '\n'


def gmsh_sector(alpha, lc, seed, work):
    """The tetrahedral sector meshed by gmsh (format 2.2) as a native mesh text."""
    a = math.radians(alpha)
    e = 1e-6
    if abs(alpha - 90.0) < 1e-9:
        box = (-e, -e, e, 0.081)
    elif abs(alpha - 180.0) < 1e-9:
        box = (-0.081, -e, e, e)
    else:
        box = (min(0.08 * math.cos(a), 0.0) - e, -e, max(0.08 * math.cos(a), 0.0) + e, 0.08 * math.sin(a) + e)
    geo = os.path.join(work, 'sector.geo')
    msh = os.path.join(work, 'sector.msh')
    with open(geo, 'w') as f:
        f.write(GEO.format(alpha=repr(alpha), span=repr(magnet_span(alpha)), lc=lc, seed=seed,
                           x0=repr(box[0]), y0=repr(box[1]), x1=repr(box[2]), y1=repr(box[3])))
    r = subprocess.run(['gmsh', '-3', '-format', 'msh2', '-o', msh, geo], capture_output=True, text=True)
    if r.returncode:
        sys.exit('gmsh failed: ' + r.stdout[-2000:] + r.stderr[-2000:])
    lines = open(msh).read().split('\n')
    i = lines.index('$Nodes')
    nodes = {}
    for line in lines[i + 2:i + 2 + int(lines[i + 1])]:
        w = line.split()
        nodes[int(w[0])] = tuple(map(float, w[1:4]))
    i = lines.index('$Elements')
    solids = []
    for line in lines[i + 2:i + 2 + int(lines[i + 1])]:
        w = line.split()
        if w[1] == '4':
            nt = int(w[2])
            solids.append((304, [int(x) for x in w[3 + nt:7 + nt]]))
    return native(nodes, solids, lambda c: material(c, alpha))


def structured(ni, nj, nk, place, tetrahedra):
    """A grid of nodes place(i, j, k): hexahedra, or each cell cut into the six
    tetrahedra around its diagonal (opposite faces cut alike)."""
    nodes = {}
    nid = lambda i, j, k: 1 + i + (ni + 1) * (j + (nj + 1) * k)
    for k in range(nk + 1):
        for j in range(nj + 1):
            for i in range(ni + 1):
                nodes[nid(i, j, k)] = place(i, j, k)

    def volume(t):
        o = nodes[t[0]]
        a, b, c = ([nodes[t[r]][x] - o[x] for x in range(3)] for r in (1, 2, 3))
        return (a[0] * (b[1] * c[2] - b[2] * c[1]) - a[1] * (b[0] * c[2] - b[2] * c[0])
                + a[2] * (b[0] * c[1] - b[1] * c[0]))
    solids = []
    for k in range(nk):
        for j in range(nj):
            for i in range(ni):
                if not tetrahedra:
                    solids.append((308, [nid(i, j, k), nid(i + 1, j, k), nid(i + 1, j + 1, k), nid(i, j + 1, k),
                                         nid(i, j, k + 1), nid(i + 1, j, k + 1), nid(i + 1, j + 1, k + 1),
                                         nid(i, j + 1, k + 1)]))
                    continue
                for axes in itertools.permutations(range(3)):
                    at = [i, j, k]
                    t = [nid(*at)]
                    for a in axes:
                        at[a] += 1
                        t.append(nid(*at))
                    if volume(t) < 0:
                        t[1], t[2] = t[2], t[1]
                    solids.append((304, t))
    return nodes, solids


def ring(alpha, cells, layers, tetrahedra):
    """The structured ring sector: radii 10 to 80 mm in 7 cells, z -30 to 30 mm in
    `layers`, `cells` cells over the angle."""
    ni, nj, nk = 7, cells, layers
    return structured(ni, nj, nk, lambda i, j, k: (
        (0.01 + 0.07 * i / ni) * math.cos(math.radians(alpha) * j / nj),
        (0.01 + 0.07 * i / ni) * math.sin(math.radians(alpha) * j / nj), -0.03 + 0.06 * k / nk), tetrahedra)


def hex_sector(alpha, cells):
    """The structured hexahedral ring sector with 6 layers."""
    nodes, solids = ring(alpha, cells, 6, False)
    return native(nodes, solids, lambda c: material(c, alpha))


def box(tetrahedra, apart, cell=0.005):
    """The box of 60 x 50 x 40 mm of the shared test `PeriodicChainSweep` in cells of
    `cell` m: a magnet (1) in the corner of the faces x = 0, y = 0, z = 0, another (3)
    and an iron block (4) off the middle, air (2). With `apart`, the nodes on the faces x
    = 60, y = 50 and z = 40 mm lie up to 20 um off their places."""
    ni, nj, nk = (round(v / cell) for v in (0.06, 0.05, 0.04))

    def place(i, j, k):
        p = [cell * i, cell * j, cell * k]
        if apart and (i == ni or j == nj or k == nk):
            seed = 12.9898 * i + 78.233 * j + 37.719 * k
            p = [p[0] + 2e-5 * math.sin(seed), p[1] + 2e-5 * math.sin(1.7 * seed + 1.0),
                 p[2] + 2e-5 * math.sin(2.3 * seed + 2.0)]
        return tuple(p)

    def box_material(c):
        if c[0] < 0.02 and c[1] < 0.02 and c[2] < 0.02:
            return 1
        if c[0] > 0.03 and c[1] > 0.03 and c[2] > 0.01:
            return 3
        if c[0] > 0.04 and c[1] < 0.02 and c[2] > 0.02:
            return 4
        return 2
    nodes, solids = structured(ni, nj, nk, place, tetrahedra)
    return native(nodes, solids, box_material)


def chain_models():
    """The models of two and three periodic conditions."""
    x, y, z = (1, 0, '0.06 0 0'), (1, 0, '0 0.05 0'), (1, 0, '0 0 0.04')
    turn, axial = (2, 0, '90'), (1, 0, '0 0 0.06')
    anti = lambda c: (c[0], 1, c[2])
    hexa, tets = box(False, False), box(True, False)
    sector = lambda t: native(*ring(90.0, 12, 12, t), lambda c: material(c, 90.0))
    return [Model('box x y hex', hexa, [x, y], BOX_MAGNETS),
            Model('box -x y hex', hexa, [anti(x), y], BOX_MAGNETS),
            Model('box -x -y tet', tets, [anti(x), anti(y)], BOX_MAGNETS),
            Model('box x y z tet', tets, [x, y, z], BOX_MAGNETS),
            Model('box -x y -z hex', hexa, [anti(x), y, anti(z)], BOX_MAGNETS),
            Model('box -x -y tet10', box(True, False, 0.01), [anti(x), anti(y)], BOX_MAGNETS, order=2),
            Model('box x -y z apart', box(False, True), [x, anti(y), z], BOX_MAGNETS, '1.0e-4'),
            Model('sector turn z hex', sector(False), [turn, axial]),
            Model('sector -turn -z hex', sector(False), [anti(turn), anti(axial)]),
            Model('sector -turn z tet', sector(True), [anti(turn), axial])]


def element_fields(dirs):
    """Per element centre (rounded to 0.1 um) its (Bx, By, Bz), over all run directories."""
    out = {}
    for d in dirs:
        g, c = open(os.path.join(d, 'post_geom')).read().split('CONC', 1)
        nodes = {}
        for line in g.splitlines()[1:]:
            w = line.split()
            if len(w) == 4:
                nodes[int(w[0])] = tuple(map(float, w[1:4]))
        ints = [int(x) for x in c.split('\n', 1)[1].split()]
        ev = {}
        for line in open(os.path.join(d, 'magnetic')).read().split('EVAL', 1)[1].split('\n', 1)[1].splitlines():
            f = line.split()
            if len(f) < 4 or not re.match(r'^-?\d+$', f[0]):
                break
            ev[int(f[0])] = tuple(map(float, f[1:4]))
        i = 0
        while i < len(ints) and ints[i] != -1:
            e, t = ints[i], ints[i + 1]
            k = t % 100
            ns = ints[i + 3:i + 3 + k]
            i += 3 + k
            out[tuple(round(sum(nodes[x][a] for x in ns) / k, 7) for a in range(3))] = ev.get(e, (0.0, 0.0, 0.0))
    return out


def cut_card(cut):
    """The INPUT_MESH_FILE card and the process count of a cut: 'one', 'x3', 'm4'."""
    if cut == 'one':
        return '2 0 1 0 0 0 0 0 0', 1
    n = int(cut[1:])
    if cut[0] == 'm':
        return '2 0 %d 0 1 0 0 0 0' % n, n
    counts = {'x': (n, 1, 1), 'y': (1, n, 1), 'z': (1, 1, n)}[cut[0]]
    return '2 0 %d 0 2 0 %d %d %d' % ((n,) + counts), n


def run(vorix, model, cut, work):
    card, n = cut_card(cut)
    dirs = [os.path.join(work, cut + (str(k) if k else '')) for k in range(n)]
    text = model.input(card)
    for d in dirs:
        os.makedirs(d)
        with open(os.path.join(d, 'input'), 'w') as f:
            f.write(text)
        with open(os.path.join(d, 'pre_geom'), 'w') as f:
            f.write(model.mesh)
    rc = subprocess.run(['mpiexec.mpich', '-n', str(n), vorix], cwd=dirs[0], capture_output=True).returncode
    try:
        return rc, element_fields(dirs)
    except (OSError, ValueError, IndexError):
        return rc, {}


CUTS = ['x2', 'y2', 'z2', 'x3', 'y3', 'z3', 'x4', 'y4', 'z4', 'm2', 'm3', 'm4']
CHAIN_CUTS = [a + str(n) for n in range(2, 7) for a in 'xyzm']


def sweep_model(vorix, model, cuts, work):
    os.makedirs(work)
    rc, one = run(vorix, model, 'one', work)
    if rc != 0 or not one:
        return model.name, float('inf'), 'one domain exit %d' % rc
    big = max(math.sqrt(sum(x * x for x in v)) for v in one.values())
    worst, where = 0.0, ''
    for cut in cuts:
        rc, b = run(vorix, model, cut, work)
        if rc != 0 or set(b) != set(one):
            figure, note = float('inf'), 'exit %d, %d of %d elements' % (rc, len(b), len(one))
        else:
            figure = max(max(abs(p - q) for p, q in zip(one[k], b[k])) for k in one) / big
            note = ''
        if figure >= worst:
            worst, where = figure, cut + (' (' + note + ')' if note else '')
    return model.name, worst, where


def main():
    here = os.path.dirname(os.path.abspath(__file__))
    p = argparse.ArgumentParser(description=__doc__.split('\n')[0])
    p.add_argument('--vorix', default=os.path.join(here, '..', 'build', 'vorix'))
    p.add_argument('--sizes', default='0.012,0.008')
    p.add_argument('--angles', default='90,120,180')
    p.add_argument('--seeds', default='1,2')
    p.add_argument('--jobs', type=int, default=max(1, (os.cpu_count() or 2) // 4))
    p.add_argument('--keep', default='')
    p.add_argument('--chains', action='store_true')
    args = p.parse_args()
    vorix = os.path.abspath(args.vorix)
    work = args.keep or tempfile.mkdtemp(prefix='vorix-sector-sweep-', dir=os.environ.get('TMPDIR', '/tmp'))
    models = []
    if args.chains:
        models = chain_models()
    else:
        for alpha in [float(a) for a in args.angles.split(',')]:
            for lc in args.sizes.split(','):
                for seed in args.seeds.split(','):
                    gw = os.path.join(work, 'gmsh-%g-%s-%s' % (alpha, lc, seed))
                    os.makedirs(gw, exist_ok=True)
                    mesh = gmsh_sector(alpha, lc, seed, gw)
                    for sym in (0, 1):
                        models.append(Model('tet %g deg lc %s seed %s %s' % (alpha, lc, seed, 'anti' if sym else ''),
                                            mesh, [(2, sym, '%g' % alpha)]))
            mesh = hex_sector(alpha, 6)
            for sym in (0, 1):
                models.append(Model('hex %g deg %s' % (alpha, 'anti' if sym else ''), mesh, [(2, sym, '%g' % alpha)]))
    cuts = CHAIN_CUTS if args.chains else CUTS
    worst = 0.0
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        futures = [pool.submit(sweep_model, vorix, model, cuts, os.path.join(work, 'm%d' % k))
                   for k, model in enumerate(models)]
        for f in futures:
            name, figure, where = f.result()
            worst = max(worst, figure)
            print('%-40s worst %.2e of max|B| at %s' % (name, figure, where), flush=True)
    print('worst of all: %.2e of the largest |B| (expected below 1e-8)' % worst)
    if not args.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 0 if worst < 1e-8 else 1


if __name__ == '__main__':
    sys.exit(main())
