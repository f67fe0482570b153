#!/usr/bin/env python3
"""Structured hexahedral native mesh ("pre_geom") from axis breakpoints.

Each axis is a list of (coordinate, cells) pairs: the span from one breakpoint to the
next is cut into `cells` equal cells (the last pair's count is unused).  Boxes
(x0, x1, y0, y1, z0, z1, mat) are applied in order over a default material; the cell
centre decides.  Facets: (axis, coord, (a0, a1), (b0, b1), prop, sign) put quadrilateral
facets of property `prop` on the grid plane axis = coord over the rectangle of the two
other axes (in x, y, z order), normal along +axis for sign +1.
"""
import sys


def axis_points(spec):
    pts = []
    for (c0, n), (c1, _) in zip(spec, spec[1:]):
        for i in range(n):
            pts.append(c0 + (c1 - c0) * i / n)
    pts.append(spec[-1][0])
    return pts


def write(path, xs, ys, zs, default_mat, boxes, facets=(), material_of=None):
    X, Y, Z = axis_points(xs), axis_points(ys), axis_points(zs)
    nx, ny, nz = len(X), len(Y), len(Z)

    def nid(i, j, k):
        return 1 + i + nx * (j + ny * k)

    out = ["GRID"]
    for k in range(nz):
        for j in range(ny):
            for i in range(nx):
                out.append("%d %.9g %.9g %.9g" % (nid(i, j, k), X[i], Y[j], Z[k]))
    out.append("      -1")
    out.append("CONC")
    eid = 0
    counts = {}
    for k in range(nz - 1):
        for j in range(ny - 1):
            for i in range(nx - 1):
                cx, cy, cz = (X[i] + X[i + 1]) / 2, (Y[j] + Y[j + 1]) / 2, (Z[k] + Z[k + 1]) / 2
                mat = default_mat
                for (x0, x1, y0, y1, z0, z1, m) in boxes:
                    if x0 < cx < x1 and y0 < cy < y1 and z0 < cz < z1:
                        mat = m
                if material_of:
                    mat = material_of(cx, cy, cz, mat)
                if mat <= 0:
                    continue
                counts[mat] = counts.get(mat, 0) + 1
                eid += 1
                n = [nid(i, j, k), nid(i + 1, j, k), nid(i + 1, j + 1, k), nid(i, j + 1, k),
                     nid(i, j, k + 1), nid(i + 1, j, k + 1), nid(i + 1, j + 1, k + 1), nid(i, j + 1, k + 1)]
                out.append("%d 308 %d %s" % (eid, mat, " ".join(map(str, n))))
    grids = (X, Y, Z)
    eps = 1e-12
    for (axis, c, (a0, a1), (b0, b1), prop, sign) in facets:
        oa, ob = [a for a in range(3) if a != axis]
        ia = [t for t in range(len(grids[oa]) - 1) if grids[oa][t] >= a0 - eps and grids[oa][t + 1] <= a1 + eps]
        ib = [t for t in range(len(grids[ob]) - 1) if grids[ob][t] >= b0 - eps and grids[ob][t + 1] <= b1 + eps]
        ic = min(range(len(grids[axis])), key=lambda t: abs(grids[axis][t] - c))
        assert abs(grids[axis][ic] - c) < 1e-9, (axis, c)
        for ta in ia:
            for tb in ib:
                corners = [(ta, tb), (ta + 1, tb), (ta + 1, tb + 1), (ta, tb + 1)]
                ids = []
                for (pa, pb) in corners:
                    idx = [0, 0, 0]
                    idx[axis], idx[oa], idx[ob] = ic, pa, pb
                    ids.append(nid(*idx))
                # (oa, ob) in cyclic order after axis gives the normal +axis
                cyclic = (oa == (axis + 1) % 3)
                if cyclic != (sign > 0):
                    ids.reverse()
                eid += 1
                out.append("%d 204 %d %s" % (eid, prop, " ".join(map(str, ids))))
    out.append("      -1")
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")
    sys.stderr.write("%s: %d nodes, elements %s\n" % (path, nx * ny * nz, counts))
