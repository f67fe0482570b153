#include "analysis/VX_SourceCards.h"

#include <cstdio>

#include "analysis/VX_AnalysisSettings.h"
#include "analysis/VX_AnalysisType.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "source/VX_TimeEvolutions.h"

void read_time_evolution_cards(VX_TextFile* input) {
  // The SOURCE block before these cards is not read yet, so an input that reaches
  // this point ends before it; such an input is read like one without the block.
  if (!has_data_line(input->Stream())) {
    if (check_stream) {
      std::fprintf(check_stream, "**** No time-function cards in file %s: skipped. ****\n",
                   input->Name().c_str());
    }
    return;
  }
  TimeFunctionContext context;
  context.ac = VX_AnalysisType::Instance().ac != 0;
  context.acAngularFrequency = AcFrequency::Instance().angularFrequency;
  context.release = input_release;
  time_evolutions.Read(input, context);
}
