#include "analysis/VX_SourceCards.h"

#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_AnalysisType.h"
#include "analysis/VX_PendingServices.h"
#include "source/VX_TimeEvolutions.h"

void read_time_evolution_cards(VX_TextFile* input) {
  // The SOURCE block before these cards is not read yet, so an input that reaches
  // this point ends before it; such an input is read like one without the block.
  if (pending::input_ends_before(input, "time-function cards", "skipped")) return;
  TimeFunctionContext context;
  context.ac = VX_AnalysisType::Instance().ac != 0;
  context.acAngularFrequency = AcFrequency::Instance().angularFrequency;
  context.release = input_release;
  time_evolutions.Read(input, context);
}
