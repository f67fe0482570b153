#pragma once

#include <cstdio>
#include <string>

#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"

// Checks of the analysis cards: a value that fails is a card error on the input file.

inline void require(VX_TextFile* input, bool ok, const std::string& reason) {
  if (!ok) card_error(input, reason);
}

inline bool in_range(int v, int low, int high) { return v >= low && v <= high; }

// Writes a progress line to "check" and flushes it.
inline void check_line(const char* text) {
  if (!check_stream) return;
  std::fputs(text, check_stream);
  std::fflush(check_stream);
}
