/*
 * Writes a node block whose header and end line go straight to the stream while its node lines
 * wait in a buffer.
 */
#include "mesh/io/VX_NoryxNodeWriter.h"

#include "basic/VX_Check.h"

VX_NoryxNodeWriter::VX_NoryxNodeWriter(VX_File* file, int wide, bool openNow)
    : VX_NoryxWriter(file, openNow) {
  VX_CHECK(wide >= 0 && wide <= 2);
  gridFormat = &noryx_grid_formats[wide];
}

VX_NoryxNodeWriter::~VX_NoryxNodeWriter() { nodeLines.Flush(); }

void VX_NoryxNodeWriter::BeginNodes() {
  nodeLines.Flush();
  std::fprintf(stream, "GRID    %s\n", gridFormat->notation);
}

void VX_NoryxNodeWriter::WriteNode(int id, double x, double y, double z) {
  nodeLines.Bind(stream);
  const double xyz[3] = {x, y, z};
  gridFormat->WriteLine(nodeLines, id, xyz);
}

void VX_NoryxNodeWriter::EndBlock() {
  // Node lines still held must reach the stream before the end line does.
  nodeLines.Flush();
  std::fprintf(stream, "%s\n", endLine);
}
