#pragma once

#include "io/VX_PostFileType.h"

// The system's own Noryx text format: the native mesh format (GRID node blocks and
// CONC element blocks, each ended by "          -1") extended by result blocks (STEP
// titles, EVAL element values, STRE node values, DISP displacements). The type of
// POST_DATA_FILE 2 and 15; 15 writes each solid element on one line with its value.
// No file header, no end line after a result block and no trailer.
//
// The text goes through the one buffer of the native files (VX_NoryxText): the entity
// lines of a block are held there and reach the stream when the block ends
// (EndNodeBlock, EndResultBlock, FlushResult, Close) or when any other operation
// writes, so each result is handed to its stream in large writes.
class VX_NORYX_PostFileType : public VX_PostFileType {
 public:
  void EndNodeBlock(FILE* stream) override;
  void EndResultBlock(FILE* stream) override;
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
  void Close(VX_File* file) override;
  void FlushResult(FILE* stream, int step, const char* name, int setNumber, int flag,
                   double time) override;
};
