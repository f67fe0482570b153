#pragma once

#include "mesh/VX_NoryxMeshReader.h"
#include "postfile/VX_WriteMeshType.h"

class VX_NoryxWriter : public VX_FreeFormatWriter {
 public:
  using VX_FreeFormatWriter::VX_FreeFormatWriter;
  const char* endLine = "      -1";
};

// Writes native (Noryx) mesh files, which the native mesh reader reads back: node
// lines in the GRID layout of the WIDE setting at construction, element records field
// by field. Usable on its own on any run file: the two-dimensional mesh translator
// writes its node block through it and its element block on `stream` itself.
//
// Solid records use twelve-column fields (one line with the value and eight-column
// fields under POST_DATA_FILE 15); facet and line records eight-column fields.
class VX_NoryxMeshWriter : public VX_WriteMeshType, public VX_NoryxWriter, public VX_NoryxFile {
 public:
  // Takes the GRID layout row of post_file_out.wide.
  explicit VX_NoryxMeshWriter(VX_File* file);

  void BeginNodes() override;
  void BeginElements() override;
  void Reserved() override {}
  void WriteNode(int id, double x, double y, double z) override;
  void WriteSolid(int id, const VX_SolidElementType* type, const int* nodeIds, int property,
                  double value, int colour) override;
  void WriteFacet(int64_t id, const VX_FacetElementType* type, const int* nodeIds,
                  int property) override;
  void WriteLine(int id, const int* nodeIds, int property) override;
  void EndBlock() override;
  void WriteFileHeader() override {}
};
