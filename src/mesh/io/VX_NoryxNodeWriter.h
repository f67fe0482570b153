#pragma once

#include "io/VX_TextBuffer.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/VX_WriteMeshType.h"

class VX_NoryxWriter : public VX_FreeFormatWriter {
 public:
  using VX_FreeFormatWriter::VX_FreeFormatWriter;
  const char* endLine = "      -1";
};

// Writes the node block of a native (Noryx) mesh file, which the native mesh reader
// reads back: the GRID card and the node lines in the layout of the WIDE setting at
// construction, then the end line. The native mesh writer of the post files adds the
// element records; the two-dimensional mesh translator writes its node block through
// it and its element block on `stream` itself.
//
// Node lines are formatted into a buffer that goes to the stream when the block ends
// (and when the writer is destroyed): between BeginNodes and EndBlock nothing else may
// write to `stream`.
class VX_NoryxNodeWriter : public VX_NoryxWriter, public VX_NoryxFile {
 public:
  // Takes the GRID layout row of WIDE (0, 1 or 2); openNow as for VX_FreeFormatWriter.
  VX_NoryxNodeWriter(VX_File* file, int wide, bool openNow = true);
  ~VX_NoryxNodeWriter();

  void BeginNodes();
  void WriteNode(int id, double x, double y, double z);
  // Ends the current node or element block.
  void EndBlock();

 private:
  VX_TextBuffer nodeLines{size_t(1) << 18};
};
