#include "mesh/io/convert/VX_ConverterLines.h"

#include <cstdlib>
#include <cstring>

#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/io/VX_NoryxText.h"

bool VX_ConverterLines::Next() {
  char work[kLineLength + 2];
  if (!std::fgets(work, sizeof work, stream)) return false;
  int n = static_cast<int>(std::strlen(work));
  if (n > 0 && work[n - 1] == '\n') {
    --n;
  } else if (n > kLineLength) {
    // A longer line: its rest up to the line end is passed over.
    --n;
    for (int c = std::getc(stream); c != EOF && c != '\n'; c = std::getc(stream)) {
    }
  }
  if (n > 0 && work[n - 1] == '\r') --n;
  std::memcpy(line, work, static_cast<size_t>(n));
  line[n] = '\0';
  length = n;
  ++count;
  return true;
}

void VX_ConverterLines::Rewind() {
  std::rewind(stream);
  count = 0;
}

bool VX_ConverterLines::StartsWith(const char* text) const {
  const size_t n = std::strlen(text);
  return static_cast<size_t>(length) >= n && std::memcmp(line, text, n) == 0;
}

void VX_ConverterLines::Field(int first, int width, char* out) const {
  int n = 0;
  for (int c = first - 1; c < first - 1 + width && c < length; ++c) out[n++] = line[c];
  out[n] = '\0';
}

int VX_ConverterLines::Int(int first, int width) const {
  int c = first - 1;
  const int end = c + width < length ? c + width : length;
  while (c < end && line[c] == ' ') ++c;
  bool negative = false;
  if (c < end && (line[c] == '-' || line[c] == '+')) negative = line[c++] == '-';
  long long value = 0;
  for (; c < end && line[c] >= '0' && line[c] <= '9'; ++c) {
    if (value < 1000000000000LL) value = value * 10 + (line[c] - '0');
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483647LL) return -2147483647;
  return static_cast<int>(value);
}

bool VX_ConverterLines::Blank(int first, int width) const {
  for (int c = first - 1; c < first - 1 + width && c < length; ++c) {
    if (line[c] != ' ') return false;
  }
  return true;
}

bool VX_ConverterLines::HoldsInt(int first, int width) const {
  int c = first - 1;
  const int end = c + width < length ? c + width : length;
  while (c < end && line[c] == ' ') ++c;
  if (c < end && (line[c] == '-' || line[c] == '+')) ++c;
  const int digits = c;
  while (c < end && line[c] >= '0' && line[c] <= '9') ++c;
  if (c == digits) return false;
  while (c < end && line[c] == ' ') ++c;
  return c == end;
}

bool VX_ConverterLines::HoldsReal(int first, int width) const {
  bool digit = false;
  bool other = false;
  for (int c = first - 1; c < first - 1 + width && c < length; ++c) {
    if (line[c] >= '0' && line[c] <= '9') {
      digit = true;
    } else if (!std::strchr(" +-.EeDd", line[c])) {
      other = true;
    }
  }
  if (!other) return digit;
  // "nan" or "inf" is a number too, which the checks of the mesh then refuse by name.
  char field[64];
  Field(first, width < 63 ? width : 63, field);
  char* end = nullptr;
  std::strtod(field, &end);
  return end != field && std::strspn(end, " ") == std::strlen(end);
}

double VX_ConverterLines::Real(int first, int width) const {
  char field[64];
  Field(first, width < 63 ? width : 63, field);
  return parse_fixed_field_real(field);
}

void stop_unended_mesh_file(const char* file, const char* marker, const char* lastRecord) {
  const char* slash = std::strrchr(file, '/');
  stop_runf(1, StopLog::errors_and_check,
            "Error in mesh file %s: the file ends without %s; the last record read is\n%s\n"
            " Job stops.\n",
            slash ? slash + 1 : file, marker, lastRecord);
}

void convert_run_files(const char* input, const char* output, int* status,
                       const std::function<void(FILE*, FILE*)>& convert) {
  *status = 0;
  VX_TextFile inFile(input);
  VX_TextFile outFile(output);
  FILE* in = inFile.Open("r");
  FILE* out = outFile.Open("w");
  try {
    convert(in, out);
  } catch (...) {
    // A stop that leaves by an exception (the unit tests' stop handler) must not leave
    // native text pending for a stream that the file objects then close.
    VX_NoryxText::Flush(out);
    throw;
  }
  if (outFile.Stream()) VX_NoryxText::Flush(outFile.Stream());
  outFile.Close();
  inFile.Close();
}
