#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/convert/VX_FemapMeshConverter.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "basic/VX_Error.h"
#include "io/VX_File.h"
#include "mesh/io/convert/VX_ConverterLines.h"
#include "mesh/io/convert/VX_MeshConversion.h"

namespace {

// The token buffer shared by the free-format readers.
char token_buffer[VX_FreeFormatReader::kLineSize];

// The first n characters of the line equal the text.
bool begins(const char* line, const char* text, size_t n) {
  return std::strlen(line) >= n && std::strncmp(line, text, n) == 0;
}

// The solid of a FEMAP topology: its native code and, for each node id of the native
// record in order, the 1-based FEMAP node slot it comes from. Where two solid types
// share a topology (a pyramid is written as a degenerate prism) the record is the one
// of the first type of the element-type registry: the prism.
struct FemapSolid {
  int topology;
  int code;
  int slots[20];
};
const FemapSolid femap_solids[] = {
    {6, 304, {1, 2, 3, 5}},
    {7, 306, {1, 2, 3, 5, 6, 7}},
    {8, 308, {1, 2, 3, 4, 5, 6, 7, 8}},
    {10, 310, {1, 9, 2, 10, 3, 11, 13, 14, 15, 5}},
    {11, 315, {1, 9, 2, 10, 3, 11, 13, 14, 15, 5, 17, 6, 18, 7, 19}},
    {12, 320, {1, 9, 2, 10, 3, 11, 4, 12, 13, 14, 15, 16, 5, 17, 6, 18, 7, 19, 8, 20}},
};

}  // namespace

VX_FreeFormatReader::VX_FreeFormatReader(VX_File* file) : file(file) {
  stream = file->Open("r");
  line[0] = '\0';
}

VX_FreeFormatReader::~VX_FreeFormatReader() { file->Close(); }

bool VX_FreeFormatReader::ReadLine() {
  if (!std::fgets(line, kLineSize, stream)) {
    // The last line stays, for the report of a record the end of the file cuts off.
    atEnd = true;
    return false;
  }
  size_t n = std::strlen(line);
  if (n > 0 && line[n - 1] == '\n') line[--n] = '\0';
  if (n > 0 && line[n - 1] == '\r') line[--n] = '\0';
  position = 0;
  ++lineCount;
  return true;
}

void VX_FreeFormatReader::Rewind() {
  std::rewind(stream);
  lineCount = 0;
  position = 0;
  atEnd = false;
  line[0] = '\0';
}

const char* VX_FreeFormatReader::NextToken() {
  for (;;) {
    const size_t length = std::strlen(line);
    while (position < length && (line[position] == ' ' || line[position] == ',')) ++position;
    if (position < length) break;
    if (!ReadLine()) {
      token_buffer[0] = '\0';
      return nullptr;
    }
  }
  size_t n = 0;
  while (line[position] && line[position] != ' ' && line[position] != ',') {
    token_buffer[n++] = line[position++];
  }
  token_buffer[n] = '\0';
  return token_buffer;
}

bool VX_FreeFormatReader::NextInt(int* value) {
  const char* token = NextToken();
  if (!token) return false;
  *value = std::atoi(token);
  return true;
}

bool VX_FreeFormatReader::NextReal(double* value) {
  const char* token = NextToken();
  if (!token) return false;
  char* end = nullptr;
  *value = std::strtod(token, &end);
  // A number is read whole, as the other formats and the cards read it: "1e" or "0.01x"
  // is no number, not 1 or 0.01.
  if (end == token || *end != '\0') {
    stop_at_mesh_line(file->Name().c_str(), lineCount,
                      std::string("the coordinate \"") + token + "\" is no number");
  }
  return true;
}

bool VX_FreeFormatReader::Skip(int count) {
  for (int k = 0; k < count; ++k) {
    if (!NextToken()) return false;
  }
  return true;
}

bool VX_FemapReader::AtDelimiter() const { return begins(line, delimiter, 5); }

bool VX_FemapReader::ReadHeader() {
  bool found = false;
  bool have = ReadLine();
  while (have) {
    if (!AtDelimiter()) {
      have = ReadLine();
      continue;
    }
    // A delimiter followed by "   100"; any other line is looked at again.
    if (!ReadLine()) break;
    if (!begins(line, headerBlock, 6)) continue;
    if (!ReadLine() || !ReadLine()) break;  // the title, then the version line
    const char* token = NextToken();
    if (!token) break;
    version = static_cast<float>(std::strtod(token, nullptr));
    std::printf("Version: %.1f\n", static_cast<double>(version));
    found = true;
    have = ReadLine();
    if (have && AtDelimiter()) break;
  }
  return found;
}

VX_FemapMeshReader::VX_FemapMeshReader(VX_File* input, VX_File* output, int* status,
                                       VX_ConvertedMeshOrigin& origin)
    : VX_FemapReader(input), status(status), origin(origin) {
  // The node lines take the widest GRID layout, whatever WIDE the run sets.
  writer = std::make_unique<VX_NoryxNodeWriter>(output, 2);
}

int VX_FemapMeshReader::Convert() {
  if (!ReadHeader()) {
    version = 4.41f;
    if (check_stream) {
      std::fprintf(check_stream,
                   "**** Warning: FEMAP file %s has no header block 100: read as version "
                   "4.41. ****\n",
                   file->Name().c_str());
    }
  }
  writer->BeginNodes();
  Scan(nodeBlock, true);
  if (*status) return 1;
  writer->EndBlock();
  std::fprintf(writer->stream, "CONC    (12I12)\n");
  Scan(elementBlock, false);
  if (*status) return 1;
  writer->EndBlock();
  return 1;
}

void VX_FemapMeshReader::Scan(const char* block, bool nodes) {
  Rewind();
  while (ReadLine()) {
    if (!AtDelimiter()) continue;
    if (!ReadLine()) return;
    if (begins(line, block, 6)) {
      if (nodes) {
        ReadNodes();
      } else {
        ReadElements();
      }
      if (*status) return;
      continue;
    }
    // Another block: passed over up to its closing delimiter.
    while (ReadLine() && !AtDelimiter()) {
    }
  }
}

void VX_FemapMeshReader::ReadNodes() {
  const bool extra = version > 4.41f;
  bool have;
  while ((have = ReadLine()) && !AtDelimiter()) {
    const long at = lineCount;
    int id = 0;
    double xyz[3] = {};
    if (!NextInt(&id) || !Skip(10) || !NextReal(&xyz[0]) || !NextReal(&xyz[1]) ||
        !NextReal(&xyz[2]) || (extra && !Skip(1))) {
      *status = 1;
      return;
    }
    origin.Node(at);
    writer->WriteNode(id, xyz[0], xyz[1], xyz[2]);
  }
  if (!have) StopUnended(nodeBlock);
}

void VX_FemapMeshReader::ReadElements() {
  int skipped = 3;
  if (version >= 5.0f) ++skipped;
  if (version >= 6.0f) skipped += 2;
  if (version >= 8.0f) ++skipped;
  const int releases = 12 + (version > 4.1f ? 4 : 0);
  bool have;
  while ((have = ReadLine()) && !AtDelimiter()) {
    const long at = lineCount;
    int id = 0, property = 0, topology = 0;
    int slots[20];
    bool read = NextInt(&id) && Skip(1) && NextInt(&property) && Skip(1) && NextInt(&topology) &&
                Skip(skipped);
    for (int j = 0; j < 20 && read; ++j) read = NextInt(&slots[j]);
    read = read && Skip(9 + releases);
    if (read) origin.Element(at);
    if (!read || !WriteElement(id, property, topology, slots)) {
      *status = 1;
      return;
    }
  }
  if (!have) StopUnended(elementBlock);
}

void VX_FemapMeshReader::StopUnended(const char* block) const {
  char marker[64];
  std::snprintf(marker, sizeof marker, "the delimiter \"%s\" that closes its block %s",
                delimiter, block + std::strspn(block, " "));
  stop_unended_mesh_file(file->Name().c_str(), marker, line);
}

bool VX_FemapMeshReader::WriteElement(int id, int property, int topology, const int* slots) {
  static const int triangle6[6] = {0, 4, 1, 5, 2, 6};
  static const int quadrilateral8[8] = {0, 4, 1, 5, 2, 6, 3, 7};
  int ids[20];
  int code = 0;
  switch (topology) {
    case 0:
      code = 102;
      ids[0] = slots[0];
      ids[1] = slots[1];
      break;
    case 2:
    case 4:
      code = topology == 2 ? 203 : 204;
      for (int k = 0; k < code % 100; ++k) ids[k] = slots[k];
      break;
    case 3:
      code = 206;
      for (int k = 0; k < 6; ++k) ids[k] = slots[triangle6[k]];
      break;
    case 5:
      code = 208;
      for (int k = 0; k < 8; ++k) ids[k] = slots[quadrilateral8[k]];
      break;
    case 9:
      code = 101;
      ids[0] = slots[0];
      break;
    case 1:
      // A three-node line has no native element.
      return false;
    default: {
      const FemapSolid* solid = nullptr;
      for (const FemapSolid& s : femap_solids) {
        if (s.topology == topology) solid = &s;
      }
      if (!solid) return false;
      code = solid->code;
      for (int k = 0; k < code % 100; ++k) ids[k] = slots[solid->slots[k] - 1];
    }
  }
  FILE* out = writer->stream;
  std::fprintf(out, "%12d%12d%12d", id, code, property);
  const int count = code % 100;
  for (int k = 0; k < count; ++k) {
    std::fprintf(out, "%12d", ids[k]);
    if (k + 1 == 5 || k + 1 == 13 || k + 1 == count) std::fputc('\n', out);
  }
  return true;
}

void convert_femap_mesh(const char* input, const char* output, int* status, char* line,
                        const VX_NoryxLayout&, VX_ConvertedMeshOrigin& origin) {
  *status = 0;
  VX_TextFile inFile(input);
  VX_TextFile outFile(output);
  VX_FemapMeshReader reader(&inFile, &outFile, status, origin);
  reader.Convert();
  // The line of the fault, cut to the driver's 99 characters.
  if (*status) {
    std::strncpy(line, reader.line, 99);
    line[99] = '\0';
  }
}
