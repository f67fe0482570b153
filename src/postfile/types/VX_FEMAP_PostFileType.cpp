#include "postfile/types/VX_FEMAP_PostFileType.h"

#include <cmath>
#include <vector>

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_File.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_TextBuffer.h"
#include "postfile/mesh/VX_FemapMeshWriter.h"

namespace {

VX_TextBuffer& text_for(FILE* stream) {
  static VX_TextBuffer buffer(size_t(4) << 20);
  buffer.Bind(stream);
  return buffer;
}

// "%d,".
void int_field(VX_TextBuffer& text, long long value) {
  text.Int(value, 0);
  text.Char(',');
}

// A number by WIDE: "%13.5e", "%16.8e" or "%23.15e".
void real(VX_TextBuffer& text, double value) {
  const int wide = post_file_out.wide;
  if (wide == 1) {
    text.Exp(value, 16, 8);
  } else if (wide == 2) {
    text.Exp(value, 23, 15);
  } else {
    text.Exp(value, 13, 5);
  }
}

const char* const kDelimiter = "   -1\n";
const char* const kTrailer = "0.,0.,0.,\n0.,0.,0.,\n0.,0.,0.,\n0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,0,\n";

// The element line, the two lines of the 20 node slots and the trailer. Slot j names a
// 1-based local node or holds 0; once count nodes are placed the remaining slots are 0.
void write_element(FILE* stream, int64_t id, int colour, int property, int topology,
                   const int* slots, int count, const int* nodeIds) {
  VX_TextBuffer& text = text_for(stream);
  int_field(text, id);
  int_field(text, colour);
  int_field(text, property);
  int_field(text, VX_FemapMeshWriter::ElementType(topology));
  int_field(text, topology);
  text.Text("1,0,0,\n");
  int placed = 0;
  for (int j = 0; j < 20; ++j) {
    const int local = placed < count ? slots[j] : 0;
    if (local) {
      int_field(text, nodeIds[local - 1]);
      ++placed;
    } else {
      text.Text("0,");
    }
    if (j == 9 || j == 19) text.Char('\n');
  }
  text.Text(kTrailer);
}

// The vectors of one store: ids first + i, titles "<name>-<kind>-<i + 1>".
void write_vectors(VX_TextBuffer& text, const VX_DataStoreBase& store, int step, const char* name,
                   const char* kind, int first, int entityType, bool displacement) {
  const int c = store.NumComponents();
  const int vectors = c == 3 ? 4 : c;
  const int count = store.Count();
  // The "<id>, " that starts each value line, formatted once for all vectors.
  std::vector<char> prefixes;
  std::vector<size_t> at(static_cast<size_t>(count));
  prefixes.reserve(static_cast<size_t>(count) * 10);
  for (int r = 0; r < count; ++r) {
    int entity = 0;
    const double* values = nullptr;
    store.Get(r, &entity, &values);
    char field[24];
    const int n = std::snprintf(field, sizeof field, "%d, ", entity);
    at[static_cast<size_t>(r)] = prefixes.size();
    prefixes.insert(prefixes.end(), field, field + n + 1);
  }
  const bool narrow = post_file_out.wide == 0;
  char line[160];
  for (int i = 0; i < vectors; ++i) {
    const int id = first + i;
    std::snprintf(line, sizeof line, "%d, %d,1,\n%s-%s-%d\n0.,-1.,0.,\n", step, id, name, kind,
                  i + 1);
    text.Text(line);
    const bool magnitude = c == 3 && i == 3;
    if (magnitude && displacement) {
      std::snprintf(line, sizeof line, "%d,%d,%d,0,0,0,0,0,0,0,\n", first, first + 1, first + 2);
    } else {
      std::snprintf(line, sizeof line, "%d,0,0,0,0,0,0,0,0,0,\n", id);
    }
    text.Text(line);
    text.Text("0,0,0,0,0,0,0,0,0,0,\n");
    std::snprintf(line, sizeof line, "0,0,3,%d,\n", entityType);
    text.Text(line);
    text.Text(magnitude && displacement ? "1,1,1,\n" : "0,1,1,\n");
    for (int r = 0; r < count; ++r) {
      int entity = 0;
      const double* values = nullptr;
      store.Get(r, &entity, &values);
      const double value =
          magnitude
              ? std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2])
              : values[i];
      text.Text(prefixes.data() + at[static_cast<size_t>(r)]);
      text.Exp(value, narrow ? 13 : 16, narrow ? 5 : 8);
      text.Char(',');
      text.Char('\n');
    }
    text.Text("-1,0.,\n");
  }
}

}  // namespace

void VX_FEMAP_PostFileType::EndNodeBlock(FILE* stream) {
  VX_TextBuffer& text = text_for(stream);
  text.Text(kDelimiter);
  text.Flush();
}

void VX_FEMAP_PostFileType::WriteHeader(FILE* stream) {
  text_for(stream).Text("   -1\n   100\n<NULL>\n4.41,\n");
  EndNodeBlock(stream);
}

void VX_FEMAP_PostFileType::BeginNodeBlock(FILE* stream) {
  text_for(stream).Text("   -1\n   403\n");
}

void VX_FEMAP_PostFileType::BeginElementBlock(FILE* stream) {
  text_for(stream).Text("   -1\n   404\n");
}

void VX_FEMAP_PostFileType::EndResultBlock(FILE* stream) {
  VX_TextBuffer& text = text_for(stream);
  text.Text("          -1\n");
  text.Flush();
}

void VX_FEMAP_PostFileType::WriteNode(FILE* stream, int id, const double* xyz) {
  VX_TextBuffer& text = text_for(stream);
  int_field(text, id);
  text.Text("0,0,1,46,0,0,0,0,0,0,");
  for (int k = 0; k < 3; ++k) {
    real(text, xyz[k]);
    text.Char(',');
  }
  text.Char('\n');
}

void VX_FEMAP_PostFileType::WriteSolidElement(FILE* stream, int id, const VX_SolidElementType* type,
                                              const int* nodeIds, int property, double,
                                              int colour) {
  write_element(stream, id, colour, property, type->femap_code, type->femap_node_order,
                type->FileNodeCount(), nodeIds);
}

void VX_FEMAP_PostFileType::WriteFacetElement(FILE* stream, int64_t id,
                                              const VX_FacetElementType* type, const int* nodeIds,
                                              int property) {
  write_element(stream, id, 124, property, type->femap_code, type->femap_node_order,
                type->FileNodeCount(), nodeIds);
}

void VX_FEMAP_PostFileType::WriteLineElement(FILE* stream, int id, const int* nodeIds,
                                             int property) {
  VX_TextBuffer& text = text_for(stream);
  int_field(text, id);
  text.Text("124,");
  int_field(text, property);
  text.Text("1,0,1,0,0,\n");
  int_field(text, nodeIds[0]);
  int_field(text, nodeIds[1]);
  text.Text("0,0,0,0,0,0,0,0,\n0,0,0,0,0,0,0,0,0,0,\n");
  text.Text(kTrailer);
}

void VX_FEMAP_PostFileType::WriteStepTitle(FILE* stream, int step, int, double time) {
  char line[200];
  std::snprintf(line, sizeof line,
                "   -1\n   450\n%d,\nSTEP:%d Time:%12.5e\n0,3,\n%12.5e,\n1,\n<NULL>\n", step, step,
                time, time);
  text_for(stream).Text(line);
  EndNodeBlock(stream);
}

void VX_FEMAP_PostFileType::BeginResult(int elementComponents, int nodeComponents) {
  elementStore = VX_DataStoreBase::Create(elementComponents);
  nodeStore = VX_DataStoreBase::Create(nodeComponents);
}

void VX_FEMAP_PostFileType::WriteElementValues(FILE*, int id, int, const double* values, int) {
  if (elementStore) elementStore->Append(id, values);
}

void VX_FEMAP_PostFileType::WriteNodeValues(FILE*, int id, int, const double* values) {
  if (nodeStore) nodeStore->Append(id, values);
}

void VX_FEMAP_PostFileType::WriteDisplacement(FILE* stream, int id, const double* d) {
  WriteNodeValues(stream, id, 3, d);
}

void VX_FEMAP_PostFileType::FlushResult(FILE* stream, int step, const char* name, int setNumber,
                                        int flag, double) {
  VX_TextBuffer& text = text_for(stream);
  text.Text("   -1\n   451\n");
  if (elementStore && elementStore->Count() > 0) {
    write_vectors(text, *elementStore, step, name, "elem", setNumber + 60001, 8, false);
  }
  if (nodeStore && nodeStore->Count() > 0) {
    write_vectors(text, *nodeStore, step, name, "node", setNumber + 1, 7, flag == 1);
  }
  EndNodeBlock(stream);
  elementStore.reset();
  nodeStore.reset();
}

void VX_FEMAP_PostFileType::Close(VX_File* file) {
  if (file->Stream()) text_for(file->Stream()).Flush();
  file->Close();
}
