/*
 * Settles the process-wide analysis record so that exactly one of static, AC and transient
 * remains.
 */
#include "analysis/VX_AnalysisType.h"

int step_option = 0;

VX_AnalysisType& VX_AnalysisType::Instance() {
  static VX_AnalysisType record = {};
  return record;
}

void VX_AnalysisType::Normalize() {
  if (step_option != 0) staticKind = 2;
  // Tested after the step option, so a steady current without time dependence turns kind 2 into 1.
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
  if (tempDepend) nonLinear = 1;
  nonlinearNetwork = 0;
  effectiveNonLinear = nonLinear;
  positionIteration = 0;
}
