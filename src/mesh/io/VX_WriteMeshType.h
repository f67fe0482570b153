#pragma once

#include <cstdint>
#include <cstdio>

class VX_File;
class VX_SolidElementType;
class VX_FacetElementType;

// A writer of mesh files line by line in one format. Node ids of elements come in the
// element's own node order; each format reorders them by the type's table for itself.
class VX_WriteMeshType {
 public:
  VX_WriteMeshType() = default;
  VX_WriteMeshType(const VX_WriteMeshType&) = delete;
  VX_WriteMeshType& operator=(const VX_WriteMeshType&) = delete;
  virtual ~VX_WriteMeshType() = default;

  virtual void BeginNodes() = 0;
  virtual void BeginElements() = 0;
  virtual void Reserved() = 0;
  virtual void WriteNode(int id, double x, double y, double z) = 0;
  // value: a number the format may carry with the element; colour: the display colour
  // of the formats that have one.
  virtual void WriteSolid(int id, const VX_SolidElementType* type, const int* nodeIds, int property,
                          double value, int colour) = 0;
  // Facet ids are taken in 64 bits, as the post-file types take them.
  virtual void WriteFacet(int64_t id, const VX_FacetElementType* type, const int* nodeIds,
                          int property) = 0;
  virtual void WriteLine(int id, const int* nodeIds, int property) = 0;
  // Ends the current node or element block.
  virtual void EndBlock() = 0;
  virtual void WriteFileHeader() = 0;
};

// The common base of the free-format mesh readers and writers.
class Converter {};

// A writer on a run file. The constructor opens the file with mode "w" (an open file
// is only rewound; a file that cannot be opened stops the job), or with openNow false
// leaves that to OpenOutput, for a writer that reads its input first; the destructor
// closes it (a write the file refused stops the job there). The file object stays the
// caller's.
class VX_FreeFormatWriter : public Converter {
 public:
  explicit VX_FreeFormatWriter(VX_File* file, bool openNow = true);
  VX_FreeFormatWriter(const VX_FreeFormatWriter&) = delete;
  VX_FreeFormatWriter& operator=(const VX_FreeFormatWriter&) = delete;
  ~VX_FreeFormatWriter();

  // Opens the file with mode "w" (the constructor's open, deferred).
  void OpenOutput();

  VX_File* file;  // not owned
  // The open stream of file; writers that add records of their own write here. Null
  // until the file is opened.
  FILE* stream = nullptr;
};
