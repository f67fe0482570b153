#include "analysis/VX_AnalysisBoundaries.h"

#include "basic/VX_AnalysisType.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/VX_BoundaryCards.h"

void read_boundary_condition_cards(VX_TextFile* input) {
  const VX_AnalysisType& type = analysis_type;
  BoundaryCardAnalysis analysis;
  analysis.sliding = type.displacement2 != 0;
  analysis.electric = type.electricKind != 0;
  read_boundary_conditions(input, analysis);
}

void write_run_boundaries(VX_BinaryFile* file) {
  if (run_boundaries) run_boundaries->Write(file);
}

void read_run_boundaries(VX_BinaryFile* file) {
  if (run_boundaries) run_boundaries->Read(file);
}
