/*
 * Opens a caller's file for writing and closes it on destruction.
 */
#include "mesh/io/VX_WriteMeshType.h"

#include "io/VX_File.h"

VX_FreeFormatWriter::VX_FreeFormatWriter(VX_File* file, bool openNow) : file(file) {
  if (openNow) OpenOutput();
}

void VX_FreeFormatWriter::OpenOutput() { stream = file->Open("w"); }

// Runs even if OpenOutput never did; file must outlive the writer.
VX_FreeFormatWriter::~VX_FreeFormatWriter() { file->Close(); }
