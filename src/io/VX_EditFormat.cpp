/*
 * Parses a node-line format into a list of fields and reads node lines by it, cutting fixed
 * columns or, for an empty format, scanning numbers separated by blanks. Parse must have succeeded
 * before ReadNode is called, because ReadNode relies on the one integer and three reals that Parse
 * guarantees. Along with each coordinate it can report the size of one unit in the last written
 * digit, which parse_real derives from the text.
 */
#include "io/VX_EditFormat.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "io/VX_FixedFormatReader.h"

namespace {

constexpr int kRecordLength = 100;

// Reads an unsigned decimal number at text[*at]; false when there is none.
bool read_count(const char* text, size_t* at, int* value) {
  if (!std::isdigit(static_cast<unsigned char>(text[*at]))) return false;
  long v = 0;
  while (std::isdigit(static_cast<unsigned char>(text[*at]))) {
    v = v * 10 + (text[*at] - '0');
    // Stops at 1001 or more, which keeps v from overflowing and bounds the number of fields a
    // repeat count can add.
    if (v > 1000) return false;
    ++*at;
  }
  *value = static_cast<int>(v);
  return true;
}

// The characters of a field without its blanks.
size_t squeeze(const char* begin, int width, char* out) {
  size_t n = 0;
  // Stopping at the terminator handles a field cut short by the record's end. It also keeps out
  // within the record's length, though width may be as large as 1000.
  for (int k = 0; k < width && begin[k] != '\0'; ++k) {
    if (begin[k] != ' ' && begin[k] != '\t') out[n++] = begin[k];
  }
  out[n] = '\0';
  return n;
}

// Continues from the number already in *value, so a fraction extends the mantissa: "12.5" gives
// 12, then 125 with a count of 1.
bool parse_digits(const char* s, size_t* at, double* value, int* count) {
  *count = 0;
  while (std::isdigit(static_cast<unsigned char>(s[*at]))) {
    *value = *value * 10.0 + (s[*at] - '0');
    ++*at;
    ++*count;
  }
  return *count > 0;
}

bool parse_integer(const char* s, int* value) {
  size_t at = 0;
  bool negative = false;
  if (s[0] == '\0') {
    *value = 0;
    return true;
  }
  if (s[at] == '+' || s[at] == '-') negative = s[at++] == '-';
  double v = 0.0;
  int digits = 0;
  // Summing in a double lets a long digit string reach the range test without integer overflow.
  // The limit is on the magnitude, so -2147483648 is refused too.
  if (!parse_digits(s, &at, &v, &digits) || s[at] != '\0' || v > 2147483647.0) return false;
  *value = static_cast<int>(negative ? -v : v);
  return true;
}

// [sign] digits [. digits] [(E|D) [sign] digits | sign digits]; without a point the
// last `decimals` digits are the fraction. unit receives the value of one in the last
// digit written (0 for a blank field), which bounds the rounding of the value.
bool parse_real(const char* s, int decimals, double* value, double* unit) {
  // With decimals 3, "12345" gives 12345 * 10^-3 = 12.345 and a unit of 0.001. "1.5E+03" and
  // "1.5+3" both give mantissa 15, scale -1 and exponent 3, so 1500 with a unit of 100.
  size_t at = 0;
  bool negative = false;
  *unit = 0.0;
  if (s[at] == '\0') {
    *value = 0.0;
    return true;
  }
  if (s[at] == '+' || s[at] == '-') negative = s[at++] == '-';
  double mantissa = 0.0;
  int whole = 0;
  parse_digits(s, &at, &mantissa, &whole);
  int scale = 0;
  if (s[at] == '.') {
    ++at;
    int fraction = 0;
    parse_digits(s, &at, &mantissa, &fraction);
    if (whole + fraction == 0) return false;
    scale = -fraction;
  } else {
    if (whole == 0) return false;
    scale = -decimals;
  }
  int exponent = 0;
  bool written = false;
  const char c = static_cast<char>(std::toupper(static_cast<unsigned char>(s[at])));
  if (c == 'E' || c == 'D' || c == '+' || c == '-') {
    if (c == 'E' || c == 'D') ++at;
    bool down = false;
    if (s[at] == '+' || s[at] == '-') down = s[at++] == '-';
    double e = 0.0;
    int digits = 0;
    // The limit keeps the cast to int in range; a value that still overflows a double is refused
    // by the isfinite test.
    if (!parse_digits(s, &at, &e, &digits) || e > 400) return false;
    exponent = static_cast<int>(down ? -e : e);
    written = true;
  }
  if (s[at] != '\0') return false;
  const double v = mantissa * std::pow(10.0, scale + exponent);
  if (!std::isfinite(v)) return false;
  *value = negative ? -v : v;
  // A zero with an exponent is exact: an E form writes any other value with its digits.
  *unit = mantissa == 0.0 && written ? 0.0 : std::pow(10.0, scale + exponent);
  return true;
}

}  // namespace

bool VX_EditFormat::Parse(const char* text) {
  fields.clear();
  free = text[0] == '\0';
  if (free) return true;
  std::string s;
  for (const char* p = text; *p; ++p) {
    if (*p != ' ' && *p != '\t')
      s += static_cast<char>(std::toupper(static_cast<unsigned char>(*p)));
  }
  if (s.size() < 2 || s.front() != '(' || s.back() != ')') return false;
  s = s.substr(1, s.size() - 2);
  size_t at = 0;
  while (at < s.size()) {
    int repeat = 1;
    const bool counted = read_count(s.c_str(), &at, &repeat);
    // A count with nothing after it reads the string's terminator here and is refused as an
    // unknown kind.
    const char kind = s[at++];
    Field field{'X', 0, 0};
    if (kind == 'X') {
      // For X the count is the width: "2X" is one field of 2 characters, while "3E14.5" is three
      // fields of 14.
      field.width = counted ? repeat : 1;
      repeat = 1;
    } else if (kind == 'I') {
      field.kind = 'I';
      if (!read_count(s.c_str(), &at, &field.width)) return false;
    } else if (kind == 'E' || kind == 'F' || kind == 'D' || kind == 'G') {
      field.kind = 'R';
      if (!read_count(s.c_str(), &at, &field.width)) return false;
      if (s[at] == '.') {
        ++at;
        if (!read_count(s.c_str(), &at, &field.decimals)) return false;
      }
    } else {
      return false;
    }
    if (field.width < 1 || repeat < 1) return false;
    for (int r = 0; r < repeat; ++r) fields.push_back(field);
    if (at < s.size() && s[at++] != ',') return false;
  }
  std::string kinds;
  for (const Field& f : fields) {
    if (f.kind != 'X') kinds += f.kind;
  }
  // This order lets ReadNode fill xyz and units without checking their bounds.
  return kinds == "IRRR";
}

bool VX_EditFormat::ReadNode(const char* line, int* id, double xyz[3], double unit[3]) const {
  if (free) {
    int starts[3], ends[3];
    if (!scan_free_node_line(line, id, xyz, starts, ends)) return false;
    // Text after z is tolerated unless it begins with a number.
    if (VX_FixedFormatReader::BeginsWithNumber(line + ends[2])) return false;
    for (int k = 0; k < 3; ++k) {
      if (!std::isfinite(xyz[k])) return false;
      if (!unit) continue;
      char text[kRecordLength + 1];
      const size_t length =
          std::min(static_cast<size_t>(ends[k] - starts[k]), static_cast<size_t>(kRecordLength));
      std::memcpy(text, line + starts[k], length);
      text[length] = '\0';
      // A zero is exact however it is written ("0" as much as "0.0E+00").
      double value = 0.0;
      // A hex value fails parse_real at its "x" and so counts as exact, with unit 0.
      if (!parse_real(text, 0, &value, &unit[k]) || value == 0.0) unit[k] = 0.0;
    }
    return true;
  }
  size_t length = std::strlen(line);
  while (length > 0 && (line[length - 1] == '\n' || line[length - 1] == '\r')) --length;
  if (length > static_cast<size_t>(kRecordLength)) length = kRecordLength;
  char record[kRecordLength + 1];
  std::memcpy(record, line, length);
  record[length] = '\0';
  size_t column = 0;
  int real = 0;
  char text[kRecordLength + 1];
  double units[3];
  for (const Field& f : fields) {
    if (f.kind != 'X') {
      // With (I8,3E14.5) z starts at column 36, so a record of 36 characters is refused, while one
      // of 37 is read from the single character left. Skipped fields may lie beyond the end.
      if (column >= length) return false;
      squeeze(record + column, f.width, text);
      if (f.kind == 'I' ? !parse_integer(text, id)
                        : !parse_real(text, f.decimals, &xyz[real], &units[real])) {
        return false;
      }
      if (f.kind != 'I') ++real;
    }
    column += static_cast<size_t>(f.width);
  }
  // On failure unit stays untouched, but id and xyz may already hold the fields read so far.
  if (unit) std::copy(units, units + 3, unit);
  return true;
}

bool scan_free_node_line(const char* line, int* id, double xyz[3], int starts[3], int ends[3]) {
  // The %n offsets do not count in the result, so 4 means that all four numbers were read. The
  // blank before each starting %n skips the gap, so the offset falls on the number itself.
  return std::sscanf(line, "%d %n%lf%n %n%lf%n %n%lf%n", id, &starts[0], &xyz[0], &ends[0],
                     &starts[1], &xyz[1], &ends[1], &starts[2], &xyz[2], &ends[2]) == 4;
}
