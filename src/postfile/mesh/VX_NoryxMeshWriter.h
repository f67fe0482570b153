#pragma once

#include "mesh/io/VX_NoryxNodeWriter.h"
#include "mesh/io/VX_NoryxText.h"
#include "mesh/io/VX_WriteMeshType.h"

// Writes native (Noryx) mesh files, which the native mesh reader reads back: node
// lines in the GRID layout of the WIDE setting at construction (VX_NoryxNodeWriter),
// element records field by field. Usable on its own on any run file.
//
// Solid records use twelve-column fields (one line with the value and eight-column
// fields under POST_DATA_FILE 15); facet and line records eight-column fields.
class VX_NoryxMeshWriter : public VX_WriteMeshType, public VX_NoryxNodeWriter {
 public:
  // layout: WIDE and POST_DATA_FILE of the post-file card.
  VX_NoryxMeshWriter(VX_File* file, const VX_NoryxLayout& layout)
      : VX_NoryxNodeWriter(file, layout.wide), layout(layout) {}

  void BeginNodes() override { VX_NoryxNodeWriter::BeginNodes(); }
  void BeginElements() override;
  void Reserved() override {}
  void WriteNode(int id, double x, double y, double z) override {
    VX_NoryxNodeWriter::WriteNode(id, x, y, z);
  }
  void WriteSolid(int id, const VX_SolidElementType* type, const int* nodeIds, int property,
                  double value, int colour) override;
  void WriteFacet(int64_t id, const VX_FacetElementType* type, const int* nodeIds,
                  int property) override;
  void WriteLine(int id, const int* nodeIds, int property) override;
  void EndBlock() override { VX_NoryxNodeWriter::EndBlock(); }
  void WriteFileHeader() override {}

 private:
  VX_NoryxLayout layout;
};
