#include "source/coil/VX_CoilKernels.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double magnetic_constant_over_4pi = 1e-7;
constexpr double pi = 3.14159265358979323846;

void print_loop_error(const char* routine, double rho, double z, double R, double z0) {
  std::printf(" ***** ERROR IN CELID(%s) IER=%5d R=%15.7f Z=%15.7f CR=%15.7f CZ=%15.7f\n", routine,
              1, rho, z, R, z0);
}

// Duplication steps of carlson_RF_RD: each step brings the arguments four times closer
// once they are within a factor of each other, and arguments that differ by the whole
// range of doubles get there within some fifteen steps, so the bound is never reached by
// finite arguments. A NaN argument never meets the exit test; the bound ends it with a
// NaN result.
constexpr int carlson_max_steps = 100;

// R_F(x, y, z) and R_D(x, y, z) together: both follow the same duplication steps, so one
// pass of square roots serves the two. Stops when the arguments agree to 1e-3 of their
// means, where the fifth-order series leave errors far below double precision.
void carlson_RF_RD(double x, double y, double z, double* rf, double* rd) {
  double sum = 0.0;
  double factor = 1.0;
  for (int step = 0;; ++step) {
    const double aF = (x + y + z) / 3.0;
    const double aD = (x + y + 3.0 * z) / 5.0;
    const double fx = 1.0 - x / aF;
    const double fy = 1.0 - y / aF;
    const double fz = 1.0 - z / aF;
    const double dx = 1.0 - x / aD;
    const double dy = 1.0 - y / aD;
    const double dz = 1.0 - z / aD;
    const double deviation = std::fmax(std::fmax(std::fabs(fx), std::fabs(fy)),
                                       std::fmax(std::fmax(std::fabs(fz), std::fabs(dx)),
                                                 std::fmax(std::fabs(dy), std::fabs(dz))));
    if (deviation < 1e-3 || step == carlson_max_steps) {
      if (rf) {
        const double e2 = fx * fy - fz * fz;
        const double e3 = fx * fy * fz;
        *rf = (1.0 - e2 / 10.0 + e3 / 14.0 + e2 * e2 / 24.0 - 3.0 * e2 * e3 / 44.0) / std::sqrt(aF);
      }
      if (rd) {
        const double ea = dx * dy;
        const double eb = dz * dz;
        const double ec = ea - eb;
        const double ed = ea - 6.0 * eb;
        const double ee = ed + ec + ec;
        const double series = 1.0 + ed * (-3.0 / 14.0 + 9.0 / 88.0 * ed - 9.0 / 52.0 * dz * ee) +
                              dz * (ee / 6.0 + dz * (-9.0 / 22.0 * ec + 3.0 / 26.0 * dz * ea));
        *rd = 3.0 * sum + factor * series / (aD * std::sqrt(aD));
      }
      return;
    }
    const double sx = std::sqrt(x);
    const double sy = std::sqrt(y);
    const double sz = std::sqrt(z);
    const double lambda = sx * (sy + sz) + sy * sz;
    sum += factor / (sz * (z + lambda));
    factor *= 0.25;
    x = 0.25 * (x + lambda);
    y = 0.25 * (y + lambda);
    z = 0.25 * (z + lambda);
  }
}

// The integrals from 0 to r (|r| <= pi/2) over the arc's angle, with
// Delta^2 = 1 - m sin^2 = cos^2 + m1 sin^2 (m1 = 1 - m, given apart, as it is known
// without cancellation): F = of 1/Delta, S = of sin^2/Delta^3 and J = of sin^2/Delta.
// One pass of Carlson's duplication gives R_F(c^2, 1, Delta^2) and R_D(c^2, 1, Delta^2):
// F = s R_F, S = s^3 R_D / 3 and J = F - m1 S - s c / Delta. All three stay finite and
// free of cancellation as m1 -> 0, that is for points near the circle of the arc.
void elliptic_FSJ_reduced(double r, double m1, double* F, double* S, double* J) {
  const double s = std::sin(r);
  const double c = std::cos(r);
  const double delta2 = c * c + m1 * s * s;
  double rf, rd;
  carlson_RF_RD(c * c, 1.0, delta2, &rf, &rd);
  *F = s * rf;
  *S = s * s * s * rd / 3.0;
  *J = *F - m1 * *S - s * c / std::sqrt(delta2);
}

// The same integrals from 0 to pi/2: K, S and J of the whole quarter.
void elliptic_FSJ_complete(double m1, double* K, double* S, double* J) {
  double rf, rd;
  carlson_RF_RD(0.0, 1.0, m1, &rf, &rd);
  *K = rf;
  *S = rd / 3.0;
  *J = rf - m1 * *S;
}

}  // namespace

void segment_kernel(const double* P, const double* segment, int aFlag, int bFlag, double* A,
                    double* B) {
  const double ex = segment[3] - segment[0];
  const double ey = segment[4] - segment[1];
  const double ez = segment[5] - segment[2];
  const double L = std::sqrt(ex * ex + ey * ey + ez * ez);
  const double tx = ex / L;
  const double ty = ey / L;
  const double tz = ez / L;
  const double dx = P[0] - 0.5 * (segment[0] + segment[3]);
  const double dy = P[1] - 0.5 * (segment[1] + segment[4]);
  const double dz = P[2] - 0.5 * (segment[2] + segment[5]);
  const double o = dx * tx + dy * ty + dz * tz;
  const double r = o + 0.5 * L;
  const double w = o - 0.5 * L;
  const double cx = ty * dz - tz * dy;
  const double cy = tz * dx - tx * dz;
  const double cz = tx * dy - ty * dx;
  const double rho2 = cx * cx + cy * cy + cz * cz;
  const double v = std::sqrt(r * r + rho2);
  const double a = std::sqrt(w * w + rho2);
  const double h = 1e-20 * 0.5 * L;
  const double f = magnetic_constant_over_4pi * segment[6];
  if (aFlag != 5) {
    // w + a and v - r written without cancellation where their terms nearly cancel
    // (beside the segment close to it): (a^2 - w^2) / (a - w) = rho^2 / (a - w).
    double C = 0.0;
    if (o > 0.0) {
      const double wa = w >= 0.0 ? w + a : rho2 / (a - w);
      if (wa >= h) C = f * std::log((r + v) / wa);
    } else {
      const double vr = r <= 0.0 ? v - r : rho2 / (v + r);
      if (vr >= h) C = f * std::log((a - w) / vr);
    }
    A[0] = C * tx;
    A[1] = C * ty;
    A[2] = C * tz;
  }
  if (bFlag == 1) {
    if (std::sqrt(rho2) < h) {
      B[0] = B[1] = B[2] = 0.0;
    } else {
      // (r/v - w/a) / rho^2; beyond either end r and w share their sign and the two
      // ratios nearly cancel near the axis' extension, so there the equal form
      // (r^2 - w^2) / (v a (r a + w v)) is used.
      const double s = r * w > 0.0 ? f * L * (r + w) / (v * a * (r * a + w * v))
                                   : f * (r / v - w / a) / rho2;
      B[0] = cx * s;
      B[1] = cy * s;
      B[2] = cz * s;
    }
  }
}

namespace {

// Below this ratio 2 rho R / G of the arc's distances the field integrals are summed as
// power series in it; above it the elliptic forms lose at most a few digits.
constexpr double series_limit = 0.1;

// Terms of the series: below series_limit, b_n e^n falls under 1e-17 e before n = 24.
constexpr int series_terms = 48;

// The coefficients of the series, made once at compile time so that the sums multiply
// only: a_n of (1 - x)^(-1/2) and b_n = (2n + 1) a_n of (1 - x)^(-3/2), the factors 1/k
// and (k - 1)/k of the recurrence of the integrals of cos^k, and the loop's sums over
// whole turns by pairs of powers (C_2j = 2 pi a_j, C_(2j+1) = 0):
// s3 from b_2j a_j, s1 from a_(2j+1) a_(j+1), s3c from b_(2j+1) a_(j+1).
struct SeriesTables {
  double a[series_terms + 1], b[series_terms + 1];
  double inverse[series_terms + 2], fraction[series_terms + 2];
  double loopS3[series_terms / 2], loopS1[series_terms / 2], loopS3c[series_terms / 2];
};

constexpr SeriesTables make_series_tables() {
  SeriesTables t{};
  t.a[0] = 1.0;
  t.b[0] = 1.0;
  for (int n = 0; n < series_terms; ++n) {
    t.a[n + 1] = t.a[n] * (2.0 * n + 1.0) / (2.0 * n + 2.0);
    t.b[n + 1] = t.b[n] * (2.0 * n + 3.0) / (2.0 * n + 2.0);
  }
  for (int k = 1; k < series_terms + 2; ++k) {
    t.inverse[k] = 1.0 / k;
    t.fraction[k] = (k - 1.0) / k;
  }
  for (int j = 0; j < series_terms / 2; ++j) {
    t.loopS3[j] = 2.0 * pi * t.b[2 * j] * t.a[j];
    t.loopS1[j] = 2.0 * pi * t.a[2 * j + 1] * t.a[j + 1];
    t.loopS3c[j] = 2.0 * pi * t.b[2 * j + 1] * t.a[j + 1];
  }
  return t;
}

constexpr SeriesTables series = make_series_tables();

// The integrals of the filament arc between the relative angles g and h as power series
// in e = 2 rho R / G (G = R^2 + rho^2 + z^2): with D^2 = G (1 - e cos x),
// 1/D = G^-1/2 sum a_n e^n cos^n x and 1/D^3 = G^-3/2 sum b_n e^n cos^n x, so every
// integral is a sum over C_n, the integrals of cos^n x from g to h. Returns
// I1 = integral of cos x / D, I3 = of 1 / D^3 and I3c = of cos x / D^3.
void arc_series(double G, double e, double g, double h, double* I1, double* I3, double* I3c) {
  const double sg = std::sin(g), cg = std::cos(g);
  const double sh = std::sin(h), ch = std::cos(h);
  double Cm = h - g;                                                       // C_(n-1)
  double C = 2.0 * std::cos(0.5 * (g + h)) * std::sin(0.5 * (h - g));     // C_n, n = 1
  double powG = 1.0, powH = 1.0;                                           // cos^(n-1)
  double en = 1.0;
  double s1 = 0.0, s3 = 0.0, s3c = 0.0;
  const double floor = 1e-17 * std::fmax(e, 1e-300);
  for (int n = 0; n < series_terms; ++n) {
    // Here Cm = C_n and C = C_(n+1).
    const double an = series.a[n] * en, bn = series.b[n] * en;
    s1 += an * C;
    s3 += bn * Cm;
    s3c += bn * C;
    const int k = n + 2;
    powG *= cg;
    powH *= ch;
    const double next = (powH * sh - powG * sg) * series.inverse[k] + series.fraction[k] * Cm;
    Cm = C;
    C = next;
    en *= e;
    if (series.b[n + 1] * en < floor) break;
  }
  const double rootG = std::sqrt(G);
  *I1 = s1 / rootG;
  *I3 = s3 / (G * rootG);
  *I3c = s3c / (G * rootG);
}

}  // namespace

void arc_elliptic_terms(const ArcPoint& p, double g, double h, ArcTerms* t) {
  const double R = p.R;
  const double rho = p.rho;
  const double z = p.z;
  const double G = R * R + rho * rho + z * z;
  const double near2 = (R - rho) * (R - rho) + z * z;
  const double across = 2.0 * rho * R;
  // The distances to the two ends, and cos h - cos g, without cancellation.
  const double sg = std::sin(0.5 * g), sh = std::sin(0.5 * h);
  const double D1 = std::sqrt(near2 + 2.0 * across * sg * sg);
  const double D2 = std::sqrt(near2 + 2.0 * across * sh * sh);
  const double dcos = -2.0 * std::sin(0.5 * (g + h)) * std::sin(0.5 * (h - g));
  // A_rho = -R integral of sin x / D and B_phi = R z integral of sin x / D^3 are exact
  // differences of the end distances.
  if (p.wantA) t->Arho += 2.0 * R * dcos / (D1 + D2);
  if (p.wantB) t->Bphi -= 2.0 * R * z * dcos / (D1 * D2 * (D1 + D2));

  if (across < series_limit * G) {
    double I1, I3, I3c;
    arc_series(G, across / G, g, h, &I1, &I3, &I3c);
    if (p.wantA) t->Aphi += R * I1;
    if (p.wantB) {
      t->Brho += R * z * I3c;
      t->Bz += R * (R * I3 - rho * I3c);
    }
    return;
  }

  // The elliptic forms: x = pi + 2 theta turns D into sqrt(V) Delta(theta), so that
  // I1 = 2 / sqrt(V) (2 dJ - dF), the integral of 1/D^3 is 2 / V^1.5 T with
  // T = dF + m dS, and that of cos x / D^3 is 2 / V^1.5 (2 dS - T).
  const double V = (R + rho) * (R + rho) + z * z;
  const double m = 4.0 * R * rho / V;
  const double m1 = near2 / V;
  const double theta1 = 0.5 * (g - pi);
  const double theta2 = 0.5 * (h - pi);
  const double n1 = std::nearbyint(theta1 / pi);
  const double n2 = std::nearbyint(theta2 / pi);
  double F1, S1, J1, F2, S2, J2;
  elliptic_FSJ_reduced(theta1 - n1 * pi, m1, &F1, &S1, &J1);
  elliptic_FSJ_reduced(theta2 - n2 * pi, m1, &F2, &S2, &J2);
  double dF = F2 - F1;
  double dS = S2 - S1;
  double dJ = J2 - J1;
  if (n2 != n1) {
    // Each whole period of pi adds twice the quarter's integrals.
    double K, Sq, Jq;
    elliptic_FSJ_complete(m1, &K, &Sq, &Jq);
    dF += 2.0 * (n2 - n1) * K;
    dS += 2.0 * (n2 - n1) * Sq;
    dJ += 2.0 * (n2 - n1) * Jq;
  }
  const double rootV = std::sqrt(V);
  if (p.wantA) t->Aphi += 2.0 * R / rootV * (2.0 * dJ - dF);
  if (!p.wantB) return;
  const double T = dF + m * dS;
  const double f = 2.0 * R / (V * rootV);
  t->Brho += f * z * (2.0 * dS - T);
  t->Bz += f * ((R + rho) * T - 2.0 * rho * dS);
}

void arc_kernel(const double* P, const double* arc, int aFlag, int bFlag, double* A, double* B) {
  const double R = arc[3];
  const double alpha = arc[4];
  const double beta = arc[5];
  const bool turned = alpha != 0.0 || beta != 0.0;
  const double ca = std::cos(alpha);
  const double sa = std::sin(alpha);
  const double cb = std::cos(beta);
  const double sb = std::sin(beta);
  double x = P[0] - arc[0];
  double y = P[1] - arc[1];
  double z = P[2] - arc[2];
  if (turned) {
    const double across = x * sa - y * ca;
    const double xl = x * ca + y * sa;
    const double yl = z * sb - across * cb;
    const double zl = z * cb + across * sb;
    x = xl;
    y = yl;
    z = zl;
  }
  // The field forms hold at any distance from the axis, so only a point exactly on it
  // takes the azimuth 0.
  const double rho = std::sqrt(x * x + y * y);
  const double phi = rho > 0.0 ? std::atan2(y, x) : 0.0;
  // End angles relative to the point's azimuth, taken within a turn of it; the field
  // forms hold for any such pair, so no angle is moved onto another.
  double g = arc[6] - phi;
  double h = arc[7] - phi;
  if (h < -pi) {
    g += 2.0 * pi;
    h += 2.0 * pi;
  } else if (g > pi) {
    g -= 2.0 * pi;
    h -= 2.0 * pi;
  }
  double d2 = z * z + (R - rho) * (R - rho);
  if (g * h >= 0.0) d2 += 2.0 * R * rho * (1.0 - std::fmax(std::cos(g), std::cos(h)));
  const double eps = 1e-10 * R;

  ArcTerms t;
  if (d2 > eps * eps) {
    const ArcPoint point{rho, z, R, aFlag != 0, bFlag == 1};
    arc_elliptic_terms(point, g, h, &t);
  }
  const double l = magnetic_constant_over_4pi * arc[8];
  const double cp = std::cos(phi);
  const double sp = std::sin(phi);
  const auto to_global = [&](double* v) {
    if (!turned) return;
    const double y1 = v[1] * cb - v[2] * sb;
    const double z1 = v[1] * sb + v[2] * cb;
    const double x2 = v[0] * ca - y1 * sa;
    const double y2 = v[0] * sa + y1 * ca;
    v[0] = x2;
    v[1] = y2;
    v[2] = z1;
  };
  if (aFlag != 0) {
    A[0] = (cp * t.Arho - sp * t.Aphi) * l;
    A[1] = (sp * t.Arho + cp * t.Aphi) * l;
    A[2] = 0.0;
    to_global(A);
  }
  if (bFlag == 1) {
    B[0] = (cp * t.Brho - sp * t.Bphi) * l;
    B[1] = (sp * t.Brho + cp * t.Bphi) * l;
    B[2] = t.Bz * l;
    to_global(B);
  }
}

void filament_loop_fields(double rho, double dz, double R, double I, double* rhoAphi,
                          double* Brho, double* Bz) {
  const double c = magnetic_constant_over_4pi * I;
  const double G = R * R + rho * rho + dz * dz;
  const double across = 2.0 * rho * R;
  if (across < series_limit * G) {
    // The series of the arc over the whole turn, where only the even powers of cos
    // integrate to non-zero values: C_2j = 2 pi a_j.
    const double e = across / G;
    const double e2 = e * e;
    double even = 1.0;  // e^2j
    double s1 = 0.0, s3 = 0.0, s3c = 0.0;
    const double floor = 1e-17 * std::fmax(e, 1e-300);
    for (int j = 0; j < series_terms / 2; ++j) {
      s3 += series.loopS3[j] * even;
      s1 += series.loopS1[j] * even;
      s3c += series.loopS3c[j] * even;
      even *= e2;
      if (series.b[2 * j + 2] * even < floor) break;
    }
    s1 *= e;
    s3c *= e;
    const double rootG = std::sqrt(G);
    if (rhoAphi) *rhoAphi = c * rho * R * s1 / rootG;
    const double G3 = G * rootG;
    if (Brho) *Brho = c * R * dz * s3c / G3;
    if (Bz) *Bz = c * R * (R * s3 - rho * s3c) / G3;
    return;
  }
  const double V = (R + rho) * (R + rho) + dz * dz;
  const double near2 = (R - rho) * (R - rho) + dz * dz;
  const double m = 2.0 * across / V;
  const double rootV = std::sqrt(V);
  if (rhoAphi) {
    // (2 - m) K - 2 E = 2 (1 + k') (K(m1) - E(m1)) after one descending Landen step,
    // m1 = k1^2 with k1 = m / (1 + k')^2, and K(m1) - E(m1) = m1 R_D(0, 1 - m1, 1) / 3:
    // free of the cancellation of the two integrals.
    const double kp = std::sqrt(near2 / V);
    const double k1 = m / ((1.0 + kp) * (1.0 + kp));
    const double rest = 4.0 * kp / ((1.0 + kp) * (1.0 + kp));
    double rd;
    carlson_RF_RD(0.0, rest, 1.0, nullptr, &rd);
    *rhoAphi = c * rootV * 2.0 * (1.0 + kp) * k1 * k1 * rd / 3.0;
  }
  if (Brho || Bz) {
    double K, S, J;
    elliptic_FSJ_complete(near2 / V, &K, &S, &J);
    const double E = K - m * J;
    const double f = 2.0 * c / rootV;
    if (Brho) *Brho = f * dz / rho * (G / near2 * E - K);
    if (Bz) *Bz = f * (K - (G - 2.0 * R * R) / near2 * E);
  }
}

double loop_vector_potential_kernel(double rho, double z, double R, double z0, double I) {
  const double dz = z - z0;
  const double m = 4.0 * rho * R / ((rho + R) * (rho + R) + dz * dz);
  if (1.0 + rho == 1.0) return 0.0;
  if (1.0 + m >= 2.0) {
    print_loop_error("PSI", rho, z, R, z0);
    return 0.0;
  }
  double rhoAphi;
  filament_loop_fields(rho, dz, R, I, &rhoAphi, nullptr, nullptr);
  return rhoAphi;
}

void loop_flux_density_kernel(double rho, double z, double R, double z0, double I, double* Brho,
                              double* Bz) {
  const double dz = z - z0;
  const double m = 4.0 * rho * R / ((rho + R) * (rho + R) + dz * dz);
  if (1.0 + m >= 2.0) {
    print_loop_error("BRING", rho, z, R, z0);
    *Brho = 0.0;
    *Bz = 0.0;
    return;
  }
  filament_loop_fields(rho, dz, R, I, nullptr, Brho, Bz);
}
