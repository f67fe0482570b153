#pragma once

#include <cmath>
#include <vector>

#include "basic/VX_3dVector.h"

namespace vxtest {

// The field of a rectangle coil (a turn of four straight bars and four quarter-annulus
// corners of one W x H section around a centre, current I counter-clockwise about +z,
// straight half lengths A along x and B along y, corner radius R of the centre line) by
// Biot-Savart volume quadrature: Gauss-Legendre 8-point panels over each part, the panel
// size halved until A and B change by less than 1e-8 relative. The TEAM Workshop
// Problem 7 coil is A = B = 0.05 m, R = 0.0375 m, W = 0.025 m, H = 0.1 m, 2742 At.
// A in T m, B in T.
struct RectangleCoilReference {
  VX_3dPoint centre;
  double A, B, R, W, H, I;

  // A and B with panels of at most h (m).
  void Quadrature(const VX_3dPoint& p, double h, VX_3dVector* Aout, VX_3dVector* Bout) const {
    static const double t[4] = {0.1834346424956498, 0.5255324099163290, 0.7966664774136267,
                                0.9602898564975363};
    static const double c[4] = {0.3626837833783620, 0.3137066458778873, 0.2223810344533745,
                                0.1012285362903763};
    // Abscissae in [0, 1] and weights of the composite rule over an extent.
    const auto rule = [&](double extent, std::vector<double>* x, std::vector<double>* w) {
      const int panels = static_cast<int>(std::ceil(extent / h - 1e-9));
      x->clear();
      w->clear();
      for (int k = 0; k < panels; ++k) {
        for (int i = 0; i < 4; ++i) {
          for (const double s : {-1.0, 1.0}) {
            x->push_back((k + 0.5 + 0.5 * s * t[i]) / panels);
            w->push_back(0.5 * c[i] / panels);
          }
        }
      }
    };
    const double J = I / (W * H);
    double a[3] = {0, 0, 0}, b[3] = {0, 0, 0};
    // Adds the integrand at q with current direction d and volume weight v.
    const auto add = [&](const VX_3dPoint& q, const VX_3dVector& d, double v) {
      const double rx = p.x - q.x, ry = p.y - q.y, rz = p.z - q.z;
      const double r2 = rx * rx + ry * ry + rz * rz;
      const double r = std::sqrt(r2);
      const double f = v / r;
      const double g = v / (r2 * r);
      a[0] += f * d.x;
      a[1] += f * d.y;
      a[2] += f * d.z;
      b[0] += g * (d.y * rz - d.z * ry);
      b[1] += g * (d.z * rx - d.x * rz);
      b[2] += g * (d.x * ry - d.y * rx);
    };
    std::vector<double> x1, w1, x2, w2, x3, w3;
    rule(H, &x3, &w3);
    rule(W, &x2, &w2);
    const double cx = centre.x, cy = centre.y, cz = centre.z;
    // Bars: start, end on the centre line; the section spans the in-plane normal.
    const double bars[4][4] = {{cx + A, cy + B + R, cx - A, cy + B + R},
                               {cx - A - R, cy + B, cx - A - R, cy - B},
                               {cx - A, cy - B - R, cx + A, cy - B - R},
                               {cx + A + R, cy - B, cx + A + R, cy + B}};
    for (const auto& bar : bars) {
      const double L = std::hypot(bar[2] - bar[0], bar[3] - bar[1]);
      const VX_3dVector d{(bar[2] - bar[0]) / L, (bar[3] - bar[1]) / L, 0.0};
      const VX_3dVector n{-d.y, d.x, 0.0};
      rule(L, &x1, &w1);
      for (size_t i = 0; i < x1.size(); ++i) {
        for (size_t j = 0; j < x2.size(); ++j) {
          for (size_t k = 0; k < x3.size(); ++k) {
            const VX_3dPoint q{bar[0] + x1[i] * L * d.x + (x2[j] - 0.5) * W * n.x,
                               bar[1] + x1[i] * L * d.y + (x2[j] - 0.5) * W * n.y,
                               cz + (x3[k] - 0.5) * H};
            add(q, d, w1[i] * w2[j] * w3[k] * L * W * H);
          }
        }
      }
    }
    // Corners: centre and start angle of each quarter annulus.
    const double pi = 3.14159265358979323846;
    const double corners[4][3] = {{cx + A, cy + B, 0.0},
                                  {cx - A, cy + B, 0.5 * pi},
                                  {cx - A, cy - B, pi},
                                  {cx + A, cy - B, 1.5 * pi}};
    rule(0.5 * pi * (R + 0.5 * W), &x1, &w1);
    for (const auto& corner : corners) {
      for (size_t i = 0; i < x1.size(); ++i) {
        const double phi = corner[2] + 0.5 * pi * x1[i];
        const VX_3dVector d{-std::sin(phi), std::cos(phi), 0.0};
        for (size_t j = 0; j < x2.size(); ++j) {
          const double r = R - 0.5 * W + W * x2[j];
          for (size_t k = 0; k < x3.size(); ++k) {
            const VX_3dPoint q{corner[0] + r * std::cos(phi), corner[1] + r * std::sin(phi),
                               cz + (x3[k] - 0.5) * H};
            add(q, d, w1[i] * w2[j] * w3[k] * 0.5 * pi * r * W * H);
          }
        }
      }
    }
    *Aout = {1e-7 * J * a[0], 1e-7 * J * a[1], 1e-7 * J * a[2]};
    *Bout = {1e-7 * J * b[0], 1e-7 * J * b[1], 1e-7 * J * b[2]};
  }

  // A and B settled: panels halved from h = min(W, H) until both change by less than
  // 1e-8 relative (A also by less than 1e-15 T m); false when they did not settle by
  // h / 32.
  bool Fields(const VX_3dPoint& p, VX_3dVector* Aout, VX_3dVector* Bout) const {
    double h = std::fmin(W, H);
    Quadrature(p, h, Aout, Bout);
    const auto length = [](const VX_3dVector& v) { return std::sqrt(vector_dot(&v, &v)); };
    for (int level = 0; level < 5; ++level) {
      h *= 0.5;
      VX_3dVector a, b;
      Quadrature(p, h, &a, &b);
      // A vanishes at points of symmetry: its change is also measured against 1e-15 T m.
      const bool settled =
          length(a - *Aout) < 1e-8 * length(a) + 1e-15 && length(b - *Bout) < 1e-8 * length(b);
      *Aout = a;
      *Bout = b;
      if (settled) return true;
    }
    return false;
  }
};

}  // namespace vxtest
