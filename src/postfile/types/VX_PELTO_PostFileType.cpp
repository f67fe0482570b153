#include "postfile/types/VX_PELTO_PostFileType.h"

#include <cstdio>

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_TextBuffer.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

std::tm local_time_now() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
  localtime_r(&now, &local);
  return local;
}

// The header of a result block: record, kind and label, then the line of counts and the
// time.
void format_result_header(char (&line)[320], int record, int kind, double time, const char* label) {
  std::snprintf(line, sizeof line, "%d%8d %s\n         1     4\n  %13.5e\n", record, kind, label,
                time);
}

}  // namespace

std::tm (*pelto_clock)() = &local_time_now;

void VX_PELTO_PostFileType::WriteRecord(FILE* stream, int64_t id, int code, int property,
                                        const int* ids, int count) const {
  VX_TextBuffer& text = Text(stream);
  text.Text("  ");
  text.Int(id, 8);
  text.Int(code, 6);
  text.Int(property, 8);
  text.Int(property, 8);
  WriteIds(text, ids, count);
}

template <class Type>
void VX_PELTO_PostFileType::WriteElement(FILE* stream, int64_t id, const Type* type,
                                         const int* nodeIds, int property, int base) const {
  int ids[VX_SolidTypeSizes::maxNodes];
  const int n = FileNodeIds(type, nodeIds, ids);
  WriteRecord(stream, id, base + n, property, ids, n);
}

void VX_PELTO_PostFileType::WriteThree(VX_TextBuffer& text, int count, const double* values) const {
  for (int k = 0; k < 3; ++k) WriteValue(text, k < count ? values[k] : 0.0);
  text.Char('\n');
}

void VX_PELTO_PostFileType::WriteHeader(FILE* stream) {
  const std::tm now = pelto_clock();
  char line[200];
  std::snprintf(line, sizeof line,
                " 1\nVERSION  1. 0. 0DATE%04d/%02d/%02dTIME%02d:%02d:%02d\n 2\n"
                " ***** CALCULATION DATA *****\n 3\n MAGNETIC ANALYSIS\n",
                now.tm_year + 1900, now.tm_mon + 1, now.tm_mday, now.tm_hour, now.tm_min,
                now.tm_sec);
  WriteLine(stream, line);
}

void VX_PELTO_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double, int) {
  WriteElement(stream, id, type, nodeIds, property, 300);
}

void VX_PELTO_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  WriteElement(stream, id, type, nodeIds, property, 200);
}

void VX_PELTO_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  WriteRecord(stream, id, 102, property, nodeIds, 2);
}

void VX_PELTO_PostFileType::BeginNodeResults(FILE* stream, int, int kind, double time,
                                             const char* label, int) {
  char line[320];
  format_result_header(line, 93, kind, time, label);
  WriteLine(stream, line);
}

void VX_PELTO_PostFileType::BeginElementResults(FILE* stream, int, int kind, double time,
                                                const char* label, int) {
  char line[320];
  format_result_header(line, 95, kind, time, label);
  WriteLine(stream, line);
}

void VX_PELTO_PostFileType::WriteNodeValues(FILE* stream, int id, int count, const double* values) {
  VX_TextBuffer& text = Text(stream);
  text.Text("  ");
  text.Int(id, 8);
  text.Text("     ");
  WriteThree(text, count, values);
}

void VX_PELTO_PostFileType::WriteElementValues(FILE* stream, int id, int count,
                                               const double* values, int nodeCount) {
  VX_TextBuffer& text = Text(stream);
  text.Text("  ");
  text.Int(id, 8);
  text.Int(nodeCount + 300, 6);
  text.Text("            ");
  WriteThree(text, count, values);
}
