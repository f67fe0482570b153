/*
 * Writes Pelto records through one text buffer shared by all objects of the type. The methods
 * choose record numbers and type codes, and the helpers in the unnamed namespace lay out the
 * columns. Lines that open or close a block are flushed at once, while element and value records
 * gather in the buffer until the next such line. Close therefore writes its trailer through the
 * same buffer before it closes the file.
 */
#include "postfile/types/VX_PELTO_PostFileType.h"

#include <cstdio>

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

std::tm local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  // localtime_r fills the caller's struct, where localtime would return a pointer to storage
  // shared by the whole process.
  localtime_r(&now, &local);
  return local;
}

// The text of every Pelto stream passes through here, handed to the stream at the end
// of every block and on Close.
VX_TextBuffer& text_for(FILE* stream) {
  // Built on the first call and kept until the program ends. Each use binds it to its stream
  // first, so text has to be added through text_for.
  static VX_TextBuffer buffer(size_t(4) << 20);
  buffer.Bind(stream);
  return buffer;
}

void write_line(FILE* stream, const char* line) {
  VX_TextBuffer& text = text_for(stream);
  text.Text(line);
  text.Flush();
}

// "  <id><code><property><property>" and the node ids, six on the first line and nine
// on each further line after eight blanks.
void write_record(FILE* stream, int64_t id, int code, int property, const int* ids, int count) {
  VX_TextBuffer& text = text_for(stream);
  text.Text("  ");
  text.Int(id, 8);
  text.Int(code, 6);
  text.Int(property, 8);
  text.Int(property, 8);
  for (int k = 0; k < count; ++k) {
    text.Int(ids[k], 8);
    // The end of the list is tested before the breaks, so exactly 6 ids end with one newline and
    // no empty continuation line. With 20 ids the lines hold 6, 9 and 5. A count of 0 would leave
    // the record without its newline.
    if (k + 1 == count) {
      text.Char('\n');
    } else if (k + 1 == 6 || k + 1 == 15) {
      text.Text("\n        ");
    }
  }
}

template <class Type>
void write_element(FILE* stream, int64_t id, const Type* type, const int* nodeIds, int property,
                   int base) {
  const int n = type->FileNodeCount();
  // Has to come before the loop, which fills an array of fixed size.
  VX_CHECK(n <= VX_SolidTypeSizes::maxNodes);
  int ids[VX_SolidTypeSizes::maxNodes];
  const int* order = type->NoryxOrder();
  // The order table counts from 1: an entry of 3 takes nodeIds[2]. The type code passed on is base
  // + n, such as 308 for an 8-node solid and 204 for a 4-node facet.
  for (int k = 0; k < n; ++k) ids[k] = nodeIds[order[k] - 1];
  write_record(stream, id, base + n, property, ids, n);
}

// The header of a result block: record, kind and label, then the line of counts and the
// time.
void write_result_header(FILE* stream, int record, int kind, double time, const char* label) {
  // snprintf cuts the text at 319 characters, and the counts and the time stand behind the label,
  // so a label has to stay below about 270 characters to keep them whole.
  char line[320];
  std::snprintf(line, sizeof line, "%d%8d %s\n         1     4\n  %13.5e\n", record, kind, label,
                time);
  write_line(stream, line);
}

// The first three values, 0.0 for those the entity does not have.
void write_three(VX_TextBuffer& text, int count, const double* values) {
  for (int k = 0; k < 3; ++k) text.Exp(k < count ? values[k] : 0.0, 13, 5);
  text.Char('\n');
}

}  // namespace

std::tm (*pelto_clock)() = &local_time_now;

void VX_PELTO_PostFileType::WriteHeader(FILE* stream) {
  const std::tm now = pelto_clock();
  char line[200];
  // tm_year counts from 1900 and tm_mon from 0, so 124 and 2 with day 5 give DATE2024/03/05.
  std::snprintf(line, sizeof line,
                " 1\nVERSION  1. 0. 0DATE%04d/%02d/%02dTIME%02d:%02d:%02d\n 2\n"
                " ***** CALCULATION DATA *****\n 3\n MAGNETIC ANALYSIS\n",
                now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
                now.tm_sec);
  write_line(stream, line);
}

void VX_PELTO_PostFileType::EndNodeBlock(FILE* stream) { write_line(stream, "-1\n"); }

void VX_PELTO_PostFileType::EndResultBlock(FILE* stream) { write_line(stream, "-1\n"); }

void VX_PELTO_PostFileType::BeginNodeBlock(FILE* stream) { write_line(stream, "12\n"); }

void VX_PELTO_PostFileType::BeginElementBlock(FILE* stream) { write_line(stream, "13\n"); }

void VX_PELTO_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double, int) {
  write_element(stream, id, type, nodeIds, property, 300);
}

void VX_PELTO_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  write_element(stream, id, type, nodeIds, property, 200);
}

void VX_PELTO_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  write_record(stream, id, 102, property, nodeIds, 2);
}

void VX_PELTO_PostFileType::BeginNodeResults(FILE* stream, int, int kind, double time,
                                             const char* label, int) {
  write_result_header(stream, 93, kind, time, label);
}

void VX_PELTO_PostFileType::BeginElementResults(FILE* stream, int, int kind, double time,
                                                const char* label, int) {
  write_result_header(stream, 95, kind, time, label);
}

void VX_PELTO_PostFileType::WriteNodeValues(FILE* stream, int id, int count, const double* values) {
  VX_TextBuffer& text = text_for(stream);
  text.Text("  ");
  text.Int(id, 8);
  text.Text("     ");
  write_three(text, count, values);
}

void VX_PELTO_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                               const double* values, int nodeCount) {
  VX_TextBuffer& text = text_for(stream);
  text.Text("  ");
  text.Int(id, 8);
  // The same code as in the element record of a solid: nodeCount 8 gives 308.
  text.Int(nodeCount + 300, 6);
  text.Text("            ");
  write_three(text, count, values);
}

void VX_PELTO_PostFileType::Close(VX_File* file) {
  // Without an open stream there is nothing to end, so neither trailer nor close follows.
  if (!file->Stream()) return;
  write_line(file->Stream(), "99\n");
  file->Close();
}
