#pragma once

#include <memory>
#include <vector>

#include "parser/VX_ParserValue.h"

// The definition lexer: cuts the parser's current line (one definition, from its first
// non-blank character through its ";") into names, operators and constants. Constants
// are converted here, so the parser only copies them into its action tables.
namespace VX_EquationParser {

// The externally provided variables of a definition: up to four one-letter names and,
// at each evaluation, pointers to their values (null: not given at this evaluation).
struct EXT_VARS {
  char name[4][2];
  const double* value[4];
};

// One token: a name or operator (flag 1) or a constant (flag 0) with its value, by its
// offset and length in the line text.
struct LEXICAL_UNIT {
  int isOperatorOrName;
  VALUE constant;
  int start;
  int length;
};

// Characters of the current line's text with its terminator.
constexpr int line_text_size = 200;
// Units the token array starts with and grows by.
constexpr int token_block = 400;

// The definition being parsed and its tokens. After the last token the array holds a
// closing unit (flag 1, length 0) that the count leaves out; the token tests take it
// for the empty text only.
struct CurrentLine {
  char text[line_text_size];
  std::vector<LEXICAL_UNIT> token;
  int count;
};

// The lexer's and parser's position: the current line (null outside a parse), the
// token cursor and the externally provided variables of the text being parsed.
struct LineState {
  std::unique_ptr<CurrentLine> line;
  int cursor;
  const EXT_VARS* external;
};
extern LineState line_state;

// Makes `text` (at most line_text_size - 1 characters are kept) the current line,
// quoted by the parser's messages, and cuts it into tokens; the cursor goes to 0.
// Lexical errors stop the job.
void lex_line(const char* text);
// Makes `text` the current line without cutting it into tokens.
void set_current_line(const char* text);
// Releases the current line; messages then quote no line.
void release_current_line();

// Token tests on the current line.
int token_is(int t, const char* text);
int token_is_name(int t);
int token_is_constant(int t);
int token_is_operand(int t);
int token_is_external(int t);
// The constant of token t.
void token_value(int t, VALUE* out);
// Copies token t into destination and terminates it; a token of max or more
// characters stops the job.
void copy_str(const CurrentLine& line, char* destination, int t, int max);

}  // namespace VX_EquationParser
