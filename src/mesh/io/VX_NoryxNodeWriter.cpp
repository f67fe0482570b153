#include "mesh/io/VX_NoryxNodeWriter.h"

#include <initializer_list>

#include "basic/VX_Check.h"
#include "io/VX_PostFileOut.h"

VX_NoryxNodeWriter::VX_NoryxNodeWriter(VX_File* file) : VX_NoryxWriter(file) {
  const int wide = post_file_out.wide;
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
  nodeLines.Int(id, gridFormat->idWidth);
  for (double value : {x, y, z}) {
    nodeLines.Exp(value, gridFormat->valueWidth, gridFormat->precision);
  }
  nodeLines.Char('\n');
}

void VX_NoryxNodeWriter::EndBlock() {
  nodeLines.Flush();
  std::fprintf(stream, "%s\n", endLine);
}
