#pragma once

#include "postfile/types/VX_StoredResultPostFileType.h"

// The Mirvo post-processor's format (POST_DATA_FILE 6). The post geometry file starts
// with an 80-column header line and holds the element records in Mirvo's node order
// (no node coordinates). All results of a run go into the one combined file "post.mvo":
// per output step a step line (BeginStep), the step's results component by component
// (a header line with the component's label, then the values three to a line and an
// empty line), and a "!" mark (EndStep). Mirvo lists a result component by component,
// so a result is kept in the value stores until FlushResult writes it. Blocks end
// without an end line.
class VX_MIRVO_PostFileType : public VX_StoredResultPostFileType {
 public:
  explicit VX_MIRVO_PostFileType(const PostFileOut& out)
      : VX_StoredResultPostFileType(post_file_traits::mirvo, out) {}

  void WriteHeader(FILE* stream) override;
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

  // The COIL_FORCE output switch of the run, set by the post calculation.
  bool coilForce = false;

 protected:
  // Writes the element components (header code 11), then the node components (10), with
  // the magnitude as a fourth component of a three-component store, each headed by the
  // label of the result name's row. A stored result whose name has no labels, or with
  // more components than its labels, stops the job naming it.
  void WriteStored(FILE* stream, int step, const char* name, int setNumber, int flag) override;

 private:
  // The components of one store: a header with the label and `code`, then the values
  // of the records three to a line, then an empty line.
  void WriteComponents(VX_TextBuffer& text, const VX_DataStore& store, const char* name, int code);
  // The element's head line, then its node ids in the Mirvo order.
  template <class Type>
  void WriteElement(VX_TextBuffer& text, int64_t id, int code, const Type* type, const int* nodeIds,
                    int property, const VX_IdListLayout& layout) const;

  bool stepLineWritten = false;
};
