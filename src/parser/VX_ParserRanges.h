#pragma once

#include "parser/VX_ParserLexer.h"
#include "parser/VX_ParserValue.h"

// Range definitions: '[0 < t <= 1e-3] f(t) = ...', one per variable. Outside its ranges
// a function is 0 with derivative 0 and its expression is not evaluated. The limits
// are fixed when the definition is parsed. The range records and the test of one
// value are declared with the stack machine, which tests the arguments of calls.
namespace VX_EquationParser {

// 1 when a range definition starts at token t, with its number of tokens; 0 when token
// t is not "[". A malformed range stops the job.
int range_length(int t, int* length);
// Reads the range definitions at the cursor onto the function, which has just been
// parsed with `variableCount` variables.
void parse_ranges(UDFT_ENTRY& function, int last, int variableCount);
// 1 when a bound variable lies outside its range; a range whose variable is not bound
// stops the job.
int outside_ranges(const RANGE_DEFS& ranges, const EXT_VARS& external);

}  // namespace VX_EquationParser
