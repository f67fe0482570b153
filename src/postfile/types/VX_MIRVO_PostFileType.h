#pragma once

#include <memory>

#include "io/VX_DataStore.h"
#include "io/VX_PostFileType.h"

// The Mirvo post-processor's format (POST_DATA_FILE 6). The post geometry file starts
// with an 80-column header line and holds the element records in Mirvo's node order
// (no node coordinates). All results of a run go into the one combined file "post.mvo":
// per output step a step line (BeginStep), the step's results component by component
// (a header line with the component's label, then the values three to a line and an
// empty line), and a "!" mark (EndStep). Mirvo lists a result component by component,
// so a result is kept in two value stores between BeginResult and FlushResult, which
// writes it. The text goes through one large buffer of the source file, handed to the
// stream at the end of every block, step line, flush and on Close.
class VX_MIRVO_PostFileType : public VX_PostFileType {
 public:
  void WriteHeader(FILE* stream) override;
  // Both write nothing: the buffered text of the block reaches the stream.
  void EndNodeBlock(FILE* stream) override;
  void EndResultBlock(FILE* stream) override;
  // The step line: step, time, 0, 2 and 0.0. Every step line but the run's first starts
  // with the line end that ends the "!" of the step before, unless the coil forces are
  // written (they end that line themselves).
  void BeginStep(FILE* stream, int step, double time) override;
  void EndStep(FILE* stream) override;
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
  // Writes the element components (header code 11), then the node components (10), with
  // the magnitude as a fourth component of a three-component store, each headed by the
  // label of the result name's row; releases the stores. A stored result whose name has
  // no labels, or with more components than its labels, stops the job naming it.
  void FlushResult(FILE* stream, int step, const char* name, int setNumber, int flag,
                   double time) override;

  std::unique_ptr<VX_DataStoreBase> nodeStore;
  std::unique_ptr<VX_DataStoreBase> elementStore;
  // The COIL_FORCE output switch of the run, set by the post calculation.
  bool coilForce = false;

 private:
  bool stepLineWritten = false;
};
