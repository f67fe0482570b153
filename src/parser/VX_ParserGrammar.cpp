/*
 * Turns a text of ';'-separated definitions into a DefinitionSet: an action table for each
 * function, a computed value for each variable. parse_text cuts out and lexes one definition at a
 * time, and parse_definition decides between function and variable. Expressions are parsed by
 * recursive descent: each level consumes tokens at the shared cursor and appends its action after
 * those of its operands, so the tables run on a value stack. A variable's table is run at once, a
 * function's is only stored. grammar_state carries the set, the parameter names and the function
 * being built, and parse_definition has to fill it before any lookup.
 */
#include "parser/VX_ParserGrammar.h"

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "parser/VX_ParserMessages.h"
#include "parser/VX_ParserRanges.h"

namespace VX_EquationParser {

// Valid only while a definition is being parsed: parse_definition resets it for each one, and
// parse_text clears it at the end so that no pointer into the returned set remains.
GrammarState grammar_state = {};

namespace {

int& cursor() { return line_state.cursor; }
const CurrentLine& line() { return *line_state.line; }
DefinitionSet& set() { return *grammar_state.set; }

// max must not exceed the 50 characters of the local buffer.
std::string token_text(int t, int max = 50) {
  char name[50];
  copy_str(line(), name, t, max);
  return name;
}

void emit(AT_TYPE& table, int row) {
  AT_ENTRY a = {};
  a.index = row;
  table.actions.push_back(a);
}

void emit_constant(AT_TYPE& table, const VALUE& value) {
  AT_ENTRY a = {};
  a.index = op_pushc;
  a.constant = value;
  table.actions.push_back(a);
}

void emit_function(AT_TYPE& table, int row, UDFT_ENTRY* function) {
  AT_ENTRY a = {};
  a.index = row;
  a.function = function;
  table.actions.push_back(a);
}

void emit_integer(AT_TYPE& table, int32_t i) {
  VALUE v;
  set_integer(&v, i);
  emit_constant(table, v);
}

[[noreturn]] void entry_warning(const std::string& name, std::string_view what,
                                std::string_view more, std::string_view tail = {}) {
  stop_with_pieces({"*** Parser warning: At entry: \n\t\t\t", current_line_text(),
                    "\n The function '", name, what, more, tail});
}

[[noreturn]] void different_variable_count(const std::string& name) {
  entry_warning(name, "' was defined with a different number of variables.\n",
                "The result is correct iff the ORDER is compatible.");
}

// The slot of a name among the variables of the function being defined, or -1.
int defining_slot(const char* name) {
  for (int i = 0; i < grammar_state.variableCount; ++i) {
    if (std::strcmp(grammar_state.variables[i], name) == 0) return i;
  }
  return -1;
}

void expression(AT_TYPE& table);
void operand(AT_TYPE& table);

// The entry is looked up only after the arguments are parsed, because their number is not known
// earlier. In f(g(x)) the inner g is therefore entered before f.
void call_user_function(AT_TYPE& table, int nameToken) {
  cursor() += 2;
  int arguments = 0;
  int composition = 0;
  for (;;) {
    const int first = cursor();
    expression(table);
    ++arguments;
    // Marks an argument that starts with an external variable and goes on after it, such as x+1; a
    // plain x followed by ',' or ')' does not count.
    if (!token_is(first + 1, ",") && !token_is(first + 1, ")") && token_is_external(first)) {
      composition = 1;
    }
    if (!token_is(cursor(), ",")) break;
    ++cursor();
  }
  if (!token_is(cursor(), ")")) {
    stop_with_line("*** Parser error: ')' expected in function definition entry:");
  }
  ++cursor();
  // The flag is passed inverted: find_or_add_function gets 0 when an argument was composed, and
  // that 0 makes it refuse a function with ranges.
  UDFT_ENTRY* f = find_or_add_function(nameToken, composition ? 0 : 1, arguments);
  if (arguments == 1) {
    emit_function(table, op_call, f);
  } else {
    // The count is pushed last, so it lies above the arguments when op_calln runs. A call with one
    // argument uses op_call and pushes no count.
    emit_integer(table, arguments);
    emit_function(table, op_calln, f);
  }
}

void call_builtin(AT_TYPE& table, int row) {
  cursor() += 2;
  expression(table);
  while (token_is(cursor(), ",")) {
    ++cursor();
    expression(table);
  }
  if (!token_is(cursor(), ")")) stop_with_line("*** ')' expected in function definition entry:");
  ++cursor();
  emit(table, row);
}

// Emits exactly one value's worth of actions. A name followed by '(' is tried as a built-in first,
// so a user function cannot take over a built-in name.
void primary(AT_TYPE& table) {
  const int t = cursor();
  if (token_is(t, "(")) {
    ++cursor();
    expression(table);
    if (!token_is(cursor(), ")")) {
      stop_with_line("*** Parser error: ')' expected in function definition entry:");
    }
    ++cursor();
  } else if (token_is_constant(t)) {
    VALUE v;
    token_value(t, &v);
    emit_constant(table, v);
    ++cursor();
  } else if (token_is_name(t) && token_is(t + 1, "(")) {
    const int row = builtin_row(t);
    if (row) {
      call_builtin(table, row);
    } else {
      call_user_function(table, t);
    }
  } else if (token_is_name(t)) {
    // Without a current function no name is a slot. A slot is emitted as an integer followed by
    // op_pushd, which carries the function; other names point directly at their entry in the set.
    const int slot = grammar_state.current ? defining_slot(token_text(t).c_str()) : -1;
    if (slot >= 0) {
      emit_integer(table, slot);
      emit_function(table, op_pushd, grammar_state.current);
    } else {
      AT_ENTRY a = {};
      a.index = op_push;
      a.variable = find_or_add_variable(t);
      table.actions.push_back(a);
    }
    ++cursor();
  } else {
    stop_with_line("*** Parser error: Invalid function definition entry:");
  }
}

// '!' binds tighter than '**', and '**' groups to the right because its exponent is read by
// operand, which comes back here: 2**3**2 is 2**9 = 512, and 2**3! is 2**6 = 64.
void factor(AT_TYPE& table) {
  primary(table);
  while (token_is(cursor(), "!")) {
    ++cursor();
    emit(table, op_factorial);
  }
  if (token_is(cursor(), "**")) {
    ++cursor();
    operand(table);
    emit(table, op_power);
  }
}

// Takes any run of signs, negating once for each '-'. The sign is applied after the whole factor,
// so -3**2 gives -9.
void unary(AT_TYPE& table) {
  while (token_is(cursor(), "+")) ++cursor();
  if (token_is(cursor(), "-")) {
    ++cursor();
    unary(table);
    emit(table, op_uminus);
  } else {
    factor(table);
  }
}

// Entry point for a signed factor, used on both sides of '*' and as the exponent of '**', which is
// why 2*-3 and 2**-1 need no parentheses.
void operand(AT_TYPE& table) {
  if (token_is(cursor(), "-")) {
    ++cursor();
    unary(table);
    emit(table, op_uminus);
  } else if (token_is(cursor(), "+")) {
    ++cursor();
    unary(table);
  } else {
    factor(table);
  }
}

// Emitting the operator inside the loop, right after its second operand, makes the chain group to
// the left: 8/4/2 becomes 8 4 / 2 / and gives 1.
void term(AT_TYPE& table) {
  operand(table);
  for (;;) {
    int row = 0;
    if (token_is(cursor(), "*")) row = op_mult;
    if (token_is(cursor(), "/")) row = op_div;
    if (token_is(cursor(), "%")) row = op_mod;
    if (!row) return;
    ++cursor();
    operand(table);
    emit(table, row);
  }
}

// Groups to the left like term: 7-2-1 is (7-2)-1 = 4. In 2--3 the first '-' is taken here and the
// second by operand, giving 5.
void expression(AT_TYPE& table) {
  term(table);
  for (;;) {
    int row = 0;
    if (token_is(cursor(), "+")) row = op_plus;
    if (token_is(cursor(), "-")) row = op_minus;
    if (!row) return;
    ++cursor();
    term(table);
    emit(table, row);
  }
}

void variable_definition(DefinitionSet& set) {
  const int nameToken = cursor();
  cursor() += 2;
  UDVT_ENTRY* variable = find_or_add_variable(nameToken);
  if (cursor() >= line().count) {
    stop_with_line(
        "*** Parser error: Constant expression expected in this function definition entry:");
  }
  AT_TYPE* table = set.NewTable();
  // The expression belongs to no function, so every name in it must resolve to an entry of the
  // set.
  grammar_state.current = nullptr;
  build_expression(*table);
  // The flags and the value stack are shared by all evaluations, so leftovers would spoil both the
  // undefined test and the empty-stack test below.
  clear_evaluation_flags();
  reset_value_stack();
  run_actions(*table, nullptr);
  if (evaluation_flags.undefined) {
    stop_with_line("*** Parser error: Undefined value in function definition entry:");
  }
  VALUE value;
  pop_value(&value);
  if (value_stack_count() != 0) {
    stop_with_pieces({"Parser error:  internal error--stack not empty for definition entry:\n\t\t",
                      current_line_text(), " \n Please correct or reformulate."});
  }
  const double re = real_part(value);
  // A NaN (exp(1000) - exp(1000)) is no value either.
  if (!(re <= 1e37 && re >= -1e37)) {
    stop_with_line("*** Parser error: Undefined value in function definition entry:");
  }
  // A named value is a constant, so it must not bring a derivative into the functions that use it.
  value.derivative = 0.0;
  variable->value = value;
  variable->undefined = 0;
}

}  // namespace

// PI is entered as an ordinary variable, so a definition such as PI=3 replaces its value.
DefinitionSet::DefinitionSet() {
  UDVT_ENTRY* pi = AddVariable("PI");
  set_complex(&pi->value, M_PI, 0.0);
  pi->undefined = 0;
}

UDVT_ENTRY* DefinitionSet::FindVariable(const char* name) const {
  for (const auto& v : variables) {
    if (std::strcmp(v->name, name) == 0) return v.get();
  }
  return nullptr;
}

UDFT_ENTRY* DefinitionSet::FindFunction(const char* name) const {
  for (const auto& f : functions) {
    if (std::strcmp(f->name, name) == 0) return f.get();
  }
  return nullptr;
}

// Does not look for duplicates; callers search first. The entries are held by pointer, so their
// addresses stay valid for action tables and next links while the vector grows. A new variable
// stays undefined until a value is assigned.
UDVT_ENTRY* DefinitionSet::AddVariable(const char* name) {
  auto v = std::make_unique<UDVT_ENTRY>();
  std::snprintf(v->name, sizeof v->name, "%s", name);
  v->undefined = 1;
  set_integer(&v->value, 0);
  if (!variables.empty()) variables.back()->next = v.get();
  variables.push_back(std::move(v));
  return variables.back().get();
}

UDFT_ENTRY* DefinitionSet::AddFunction(const char* name, int variableCount, int composition) {
  auto f = std::make_unique<UDFT_ENTRY>();
  std::snprintf(f->name, sizeof f->name, "%s", name);
  for (VALUE& a : f->args) set_integer(&a, 0);
  f->variableCount = variableCount;
  f->composition = composition;
  if (!functions.empty()) functions.back()->next = f.get();
  functions.push_back(std::move(f));
  return functions.back().get();
}

// Variable definitions and replaced functions use up tables too, since a table stays in the set
// once made.
AT_TYPE* DefinitionSet::NewTable() {
  if (static_cast<int>(tables.size()) >= max_action_tables) {
    stop_with_line("*** Parser error: Allocation problem for the function definition entry: ");
  }
  tables.push_back(std::make_unique<AT_TYPE>());
  return tables.back().get();
}

// 0 can mean "not a built-in" because the built-in rows start above it.
int builtin_row(int t) {
  for (int row = first_builtin_row; row < operation_rows; ++row) {
    if (token_is(t, operation_table[row].name)) return row;
  }
  return 0;
}

// Needs at least one parameter. In f(x,y)= the scan starts at the ',' after x, moves on by two to
// ')' and then requires '='.
int starts_function_definition(int t) {
  if (!token_is_name(t) || !token_is(t + 1, "(") || !token_is_name(t + 2)) return 0;
  t += 3;
  while (token_is(t, ",") && token_is_name(t + 1)) t += 2;
  return token_is(t, ")") && token_is(t + 1, "=");
}

// Ranges may precede only a function: once they are skipped, the variable form is not tried again.
int starts_definition(int t) {
  if (token_is_name(t) && token_is(t + 1, "=")) return 1;
  int length = 0;
  while (range_length(t, &length)) t += length;
  return starts_function_definition(t);
}

UDVT_ENTRY* find_or_add_variable(int nameToken) {
  const std::string name = token_text(nameToken);
  if (token_is_external(nameToken) && defining_slot(name.c_str()) < 0) {
    stop_with_pieces({"*** Parser warning: At entry: \n\t\t\t", current_line_text(),
                      "\n The 'extern' variable '", name,
                      "' does not appear in the function's variables list.\n   However, the "
                      "computation will be performed with the externally provided '",
                      name, "'s."});
  }
  UDVT_ENTRY* v = set().FindVariable(name.c_str());
  return v ? v : set().AddVariable(name.c_str());
}

// The first use of a name fixes its argument count: after a call f(1,2), a definition f(x)=...
// stops. A call ahead of the definition creates an entry without a table, which m_capture fills in
// later.
UDFT_ENTRY* find_or_add_function(int nameToken, int composition, int argumentCount) {
  const std::string name = token_text(nameToken);
  UDFT_ENTRY* f = set().FindFunction(name.c_str());
  if (!f) return set().AddFunction(name.c_str(), argumentCount, composition);
  if (f->ranges && !composition) {
    entry_warning(name, "' was previously defined with ranges, \n",
                  "and it should not be called in composition with other function(s). ",
                  "\n        Please reformulate or the result might be wrong.");
  }
  if (f->variableCount != argumentCount) different_variable_count(name);
  return f;
}

void build_expression(AT_TYPE& table) { expression(table); }

// Expects the cursor on the function name, past any ranges, and variableCount at 0, as
// parse_definition arranges. The entry exists before the body is built, so the body may call its
// own function.
UDFT_ENTRY* m_capture(DefinitionSet& set, int last) {
  const int nameToken = cursor();
  if (!token_is(nameToken + 1, "(")) {
    stop_with_line("*** Parser error: Function expected in this entry:");
  }
  int t = nameToken + 2;
  for (;;) {
    if (grammar_state.variableCount == 5) {
      stop_with_line("*** Parser error: The function definition contains too many variables:");
    }
    copy_str(line(), grammar_state.variables[grammar_state.variableCount++], t, 50);
    if (!token_is(t + 1, ",")) break;
    t += 2;
  }
  // t is on the last parameter, so ')' and '=' are skipped. In f(x,y)=x the y is token 4 and the
  // body starts at token 7.
  cursor() = t + 3;
  if (cursor() >= line().count) {
    stop_with_line("*** Parser error: Function definition expected after '=':");
  }
  const std::string name = token_text(nameToken);
  const int variableCount = grammar_state.variableCount;
  UDFT_ENTRY* f = set.FindFunction(name.c_str());
  if (!f) {
    if (builtin_row(nameToken)) {
      stop_with_pieces({"Parser warning : User defined function '", name,
                        "' shadowed by built-in function of the same name."});
    }
    f = set.AddFunction(name.c_str(), variableCount, 1);
  } else if (f->variableCount != variableCount) {
    different_variable_count(name);
  }
  // A second definition of the name replaces the first, ranges included.
  f->ranges.reset();
  // Parameters of the last function are not slots but ordinary variables of the set. In
  // g(t)=t+1;f(x)=g(x);; the t becomes slot 0 of g, while x is pushed as the variable x.
  if (!last) grammar_state.current = f;
  AT_TYPE* table = set.NewTable();
  build_expression(*table);
  table->actions.shrink_to_fit();
  f->at = table;
  const LEXICAL_UNIT& lastToken = line().token[cursor() - 1];
  const int start = line().token[nameToken].start;
  // The stored text runs from the name to the last token parsed, without any leading ranges.
  f->text.assign(line().text + start, lastToken.start + lastToken.length - start);
  grammar_state.current = nullptr;
  return f;
}

UDFT_ENTRY* parse_definition(DefinitionSet& set, int last) {
  grammar_state.set = &set;
  grammar_state.variableCount = 0;
  grammar_state.current = nullptr;
  const int start = cursor();
  if (!starts_definition(start)) {
    stop_with_line("*** Parser error: Incorrect function definition entry:");
  }
  if (token_is(start, "[")) {
    int t = start;
    int length = 0;
    while (range_length(t, &length)) t += length;
    cursor() = t;
    // The function is captured before its ranges are read, because parse_ranges needs the entry
    // and the number of parameters, and because m_capture discards existing ranges.
    UDFT_ENTRY* f = m_capture(set, last);
    const int end = cursor();
    cursor() = start;
    parse_ranges(*f, last, grammar_state.variableCount);
    // Back to the end of the body, so that parse_text can tell whether the whole line was used.
    cursor() = end;
    return f;
  }
  if (starts_function_definition(start)) return m_capture(set, last);
  variable_definition(set);
  return nullptr;
}

namespace {

// Leaves room in the line buffer for the ';' and the terminating null.
constexpr int longest_definition = line_text_size - 2;

void echo_to_check(const char* definition) {
  if (!check_stream) return;
  std::fputs(definition, check_stream);
  std::fputs(";\n", check_stream);
  // Flushed each time, so the accepted definitions are already written if a later one stops the
  // parser.
  std::fflush(check_stream);
}

}  // namespace

ParsedText parse_text(const char* text, const EXT_VARS& external) {
  ParsedText parsed;
  parsed.set = std::make_unique<DefinitionSet>();
  line_state.external = &external;
  const char* p = text;
  for (;;) {
    const char* end = std::strchr(p, ';');
    if (!end) {
      release_current_line();
      stop_with_line("*** Parser error: Function definition expected as the last entry:");
    }
    if (end == p) {
      stop_with_pieces({"*** Parser error: Error from the parser: \n \t\t\t",
                        "Empty function definition found."});
    }
    // A doubled ';' marks the last definition: in a=2;f(x)=a*x;; the entry f is the result, and
    // text after it is not read.
    const bool last = end[1] == ';';
    while (p < end && std::isspace(static_cast<unsigned char>(*p))) ++p;
    const std::string definition(p, end + 1);
    if (end - p > longest_definition) {
      set_current_line(std::string(p, longest_definition).c_str());
      stop_with_line("*** Parser error: Definition entry longer than 198 characters:");
    }
    lex_line(definition.c_str());
    UDFT_ENTRY* f = parse_definition(*parsed.set, last ? 1 : 0);
    // The expression code simply returns at a token it cannot use, so tokens left over, as in
    // f(x)=x 2, are caught only here.
    if (line_state.cursor < line_state.line->count) {
      stop_with_line("*** Parser error: ';' expected in function definition entry:");
    }
    echo_to_check(line_state.line->text);
    if (last) {
      // A variable definition yields no function, so it cannot come last.
      if (!f) stop_with_line("*** Parser error: Function definition expected as the last entry:");
      parsed.function = f;
      break;
    }
    p = end + 1;
  }
  release_current_line();
  line_state.external = nullptr;
  grammar_state = {};
  return parsed;
}

}  // namespace VX_EquationParser
