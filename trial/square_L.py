#!/usr/bin/env python3
"""Self inductance (per turn squared) of a square ring of rectangular section with a
uniform current density: filament squares (half side s, height z) spread over the
section, Neumann's mutual inductance of their parallel sides averaged over two different
Gauss point sets.  Usage: square_L.py S_CENTRE WIDTH HEIGHT"""
import math, sys
sys.path.insert(0, __file__.rsplit("/", 1)[0])
from loop_L import gauss
mu0 = 4e-7 * math.pi

def F(x, d):
    return x * math.asinh(x / d) - math.sqrt(x * x + d * d)

def Mpar(a, b, d):
    # parallel coaxial-direction segments (-a, a) and (-b, b) at distance d
    return mu0 / (4 * math.pi) * (F(b + a, d) + F(-b - a, d) - F(b - a, d) - F(-b + a, d))

def Msq(s1, z1, s2, z2):
    dz = z1 - z2
    return 4 * (Mpar(s1, s2, math.hypot(s1 - s2, dz)) - Mpar(s1, s2, math.hypot(s1 + s2, dz)))

def pts(S, w, h, n, g):
    x, wt = gauss(g)
    return [(S - w / 2 + (i + x[a]) * w / n, -h / 2 + (j + x[b]) * h / n, wt[a] * wt[b] / n / n)
            for i in range(n) for j in range(n) for a in range(g) for b in range(g)]

if __name__ == "__main__":
    S, w, h = map(float, sys.argv[1:4])
    for n in (4, 8, 12):
        A, B = pts(S, w, h, n, 3), pts(S, w, h, n, 4)
        print(n, "%.6e" % sum(wa * wb * Msq(sa, za, sb, zb) for (sa, za, wa) in A for (sb, zb, wb) in B))
