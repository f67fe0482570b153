#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <random>
#include <string>
#include <vector>

#include "parser/VX_EquationParser.h"
#include "support/JobStop.h"

using namespace VX_EquationParser;

namespace {

// The value of an expression of t, with its derivative when `dn` names t.
VALUE run(const std::string& expression, double t = 0.0, const char* dn = nullptr,
          const std::string& definitions = "") {
  const auto f = ParseText((definitions + "f(t) = " + expression + ";;").c_str(), "t");
  for (const auto& v : f->Set().variables) {
    if (std::string(v->name) == "t") {
      v->undefined = 0;
      set_complex(&v->value, t, 0.0);
    }
  }
  clear_evaluation_flags();
  reset_value_stack();
  run_actions(*f->Function().at, dn);
  VALUE r;
  pop_value(&r);
  return r;
}

double value_of(const std::string& expression, double t) { return real_part(run(expression, t)); }

std::string constant(std::complex<double> z) {
  char text[80];
  std::snprintf(text, sizeof text, "{%.17g,%.17g}", z.real(), z.imag());
  return text;
}

// Simpson's rule with n (even) intervals.
template <class F>
double simpson(F f, double a, double b, int n = 20000) {
  const double h = (b - a) / n;
  double s = f(a) + f(b);
  for (int k = 1; k < n; ++k) s += (k % 2 ? 4 : 2) * f(a + k * h);
  return s * h / 3;
}

}  // namespace

TEST(BuiltinFunctions, ValuesOfTheLanguage) {
  struct Case {
    const char* expression;
    int type;
    double re, im;
    int undefined;
  };
  const double ln2root3 = std::log(2 + std::sqrt(3.0));
  const Case cases[] = {
      {"sin(PI/2)", complex_type, 1, 0, 0},
      {"sqrt(-4)", complex_type, 0, 2, 0},
      {"sqrt(4)", complex_type, 2, 0, 0},
      {"sqrt({0,2})", complex_type, 1, 1, 0},
      {"log(-1)", complex_type, 0, M_PI, 0},
      {"log10(100)", complex_type, 2, 0, 0},
      {"atan2(1,1)", complex_type, M_PI / 4, 0, 0},
      {"atan2(0,0)", integer_type, 0, 0, 1},
      {"asin(2)", complex_type, M_PI / 2, -1.3169578969248166, 0},
      {"acosh(-2)", complex_type, ln2root3, M_PI, 0},
      {"acosh(0.5)", complex_type, 0, std::acos(0.5), 0},
      {"floor(-2.5)", integer_type, -3, 0, 0},
      {"ceil(2.1)", integer_type, 3, 0, 0},
      {"floor(7)", integer_type, 7, 0, 0},
      {"floor(1e10)", integer_type, 0, 0, 1},
      {"sgn(-0.1)", integer_type, -1, 0, 0},
      {"abs(-2147483647-1)", complex_type, 2147483648.0, 0, 0},
      {"abs({3,-4})", complex_type, 5, 0, 0},
      {"gamma(5)", complex_type, 24, 0, 0},
      {"gamma(0)", integer_type, 0, 0, 1},
      {"gamma(-2)", integer_type, 0, 0, 1},
      {"lgamma(0.5)", complex_type, std::log(std::sqrt(M_PI)), 0, 0},
      {"igamma(1,1)", complex_type, 1 - std::exp(-1.0), 0, 0},
      {"igamma(0,1)", integer_type, 0, 0, 1},
      {"ibeta(1,1,0.3)", complex_type, 0.3, 0, 0},
      {"ibeta(1,1,1.5)", integer_type, 0, 0, 1},
      {"erf(1)", complex_type, 0.8427007929497149, 0, 0},
      {"erf(10)", complex_type, 1, 0, 0},
      {"erfc(10)", complex_type, 0, 0, 0},
      {"erf(-1e5)", complex_type, -1, 0, 0},
      {"erf(1e5)", complex_type, 1, 0, 0},
      {"besj0(0)", complex_type, 1, 0, 0},
      {"besy0(0)", complex_type, 0, 0, 1},
      {"atan({0,2})", complex_type, 0, 0, 1},
      {"atanh(1)", complex_type, 0, 0, 1},
      {"exp({0,1})", complex_type, std::cos(1.0), std::sin(1.0), 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const VALUE r = run(c.expression);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(evaluation_flags.undefined, c.undefined);
    if (c.type == integer_type) {
      EXPECT_EQ(r.integer, static_cast<int32_t>(c.re));
    } else {
      EXPECT_NEAR(r.re, c.re, 1e-7 * (1 + std::fabs(c.re)));
      EXPECT_NEAR(r.im, c.im, 1e-12 * (1 + std::fabs(c.im)));
    }
  }
  EXPECT_STOP(ParseText("f(t) = log(0) + t;;", "t")->Value(1, 0), 1, "Undefined result in point");
  EXPECT_STOP(run("besj0({1,1})"), 1, "\nCan only do Bessel functions of reals.\n$");
  // The generator's first numbers of a run.
  EXPECT_NEAR(value_of("rand(0)", 0), 0.222457440, 1e-9);
  EXPECT_NEAR(value_of("rand(0)", 0), 0.133348129, 1e-9);
}

TEST(BuiltinFunctions, SpecialFunctionsMatchIndependentReferences) {
  for (double x = 0.0; x <= 50.0; x += 0.01) {
    EXPECT_NEAR(value_of("besj0(t)", x), std::cyl_bessel_j(0.0, x), 1e-7) << x;
    EXPECT_NEAR(value_of("besj1(t)", x), std::cyl_bessel_j(1.0, x), 1e-7) << x;
    EXPECT_NEAR(value_of("besj1(-t)", x), -std::cyl_bessel_j(1.0, x), 1e-7) << x;
    if (x >= 0.1) {
      EXPECT_NEAR(value_of("besy0(t)", x), std::cyl_neumann(0.0, x), 1e-7) << x;
      EXPECT_NEAR(value_of("besy1(t)", x), std::cyl_neumann(1.0, x), 1e-7) << x;
    }
  }
  for (double x = -5.75; x <= 30.0; x += 0.05) {
    if (std::fabs(x - std::round(x)) < 1e-9 && x <= 0) continue;
    EXPECT_NEAR(value_of("gamma(t)", x) / std::tgamma(x), 1.0, 1e-13) << x;
    EXPECT_NEAR(value_of("lgamma(t)", x), std::lgamma(x), 1e-13) << x;
  }
  for (double x = -6.0; x <= 6.0; x += 0.01) {
    EXPECT_NEAR(value_of("erf(t)", x), std::erf(x), 1e-7) << x;
    EXPECT_NEAR(value_of("erfc(t)", x), std::erfc(x), 1e-7) << x;
  }
  // P(a, x) = integral of s^(a-1) e^-s / gamma(a) over (0, x); for a < 1 with s = u^(1/a),
  // which takes the singularity at 0 away.
  for (double a : {0.5, 1.0, 2.5, 5.0, 10.0}) {
    for (double x : {0.1, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0}) {
      const double integral =
          a < 1 ? simpson([a](double u) { return std::exp(-std::pow(u, 1 / a)); }, 0,
                          std::pow(x, a)) /
                      a
                : simpson([a](double s) { return std::pow(s, a - 1) * std::exp(-s); }, 0, x);
      const double reference = integral / std::tgamma(a);
      char text[60];
      std::snprintf(text, sizeof text, "igamma(%g, t)", a);
      EXPECT_NEAR(value_of(text, x), reference, 1e-7) << a << " " << x;
    }
  }
  // I_x(p, q) = integral of t^(p-1) (1-t)^(q-1) / B(p, q) over (0, x); for p < 1 with
  // t = u^(1/p).
  for (double p : {0.5, 1.0, 2.0, 5.0}) {
    for (double q : {1.0, 2.0, 3.5, 6.0}) {
      const double beta = std::tgamma(p) * std::tgamma(q) / std::tgamma(p + q);
      for (double x : {0.1, 0.3, 0.5, 0.7, 0.9}) {
        const double integral =
            p < 1
                ? simpson([p, q](double u) { return std::pow(1 - std::pow(u, 1 / p), q - 1); }, 0,
                          std::pow(x, p)) /
                      p
                : simpson([p, q](double t) { return std::pow(t, p - 1) * std::pow(1 - t, q - 1); },
                          0, x);
        const double reference = integral / beta;
        char text[60];
        std::snprintf(text, sizeof text, "ibeta(%g, %g, t)", p, q);
        EXPECT_NEAR(value_of(text, x), reference, 1e-7) << p << " " << q << " " << x;
      }
    }
  }
}

TEST(BuiltinFunctions, DerivativesMatchCentralDifferences) {
  struct Case {
    const char* expression;
    double low, high;
  };
  const Case cases[] = {
      {"sin(2*t)", -3, 3},    {"cos(t*t)", -2, 2},      {"tan(t)", -1.2, 1.2},
      {"asin(t)", -0.9, 0.9}, {"acos(t/2)", -1.8, 1.8}, {"atan(3*t)", -3, 3},
      {"sinh(t)", -3, 3},     {"cosh(t)", -3, 3},       {"tanh(t)", -3, 3},
      {"asinh(t)", -5, 5},    {"atanh(t)", -0.9, 0.9},  {"abs(t-1)", -3, 3},
      {"sqrt(t)", 0.1, 5},    {"exp(t)", -3, 3},        {"log10(t)", 0.1, 5},
      {"log(t*t)", 0.1, 5},   {"atan2(t, 2)", -3, 3},   {"atan2(2, t)", -3, 3},
  };
  std::mt19937 random(11);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    std::uniform_real_distribution<double> point(c.low, c.high);
    for (int k = 0; k < 20; ++k) {
      const double x = point(random);
      const double h = 1e-6 * (1 + std::fabs(x));
      const VALUE r = run(c.expression, x, "t");
      EXPECT_EQ(evaluation_flags.noDerivative + evaluation_flags.derivativeUndefined, 0);
      const double central =
          (value_of(c.expression, x + h) - value_of(c.expression, x - h)) / (2 * h);
      EXPECT_NEAR(r.derivative, central, 1e-6 * (1 + std::fabs(central))) << x;
    }
  }
  for (const char* point : {"floor(2*t)", "acosh(t)", "sqrt(t-0.7)", "sgn(t-0.7)", "log(t-0.7)"}) {
    run(point, 0.7, "t");
    EXPECT_EQ(evaluation_flags.derivativeUndefined, 1) << point;
  }
}

// Every operation of the table that has a derivative forms the true one, by the chain
// rule, the imaginary part of an argument counting as constant: at fixed points, against
// the central difference of its value, to 1e-6 relative. The points keep off the
// switches of the approximations (|x| = 8 for the Bessel functions, the branch changes
// of the incomplete gamma and beta functions) and off poles.
TEST(BuiltinFunctions, EveryDerivativeMatchesTheCentralDifferenceOfItsValue) {
  struct Case {
    const char* expression;
    std::vector<double> points;
  };
  const Case cases[] = {
      // The special functions, which passed their argument's derivative on.
      {"besj0(2*t)", {-1.7, 0.0, 0.3, 1.1, 2.9, 5.5}},
      {"besj0(-t)", {0.4, 3.0}},
      {"besj1(2*t)", {-1.7, 0.0, 0.3, 1.1, 2.9, 5.5}},
      {"besj1(t*t)", {-0.6, 0.5, 2.5}},
      {"besy0(2*t)", {0.05, 0.3, 1.35, 2.9, 5.5}},
      {"besy1(2*t)", {0.05, 0.3, 1.1, 2.9, 5.5}},
      {"erf(2*t)", {-1.3, -0.2, 0.0, 0.35, 0.7, 1.6}},
      {"erf(1e5*t)", {0.0, 5e-6, 1e-5}},
      {"erfc(2*t)", {-1.3, -0.2, 0.0, 0.35, 0.7, 1.6}},
      {"gamma(2*t)", {-1.3, -0.35, 0.1, 0.7, 1.2, 3.3}},
      {"gamma(t*t)", {0.8, 2.2}},
      {"lgamma(2*t)", {-1.3, -0.35, 0.1, 0.7, 1.2, 3.3, 20.0}},
      {"ibeta(2, 3, t/2)", {0.2, 0.9, 1.5}},
      {"ibeta(0.5, 1.5, t)", {0.1, 0.45, 0.8}},
      {"ibeta(4, 2, t*t)", {0.3, 0.6, 0.9}},
      {"igamma(2.5, 2*t)", {0.1, 0.8, 1.7, 4.0}},
      {"igamma(0.5, t)", {0.2, 1.3, 3.0}},
      {"igamma(1, t*t)", {0.5, 1.4}},
      // The others of the table.
      {"sin(t + {0,0.5})", {-1.0, 0.6}},
      {"cos(t + {0,0.5})", {-1.0, 0.6}},
      {"tan(t/2)", {-1.0, 0.6}},
      {"asin(t/2)", {-1.0, 0.6}},
      {"acos(t/2)", {-1.0, 0.6}},
      {"atan(t*t)", {-1.0, 0.6}},
      {"atan2(t, t*t + 1)", {-1.0, 0.6}},
      {"sinh(t + {0,0.5})", {-1.0, 0.6}},
      {"cosh(t + {0,0.5})", {-1.0, 0.6}},
      {"tanh(2*t)", {-1.0, 0.6}},
      {"tanh(t + {0,0.5})", {-1.0, 0.6}},
      {"asinh(2*t)", {-1.0, 0.0, 0.6}},
      {"acosh(2*t)", {0.6, 1.5}},
      {"atanh(t/2)", {-1.0, 0.6}},
      {"atanh(t + {0,0.5})", {-1.5, -0.3, 0.6, 1.4}},
      {"abs(t-1)", {-1.0, 0.6, 1.7}},
      {"abs(t + {0,0.5})", {-1.0, 0.6}},
      {"sgn(t-1)", {-1.0, 0.6, 1.7}},
      {"sqrt(2*t)", {0.3, 1.7}},
      {"sqrt(t + {0,0.5})", {-1.0, 0.0, 0.6}},
      {"exp(t + {0,0.5})", {-1.0, 0.6}},
      {"log10(t*t)", {-1.0, 0.6}},
      {"log(t + {0,0.5})", {-1.0, 0.0, 0.6}},
      {"log10(t + {0,0.5})", {-1.0, 0.6}},
      {"-t*t", {-1.0, 0.6}},
      {"t + t*t - 1", {-1.0, 0.6}},
      {"(t + {0,1})*(t - {0,2})", {-1.0, 0.6}},
      {"1/(t*t + 1)", {-1.0, 0.6}},
      {"t/(t + {0,1})", {-1.0, 0.6}},
      {"{1,2}/(t + {0,1})", {-1.0, 0.6}},
      {"t**3", {-1.0, 0.6}},
      {"(t-2)**3", {-1.0, 0.6}},
      {"t**2.5", {0.4, 1.6}},
      {"t**t", {0.4, 1.6}},
      {"2**(t*t)", {-1.0, 0.6}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    for (double x : c.points) {
      const VALUE r = run(c.expression, x, "t");
      EXPECT_EQ(evaluation_flags.derivativeUndefined + evaluation_flags.stepwise, 0) << x;
      const double h = 1e-5 * (std::fabs(x) > 1e-3 ? std::fabs(x) : 1e-3);
      const double central =
          (value_of(c.expression, x + h) - value_of(c.expression, x - h)) / (2 * h);
      EXPECT_NEAR(r.derivative, central, 1e-6 * std::fabs(central) + 1e-10) << x;
    }
  }
}

// At the ends of their domains the incomplete gamma and beta functions take the
// one-sided derivative where it is finite; a varying shape parameter, whose derivative
// has no closed form, leaves the derivative undefined, a constant one does not.
TEST(BuiltinFunctions, IncompleteFunctionsAtTheirEndsAndInTheirShapeParameters) {
  struct Case {
    const char* expression;
    double t;
    double derivative;  // NaN: undefined
  };
  const double undefined = std::nan("");
  const Case cases[] = {
      {"igamma(1, 2*t)", 0.0, 2.0},         {"igamma(2, t)", 0.0, 0.0},
      {"igamma(0.5, t)", 0.0, undefined},   {"ibeta(1, 3, t)", 0.0, 3.0},
      {"ibeta(2, 3, t)", 0.0, 0.0},         {"ibeta(0.5, 3, t)", 0.0, undefined},
      {"ibeta(3, 1, t)", 1.0, 3.0},         {"ibeta(3, 2, t)", 1.0, 0.0},
      {"ibeta(3, 0.5, t)", 1.0, undefined}, {"igamma(t, 1)", 2.0, undefined},
      {"ibeta(t, 1, 0.5)", 2.0, undefined}, {"ibeta(1, t, 0.5)", 2.0, undefined},
      {"ibeta(t, t, t/4)", 2.0, undefined}, {"igamma(2, 1)", 2.0, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    const VALUE r = run(c.expression, c.t, "t");
    EXPECT_EQ(evaluation_flags.undefined, 0);
    if (std::isnan(c.derivative)) {
      EXPECT_EQ(evaluation_flags.derivativeUndefined, 1);
    } else {
      EXPECT_EQ(evaluation_flags.derivativeUndefined, 0);
      EXPECT_NEAR(r.derivative, c.derivative, 1e-12);
    }
  }
}

// The digamma function behind the derivatives of gamma and lgamma: psi(1) = -Euler's
// gamma, psi(1/2) = -gamma - 2 ln 2, psi(x + 1) = psi(x) + 1/x, and the reflection
// psi(1 - x) - psi(x) = pi cot(pi x), to 1e-12.
TEST(BuiltinFunctions, TheDerivativeOfLgammaIsTheDigammaFunction) {
  const double euler = 0.57721566490153286;
  auto psi = [](double x) { return run("lgamma(t)", x, "t").derivative; };
  EXPECT_NEAR(psi(1.0), -euler, 1e-12);
  EXPECT_NEAR(psi(0.5), -euler - 2 * std::log(2.0), 1e-12);
  EXPECT_NEAR(psi(1.4616321449683623), 0.0, 1e-12);
  for (double x : {-3.7, -0.3, 0.01, 0.8, 2.5, 9.99, 10.0, 37.0, 1e4}) {
    SCOPED_TRACE(x);
    EXPECT_NEAR(psi(x + 1), psi(x) + 1 / x, 1e-12 * (1 + std::fabs(psi(x))));
    if (x < 1) {
      EXPECT_NEAR(psi(1 - x) - psi(x), M_PI / std::tan(M_PI * x), 1e-11 * (1 + std::fabs(psi(x))));
    }
  }
  // gamma' = gamma psi.
  const VALUE g = run("gamma(t)", 4.5, "t");
  EXPECT_NEAR(g.derivative, real_part(g) * psi(4.5), 1e-12 * std::fabs(g.derivative));
}

// floor, ceil, mod and factorial of a varying operand, sgn at its jump and rand form no
// derivative: their derivative is undefined as stepwise (with the no-derivative flag),
// which a caller may replace by a difference of values; the other points without
// derivative (a Bessel Y at 0, a varying shape parameter, a square root at 0) are
// singular, and so is a sum of both kinds. A constant operand raises nothing, but for
// rand, which is new at every call.
TEST(BuiltinFunctions, StepwiseOperationsRaiseTheirFlag) {
  struct Case {
    const char* expression;
    int stepwise, singular;
  };
  const Case cases[] = {
      {"floor(2*t)", 1, 0},
      {"ceil(2*t)", 1, 0},
      {"t % 2", 1, 0},
      {"7 % (t+2)", 1, 0},
      {"(2*t)!", 1, 0},
      {"sgn(t-0.7)", 1, 0},
      {"rand(0)", 1, 0},
      {"rand(t)", 1, 0},
      {"1 + floor(t)*t", 1, 0},
      {"besy0(t-0.7)", 0, 1},
      {"igamma(t, 1)", 0, 1},
      {"sqrt(t-0.7)", 0, 1},
      {"floor(t) + sqrt(t-0.7)", 1, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expression);
    run(c.expression, 0.7, "t");
    EXPECT_EQ(evaluation_flags.derivativeUndefined, 1);
    EXPECT_EQ(evaluation_flags.stepwise, c.stepwise);
    EXPECT_EQ(evaluation_flags.singular, c.singular);
    if (c.stepwise) {
      EXPECT_EQ(evaluation_flags.noDerivative, 1);
    }
  }
  for (const char* constant : {"floor(2.5)*t", "ceil(2)*t", "sgn(t)", "(3)!*t", "7 % 2 + t"}) {
    SCOPED_TRACE(constant);
    run(constant, 0.7, "t");
    EXPECT_EQ(evaluation_flags.derivativeUndefined + evaluation_flags.noDerivative, 0);
  }
  // Without a derivative variable nothing is flagged.
  run("floor(2*t) + rand(0)", 0.7);
  EXPECT_EQ(evaluation_flags.derivativeUndefined + evaluation_flags.noDerivative, 0);
}

// A negative base with a fractional exponent has a complex power: its derivative is
// undefined (it was NaN without a flag); an integral exponent keeps its derivative.
TEST(BuiltinFunctions, TheDerivativeOfAComplexPowerIsUndefined) {
  for (const char* power : {"(t-2)**0.5", "(t-2)**1.5", "(-t)**{2.5,0}", "(t-2)**t"}) {
    SCOPED_TRACE(power);
    const VALUE r = run(power, 0.7, "t");
    EXPECT_EQ(evaluation_flags.derivativeUndefined, 1);
    EXPECT_EQ(evaluation_flags.undefined, 0);
    EXPECT_FALSE(std::isnan(r.derivative));
  }
  const VALUE cube = run("(t-2)**3.0", 0.7, "t");
  EXPECT_EQ(evaluation_flags.derivativeUndefined, 0);
  EXPECT_NEAR(cube.derivative, 3 * 1.3 * 1.3, 1e-12);
  // The value itself is as before: (-1.3)^0.5 = 0 + 1.14...i.
  const VALUE root = run("(t-2)**0.5", 0.7);
  EXPECT_NEAR(root.re, 0.0, 1e-15);
  EXPECT_NEAR(root.im, std::sqrt(1.3), 1e-15);
}

TEST(BuiltinFunctions, ComplexIdentitiesHoldInEveryQuadrant) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> part(0.1, 2.0);
  const std::complex<double> one(1.0, 0.0);
  auto expect_near = [](const VALUE& r, std::complex<double> z, const std::string& what) {
    EXPECT_NEAR(r.re, z.real(), 1e-12 * (1 + std::abs(z))) << what;
    EXPECT_NEAR(r.im, z.imag(), 1e-12 * (1 + std::abs(z))) << what;
  };
  for (int k = 0; k < 40; ++k) {
    const double sa = k % 2 ? 1 : -1, sb = (k / 2) % 2 ? 1 : -1;
    const std::complex<double> z(sa * part(random), sb * part(random));
    const std::string c = "z = " + constant(z) + "; ";
    expect_near(run("sin(z)*sin(z) + cos(z)*cos(z)", 0, nullptr, c), one, c);
    expect_near(run("cosh(z)*cosh(z) - sinh(z)*sinh(z)", 0, nullptr, c), one, c);
    expect_near(run("exp(log(z))", 0, nullptr, c), z, c);
    expect_near(run("sqrt(z)*sqrt(z)", 0, nullptr, c), z, c);
    for (const char* pair :
         {"sin(asin", "cos(acos", "tan(atan", "sinh(asinh", "cosh(acosh", "tanh(atanh"}) {
      expect_near(run(std::string(pair) + "(z))", 0, nullptr, c), z, std::string(pair) + c);
    }
  }
  EXPECT_NEAR(value_of("asinh(-1e8)", 0) / value_of("asinh(1e8)", 0), -1.0, 1e-15);
}
