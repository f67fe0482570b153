#pragma once

#include "parser/VX_ParserValue.h"

// Range definitions: '[0 < t <= 1e-3] f(t) = ...', one per variable. Outside its ranges
// a function is 0 with derivative 0 and its expression is not evaluated. The range
// records and the test of one value are declared with the stack machine, which tests
// the arguments of calls.
