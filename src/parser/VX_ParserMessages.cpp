/*
 * Builds parser messages from their pieces and hands them to stop_run, which ends the job, so a
 * caller needs no path for going on after an error.
 */
#include "parser/VX_ParserMessages.h"

#include "basic/VX_Error.h"

namespace VX_EquationParser {

// The two pointers are borrowed: whoever sets one must clear it before the text it leads to is
// released.
const char* quoted_definition_text = nullptr;
const char* quoted_current_line = nullptr;

void stop_with_text(const std::string& text) { stop_run(1, StopLog::errors, text); }

void stop_with_line(std::string_view message) {
  std::string text = "\n";
  text.append(message).append("\n \t\t\t").append(current_line_text()).append("\n");
  stop_run(1, StopLog::errors, text);
}

void stop_with_message(std::string_view message) {
  std::string text = "\n";
  text.append(message).append(" \n");
  stop_run(1, StopLog::errors, text);
}

void stop_with_pieces(std::initializer_list<std::string_view> pieces, std::string_view prefix) {
  std::string text(prefix);
  text += "\n";
  for (std::string_view piece : pieces) text.append(piece);
  text += "\n";
  stop_run(1, StopLog::errors, text);
}

void stop_in_definition(std::string_view head, std::string_view reason) {
  stop_with_pieces({head, "\n\t\t\t", definition_text(), "\n", reason});
}

}  // namespace VX_EquationParser
