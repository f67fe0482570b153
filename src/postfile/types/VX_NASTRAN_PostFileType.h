#pragma once

#include "postfile/types/VX_PunchPostFileType.h"

// NASTRAN bulk data and punch output (POST_DATA_FILE 3, which the card refuses; the base
// of the HYPERVIEW type). A mesh is written as "BEGIN BULK", GRID cards (small fields
// under WIDE 0, large "GRID*" fields otherwise) and element connection cards whose
// continuation fields carry the element id in base 36; WriteEndData and Close end the
// file with "ENDDATA". Results are the punch-style blocks of VX_PunchPostFileType.
//
// Element cards list the nodes in NASTRAN's order: corners first, then the mid-side
// nodes (CHEXA, CPENTA and CTETRA of second order, CQUAD8, CTRIA6); pyramids go out as
// CPENTA with a collapsed edge, as the system writes them everywhere.
class VX_NASTRAN_PostFileType : public VX_PunchPostFileType {
 public:
  explicit VX_NASTRAN_PostFileType(const PostFileOut& out)
      : VX_NASTRAN_PostFileType(post_file_traits::nastran, out) {}

  void WriteNode(FILE* stream, int id, const double* xyz) override;
  void WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type, const int* nodeIds,
                         int property, double value, int colour) override;
  void WriteFacetElement(FILE* stream, int64_t id, const VX_FacetElementType* type,
                         const int* nodeIds, int property) override;
  void WriteLineElement(FILE* stream, int id, const int* nodeIds, int property) override;

  // A small-field real: "%8.5f" where that takes eight columns, else as many decimals
  // as fit; NASTRAN's exponent form without the letter ("-1.367-4", as many mantissa
  // decimals as fit) where no fixed form fits or where it reads back closer to the
  // value. Always eight columns with a decimal point.
  static void FormatSmallReal(double value, char field[16]);
  // The continuation marker of an element id: the id in base 36 (0-9, A-Z), right-
  // aligned in six columns.
  static void ContinuationMarker(int64_t id, char marker[8]);

 protected:
  VX_NASTRAN_PostFileType(const VX_PostFileTraits& traits, const PostFileOut& out)
      : VX_PunchPostFileType(traits, "$TITLE = ELECTROMAGNETIC ANALYSIS BY VORIXFIELD", out) {}

 private:
  // Name, id and property, then the node ids, continued after the 6th and the 14th id.
  void WriteCard(VX_TextBuffer& text, int64_t id, int code, int property, const int* ids,
                 int count) const;
};

// HyperView: the NASTRAN type's mesh records (the post geometry file) and results in
// the HyperView ASCII format in the single combined file "post.hwascii": a header once,
// then per result block its binding, column, result-type and time lines and one line of
// values per entity. No "ENDDATA" before the results.
class VX_HYPERVIEW_PostFileType : public VX_NASTRAN_PostFileType {
 public:
  explicit VX_HYPERVIEW_PostFileType(const PostFileOut& out)
      : VX_NASTRAN_PostFileType(post_file_traits::hyperview, out) {}

  void WriteSingleFileHeader(FILE* stream) override;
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
  // id, a blank and the values.
  void WriteValues(VX_TextBuffer& text, int id, int count, const double* values) const;

  char timeLine[40] = "";
};
