/*
 * Evaluates action tables on a stack of values. run_actions goes through a table in order; the
 * operations here pop their operands and push one result, so the value of an expression ends on
 * top of the stack. Each value carries its derivative by the variable named dn, and a null dn asks
 * for none. A call places its arguments in the function entry and runs that function's table
 * through run_actions again. The stack, the nesting count and the evaluation flags are
 * process-wide, so evaluations cannot overlap. Undefined arithmetic raises a flag and goes on,
 * while a broken stack or an undefined function stops the job.
 */
#include "parser/VX_ParserValue.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "basic/VX_Check.h"
#include "parser/VX_ParserBuiltins.h"
#include "parser/VX_ParserMessages.h"

namespace VX_EquationParser {

EvaluationFlags evaluation_flags = {0, 0, 0, 0, 0};

namespace {

VALUE value_stack[value_stack_size];
int stack_index = -1;
int call_nesting = 0;

constexpr const char* evaluation_error =
    "*** Parser error: Error in evaluating parsed function definition:";
constexpr const char* definition_error = "*** Parser error: Error in function definition:";

// The low 32 bits of a wider result, as integer arithmetic of the language wraps.
[[noreturn]] void type_error() {
  stop_with_pieces(
      {"Parser warning: Internal error : \n\t\t\t", " Variable type error. Possibly fatal. "});
}

// Real and imaginary parts of an operand of an operator.
void operand_parts(const VALUE& v, double* re, double* im) {
  if (v.type == integer_type) {
    *re = v.integer;
    *im = 0.0;
  } else if (v.type == complex_type) {
    *re = v.re;
    *im = v.im;
  } else {
    type_error();
  }
}

void check_type(const VALUE& v) {
  if (v.type != integer_type && v.type != complex_type) type_error();
}

VALUE integer_result(int32_t i) {
  VALUE r;
  set_integer(&r, i);
  return r;
}

VALUE complex_result(double re, double im) {
  VALUE r;
  set_complex(&r, re, im);
  return r;
}

// The exact result of an integer operation: an integer when it fits in 32 bits, else
// the real number, so that an integer expression never wraps.
VALUE exact_integer_result(int64_t x) {
  // 2147483647 + 1 gives the real number 2147483648; the sum is exact because the callers widen to
  // 64 bits first.
  if (x >= INT32_MIN && x <= INT32_MAX) return integer_result(static_cast<int32_t>(x));
  return complex_result(static_cast<double>(x), 0.0);
}

void push_result(VALUE r, double derivative) {
  r.derivative = derivative;
  push_value(r);
}

void op_push_variable(const AT_ENTRY& action, const char* dn) {
  UDVT_ENTRY* variable = action.variable;
  // Differentiation starts here: the variable named dn gets derivative 1, another one 0, and the
  // operations carry it on by their own rules.
  if (dn) variable->value.derivative = std::strcmp(variable->name, dn) == 0 ? 1.0 : 0.0;
  if (variable->undefined) {
    // While a definition text is quoted, an undefined variable stops the job; without one it only
    // raises the flag and the stored value is used.
    if (quoted_definition_text) {
      stop_in_definition(definition_error, std::string("Undefined variable: ") + variable->name);
    }
    evaluation_flags.undefined = 1;
  }
  push_value(variable->value);
}

void op_push_constant(const AT_ENTRY& action, const char*) {
  VALUE v = action.constant;
  v.derivative = 0.0;
  push_value(v);
}

void op_push_argument(const AT_ENTRY& action, const char*) {
  VALUE index;
  pop_value(&index);
  VX_CHECK_MSG(index.type == integer_type && index.integer >= 0 && index.integer < 5,
               "argument index in [0, 5)");
  push_value(action.function->args[index.integer]);
}

// The checks of every call: a function without table stops the job, and so does a
// nesting deeper than any definition that ends can reach.
void enter_call(const UDFT_ENTRY& f) {
  // A function may be called before its definition in the text, so its table is looked for at run
  // time.
  if (!f.at) stop_in_definition(definition_error, std::string("Undefined function: ") + f.name);
  if (call_nesting >= max_call_nesting) {
    stop_in_definition(evaluation_error, "Too many nested function calls (recursive definition?)");
  }
  // Each way out of a call that returns has to take this back.
  ++call_nesting;
}

void push_outside_range_zero() { push_result(complex_result(0.0, 0.0), 0.0); }

void call_function(const AT_ENTRY& action, const char* dn) {
  UDFT_ENTRY& f = *action.function;
  enter_call(f);
  VALUE argument;
  pop_value(&argument);
  if (f.ranges) {
    if (f.ranges->count > 1) stop_in_definition(definition_error, "Unused range defined.");
    if (outside_range(*f.ranges, argument, 0)) {
      push_outside_range_zero();
      --call_nesting;
      return;
    }
  }
  // A recursive call would overwrite the arguments of the run still going on, so they are put back
  // afterwards.
  const VALUE saved = f.args[0];
  f.args[0] = argument;
  run_actions(*f.at, dn);
  f.args[0] = saved;
  --call_nesting;
}

// The argument count is on top of the stack, with the last argument below it. A function entry
// holds five arguments; a surplus is popped and dropped to keep the stack balanced. With n = 7 the
// first loop drops arguments 7 and 6, and the second fills slots 4 down to 0 with the rest.
void call_function_n(const AT_ENTRY& action, const char* dn) {
  UDFT_ENTRY& f = *action.function;
  enter_call(f);
  VALUE count;
  pop_value(&count);
  VX_CHECK_MSG(count.type == integer_type && count.integer >= 1, "argument count >= 1");
  const int n = count.integer;
  VALUE dropped;
  for (int k = 5; k < n; ++k) pop_value(&dropped);
  const int used = n < 5 ? n : 5;
  VALUE arguments[5];
  for (int k = used - 1; k >= 0; --k) pop_value(&arguments[k]);
  if (f.ranges) {
    if (n < f.ranges->count) {
      stop_in_definition(definition_error,
                         "Range defs.(probably too many range defs.) Please reformulate.");
    }
    for (int j = f.ranges->count - 1; j >= 0; --j) {
      // The arguments are still in the local array here, so leaving early needs no restoring of
      // f.args.
      if (outside_range(*f.ranges, arguments[j], j)) {
        push_outside_range_zero();
        --call_nesting;
        return;
      }
    }
  }
  VALUE saved[5];
  std::memcpy(saved, f.args, sizeof saved);
  std::memcpy(f.args, arguments, sizeof(VALUE) * used);
  run_actions(*f.at, dn);
  std::memcpy(f.args, saved, sizeof saved);
  --call_nesting;
}

void op_uminus_value(const AT_ENTRY&, const char* dn) {
  VALUE a;
  pop_value(&a);
  check_type(a);
  // Widened before the negation because -2147483648 has no 32-bit opposite; the result is then the
  // real number 2147483648.
  VALUE r = a.type == integer_type ? exact_integer_result(-static_cast<int64_t>(a.integer))
                                   : complex_result(-a.re, -a.im);
  push_result(r, dn ? -a.derivative : 0.0);
}

// plus, minus and mult: integer arithmetic for two integers (a real number where the
// result does not fit in 32 bits), else complex.
template <int Row>
void op_arithmetic(const AT_ENTRY&, const char* dn) {
  VALUE b, a;
  pop_value(&b);
  pop_value(&a);
  double ar, ai, br, bi;
  operand_parts(a, &ar, &ai);
  operand_parts(b, &br, &bi);
  VALUE r;
  double d = 0.0;
  if (Row == op_plus) {
    r = a.type == integer_type && b.type == integer_type
            ? exact_integer_result(static_cast<int64_t>(a.integer) + b.integer)
            : complex_result(ar + br, ai + bi);
    if (dn) d = a.derivative + b.derivative;
  } else if (Row == op_minus) {
    r = a.type == integer_type && b.type == integer_type
            ? exact_integer_result(static_cast<int64_t>(a.integer) - b.integer)
            : complex_result(ar - br, ai - bi);
    if (dn) d = a.derivative - b.derivative;
  } else {
    r = a.type == integer_type && b.type == integer_type
            ? exact_integer_result(static_cast<int64_t>(a.integer) * b.integer)
            : complex_result(ar * br - ai * bi, ar * bi + ai * br);
    if (dn) d = ar * b.derivative + a.derivative * br;
  }
  push_result(r, d);
}

// Two integers divide with truncation toward zero, so 7/2 is 3 and -7/2 is -3. A zero divisor
// raises the undefined flag and gives 0, which keeps one result on the stack.
void op_div_value(const AT_ENTRY&, const char* dn) {
  VALUE b, a;
  pop_value(&b);
  pop_value(&a);
  double ar, ai, br, bi;
  operand_parts(a, &ar, &ai);
  operand_parts(b, &br, &bi);
  VALUE r;
  if (a.type == integer_type && b.type == integer_type) {
    if (b.integer == 0) {
      evaluation_flags.undefined = 1;
      r = integer_result(0);
    } else {
      r = exact_integer_result(static_cast<int64_t>(a.integer) / b.integer);
    }
  } else if (br == 0.0 && bi == 0.0) {
    evaluation_flags.undefined = 1;
    r = complex_result(0.0, 0.0);
  } else {
    const double m = br * br + bi * bi;
    r = complex_result((ar * br + ai * bi) / m, (ai * br - ar * bi) / m);
  }
  // The derivative of the real part of the quotient, (ar br + ai bi) / m with
  // m = br^2 + bi^2, the imaginary parts constant; (da b - a db) / b^2 for real operands.
  double d = 0.0;
  // A zero divisor is marked as a point without derivative only when an operand varies. With a =
  // 6, b = 3 and both derivatives 1 the formula gives 9/9 - 108/81 = -1/3.
  if (dn && (a.derivative != 0.0 || b.derivative != 0.0)) {
    const double m = br * br + bi * bi;
    if (m != 0.0) {
      d = (a.derivative * br + ar * b.derivative) / m -
          (ar * br + ai * bi) * 2.0 * br * b.derivative / (m * m);
    } else {
      mark_no_derivative_point();
    }
  }
  push_result(r, d);
}

int32_t truncated_operand(const VALUE& v) {
  return v.type == integer_type ? v.integer : truncate_to_int(v.re);
}

void op_mod_value(const AT_ENTRY&, const char* dn) {
  VALUE b, a;
  pop_value(&b);
  pop_value(&a);
  check_type(a);
  check_type(b);
  const int32_t x = truncated_operand(a);
  const int32_t y = truncated_operand(b);
  VALUE r = complex_result(0.0, 0.0);
  if (y == 0) {
    evaluation_flags.undefined = 1;
  } else {
    // The remainder has the sign of the dividend and is stored as a real number: -7.5 and 2 give
    // -7 % 2 = -1. In 32 bits -2147483648 % -1 would be undefined behaviour, hence the 64-bit
    // operand.
    r.re = static_cast<double>(static_cast<int64_t>(x) % y);
  }
  // Both operands are truncated: the remainder is stepwise in them.
  if (varies(a, dn) || varies(b, dn)) mark_stepwise();
  push_result(r, 0.0);
}

// z to the power e >= 0 by squaring, in log e steps: true with the power in *result
// when it fits in 32 bits, false when it does not. A base whose square exceeds 2^31 is
// only squared when a later bit of e still multiplies it in, so the result would too.
bool integer_power(int32_t z, int64_t e, int32_t* result) {
  constexpr int64_t limit = int64_t(1) << 31;
  // For 3 to the power 5 (bits 101) r becomes 3, base goes to 9 and then 81, and r ends as 243.
  // Both factors stay within 2^31 in size, so the 64-bit products cannot overflow.
  int64_t base = z;
  int64_t r = 1;
  for (;;) {
    if (e & 1) {
      r *= base;
      if (r > INT32_MAX || r < INT32_MIN) return false;
    }
    e >>= 1;
    if (e == 0) break;
    base *= base;
    if (base > limit) return false;
  }
  *result = static_cast<int32_t>(r);
  return true;
}

VALUE power_value(const VALUE& z, const VALUE& w) {
  double zr, zi;
  operand_parts(z, &zr, &zi);
  if (w.type == integer_type && z.type == integer_type) {
    const int64_t e = w.integer < 0 ? -static_cast<int64_t>(w.integer) : w.integer;
    int32_t r = 0;
    if (!integer_power(z.integer, e, &r)) {
      // Beyond 32 bits: the real power, as a real number.
      const double m = std::pow(static_cast<double>(z.integer), static_cast<double>(e));
      return complex_result(w.integer >= 0 ? m : 1.0 / m, 0.0);
    }
    if (w.integer >= 0) return integer_result(r);
    if (r == 0) {
      evaluation_flags.undefined = 1;
      return complex_result(0.0, 0.0);
    }
    // A negative exponent leaves the integers: 2 to the power -2 is 1.0 / 4, the real number 0.25.
    return complex_result(1.0 / r, 0.0);
  }
  if (w.type == integer_type) {
    const double n = w.integer;
    // A real base goes to pow directly, which keeps its sign, so -2.0 to the power 3 is -8 with
    // imaginary part 0. A complex base is raised in polar form: the modulus to the power |n|, the
    // angle times n.
    double m = zi == 0.0 ? std::pow(zr, std::fabs(n)) : std::pow(std::hypot(zr, zi), std::fabs(n));
    if (n < 0) {
      if (m == 0.0) {
        evaluation_flags.undefined = 1;
      } else {
        m = 1.0 / m;
      }
    }
    if (zi == 0.0) return complex_result(m, 0.0);
    const double t = std::atan2(zi, zr);
    return complex_result(m * std::cos(n * t), m * std::sin(n * t));
  }
  const double c = w.re;
  const double d = w.im;
  // Zero has no logarithm, so it is settled apart. A negative or complex exponent raises the
  // undefined flag, and the value is 1 when the exponent's real part is 0, else 0.
  if (zr == 0.0 && zi == 0.0) {
    if (d != 0.0 || c < 0.0) evaluation_flags.undefined = 1;
    return complex_result(c == 0.0 ? 1.0 : 0.0, 0.0);
  }
  const double modulus = std::hypot(zr, zi);
  double r = std::pow(modulus, std::fabs(c));
  if (c < 0.0) {
    if (r == 0.0) {
      evaluation_flags.undefined = 1;
    } else {
      r = 1.0 / r;
    }
  }
  // The result is exp(w ln z), where ln z is log(modulus) + i t. For -4 to the power 0.5, r is 2,
  // t is pi and phi is pi/2, so the result is 2i up to rounding.
  const double t = zi != 0.0 ? std::atan2(zi, zr) : (zr < 0.0 ? M_PI : 0.0);
  r *= std::exp(-d * t);
  const double phi = c * t + d * std::log(modulus);
  return complex_result(r * std::cos(phi), r * std::sin(phi));
}

// The derivative of E^c with f and e the derivatives of the base E and the exponent c
// (real parts): c f E^(c-1) + ln(E) e E^c. A varying exponent needs E > 0. A varying
// base needs E^(c-1) to exist: not at E = 0 with c < 1, and not for a negative base
// with a fractional exponent, whose power is no real number (the value is complex).
double power_derivative(const VALUE& z, const VALUE& w) {
  const double f = z.derivative;
  const double e = w.derivative;
  const double E = real_part(z);
  const double c = real_part(w);
  if (f == 0.0 && e == 0.0) return 0.0;
  // E = 0 with c = 1 passes, since pow(0, 0) is 1 and the term is just f. E = -2 with c = 3 passes
  // as well and gives 3 * f * 4.
  const bool baseTerm = f == 0.0 || (E > 0.0) || (E == 0.0 ? c >= 1.0 : c == std::floor(c));
  const bool exponentTerm = e == 0.0 || E > 0.0;
  if (!baseTerm || !exponentTerm) {
    mark_no_derivative_point();
    return 0.0;
  }
  double d = 0.0;
  if (f != 0.0) d += c * f * std::pow(E, c - 1.0);
  // E > 0 is certain here, since a varying exponent with any other base has returned above; a
  // fixed exponent must not reach the logarithm.
  if (e != 0.0) d += std::log(E) * e * std::pow(E, c);
  return d;
}

void op_power_value(const AT_ENTRY&, const char* dn) {
  VALUE w, z;
  pop_value(&w);
  pop_value(&z);
  check_type(z);
  check_type(w);
  const VALUE r = power_value(z, w);
  push_result(r, dn ? power_derivative(z, w) : 0.0);
}

void op_factorial_value(const AT_ENTRY&, const char* dn) {
  VALUE a;
  pop_value(&a);
  check_type(a);
  const int32_t n = truncated_operand(a);
  double product = 1.0;
  // The loop ends once the product is infinite, at k = 171, so a huge n costs no more steps. Any n
  // below 2 gives 1.
  for (int32_t k = 2; k <= n && std::isfinite(product); ++k) product *= k;
  // The operand is truncated: the factorial is stepwise in it (the operand's derivative
  // is kept, as floor keeps it).
  if (varies(a, dn)) mark_stepwise();
  push_result(complex_result(product, 0.0), a.derivative);
}

}  // namespace

// The real part field of an integer stays 0, so a number of either type has to be read through
// real_part or operand_parts, not from re.
void set_integer(VALUE* value, int32_t i) {
  value->type = integer_type;
  value->integer = i;
  value->re = 0.0;
  value->im = 0.0;
  value->derivative = 0.0;
}

void set_complex(VALUE* value, double re, double im) {
  value->type = complex_type;
  value->integer = 0;
  value->re = re;
  value->im = im;
  value->derivative = 0.0;
}

double real_part(const VALUE& value) {
  if (value.type == integer_type) return value.integer;
  if (value.type != complex_type) {
    stop_in_definition("*** Parser error: Error when evaluating function 'real' in:",
                       "Unknown type in real().");
  }
  return value.re;
}

int32_t truncate_to_int(double x) {
  // The negated test also catches NaN, which fails both comparisons. The lower bound lies one
  // below the smallest integer because truncation still brings -2147483648.5 into range.
  if (!(x > -2147483649.0 && x < 2147483648.0)) {
    evaluation_flags.undefined = 1;
    return 0;
  }
  return static_cast<int32_t>(x);
}

// The operations here only raise flags, so marks pile up over several runs until this call.
void clear_evaluation_flags() { evaluation_flags = {0, 0, 0, 0, 0}; }

void reset_value_stack() {
  // Both outlive a run, so leftovers would bring the next one nearer to its limits.
  stack_index = -1;
  call_nesting = 0;
}

int value_stack_count() { return stack_index + 1; }

void push_value(const VALUE& value) {
  if (stack_index >= value_stack_size - 1) stop_in_definition(evaluation_error, "Stack overflow !");
  value_stack[++stack_index] = value;
}

void pop_value(VALUE* out) {
  if (stack_index < 0) {
    stop_in_definition(evaluation_error,
                       "Stack underflow (function call with missing parameters ?)");
  }
  *out = value_stack[stack_index--];
}

// A row's place is its action index: run_actions picks the row by it, and builtin_row returns rows
// 15 (sin) to 46 (ceil). Moving or inserting a row means that the op_ constants and the parser
// have to follow.
const OperationRow operation_table[operation_rows] = {
    {"push", op_push_variable},
    {"pushc", op_push_constant},
    {"pushd1", [](const AT_ENTRY& action, const char*) { push_value(action.function->args[0]); }},
    {"pushd2", [](const AT_ENTRY& action, const char*) { push_value(action.function->args[1]); }},
    {"pushd", op_push_argument},
    {"call", call_function},
    {"calln", call_function_n},
    {"uminus", op_uminus_value},
    {"plus", op_arithmetic<op_plus>},
    {"minus", op_arithmetic<op_minus>},
    {"mult", op_arithmetic<op_mult>},
    {"div", op_div_value},
    {"mod", op_mod_value},
    {"power", op_power_value},
    {"factorial", op_factorial_value},
    {"sin", builtin_sin},
    {"cos", builtin_cos},
    {"tan", builtin_tan},
    {"asin", builtin_asin},
    {"acos", builtin_acos},
    {"atan", builtin_atan},
    {"atan2", builtin_atan2},
    {"sinh", builtin_sinh},
    {"cosh", builtin_cosh},
    {"tanh", builtin_tanh},
    {"asinh", builtin_asinh},
    {"acosh", builtin_acosh},
    {"atanh", builtin_atanh},
    {"abs", builtin_abs},
    {"sgn", builtin_sgn},
    {"sqrt", builtin_sqrt},
    {"exp", builtin_exp},
    {"log10", builtin_log10},
    {"log", builtin_log},
    {"besj0", builtin_besj0},
    {"besj1", builtin_besj1},
    {"besy0", builtin_besy0},
    {"besy1", builtin_besy1},
    {"erf", builtin_erf},
    {"erfc", builtin_erfc},
    {"gamma", builtin_gamma},
    {"lgamma", builtin_lgamma},
    {"ibeta", builtin_ibeta},
    {"igamma", builtin_igamma},
    {"rand", builtin_rand},
    {"floor", builtin_floor},
    {"ceil", builtin_ceil}};

void run_actions(const AT_TYPE& table, const char* dn) {
  for (const AT_ENTRY& action : table.actions) {
    // The named cases call the same functions as their table rows, only without the indirect call,
    // so an operation replaced in one place must be replaced in the other. Other indexes are
    // checked against the table size first.
    switch (action.index) {
      case op_push:
        op_push_variable(action, dn);
        break;
      case op_pushc:
        op_push_constant(action, dn);
        break;
      case op_pushd:
        op_push_argument(action, dn);
        break;
      case op_call:
        call_function(action, dn);
        break;
      case op_calln:
        call_function_n(action, dn);
        break;
      case op_plus:
        op_arithmetic<op_plus>(action, dn);
        break;
      case op_minus:
        op_arithmetic<op_minus>(action, dn);
        break;
      case op_mult:
        op_arithmetic<op_mult>(action, dn);
        break;
      default:
        VX_CHECK_INDEX(action.index, operation_rows);
        operation_table[action.index].operation(action, dn);
    }
  }
}

}  // namespace VX_EquationParser
