#include "postfile/types/VX_MIRVO_PostFileType.h"

#include <cmath>
#include <cstring>
#include <string>

#include "basic/VX_Error.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// The text of every Mirvo stream passes through here, handed to the stream after each
// record group and on Close.
VX_TextBuffer& text_for(FILE* stream) {
  static VX_TextBuffer buffer(size_t(4) << 20);
  buffer.Bind(stream);
  return buffer;
}

// The component labels of a result, eight columns each.
struct LabelRow {
  const char* name;
  int count;
  const char* labels[5];
};

const LabelRow label_rows[] = {
    {"DISP", 4, {"disp-x  ", "disp-y  ", "disp-z  ", "disp-sqr"}},
    {"BMAG", 5, {"B-X     ", "B-Y     ", "B-Z     ", "B-SQR   ", "FLUX    "}},
    {"CURR", 5, {"J-X     ", "J-Y     ", "J-Z     ", "J-SQR   ", "Q       "}},
    {"ELEC", 5, {"E-X     ", "E-Y     ", "E-Z     ", "E-SQR   ", "V       "}},
    {"SCUR", 4, {"JS-X    ", "JS-Y    ", "JS-Z    ", "JS-SQR  "}},
    {"LFOR", 4, {"LFOR-X  ", "LFOR-Y  ", "LFOR-Z  ", "LFOR-SQR"}},
    {"NFOR", 4, {"NFOR-X  ", "NFOR-Y  ", "NFOR-Z  ", "NFOR-SQR"}},
    {"HEAT", 2, {"HEAT-DEN", "HEAT-VOL"}},
    {"SHET", 2, {"SHET-DEN", "SHET-SUF"}},
    {"MAGNET", 4, {"M-X     ", "M-Y     ", "M-Z     ", "M-SQR   "}},
    {"IRON_LOSS", 4, {"EL-DEN  ", "EL-VOL  ", "HL-DEN  ", "HL-VOL  "}},
};

// The labels of the result name for v components; the job stops when there are none
// or too few.
const LabelRow& labels_for(const char* name, int components) {
  for (const LabelRow& row : label_rows) {
    if (std::strcmp(row.name, name) != 0) continue;
    if (components > row.count) {
      stop_runf(1, StopLog::errors_and_check,
                "**** Mirvo post file: result %s has %d components, but labels for %d only. Job "
                "stops. ****\n",
                name, components, row.count);
    }
    return row;
  }
  stop_runf(1, StopLog::errors_and_check,
            "**** Mirvo post file: no component labels for result %s. Job stops. ****\n", name);
}

// The node ids in the type's Mirvo order, with a line end after every `perLine`-th (0:
// all on one line) and after the last.
template <class Type>
void write_nodes(VX_TextBuffer& text, const Type* type, const int* nodeIds, int perLine) {
  const int n = type->FileNodeCount();
  VX_CHECK(n <= VX_SolidTypeSizes::maxNodes);
  for (int k = 0; k < n; ++k) {
    text.Int(nodeIds[type->mirvo_node_order[k] - 1], 8);
    if (k + 1 == n || (perLine > 0 && (k + 1) % perLine == 0)) text.Char('\n');
  }
}

void write_element_head(VX_TextBuffer& text, int64_t id, int code, int property) {
  text.Int(id, 8);
  text.Int(code, 8);
  text.Int(property, 8);
  text.Char('\n');
}

// The components of one store: a header with the label and `code`, then the values of
// the records three to a line, then an empty line.
void write_components(VX_TextBuffer& text, const VX_DataStoreBase& store, const char* name,
                      int code) {
  const int c = store.NumComponents();
  const int components = c == 3 ? 4 : c;
  const LabelRow& row = labels_for(name, components);
  const bool narrow = post_file_out.wide == 0;
  const int count = store.Count();
  for (int i = 0; i < components; ++i) {
    text.Text(row.labels[i]);
    text.Text("  ");
    text.Int(code, 8);
    text.Exp(0.0, 13, 5);
    text.Char('\n');
    for (int r = 0; r < count; ++r) {
      int id = 0;
      const double* values = nullptr;
      store.Get(r, &id, &values);
      const double value =
          c == 3 && i == 3
              ? std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2])
              : values[i];
      text.Int(id, 8);
      text.Exp(value, narrow ? 13 : 16, narrow ? 5 : 8);
      if ((r + 1) % 3 == 0 || r + 1 == count) text.Char('\n');
    }
    text.Char('\n');
  }
}

}  // namespace

void VX_MIRVO_PostFileType::WriteHeader(FILE* stream) {
  VX_TextBuffer& text = text_for(stream);
  text.Text("FLX3D-QN OUTPUT");
  text.Text(std::string(61, ' ').c_str());
  text.Text(post_file_out.wide == 0 ? "EXPA\n" : "EX8D\n");
  text.Flush();
}

void VX_MIRVO_PostFileType::EndNodeBlock(FILE* stream) { text_for(stream).Flush(); }

void VX_MIRVO_PostFileType::EndResultBlock(FILE* stream) { text_for(stream).Flush(); }

void VX_MIRVO_PostFileType::BeginStep(FILE* stream, int step, double time) {
  VX_TextBuffer& text = text_for(stream);
  if (stepLineWritten && !coilForce) text.Char('\n');
  stepLineWritten = true;
  text.Int(step, 8);
  text.Exp(time, 13, 5);
  text.Int(0, 8);
  text.Text("       2");
  text.Exp(0.0, 13, 5);
  text.Char('\n');
  text.Flush();
}

void VX_MIRVO_PostFileType::EndStep(FILE* stream) {
  VX_TextBuffer& text = text_for(stream);
  text.Char('!');
  text.Flush();
}

void VX_MIRVO_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double, int) {
  VX_TextBuffer& text = text_for(stream);
  write_element_head(text, id, type->FileNodeCount() * 10 + 3000, property);
  write_nodes(text, type, nodeIds, 9);
}

void VX_MIRVO_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  VX_TextBuffer& text = text_for(stream);
  write_element_head(text, id, type->FileNodeCount() * 10 + 2000, property);
  write_nodes(text, type, nodeIds, 0);
}

void VX_MIRVO_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  VX_TextBuffer& text = text_for(stream);
  write_element_head(text, id, 1020, property);
  text.Int(nodeIds[0], 8);
  text.Int(nodeIds[1], 8);
  text.Char('\n');
}

void VX_MIRVO_PostFileType::BeginResult(int elementComponents, int nodeComponents) {
  elementStore = VX_DataStoreBase::Create(elementComponents);
  nodeStore = VX_DataStoreBase::Create(nodeComponents);
}

void VX_MIRVO_PostFileType::WriteElementValues(FILE*, int id, int, const double* values, int) {
  if (elementStore) elementStore->Append(id, values);
}

void VX_MIRVO_PostFileType::WriteNodeValues(FILE*, int id, int, const double* values) {
  if (nodeStore) nodeStore->Append(id, values);
}

void VX_MIRVO_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  WriteNodeValues(stream, id, 3, d);
}

void VX_MIRVO_PostFileType::FlushResult(FILE* stream, int, const char* name, int, int, double) {
  VX_TextBuffer& text = text_for(stream);
  if (elementStore && elementStore->Count() > 0) write_components(text, *elementStore, name, 11);
  if (nodeStore && nodeStore->Count() > 0) write_components(text, *nodeStore, name, 10);
  text.Flush();
  elementStore.reset();
  nodeStore.reset();
}

void VX_MIRVO_PostFileType::Close(VX_File* file) {
  if (file->Stream()) text_for(file->Stream()).Flush();
  file->Close();
}
