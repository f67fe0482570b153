#include "analysis/VX_AnalysisSettings.h"

#include <cstdio>
#include <cstdlib>

#include "basic/VX_Error.h"
#include "io/VX_RunFiles.h"

VX_RunSettings run_settings;

double& input_release = program_release.inputRelease;

double release_number(const char* text) {
  if (text) {
    std::snprintf(run_settings.release_text, sizeof run_settings.release_text, "%s", text);
    if (run_settings.release_text[0] != 'r' && run_settings.release_text[0] != 'R') {
      stop_run(1, StopLog::errors, "**** Please add release Number r?.? at initial of input file\n");
    }
  }
  return run_settings.release_text[0] ? std::strtod(run_settings.release_text + 1, nullptr) : 0.0;
}

VX_Division* box_division = nullptr;
