/*
 * Settles conflicting flags into one kind of analysis: static beats ac, and transient is the
 * fallback.
 */
#include "basic/VX_AnalysisType.h"

void VX_AnalysisType::Normalize(int stepOption) {
  if (stepOption != 0) staticKind = 2;
  if (steadyCurrent && !transient) staticKind = 1;
  if (staticKind != 0) {
    ac = 0;
    transient = 0;
  } else if (ac) {
    electricKind = 0;
    transient = 0;
  } else {
    electricKind = 0;
    ac = 0;
    transient = 1;
  }
  if (electricKind != 0) nonLinear = 0;
  // Must follow the reset above, so that tempDepend wins over electricKind.
  if (tempDepend) nonLinear = 1;
  effectiveNonLinear = nonLinear;
}
