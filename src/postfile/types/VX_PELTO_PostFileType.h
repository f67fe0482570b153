#pragma once

#include <ctime>

#include "io/VX_PostFileType.h"

// The Pelto post-processor's records (POST_DATA_FILE 4): a numbered header with the date
// and time of writing, an element block (record 13), node and element result blocks
// (93 and 95, three values per entity: further values are dropped, missing ones written
// as 0.0) and the trailer 99 when the file is closed. Node blocks are opened (12) and
// closed but stay empty: the type writes no coordinates and no displacements.
class VX_PELTO_PostFileType : public VX_PostFileType {
 public:
  void WriteHeader(FILE* stream) override;
  void EndNodeBlock(FILE* stream) override;
  void EndResultBlock(FILE* stream) override;
  void BeginNodeBlock(FILE* stream) override;
  void BeginElementBlock(FILE* stream) override;
  void WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type, const int* nodeIds,
                         int property, double value, int colour) override;
  void WriteFacetElement(FILE* stream, int64_t id, const VX_FacetElementType* type,
                         const int* nodeIds, int property) override;
  void WriteLineElement(FILE* stream, int id, const int* nodeIds, int property) override;
  void BeginNodeResults(FILE* stream, int step, int kind, double time, const char* label,
                        int components) override;
  void WriteNodeValues(FILE* stream, int id, int count, const double* values) override;
  void BeginElementResults(FILE* stream, int step, int kind, double time, const char* label,
                           int components) override;
  void WriteElementValues(FILE* stream, int id, int count, const double* values,
                          int nodeCount) override;
  // Writes "99" and closes an open file; a closed file is left alone.
  void Close(VX_File* file) override;
};

// The calendar time the Pelto header shows: the local time now. Tests put a fixed
// clock here; the run keeps the default.
extern std::tm (*pelto_clock)();
