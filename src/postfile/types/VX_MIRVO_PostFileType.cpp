/*
 * Writes element records and, for every output step, a step line, the stored results and a closing
 * mark. BeginStep, the stored results and EndStep must follow one another in that order, since the
 * mark is left without a line end for the next step line to supply. Results come from the value
 * stores and are written one component at a time under a label looked up by result name. A result
 * without suitable labels stops the job.
 */
#include "postfile/types/VX_MIRVO_PostFileType.h"

#include <cstring>
#include <string>

#include "basic/VX_Error.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// The component labels of a result, eight columns each.
struct LabelRow {
  // Compared exactly, including case, with the name handed to WriteStored.
  const char* name;
  // Must not exceed the number of labels given in the row: the remaining entries of labels are
  // null, and labels_for checks against this count alone.
  int count;
  const char* labels[5];
};

// Labels are padded with blanks to eight characters, which keeps the columns after them aligned.
// The order must be that of the store's components, with the magnitude of a vector in fourth
// place.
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
    // Fewer components than labels are accepted and use the first ones. HEAT has two labels, so a
    // third component stops the job.
    if (components > row.count) {
      stop_runf(1, StopLog::errors_and_check,
                "**** Mirvo post file: result %s has %d components, but labels for %d only. Job "
                "stops. ****\n",
                name, components, row.count);
    }
    return row;
  }
  // No return follows, so this call must not come back.
  stop_runf(1, StopLog::errors_and_check,
            "**** Mirvo post file: no component labels for result %s. Job stops. ****\n", name);
}

void write_element_head(VX_TextBuffer& text, int64_t id, int code, int property) {
  text.Int(id, 8);
  text.Int(code, 8);
  text.Int(property, 8);
  text.Char('\n');
}

}  // namespace

template <class Type>
void VX_MIRVO_PostFileType::WriteElement(VX_TextBuffer& text, int64_t id, int code,
                                         const Type* type, const int* nodeIds, int property,
                                         const VX_IdListLayout& layout) const {
  write_element_head(text, id, code, property);
  int ids[VX_SolidTypeSizes::maxNodes];
  const int count = FileNodeIds(type, nodeIds, ids);
  WriteIds(text, ids, count, layout);
}

void VX_MIRVO_PostFileType::WriteComponents(VX_TextBuffer& text, const VX_DataStore& store,
                                            const char* name, int code) {
  const int components = WrittenComponents(store);
  // Looked up before any text is added, so a result without labels stops the job before its block
  // is begun. WriteStored calls this only for stores that hold records.
  const LabelRow& row = labels_for(name, components);
  for (int i = 0; i < components; ++i) {
    text.Text(row.labels[i]);
    text.Text("  ");
    text.Int(code, 8);
    text.Exp(0.0, 13, 5);
    text.Char('\n');
    // The records: the "%8d" of the id and the value, three to a line.
    int column = 0;
    // The callback runs after each value and adds a line end after every third. It returns the
    // position after what it wrote, or p unchanged.
    WriteRecords(text, store, i, 8, "", [&column](char* p) {
      if (++column == 3) {
        *p++ = '\n';
        column = 0;
      }
      return p;
    });
    // Ends a line that is only partly filled. Seven values leave column at 1 and need this; six
    // leave it at 0, their line being ended already. The next line end is the empty line after the
    // component.
    if (column) text.Char('\n');
    text.Char('\n');
  }
}

void VX_MIRVO_PostFileType::WriteHeader(FILE* stream) {
  VX_TextBuffer& text = Text(stream);
  text.Text("FLX3D-QN OUTPUT");
  // The 15 characters of the title, 61 blanks and the four-letter mark make 80 columns.
  text.Text(std::string(61, ' ').c_str());
  text.Text(out.wide == 0 ? "EXPA\n" : "EX8D\n");
  text.Flush();
}

void VX_MIRVO_PostFileType::BeginStep(FILE* stream, int step, double time) {
  VX_TextBuffer& text = Text(stream);
  // Ends the line of the previous step's "!". coilForce has to be set before the steps begin,
  // because it decides who ends that line.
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
  VX_TextBuffer& text = Text(stream);
  text.Char('!');
  text.Flush();
}

void VX_MIRVO_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double, int) {
  // The code is built from the node count: 8 nodes give 3080 and 20 nodes give 3200. Facets use
  // 2000 as the base, so 3 nodes give 2030, and the fixed 1020 of a line fits the same pattern
  // with 1000.
  WriteElement(Text(stream), id, type->FileNodeCount() * 10 + 3000, type, nodeIds, property,
               traits.ids);
}

void VX_MIRVO_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  // Facets stand on one line.
  VX_IdListLayout oneLine = traits.ids;
  // Changes a copy, since solids use the breaks in traits.ids.
  oneLine.breaks[0] = oneLine.breaks[1] = 0;
  WriteElement(Text(stream), id, type->FileNodeCount() * 10 + 2000, type, nodeIds, property,
               oneLine);
}

void VX_MIRVO_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  VX_TextBuffer& text = Text(stream);
  write_element_head(text, id, 1020, property);
  text.Int(nodeIds[0], 8);
  text.Int(nodeIds[1], 8);
  text.Char('\n');
}

void VX_MIRVO_PostFileType::WriteStored(FILE* stream, int, const char* name, int, int) {
  VX_TextBuffer& text = Text(stream);
  // Element components come before node components, and the code in each header tells them apart:
  // 11 for elements, 10 for nodes.
  if (elementStore && elementStore->Count() > 0) WriteComponents(text, *elementStore, name, 11);
  if (nodeStore && nodeStore->Count() > 0) WriteComponents(text, *nodeStore, name, 10);
  text.Flush();
}
