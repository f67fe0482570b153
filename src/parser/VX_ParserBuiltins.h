#pragma once

#include "parser/VX_ParserValue.h"

// The built-in functions of the expression language, rows 15 to 46 of the operation
// table. Each pops its arguments (the last written on top), computes the value for
// integer, real or complex input and, with a derivative variable, the derivative of the
// real part by the chain rule (the imaginary part of an argument counts as constant);
// it raises the evaluation flags where the value or the derivative does not exist and
// pushes one value. igamma and ibeta form the derivative in x only: a varying shape
// parameter leaves the derivative undefined. The stepwise functions (floor, ceil, rand,
// sgn at 0) form none: they raise the derivative-undefined flag with the stepwise flag
// and keep the argument's derivative.
namespace VX_EquationParser {

void builtin_sin(const AT_ENTRY&, const char*);
void builtin_cos(const AT_ENTRY&, const char*);
void builtin_tan(const AT_ENTRY&, const char*);
void builtin_asin(const AT_ENTRY&, const char*);
void builtin_acos(const AT_ENTRY&, const char*);
void builtin_atan(const AT_ENTRY&, const char*);
void builtin_atan2(const AT_ENTRY&, const char*);
void builtin_sinh(const AT_ENTRY&, const char*);
void builtin_cosh(const AT_ENTRY&, const char*);
void builtin_tanh(const AT_ENTRY&, const char*);
void builtin_asinh(const AT_ENTRY&, const char*);
void builtin_acosh(const AT_ENTRY&, const char*);
void builtin_atanh(const AT_ENTRY&, const char*);
void builtin_abs(const AT_ENTRY&, const char*);
void builtin_sgn(const AT_ENTRY&, const char*);
void builtin_sqrt(const AT_ENTRY&, const char*);
void builtin_exp(const AT_ENTRY&, const char*);
void builtin_log10(const AT_ENTRY&, const char*);
void builtin_log(const AT_ENTRY&, const char*);
void builtin_besj0(const AT_ENTRY&, const char*);
void builtin_besj1(const AT_ENTRY&, const char*);
void builtin_besy0(const AT_ENTRY&, const char*);
void builtin_besy1(const AT_ENTRY&, const char*);
void builtin_erf(const AT_ENTRY&, const char*);
void builtin_erfc(const AT_ENTRY&, const char*);
void builtin_gamma(const AT_ENTRY&, const char*);
void builtin_lgamma(const AT_ENTRY&, const char*);
void builtin_ibeta(const AT_ENTRY&, const char*);
void builtin_igamma(const AT_ENTRY&, const char*);
void builtin_rand(const AT_ENTRY&, const char*);
void builtin_floor(const AT_ENTRY&, const char*);
void builtin_ceil(const AT_ENTRY&, const char*);

}  // namespace VX_EquationParser
