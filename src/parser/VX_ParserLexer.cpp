/*
 * Turns the text of one definition into an array of tokens and answers questions about them by
 * index. lex_line copies the text into a new CurrentLine, and scan walks that copy once, leaving
 * each token as an offset and length into it. The token tests and copy_str read the result back,
 * so they need a line that has been cut first. The line lives in the process-wide line_state, so
 * cutting a new one replaces the tokens before it. Text that forms no token stops the job.
 */
#include "parser/VX_ParserLexer.h"

#include <cctype>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "parser/VX_ParserMessages.h"

namespace VX_EquationParser {

LineState line_state = {nullptr, 0, nullptr};

namespace {

bool is_letter(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_digit(char c) { return std::isdigit(static_cast<unsigned char>(c)); }
bool is_name_character(char c) { return is_letter(c) || is_digit(c); }

[[noreturn]] void entry_error(std::string_view reason) {
  stop_with_pieces({"*** Parser error: Error in function definition entry:", "\n\t\t\t",
                    current_line_text(), "\n", reason});
}

// A number from position p: integer digits, a fraction, an exponent.
int scan_number(const char* text, int p, LEXICAL_UNIT* unit) {
  // A sign before the number is an operator of its own, so '2-3' gives three tokens; only the sign
  // of an exponent belongs here, as in '1e-3'. A point or an exponent makes the number real even
  // when its value is whole, so '2.' is real and '2' an integer.
  const int start = p;
  bool real = false;
  while (is_digit(text[p])) ++p;
  if (text[p] == '.') {
    real = true;
    ++p;
    while (is_digit(text[p])) ++p;
  }
  if (text[p] == 'e' || text[p] == 'E') {
    real = true;
    ++p;
    if (text[p] == '+' || text[p] == '-') ++p;
    if (!is_digit(text[p])) entry_error("Expecting exponent.");
    while (is_digit(text[p])) ++p;
  }
  const std::string digits(text + start, p - start);
  unit->isOperatorOrName = 0;
  // Digits beyond the 32-bit integers are the real number they write, not a clipped
  // integer.
  const double value = std::strtod(digits.c_str(), nullptr);
  if (real || value > INT_MAX) {
    set_complex(&unit->constant, value, 0.0);
  } else {
    set_integer(&unit->constant, static_cast<int32_t>(std::strtol(digits.c_str(), nullptr, 10)));
  }
  return p - start;
}

// A complex constant "{re, im}" from the "{" at position p.
int scan_complex(const char* text, int p, LEXICAL_UNIT* unit) {
  double re = 0.0, im = 0.0;
  char close = 0;
  int consumed = 0;
  // The %n at the end stores the number of characters read and does not count in the return value,
  // so a full match gives 3. For '{1, 2}' it stores 5, counted after the opening brace, and the
  // token length is 6.
  if (std::sscanf(text + p + 1, "%lf , %lf %c%n", &re, &im, &close, &consumed) != 3 ||
      close != '}') {
    stop_with_line("*** Parser error: Invalid complex constant in function definition entry:");
  }
  unit->isOperatorOrName = 0;
  set_complex(&unit->constant, re, im);
  return 1 + consumed;
}

[[noreturn]] void invalid_character(char c) {
  switch (c) {
    case '^':
      stop_with_pieces(
          {"\n*** Parser error: Invalid character '^' in function definition "
           "entry:\n \t\t\t ",
           current_line_text(), "     Use '**' for power-function."});
    case '>':
      stop_with_line("*** Parser error: nvalid character '>' in function definition entry:");
    case '~':
    case '?':
    case '$':
    case '&':
    case '|':
      stop_with_line(std::string("*** Parser error: Invalid character '") + c +
                     "' in function definition entry:");
    default:
      entry_error(std::string("Invalid character: '") + c + "'");
  }
}

void scan(CurrentLine& line) {
  const char* text = line.text;
  line.token.clear();
  line.token.reserve(token_block);
  int p = 0;
  for (;;) {
    while (std::isspace(static_cast<unsigned char>(text[p]))) ++p;
    const char c = text[p];
    LEXICAL_UNIT unit = {1, {}, p, 1};
    set_integer(&unit.constant, 0);
    // A '#' ends the line as ';' does, so the text after either is not cut into tokens.
    if (c == '\0' || c == '#' || c == ';') {
      unit.length = 0;
      line.token.push_back(unit);
      line.count = static_cast<int>(line.token.size()) - 1;
      return;
    }
    if (is_letter(c)) {
      while (is_name_character(text[p + unit.length])) ++unit.length;
    } else if (is_digit(c) || c == '.') {
      unit.length = scan_number(text, p, &unit);
    } else if (c == '{') {
      unit.length = scan_complex(text, p, &unit);
    } else if (c == '*') {
      // The longer operator wins: '2**3' has one '**' between its constants, not two '*'.
      if (text[p + 1] == '*') unit.length = 2;
    } else if (!std::strchr("!%()+,-/:<=[]", c)) {
      invalid_character(c);
    }
    if (line.token.size() + 2 >= line.token.capacity()) {
      line.token.reserve(line.token.capacity() + token_block);
    }
    line.token.push_back(unit);
    p += unit.length;
  }
}

const LEXICAL_UNIT& unit(int t) { return line_state.line->token[t]; }

}  // namespace

void set_current_line(const char* text) {
  auto line = std::make_unique<CurrentLine>();
  std::snprintf(line->text, sizeof line->text, "%s", text);
  line->count = 0;
  line_state.line = std::move(line);
  line_state.cursor = 0;
  quoted_current_line = line_state.line->text;
}

void lex_line(const char* text) {
  set_current_line(text);
  scan(*line_state.line);
}

void release_current_line() {
  line_state.line.reset();
  // The quoted pointer led into the released line, so it must be cleared with it.
  quoted_current_line = nullptr;
}

// The length must match as well as the characters, so 'sin' does not match 'sinh'. The index is
// not checked: t may go up to the count, where the closing unit stands.
int token_is(int t, const char* text) {
  const LEXICAL_UNIT& u = unit(t);
  const size_t n = std::strlen(text);
  return u.isOperatorOrName && static_cast<size_t>(u.length) == n &&
         std::strncmp(line_state.line->text + u.start, text, n) == 0;
}

int token_is_name(int t) {
  const LEXICAL_UNIT& u = unit(t);
  return u.isOperatorOrName && u.length > 0 && is_letter(line_state.line->text[u.start]);
}

int token_is_constant(int t) { return !unit(t).isOperatorOrName; }

int token_is_operand(int t) { return token_is_constant(t) || token_is_name(t); }

int token_is_external(int t) {
  if (token_is_constant(t) || !line_state.external) return 0;
  for (const auto& name : line_state.external->name) {
    // Unused name slots are skipped, since an empty name would match the closing unit of length 0.
    if (name[0] && token_is(t, name)) return 1;
  }
  return 0;
}

void token_value(int t, VALUE* out) { *out = unit(t).constant; }

void copy_str(const CurrentLine& line, char* destination, int t, int max) {
  const LEXICAL_UNIT& u = line.token[t];
  // The terminator needs a place too: a max of 20 takes tokens of up to 19 characters.
  if (u.length >= max)
    stop_with_message("*** Parser error: 'str' buffer overflow in 'copy_str()'.");
  std::memcpy(destination, line.text + u.start, u.length);
  destination[u.length] = '\0';
}

}  // namespace VX_EquationParser
