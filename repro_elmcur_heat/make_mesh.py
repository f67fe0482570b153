#!/usr/bin/python3
"""Writes "pre_geom": a U-core (material 1, mu_r 1000) and its armature (2) 2 mm away, a
100-turn winding round the left leg as two conductor regions (3 in the window, 4 outside the
leg), air 5; plane section 80 x 94 mm, two layers of 10 mm along z."""
def write(path, xs, ys, zs, mat, facets=()):
    nx, ny, nz = len(xs), len(ys), len(zs)
    nid = lambda i, j, k: 1 + i + nx * (j + ny * k)
    with open(path, "w") as f:
        f.write("GRID\n")
        for k in range(nz):
            for j in range(ny):
                for i in range(nx):
                    f.write("%d %.9g %.9g %.9g\n" % (nid(i, j, k), xs[i], ys[j], zs[k]))
        f.write("      -1\nCONC\n")
        e = 0
        for k in range(nz - 1):
            for j in range(ny - 1):
                for i in range(nx - 1):
                    m = mat((xs[i]+xs[i+1])/2, (ys[j]+ys[j+1])/2, (zs[k]+zs[k+1])/2)
                    e += 1
                    f.write("%d 308 %d %d %d %d %d %d %d %d %d\n" % (e, m,
                        nid(i,j,k), nid(i+1,j,k), nid(i+1,j+1,k), nid(i,j+1,k),
                        nid(i,j,k+1), nid(i+1,j,k+1), nid(i+1,j+1,k+1), nid(i,j+1,k+1)))
        # facets: (prop, k-plane index, predicate on cell centre (x,y)) -> quads on z = zs[k]
        for prop, k, pred in facets:
            for j in range(ny - 1):
                for i in range(nx - 1):
                    if pred((xs[i]+xs[i+1])/2, (ys[j]+ys[j+1])/2):
                        e += 1
                        f.write("%d 204 %d %d %d %d %d\n" % (e, prop,
                            nid(i,j,k), nid(i+1,j,k), nid(i+1,j+1,k), nid(i,j+1,k)))
        f.write("      -1\n")
    return e

def lin(a, b, n):
    return [a + (b - a) * t / n for t in range(n + 1)]

def grid(*segs):
    out = []
    for a, b, n in segs:
        pts = lin(a, b, n)
        out += pts if not out else pts[1:]
    return out
MM = 1e-3
def xs_(): return [v * MM for v in grid((-20, 60, 40))]
def ys_(g): return [v * MM for v in grid((-20, 40, 30), (40, 40 + g, 2), (40 + g, 52 + g, 6), (52 + g, 74, 11))]
def matA(g):
    def m(x, y, z):
        x, y = x / MM, y / MM
        if ((0 < x < 10 or 30 < x < 40) and 0 < y < 40) or (0 < y < 10 and 0 < x < 40): return 1
        if 0 < x < 40 and 42 + (g - 2) < y < 52 + (g - 2): return 2
        if 12 < x < 18 and 14 < y < 34: return 3
        if -8 < x < -2 and 14 < y < 34: return 4
        return 5
    return m
def mesh(path, g):
    return write(path, xs_(), ys_(g), [0, 0.01, 0.02], matA(g))

if __name__ == "__main__":
    mesh("pre_geom", 2)
