#include "analysis/VX_SourceCards.h"

#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_AnalysisType.h"
#include "source/VX_TimeEvolutions.h"

void read_time_evolution_cards(VX_TextFile* input) {
  TimeFunctionContext context;
  context.ac = VX_AnalysisType::Instance().ac != 0;
  context.acAngularFrequency = AcFrequency::Instance().angularFrequency;
  context.release = input_release;
  time_evolutions.Read(input, context);
}
