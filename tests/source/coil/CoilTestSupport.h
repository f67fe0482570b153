#pragma once

#include <cmath>
#include <functional>
#include <memory>

#include "basic/VX_3dVector.h"
#include "source/coil/VX_COIL_Arc.h"
#include "source/coil/VX_COIL_Element.h"

namespace vxtest {

constexpr double coil_pi = 3.14159265358979323846;

// A flux density for the coil forces given as a function of the point.
class FunctionForceField : public VX_CoilForceField {
 public:
  explicit FunctionForceField(std::function<VX_3dVector(const VX_3dPoint&)> B) : B(std::move(B)) {}
  VX_3dVector FluxDensityAt(const VX_3dPoint& point) const override { return B(point); }

 private:
  std::function<VX_3dVector(const VX_3dPoint&)> B;
};

// Complete elliptic integrals K(m) and E(m) by the arithmetic-geometric mean, in double
// precision: the reference the coil kernels are judged against.
inline void agm_elliptic_KE(double m, double* K, double* E) {
  double a = 1.0;
  double b = std::sqrt(1.0 - m);
  double c2sum = 0.5 * m;  // sum of 2^(n-1) c_n^2, c_0^2 = m
  double power = 0.5;
  for (int n = 0; n < 40 && std::fabs(a - b) > 1e-16 * a; ++n) {
    const double c = 0.5 * (a - b);
    const double an = 0.5 * (a + b);
    b = std::sqrt(a * b);
    a = an;
    power *= 2.0;
    c2sum += power * c * c;
  }
  *K = coil_pi / (2.0 * a);
  *E = *K * (1.0 - c2sum);
}

// A_phi, B_rho and B_z of a filament loop of radius R in the plane z = 0 about the z
// axis, at (rho, z), current I (the textbook closed forms).
inline void reference_loop(double R, double I, double rho, double z, double* Aphi, double* Brho,
                           double* Bz) {
  const double mu0 = 4e-7 * coil_pi;
  const double m = 4.0 * R * rho / ((R + rho) * (R + rho) + z * z);
  double K, E;
  agm_elliptic_KE(m, &K, &E);
  const double k = std::sqrt(m);
  *Aphi = mu0 * I / (coil_pi * k) * std::sqrt(R / rho) * ((1.0 - 0.5 * m) * K - E);
  const double s = std::sqrt((R + rho) * (R + rho) + z * z);
  const double n2 = (R - rho) * (R - rho) + z * z;
  *Brho = mu0 * I / (2.0 * coil_pi) * z / (rho * s) * ((R * R + rho * rho + z * z) / n2 * E - K);
  *Bz = mu0 * I / (2.0 * coil_pi) / s * (K + (R * R - rho * rho - z * z) / n2 * E);
}

// A loop of current I and radius R at height z0, radial width w and axial width a, reading
// the coil settings coil (borrowed).
inline std::unique_ptr<VX_COIL_Loop> make_loop(const VX_CoilSettings& coil, double I, double R,
                                               double z0, double w, double a) {
  auto loop = std::make_unique<VX_COIL_Loop>();
  loop->SetSettings(coil);
  loop->current = I;
  loop->radius = R;
  loop->centre.z = z0;
  loop->radialWidth = w;
  loop->axialWidth = a;
  return loop;
}

inline double norm(const VX_3dVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }
inline double distance(const VX_3dVector& a, const VX_3dVector& b) { return norm(a - b); }

// Central-difference curl and divergence of vector fields given as functions of a point.
using VectorField = std::function<VX_3dVector(const VX_3dPoint&)>;
inline VX_3dVector central_curl(const VectorField& A, const VX_3dPoint& p, double h) {
  const auto d = [&](int axis) {
    VX_3dPoint a = p;
    VX_3dPoint b = p;
    (&a.x)[axis] += h;
    (&b.x)[axis] -= h;
    return (1.0 / (2.0 * h)) * (A(a) - A(b));
  };
  const VX_3dVector dx = d(0);
  const VX_3dVector dy = d(1);
  const VX_3dVector dz = d(2);
  return {dy.z - dz.y, dz.x - dx.z, dx.y - dy.x};
}
inline double central_divergence(const VectorField& B, const VX_3dPoint& p, double h) {
  double sum = 0.0;
  for (int axis = 0; axis < 3; ++axis) {
    VX_3dPoint a = p;
    VX_3dPoint b = p;
    (&a.x)[axis] += h;
    (&b.x)[axis] -= h;
    const VX_3dVector Ba = B(a);
    const VX_3dVector Bb = B(b);
    sum += ((&Ba.x)[axis] - (&Bb.x)[axis]) / (2.0 * h);
  }
  return sum;
}

}  // namespace vxtest
