#pragma once

#include "postfile/types/VX_PunchPostFileType.h"

// ABAQUS input (POST_DATA_FILE 7, which the card refuses): a mesh as *NODE and *ELEMENT
// keywords with comma-separated data lines, results as the punch-style blocks of
// VX_PunchPostFileType (with a counter and step title of its own).
//
// An "*ELEMENT, TYPE=<name>, ELSET=P<property>" line is written only when the element
// code differs from the last solid (facet) element written, or for lines when the
// property differs from the last line's: the type remembers the three values for its
// whole life. Element records list the nodes in ABAQUS's order (corners first) with at
// most 15 node ids on the line of the element id, the rest on the next line.
class VX_ABAQUS_PostFileType : public VX_PunchPostFileType {
 public:
  explicit VX_ABAQUS_PostFileType(const PostFileOut& out)
      : VX_PunchPostFileType(post_file_traits::abaqus, "$TITLE = MAGNETIC ANALYSIS BY VORIXFIELD",
                             out) {}

  void WriteNode(FILE* stream, int id, const double* xyz) override;
  void WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type, const int* nodeIds,
                         int property, double value, int colour) override;
  void WriteFacetElement(FILE* stream, int64_t id, const VX_FacetElementType* type,
                         const int* nodeIds, int property) override;
  void WriteLineElement(FILE* stream, int id, const int* nodeIds, int property) override;

 private:
  // The element under a new set header when its code differs from *last.
  template <class Type>
  void WriteElement(VX_TextBuffer& text, int64_t id, const Type* type, const int* nodeIds,
                    int property, int* last) const;
  // "<id>," and the node ids separated by commas, a line end after the 15th when more
  // follow.
  void WriteRecord(VX_TextBuffer& text, int64_t id, const int* ids, int count) const;

  int lastSolidCode = 0;
  int lastFacetCode = 0;
  int lastLineProperty = 0;
};
