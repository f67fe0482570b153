#pragma once

#include "postfile/types/VX_TextPostFileType.h"

// PROSTAR tables (POST_DATA_FILE 11): element results only, per result block a
// "START " line (time, number of components, label) and one line per element (id and
// its values in nine significant digits). No mesh, no header, no node values.
class VX_PROSTAR_PostFileType : public VX_TextPostFileType {
 public:
  explicit VX_PROSTAR_PostFileType(const PostFileOut& out)
      : VX_TextPostFileType(post_file_traits::prostar, out) {}

  void BeginElementResults(FILE* stream, int step, int kind, double time, const char* label,
                           int components) override;
  void WriteElementValues(FILE* stream, int id, int count, const double* values,
                          int nodeCount) override;
};
