/*
 * Parses a user function straight from the input stream, then books its lines and text as one
 * card.
 */
#include "source/core/VX_DefinitionCards.h"

#include "io/VX_CardInput.h"
#include "io/VX_File.h"

std::unique_ptr<VX_EquationParser::UD> read_definition_card(VX_TextFile* input, const char* title,
                                                            const char* n0, const char* n1,
                                                            const char* n2) {
  int lines = 0;
  std::unique_ptr<VX_EquationParser::UD> function =
      VX_EquationParser::Parse(input->Stream(), n0, n1, n2, nullptr, &lines);
  input->cardCount += lines;
  // The text and start line are asked for without naming a function, so fetch them before another
  // definition is parsed.
  const char* text = VX_EquationParser::DefinitionText();
  keep_card_text(input, VX_EquationParser::DefinitionStart(), title, text,
                 VX_EquationParser::DefinitionTokens(text));
  return function;
}
