#pragma once

#include "postfile/types/VX_SparseTextPostFileType.h"

// I-DEAS universal files (POST_DATA_FILE 1): meshes as datasets 2411 (nodes, double
// precision) and 2412 (elements), each framed by "    -1" delimiter lines, and result
// values as plain records (the id and 6, then six values) between delimiters. Records
// whose values all equal zero are left out, unless every record of the block is such a
// record. No file header, no result headers.
//
// Elements carry the I-DEAS FE descriptor of their type and list their nodes in the
// I-DEAS order, which is the Noryx order also for the parabolic elements (descriptor 92
// triangles, 95 quadrilaterals, 113 wedges with the 13-node pyramids as wedges with a
// collapsed edge, 116 bricks, 118 tetrahedra).
class VX_IDEAS_PostFileType : public VX_SparseTextPostFileType {
 public:
  explicit VX_IDEAS_PostFileType(const PostFileOut& out)
      : VX_SparseTextPostFileType(post_file_traits::ideas, out) {}

  void WriteNode(FILE* stream, int id, const double* xyz) override;
  void WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type, const int* nodeIds,
                         int property, double value, int colour) override;
  void WriteFacetElement(FILE* stream, int64_t id, const VX_FacetElementType* type,
                         const int* nodeIds, int property) override;
  void WriteLineElement(FILE* stream, int id, const int* nodeIds, int property) override;
  void WriteNodeValues(FILE* stream, int id, int count, const double* values) override;
  void WriteDisplacement(FILE* stream, int id, const double* d) override;
  void WriteElementValues(FILE* stream, int id, int count, const double* values,
                          int nodeCount) override;

 private:
  // The element record: id, descriptor, property twice, colour 15 and the node count,
  // then the node ids ten columns each, eight to a line.
  template <class Type>
  void WriteElement(FILE* stream, int64_t id, const Type* type, const int* nodeIds,
                    int property) const;
  // A record: the id and 6, then the values, padded with zeros to six.
  void WriteRecord(FILE* stream, int id, int count, const double* values) const override;
  // The record now, held or left out (VX_SparseTextPostFileType).
  void WriteValues(FILE* stream, int id, int count, const double* values);
};
