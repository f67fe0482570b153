#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <complex>
#include <random>
#include <string>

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
      {"abs(-2147483647-1)", integer_type, INT_MIN, 0, 0},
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
  // Functions without a formed derivative carry the argument's and say so.
  for (const char* carry :
       {"besj0(2*t)", "besj1(2*t)", "besy0(2*t)", "besy1(2*t)", "erf(2*t)", "erfc(2*t)",
        "gamma(2*t)", "lgamma(2*t)", "rand(2*t)", "ibeta(2*t, 1, t/2)", "igamma(2*t, 1)"}) {
    const VALUE r = run(carry, 0.7, "t");
    EXPECT_EQ(r.derivative, 2.0) << carry;
    EXPECT_EQ(evaluation_flags.noDerivative, 1) << carry;
  }
  for (const char* point : {"floor(2*t)", "acosh(t)", "sqrt(t-0.7)", "sgn(t-0.7)", "log(t-0.7)"}) {
    run(point, 0.7, "t");
    EXPECT_EQ(evaluation_flags.derivativeUndefined, 1) << point;
  }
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
