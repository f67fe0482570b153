/*
 * Handles the limits that a definition may put on its variables, from syntax to evaluation.
 * range_length looks ahead over one bracket group without reading values or moving the cursor;
 * parse_ranges then reads the groups at the cursor, fixes the limits as numbers and stores them on
 * the function. At evaluation outside_ranges matches ranges to bound variables by name, while the
 * indexed outside_range tests a call's argument by position. Both rest on the same test of one
 * number against one range.
 */
#include "parser/VX_ParserRanges.h"

#include <cstring>
#include <string>

#include "basic/VX_Check.h"
#include "parser/VX_ParserGrammar.h"
#include "parser/VX_ParserMessages.h"

namespace VX_EquationParser {

namespace {

bool is_sign(int t) { return token_is(t, "-") || token_is(t, "+"); }
// An external variable is no limit: that is how '[t < 5]' is told from '[a < t]', where a is a
// user variable.
bool is_limit(int t) { return (token_is_constant(t) || token_is_name(t)) && !token_is_external(t); }

[[noreturn]] void unrecognized(std::string_view reason, int position = -1) {
  std::string prefix;
  if (position >= 0) prefix = "\n At position: " + std::to_string(position) + " ";
  stop_with_pieces({"*** Parser error: Unrecognized syntax in range definition at:", "\n\t\t\t",
                    current_line_text(), "\n", reason},
                   prefix);
}

[[noreturn]] void range_error(std::string_view reason) {
  stop_with_pieces(
      {"*** Parser error: In range definition at:", "\n\t\t", current_line_text(), reason});
}

// The value of a limit token: a constant, or a user variable defined before the range.
double limit_value(int t) {
  VALUE v;
  if (token_is_constant(t)) {
    token_value(t, &v);
    return real_part(v);
  }
  char name[20];
  copy_str(*line_state.line, name, t, 20);
  const char* head = "Parser error: In range definition at:\n\t\t";
  if (token_is_external(t)) {
    stop_with_pieces({head, current_line_text(), " \n Variable '", name,
                      "': 'extern' variables not allowed in the range definition."});
  }
  for (int i = 0; i < grammar_state.variableCount; ++i) {
    if (std::strcmp(grammar_state.variables[i], name) == 0) {
      stop_with_pieces({head, current_line_text(), " \n Variable '", name,
                        "': function's variables not allowed in the range definition."});
    }
  }
  const UDVT_ENTRY* variable = grammar_state.set->FindVariable(name);
  if (!variable || variable->undefined) {
    stop_with_pieces({"*** Parser error: In range definition at:\n\t\t", current_line_text(),
                      "\n Range variable ('", name,
                      "') should be defined BEFORE the range declaration."});
  }
  return real_part(variable->value);
}

// Reads the limit at the cursor (an optional sign, then the limit) into the range.
double read_limit(int* t) {
  double sign = 1.0;
  if (is_sign(*t)) {
    if (token_is(*t, "-")) sign = -1.0;
    ++*t;
  }
  const double value = sign * limit_value(*t);
  ++*t;
  return value;
}

}  // namespace

// A missing limit excludes nothing, and a value equal to a limit is outside unless that limit is
// inclusive. With '[0 < t <= 1e-3]' the value 0 is outside and 1e-3 is inside.
bool outside_range(const RANGE_DEF& range, double x) {
  if (range.hasLower && (x < range.lower || (x == range.lower && !range.lowerInclusive))) {
    return true;
  }
  return range.hasUpper && (x > range.upper || (x == range.upper && !range.upperInclusive));
}

int outside_range(const RANGE_DEFS& ranges, const VALUE& value, int j) {
  return outside_range(ranges.range[j], real_part(value)) ? 1 : 0;
}

// The tokens are tested in order and p moves on only past a token that matched, so it goes no
// further than the closing unit. '[0 < t <= 1]' has 8 tokens, '<=' being two, and gives length 8.
int range_length(int t, int* length) {
  if (!token_is(t, "[")) return 0;
  int p = t + 1;
  if (is_sign(p)) ++p;
  bool lower = false;
  if (is_limit(p) && token_is(p + 1, "<")) {
    lower = true;
    p += 2;
    if (token_is(p, "=")) ++p;
  }
  if (!token_is_external(p)) unrecognized("x,y,z, or t expected as range variable.", p + 1);
  ++p;
  if (token_is(p, "<")) {
    ++p;
    if (token_is(p, "=")) ++p;
    if (is_sign(p)) ++p;
    if (!is_limit(p)) unrecognized("upper limit is wrong.");
    ++p;
    if (!token_is(p, "]")) {
      stop_with_line("*** Parser error: ']' expected in function definition entry:");
    }
  } else if (!lower || !token_is(p, "]")) {
    // A range with a lower limit may end after its variable, but '[t]' limits nothing and is
    // refused.
    unrecognized("Please reformulate.", p + 1);
  }
  *length = p + 1 - t;
  return 1;
}

// The '<' after a lower limit and the ']' are stepped over untested, so the groups must have the
// form that range_length accepts.
void parse_ranges(UDFT_ENTRY& function, int last, int variableCount) {
  if (!function.composition) {
    stop_with_pieces({"*** Parser warning: At entry: \n\t\t\t", current_line_text(),
                      "\n The function '", function.name,
                      "' was previously called in composition with other function(s).\n\t",
                      "Therefore, setting ranges now might lead to wrong results !"});
  }
  int& t = line_state.cursor;
  while (token_is(t, "[")) {
    ++t;
    RANGE_DEF range = {};
    const int lowerToken = t;
    bool hasLower = false;
    // This looks past the sign to see whether a limit and '<' follow; the cursor then goes back,
    // so that read_limit sees the sign.
    if (is_sign(t)) ++t;
    if (is_limit(t) && token_is(t + 1, "<")) hasLower = true;
    t = lowerToken;
    if (hasLower) {
      range.hasLower = 1;
      range.lower = read_limit(&t);
      ++t;
      if (token_is(t, "=")) {
        range.lowerInclusive = 1;
        ++t;
      }
    }
    copy_str(*line_state.line, range.name, t, 2);
    ++t;
    if (function.ranges) {
      for (int k = 0; k < function.ranges->count; ++k) {
        if (std::strcmp(function.ranges->range[k].name, range.name) == 0) {
          stop_with_pieces({"*** Parser error: for variable", range.name,
                            " in range definition at:", "\n\t\t", current_line_text(),
                            " \n Range defined several times."});
        }
      }
    } else {
      // Made with the first range, so a function without ranges keeps a null pointer, which the
      // calls test for.
      function.ranges = std::make_unique<RANGE_DEFS>();
    }
    RANGE_DEFS& ranges = *function.ranges;
    VX_CHECK_INDEX(ranges.count, 4);
    // A call hands over its arguments by position and tests argument j against range j, so range k
    // must name variable k: for f(x,y) the ranges go x, then y. The last definition is exempt, as
    // its variables are bound by name.
    if (!last && (ranges.count >= variableCount ||
                  std::strcmp(grammar_state.variables[ranges.count], range.name) != 0)) {
      range_error(
          " \n Range list differs from function's variables list \n\t\t (check the items' ORDER "
          "as well).");
    }
    if (token_is(t, "<")) {
      ++t;
      if (token_is(t, "=")) {
        range.upperInclusive = 1;
        ++t;
      }
      range.hasUpper = 1;
      range.upper = read_limit(&t);
    }
    ++t;  // "]"
    if (range.hasLower && range.hasUpper && range.upper < range.lower) {
      range_error(" \n Reversed min-max limits: min > max encountered.");
    }
    ranges.range[ranges.count++] = range;
  }
  // Too many ranges are caught in the loop; this catches too few, such as one range for f(x,y).
  if (!last && function.ranges->count != variableCount) {
    range_error(" \n Range list differs from function's variables list.");
  }
}

int outside_ranges(const RANGE_DEFS& ranges, const EXT_VARS& external) {
  int outside = 0;
  for (int j = 0; j < ranges.count; ++j) {
    const RANGE_DEF& range = ranges.range[j];
    int slot = -1;
    for (int k = 0; k < 4 && slot < 0; ++k) {
      if (external.value[k] && std::strcmp(external.name[k], range.name) == 0) slot = k;
    }
    if (slot < 0) {
      std::string message =
          "\n*** Parser error: Wrong function variables in the definition: \n\t\t ";
      message.append(definition_text()).append(" \n        One or several from:");
      for (int k = 0; k < 4; ++k) {
        if (external.value[k]) message.append(external.name[k]).append(" ");
      }
      stop_with_text(message + "expected. \n");
    }
    // The loop goes on after a value outside, so that a later range with an unbound variable still
    // stops the job.
    if (outside_range(range, *external.value[slot])) outside = 1;
  }
  return outside;
}

}  // namespace VX_EquationParser
