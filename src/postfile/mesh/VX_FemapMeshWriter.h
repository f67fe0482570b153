#pragma once

#include "mesh/io/VX_WriteMeshType.h"

class VX_FemapWriter : public VX_FreeFormatWriter {
 public:
  using VX_FreeFormatWriter::VX_FreeFormatWriter;
  const char* delimiter = "   -1";
};

// Writes FEMAP neutral files of format 4.41: a header block, node blocks (403) and
// element blocks (404). Numbers take the precision of the WIDE it is handed at the moment
// of writing.
class VX_FemapMeshWriter : public VX_FemapWriter, public VX_WriteMeshType {
 public:
  // wide: WIDE of the post-file card, the precision of the node coordinates.
  VX_FemapMeshWriter(VX_File* file, int wide) : VX_FemapWriter(file), wide(wide) {}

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
  void WriteFileHeader() override;

  // The FEMAP element type of a FEMAP topology code.
  static int ElementType(int topology);

  const char* nodeBlockCode = "   403";
  const char* elementBlockCode = "   404";
  int wide;

 private:
  // The element line, the two lines of the 20 node slots and the trailer.
  void WriteElement(int64_t id, int colour, int property, int topology, const int* slots, int count,
                    const int* nodeIds);
};
