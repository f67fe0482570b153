/*
 * Turns definition lines of an input file into function objects and evaluates them. Parse has
 * ReadDefinition collect and strip the text in a process-wide buffer, and ParseText then builds a
 * UD that keeps its own copy. For an evaluation, Evaluate stores the caller's pointers in the UD
 * and Execute copies the values into the parsed variables, runs the action table and pops the
 * result. The evaluation flags and the value stack are shared by all functions, so Execute clears
 * both before running the actions.
 */
#include "parser/VX_EquationParser.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <string>

#include "basic/VX_Allocator.h"
#include "parser/VX_ParserLexer.h"
#include "parser/VX_ParserMessages.h"
#include "parser/VX_ParserRanges.h"

namespace VX_EquationParser {

namespace {

constexpr int text_buffer_size = 1000;
constexpr int line_buffer_size = 200;
// Counted lines only: the 50th must hold the concluding ";;", or reading stops with an error.
constexpr int max_definition_lines = 50;

char* text_buffer = nullptr;
long definition_start = -1;

// quoted_definition_text points into the same buffer, so it has to be cleared together with it.
void release_text_buffer(const char* tag) {
  named_free(text_buffer, tag);
  text_buffer = nullptr;
  quoted_definition_text = nullptr;
}

[[noreturn]] void reading_error(const std::string& read, const char* reason) {
  stop_with_pieces({"*** Parser input error: Error when reading function definition lines: \n\t",
                    reason, "\n Read: '", read, "'"});
}

// Only the first character of a name is copied; the cleared record supplies the terminator and
// leaves an absent name empty, which the UD constructor tests for.
void external_names(EXT_VARS* external, const char* const names[4]) {
  *external = {};
  for (int k = 0; k < 4; ++k) {
    if (names[k]) external->name[k][0] = names[k][0];
  }
}

std::string point_list(const EXT_VARS& external) {
  std::string list;
  for (int k = 0; k < 4; ++k) {
    if (!external.value[k]) continue;
    char item[64];
    std::snprintf(item, sizeof item, "%s=%lf ", external.name[k], *external.value[k]);
    list += item;
  }
  return list;
}

}  // namespace

namespace {
std::string evaluation_error(const UD& f) {
  return std::string("\n*** Parser error: Evaluation error for function '") + f.Function().name +
         "' :\n";
}
}  // namespace

// A name that was not given gets a null entry in bound, which Execute skips.
UD::UD(ParsedText parsed, const char* const names[4], const char* text)
    : set(std::move(parsed.set)), function(parsed.function), text(text) {
  external_names(&external, names);
  for (int k = 0; k < 4; ++k)
    bound[k] = external.name[k][0] ? set->FindVariable(external.name[k]) : nullptr;
}

double UD::Value(double t, int) const {
  return Evaluate(&t, nullptr, nullptr, nullptr, nullptr, nullptr);
}

// The value is bound by position but the derivative is chosen by the name "t", so the two agree
// when the first variable was named "t".
double UD::Derivative(double t) const {
  double derivative = 0.0;
  Evaluate(&t, nullptr, nullptr, nullptr, "t", &derivative);
  return derivative;
}

double UD::Evaluate(const double* v0, const double* v1, const double* v2, const double* v3,
                    const char* derivativeName, double* derivative) const {
  // Pointers are stored, not values: they must stay valid until Execute returns.
  external.value[0] = v0;
  external.value[1] = v1;
  external.value[2] = v2;
  external.value[3] = v3;
  double d = 0.0;
  int derivativeUndefined = 0, noDerivative = 0;
  const double value = Execute(*this, derivativeName, &d, &derivativeUndefined, &noDerivative);
  if (derivative) *derivative = d;
  return value;
}

double Execute(const UD& f, const char* derivativeName, double* derivative,
               int* derivativeUndefined, int* noDerivative) {
  clear_evaluation_flags();
  const EXT_VARS& external = f.external;
  for (int k = 0; k < 4; ++k) {
    if (external.value[k] && f.bound[k]) {
      f.bound[k]->undefined = 0;
      set_complex(&f.bound[k]->value, *external.value[k], 0.0);
    }
  }
  // Outside its ranges the function is 0 with derivative 0 and no action runs. The two flag
  // outputs are not written on this path, so the caller must initialise them, as Evaluate does.
  if (f.function->ranges && outside_ranges(*f.function->ranges, external)) {
    *derivative = 0.0;
    return 0.0;
  }
  reset_value_stack();
  run_actions(*f.function->at, derivativeName);
  *derivativeUndefined = evaluation_flags.derivativeUndefined;
  *noDerivative = evaluation_flags.noDerivative;
  VALUE result;
  pop_value(&result);
  *derivative = result.derivative;
  const double value = real_part(result);
  // The result was the one value due on the stack; anything left means the actions pushed more
  // than they consumed.
  if (value_stack_count() != 0) {
    stop_with_pieces({"Parser error:  internal error--stack not empty for:\n\t\t", f.text,
                      " \n (function called with too many parameters ?)"});
  }
  // A NaN fails both comparisons: it is no value either.
  if (evaluation_flags.undefined || !(value <= 1e37 && value >= -1e37)) {
    stop_with_text(evaluation_error(f) + " Undefined result in point: " + point_list(external));
  }
  // An undefined derivative stops the job only if one was asked for; otherwise just the flag is
  // passed on.
  if (derivativeName && evaluation_flags.derivativeUndefined) {
    stop_with_text(evaluation_error(f) + " Undefined derivative in point: " + point_list(external));
  }
  return value;
}

int ReadDefinition(FILE* input) {
  // Pointers obtained earlier from DefinitionText become invalid here.
  release_text_buffer("equation");
  text_buffer = static_cast<char*>(named_calloc(text_buffer_size, 1, "equation"));
  quoted_definition_text = text_buffer;
  int lines = 1;
  std::string read;
  definition_start = -1;
  for (;;) {
    // Zeroed so that a failed read, at end of file or without an input, counts as an empty line;
    // the loop then still ends, at the line limit.
    char buffer[line_buffer_size] = {};
    // Taken before the read, so that it is the offset of the line's start.
    const long start = input ? std::ftell(input) : -1;
    if (input && std::fgets(buffer, sizeof buffer, input) && buffer[0] == '*') continue;
    if (lines == 1) definition_start = start;
    ++lines;
    size_t n = std::strlen(buffer);
    while (n > 0 && (buffer[n - 1] == '\n' || buffer[n - 1] == '\r')) buffer[--n] = '\0';
    const char* p = buffer;
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    const bool concluded = std::strstr(p, ";;") != nullptr;
    // Keeps the text to at most 999 characters, leaving room for the terminator in text_buffer.
    if (read.size() + std::strlen(p) >= text_buffer_size) {
      stop_with_pieces(
          {"Parser error: Definition too long: \n\t\t\t", read, "\n Please reformulate."});
    }
    // Pieces are joined without a separator and lose their leading blanks: "si" followed by
    // "n(t);;" reads as "sin(t);;".
    read += p;
    if (concluded) break;
    if (lines > max_definition_lines) {
      reading_error(read, read.empty() ? "Empty definition."
                                       : "Too many definition lines or not found concluding "
                                         "line ('...;;')");
    }
  }
  // Drops what follows the last semicolon before comments are handled, so "f=t;; # note" becomes
  // "f=t;;" and its single '#' does not count as unbalanced.
  read.erase(read.rfind(';') + 1);
  size_t length = 0;
  bool inComment = false;
  // Each '#' switches the comment state, also across joined lines: "t#gain#*2;;" becomes "t*2;;".
  // No terminator is written; the zero fill of the buffer ends the text.
  for (char c : read) {
    if (c == '#') {
      inComment = !inComment;
    } else if (!inComment) {
      text_buffer[length++] = c;
    }
  }
  if (inComment) {
    stop_with_pieces(
        {"*** Parser error: Unbalanced comment symbol '#' in expression:", "\n\t\t\t", read});
  }
  return lines;
}

const char* DefinitionText() { return text_buffer; }

long DefinitionStart() { return definition_start; }

namespace {

// A constant by its kind and value: an integer as written, a real or complex number as
// "{re,im}" ("%.17g", -0 as 0), so 1.0 and 1e0 agree and the integer 1 stays apart.
std::string constant_text(const VALUE& value) {
  char text[64];
  if (value.type == integer_type) {
    std::snprintf(text, sizeof text, "%d", value.integer);
  } else {
    // Seventeen significant digits tell any two different doubles apart; two numbers of at most 24
    // characters fit in the buffer.
    std::snprintf(text, sizeof text, "{%.17g,%.17g}", value.re + 0.0, value.im + 0.0);
  }
  return text;
}

}  // namespace

std::string DefinitionTokens(const char* text) {
  std::string tokens;
  for (const char* p = text; p && *p;) {
    while (std::isspace(static_cast<unsigned char>(*p))) ++p;
    // Text after the last semicolon gives no tokens.
    const char* end = std::strchr(p, ';');
    if (!end) break;
    lex_line(std::string(p, end).c_str());
    const CurrentLine& line = *line_state.line;
    for (int t = 0; t < line.count; ++t) {
      const LEXICAL_UNIT& unit = line.token[static_cast<size_t>(t)];
      if (t > 0) tokens += ' ';
      if (unit.isOperatorOrName) {
        // The unit is only a position in the lexer's current line, so its characters are copied
        // before the next lex_line.
        tokens.append(line.text + unit.start, static_cast<size_t>(unit.length));
      } else {
        tokens += constant_text(unit.constant);
      }
    }
    tokens += ';';
    p = end + 1;
  }
  release_current_line();
  return tokens;
}

std::unique_ptr<UD> ParseText(const char* text, const char* n0, const char* n1, const char* n2,
                              const char* n3) {
  const char* const names[4] = {n0, n1, n2, n3};
  EXT_VARS external;
  external_names(&external, names);
  return std::make_unique<UD>(parse_text(text, external), names, text);
}

std::unique_ptr<UD> Parse(FILE* input, const char* n0, const char* n1, const char* n2,
                          const char* n3, int* lines) {
  *lines = ReadDefinition(input);
  // The UD holds the text as a string of its own, so it outlives the next ReadDefinition and
  // FreeEquation.
  return ParseText(text_buffer, n0, n1, n2, n3);
}

void FreeEquation() { release_text_buffer("equation in parser"); }

}  // namespace VX_EquationParser
