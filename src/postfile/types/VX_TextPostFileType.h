#pragma once

#include <cstdint>
#include <cstdio>

#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "postfile/types/VX_PostFileTraits.h"

class VX_TextBuffer;

// The part of the text post-file types that their traits decide: the text of every
// stream goes through the shared text buffer (VX_TextBuffer::Shared), handed to the
// stream at the lines of the traits, at the end of every block, at FlushResult and on
// Close; the block lines, the header, the end of the data and the line before an open
// file is closed come from the traits; element records take their node order and id
// layout from them. Each format derives from it and writes its own records.
class VX_TextPostFileType : public VX_PostFileType {
 public:
  // The header of the traits.
  void WriteHeader(FILE* stream) override;
  void WriteEndData(FILE* stream) override;
  void BeginNodeBlock(FILE* stream) override;
  void BeginElementBlock(FILE* stream) override;
  void EndNodeBlock(FILE* stream) override;
  void EndResultBlock(FILE* stream) override;
  void FlushResult(FILE* stream, int step, const char* name, int setNumber, int flag,
                   double time) override;
  // The close line of the traits and the pending text go to an open file, which is then
  // closed; a closed file is left alone.
  void Close(VX_File* file) override;

  const VX_PostFileTraits& traits;
  // The post-file card of the run: WIDE and POST_DATA_FILE, read at the moment of writing.
  const PostFileOut& out;

 protected:
  VX_TextPostFileType(const VX_PostFileTraits& traits, const PostFileOut& out)
      : traits(traits), out(out) {}

  // The buffer of the stream's text.
  static VX_TextBuffer& Text(FILE* stream);
  // Hands the pending text to the stream.
  static void Flush(FILE* stream);
  // Writes the text (nothing for null) and hands everything pending to the stream.
  static void WriteLine(FILE* stream, const char* line);

  // The node ids of an element (in its own node order) in the record order of the
  // traits; returns their number, the type's FileNodeCount.
  template <class Type>
  int FileNodeIds(const Type* type, const int* nodeIds, int* ids) const;
  // The ids in the layout of the traits, or in the layout given.
  void WriteIds(VX_TextBuffer& text, const int* ids, int count) const {
    WriteIds(text, ids, count, traits.ids);
  }
  static void WriteIds(VX_TextBuffer& text, const int* ids, int count,
                       const VX_IdListLayout& layout);
  // A coordinate or a result value in the field of the traits for WIDE.
  void WriteCoordinate(VX_TextBuffer& text, double value) const;
  void WriteValue(VX_TextBuffer& text, double value) const;

  // True when every one of the values equals zero (a NaN does not).
  static bool AllZero(int count, const double* values);
};

extern template int VX_TextPostFileType::FileNodeIds(const VX_SolidElementType*, const int*,
                                                     int*) const;
extern template int VX_TextPostFileType::FileNodeIds(const VX_FacetElementType*, const int*,
                                                     int*) const;
