#pragma once

#include <cstdio>
#include <memory>
#include <string>

#include "basic/VX_Function.h"
#include "parser/VX_ParserGrammar.h"

// The face of the expression parser towards the card readers. A reader that takes a
// user-defined function hands the parser its open input file, positioned after the
// card title, and the one-letter names of up to four variables; the parser reads the
// definition lines that follow and returns a function object. At every evaluation the
// caller binds the variables to values and receives the value and, on request, the
// derivative with respect to one named variable (forward differentiation).
//
// Every error of reading, parsing or evaluation writes its message to "stderr" and
// stops the job with code 1. Parsing and evaluation are not re-entrant: one process-wide
// machine serves every function object.
namespace VX_EquationParser {

// A parsed user-defined function: the last definition of its text, with the user
// variables, functions and action tables of the whole text, which it owns and
// releases with itself. Usable wherever the system takes a time function.
class UD : public VX_TimeFunction {
 public:
  // Takes what parsing the text made, the names of the externally provided variables
  // (null or one character each) and the text itself.
  UD(ParsedText parsed, const char* const names[4], const char* text);

  // The value with t bound to the first variable.
  double Value(double t, int side) const override;
  // The derivative with respect to "t", t bound to the first variable.
  double Derivative(double t) const override;
  // The real part of the value with the four variables bound in order to the values
  // pointed at (null: not given); with `derivativeName` the derivative with respect to
  // that variable goes to *derivative.
  double Evaluate(const double* v0, const double* v1, const double* v2, const double* v3,
                  const char* derivativeName, double* derivative) const;

  const UDFT_ENTRY& Function() const { return *function; }
  const std::string& Text() const { return text; }
  const DefinitionSet& Set() const { return *set; }

 private:
  friend double Execute(const UD& f, const char* derivativeName, double* derivative,
                        int* derivativeUndefined, int* noDerivative);

  std::unique_ptr<DefinitionSet> set;
  UDFT_ENTRY* function;
  mutable EXT_VARS external;
  UDVT_ENTRY* bound[4];  // the user variable of each name, found once
  std::string text;
};

// Reads the definition that follows in the input file (lines up to the one holding
// ";;", lines beginning with "*" skipped) into the process-wide definition text, which
// messages quote until FreeEquation. Returns one more than the lines read.
int ReadDefinition(FILE* input);
// The definition text read last, or null after FreeEquation.
const char* DefinitionText();
// The offset in the input file of the first line of the definition read last (after the
// comment lines before it), or -1.
long DefinitionStart();
// A definition text that parses (DefinitionText) as the parser understood it: its tokens
// one blank apart, each constant by its kind and value, each definition ending in ";".
// Texts that differ only in blanks, in how they are split over lines or in how a
// constant of the same kind and value is written give the same tokens.
std::string DefinitionTokens(const char* text);

// Reads and parses the next definition of the input file; `lines` receives what
// ReadDefinition returned. Never returns null: any error stops the job.
std::unique_ptr<UD> Parse(FILE* input, const char* n0, const char* n1, const char* n2,
                          const char* n3, int* lines);
// Parses a definition text as Parse does once it has read it (the test entry of the
// parser): definitions separated by ";", the last one ending in ";;".
std::unique_ptr<UD> ParseText(const char* text, const char* n0, const char* n1 = nullptr,
                              const char* n2 = nullptr, const char* n3 = nullptr);

// Runs the function with the values bound in its record: the real part of the value;
// the derivative and the two derivative flags go to the outputs. A stepwise operation
// (the stepwise flag of the evaluation) makes the derivative undefined.
double Execute(const UD& f, const char* derivativeName, double* derivative,
               int* derivativeUndefined, int* noDerivative);

// Releases the definition text; every function object stays usable. Called once after
// all cards are read.
void FreeEquation();

}  // namespace VX_EquationParser
