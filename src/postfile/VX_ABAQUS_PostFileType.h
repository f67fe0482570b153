#pragma once

#include "io/VX_PostFileType.h"
#include "postfile/VX_PunchRecords.h"

// ABAQUS input (POST_DATA_FILE 7, which the card refuses): a mesh as *NODE and *ELEMENT
// keywords with comma-separated data lines, results as the punch-style blocks of the
// NASTRAN type (VX_PunchRecords, a counter and step title of its own).
//
// An "*ELEMENT, TYPE=<name>, ELSET=P<property>" line is written only when the element
// code differs from the last solid (facet) element written, or for lines when the
// property differs from the last line's: the type remembers the three values for its
// whole life. Element records list the nodes in ABAQUS's order (corners first) with at
// most 15 node ids on the line of the element id, the rest on the next line.
//
// The text goes through one large buffer of the source file, handed to the stream at
// the end of every block and on Close.
class VX_ABAQUS_PostFileType : public VX_PostFileType {
 public:
  void WriteHeader(FILE* stream) override;
  void EndNodeBlock(FILE* stream) override;
  void EndResultBlock(FILE* stream) override;
  void WriteStepTitle(FILE* stream, int step, int kind, double time) override;
  void BeginNodeBlock(FILE* stream) override;
  void WriteNode(FILE* stream, int id, const double* xyz) override;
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
  void ResetRecordCount() override;

 private:
  VX_PunchRecords punch;
  int lastSolidCode = 0;
  int lastFacetCode = 0;
  int lastLineProperty = 0;
};
