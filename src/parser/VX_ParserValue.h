#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// The stack machine that runs parsed definitions. A definition becomes an action table:
// a contiguous array of actions, each naming a row of the operation table (its opcode)
// and carrying its argument. Values are 32-bit integers or complex numbers (an integer
// operation whose exact result does not fit in 32 bits gives it as a real number, never
// a wrapped integer); each value
// carries beside it its derivative with respect to one variable chosen by the caller
// (forward differentiation). Domain errors do not stop the machine: they raise the
// evaluation flags and give 0, and the caller decides. Stack faults, unknown types and
// undefined functions stop the job with the parser's messages.
//
// One machine per process: the value stack, the flags and the argument values of the
// functions are shared, so evaluations must not overlap.
namespace VX_EquationParser {

enum ValueType : int { integer_type = 0, complex_type = 1 };

// An integer or a complex value (a real number is complex with imaginary part 0) and
// the derivative of its real part; imaginary parts carry no derivative.
struct VALUE {
  int type;
  int32_t integer;
  double re;
  double im;
  double derivative;
};

void set_integer(VALUE* value, int32_t i);
void set_complex(VALUE* value, double re, double im);
// The real part: an integer as a double; another type stops the job ("real()").
double real_part(const VALUE& value);

// A user variable of a definition text, in a singly linked list headed by "PI".
struct UDVT_ENTRY {
  UDVT_ENTRY* next;
  char name[50];
  int undefined;  // 1 while the variable has no value
  VALUE value;
};

// One range of a function's variable: lower < name < upper, either limit optional.
struct RANGE_DEF {
  char name[2];
  double lower;
  double upper;
  int hasLower;
  int hasUpper;
  int lowerInclusive;  // "<=" rather than "<"
  int upperInclusive;
};

// The ranges of one function, in the order written: at most one per externally
// provided variable.
struct RANGE_DEFS {
  int count;
  RANGE_DEF range[4];
};

// 1 when the real part of the value lies outside range j.
int outside_range(const RANGE_DEFS& ranges, const VALUE& value, int j);
// The same test of one number.
bool outside_range(const RANGE_DEF& range, double x);

struct AT_TYPE;

// A user function of a definition text: its action table (null while it is only
// called), its text, its current argument values (while it runs) and its ranges.
struct UDFT_ENTRY {
  UDFT_ENTRY* next;
  char name[50];
  AT_TYPE* at;  // borrowed: the text's action-table registry owns every table
  std::string text;
  VALUE args[5];
  int variableCount;  // 0 while none is recorded
  std::unique_ptr<RANGE_DEFS> ranges;
  int composition;  // 0 when first seen in a call that composes it with another function
};

// The argument of an action: a constant for pushc, a variable for push, a function
// for pushd, call and calln; nothing for operators and built-in functions.
struct AT_ENTRY {
  int index;  // the opcode: the row of the operation table
  VALUE constant;
  UDVT_ENTRY* variable;
  UDFT_ENTRY* function;
};

// An action table: the actions in the order they run.
struct AT_TYPE {
  std::vector<AT_ENTRY> actions;
};

// The rows of the operation table; rows 15 to 46 are the built-in functions.
enum Opcode : int {
  op_push = 0,
  op_pushc,
  op_pushd1,
  op_pushd2,
  op_pushd,
  op_call,
  op_calln,
  op_uminus,
  op_plus,
  op_minus,
  op_mult,
  op_div,
  op_mod,
  op_power,
  op_factorial,
  first_builtin_row = 15,
  operation_rows = 47
};

// One row of the operation table. Every operation takes the argument of its action and
// the name of the derivative variable (null: no derivative is formed).
using Operation = void (*)(const AT_ENTRY& action, const char* derivativeName);
struct OperationRow {
  const char* name;
  Operation operation;
};
// The 47 rows; the names of rows 15 to 46 are those of the built-in functions.
extern const OperationRow operation_table[operation_rows];

// The evaluation flags, cleared by the caller before it runs a table.
struct EvaluationFlags {
  int undefined;            // the value does not exist (zero divisor, pole, domain)
  int derivativeUndefined;  // the derivative asked for does not exist here
  int noDerivative;         // an operation without derivative met a varying operand
  // Why the derivative is undefined (derivativeUndefined is set with either). stepwise:
  // a stepwise operation met a derivative request (floor, ceil, mod and factorial of a
  // varying operand, sgn of a varying operand at 0, rand): its value jumps or is drawn
  // at random, so that only a difference of values over an interval tells how it
  // changes (noDerivative is set with it). singular: any other point without derivative
  // (a pole, a branch point, a complex value, a varying shape parameter).
  int stepwise;
  int singular;
};
extern EvaluationFlags evaluation_flags;
void clear_evaluation_flags();
// Raises the derivative-undefined flag for a stepwise operation.
inline void mark_stepwise() {
  evaluation_flags.derivativeUndefined = 1;
  evaluation_flags.stepwise = 1;
  evaluation_flags.noDerivative = 1;
}
// Raises the derivative-undefined flag for any other point without derivative.
inline void mark_no_derivative_point() {
  evaluation_flags.derivativeUndefined = 1;
  evaluation_flags.singular = 1;
}

// The value stack: 100 entries shared by every evaluation.
constexpr int value_stack_size = 100;
// Empties the stack (before a top-level run).
void reset_value_stack();
// Number of values on the stack.
int value_stack_count();
// Pushes a value; a full stack stops the job ("Stack overflow !").
void push_value(const VALUE& value);
// Pops the top value; an empty stack stops the job ("Stack underflow ...").
void pop_value(VALUE* out);

// Nested calls of user functions allowed at once; a deeper nesting (a recursive
// definition without an end) stops the job.
constexpr int max_call_nesting = 1000;

// Runs the actions of a table in order.
void run_actions(const AT_TYPE& table, const char* derivativeName);

// 1 when the operation on the operand formed a derivative: a name is given and the
// operand varies.
inline bool varies(const VALUE& v, const char* derivativeName) {
  return derivativeName && v.derivative != 0.0;
}

// Truncates a real number to an int; a number that fits no int raises the undefined
// flag and gives 0.
int32_t truncate_to_int(double x);

}  // namespace VX_EquationParser
