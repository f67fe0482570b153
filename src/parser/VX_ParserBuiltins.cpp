#include "parser/VX_ParserBuiltins.h"

#include <cmath>
#include <cstdint>

#include "parser/VX_ParserMessages.h"

namespace VX_EquationParser {

namespace {

// One argument: its value, real and imaginary parts and derivative.
struct Arg {
  VALUE v;
  double a;
  double b;
  double da;
};

Arg pop_argument() {
  Arg x;
  pop_value(&x.v);
  x.a = real_part(x.v);
  x.b = x.v.type == integer_type ? 0.0 : x.v.im;
  x.da = x.v.derivative;
  return x;
}

void push_complex(double re, double im, double derivative) {
  VALUE r;
  set_complex(&r, re, im);
  r.derivative = derivative;
  push_value(r);
}

void push_integer(int32_t i, double derivative) {
  VALUE r;
  set_integer(&r, i);
  r.derivative = derivative;
  push_value(r);
}

void push_undefined(bool integerZero = false) {
  evaluation_flags.undefined = 1;
  if (integerZero) {
    push_integer(0, 0.0);
  } else {
    push_complex(0.0, 0.0, 0.0);
  }
}

// The chain rule f'(a) da when the argument varies; else the argument's derivative.
double chain(const Arg& x, const char* dn, double fprime) {
  return varies(x.v, dn) ? fprime * x.da : x.da;
}

// A point where the derivative does not exist.
double no_derivative_point(const Arg& x, const char* dn) {
  if (varies(x.v, dn)) mark_no_derivative_point();
  return 0.0;
}

// A stepwise operation of a varying argument: the derivative is left to a difference
// of values (the stepwise flag); the argument's derivative is kept.
double stepwise(const Arg& x, const char* dn) {
  if (varies(x.v, dn)) mark_stepwise();
  return x.da;
}

double sign_of(double x) { return x > 0.0 ? 1.0 : (x < 0.0 ? -1.0 : 0.0); }
double clamp_unit(double x) { return x > 1.0 ? 1.0 : (x < -1.0 ? -1.0 : x); }
// ln(g + sqrt(g^2 - 1)) for g >= 1.
double arc_cosh(double g) { return std::log(g + std::sqrt(g * g - 1.0)); }

constexpr double ln10 = 2.302585092994046;
constexpr double two_over_pi = 0.6366197723675814;

// Bessel functions of real arguments: rational approximations for |x| < 8 and the
// asymptotic form with the rational functions P and Q of (8/x)^2 beyond.
double asymptotic(double ax, double phase, const double p[5], const double q[5], bool second) {
  const double z = 8.0 / ax;
  const double y = z * z;
  const double xx = ax - phase;
  const double P = p[0] + y * (p[1] + y * (p[2] + y * (p[3] + y * p[4])));
  const double Q = q[0] + y * (q[1] + y * (q[2] + y * (q[3] + y * q[4])));
  const double s = std::sqrt(two_over_pi / ax);
  return second ? s * (std::sin(xx) * P + z * std::cos(xx) * Q)
                : s * (std::cos(xx) * P - z * std::sin(xx) * Q);
}

const double p0[5] = {1.0, -0.1098628627e-2, 0.2734510407e-4, -0.2073370639e-5, 0.2093887211e-6};
const double q0[5] = {-0.1562499995e-1, 0.1430488765e-3, -0.6911147651e-5, 0.7621095161e-6,
                      -0.934935152e-7};
const double p1[5] = {1.0, 0.183105e-2, -0.3516396496e-4, 0.2457520174e-5, -0.240337019e-6};
const double q1[5] = {0.04687499995, -0.2002690873e-3, 0.8449199096e-5, -0.88228987e-6,
                      0.105787412e-6};
constexpr double phase0 = 0.7853981633974483;
constexpr double phase1 = 2.356194490192345;

double bessel_j0(double x) {
  const double ax = std::fabs(x);
  if (ax >= 8.0) return asymptotic(ax, phase0, p0, q0, false);
  const double y = x * x;
  const double n =
      57568490574.0 +
      y * (-13362590354.0 +
           y * (651619640.7 + y * (-11214424.18 + y * (77392.33017 + y * -184.9052456))));
  const double d =
      57568490411.0 +
      y * (1029532985.0 + y * (9494680.718 + y * (59272.64853 + y * (267.8532712 + y))));
  return n / d;
}

double bessel_j1(double x) {
  const double ax = std::fabs(x);
  if (ax >= 8.0) {
    const double r = asymptotic(ax, phase1, p1, q1, false);
    return x < 0.0 ? -r : r;
  }
  const double y = x * x;
  const double n =
      x * (72362614232.0 +
           y * (-7895059235.0 +
                y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * -30.16036606)))));
  const double d =
      144725228442.0 +
      y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
  return n / d;
}

// J1(x) / x, 1/2 at x = 0.
double bessel_j1_over_x(double x) {
  if (std::fabs(x) >= 8.0) return bessel_j1(x) / x;
  const double y = x * x;
  const double n =
      72362614232.0 +
      y * (-7895059235.0 +
           y * (242396853.1 + y * (-2972611.439 + y * (15704.48260 + y * -30.16036606))));
  const double d =
      144725228442.0 +
      y * (2300535178.0 + y * (18583304.74 + y * (99447.43394 + y * (376.9991397 + y))));
  return n / d;
}

double bessel_y0(double x) {
  if (x >= 8.0) return asymptotic(x, phase0, p0, q0, true);
  const double y = x * x;
  const double n =
      -2957821389.0 +
      y * (7062834065.0 +
           y * (-512359803.6 + y * (10879881.29 + y * (-86327.92757 + y * 228.4622733))));
  const double d =
      40076544269.0 +
      y * (745249964.8 + y * (7189466.438 + y * (47447.26470 + y * (226.1030244 + y))));
  return n / d + two_over_pi * bessel_j0(x) * std::log(x);
}

double bessel_y1(double x) {
  if (x >= 8.0) return asymptotic(x, phase1, p1, q1, true);
  const double y = x * x;
  const double n =
      x * (-0.4900604943e13 +
           y * (0.1275274390e13 +
                y * (-0.5153438139e11 +
                     y * (0.7349264551e9 + y * (-0.4237922726e7 + y * 0.8511937935e4)))));
  const double d =
      0.2499580570e14 +
      y * (0.4244419664e12 +
           y * (0.3733650367e10 +
                y * (0.2245904002e8 + y * (0.1020426050e6 + y * (0.3549632885e3 + y)))));
  return n / d + two_over_pi * (bessel_j1(x) * std::log(x) - 1.0 / x);
}

// ln |gamma(x)| by the Lanczos sum (g = 7) and, for x <= 0, the reflection formula;
// *sign receives the sign of gamma. Infinite at the non-positive integers.
double log_gamma(double x, double* sign) {
  static const double c[9] = {0.99999999999980993,  676.5203681218851,     -1259.1392167224028,
                              771.32342877765313,   -176.61502916214059,   12.507343278686905,
                              -0.13857109526572012, 9.9843695780195716e-6, 1.5056327351493116e-7};
  *sign = 1.0;
  if (x <= 0.0) {
    double s = std::sin(M_PI * x);
    if (std::fabs(s) < 1e-8) s = 0.0;
    *sign = s < 0.0 ? -1.0 : 1.0;
    double unused;
    return std::log(M_PI) - std::log(std::fabs(s)) - log_gamma(1.0 - x, &unused);
  }
  double sum = c[0];
  for (int k = 1; k < 9; ++k) sum += c[k] / (x + k - 1);
  return (x - 0.5) * std::log(x + 6.5) - (x + 6.5) + 0.9189385332046728 + std::log(sum);
}

// The digamma function psi = gamma' / gamma at x, not a non-positive integer: for x <= 0
// by the reflection psi(x) = psi(1 - x) - pi / tan(pi x); else by the recurrence
// psi(x) = psi(x + 1) - 1/x up to x >= 10 and the asymptotic series
// ln x - 1/(2x) - sum of B_2k / (2k x^2k) to the term in x^-14 (error below 1e-16).
double digamma(double x) {
  if (x <= 0.0) return digamma(1.0 - x) - M_PI / std::tan(M_PI * x);
  double result = 0.0;
  while (x < 10.0) {
    result -= 1.0 / x;
    x += 1.0;
  }
  const double r = 1.0 / (x * x);
  const double series =
      r * (1.0 / 12 -
           r * (1.0 / 120 -
                r * (1.0 / 252 -
                     r * (1.0 / 240 - r * (1.0 / 132 - r * (691.0 / 32760 - r * (1.0 / 12)))))));
  return result + std::log(x) - 0.5 / x - series;
}

// A pole of the gamma function as log_gamma takes it: a non-positive x whose sine
// sin(pi x) is below 1e-8 in magnitude.
bool gamma_pole(double x) { return x <= 0.0 && std::fabs(std::sin(M_PI * x)) < 1e-8; }

// The regularised lower incomplete gamma function P(a, x) for a > 0, x > 0; false when
// the evaluation fails. A factor too small to represent gives the limit of its branch.
bool incomplete_gamma(double a, double x, double* p) {
  double unused;
  const double exponent = a * std::log(x) - x - log_gamma(a + 1.0, &unused);
  if (x > 1.0 && x >= a + 2.0) {
    if (exponent < -88.0) {
      *p = 1.0;
      return true;
    }
    double gold = 0.0, a0 = 1.0, a1 = x, b0 = 0.0, b1 = 1.0, fac = 1.0;
    for (int n = 1; n <= 200; ++n) {
      const double ana = n - a;
      a0 = (a1 + a0 * ana) * fac;
      b0 = (b1 + b0 * ana) * fac;
      const double anf = n * fac;
      a1 = x * a0 + anf * a1;
      b1 = x * b0 + anf * b1;
      if (a1 == 0.0) continue;
      fac = 1.0 / a1;
      const double g = b1 * fac;
      if (std::fabs(g - gold) <= std::fmin(1e-8, 1e-8 * std::fabs(g))) {
        *p = 1.0 - std::exp(exponent) * a * g;
        return *p != -1.0;
      }
      gold = g;
    }
    return false;
  }
  if (exponent < -88.0) {
    *p = 0.0;
    return true;
  }
  double term = 1.0, sum = 1.0;
  for (int n = 1; n <= 201; ++n) {
    term *= x / (a + n);
    sum += term;
    if (std::fabs(term) < 1e-8 * std::fabs(sum)) {
      *p = std::exp(exponent) * sum;
      return true;
    }
  }
  return false;
}

// The continued fraction of the incomplete beta function.
bool beta_fraction(double a, double b, double x, double* value) {
  double am = 1.0, bm = 1.0, az = 1.0;
  const double qab = a + b, qap = a + 1.0, qam = a - 1.0;
  double bz = 1.0 - qab * x / qap;
  for (int m = 1; m <= 201; ++m) {
    const double tem = 2.0 * m;
    double d = m * (b - m) * x / ((qam + tem) * (a + tem));
    const double ap = az + d * am;
    const double bp = bz + d * bm;
    d = -(a + m) * (qab + m) * x / ((a + tem) * (qap + tem));
    const double app = ap + d * az;
    const double bpp = bp + d * bz;
    const double aold = az;
    if (bpp == 0.0) continue;
    am = ap / bpp;
    bm = bp / bpp;
    az = app / bpp;
    bz = 1.0;
    if (std::fabs(az - aold) < 1e-8 * std::fabs(az)) {
      *value = az;
      return true;
    }
  }
  return false;
}

// I_x(p, q) for p, q > 0 and 0 < x < 1.
bool incomplete_beta(double p, double q, double x, double* value) {
  const bool swap = p < (p + q) * x;
  if (swap) {
    std::swap(p, q);
    x = 1.0 - x;
  }
  double s, fraction;
  const double factor = std::exp(p * std::log(x) + q * std::log(1.0 - x) + log_gamma(p + q, &s) -
                                 log_gamma(p, &s) - log_gamma(q, &s)) /
                        p;
  if (!beta_fraction(p, q, x, &fraction)) return false;
  *value = swap ? 1.0 - factor * fraction : factor * fraction;
  return true;
}

// The density of the incomplete gamma function in x, d P(a, x) / dx =
// x^(a-1) e^-x / gamma(a), for a > 0 and x > 0.
double gamma_density(double a, double x) {
  double unused;
  return std::exp((a - 1.0) * std::log(x) - x - log_gamma(a, &unused));
}

// The density of the incomplete beta function in x, d I_x(p, q) / dx =
// x^(p-1) (1-x)^(q-1) / B(p, q), for p, q > 0 and 0 < x < 1.
double beta_density(double p, double q, double x) {
  double s;
  return std::exp((p - 1.0) * std::log(x) + (q - 1.0) * std::log(1.0 - x) + log_gamma(p + q, &s) -
                  log_gamma(p, &s) - log_gamma(q, &s));
}

// The derivative in x of a function whose density in x behaves as x^(e - 1) times
// `limit` at the end x = 0 of its domain (one-sided): 0 for e > 1, `limit` for e = 1,
// none (infinite) for e < 1.
double density_at_end(double e, double limit, const Arg& x, const char* dn) {
  if (e > 1.0) return 0.0;
  if (e == 1.0) return limit * x.da;
  return no_derivative_point(x, dn);
}

// The combined generator of L'Ecuyer: two seeds for the whole run.
int32_t seed1 = 1234567890;
int32_t seed2 = 1234567890;

double next_random() {
  int32_t k = seed1 / 53668;
  seed1 = 40014 * (seed1 - k * 53668) - k * 12211;
  if (seed1 < 0) seed1 += 2147483563;
  k = seed2 / 52774;
  seed2 = 40692 * (seed2 - k * 52774) - k * 3791;
  if (seed2 < 0) seed2 += 2147483399;
  int32_t z = seed1 - seed2;
  if (z < 1) z += 2147483562;
  return z * 4.656613057e-10;
}

// A Bessel function f of a real argument, with its derivative fprime (a derivative of
// the same family: J0' = -J1, J1' = J0 - J1/x, Y0' = -Y1, Y1' = Y0 - Y1/x).
void bessel(const char* dn, double (*f)(double), double (*fprime)(double), bool positiveOnly) {
  const Arg x = pop_argument();
  if (std::fabs(x.b) > 1e-8) {
    stop_in_definition("*** Parser error: Error when evaluating value for function definition:",
                       "Can only do Bessel functions of reals.");
  }
  if (positiveOnly && x.a <= 0.0) {
    evaluation_flags.undefined = 1;
    push_complex(0.0, 0.0, no_derivative_point(x, dn));
    return;
  }
  push_complex(f(x.a), 0.0, varies(x.v, dn) ? fprime(x.a) * x.da : x.da);
}

double bessel_j0_prime(double x) { return -bessel_j1(x); }
double bessel_j1_prime(double x) { return bessel_j0(x) - bessel_j1_over_x(x); }
double bessel_y0_prime(double x) { return -bessel_y1(x); }
double bessel_y1_prime(double x) { return bessel_y0(x) - bessel_y1(x) / x; }

// floor and ceil: stepwise in their argument.
void rounding(const char* dn, double (*round)(double)) {
  const Arg x = pop_argument();
  const double d = stepwise(x, dn);
  const double r = x.v.type == integer_type ? round(static_cast<float>(x.v.integer)) : round(x.a);
  push_integer(truncate_to_int(r), d);
}

}  // namespace

void builtin_sin(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  push_complex(std::sin(x.a) * std::cosh(x.b), std::cos(x.a) * std::sinh(x.b),
               chain(x, dn, std::cos(x.a) * std::cosh(x.b)));
}

void builtin_cos(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  push_complex(std::cos(x.a) * std::cosh(x.b), -std::sin(x.a) * std::sinh(x.b),
               chain(x, dn, -std::sin(x.a) * std::cosh(x.b)));
}

void builtin_tan(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  if (x.b == 0.0) {
    const double c = std::cos(x.a);
    const double d =
        std::fabs(c) <= 1e-50 ? no_derivative_point(x, dn) : chain(x, dn, 1.0 / (c * c));
    push_complex(std::tan(x.a), 0.0, d);
    return;
  }
  const double d = no_derivative_point(x, dn);
  const double denominator = std::cos(2 * x.a) + std::cosh(2 * x.b);
  if (denominator == 0.0) {
    evaluation_flags.undefined = 1;
    push_complex(0.0, 0.0, d);
    return;
  }
  push_complex(std::sin(2 * x.a) / denominator, std::sinh(2 * x.b) / denominator, d);
}

// asin and acos off the real segment [-1, 1]: with h, l the distances to -1 and 1,
// m = (h - l)/2 and g = (h + l)/2. The imaginary part takes the sign that makes
// sin(asin z) = z and cos(acos z) = z; on the real axis the signs are those of the
// system's definition (asin 2 = pi/2 - 1.3169...i).
void builtin_asin(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  if (x.b == 0.0 && std::fabs(x.a) <= 1.0) {
    const double s = 1.0 - x.a * x.a;
    push_complex(std::asin(x.a), 0.0,
                 s <= 1e-99 ? no_derivative_point(x, dn) : chain(x, dn, 1.0 / std::sqrt(s)));
    return;
  }
  const double d = no_derivative_point(x, dn);
  if (x.a == 0.0) {
    push_complex(0.0, std::log(std::sqrt(1.0 + x.b * x.b) + x.b), d);
    return;
  }
  const double h = std::hypot(x.a + 1.0, x.b);
  const double l = std::hypot(x.a - 1.0, x.b);
  const double g = (h + l) / 2;
  push_complex(std::asin(clamp_unit((h - l) / 2)), (x.b > 0.0 ? 1.0 : -1.0) * arc_cosh(g), d);
}

void builtin_acos(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  if (x.b == 0.0 && std::fabs(x.a) <= 1.0) {
    const double s = 1.0 - x.a * x.a;
    push_complex(std::acos(x.a), 0.0,
                 s <= 1e-99 ? no_derivative_point(x, dn) : chain(x, dn, -1.0 / std::sqrt(s)));
    return;
  }
  const double d = no_derivative_point(x, dn);
  const double h = std::hypot(x.a + 1.0, x.b);
  const double l = std::hypot(x.a - 1.0, x.b);
  const double g = (h + l) / 2;
  push_complex(std::acos(clamp_unit((h - l) / 2)), (x.b > 0.0 ? -1.0 : 1.0) * arc_cosh(g), d);
}

void builtin_atan(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  if (x.b == 0.0) {
    const double s = x.a * x.a + 1.0;
    push_complex(std::atan(x.a), 0.0, s < 1e99 ? chain(x, dn, 1.0 / s) : 0.0);
    return;
  }
  const double d = no_derivative_point(x, dn);
  if (x.a == 0.0 && std::fabs(x.b) >= 1.0) {
    push_undefined();
    return;
  }
  const double a2 = x.a * x.a;
  const double re = sign_of(x.a) * std::atan2(2 * std::fabs(x.a), 1.0 - a2 - x.b * x.b) / 2;
  const double im = std::log(((x.b + 1) * (x.b + 1) + a2) / (a2 + (x.b - 1) * (x.b - 1))) / 4;
  push_complex(re, im, d);
}

void builtin_atan2(const AT_ENTRY&, const char* dn) {
  const Arg xa = pop_argument();
  const Arg ya = pop_argument();
  const double x = xa.a, y = ya.a;
  if (x == 0.0 && y == 0.0) {
    if (varies(xa.v, dn) || varies(ya.v, dn)) mark_no_derivative_point();
    push_undefined(true);
    return;
  }
  const double d = dn ? (x * ya.da - y * xa.da) / (x * x + y * y) : 0.0;
  push_complex(std::atan2(y, x), 0.0, d);
}

void builtin_sinh(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  push_complex(std::sinh(x.a) * std::cos(x.b), std::cosh(x.a) * std::sin(x.b),
               chain(x, dn, std::cosh(x.a) * std::cos(x.b)));
}

void builtin_cosh(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  push_complex(std::cosh(x.a) * std::cos(x.b), std::sinh(x.a) * std::sin(x.b),
               chain(x, dn, std::sinh(x.a) * std::cos(x.b)));
}

void builtin_tanh(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  if (x.b == 0.0) {
    const double c = std::cosh(x.a);
    push_complex(std::tanh(x.a), 0.0, chain(x, dn, 1.0 / (c * c)));
    return;
  }
  // The real part sinh 2a / (cosh 2a + cos 2b) has the derivative
  // 2 (1 + cosh 2a cos 2b) / (cosh 2a + cos 2b)^2 in a.
  const double denominator = std::cosh(2 * x.a) + std::cos(2 * x.b);
  const double d =
      denominator == 0.0
          ? no_derivative_point(x, dn)
          : chain(x, dn,
                  2 * (1 + std::cosh(2 * x.a) * std::cos(2 * x.b)) / (denominator * denominator));
  push_complex(std::sinh(2 * x.a) / denominator, std::sin(2 * x.b) / denominator, d);
}

void builtin_asinh(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  if (x.b == 0.0 && x.a != 0.0) {
    // ln(|a| + sqrt(a^2 + 1)) with the sign of a: no cancellation for large negative a.
    const double m = std::fabs(x.a);
    push_complex(sign_of(x.a) * std::log(m + std::sqrt(m * m + 1.0)), 0.0,
                 chain(x, dn, 1.0 / std::sqrt(x.a * x.a + 1.0)));
    return;
  }
  // At z = 0 the function is real with the derivative 1.
  const double d = x.a == 0.0 && x.b == 0.0 ? chain(x, dn, 1.0) : no_derivative_point(x, dn);
  if (x.a == 0.0) {
    if (std::fabs(x.b) > 1.0) {
      push_undefined();
    } else {
      push_complex(0.0, std::asin(x.b), d);
    }
    return;
  }
  const double l = std::hypot(1.0 - x.b, x.a);
  const double m = std::hypot(x.a, x.b + 1.0);
  const double o = (l + m) / 2;
  push_complex(sign_of(x.a) * arc_cosh(o), -std::asin(clamp_unit((l - m) / 2)), d);
}

void builtin_acosh(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  // Real above 1, with the derivative 1 / sqrt(a^2 - 1); complex elsewhere.
  const double d = x.b == 0.0 && x.a > 1.0 ? chain(x, dn, 1.0 / std::sqrt(x.a * x.a - 1.0))
                                           : no_derivative_point(x, dn);
  if (x.b != 0.0) {
    const double g = std::hypot(x.a + 1.0, x.b);
    const double h = std::hypot(x.a - 1.0, x.b);
    push_complex(arc_cosh((g + h) / 2), sign_of(x.b) * std::acos(clamp_unit((g - h) / 2)), d);
  } else if (std::fabs(x.a) <= 1.0) {
    push_complex(0.0, std::acos(x.a), d);
  } else if (x.a > 1.0) {
    push_complex(arc_cosh(x.a), 0.0, d);
  } else {
    push_complex(arc_cosh(-x.a), M_PI, d);
  }
}

void builtin_atanh(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  // The real part ln(((a+1)^2 + b^2) / ((a-1)^2 + b^2)) / 4 has the derivative
  // ((a+1) / ((a+1)^2 + b^2) - (a-1) / ((a-1)^2 + b^2)) / 2, 1 / (1 - a^2) for b = 0.
  double d;
  if (x.b != 0.0) {
    const double b2 = x.b * x.b;
    d = chain(
        x, dn,
        ((x.a + 1) / ((x.a + 1) * (x.a + 1) + b2) - (x.a - 1) / ((x.a - 1) * (x.a - 1) + b2)) / 2);
  } else {
    d = std::fabs(x.a) < 1.0 ? chain(x, dn, 1.0 / (1.0 - x.a * x.a)) : no_derivative_point(x, dn);
  }
  if (x.a == 0.0) {
    push_complex(0.0, std::atan(x.b), d);
    return;
  }
  if (x.b == 0.0 && std::fabs(x.a) >= 1.0) {
    push_undefined();
    return;
  }
  const double b2 = x.b * x.b;
  const double re = std::log(((x.a + 1) * (x.a + 1) + b2) / (b2 + (x.a - 1) * (x.a - 1))) / 4;
  const double im = sign_of(x.b) * std::atan2(2 * std::fabs(x.b), 1.0 - x.a * x.a - b2) / 2;
  push_complex(re, im, d);
}

void builtin_abs(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  // sgn(a) da; a / |z| da for a complex argument.
  const double d = !varies(x.v, dn) ? x.da
                   : x.b == 0.0     ? sign_of(x.a) * x.da
                                    : x.a / std::hypot(x.a, x.b) * x.da;
  if (x.v.type == integer_type && x.v.integer != INT32_MIN) {
    push_integer(x.v.integer < 0 ? -x.v.integer : x.v.integer, d);
  } else {
    push_complex(std::hypot(x.a, x.b), 0.0, d);
  }
}

void builtin_sgn(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  // 0 but at the jump a = 0, where the value steps.
  if (x.a == 0.0) stepwise(x, dn);
  push_integer(static_cast<int32_t>(sign_of(x.a)), 0.0);
}

void builtin_sqrt(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  if (x.b != 0.0) {
    // The real part sqrt((|z| + a) / 2) has the derivative (1 + a/|z|) / (4 re) in a.
    const double m = std::hypot(x.a, x.b);
    const double r = std::sqrt(m);
    const double t = std::atan2(x.b, x.a) / 2;
    const double re = r * std::cos(t);
    const double d =
        re > 0.0 ? chain(x, dn, (1.0 + x.a / m) / (4 * re)) : no_derivative_point(x, dn);
    push_complex(re, r * std::sin(t), d);
    return;
  }
  const double d =
      x.a > 0.0 ? chain(x, dn, 1.0 / (2 * std::sqrt(x.a))) : no_derivative_point(x, dn);
  if (x.a >= 0.0) {
    push_complex(std::sqrt(x.a), 0.0, d);
  } else {
    push_complex(0.0, std::sqrt(-x.a), d);
  }
}

void builtin_exp(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  const double e = std::exp(x.a);
  push_complex(e * std::cos(x.b), e * std::sin(x.b), chain(x, dn, e * std::cos(x.b)));
}

namespace {
// ln |z| + i arg z, arg of a real argument 0 or pi.
void logarithm(const char* dn, double scale) {
  const Arg x = pop_argument();
  // The real part ln |z| has the derivative a / |z|^2 in a: 1/a for a real argument.
  const double d = x.b != 0.0  ? chain(x, dn, x.a / ((x.a * x.a + x.b * x.b) * scale))
                   : x.a > 0.0 ? chain(x, dn, 1.0 / (x.a * scale))
                               : no_derivative_point(x, dn);
  const double angle = x.b != 0.0 ? std::atan2(x.b, x.a) : (x.a < 0.0 ? M_PI : 0.0);
  push_complex(std::log(std::hypot(x.a, x.b)) / scale, angle / scale, d);
}
}  // namespace

void builtin_log10(const AT_ENTRY&, const char* dn) { logarithm(dn, ln10); }
void builtin_log(const AT_ENTRY&, const char* dn) { logarithm(dn, 1.0); }

void builtin_besj0(const AT_ENTRY&, const char* dn) {
  bessel(dn, bessel_j0, bessel_j0_prime, false);
}
void builtin_besj1(const AT_ENTRY&, const char* dn) {
  bessel(dn, bessel_j1, bessel_j1_prime, false);
}
void builtin_besy0(const AT_ENTRY&, const char* dn) {
  bessel(dn, bessel_y0, bessel_y0_prime, true);
}
void builtin_besy1(const AT_ENTRY&, const char* dn) {
  bessel(dn, bessel_y1, bessel_y1_prime, true);
}

namespace {
// 2 / sqrt(pi) exp(-a^2), the derivative of erf.
double erf_prime(double a) { return 1.1283791670955126 * std::exp(-a * a); }
}  // namespace

void builtin_erf(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  const double d = chain(x, dn, erf_prime(x.a));
  const double s = x.a * x.a;
  double p = 1.0;
  if (s == 0.0) {
    p = 0.0;
  } else if (s <= 1e8 && !incomplete_gamma(0.5, s, &p)) {
    push_undefined();
    return;
  }
  push_complex(sign_of(x.a) * p, 0.0, d);
}

void builtin_erfc(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  const double d = chain(x, dn, -erf_prime(x.a));
  const double s = x.a * x.a;
  double p = 0.0;
  if (s > 1e8 || (s > 0.0 && !incomplete_gamma(0.5, s, &p))) {
    push_undefined();
    return;
  }
  push_complex(x.a >= 0.0 ? 1.0 - p : 1.0 + p, 0.0, d);
}

void builtin_gamma(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  double sign;
  const double l = log_gamma(x.a, &sign);
  if (!(l <= 88.0)) {
    if (varies(x.v, dn)) mark_no_derivative_point();
    push_undefined(true);
    return;
  }
  const double g = sign * std::exp(l);
  push_complex(g, 0.0, varies(x.v, dn) ? g * digamma(x.a) * x.da : x.da);
}

void builtin_lgamma(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  double sign;
  const double d = gamma_pole(x.a) ? no_derivative_point(x, dn) : chain(x, dn, digamma(x.a));
  push_complex(log_gamma(x.a, &sign), 0.0, d);
}

// The derivative in x is that of the density; the shape parameters p and q have no
// derivative formed here: a varying one leaves the derivative undefined.
void builtin_ibeta(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  const Arg q = pop_argument();
  const Arg p = pop_argument();
  if (p.a <= 0.0 || q.a <= 0.0 || x.a < 0.0 || x.a > 1.0) {
    push_undefined(true);
    return;
  }
  double value = x.a;
  if (x.a != 0.0 && x.a != 1.0 && !incomplete_beta(p.a, q.a, x.a, &value)) {
    push_undefined(true);
    return;
  }
  if (varies(p.v, dn) || varies(q.v, dn)) mark_no_derivative_point();
  double d = 0.0;
  if (varies(x.v, dn)) {
    // At the ends the one-sided derivative: x^(p-1) q near 0, (1-x)^(q-1) p near 1.
    d = x.a == 0.0   ? density_at_end(p.a, q.a, x, dn)
        : x.a == 1.0 ? density_at_end(q.a, p.a, x, dn)
                     : beta_density(p.a, q.a, x.a) * x.da;
  }
  push_complex(value, 0.0, d);
}

// The derivative in x is that of the density; the shape parameter a has no derivative
// formed here: a varying one leaves the derivative undefined.
void builtin_igamma(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  const Arg a = pop_argument();
  if (a.a <= 0.0 || x.a < 0.0) {
    push_undefined(true);
    return;
  }
  double p = x.a == 0.0 ? 0.0 : 1.0;
  if (x.a > 0.0 && x.a <= 1e8 && !incomplete_gamma(a.a, x.a, &p)) {
    push_undefined(true);
    return;
  }
  if (varies(a.v, dn)) mark_no_derivative_point();
  double d = 0.0;
  if (varies(x.v, dn)) {
    // At x = 0 the one-sided derivative: x^(a-1) / gamma(a) near 0, 1 for a = 1.
    d = x.a == 0.0 ? density_at_end(a.a, 1.0, x, dn) : gamma_density(a.a, x.a) * x.da;
  }
  push_complex(p, 0.0, d);
}

// A new number at every call, whatever the argument: stepwise whenever a derivative is
// asked for (the argument's derivative is kept).
void builtin_rand(const AT_ENTRY&, const char* dn) {
  const Arg x = pop_argument();
  if (dn) mark_stepwise();
  push_complex(next_random(), 0.0, x.da);
}

void builtin_floor(const AT_ENTRY&, const char* dn) {
  rounding(dn, [](double v) { return std::floor(v); });
}
void builtin_ceil(const AT_ENTRY&, const char* dn) {
  rounding(dn, [](double v) { return std::ceil(v); });
}

}  // namespace VX_EquationParser
