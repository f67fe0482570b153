#pragma once

#include <memory>

#include "io/VX_DataStore.h"
#include "io/VX_PostFileType.h"

// FEMAP neutral files of format 4.41 (POST_DATA_FILE 5): a header block (100), meshes
// as node blocks (403) and element blocks (404), and each result of a step as an output
// set (450) followed by its output vectors (451). FEMAP lists a vector's values entity by
// entity, one component at a time, so a result is kept in two value stores between
// BeginResult and FlushResult, which writes the vectors. All numbers are free format and
// comma-terminated.
//
// The text goes through one large buffer (VX_TextBuffer), handed to the stream when a
// block ends, at a flush and on Close.
class VX_FEMAP_PostFileType : public VX_PostFileType {
 public:
  void WriteHeader(FILE* stream) override;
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
  void WriteNodeValues(FILE* stream, int id, int count, const double* values) override;
  void WriteDisplacement(FILE* stream, int id, const double* d) override;
  void WriteElementValues(FILE* stream, int id, int count, const double* values,
                          int nodeCount) override;
  void Close(VX_File* file) override;
  void BeginResult(int elementComponents, int nodeComponents) override;
  // Writes block 451: per element component the vector s + i + 60001 ("<name>-elem-<i>"),
  // per node component the vector s + i + 1 ("<name>-node-<i>"), with the magnitude as
  // a fourth vector of a three-component store; the displacement's (flag 1) magnitude
  // names its three component vectors. Releases the stores.
  void FlushResult(FILE* stream, int step, const char* name, int setNumber, int flag,
                   double time) override;

  std::unique_ptr<VX_DataStoreBase> nodeStore;
  std::unique_ptr<VX_DataStoreBase> elementStore;
};
