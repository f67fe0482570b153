#!/usr/bin/python3
"""Turns gmsh's 2-D sector mesh (sector.msh, mm) into
  sector: stator "pre_geom" and rotor "rotor_mesh" (native, m), prisms over NL layers of
          the stack length L, the stator carrying the 102 marker chain at r = 32.5 mm, angle 0;
  full:   the whole machine, three copies of the sector, rotor turned by THETA degrees,
          merged into one conforming native "pre_geom", and the same section as a gmsh
          2-D mesh for getdp (machine.msh, m, physical line 100 on the outer circle).
usage: mesh.py sector OUTDIR NL [0 split]
       mesh.py full OUTDIR NL THETA"""
import sys, math
import numpy as np
import os
L = 0.02
ROTOR = {1, 3, 4, 5, 9}
RS = 32.5
# the machine of sector.msh: 6p9s a periodic third, 10p12s an antiperiodic half, whose
# copy swaps the magnets' senses and the coils' go and return sides
MACHINE = os.environ.get("MACHINE", "6p9s")
SECTOR = 120.0 if MACHINE == "6p9s" else 180.0
SWAP = {} if MACHINE == "6p9s" else dict([(4, 5), (5, 4)] + [(11 + 2 * k + d, 12 + 2 * k - d) for k in range(6) for d in (0, 1)])

def read_msh(path):
    lines = open(path).read().split("\n")
    i = lines.index("$Nodes"); n = int(lines[i + 1])
    ids = {}; xy = np.zeros((n, 2))
    for k in range(n):
        f = lines[i + 2 + k].split()
        ids[int(f[0])] = k; xy[k] = float(f[1]), float(f[2])
    i = lines.index("$Elements"); n = int(lines[i + 1])
    tri = []; mat = []
    for k in range(n):
        f = list(map(int, lines[i + 2 + k].split()))
        if f[1] != 2: continue
        nt = f[2]
        tri.append([ids[v] for v in f[3 + nt:6 + nt]]); mat.append(f[3])
    return xy, np.array(tri), np.array(mat)

def ccw(xy, tri):
    a, b, c = xy[tri[:, 0]], xy[tri[:, 1]], xy[tri[:, 2]]
    s = (b[:, 0] - a[:, 0]) * (c[:, 1] - a[:, 1]) - (b[:, 1] - a[:, 1]) * (c[:, 0] - a[:, 0])
    t = tri.copy(); t[s < 0] = t[s < 0][:, [0, 2, 1]]
    return t

def rotate(xy, deg):
    t = math.radians(deg); c, s = math.cos(t), math.sin(t)
    return np.column_stack([c * xy[:, 0] - s * xy[:, 1], s * xy[:, 0] + c * xy[:, 1]])

def compact(xy, tri):
    used = np.unique(tri)
    new = -np.ones(len(xy), int); new[used] = np.arange(len(used))
    return xy[used], new[tri]

def merge(xy, tri, tol=1e-6):
    key = {}; new = np.zeros(len(xy), int); out = []
    for k, p in enumerate(xy):
        q = (round(p[0] / tol), round(p[1] / tol))
        hit = None
        for dx in (-1, 0, 1):
            for dy in (-1, 0, 1):
                hit = key.get((q[0] + dx, q[1] + dy), hit)
        if hit is None:
            hit = len(out); out.append(p); key[q] = hit
        new[k] = hit
    return np.array(out), new[tri]

def write_native(path, xy, tri, mat, nl, marker=None):
    n = len(xy); zs = [L * k / nl for k in range(nl + 1)]
    with open(path, "w") as f:
        f.write("GRID\n")
        for l, z in enumerate(zs):
            for k, p in enumerate(xy):
                f.write(f"{l * n + k + 1} {p[0] * 1e-3:.17g} {p[1] * 1e-3:.17g} {z:.17g}\n")
        f.write("      -1\nCONC\n")
        e = 0
        for l in range(nl):
            for t, m in zip(tri, mat):
                e += 1
                b = [l * n + v + 1 for v in t]; u = [(l + 1) * n + v + 1 for v in t]
                f.write(f"{e} 306 {m} {' '.join(map(str, b + u))}\n")
        if marker is not None:
            for l in range(nl):
                e += 1
                f.write(f"{e} 102 3 {l * n + marker + 1} {(l + 1) * n + marker + 1}\n")
        f.write("      -1\n")

def write_gmsh2d(path, xy, tri, mat):
    # outer boundary edges: edges of one triangle
    cnt = {}
    for t in tri:
        for a, b in ((t[0], t[1]), (t[1], t[2]), (t[2], t[0])):
            k = (min(a, b), max(a, b)); cnt[k] = cnt.get(k, 0) + 1
    edges = [k for k, c in cnt.items() if c == 1]
    with open(path, "w") as f:
        f.write("$MeshFormat\n2.2 0 8\n$EndMeshFormat\n$Nodes\n%d\n" % len(xy))
        for k, p in enumerate(xy):
            f.write(f"{k + 1} {p[0] * 1e-3:.17g} {p[1] * 1e-3:.17g} 0\n")
        # the nodes at the filaments of the LINE coil: +z at 0, 120, 240 degrees, -z at 40, 160, 280
        R0 = 41.94407612447755
        pts = []
        for k in range(3 if MACHINE == "6p9s" else 0):
            for ang, tag in ((0.0, 200), (40.0, 201)):
                t = math.radians(ang + 120.0 * k)
                d = np.hypot(xy[:, 0] - R0 * math.cos(t), xy[:, 1] - R0 * math.sin(t))
                assert d.min() < 1e-9
                pts.append((int(np.argmin(d)), tag))
        f.write("$EndNodes\n$Elements\n%d\n" % (len(pts) + len(edges) + len(tri)))
        e = 0
        for v, tag in pts:
            e += 1; f.write(f"{e} 15 2 {tag} {tag} {v + 1}\n")
        for a, b in edges:
            e += 1; f.write(f"{e} 1 2 100 100 {a + 1} {b + 1}\n")
        for t, m in zip(tri, mat):
            e += 1; f.write(f"{e} 2 2 {m} {m} {t[0] + 1} {t[1] + 1} {t[2] + 1}\n")
        f.write("$EndElements\n")

xy, tri, mat = read_msh(os.environ.get("SECTOR_MSH", "sector.msh"))
tri = ccw(xy, tri)
isrot = np.array([m in ROTOR for m in mat])
mode, outdir, nl = sys.argv[1], sys.argv[2], int(sys.argv[3])
if mode == "sector":
    sxy, stri = compact(xy, tri[~isrot]); rxy, rtri = compact(xy, tri[isrot])
    r = np.hypot(sxy[:, 0], sxy[:, 1]); a = np.degrees(np.arctan2(sxy[:, 1], sxy[:, 0]))
    marker = int(np.argmin(np.abs(r - RS) + np.abs(a)))
    assert abs(r[marker] - RS) < 1e-9 and abs(a[marker]) < 1e-9
    write_native(f"{outdir}/pre_geom", sxy, stri, mat[~isrot], nl, marker)
    rmat = mat[isrot]
    if len(sys.argv) > 5:
        # the rotor cut at 60 degrees into two meshes that meet node to node
        c = rxy[rtri].mean(axis=1); first = np.degrees(np.arctan2(c[:, 1], c[:, 0])) < 60.0
        for name, sel in (("rotor_mesh", first), ("rotor_mesh2", ~first)):
            pxy, ptri = compact(rxy, rtri[sel])
            write_native(f"{outdir}/{name}", pxy, ptri, rmat[sel], nl)
    else:
        write_native(f"{outdir}/rotor_mesh", rxy, rtri, rmat, nl)
else:
    theta = float(sys.argv[4])
    P, T, M = [], [], []
    off = 0
    copies = round(360.0 / SECTOR)
    for k in range(copies):
        for sel, extra in ((~isrot, 0.0), (isrot, theta)):
            cxy, ctri = compact(xy, tri[sel])
            cmat = mat[sel] if k % 2 == 0 else np.array([SWAP.get(m, m) for m in mat[sel]])
            P.append(rotate(cxy, SECTOR * k + extra)); T.append(ctri + off); M.append(cmat)
            off += len(cxy)
    fxy, ftri = merge(np.vstack(P), np.vstack(T))
    fmat = np.concatenate(M)
    write_native(f"{outdir}/pre_geom", fxy, ftri, fmat, nl)
    write_gmsh2d(f"{outdir}/machine.msh", fxy, ftri, fmat)
    print("full: %d nodes, %d triangles" % (len(fxy), len(ftri)))
