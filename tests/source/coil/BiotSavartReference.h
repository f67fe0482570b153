#pragma once

#include <cmath>
#include <functional>

#include "basic/VX_3dVector.h"

namespace vxtest {

// Adaptive Gauss-Kronrod (7, 15) quadrature of a vector integrand of N components over
// [a, b]: intervals are halved until the Kronrod and Gauss sums of every component agree
// to the relative tolerance times the integral of the component's magnitude over the
// interval, so a result that cancels keeps that many digits of the magnitude's integral.
template <int N>
class AdaptiveKronrod {
 public:
  using Integrand = std::function<void(double, double*)>;

  AdaptiveKronrod(Integrand f, double tolerance) : f(std::move(f)), tolerance(tolerance) {}

  // Adds the integral over [a, b] to sum.
  void Add(double a, double b, double* sum) { Interval(a, b, 0, sum); }

 private:
  void Interval(double a, double b, int depth, double* sum) {
    static const double x[8] = {0.991455371120812639, 0.949107912342758525, 0.864864423359769073,
                                0.741531185599394440, 0.586087235467691130, 0.405845151377397167,
                                0.207784955007898468, 0.0};
    static const double wk[8] = {0.022935322010529225, 0.063092092629978553, 0.104790010322250184,
                                 0.140653259715525919, 0.169004726639267903, 0.190350578064785410,
                                 0.204432940075298892, 0.209482141084727828};
    static const double wg[4] = {0.129484966168869693, 0.279705391489276668, 0.381830050505118945,
                                 0.417959183673469388};
    const double c = 0.5 * (a + b), h = 0.5 * (b - a);
    double k[N] = {}, g[N] = {}, size[N] = {}, v[N];
    for (int i = 0; i < 8; ++i) {
      for (const double s : {-1.0, 1.0}) {
        if (i == 7 && s > 0.0) break;
        f(c + s * h * x[i], v);
        for (int j = 0; j < N; ++j) {
          k[j] += wk[i] * v[j];
          size[j] += wk[i] * std::fabs(v[j]);
          if (i % 2 == 1) g[j] += wg[i / 2] * v[j];
        }
      }
    }
    bool settled = true;
    for (int j = 0; j < N; ++j) settled &= std::fabs(k[j] - g[j]) <= tolerance * size[j];
    if (settled || depth > 14) {
      for (int j = 0; j < N; ++j) sum[j] += h * k[j];
      return;
    }
    Interval(a, c, depth + 1, sum);
    Interval(c, b, depth + 1, sum);
  }

  Integrand f;
  double tolerance;
};

// A and B of a uniformly filled arc of current I about the z axis through the origin:
// radii r1 .. r2, heights -a/2 .. a/2, angles phi1 .. phi2, by Biot-Savart quadrature:
// the angle adaptively (cut at the field point's azimuth, where the integrand peaks), the
// section by the 6-point Gauss rule in each direction, exact for points many section
// sizes away; r1 = r2 and a = 0 give the filament arc of radius r1. tolerance is
// relative (see AdaptiveKronrod).
inline void arc_biot_savart(const VX_3dPoint& p, double I, double r1, double r2, double a,
                            double phi1, double phi2, double tolerance, VX_3dVector* A,
                            VX_3dVector* B) {
  // Gauss-Legendre, 6 points: exact to (section / distance)^12 and more.
  static const double x[6] = {-0.932469514203152028, -0.661209386466264514, -0.238619186083196909,
                              0.238619186083196909,  0.661209386466264514,  0.932469514203152028};
  static const double w[6] = {0.171324492379170345, 0.360761573048138608, 0.467913934572691047,
                              0.467913934572691047, 0.360761573048138608, 0.171324492379170345};
  const bool filament = r1 == r2 && a == 0.0;
  const int n = filament ? 1 : 6;
  // Current per unit angle: I r for a filament, J r dr dz over the section.
  const double J = filament ? I : I / ((r2 - r1) * a);
  const auto integrand = [&](double phi, double* v) {
    const double c = std::cos(phi), s = std::sin(phi);
    for (int j = 0; j < 6; ++j) v[j] = 0.0;
    for (int i = 0; i < n; ++i) {
      const double r = filament ? r1 : 0.5 * (r1 + r2) + 0.5 * (r2 - r1) * x[i];
      for (int k = 0; k < n; ++k) {
        const double z = filament ? 0.0 : 0.5 * a * x[k];
        const double weight =
            (filament ? 1.0 : 0.25 * (r2 - r1) * a * w[i] * w[k]) * J * r * 1e-7;
        const double dx = p.x - r * c, dy = p.y - r * s, dz = p.z - z;
        const double D2 = dx * dx + dy * dy + dz * dz;
        const double D = std::sqrt(D2);
        const double f = weight / D, g = weight / (D2 * D);
        // tangent (-s, c, 0)
        v[0] += -s * f;
        v[1] += c * f;
        v[3] += g * (c * dz);
        v[4] += g * (s * dz);
        v[5] += g * (-s * dy - c * dx);
      }
    }
  };
  double sum[6] = {0, 0, 0, 0, 0, 0};
  AdaptiveKronrod<6> quadrature(integrand, tolerance);
  // Cut at the point's azimuth (and a turn either side) when it lies inside.
  const double azimuth = std::atan2(p.y, p.x);
  double cuts[5] = {phi1, 0, 0, 0, 0};
  int count = 1;
  for (const double shift : {-2.0, 0.0, 2.0}) {
    const double c = azimuth + shift * 3.14159265358979323846;
    if (c > phi1 && c < phi2) cuts[count++] = c;
  }
  cuts[count++] = phi2;
  for (int i = 0; i + 1 < count; ++i) quadrature.Add(cuts[i], cuts[i + 1], sum);
  *A = {sum[0], sum[1], sum[2]};
  *B = {sum[3], sum[4], sum[5]};
}

}  // namespace vxtest
