#pragma once

#include "postfile/types/VX_StoredResultPostFileType.h"

// FEMAP neutral files of format 4.41 (POST_DATA_FILE 5): a header block (100), meshes
// as node blocks (403) and element blocks (404), and each result of a step as an output
// set (450) followed by its output vectors (451). FEMAP lists a vector's values entity by
// entity, one component at a time, so a result is kept in the value stores until
// FlushResult writes the vectors. All numbers are free format and comma-terminated.
class VX_FEMAP_PostFileType : public VX_StoredResultPostFileType {
 public:
  explicit VX_FEMAP_PostFileType(const PostFileOut& out)
      : VX_StoredResultPostFileType(post_file_traits::femap, out) {}

  void WriteStepTitle(FILE* stream, int step, int kind, double time) override;
  void WriteNode(FILE* stream, int id, const double* xyz) override;
  void WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type, const int* nodeIds,
                         int property, double value, int colour) override;
  void WriteFacetElement(FILE* stream, int64_t id, const VX_FacetElementType* type,
                         const int* nodeIds, int property) override;
  void WriteLineElement(FILE* stream, int id, const int* nodeIds, int property) override;

 protected:
  // Writes block 451: per element component the vector s + i + 60001 ("<name>-elem-<i>"),
  // per node component the vector s + i + 1 ("<name>-node-<i>"), with the magnitude as
  // a fourth vector of a three-component store; the displacement's (flag 1) magnitude
  // names its three component vectors.
  void WriteStored(FILE* stream, int step, const char* name, int setNumber, int flag) override;

 private:
  // The vectors of one store: ids first + i, titles "<name>-<kind>-<i + 1>".
  void WriteVectors(VX_TextBuffer& text, const VX_DataStore& store, int step, const char* name,
                    const char* kind, int first, int entityType, bool displacement);
};
