#pragma once

#include "mesh/io/VX_NoryxText.h"
#include "postfile/types/VX_SparseTextPostFileType.h"

// The system's own Noryx text format: the native mesh format (GRID node blocks and
// CONC element blocks, each ended by "          -1") extended by result blocks (STEP
// titles, EVAL element values, STRE node values, DISP displacements). The type of
// POST_DATA_FILE 2 and 15; 15 writes each solid element on one line with its value.
// No file header, no end line after a result block and no trailer. A result block
// carries the lines of the entities with a non-zero value, or of every entity when
// none has one.
//
// The mesh blocks are the native text of VX_NoryxText, which the mesh converters
// write too.
class VX_NORYX_PostFileType : public VX_SparseTextPostFileType {
 public:
  explicit VX_NORYX_PostFileType(const PostFileOut& out)
      : VX_SparseTextPostFileType(post_file_traits::noryx, out) {}

  void WriteStepTitle(FILE* stream, int step, int kind, double time) override;
  void BeginNodeBlock(FILE* stream) override;
  void WriteNode(FILE* stream, int id, const double* xyz) override;
  void BeginElementBlock(FILE* stream) override;
  void WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type, const int* nodeIds,
                         int property, double value, int colour) override;
  void WriteFacetElement(FILE* stream, int64_t id, const VX_FacetElementType* type,
                         const int* nodeIds, int property) override;
  void WriteLineElement(FILE* stream, int id, const int* nodeIds, int property) override;
  void BeginNodeResults(FILE* stream, int step, int kind, double time, const char* label,
                        int components) override;
  void WriteNodeValues(FILE* stream, int id, int count, const double* values) override;
  void BeginDisplacementResults(FILE* stream, int step, int kind, double time, const char* label,
                                int components) override;
  void WriteDisplacement(FILE* stream, int id, const double* d) override;
  void BeginElementResults(FILE* stream, int step, int kind, double time, const char* label,
                           int components) override;
  void WriteElementValues(FILE* stream, int id, int count, const double* values,
                          int nodeCount) override;

 private:
  VX_NoryxLayout Layout() const { return {out.wide, out.post_data_file}; }
  // A value line: the id in eight columns, then the values.
  void WriteRecord(FILE* stream, int id, int count, const double* values) const override;
  // The value line now, held or left out (VX_SparseTextPostFileType).
  void WriteValues(FILE* stream, int id, int count, const double* values);
  // "STRE" or "EVAL", the step and the layout of the value lines.
  void WriteResultHeader(FILE* stream, const char* word, int step) const;
};
