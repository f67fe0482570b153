/*
 * Tests the lexer by itself: lex_line cuts one definition into the tokens of line_state.line, and
 * the tests read them back through the token_ functions, copy_str or the tokens helper. That state
 * is global, so each lex_line replaces the tokens before it, and every test ends by releasing the
 * current line. Token numbers start at 0.
 */
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "parser/VX_ParserLexer.h"
#include "parser/VX_ParserMessages.h"
#include "support/JobStop.h"

using namespace VX_EquationParser;

namespace {

// The tokens of the current line, constants written as "i<n>" or "c<re>,<im>".
std::vector<std::string> tokens() {
  // Copies the tokens into strings of their own, so the result no longer depends on the current
  // line.
  std::vector<std::string> words;
  const CurrentLine& line = *line_state.line;
  for (int t = 0; t < line.count; ++t) {
    const LEXICAL_UNIT& u = line.token[t];
    if (u.isOperatorOrName) {
      // A name or operator is kept as a start and a length within the line text, without a
      // terminating zero of its own.
      words.emplace_back(line.text + u.start, u.length);
    } else if (u.constant.type == integer_type) {
      words.push_back("i" + std::to_string(u.constant.integer));
    } else {
      char text[80];
      // %g keeps six significant digits, which is why 99999999999 is expected below as c1e+11.
      std::snprintf(text, sizeof text, "c%g,%g", u.constant.re, u.constant.im);
      words.emplace_back(text);
    }
  }
  return words;
}

}  // namespace

TEST(Lexer, CutsDefinitionsIntoNamesOperatorsAndConstants) {
  struct Case {
    const char* text;
    std::vector<std::string> tokens;
  };
  // A number is an integer only without point or exponent and when it fits in 32 bits: 2147483647
  // stays one, 99999999999 turns real. A sign is a token of its own except inside braces, where
  // the complex constant is one token. Both # and ; end the line.
  const Case cases[] = {
      {"f(t)=3.e2*t;", {"f", "(", "t", ")", "=", "c300,0", "*", "t"}},
      {"3", {"i3"}},
      {"3.", {"c3,0"}},
      {".", {"c0,0"}},
      {"1e5", {"c100000,0"}},
      {"2.5E-1", {"c0.25,0"}},
      {"99999999999", {"c1e+11,0"}},
      {"2147483647", {"i2147483647"}},
      {"t**2", {"t", "**", "i2"}},
      {"t*-2", {"t", "*", "-", "i2"}},
      {"{1.5, -2}", {"c1.5,-2"}},
      {"_a1 b_2!%:<=[],/", {"_a1", "b_2", "!", "%", ":", "<", "=", "[", "]", ",", "/"}},
      {"2x", {"i2", "x"}},
      {"a # b", {"a"}},
      {"  a ; b", {"a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    lex_line(c.text);
    EXPECT_EQ(tokens(), c.tokens);
    // Lexing must leave the cursor at the first token, where parsing starts.
    EXPECT_EQ(line_state.cursor, 0);
  }
  lex_line("{1,2}+x");
  // The length covers the whole constant, braces included: {1,2} has 5 characters.
  EXPECT_EQ(line_state.line->token[0].length, 5);
  release_current_line();
}

TEST(Lexer, TokenTestsAndTheClosingUnit) {
  EXT_VARS external = {{"x", "y", "z", ""}, {}};
  line_state.external = &external;
  // Tokens by number: f 0, ( 1, x 2, comma 3, q 4, ) 5, = 6, y 7, ** 8, 2 9.
  lex_line("f(x, q) = y ** 2;");
  EXPECT_TRUE(token_is(0, "f"));
  EXPECT_FALSE(token_is(0, "fo"));
  EXPECT_TRUE(token_is_name(0));
  EXPECT_FALSE(token_is_name(1));
  EXPECT_TRUE(token_is_external(2));
  EXPECT_FALSE(token_is_external(4));
  EXPECT_TRUE(token_is_external(7));
  EXPECT_TRUE(token_is(8, "**"));
  EXPECT_TRUE(token_is_constant(9));
  EXPECT_TRUE(token_is_operand(9));
  EXPECT_FALSE(token_is_operand(8));
  VALUE v;
  token_value(9, &v);
  EXPECT_EQ(v.integer, 2);
  // The closing unit after the last token is the empty text and nothing else.
  EXPECT_EQ(line_state.line->count, 10);
  EXPECT_TRUE(token_is(10, ""));
  EXPECT_FALSE(token_is_name(10) || token_is_operand(10) || token_is_external(10));
  char name[50];
  copy_str(*line_state.line, name, 4, 50);
  EXPECT_STREQ(name, "q");
  // external is a local variable, so the global pointer to it must be cleared before the test
  // returns.
  line_state.external = nullptr;
  release_current_line();
}

TEST(Lexer, LongDefinitionsGrowTheTokenArray) {
  std::string text;
  // 99 times two tokens plus the last a gives 199; the semicolon is not counted.
  for (int k = 0; k < 99; ++k) text += "a+";
  text += "a;";
  lex_line(text.c_str());
  EXPECT_EQ(line_state.line->count, 199);
  // The buffer size includes the terminating zero: 49 characters fit into 50 bytes, while 50
  // characters stop the job.
  const std::string fifty(50, 'n');
  lex_line((fifty + "+" + std::string(49, 'm')).c_str());
  char name[50];
  copy_str(*line_state.line, name, 2, 50);
  EXPECT_EQ(std::string(name), std::string(49, 'm'));
  EXPECT_STOP(copy_str(*line_state.line, name, 0, 50), 1,
              "\n\\*\\*\\* Parser error: 'str' buffer overflow in 'copy_str\\(\\)'. \n");
  release_current_line();
}

TEST(Lexer, InvalidInputStopsWithItsMessage) {
  struct Case {
    const char* text;
    const char* message;
  };
  // Messages quote the definition as it was typed. The last case proves that the text is never
  // used as a format, since its %s and %n must come out unchanged.
  const Case cases[] = {
      {"f(t) = 1.5e+;",
       "Error in function definition entry:\n\t\t\tf\\(t\\) = 1.5e\\+;\nExpecting exponent.\n$"},
      {"{1,2",
       "^\n\\*\\*\\* Parser error: Invalid complex constant in function definition entry:\n "
       "\t\t\t\\{1,2\n$"},
      {"{1 2}", "Invalid complex constant in function definition entry:"},
      {"a>b",
       "^\n\\*\\*\\* Parser error: nvalid character '>' in function definition entry:\n "
       "\t\t\ta>b\n$"},
      {"a^2",
       "^\n\n\\*\\*\\* Parser error: Invalid character '\\^' in function definition entry:\n "
       "\t\t\t a\\^2     Use '\\*\\*' for power-function.\n$"},
      {"a~b", "Invalid character '~' in function definition entry:\n \t\t\ta~b\n$"},
      {"a?b", "Invalid character '\\?' in function definition entry:"},
      {"a$b", "Invalid character '\\$' in function definition entry:"},
      {"a&b", "Invalid character '&' in function definition entry:"},
      {"a|b", "Invalid character '\\|' in function definition entry:"},
      {"a\"b", "Error in function definition entry:\n\t\t\ta\"b\nInvalid character: '\"'\n$"},
      {"a@%s%n", "\t\t\ta@%s%n\nInvalid character: '@'"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_STOP(lex_line(c.text), 1, c.message);
  }
  // Releasing must also work when the last lex_line was stopped midway.
  release_current_line();
}
