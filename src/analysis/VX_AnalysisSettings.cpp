/*
 * Turns the release word of the input into a number and defines the global box division pointer,
 * null at start.
 */
#include "analysis/VX_AnalysisSettings.h"

#include <cstdio>
#include <cstdlib>

#include "basic/VX_Error.h"
#include "io/VX_RunFiles.h"

double release_number(VX_AnalysisSettings& settings, const char* text) {
  if (text) {
    std::snprintf(settings.release_text, sizeof settings.release_text, "%s", text);
    if (settings.release_text[0] != 'r' && settings.release_text[0] != 'R') {
      stop_run(1, StopLog::errors, "**** Please add release Number r?.? at initial of input file\n");
    }
  }
  // An empty stored word gives 0.0 without parsing; "r7.9" skips its letter and gives 7.9.
  return settings.release_text[0] ? std::strtod(settings.release_text + 1, nullptr) : 0.0;
}

VX_Division* box_division = nullptr;
