#pragma once

#include "postfile/types/VX_PunchPostFileType.h"

// NASTRAN bulk data and punch output (POST_DATA_FILE 3, which the card refuses; the base
// of the HYPERVIEW type). A mesh is written as "BEGIN BULK", GRID cards (small fields
// under WIDE 0, large "GRID*" fields otherwise) and element connection cards whose
// continuation fields carry the element id in base 36; Close ends the file with
// "ENDDATA". Results are the punch-style blocks of VX_PunchPostFileType.
//
// Element cards list the nodes in NASTRAN's order: corners first, then the mid-side
// nodes (CHEXA, CPENTA and CTETRA of second order, CQUAD8, CTRIA6); pyramids go out as
// CPENTA with a collapsed edge, as the system writes them everywhere.
class VX_NASTRAN_PostFileType : public VX_PunchPostFileType {
 public:
  VX_NASTRAN_PostFileType() : VX_PunchPostFileType("$TITLE = ELECTROMAGNETIC ANALYSIS BY VORIXFIELD") {}

  void WriteEndData(FILE* stream) override;
  void BeginNodeBlock(FILE* stream) override;
  void WriteNode(FILE* stream, int id, const double* xyz) override;
  void WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type, const int* nodeIds,
                         int property, double value, int colour) override;
  void WriteFacetElement(FILE* stream, int64_t id, const VX_FacetElementType* type,
                         const int* nodeIds, int property) override;
  void WriteLineElement(FILE* stream, int id, const int* nodeIds, int property) override;
  void Close(VX_File* file) override;

  // A small-field real: "%8.5f" where that takes eight columns, else as many decimals
  // as fit, else an exponent form; always eight columns with a decimal point.
  static void FormatSmallReal(double value, char field[16]);
  // The continuation marker of an element id: the id in base 36 (0-9, A-Z), right-
  // aligned in six columns.
  static void ContinuationMarker(int64_t id, char marker[8]);
};

// HyperView: the NASTRAN type's mesh records (the post geometry file) and results in
// the HyperView ASCII format in the single combined file "post.hwascii": a header once,
// then per result block its binding, column, result-type and time lines and one line of
// values per entity.
class VX_HYPERVIEW_PostFileType : public VX_NASTRAN_PostFileType {
 public:
  void WriteSingleFileHeader(FILE* stream) override;
  void WriteEndData(FILE* stream) override;
  void WriteStepTitle(FILE* stream, int step, int kind, double time) override;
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

  // The "$RESULT_TYPE = ..." line of a result kind (empty for 15 and 16).
  static const char* ResultTypeLine(int kind);

 private:
  char timeLine[40] = "";
};
