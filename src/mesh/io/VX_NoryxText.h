#pragma once

#include <cstdint>
#include <cstdio>

class VX_TextBuffer;

// The text of native (Noryx) files: every writer of the format (the post-file type of
// the results and the post geometry, the foreign mesh converters) passes it through the
// shared text buffer of the process (VX_TextBuffer::Shared), bound to the stream
// written. The lines of a block are held there and reach the stream when a header or
// end line is written or on Flush, so a file is handed to its stream in large writes.
// Nothing else may write to a stream between the calls of one block. The layouts follow
// the layout switches each call is handed.
// The switches of the post-file card that shape native text: WIDE (0, 1 or 2) and
// POST_DATA_FILE (15 has its own element record layout).
struct VX_NoryxLayout {
  int wide = 0;
  int postDataFile = 0;
};

class VX_NoryxText {
 public:
  // The buffer, bound to the stream.
  static VX_TextBuffer& Buffer(FILE* stream);
  // Writes a header or end line and hands everything pending to the stream.
  static void WriteLine(FILE* stream, const char* line);
  // Hands everything pending to the stream.
  static void Flush(FILE* stream);

  // "GRID" with the node layout of the width setting.
  static void BeginNodeBlock(FILE* stream, const VX_NoryxLayout& layout);
  // id, then three numbers in the GRID layout of the width setting (each number's field
  // is wide enough that a blank leads it). Also the displacement lines of the results.
  static void WriteNode(FILE* stream, const VX_NoryxLayout& layout, int id, const double* xyz);
  // The end line of a node or element block.
  static void EndNodeBlock(FILE* stream);
  // "CONC" with the record layout of the width setting and of POST_DATA_FILE 15.
  static void BeginElementBlock(FILE* stream, const VX_NoryxLayout& layout);
  // id, code and property, then the ids with a line end after the 5th, the 13th and the
  // last; twelve-column fields under WIDE 2, else eight.
  static void WriteRecord(FILE* stream, const VX_NoryxLayout& layout, int64_t id, int code,
                          int property, const int* ids, int count);
  // One element record whose node ids are already in Noryx order: (code mod 100) ids.
  // The converters write these for the native reader, which takes the entries by
  // blanks: a value that fills its field (an 8-digit id of a foreign file) gets a blank
  // before it, so that it does not run into the value before.
  static void WriteElementRecord(FILE* stream, const VX_NoryxLayout& layout, int id, int code,
                                 const int* nodeIds, int property) {
    WriteFields(stream, layout, id, code, property, nodeIds, code % 100, true);
  }

 private:
  static void WriteFields(FILE* stream, const VX_NoryxLayout& layout, int64_t id, int code,
                          int property, const int* ids, int count, bool separated);
};
