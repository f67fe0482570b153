#!/usr/bin/env python3
"""Self inductance (per turn squared) of a circular coil of rectangular section with a
uniform current density: Maxwell's mutual inductance of coaxial filaments averaged over
two different Gauss point sets of the section (the log singularity is integrable)."""
import math, sys
mu0 = 4e-7 * math.pi

def KE(m):
    # complete elliptic integrals K(m), E(m) by the AGM
    a, b, s, p = 1.0, math.sqrt(1 - m), m, 1.0
    c2 = m
    while abs(a - b) > 1e-15 * a:
        a, b, c = (a + b) / 2, math.sqrt(a * b), (a - b) / 2
        p *= 2
        s += p * c * c
    K = math.pi / (2 * a)
    return K, K * (1 - s / 2)

def M(r1, r2, dz):
    m = 4 * r1 * r2 / ((r1 + r2) ** 2 + dz ** 2)
    k = math.sqrt(m)
    K, E = KE(m)
    return mu0 * math.sqrt(r1 * r2) * ((2 / k - k) * K - 2 / k * E)

def gauss(n):
    # Gauss-Legendre nodes and weights on [0, 1] by Newton on P_n
    xs, ws = [], []
    for i in range(1, n + 1):
        x = math.cos(math.pi * (i - 0.25) / (n + 0.5))
        for _ in range(100):
            p0, p1 = 1.0, x
            for k in range(2, n + 1):
                p0, p1 = p1, ((2 * k - 1) * x * p1 - (k - 1) * p0) / k
            dp = n * (x * p1 - p0) / (x * x - 1)
            dx = p1 / dp
            x -= dx
            if abs(dx) < 1e-15:
                break
        xs.append((x + 1) / 2)
        ws.append(1 / ((1 - x * x) * dp * dp))
    return xs, ws

def points(R, w, h, n, g):
    x, wt = gauss(g)
    pts = []
    for i in range(n):
        for j in range(n):
            for a in range(g):
                for b in range(g):
                    pts.append((R - w / 2 + (i + x[a]) * w / n, -h / 2 + (j + x[b]) * h / n, wt[a] * wt[b] / n / n))
    return pts

def L(R, w, h, n, g=3):
    A, B = points(R, w, h, n, g), points(R, w, h, n, g + 1)
    return sum(wa * wb * M(ra, rb, za - zb) for (ra, za, wa) in A for (rb, zb, wb) in B)

if __name__ == "__main__":
    R, w, h = map(float, sys.argv[1:4])
    for n in (4, 8, 12):
        print(n, "%.6e" % L(R, w, h, n))
