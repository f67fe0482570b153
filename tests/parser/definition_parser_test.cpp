/*
 * Feeds definition texts to ParseText and checks what comes back: computed values, the action
 * tables of the parsed functions, range limits, or the message that stops the job. The arguments
 * after the text name the externally provided variables. The last definition in the text is the
 * function returned; earlier ones serve as constants and auxiliary functions, and two semicolons
 * end the whole text. Most tests loop over a table of cases, with SCOPED_TRACE naming the text
 * that failed. Expected messages are regular expressions, so literal parentheses, asterisks and
 * brackets in them are escaped.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "parser/VX_EquationParser.h"
#include "support/JobStop.h"

using namespace VX_EquationParser;

namespace {

// An action table written out: "push t, pushc 1, pushc 2, calln g".
std::string actions(const AT_TYPE& table) {
  // Walks the actions in the order they run and joins them with commas, so a test can compare a
  // whole table as one string.
  std::string text;
  for (const AT_ENTRY& a : table.actions) {
    if (!text.empty()) text += ", ";
    text += operation_table[a.index].name;
    if (a.index == op_push) text += std::string(" ") + a.variable->name;
    // Tested by pointer and not by row, so call, calln and pushd all show their function, as in
    // "pushd g".
    if (a.function) text += std::string(" ") + a.function->name;
    if (a.index == op_pushc) {
      char value[40];
      if (a.constant.type == integer_type) {
        std::snprintf(value, sizeof value, " %d", a.constant.integer);
      } else {
        // %g drops trailing zeros: a real 2.0 is written "2", exactly like the integer 2, so this
        // text does not tell the two types apart.
        std::snprintf(value, sizeof value, " %g", a.constant.re);
      }
      text += value;
    }
  }
  return text;
}

// Evaluates without a derivative: the last two arguments, its variable name and its result, are
// null. The pointers refer to the parameters of this helper, which live long enough for the call.
double at(const UD& f, double x, double y = 0, double z = 0) {
  return f.Evaluate(&x, &y, &z, nullptr, nullptr, nullptr);
}

}  // namespace

// Integer constants combine as integers while the result fits in 32 bits and give the
// real number beyond, never a wrapped one; a quotient of integers truncates.
TEST(DefinitionParser, IntegerResultsBeyondThirtyTwoBitsAreRealNumbers) {
  // Both 4**16 and 65536*65536 are 2 to the power 32, which would wrap to 0 in 32 bits. 1/3
  // truncates to 0, while one real operand, as in 1/3.0, makes the quotient real.
  const struct {
    const char* text;
    double value;
  } cases[] = {
      {"f(t) = 10**37 + t;;", 1e37},     {"f(t) = 4**16 + t;;", 4294967296.0},
      {"f(t) = 65536*65536 + t;;", 4294967296.0}, {"f(t) = 1/3 + t;;", 0.0},
      {"f(t) = 1/3.0 + t;;", 1.0 / 3.0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // At t = 0 the sum is the constant alone. The tolerance grows with the value, since
    // neighbouring doubles near 1e37 are about 1e21 apart and a fixed 1e-15 would demand bit
    // equality.
    EXPECT_NEAR(ParseText(c.text, "t")->Value(0.0, 0), c.value, 1e-15 * (1.0 + c.value));
  }
}

// Precedence, associativity, redefinition, nesting and forward references, each seen through a
// computed value.
TEST(DefinitionParser, GrammarAndEvaluation) {
  struct Case {
    const char* text;
    double t;
    double value;
  };
  // Some cases traced: 2**3**2 groups from the right, 2**9 = 512. -2**2 negates the power, giving
  // -4. 3!! is 6! = 720. At t = 2, 2*(t+1)%3 is 6%3 = 0, and 0 - +-2 = 2. k(3) calls h and g
  // before their definitions, 9 - 3 = 6. The ranged g recurses from 2.5 through 1.5 and 0.5 to
  // -0.5, where it is 0, so three ones add up to 3.
  const Case cases[] = {
      {"a = 2*PI; f(t) = a*t;;", 1.0, 2 * M_PI},
      {"f(t) = t + 1 - 2;;", 5.0, 4.0},
      {"f(t) = 2**3**2 + t;;", 0.0, 512.0},
      {"f(t) = -2**2;;", 0.0, -4.0},
      {"f(t) = t*-3;;", 2.0, -6.0},
      {"f(t) = 2**-1;;", 0.0, 0.5},
      {"f(t) = 3!!;;", 0.0, 720.0},
      {"f(t) = 2*(t+1)%3 - +-t;;", 2.0, 2.0},
      {"a = 1; a = 2; g(t) = t; g(t) = 2*t; f(t) = a*g(t);;", 3.0, 12.0},
      {"h(a) = 2*a; g(a) = a+1; f(t) = g(h(t));;", 1.0, 3.0},
      {"g(a,b) = a-b; f(t) = g(g(t,1),2);;", 5.0, 2.0},
      {"k(t) = g(h(t), t); h(a) = a*a; g(a, b) = a - b; f(t) = k(t);;", 3.0, 6.0},
      {"[0<t] g(t) = 1 + g(t-1); f(t) = g(t);;", 2.5, 3.0},
      {"g(a,b,c,d,e) = a+b+c+d+e; f(t) = g(t,t,t,t,t);;", 2.0, 10.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto f = ParseText(c.text, "t");
    EXPECT_NEAR(f->Value(c.t, 0), c.value, 1e-12);
  }
  // The variables of the returned function are bound by name, whatever their order.
  const auto f = ParseText("f(z,y,x) = x - 2*z;;", "x", "y", "z");
  // Bound by name this is 1 - 2*3 = -5; bound by position it would be 3 - 2*1 = 1.
  EXPECT_EQ(at(*f, 1, 2, 3), -5.0);
  // A name defined twice keeps one entry, with the second definition.
  const auto twice = ParseText("a = 1; a = 2; g(t) = t; g(t) = 2*t; f(t) = a*g(t);;", "t");
  // The value 12 at t = 3 shows that the second definitions are used, 2 * (2*3), but only counting
  // the entries shows that the first ones were replaced and not kept beside them.
  int as = 0, gs = 0;
  for (const auto& v : twice->Set().variables) as += std::string(v->name) == "a";
  for (const auto& g : twice->Set().functions) gs += std::string(g->name) == "g";
  EXPECT_EQ(as, 1);
  EXPECT_EQ(gs, 1);
  EXPECT_EQ(twice->Value(3, 0), 12.0);
}

// Action tables are postfix: operands come first, then the operator or call that consumes them.
TEST(DefinitionParser, ActionTablesAndCompositions) {
  const auto f = ParseText("g(a,b) = a-b; f(t) = g(t,1);;", "t");
  // calln takes the number of arguments from the constant pushed just before it, here 2.
  EXPECT_EQ(actions(*f->Function().at), "push t, pushc 1, pushc 2, calln g");
  // The auxiliary function's parameters are argument slots of its own entry.
  const UDFT_ENTRY* g = f->Function().at->actions[3].function;
  // Reading a parameter takes two actions: pushc gives its zero-based number and pushd fetches
  // that argument of g.
  EXPECT_EQ(actions(*g->at), "pushc 0, pushd g, pushc 1, pushd g, minus");
  EXPECT_EQ(g->variableCount, 2);

  struct Case {
    const char* text;
    const char* actions;
  };
  // A call with one argument uses call and pushes no count. Unary minus binds tighter than * but
  // looser than **, and ! binds tightest, so in -t**2! the order is factorial, power, uminus.
  // Names without a definition, such as a and b, still compile to a push.
  const Case cases[] = {
      {"g(a) = a; f(t) = g(t);;", "push t, call g"},
      {"f(t) = -a*b + t;;", "push a, uminus, push b, mult, push t, plus"},
      {"f(t) = a*-b;;", "push a, push b, uminus, mult"},
      {"f(t) = t + 1 - 2;;", "push t, pushc 1, plus, pushc 2, minus"},
      {"f(t) = -t**2!;;", "push t, pushc 2, factorial, power, uminus"},
      {"f(t) = 2.5 / t % 2;;", "pushc 2.5, push t, div, pushc 2, mod"},
      {"f(t) = atan2(t, 1);;", "push t, pushc 1, atan2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(actions(*ParseText(c.text, "t")->Function().at), c.actions);
  }

  // A call whose argument starts with an externally provided variable followed by
  // more is a composition; the entry made by that call remembers it.
  struct Composition {
    const char* argument;
    // Expected value of the composition field, which is 1 for a plain call and 0 once a
    // composition was seen.
    int plain;
  };
  for (const Composition& c :
       {Composition{"t", 1}, Composition{"2*t", 1}, Composition{"t*2", 0}, Composition{"t+1", 0}}) {
    // g is defined last, so Function() gives its entry, and after h, so that the call creates this
    // entry before the definition fills it. 2*t counts as plain because it starts with a constant.
    const std::string text = std::string("h(t) = g(") + c.argument + "); g(a) = a;;";
    EXPECT_EQ(ParseText(text.c_str(), "t")->Function().composition, c.plain) << text;
  }
}

// Warnings stop the job just as errors do: redefining sin is reported as a warning, yet parsing
// ends there.
TEST(DefinitionParser, ErrorsAndWarningsStopTheJob) {
  struct Case {
    const char* text;
    // One letter for each external variable, at most three: "xyz" becomes the names x, y and z.
    const char* names;
    const char* message;
  };
  // A hundred definitions of a and then f make 101 entries, one of the cases that must be refused.
  std::string tooMany;
  for (int k = 0; k < 100; ++k) tooMany += "a=1;";
  tooMany += "f(t)=t;;";
  // The entry has 8 + 190 + 3 = 201 characters with its semicolon, above the limit of 198; blanks
  // count too.
  const std::string tooLong = "f(t) = t" + std::string(190, ' ') + "+1;;";
  const Case cases[] = {
      {"sin(t) = t;;", "t",
       "^\nParser warning : User defined function 'sin' shadowed by built-in function of the "
       "same name.\n$"},
      {"f(a,b,c,d,e,g) = a;;", "t", "contains too many variables:"},
      {"a = ;;", "t",
       "Constant expression expected in this function definition entry:\n \t\t\ta = ;"},
      {"f(t) = rand();;", "t", "^\n\\*\\*\\* Parser error: Invalid function definition entry:\n"},
      {"f(t) = x;;", "xyz",
       "The 'extern' variable 'x' does not appear in the function's variables list.\n   However, "
       "the computation will be performed with the externally provided 'x's."},
      {"x = 1; f(x) = x;;", "xyz", "The 'extern' variable 'x'"},
      {"f(t) = (t+1;;", "t", "Parser error: '\\)' expected in function definition entry:"},
      {"f(t) = sin(t;;", "t", "^\n\\*\\*\\* '\\)' expected in function definition entry:"},
      {"g(a) = a; f(t) = g(t, 1);;", "t", "' was defined with a different number of variables.\n"},
      {"f(t) = g(t, 1); g(a) = a;;", "t", "The function 'g' was defined with a different number"},
      {tooMany.c_str(), "t", "Allocation problem for the function definition entry: "},
      {"[0<t<1] g(t)=t; f(t) = g(t*2);;", "t",
       "' was previously defined with ranges, \nand it should not be called in composition"},
      {"f(t) = g(t*2); [0<t<1] g(t)=t;;", "t",
       "' was previously called in composition with other function\\(s\\).\n\tTherefore, setting "
       "ranges now might lead to wrong results !"},
      {"f(t) = t t;;", "t", "';' expected in function definition entry:"},
      {"f(t) = ;;", "t", "Function definition expected after '=':"},
      {"a = 1;;", "t", "Function definition expected as the last entry:\n \t\t\ta = 1;"},
      {"a = 1; f(t) = t;", "t", "Function definition expected as the last entry:"},
      {tooLong.c_str(), "t", "Definition entry longer than 198 characters:"},
      {"a = 1/0; f(t) = t;;", "t", "Undefined value in function definition entry:"},
      {"1 = 2;;", "t", "Incorrect function definition entry:"},
      {"f(t) = t; ;;", "t", "Incorrect function definition entry:"},
      {";;", "t", "Error from the parser: \n \t\t\tEmpty function definition found."},
      {"f(t) = t;; g(t)", "t", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const std::string n(c.names);
    const char* names[3] = {};
    // Owns the characters that names points to, so it has to outlive the ParseText call below.
    // Unused names stay null.
    std::string one[3];
    for (size_t k = 0; k < n.size(); ++k) {
      one[k] = n.substr(k, 1);
      names[k] = one[k].c_str();
    }
    // An empty message marks a text that must parse: whatever follows the double semicolon is
    // ignored, so f(2) is 2.
    if (*c.message) {
      EXPECT_STOP(ParseText(c.text, names[0], names[1], names[2]), 1, c.message);
    } else {
      EXPECT_EQ(ParseText(c.text, names[0], names[1], names[2])->Value(2, 0), 2.0);
    }
  }
  // With t alone, x is a user variable that nothing binds: each evaluation is undefined.
  const auto f = ParseText("f(t) = x;;", "t");
  EXPECT_STOP(f->Value(1, 0), 1, "Undefined result in point: t=1.000000 ");
}

TEST(DefinitionParser, RangesLimitTheFunction) {
  struct Case {
    const char* text;
    double t;
    double value;
  };
  // < leaves the bound out and <= takes it in; a missing side is unlimited. Outside the range the
  // value is exactly 0. Bounds may be signed numbers or constants defined earlier, such as -T.
  const Case cases[] = {
      {"[0<t<1] f(t) = 1;;", 0.5, 1},
      {"[0<t<1] f(t) = 1;;", 0, 0},
      {"[0<t<1] f(t) = 1;;", 1, 0},
      {"[0<t<1] f(t) = 1;;", 2, 0},
      {"[0<=t<=1] f(t) = 1;;", 0, 1},
      {"[0<=t<=1] f(t) = 1;;", 1, 1},
      {"[0<=t<=1] f(t) = 1;;", 1.5, 0},
      {"[t<1] f(t) = 1;;", -5, 1},
      {"[t<1] f(t) = 1;;", 1, 0},
      {"[0<t] f(t) = 1;;", 1e9, 1},
      {"[0<t] f(t) = 1;;", 0, 0},
      {"[1<=t<=1] f(t) = 1;;", 1, 1},
      {"[1<=t<=1] f(t) = 1;;", 1.0000001, 0},
      {"[-1<t<+1] f(t) = 1;;", -0.5, 1},
      {"[-1<t<+1] f(t) = 1;;", -1, 0},
      {"T = 2; [0 < t < T] f(t) = t;;", 1.9, 1.9},
      {"T = 2; [0 < t < T] f(t) = t;;", 2, 0},
      {"T = 2; [-T < t <= -1] f(t) = t;;", -1, -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(ParseText(c.text, "t")->Value(c.t, 0), c.value) << c.t;
  }
  // Both ranges must hold: y = 3 gives 0 although x = 0.5 is inside, and y = 1 gives 0.5.
  const auto f = ParseText("[-1<x<1] [0<y<2] f(x,y,z) = x*y;;", "x", "y", "z");
  EXPECT_EQ(at(*f, 0.5, 3), 0.0);
  EXPECT_EQ(at(*f, 0.5, 1), 0.5);
  // Starts at 7 so that the check fails if Evaluate leaves the result unwritten; outside the range
  // the derivative must be set to 0.
  double derivative = 7;
  double x = 0.5, y = 3;
  f->Evaluate(&x, &y, nullptr, nullptr, "x", &derivative);
  EXPECT_EQ(derivative, 0.0);
  // With y missing as well the job stops, unlike the call above that leaves out only z.
  EXPECT_STOP(f->Evaluate(&x, nullptr, nullptr, nullptr, nullptr, nullptr), 1,
              "Wrong function variables in the definition: \n\t\t  \n        One or several "
              "from:x expected. \n$");
}

TEST(DefinitionParser, MalformedRangesStopTheJob) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Limits must not be reversed, a variable may have one range only, and constants used as limits
  // must be defined first. Ranges of an auxiliary function must match its parameter list by name
  // and order. Where a message quotes the definition, (.|\n)* skips text that may span lines.
  const Case cases[] = {
      {"[1<t<0] f(t)=t;;", " \n Reversed min-max limits: min > max encountered.\n$"},
      {"[0<t<1][0<t<2] f(t)=t;;",
       "for variablet in range definition at:\n\t\t\\[0<t<1][[]0<t<2] f\\(t\\)=t; \n Range "
       "defined several times."},
      {"[t] f(t)=t;;",
       "^\n At position: [0-9]+ \n\\*\\*\\* Parser error: Unrecognized syntax in range definition "
       "at:(.|\n)*\nPlease reformulate.\n$"},
      {"[0<q<1] f(t)=t;;",
       "^\n At position: [0-9]+ \n\\*\\*\\* Parser error: Unrecognized syntax in range definition "
       "at:\n\t\t\t(.|\n)*\nx,y,z, or t expected as range variable.\n$"},
      {"[0<t<] f(t)=t;;", "upper limit is wrong."},
      {"[0<t<1 f(t)=t;;", "']' expected in function definition entry:"},
      {"[0 < t < T] f(t) = t; T = 2;;",
       "Range variable \\('T'\\) should be defined BEFORE the range declaration."},
      {"[0<t<s] f(s)=s;;",
       "Variable 's': function's variables not allowed in the range definition."},
      {"[0<t<1] g(a) = a; f(t) = g(t);;",
       "Range list differs from function's variables list \n\t\t \\(check the items' ORDER as "
       "well\\)."},
      {"[0<t<1] g(t, a) = a; f(t) = g(t, 1);;",
       "Range list differs from function's variables list.\n$"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STOP(ParseText(c.text, "t"), 1, c.message);
  }
}

TEST(DefinitionParser, EndlessRecursionStopsAtItsFirstEvaluation) {
  // Parsing succeeds, because the recursion shows only when the function runs. No range ends it,
  // unlike the g(t-1) case above.
  const auto f = ParseText("g(a) = g(a); f(t) = g(t);;", "t");
  EXPECT_STOP(f->Value(1, 0), 1, "Too many nested function calls \\(recursive definition\\?\\)");
  // The machine is usable again afterwards.
  EXPECT_EQ(ParseText("f(t) = 2*t;;", "t")->Value(3, 0), 6.0);
}
