/*
 * Turns nodes and elements into keyword lines followed by comma-separated data lines. Solids and
 * facets go through write_element, which puts the node ids into the format's order and starts a
 * new element set when the type changes; lines go straight to the record writer. The last solid
 * code, facet code and line property live in the object, so the output depends on the order of the
 * calls. Text gathers in a buffer that Close flushes before the file is closed.
 */
#include "postfile/types/VX_ABAQUS_PostFileType.h"

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "postfile/types/VX_ForeignNodeOrder.h"

namespace {

// The ABAQUS element name of a Noryx code.
const char* element_name(int code) {
  switch (code) {
    case 102:
      return "B31";
    case 203:
      return "S3R";
    case 204:
      return "S4";
    case 206:
      return "STRI65";
    case 208:
      return "S8R";
    case 304:
      return "C3D4";
    case 306:
      return "C3D6";
    case 308:
      return "C3D8";
    case 310:
      return "C3D10";
    case 315:
      return "C3D15";
    case 320:
      return "C3D20";
    default:
      return "NULL";
  }
}

void write_set_header(VX_TextBuffer& text, const char* name, int property) {
  text.Text("*ELEMENT, TYPE=");
  text.Text(name);
  text.Text(", ELSET=P");
  text.Int(property, 0);
  text.Char('\n');
}

// "<id>," and the node ids separated by commas, a line end after the 15th when more
// follow, and the line end.
void write_record(VX_TextBuffer& text, int64_t id, const int* ids, int count) {
  text.Int(id, 8);
  text.Char(',');
  for (int k = 0; k < count; ++k) {
    text.Int(ids[k], 8);
    if (k + 1 < count) text.Char(',');
    // The comma after the 15th id is already written, so the line ends in a comma and the record
    // continues below. A 20-node element gives 15 ids and then 5; one with exactly 15 nodes stays
    // on one line.
    if (k == 14 && count > 15) text.Char('\n');
  }
  text.Char('\n');
}

// The element under a new set header when its code differs from *last.
template <class Type>
void write_element(VX_TextBuffer& text, int64_t id, const Type* type, const int* nodeIds,
                   int property, int* last) {
  const int code = type->NoryxCode();
  // The caller's *last starts at 0, which is no listed code, so the first solid and the first
  // facet each get a header.
  if (code != *last) write_set_header(text, element_name(code), property);
  int ids[VX_SolidTypeSizes::maxNodes];
  // Checks the node count against the size of ids before filling it. For code 310 the fourth id
  // written is the one at Noryx position 10, the last corner.
  foreign_element_ids(ForeignFormat::abaqus, type, nodeIds, ids);
  write_record(text, id, ids, type->FileNodeCount());
  *last = code;
}

}  // namespace

void VX_ABAQUS_PostFileType::WriteHeader(FILE* stream) {
  Text(stream).Text("**\n");
  Flush(stream);
}

void VX_ABAQUS_PostFileType::BeginNodeBlock(FILE* stream) {
  Text(stream).Text("*NODE, NSET=GLOBAL\n");
}

void VX_ABAQUS_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_TextBuffer& text = Text(stream);
  const bool narrow = post_file_out.wide == 0;
  text.Int(id, 8);
  for (int k = 0; k < 3; ++k) {
    text.Char(',');
    text.Exp(xyz[k], narrow ? 13 : 16, narrow ? 5 : 8);
  }
  text.Char('\n');
}

void VX_ABAQUS_PostFileType::WriteSolidElement(FILE* stream, int id,
                                               const VX_SolidElementType* type, const int* nodeIds,
                                               int property, double, int) {
  write_element(Text(stream), id, type, nodeIds, property, &lastSolidCode);
}

void VX_ABAQUS_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                               const VX_FacetElementType* type, const int* nodeIds,
                                               int property) {
  write_element(Text(stream), id, type, nodeIds, property, &lastFacetCode);
}

void VX_ABAQUS_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                              int property) {
  VX_TextBuffer& text = Text(stream);
  // Lines have a single element name, so the property decides here where solids and facets compare
  // codes.
  if (property != lastLineProperty) write_set_header(text, "B31", property);
  write_record(text, id, nodeIds, 2);
  lastLineProperty = property;
}

void VX_ABAQUS_PostFileType::Close(VX_File* file) {
  // The flush needs the open stream, so it comes before Close; without a stream there is nothing
  // to flush to.
  if (file->Stream()) Flush(file->Stream());
  file->Close();
}
