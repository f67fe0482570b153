#pragma once

// The radial side of the infinite elements. A point x of an infinite element is
// O + t (p - O), p on the facet, t >= 1; with s = 1/t the radial function of degree d is
// g_d(s) = s R_d(s), R_d(s) = sum over j of A[d][j] s^j. The R_d are orthogonal on
// [0, 1] with the weight s^2, which makes the element matrix a sum of a few radial
// integrals (the tables below) times facet integrals.

namespace infinite_radial {

// Degrees 0 to max_degree - 1: the radial order of an element is at most max_degree.
constexpr int max_degree = 10;

// A[d][j] = (-1)^(d-j) C(d, j) C(d+j+2, d) for j <= d, 0 beyond.
double coefficient_a(int d, int j);
// B[d][j] = -A[d][j] / (j + 1).
double coefficient_b(int d, int j);
// g_d at the radial parameter t: sum over j of A[d][j] / t^(j+1).
double radial_function(int d, double t);
// d g_d / dt: -sum over j of (j + 1) A[d][j] / t^(j+2).
double radial_derivative(int d, double t);
// -sum over j of (j + 1) B[d][j] / t^(j+2).
double radial_derivative_b(int d, double t);

// The integrals over s in [0, 1] with the weight s^2 (' is d/ds):
// D[l] = int R_l^2 = 1/(2l + 3);
double table_d(int l);
// R1[a][b] = int g_a' R_b: 1 for b < a, (a + 1)/(2a + 3) for b = a, 0 for b > a;
double table_r1(int a, int b);
// R2[a][b] = int g_a' g_b': (k + 1)(k + 2) - 1 with k = min(a, b) for a != b, and
// (2k^3 + 8k^2 + 8k + 1)/(2k + 3) for a = b = k.
double table_r2(int a, int b);

}  // namespace infinite_radial
