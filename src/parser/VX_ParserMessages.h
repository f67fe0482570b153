#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

// The message forms of the expression parser. Every message goes to "stderr" and
// stops the job with exit code 1; user text is copied as it is, never used as a format.
namespace VX_EquationParser {

// The texts that messages quote: the definition text (from its reading until it is
// released after the input phase) and the current line (while a text is parsed).
// Null when absent; a message piece that would quote an absent text is left empty.
extern const char* quoted_definition_text;
extern const char* quoted_current_line;
inline const char* definition_text() {
  return quoted_definition_text ? quoted_definition_text : "";
}
inline const char* current_line_text() { return quoted_current_line ? quoted_current_line : ""; }

// The text as it is.
[[noreturn]] void stop_with_text(const std::string& text);
// "\n<message>\n \t\t\t<current line>\n".
[[noreturn]] void stop_with_line(std::string_view message);
// "\n<message> \n".
[[noreturn]] void stop_with_message(std::string_view message);
// The pieces one after another (empty ones add nothing), framed by "\n"; `prefix` is
// written before the frame.
[[noreturn]] void stop_with_pieces(std::initializer_list<std::string_view> pieces,
                                   std::string_view prefix = {});

// The pieces of an evaluation error about the definition text:
// "<head>", "\n\t\t\t", the definition text, "\n", "<reason>".
[[noreturn]] void stop_in_definition(std::string_view head, std::string_view reason);

}  // namespace VX_EquationParser
