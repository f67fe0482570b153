#include "mesh/io/VX_NoryxNodeWriter.h"

#include "basic/VX_Check.h"
#include "io/VX_PostFileOut.h"

VX_NoryxNodeWriter::VX_NoryxNodeWriter(VX_File* file) : VX_NoryxWriter(file) {
  const int wide = post_file_out.wide;
  VX_CHECK(wide >= 0 && wide <= 2);
  gridFormat = &noryx_grid_formats[wide];
}

void VX_NoryxNodeWriter::BeginNodes() {
  std::fprintf(stream, "GRID    %s\n", gridFormat->notation);
}

void VX_NoryxNodeWriter::WriteNode(int id, double x, double y, double z) {
  std::fprintf(stream, gridFormat->writeFormat, id, x, y, z);
}

void VX_NoryxNodeWriter::EndBlock() { std::fprintf(stream, "%s\n", endLine); }
