#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "parser/VX_EquationParser.h"
#include "support/JobStop.h"

using namespace VX_EquationParser;

namespace {

// An input stream holding the text, positioned at its start.
struct Input {
  explicit Input(const std::string& text) : file(std::tmpfile()) {
    std::fputs(text.c_str(), file);
    std::rewind(file);
  }
  ~Input() { std::fclose(file); }
  FILE* file;
};

std::string read_all(FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

}  // namespace

TEST(UserFunctionReading, DefinitionLinesAreJoinedCountedAndCleaned) {
  struct Case {
    const char* input;
    const char* text;
    int lines;
  };
  const Case cases[] = {
      {"f(t) = 2*\n* a comment line\n  t;;\n", "f(t) = 2*t;;", 3},
      {"f(t) = 2*\r\n* a comment line\r\n  t;;\r\n", "f(t) = 2*t;;", 3},
      {"g(a) = a; f(t)\n=\ng(t)\n;; trailing\nnext card\n", "g(a) = a; f(t)=g(t);;", 5},
      {"a # comment # b;;", "a  b;;", 2},
      {"f(t) = t;#;;#;", "f(t) = t;;", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    Input in(c.input);
    EXPECT_EQ(ReadDefinition(in.file), c.lines);
    EXPECT_STREQ(DefinitionText(), c.text);
  }
  Input next("f(t) = t\n;;\nnext card\n");
  ReadDefinition(next.file);
  char line[40];
  ASSERT_TRUE(std::fgets(line, sizeof line, next.file));
  EXPECT_STREQ(line, "next card\n");

  std::string fifty;
  for (int k = 0; k < 50; ++k) fifty += "t+\n";
  std::string long_lines;
  for (int k = 0; k < 6; ++k) long_lines += std::string(180, 'a') + "\n";
  const struct {
    std::string input;
    const char* message;
  } stops[] = {
      {"a # b;;",
       "^\n\\*\\*\\* Parser error: Unbalanced comment symbol '#' in expression:\n\t\t\ta # b;;\n$"},
      {fifty,
       "Too many definition lines or not found concluding line \\('...;;'\\)\n Read: 't\\+t\\+"},
      {"f(t) = t\n", "Error when reading function definition lines: \n\tToo many definition lines"},
      {"", "Error when reading function definition lines: \n\tEmpty definition.\n Read: ''\n$"},
      {"* only a comment\n", "Empty definition."},
      {long_lines, "^\nParser error: Definition too long: \n\t\t\ta+\n Please reformulate.\n$"},
  };
  for (const auto& s : stops) {
    SCOPED_TRACE(s.input.substr(0, 40));
    Input in(s.input);
    EXPECT_STOP(ReadDefinition(in.file), 1, s.message);
  }
  FreeEquation();
  EXPECT_EQ(DefinitionText(), nullptr);
}

TEST(UserFunctionReading, EachDefinitionIsEchoedToCheck) {
  FILE* check = std::tmpfile();
  FILE* saved = check_stream;
  check_stream = check;
  Input in("g(a) = a %s%n;\nf(t) = g(t);;\n");
  int lines = 0;
  const auto f = Parse(in.file, "t", nullptr, nullptr, nullptr, &lines);
  check_stream = saved;
  EXPECT_EQ(read_all(check), "g(a) = a %s%n;;\nf(t) = g(t);;\n");
  std::fclose(check);
  EXPECT_EQ(lines, 3);
  // '%' is the remainder and s, n are user variables that nothing defines: quoted as written.
  EXPECT_STOP(f->Value(1, 0), 1, "Undefined variable: s");
  FreeEquation();
  EXPECT_STOP(f->Value(1, 0), 1, "Undefined result in point: t=1.000000 ");
  EXPECT_STOP(ParseText("f(t) = t + %s%n;;", "t"), 1, "entry:\n \t\t\tf\\(t\\) = t \\+ %s%n;\n$");
}

TEST(UserFunctionEvaluation, ValuesDerivativesAndTheirStops) {
  const auto twice = ParseText("f(t) = 2*t;;", "t");
  EXPECT_EQ(twice->Value(0.5, 0), 1.0);
  EXPECT_EQ(twice->Derivative(0.5), 2.0);
  EXPECT_EQ(ParseText("g(a) = a*a; f(t) = g(t+1);;", "t")->Value(1, 0), 4.0);
  const auto ranged = ParseText("[0<t<1] f(t) = 1;;", "t");
  EXPECT_EQ(ranged->Value(0.5, 0) + ranged->Value(0, 0) + ranged->Value(1, 0) + ranged->Value(2, 0),
            1.0);
  EXPECT_STOP(
      ParseText("f(t) = 1/(t-1);;", "t")->Value(1, 0), 1,
      "^\n\\*\\*\\* Parser error: Evaluation error for function 'f' :\n Undefined result in "
      "point: t=1.000000 $");
  EXPECT_STOP(
      ParseText("f(t) = sqrt(t);;", "t")->Derivative(0), 1,
      "^\n\\*\\*\\* Parser error: Evaluation error for function 'f' :\n Undefined derivative "
      "in point: t=0.000000 $");
  EXPECT_EQ(ParseText("f(t) = sqrt(t);;", "t")->Value(0, 0), 0.0);
  EXPECT_STOP(ParseText("f(t) = exp(1000) - exp(1000);;", "t")->Value(0, 0), 1, "Undefined result");
  EXPECT_STOP(ParseText("a = exp(1000) - exp(1000); f(t) = t;;", "t"), 1,
              "Undefined value in function definition entry:");
  EXPECT_STOP(ParseText("f(t) = 1e300*1e300;;", "t")->Value(0, 0), 1, "Undefined result");

  // Three magnet functions of (x, y, z), parsed one after the other, each see their own
  // bound values.
  const auto mx = ParseText("f(x,y,z) = x;;", "x", "y", "z");
  const auto my = ParseText("a = 2; f(x,y,z) = a*y;;", "x", "y", "z");
  const auto mz = ParseText("f(x,y,z) = x + y + z*z;;", "x", "y", "z");
  const double x = 1, y = 2, z = 3;
  EXPECT_EQ(mx->Evaluate(&x, &y, &z, nullptr, nullptr, nullptr), 1.0);
  EXPECT_EQ(my->Evaluate(&x, &y, &z, nullptr, nullptr, nullptr), 4.0);
  EXPECT_EQ(mz->Evaluate(&x, &y, &z, nullptr, nullptr, nullptr), 12.0);
  double d = 0;
  mz->Evaluate(&x, &y, &z, nullptr, "z", &d);
  EXPECT_EQ(d, 6.0);
}

// A time function with floor, ceil or rand (stepwise) has no derivative: asked for one it
// stops with "Undefined derivative" as before; time_derivative with stored steps takes the
// difference of the values at those steps, as the derivative of the solution is formed:
// (f(t1) - f(t0)) / (t1 - t0) for 2 levels, the mean of the two quotients for 3, the
// parabola's slope at the last of 3 backward.
TEST(UserFunctionEvaluation, StepwiseFunctionsLeaveTheirDerivativeToADifferenceOfValues) {
  const auto floor = ParseText("f(t) = floor(1e5*t);;", "t");
  EXPECT_STOP(floor->Derivative(1.5e-5), 1,
              "^\n\\*\\*\\* Parser error: Evaluation error for function 'f' :\n Undefined "
              "derivative in point: t=0.000015 $");
  VX_StepDifference steps;
  steps.levels = 2;
  steps.times[0] = 0.5e-5;
  steps.times[1] = 1.5e-5;
  EXPECT_NEAR(time_derivative(*floor, 1.5e-5, &steps), 1e5, 1e-6);
  steps.levels = 3;
  steps.times[2] = 3.5e-5;
  EXPECT_NEAR(time_derivative(*floor, 1.5e-5, &steps), (1e5 + 1e5) / 2, 1e-6);
  steps.levels = 1;
  EXPECT_EQ(time_derivative(*floor, 1.5e-5, &steps), 0.0);
  EXPECT_STOP(time_derivative(*floor, 1.5e-5, nullptr), 1, "Undefined derivative in point");
  steps.levels = 0;
  EXPECT_STOP(time_derivative(*floor, 1.5e-5, &steps), 1, "Undefined derivative in point");

  const auto ceil = ParseText("f(t) = 2*ceil(1e5*t) + t;;", "t");
  steps.levels = 2;
  EXPECT_NEAR(time_derivative(*ceil, 1.5e-5, &steps), 2e5 + 1, 1e-6);
  // At the last stored step, backward: the slope at t2 of the parabola through the three
  // steps, exact for t^2 at unequal steps.
  const auto square = ParseText("f(t) = t*t + floor(t);;", "t");
  VX_StepDifference last;
  last.levels = 3;
  last.backward = true;
  last.times[0] = 0.1;
  last.times[1] = 0.2;
  last.times[2] = 0.4;
  EXPECT_NEAR(time_derivative(*square, 0.4, &last), 0.8, 1e-12);
  const auto random = ParseText("f(t) = 1 + rand(0);;", "t");
  EXPECT_STOP(random->Derivative(0.0), 1, "Undefined derivative in point");

  // A slope that is infinite at a step time (a drive ending as sqrt(t1 - t)) is left to
  // the difference of values there too, where Derivative alone stops.
  const auto ending = ParseText("f(t) = sqrt(1e-7 - t);;", "t");
  EXPECT_STOP(ending->Derivative(1e-7), 1, "Undefined derivative in point");
  VX_StepDifference end;
  end.levels = 2;
  end.times[0] = 0.0;
  end.times[1] = 1e-7;
  EXPECT_NEAR(time_derivative(*ending, 1e-7, &end), -std::sqrt(1e-7) / 1e-7, 1e-6);

  // A smooth function takes its derivative without steps and the same difference of its
  // values as the solution with them, so that a flux linkage L f + b . x is differenced
  // as one: the central difference of erf over (0.5e-5, 1.5e-5, 3.5e-5), not its slope.
  const auto smooth = ParseText("f(t) = erf(1e5*t);;", "t");
  const double slope = 1e5 * 2 / std::sqrt(M_PI) * std::exp(-1.0);
  EXPECT_NEAR(time_derivative(*smooth, 1e-5, nullptr), slope, 1e-9 * slope);
  steps.levels = 3;
  const double central =
      ((std::erf(1.5) - std::erf(0.5)) / 1e-5 + (std::erf(3.5) - std::erf(1.5)) / 2e-5) / 2;
  EXPECT_NEAR(time_derivative(*smooth, 1.5e-5, &steps), central, 1e-9 * central);
  // Stepwise or not, a point without derivative stops when the derivative itself is
  // asked.
  const auto kink = ParseText("f(t) = floor(t) + sqrt(t);;", "t");
  EXPECT_STOP(kink->Derivative(0.0), 1, "Undefined derivative in point: t=0.000000 $");
}

// A negative base with a fractional exponent: the derivative stops the job instead of
// coming back as NaN; the value is the real part of the complex power, as before.
TEST(UserFunctionEvaluation, AComplexPowerHasNoDerivative) {
  const auto f = ParseText("f(t) = (t - 1)**1.5;;", "t");
  EXPECT_NEAR(f->Value(0.5, 0), 0.0, 1e-15);
  EXPECT_STOP(f->Derivative(0.5), 1, "Undefined derivative in point: t=0.500000 $");
  EXPECT_NEAR(f->Derivative(2.0), 1.5, 1e-15);
}

// Mutations of the Parts' example definitions either evaluate or stop with a parser
// message: no crash, no sanitizer report, no hang.
TEST(UserFunctionEvaluation, MutatedDefinitionsEvaluateOrStop) {
  const std::vector<std::string> seeds = {
      "a = 2*PI; f(t) = a*t;;",
      "g(a,b) = a-b; f(t) = g(t,1);;",
      "[0<t<1] f(t) = 1;;",
      "T = 2; [0 < t <= T] f(t) = sin(2*PI*50*t)**2;;",
      "h(a) = 2*a; g(a) = a+1; f(t) = g(h(t));;",
      "[0<t] g(t) = 1 + g(t-1); f(t) = g(t);;",
      "f(t) = 2**3**2 - -t!! % 3 + {1.5, -2};;",
      "f(t) = atan2(t, 1) + besj0(t) + erf(t) + igamma(1, t) + ibeta(1, 2, 0.5) + gamma(t);;",
      "f(t) = asinh(t) * acosh({t, 1}) / log10(abs(t)) + floor(t) + ceil(t) + sgn(t);;",
      "f(t) = 1/(t-1) + sqrt(-t) + exp(t*1e3) + tan(t) + cosh(t);;",
      "g(a,b,c,d,e) = a*b+c-d/e; f(t) = g(t,2,3,4,5,6,7);;",
  };
  const std::string alphabet = "t()+-*/%!,;=[]<{}.e0123456789 abgPI#";
  std::mt19937 random(2026);
  int evaluated = 0, stopped = 0;
  for (int k = 0; k < 10000; ++k) {
    std::string text = seeds[k % seeds.size()];
    const int edits = 1 + k % 3;
    for (int e = 0; e < edits; ++e) {
      const size_t at = random() % text.size();
      switch (random() % 4) {
        case 0:
          text.erase(at, 1);
          break;
        case 1:
          text.insert(at, 1, alphabet[random() % alphabet.size()]);
          break;
        case 2:
          text.insert(at, 1, text[at]);
          break;
        default:
          text[at] = alphabet[random() % alphabet.size()];
      }
      if (text.empty()) text = ";;";
    }
    try {
      const auto f = ParseText(text.c_str(), "t");
      for (double t : {-1.5, 0.0, 0.5, 2.0}) {
        try {
          f->Value(t, 0);
          f->Derivative(t);
          ++evaluated;
        } catch (const VX_JobStop& stop) {
          EXPECT_EQ(stop.code, 1) << text;
          ++stopped;
        }
      }
    } catch (const VX_JobStop& stop) {
      EXPECT_EQ(stop.code, 1) << text;
      EXPECT_NE(std::string(stop.what()).find("***"), std::string::npos) << text << stop.what();
      ++stopped;
    }
  }
  EXPECT_GT(evaluated, 1000);
  EXPECT_GT(stopped, 1000);
}
