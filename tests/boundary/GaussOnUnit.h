#pragma once

#include <cmath>
#include <vector>

namespace vxtest {

// Gauss-Legendre points and weights of n points on [0, 1], by Newton's iteration on the
// Legendre polynomial, in the precision of Real.
template <class Real>
struct GaussOnUnit {
  std::vector<Real> x, w;
  explicit GaussOnUnit(int n) {
    for (int i = 1; i <= n; ++i) {
      Real z = std::cos(M_PI * (i - 0.25) / (n + 0.5));
      Real dp = 0.0;
      for (int it = 0; it < 100; ++it) {
        Real p0 = 1.0, p1 = z;
        for (int k = 2; k <= n; ++k) {
          const Real p2 = ((2 * k - 1) * z * p1 - (k - 1) * p0) / k;
          p0 = p1;
          p1 = p2;
        }
        dp = n * (z * p1 - p0) / (z * z - 1);
        const Real step = p1 / dp;
        z -= step;
        if (std::fabs(step) < Real(1e-19L)) break;
      }
      x.push_back(0.5 * (1 - z));
      w.push_back(1.0 / ((1 - z * z) * dp * dp));
    }
  }
};

}  // namespace vxtest
