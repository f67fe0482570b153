/*
 * Translates the analysis's settings into the plain flags that the boundary card reader takes, and
 * forwards binary storage to the run's boundaries when there are any.
 */
#include "analysis/VX_AnalysisBoundaries.h"

#include "analysis/VX_Analysis.h"
#include "analysis/VX_RunServices.h"
#include "analysis/VX_Settings.h"
#include "basic/VX_AnalysisType.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/VX_BoundaryCards.h"

void read_boundary_condition_cards(VX_Analysis* analysis, VX_TextFile* input) {
  const VX_AnalysisType& type = analysis->AnalysisType();
  BoundaryCardAnalysis cards;
  cards.sliding = type.displacement2 != 0;
  cards.electric = type.electricKind != 0;
  // All three must agree: staticKind 1 with steadyCurrent 1, or with a non-zero electricKind,
  // gives false.
  cards.magnetostatic = type.staticKind != 0 && type.electricKind == 0 && type.steadyCurrent == 0;
  cards.infiniteIntegrands = analysis->Services().infiniteIntegrands;
  read_boundary_conditions(input, cards, analysis->Settings().boundary,
                           analysis->Settings().geometry);
}

void write_run_boundaries(VX_BinaryFile* file) {
  if (run_boundaries) run_boundaries->Write(file);
}

// No marker records whether boundaries were written, so run_boundaries must be set here exactly
// when it was at writing.
void read_run_boundaries(VX_BinaryFile* file) {
  if (run_boundaries) run_boundaries->Read(file);
}
