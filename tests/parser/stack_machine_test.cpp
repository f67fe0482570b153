/*
 * Runs hand-written action tables on the stack machine, without the parser. Machine::Table turns a
 * postfix string into actions, and Machine::Run clears the evaluation flags and the value stack,
 * sets t, runs the table and pops its result. The tests then compare that value and the global
 * evaluation_flags, which describe the latest run only. Function entries point to their tables, so
 * a table must outlive each run that calls it.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstring>
#include <random>
#include <sstream>
#include <string>

#include "parser/VX_ParserMessages.h"
#include "parser/VX_ParserValue.h"
#include "support/JobStop.h"

using namespace VX_EquationParser;

namespace {

// Action tables written in postfix: integers ("7"), reals ("2.0"), complex constants
// ("{0.5,0}"), the variable "t", the operators neg + - * / % ** !, and "aN", "call",
// "calln" (argument N of the function under test, a call of it).
struct Machine {
  // The tables hold its address, and Run changes its value between runs without building the table
  // again.
  UDVT_ENTRY t = {};
  // Copied into the actions while Table builds them, so it must be set before a postfix text with
  // call, calln or aN is translated.
  UDFT_ENTRY* function = nullptr;

  Machine() {
    std::strcpy(t.name, "t");
    set_complex(&t.value, 0.0, 0.0);
  }

  AT_TYPE Table(const std::string& postfix) {
    AT_TYPE table;
    std::istringstream words(postfix);
    std::string w;
    while (words >> w) {
      AT_ENTRY a = {};
      // The order matters: the position in this list is added to op_uminus, so the words must
      // follow the machine's operator rows. "neg" gives op_uminus itself and "+" the row after it.
      static const char* const ops[] = {"neg", "+", "-", "*", "/", "%", "**", "!"};
      bool found = false;
      for (int k = 0; k < 8; ++k) {
        if (w == ops[k]) {
          a.index = op_uminus + k;
          found = true;
        }
      }
      // An operator needs nothing but its index, so the empty branch only skips the operand cases.
      if (found) {
      } else if (w == "call" || w == "calln") {
        a.index = w == "call" ? op_call : op_calln;
        a.function = function;
      } else if (w == "t") {
        a.index = op_push;
        a.variable = &t;
      } else if (w[0] == 'a' && w.size() == 2) {
        // One word becomes two actions: the constant N is appended here, and the pushd that
        // consumes it by the common push_back below. N is a single digit.
        AT_ENTRY index = {};
        index.index = op_pushc;
        set_integer(&index.constant, w[1] - '0');
        table.actions.push_back(index);
        a.index = op_pushd;
        a.function = function;
      } else if (w[0] == '{') {
        // Braces are tested before the decimal point, because {0.5,0} contains a point too. Words
        // are split at blanks, so the constant must be written without any.
        double re = 0.0, im = 0.0;
        std::sscanf(w.c_str(), "{%lf,%lf}", &re, &im);
        a.index = op_pushc;
        set_complex(&a.constant, re, im);
      } else if (w.find_first_of(".e") != std::string::npos) {
        // A point or an e makes the constant complex with imaginary part 0, even when its value is
        // whole, as in 2.0.
        a.index = op_pushc;
        set_complex(&a.constant, std::stod(w), 0.0);
      } else {
        a.index = op_pushc;
        // A leading minus belongs to the number, so -2147483648 is one constant, whereas a lone -
        // is the operator.
        set_integer(&a.constant, static_cast<int32_t>(std::stoll(w)));
      }
      table.actions.push_back(a);
    }
    return table;
  }

  // Runs a table as a top-level evaluation and returns its one result.
  VALUE Run(const AT_TYPE& table, double at = 0.0, const char* derivativeName = nullptr) {
    set_complex(&t.value, at, 0.0);
    // A run stopped by a fault can leave values and flags behind; clearing both first makes the
    // runs independent.
    clear_evaluation_flags();
    reset_value_stack();
    run_actions(table, derivativeName);
    VALUE r;
    pop_value(&r);
    // A value left over would mean that the table pushed more than it consumed.
    EXPECT_EQ(value_stack_count(), 0);
    return r;
  }
  VALUE Run(const std::string& postfix, double at = 0.0, const char* derivativeName = nullptr) {
    return Run(Table(postfix), at, derivativeName);
  }
};

// Builds a call to an explicit entry, whatever Machine::function is. For op_calln the argument
// count has to be pushed before it.
AT_ENTRY call_action(int row, UDFT_ENTRY* f) {
  AT_ENTRY a = {};
  a.index = row;
  a.function = f;
  return a;
}

AT_ENTRY count_action(int n) {
  AT_ENTRY a = {};
  a.index = op_pushc;
  set_integer(&a.constant, n);
  return a;
}

}  // namespace

TEST(StackMachine, OperatorsFollowIntegerAndComplexRules) {
  struct Case {
    const char* postfix;
    int type;
    double re, im;
    int undefined;
  };
  // The square root of -8 lies on the imaginary axis: modulus sqrt(8), angle pi/2. The real part
  // is then a tiny rounding remainder and not exactly 0.
  const double root8 = std::sqrt(8.0);
  // Integer division truncates toward zero, -7/2 = -3. % gives a complex result with the sign of
  // the dividend and drops fractions first, so 7.9 % 2 is 1; 1e10, beyond 32 bits, makes it
  // undefined. 46340 squared is 2147395600 and still fits, 46341 squared does not. (1+2i)/(3+4i)
  // is (11+2i)/25. Undefined results carry a set value too, which is compared like the others.
  const Case cases[] = {
      {"7 2 /", integer_type, 3, 0, 0},
      {"7 2.0 /", complex_type, 3.5, 0, 0},
      {"7 neg 2 /", integer_type, -3, 0, 0},
      {"7 2 neg %", complex_type, 1, 0, 0},
      {"7 neg 2 %", complex_type, -1, 0, 0},
      {"1 0 /", integer_type, 0, 0, 1},
      {"1.0 {0,0} /", complex_type, 0, 0, 1},
      {"{1,2} {3,4} /", complex_type, 11.0 / 25, 2.0 / 25, 0},
      {"{1,2} {3,4} *", complex_type, -5, 10, 0},
      {"2 10 **", integer_type, 1024, 0, 0},
      {"2 1 neg **", complex_type, 0.5, 0, 0},
      {"0 0 **", integer_type, 1, 0, 0},
      {"0 1 neg **", complex_type, 0, 0, 1},
      {"0 {0,1} **", complex_type, 1, 0, 1},
      {"0 {-1,0} **", complex_type, 0, 0, 1},
      {"8 neg {0.5,0} **", complex_type, root8 * std::cos(M_PI / 2), root8, 0},
      {"{-2,0} 3 **", complex_type, -8, 0, 0},
      {"{0,1} 2 **", complex_type, -1, std::sin(M_PI), 0},
      {"{0,0} 1 neg **", complex_type, 0, 0, 1},
      {"4.0 {0.5,0} **", complex_type, 2, 0, 0},
      // Integer results that do not fit in 32 bits are real numbers, never wrapped; those
      // that fit stay integers, integer division truncating as before.
      {"2147483647 1 +", complex_type, 2147483648.0, 0, 0},
      {"-2147483648 1 -", complex_type, -2147483649.0, 0, 0},
      {"2147483647 2 *", complex_type, 4294967294.0, 0, 0},
      {"46340 46340 *", integer_type, 2147395600, 0, 0},
      {"46341 46341 *", complex_type, 2147488281.0, 0, 0},
      {"-2147483648 neg", complex_type, 2147483648.0, 0, 0},
      {"-2147483648 1 neg /", complex_type, 2147483648.0, 0, 0},
      {"1 3 /", integer_type, 0, 0, 0},
      {"-2147483648 1 neg %", complex_type, 0, 0, 0},
      {"2 -2147483648 **", complex_type, 0, 0, 0},
      {"3 -2147483648 **", complex_type, 0, 0, 0},
      {"3 31 **", complex_type, 617673396283947.0, 0, 0},
      {"3 20 **", complex_type, 3486784401.0, 0, 0},
      {"10 37 **", complex_type, 1e37, 0, 0},
      {"4 16 **", complex_type, 4294967296.0, 0, 0},
      {"4 16 neg **", complex_type, 1.0 / 4294967296.0, 0, 0},
      {"2 31 **", complex_type, 2147483648.0, 0, 0},
      {"2 neg 31 **", integer_type, INT_MIN, 0, 0},
      {"1 neg 2147483647 **", integer_type, -1, 0, 0},
      {"1e10 3 %", complex_type, 0, 0, 1},
      {"7.9 2 %", complex_type, 1, 0, 0},
      {"3 ! !", complex_type, 720, 0, 0},
      {"1 neg !", complex_type, 1, 0, 0},
      {"1e300 !", complex_type, 1, 0, 1},
  };
  Machine m;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.postfix);
    const VALUE r = m.Run(c.postfix);
    EXPECT_EQ(r.type, c.type);
    EXPECT_EQ(evaluation_flags.undefined, c.undefined);
    if (c.type == integer_type) {
      EXPECT_EQ(r.integer, static_cast<int32_t>(c.re));
    } else {
      // The added 1 keeps the tolerance at 1e-12 where 0 is expected, and the factor widens it for
      // large values such as 1e37.
      EXPECT_NEAR(r.re, c.re, 1e-12 * (1 + std::fabs(c.re)));
      EXPECT_NEAR(r.im, c.im, 1e-12 * (1 + std::fabs(c.im)));
    }
  }
}

// Compares the derivative carried along with each value against a difference quotient computed
// from values alone.
TEST(StackMachine, ForwardDerivativesMatchCentralDifferences) {
  // Constant and varying bases and exponents; points stay in (0.5, 3), away from poles.
  const char* const expressions[] = {
      "t t *",        "t 3 + t *",       "t 2.5 /",       "3 t /",
      "t t 1 + /",    "t 3 **",          "t 2.5 **",      "2 t **",
      "2.0 t neg **", "t neg t *",       "t 0.5 ** 3 *",  "t t * t - 7 +",
      "1 t 2 ** /",   "t 3 ** t 2 ** /", "4 t / 2 t * -", "{2,0} t **"};
  Machine m;
  // The fixed seed gives the same points on each run, so a failure can be repeated.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> point(0.5, 3.0);
  for (const char* e : expressions) {
    SCOPED_TRACE(e);
    const AT_TYPE table = m.Table(e);
    for (int k = 0; k < 20; ++k) {
      const double x = point(random);
      // The step scales with x. It is small enough for the quadratic error of the central
      // difference and large enough that rounding, about 1e-16 / 1e-5, stays far below the
      // tolerance.
      const double h = 1e-5 * x;
      const VALUE r = m.Run(table, x, "t");
      // Must come before the two runs below, because each run clears the flags.
      EXPECT_EQ(evaluation_flags.noDerivative + evaluation_flags.derivativeUndefined, 0);
      const double central =
          (real_part(m.Run(table, x + h)) - real_part(m.Run(table, x - h))) / (2 * h);
      // The absolute term is needed near a zero of the derivative: t*t - t + 7 has the slope 2t -
      // 1, which vanishes at 0.5.
      EXPECT_NEAR(r.derivative, central, 1e-6 * std::fabs(central) + 1e-9);
    }
  }
}

TEST(StackMachine, DerivativeFlagsOfSpecialPoints) {
  Machine m;
  VALUE r = m.Run("t t *", 3.0, "t");
  EXPECT_DOUBLE_EQ(real_part(r), 9.0);
  EXPECT_DOUBLE_EQ(r.derivative, 6.0);

  // 0/0 leaves both the value and its derivative undefined, and each has its own flag.
  m.Run("t t /", 0.0, "t");
  EXPECT_EQ(evaluation_flags.undefined, 1);
  EXPECT_EQ(evaluation_flags.derivativeUndefined, 1);

  // Base and exponent varying: t^t (ln t + 1).
  r = m.Run("t t **", 2.0, "t");
  EXPECT_DOUBLE_EQ(real_part(r), 4.0);
  EXPECT_EQ(evaluation_flags.noDerivative + evaluation_flags.derivativeUndefined, 0);
  EXPECT_DOUBLE_EQ(r.derivative, 4.0 * (std::log(2.0) + 1.0));

  // % has no derivative here: the value is still right, the derivative is set to 0 and the flag
  // tells the caller not to use it.
  r = m.Run("t 2 %", 3.0, "t");
  EXPECT_DOUBLE_EQ(real_part(r), 1.0);
  EXPECT_EQ(evaluation_flags.noDerivative, 1);
  EXPECT_EQ(r.derivative, 0.0);
  m.Run("7 t %", 3.0, "t");
  EXPECT_EQ(evaluation_flags.noDerivative, 1);

  // (2t)! at t = 2 is 4! = 24. The derivative stays that of the argument, 2, and noDerivative
  // marks it as not belonging to the factorial.
  r = m.Run("t 2 * !", 2.0, "t");
  EXPECT_DOUBLE_EQ(real_part(r), 24.0);
  EXPECT_EQ(evaluation_flags.noDerivative, 1);
  EXPECT_DOUBLE_EQ(r.derivative, 2.0);

  // Without a derivative variable no flag of the derivative is raised.
  m.Run("t t **", 2.0);
  m.Run("t 0.5 **", 0.0);
  EXPECT_EQ(evaluation_flags.noDerivative + evaluation_flags.derivativeUndefined, 0);
  // The slope 0.5 / sqrt(t) is infinite at 0, although the value itself is defined.
  m.Run("t 0.5 **", 0.0, "t");
  EXPECT_EQ(evaluation_flags.derivativeUndefined, 1);
  // Differentiating 0**t by its exponent involves the logarithm of 0.
  m.Run("0.0 t **", 1.0, "t");
  EXPECT_EQ(evaluation_flags.derivativeUndefined, 1);
}

TEST(StackMachine, CallsBindArgumentsAndRestoreThemAfterNestedCalls) {
  Machine m;
  // g(a) = g(a - 1) + a, defined for 0 < a: g(3) = 6 only when each return restores
  // the caller's argument.
  UDFT_ENTRY g = {};
  std::strcpy(g.name, "g");
  g.ranges = std::make_unique<RANGE_DEFS>();
  g.ranges->count = 1;
  // Defined for values above 0 with no upper limit, which is what ends the recursion: g(0) is 0
  // without running the table.
  g.ranges->range[0] = {"t", 0.0, 0.0, 1, 0, 0, 0};
  m.function = &g;
  AT_TYPE gTable = m.Table("a0 1 - call a0 +");
  g.at = &gTable;
  // g(3) = g(2) + 3, g(2) = g(1) + 2, g(1) = g(0) + 1, and g(0) = 0, together 6. The last a0 of
  // each level is read after the inner call has returned.
  EXPECT_DOUBLE_EQ(real_part(m.Run("3 call")), 6.0);

  // h(a, b) = h(a - 1, b + 1) + b for the same range: h(3, 0) = 3.
  AT_TYPE hTable = m.Table("a0 1 - a1 1 + 2 calln a1 +");
  // The entry keeps its single range, which limits the first argument only. h(3,0) = h(2,1) + 0,
  // h(2,1) = h(1,2) + 1, h(1,2) = h(0,3) + 2, and h(0,3) = 0, together 3.
  g.at = &hTable;
  EXPECT_DOUBLE_EQ(real_part(m.Run("3 0 2 calln")), 3.0);
  // The outermost return also restores what was there before: the entry's initial 0, not the
  // argument 3.
  EXPECT_EQ(g.args[0].integer, 0);

  // Five parameters; a call with seven arguments drops the last two.
  UDFT_ENTRY f = {};
  std::strcpy(f.name, "f");
  m.function = &f;
  // Each argument becomes one decimal digit, so 12345 proves the order of binding as well as the
  // loss of 6 and 7.
  AT_TYPE fTable = m.Table("a0 10000 * a1 1000 * + a2 100 * + a3 10 * + a4 +");
  f.at = &fTable;
  AT_TYPE seven = m.Table("1 2 3 4 5 6 7");
  seven.actions.push_back(count_action(7));
  seven.actions.push_back(call_action(op_calln, &f));
  EXPECT_EQ(m.Run(seven).integer, 12345);

  // Outside its one range a function is complex 0 and does not run.
  UDFT_ENTRY r = {};
  std::strcpy(r.name, "r");
  r.ranges = std::make_unique<RANGE_DEFS>();
  r.ranges->count = 1;
  // The range is 0 <= t < 1, so 1 is outside as an integer and as a real, and 0 is inside.
  r.ranges->range[0] = {"t", 0.0, 1.0, 1, 1, 1, 0};
  // Dividing by zero raises the undefined flag, which thereby shows whether the function's table
  // ran at all.
  AT_TYPE undefinedIfRun = m.Table("1 0 /");
  r.at = &undefinedIfRun;
  for (const char* argument : {"1", "1.0", "2", "0.5 neg"}) {
    AT_TYPE call = m.Table(argument);
    call.actions.push_back(call_action(op_call, &r));
    const VALUE v = m.Run(call);
    EXPECT_EQ(v.type, complex_type) << argument;
    EXPECT_EQ(v.re, 0.0);
    EXPECT_EQ(evaluation_flags.undefined, 0) << argument;
  }
  AT_TYPE inside = m.Table("0");
  inside.actions.push_back(call_action(op_call, &r));
  m.Run(inside);
  EXPECT_EQ(evaluation_flags.undefined, 1);
}

TEST(StackMachine, FaultsStopTheJobWithTheirMessages) {
  Machine m;
  // Text that error messages quote. The % signs must come out literally, and while it is set an
  // undefined variable stops the job.
  quoted_definition_text = "f(t) = %s%n;";
  UDFT_ENTRY none = {};
  std::strcpy(none.name, "none");
  AT_TYPE callNone = m.Table("1");
  callNone.actions.push_back(call_action(op_call, &none));
  EXPECT_STOP(m.Run(callNone), 1, "Undefined function: none");
  try {
    m.Run(callNone);
  } catch (const VX_JobStop& stop) {
    // A plain search and not a pattern, since the quoted text contains parentheses.
    EXPECT_NE(std::string(stop.what()).find("\n\t\t\tf(t) = %s%n;\n"), std::string::npos);
  }

  std::string many;
  // The stack holds 100 values, so the 101st push stops the job. The next table fills it to
  // exactly 100, and 99 additions reduce these to the single value 100.
  for (int k = 0; k < 101; ++k) many += "1 ";
  EXPECT_STOP(m.Run(many), 1, "Stack overflow !");
  std::string hundred;
  for (int k = 0; k < 100; ++k) hundred += "1 ";
  for (int k = 0; k < 99; ++k) hundred += "+ ";
  EXPECT_EQ(m.Run(hundred).integer, 100);
  EXPECT_STOP(m.Run("+"), 1, "Stack underflow \\(function call with missing parameters \\?\\)");

  UDVT_ENTRY x = {};
  std::strcpy(x.name, "x");
  x.undefined = 1;
  AT_TYPE pushX;
  AT_ENTRY push = {};
  push.index = op_push;
  push.variable = &x;
  pushX.actions.push_back(push);
  EXPECT_STOP(m.Run(pushX), 1, "Undefined variable: x");
  quoted_definition_text = nullptr;
  // With no quoted text the same undefined variable only raises the flag, and the run goes on to
  // its end.
  m.Run(pushX);
  EXPECT_EQ(evaluation_flags.undefined, 1);

  // g(a) = g(a): the nesting limit ends it before the machine stack runs out.
  UDFT_ENTRY g = {};
  std::strcpy(g.name, "g");
  m.function = &g;
  AT_TYPE gTable = m.Table("a0");
  gTable.actions.push_back(call_action(op_call, &g));
  g.at = &gTable;
  AT_TYPE callG = m.Table("1");
  callG.actions.push_back(call_action(op_call, &g));
  EXPECT_STOP(m.Run(callG), 1, "Too many nested function calls \\(recursive definition\\?\\)");

  UDFT_ENTRY two = {};
  std::strcpy(two.name, "two");
  // This table recurses without end, so getting the range messages instead of the nesting one
  // shows that ranges are checked before the function runs.
  two.at = &gTable;
  two.ranges = std::make_unique<RANGE_DEFS>();
  two.ranges->count = 2;
  AT_TYPE callTwo = m.Table("1");
  callTwo.actions.push_back(call_action(op_call, &two));
  // Two ranges but a single argument: the second range has nothing to apply to.
  EXPECT_STOP(m.Run(callTwo), 1, "Unused range defined.");
  two.ranges->count = 3;
  // Arguments 1 and 2, then the count 2, against three ranges.
  AT_TYPE callTwoN = m.Table("1 2 2");
  callTwoN.actions.push_back(call_action(op_calln, &two));
  EXPECT_STOP(m.Run(callTwoN), 1,
              "Range defs.\\(probably too many range defs.\\) Please reformulate.");

  AT_TYPE badType = m.Table("1 1 +");
  // Gives the first constant a type that is neither integer nor complex, so the fault must be
  // caught while the table runs.
  badType.actions[0].constant.type = 7;
  EXPECT_STOP(m.Run(badType), 1, "Variable type error. Possibly fatal.");
}
