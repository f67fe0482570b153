/*
 * Builds Gauss-Legendre rules and integrates vector-valued integrands over boxes, either with
 * tensor Gauss rules or by climbing Patterson's nested levels until two successive estimates
 * agree. The Gauss rules are computed together on first use and shared by pointer, so integrators
 * hold no copies. The adaptive integrator samples through the virtual Evaluate, and the composite
 * overrides it so that one outer sample in z becomes a whole Gauss integral over the section. Both
 * Patterson routines sum on [-1, 1], multiply by the half length last, and depend on reading
 * patterson_table strictly in sequence.
 */
#include "source/coil/VX_Integrator.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <utility>

#include "basic/VX_Check.h"

namespace {

constexpr double pi = 3.14159265358979323846;

// P_0 .. P_n at x by the three-term recurrence; p holds n + 1 values.
void legendre_values(int n, double x, double* p) {
  p[0] = 1.0;
  if (n > 0) p[1] = x;
  for (int k = 2; k <= n; ++k) p[k] = ((2 * k - 1) * x * p[k - 1] - (k - 1) * p[k - 2]) / k;
}

// The n-point Gauss-Legendre rule, abscissae ascending: Newton on P_n from the
// asymptotic guesses, which converges to full double precision for every n used here.
void gauss_legendre(int n, double* x, double* w) {
  double p[gauss_max_points + 1];
  for (int i = 0; i < (n + 1) / 2; ++i) {
    // The guesses fall from near 1 towards 0, so i = 0 finds the largest root. Storing it at n - 1
    // - i and its negative at i gives ascending order and exact symmetry.
    double t = std::cos(pi * (i + 0.75) / (n + 0.5));
    double derivative = 0.0;
    for (int iteration = 0; iteration < 100; ++iteration) {
      legendre_values(n, t, p);
      // P_n' follows from P_n and P_(n-1); the divisor is not zero because the roots lie strictly
      // inside (-1, 1). For n = 1 it gives 1, so one step lands on t = 0 and the weight becomes 2.
      derivative = n * (t * p[n] - p[n - 1]) / (t * t - 1.0);
      const double step = p[n] / derivative;
      t -= step;
      if (std::fabs(step) < 1e-17) break;
    }
    // The last step moved t after p was computed, so both are refreshed before the weight is
    // formed.
    legendre_values(n, t, p);
    derivative = n * (t * p[n] - p[n - 1]) / (t * t - 1.0);
    const double weight = 2.0 / ((1.0 - t * t) * derivative * derivative);
    x[n - 1 - i] = t;
    x[i] = -t;
    w[i] = w[n - 1 - i] = weight;
  }
  // Newton leaves the middle root of an odd rule at about rounding size; here it becomes exactly
  // zero.
  if (n % 2 == 1) x[n / 2] = 0.0;
}

// Entries 1 to gauss_max_points hold the rules; entry 0 none.
struct GaussTables {
  double points[gauss_max_points + 1][gauss_max_points] = {};
  double weights[gauss_max_points + 1][gauss_max_points] = {};
  GaussTables() {
    for (int n = 1; n <= gauss_max_points; ++n) gauss_legendre(n, points[n], weights[n]);
  }
};

// Built on the first call, and once even if first calls coincide. The static object never moves,
// so the row pointers that integrators keep stay valid.
const GaussTables& gauss_tables() {
  static const GaussTables tables;
  return tables;
}

}  // namespace

bool gauss_rule(int n, const double** points, const double** weights) {
  if (n < 1 || n > gauss_max_points) return false;
  *points = gauss_tables().points[n];
  *weights = gauss_tables().weights[n];
  return true;
}

VX_Gauss2dIntegrator::VX_Gauss2dIntegrator(VX_Integrand* integrand, int nx, int ny)
    : VX_Integrator(integrand), nx(nx), ny(ny) {
  // The calls set the rule pointers as well as testing the counts, so this expression has to be
  // evaluated in every build.
  VX_CHECK(gauss_rule(nx, &ax, &wx) && gauss_rule(ny, &ay, &wy));
}

const double* VX_Gauss2dIntegrator::Integrate(const double* limits) {
  std::fill(result.begin(), result.end(), 0.0);
  // Maps [-1, 1] to the limits: {0, 4} gives half length 2 and midpoint 2, so the abscissa -0.5
  // falls at 1. Reversed limits make the half length negative and flip the sign of the integral.
  const double hx = 0.5 * (limits[1] - limits[0]);
  const double hy = 0.5 * (limits[3] - limits[2]);
  const double xm = 0.5 * (limits[0] + limits[1]);
  const double ym = 0.5 * (limits[2] + limits[3]);
  for (int j = 0; j < ny; ++j) {
    for (int i = 0; i < nx; ++i) {
      const double point[3] = {xm + hx * ax[i], ym + hy * ay[j], z};
      const double* f = Evaluate(point);
      const double w = wx[i] * wy[j];
      for (int k = 0; k < count; ++k) result[static_cast<size_t>(k)] += w * f[k];
    }
  }
  // The Jacobian of the map is constant, so it is applied once to the finished sums.
  for (double& r : result) r *= hx * hy;
  return result.data();
}

VX_Gauss3dIntegrator::VX_Gauss3dIntegrator(VX_Integrand* integrand, int nx, int ny, int nz)
    : VX_Integrator(integrand), nx(nx), ny(ny), nz(nz) {
  VX_CHECK(gauss_rule(nx, &ax, &wx) && gauss_rule(ny, &ay, &wy) && gauss_rule(nz, &az, &wz));
}

const double* VX_Gauss3dIntegrator::Integrate(const double* limits) {
  std::fill(result.begin(), result.end(), 0.0);
  double h[3], mid[3];
  for (int d = 0; d < 3; ++d) {
    h[d] = 0.5 * (limits[2 * d + 1] - limits[2 * d]);
    mid[d] = 0.5 * (limits[2 * d] + limits[2 * d + 1]);
  }
  for (int l = 0; l < nz; ++l) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const double point[3] = {mid[0] + h[0] * ax[i], mid[1] + h[1] * ay[j],
                                 mid[2] + h[2] * az[l]};
        // The returned array may be reused by the next Evaluate, so its values are added at once.
        const double* f = Evaluate(point);
        const double w = wx[i] * wy[j] * wz[l];
        for (int k = 0; k < count; ++k) result[static_cast<size_t>(k)] += w * f[k];
      }
    }
  }
  for (double& r : result) r *= h[0] * h[1] * h[2];
  return result.data();
}

bool VX_AdaptiveIntegrator::EachCriterion::Check(const double* previous, const double* current,
                                                 const double* largest) const {
  for (int i = 0; i < count; ++i) {
    // Written as a negated <= so that a NaN counts as not converged; a component that is zero
    // throughout passes as 0 <= 0.
    if (!(std::fabs(current[i] - previous[i]) <= std::fabs(largest[i]) * tolerance)) return false;
  }
  return true;
}

// The store needs one slot of count values for the centre and 2^maxLevel - 1 for the pairs, hence
// the shift: at level 7, 1 + 127 slots for 255 points. The level is clamped there because the
// shift is evaluated before the check in the body, and a negative or too large shift is undefined.
VX_AdaptiveIntegrator::VX_AdaptiveIntegrator(VX_Integrand* integrand, int maxLevel,
                                             std::unique_ptr<Criterion> criterion)
    : VX_Integrator(integrand),
      maxLevel(maxLevel),
      previous(static_cast<size_t>(count)),
      current(static_cast<size_t>(count)),
      store(static_cast<size_t>(count) << std::max(0, std::min(maxLevel, patterson_max_level))),
      largest(static_cast<size_t>(count)),
      criterion(std::move(criterion)) {
  VX_CHECK(maxLevel <= patterson_max_level);
}

const double* VX_AdaptiveIntegrator::Integrate(const double* limits) {
  const double m = 0.5 * (limits[0] + limits[1]);
  const double h = 0.5 * (limits[1] - limits[0]);
  const size_t n = static_cast<size_t>(count);
  const double centre[3] = {m, 0.0, 0.0};
  const double* f0 = Evaluate(centre);
  for (size_t k = 0; k < n; ++k) {
    store[k] = f0[k];
    largest[k] = std::fabs(f0[k]);
    // The one-point estimate on [-1, 1] has weight 2. Level 1 is compared against it, so for a
    // constant integrand the two agree up to rounding.
    previous[k] = 2.0 * f0[k];
    current[k] = 0.0;
  }
  level = 0;
  if (maxLevel <= 0) {
    std::fill(result.begin(), result.end(), 0.0);
    return result.data();
  }
  const double* table = patterson_table();
  int pairs = 0;  // pairs stored so far
  for (;;) {
    ++level;
    // Old pairs need new weights but no new evaluations. A level consumes 3 * 2^(level - 1) table
    // entries: level 2 takes 1 old weight, 2 new abscissae with their weights and the centre
    // weight, 6 in all.
    for (int s = 1; s <= pairs; ++s) {
      const double w = *table++;
      for (size_t k = 0; k < n; ++k) current[k] += w * store[static_cast<size_t>(s) * n + k];
    }
    const int added = 1 << (level - 1);
    for (int s = 0; s < added; ++s) {
      const double x = *table++ * h;
      const double w = *table++;
      // Slot 0 is the centre, so pair sums start at slot 1. The rule is symmetric, so f(m + x) +
      // f(m - x) can be kept as one value.
      double* sum = &store[static_cast<size_t>(pairs + 1 + s) * n];
      const double plus[3] = {m + x, 0.0, 0.0};
      const double* fp = Evaluate(plus);
      for (size_t k = 0; k < n; ++k) {
        // Copied before the second Evaluate, which may overwrite the array fp points to.
        sum[k] = fp[k];
        largest[k] = std::max(largest[k], std::fabs(fp[k]));
      }
      const double minus[3] = {m - x, 0.0, 0.0};
      const double* fm = Evaluate(minus);
      for (size_t k = 0; k < n; ++k) {
        sum[k] += fm[k];
        largest[k] = std::max(largest[k], std::fabs(fm[k]));
        current[k] += w * sum[k];
      }
    }
    pairs += added;
    const double w0 = *table++;
    for (size_t k = 0; k < n; ++k) current[k] += w0 * store[k];
    const bool converged = criterion->Check(previous.data(), current.data(), largest.data());
    // Leaving before the swap keeps the last estimate in current, which is what gets scaled below.
    if (converged || level >= maxLevel) break;
    previous.swap(current);
    std::fill(current.begin(), current.end(), 0.0);
  }
  for (size_t k = 0; k < n; ++k) result[k] = current[k] * h;
  return result.data();
}

VX_Gauss2dAdaptive1dIntegrator::VX_Gauss2dAdaptive1dIntegrator(VX_Integrand* integrand, int nx,
                                                               int ny, int maxLevel,
                                                               std::unique_ptr<Criterion> criterion)
    : VX_AdaptiveIntegrator(integrand, maxLevel, std::move(criterion)), inner(integrand, nx, ny) {}

// The box is kept by pointer because Evaluate needs its x and y limits throughout the outer rule;
// the base class sees just the z pair at box + 4.
const double* VX_Gauss2dAdaptive1dIntegrator::Integrate(const double* box) {
  limits = box;
  return VX_AdaptiveIntegrator::Integrate(box + 4);
}

// The outer rule passes its coordinate in point[0], which becomes the fixed z of the inner rule.
// The returned array belongs to inner and is overwritten by the next outer sample.
const double* VX_Gauss2dAdaptive1dIntegrator::Evaluate(const double* point) {
  inner.z = point[0];
  return inner.Integrate(limits);
}

// With nz not 0, maxLevel and tolerance have no effect. The integrand is held by pointer and must
// outlive the integrator.
std::unique_ptr<VX_Integrator> make_division_integrator(VX_Integrand* integrand, int nx, int ny,
                                                        int nz, int maxLevel, double tolerance) {
  if (nz != 0) return std::make_unique<VX_Gauss3dIntegrator>(integrand, nx, ny, nz);
  return std::make_unique<VX_Gauss2dAdaptive1dIntegrator>(
      integrand, nx, ny, maxLevel,
      std::make_unique<VX_AdaptiveIntegrator::EachCriterion>(integrand->count, tolerance));
}

// Same level scheme as VX_AdaptiveIntegrator, on the caller's memory: four blocks of n (scratch,
// previous, current, centre) and up to 127 blocks of pair sums make the 131 n. Convergence is
// measured against the current estimate and not the largest |f|, so a component whose positive and
// negative parts nearly cancel is harder to satisfy.
int nested_patterson_quadrature(int n, void (*callback)(double x, double* out, void* user),
                                double a, double b, double tolerance, double* result, double* work,
                                void* user) {
  double* scratch = work;
  double* previous = work + n;
  double* current = work + 2 * n;
  double* centre = work + 3 * n;
  double* pairSums = work + 4 * n;
  const double m = 0.5 * (a + b);
  const double h = 0.5 * (b - a);
  callback(m, scratch, user);
  for (int k = 0; k < n; ++k) {
    centre[k] = scratch[k];
    previous[k] = 2.0 * scratch[k];
    current[k] = 0.0;
  }
  const double* table = patterson_table();
  int pairs = 0;
  int level = 0;
  while (level < patterson_max_level) {
    ++level;
    for (int s = 0; s < pairs; ++s) {
      const double w = *table++;
      for (int k = 0; k < n; ++k) current[k] += w * pairSums[s * n + k];
    }
    const int added = 1 << (level - 1);
    for (int s = 0; s < added; ++s) {
      const double x = *table++ * h;
      const double w = *table++;
      // The centre has its own block here, so the pair sums start at index 0.
      double* sum = pairSums + (pairs + s) * n;
      callback(m + x, scratch, user);
      for (int k = 0; k < n; ++k) sum[k] = scratch[k];
      callback(m - x, scratch, user);
      for (int k = 0; k < n; ++k) {
        sum[k] += scratch[k];
        current[k] += w * sum[k];
      }
    }
    pairs += added;
    const double w0 = *table++;
    bool converged = true;
    for (int k = 0; k < n; ++k) {
      current[k] += w0 * centre[k];
      if (!(std::fabs(current[k] - previous[k]) <= std::fabs(current[k]) * tolerance)) {
        converged = false;
      }
    }
    if (converged || level == patterson_max_level) break;
    for (int k = 0; k < n; ++k) {
      previous[k] = current[k];
      current[k] = 0.0;
    }
  }
  for (int k = 0; k < n; ++k) result[k] = current[k] * h;
  return level;
}
