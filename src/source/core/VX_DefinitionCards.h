#pragma once

#include <memory>

#include "parser/VX_EquationParser.h"

class VX_TextFile;

// Reads the definition of a user function that follows in the input file
// (VX_EquationParser::Parse with the names of up to three variables), counts its lines
// in the file's card counter and keeps it as one card with the title, compared between
// the processes by its tokens (VX_EquationParser::DefinitionTokens) and named by the line
// on which it begins. The caller owns the function.
std::unique_ptr<VX_EquationParser::UD> read_definition_card(VX_TextFile* input, const char* title,
                                                            const char* n0,
                                                            const char* n1 = nullptr,
                                                            const char* n2 = nullptr);
