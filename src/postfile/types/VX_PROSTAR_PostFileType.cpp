/*
 * Prints each element result block straight to the stream, a START line followed by one line per
 * element, with no buffer between.
 */
#include "postfile/types/VX_PROSTAR_PostFileType.h"

#include <cstdio>

#include "io/VX_File.h"

void VX_PROSTAR_PostFileType::BeginElementResults(FILE* stream, int, int, double time,
                                                  const char* label, int components) {
  std::fprintf(stream, "START %16.9G %4d %s\n", time, components, label);
}

void VX_PROSTAR_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                                 const double* values, int) {
  // Nine columns and a blank, then 17 characters per value: three values make 61.
  std::fprintf(stream, "%9d ", id);
  for (int k = 0; k < count; ++k) std::fprintf(stream, "%16.9G ", values[k]);
  std::fputc('\n', stream);
}

void VX_PROSTAR_PostFileType::Close(VX_File* file) { file->Close(); }
