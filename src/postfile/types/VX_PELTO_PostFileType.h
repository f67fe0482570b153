#pragma once

#include <ctime>

#include "postfile/types/VX_TextPostFileType.h"

// The Pelto post-processor's records (POST_DATA_FILE 4): a numbered header with the date
// and time of writing, an element block (record 13), node and element result blocks
// (93 and 95, three values per entity: further values are dropped, missing ones written
// as 0.0) and the trailer 99 when an open file is closed. Node blocks are opened (12) and
// closed but stay empty: the type writes no coordinates and no displacements.
class VX_PELTO_PostFileType : public VX_TextPostFileType {
 public:
  explicit VX_PELTO_PostFileType(const PostFileOut& out)
      : VX_TextPostFileType(post_file_traits::pelto, out) {}

  void WriteHeader(FILE* stream) override;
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

 private:
  // The record of an element of `base` + its node count in the Noryx order.
  template <class Type>
  void WriteElement(FILE* stream, int64_t id, const Type* type, const int* nodeIds, int property,
                    int base) const;
  // "  <id><code><property><property>" and the node ids, six on the first line and
  // nine on each further line after eight blanks.
  void WriteRecord(FILE* stream, int64_t id, int code, int property, const int* ids,
                   int count) const;
  // The first three values, 0.0 for those the entity does not have.
  void WriteThree(VX_TextBuffer& text, int count, const double* values) const;
};

// The calendar time the Pelto header shows: the local time now. Tests put a fixed
// clock here; the run keeps the default.
extern std::tm (*pelto_clock)();
