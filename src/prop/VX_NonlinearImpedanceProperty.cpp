/*
 * Computes a complex surface impedance from peak field values, and tabulates a vector-potential
 * amplitude per curve point with it. AttachBHCurve needs p1, p2 and p3 set beforehand, since
 * Impedance divides by p2 and p3.
 */
#include "prop/VX_NonlinearImpedanceProperty.h"

#include <cmath>

#include "basic/VX_Check.h"
#include "prop/VX_BH_Curve.h"

std::complex<double> VX_NonlinearImpedanceProperty::Impedance(double w, double Bm,
                                                              double Hm) const {
  constexpr double c1 = 1.6976527263135504;
  constexpr double c2 = 1.786;
  constexpr double r1 = 0.5;
  constexpr double r2 = 0.4244131815783876;
  const double deltaB = std::sqrt(2.0 * Hm / (w * sigma * p3 * Bm));
  const double delta = std::sqrt(2.0 / (w * sigma * mu));
  // For positive p1 and p2, g falls from 1 towards 0 as Hm grows, shifting cases 3 and 4 from the
  // linear impedance to the curve-based one; p1 Hm = p2 gives 0.5.
  const double g = 1.0 / (1.0 + p1 * Hm / p2);
  const double linear = g / (sigma * delta);
  switch (impType) {
    case 1: {
      const double re = c1 / (sigma * deltaB);
      return {re, r1 * re};
    }
    case 2: {
      const double re = c2 / (sigma * deltaB);
      return {re, r2 * re};
    }
    case 3: {
      const double z1 = c1 / (sigma * deltaB);
      return {(1.0 - g) * z1 + linear, linear + r1 * (1.0 - g) * z1};
    }
    case 4: {
      const double z2 = c2 / (sigma * deltaB);
      return {(1.0 - g) * z2 + linear, linear + r2 * (1.0 - g) * z2};
    }
    default:
      VX_UNSUPPORTED();
  }
}

void VX_NonlinearImpedanceProperty::AttachBHCurve(double w, VX_BH_Curves* curves) {
  VX_CHECK(curves != nullptr);
  curve = curves->Find(curveId);
  // An existing table is kept, even if w differs.
  if (!A.empty()) return;
  const int n = curve->Count();
  const double* H = curve->HTable();
  const double* B = curve->BTable();
  A.assign(static_cast<size_t>(n), 0.0);
  // A first point with B of 0 would divide by zero in deltaB, so A[0] keeps its 0.
  for (int i = 1; i < n; ++i)
    A[static_cast<size_t>(i)] = H[i] * std::abs(Impedance(w, B[i], H[i])) / w;
}
