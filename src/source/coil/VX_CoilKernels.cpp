#include "source/coil/VX_CoilKernels.h"

#include <cmath>
#include <cstdio>

namespace {

constexpr double magnetic_constant_over_4pi = 1e-7;
// The angle constants of the arc's relative end angles and of the loop's axis field are
// single-precision numbers stored as doubles, as the kernels were designed with them.
constexpr double pi_single = static_cast<double>(3.14159265358979323846f);
constexpr double two_pi_single = static_cast<double>(2.0f * 3.14159265358979323846f);
constexpr double half_pi_single = static_cast<double>(1.57079632679489661923f);
constexpr double angle_snap_single = static_cast<double>(0.001f);
constexpr double pi = 3.14159265358979323846;

// Complete elliptic integrals K and E of parameter m by the polynomial approximations
// of Abramowitz and Stegun 17.3.34 and 17.3.36 (error below 2e-8), m1 = 1 - m.
void polynomial_KE(double m1, double* K, double* E) {
  const double l = std::log(1.0 / m1);
  *K = (1.38629436112 +
        m1 * (0.09666344259 + m1 * (0.03590092383 + m1 * (0.03742563713 + m1 * 0.01451196212)))) +
       (0.5 +
        m1 * (0.12498593597 + m1 * (0.06880248576 + m1 * (0.03328355346 + m1 * 0.00441787012)))) *
           l;
  *E = (1.0 +
        m1 * (0.44325141463 + m1 * (0.06260601220 + m1 * (0.04757383546 + m1 * 0.01736506451)))) +
       m1 * (0.24998368310 + m1 * (0.09200180037 + m1 * (0.04069697526 + m1 * 0.00526449639))) * l;
}

void print_loop_error(const char* routine, double rho, double z, double R, double z0) {
  std::printf(" ***** ERROR IN CELID(%s) IER=%5d R=%15.7f Z=%15.7f CR=%15.7f CZ=%15.7f\n", routine,
              1, rho, z, R, z0);
}

// The arc's elliptic integrals at k^2 = 1 (the point on the circle of the arc, outside
// the arc): the integrands are 1/|cos| and |cos|; both end angles lie between the same
// two zeros of cos, where these antiderivatives hold.
void elliptic_FE_at_one(double theta, double* F, double* E) {
  const double s = std::cos(theta) < 0.0 ? -1.0 : 1.0;
  *F = s * std::atanh(std::sin(theta));
  *E = s * std::sin(theta);
}

}  // namespace

namespace {

// R_F(x, y, z) and R_D(x, y, z) together: both follow the same duplication steps, so one
// pass of square roots serves the two. Stops when the arguments agree to 1e-3 of their
// means, where the fifth-order series leave errors far below double precision.
void carlson_RF_RD(double x, double y, double z, double* rf, double* rd) {
  double sum = 0.0;
  double factor = 1.0;
  for (;;) {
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
    if (deviation < 1e-3) {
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

// F and E of the remainder r in [-pi/2, pi/2] (no multiple of pi).
void elliptic_FE_reduced(double r, double m, double* F, double* E) {
  const double s = std::sin(r);
  const double c = std::cos(r);
  double rf, rd;
  carlson_RF_RD(c * c, 1.0 - m * s * s, 1.0, &rf, &rd);
  *F = s * rf;
  *E = s * rf - m / 3.0 * s * s * s * rd;
}

// The complete integrals K(m) and E(m).
void complete_FE(double m, double* K, double* E) {
  double rf, rd;
  carlson_RF_RD(0.0, 1.0 - m, 1.0, &rf, &rd);
  *K = rf;
  *E = rf - m / 3.0 * rd;
}

}  // namespace

double carlson_RF(double x, double y, double z) {
  double rf;
  carlson_RF_RD(x, y, z, &rf, nullptr);
  return rf;
}

double carlson_RD(double x, double y, double z) {
  double rd;
  carlson_RF_RD(x, y, z, nullptr, &rd);
  return rd;
}

void elliptic_FE(double theta, double m, double* F, double* E) {
  const double n = std::nearbyint(theta / pi);
  elliptic_FE_reduced(theta - n * pi, m, F, E);
  if (n != 0.0) {
    double K, Ec;
    complete_FE(m, &K, &Ec);
    *F += 2.0 * n * K;
    *E += 2.0 * n * Ec;
  }
}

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
    double C = 0.0;
    if (o > 0.0) {
      if (w + a >= h) C = f * std::log((r + v) / (w + a));
    } else {
      if (v - r >= h) C = f * std::log((a - w) / (v - r));
    }
    A[0] = C * tx;
    A[1] = C * ty;
    A[2] = C * tz;
  }
  if (bFlag == 1) {
    if (std::sqrt(rho2) < h) {
      B[0] = B[1] = B[2] = 0.0;
    } else {
      const double s = f * (r / v - w / a) / rho2;
      B[0] = cx * s;
      B[1] = cy * s;
      B[2] = cz * s;
    }
  }
}

void arc_elliptic_terms(const ArcPoint& p, double g, double h, ArcTerms* t) {
  const double R = p.R;
  const double rho = p.rho;
  const double z = p.z;
  const double V = (R + rho) * (R + rho) + z * z;
  const double near2 = (R - rho) * (R - rho) + z * z;
  const double m = 4.0 * R * rho / V;
  const double m1 = near2 / V;
  const double theta1 = 0.5 * (g - pi);
  const double theta2 = 0.5 * (h - pi);
  double F1, E1, F2, E2;
  double periods = 0.0;  // whole periods of pi between the two angles
  if (m1 == 0.0) {
    elliptic_FE_at_one(theta1, &F1, &E1);
    elliptic_FE_at_one(theta2, &F2, &E2);
  } else {
    const double n1 = std::nearbyint(theta1 / pi);
    const double n2 = std::nearbyint(theta2 / pi);
    elliptic_FE_reduced(theta1 - n1 * pi, m, &F1, &E1);
    elliptic_FE_reduced(theta2 - n2 * pi, m, &F2, &E2);
    periods = n2 - n1;
  }
  double dF = F2 - F1;
  double dE = E2 - E1;
  if (periods != 0.0) {
    double K, Ec;
    complete_FE(m, &K, &Ec);
    dF += 2.0 * periods * K;
    dE += 2.0 * periods * Ec;
  }
  const double s1 = std::sin(theta1);
  const double c1 = std::cos(theta1);
  const double s2 = std::sin(theta2);
  const double c2 = std::cos(theta2);
  const double rootV = std::sqrt(V);

  if (m < 0x1p-51) {
    const double c = 2.0 * R / rootV;
    const double S = s2 * s2 - s1 * s1;
    const double T = c1 * s1 - c2 * s2;
    if (p.wantA) {
      t->Arho += S * c;
      t->Aphi += T * c;
    }
    if (p.wantB) {
      t->Bz += (R + rho) * dE * c / V;
      t->Bphi -= S * c * z / V;
      t->Brho += T * c * z / V;
    }
    return;
  }
  const double D1 = std::sqrt(1.0 - m * s1 * s1);
  const double D2 = std::sqrt(1.0 - m * s2 * s2);
  const double sum2 = R * R + rho * rho + z * z;
  if (p.wantA) {
    const double a = rootV / rho;
    t->Arho += a * (D1 - D2);
    t->Aphi += a * (sum2 / V * dF - dE);
  }
  if (!p.wantB) return;
  const double dEp = dE - m * (c2 * s2 / D2 - c1 * s1 / D1);
  const double b = 1.0 / rootV;
  if (z != 0.0) {
    const double mz = z * b / rho;
    t->Bphi += (1.0 / D1 - 1.0 / D2) * mz;
    t->Brho += (sum2 / near2 * dEp - dF) * mz;
  }
  const double q =
      std::fabs(1.0 - rho * rho / (R * R)) > 1e-10 ? (rho * rho + z * z - R * R) / near2 : 1.0;
  t->Bz += b * (dF - q * dEp);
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
  double rho2 = x * x + y * y;
  double rho = 0.0;
  double phi = 0.0;
  if (rho2 > 1e-10 * z * z) {
    rho = std::sqrt(rho2);
    phi = std::atan2(y, x);
  } else {
    rho2 = 0.0;
  }
  double g = arc[6] - phi;
  double h = arc[7] - phi;
  if (pi_single + h - angle_snap_single < 0.0) {
    g += two_pi_single;
    h += two_pi_single;
  } else if (g - pi_single + angle_snap_single > 0.0) {
    g -= two_pi_single;
    h -= two_pi_single;
  }
  if (std::fabs(g) < angle_snap_single) g = 0.0;
  if (std::fabs(h) < angle_snap_single) h = 0.0;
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

double loop_vector_potential_kernel(double rho, double z, double R, double z0, double I) {
  const double dz2 = (z0 - z) * (z0 - z);
  const double m = 4.0 * rho * R / ((rho + R) * (rho + R) + dz2);
  if (1.0 + rho == 1.0) return 0.0;
  if (1.0 + m <= 1.0 || 1.0 + m >= 2.0) {
    print_loop_error("PSI", rho, z, R, z0);
    return 0.0;
  }
  double K, E;
  polynomial_KE(1.0 - m, &K, &E);
  return 4e-7 * I * std::sqrt(rho * R) / std::sqrt(m) * ((1.0 - 0.5 * m) * K - E);
}

void loop_flux_density_kernel(double rho, double z, double R, double z0, double I, double* Brho,
                              double* Bz) {
  const double dz = z0 - z;
  const double f = 4e-7 * I;
  if (1.0 + rho == 1.0) {
    *Brho = 0.0;
    const double s = R * R + dz * dz;
    *Bz = f * half_pi_single * R * R / (s * std::sqrt(s));
    return;
  }
  const double l = rho * rho + R * R + dz * dz;
  const double h = 2.0 * rho * R;
  const double m = 2.0 * h / (l + h);
  if (1.0 + m <= 1.0 || 1.0 + m >= 2.0) {
    print_loop_error("BRING", rho, z, R, z0);
    *Brho = 0.0;
    *Bz = 0.0;
    return;
  }
  double K, E;
  polynomial_KE(1.0 - m, &K, &E);
  const double fp = f / (2.0 * std::sqrt(l + h));
  *Brho = -(dz * fp / rho) * (l / (l - h) * E - K);
  *Bz = fp * (K - (l - 2.0 * R * R) / (l - h) * E);
}
