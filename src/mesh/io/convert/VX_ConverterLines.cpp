/*
 * Reads a mesh file line by line and takes fields out of each line by column, stopping the job on
 * text that cannot be read as asked. Next fills the caller's buffer and sets length, count and the
 * line-end flag; the field methods work from that state, so they describe the last line read. Int
 * and Real read leniently, while WholeNumber, Id, ReadIds and Number check the text first and stop
 * with a message. The free functions below build those messages and also serve converters that do
 * not use the class. convert_run_files wraps a whole conversion with the opening and closing of
 * its two files.
 */
#include "mesh/io/convert/VX_ConverterLines.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "mesh/io/VX_NoryxText.h"

// Reads into a local buffer first, so that at the end of the file the caller's buffer, the length
// and the count still describe the previous line.
bool VX_ConverterLines::Next() {
  char work[kLineLength + 2];
  if (!std::fgets(work, sizeof work, stream)) return false;
  int n = static_cast<int>(std::strlen(work));
  // Provisional for an overlong line: fgets takes at most 100 characters here, so a missing line
  // end means either the end of the file or more text to come.
  ended = n > 0 && work[n - 1] == '\n';
  if (ended) {
    --n;
  } else if (n > kLineLength) {
    // A longer line: its rest up to the line end is passed over.
    --n;
    // With 99 characters before "\r\n", fgets returns them plus the '\r', which the decrement
    // drops; getc then takes the '\n', so the line still counts as ended.
    int c = std::getc(stream);
    while (c != EOF && c != '\n') c = std::getc(stream);
    ended = c == '\n';
  }
  if (n > 0 && work[n - 1] == '\r') --n;
  std::memcpy(line, work, static_cast<size_t>(n));
  line[n] = '\0';
  length = n;
  ++count;
  return true;
}

// The flag starts as true, so a call before the first Next does nothing.
void VX_ConverterLines::RefuseCutLine() const {
  if (!ended) stop_cut_mesh_line(file, count);
}

// The buffer, its length and the line-end flag keep the last line read until Next is called again.
void VX_ConverterLines::Rewind() {
  std::rewind(stream);
  count = 0;
}

bool VX_ConverterLines::StartsWith(const char* text) const {
  const size_t n = std::strlen(text);
  return static_cast<size_t>(length) >= n && std::memcmp(line, text, n) == 0;
}

// A field that starts past the end of the line comes out as an empty string. Since first is
// 1-based, it must be at least 1.
void VX_ConverterLines::Field(int first, int width, char* out) const {
  int n = 0;
  for (int c = first - 1; c < first - 1 + width && c < length; ++c) out[n++] = line[c];
  out[n] = '\0';
}

// Blank fields before the last filled one are counted: with width 8 and a 24-character line whose
// second field is blank, the result is 3. ReadIds then stops at that gap through Id.
int VX_ConverterLines::FieldsGiven(int first, int width) const {
  int given = 0;
  for (int k = 0; first + width * k <= length; ++k) {
    if (!Blank(first + width * k, width)) given = k + 1;
  }
  return given;
}

// The field buffer is large enough for any width, because Field copies no more than the line
// holds.
int VX_ConverterLines::WholeNumber(int first, int width, const std::string& what) const {
  char field[kLineLength + 1];
  Field(first, width, field);
  int value = 0;
  const WholeNumberText kind = parse_whole_number(field, value);
  if (kind == WholeNumberText::kNotWhole) stop_not_whole_number(file, count, what, first, width, field);
  // Only kAbove and kBelow get here, so the field has digits and the search for a non-blank
  // character finds one.
  if (kind != WholeNumberText::kWhole) {
    const std::string text = field;
    const size_t from = text.find_first_not_of(' ');
    stop_out_of_range(file, count, what, Columns(first, width),
                      text.substr(from, text.find_last_not_of(' ') + 1 - from),
                      kind == WholeNumberText::kAbove);
  }
  return value;
}

int VX_ConverterLines::Id(int first, int width, const std::string& what) const {
  const int id = WholeNumber(first, width, what);
  if (id < 1) stop_not_an_id(file, count, what, Columns(first, width), std::to_string(id));
  return id;
}

std::string VX_ConverterLines::Columns(int first, int width) {
  return " in columns " + std::to_string(first) + "-" + std::to_string(first + width - 1);
}

// The parameter count is the number of ids and hides the member of that name, which is the line
// number; Stop and Id still report the member.
void VX_ConverterLines::ReadIds(int first, int width, int count, int before, int* ids,
                                const std::string& element, const std::string& takes) const {
  // Fields are counted to the end of the line, so surplus text after the expected ids is refused
  // as well as a missing id.
  const int given = FieldsGiven(first, width);
  if (given != count) {
    Stop(element + " " + takes + " (" + std::to_string(count) +
         " on this line), but the line gives " +
         (given == 0 ? std::string("none") : std::to_string(given)));
  }
  for (int k = 0; k < count; ++k) {
    const int column = first + width * k;
    // Numbering runs on over the lines of a record: with before = 5 the first id here is reported
    // as node id 6.
    ids[k] = Id(column, width, "node id " + std::to_string(before + k + 1) + " of " + element);
  }
}

void VX_ConverterLines::Stop(const std::string& why) const { stop_at_mesh_line(file, count, why); }

// Never stops the job: reading ends at the first character that is no digit, so "12x" gives 12,
// and numbers too large are clamped to plus or minus 2147483647. Use WholeNumber where bad text
// must be refused.
int VX_ConverterLines::Int(int first, int width) const {
  int c = first - 1;
  const int end = c + width < length ? c + width : length;
  while (c < end && line[c] == ' ') ++c;
  bool negative = false;
  if (c < end && (line[c] == '-' || line[c] == '+')) negative = line[c++] == '-';
  long long value = 0;
  for (; c < end && line[c] >= '0' && line[c] <= '9'; ++c) {
    // Digits are dropped once the value reaches 10^12, which keeps it from overflowing; it is then
    // already far outside the int range, so the clamp below gives the same result.
    if (value < 1000000000000LL) value = value * 10 + (line[c] - '0');
  }
  if (negative) value = -value;
  if (value > 2147483647LL) return 2147483647;
  if (value < -2147483647LL) return -2147483647;
  return static_cast<int>(value);
}

// Only the space character counts as blank, so a tab does not. A field wholly past the end of the
// line is blank.
bool VX_ConverterLines::Blank(int first, int width) const {
  for (int c = first - 1; c < first - 1 + width && c < length; ++c) {
    if (line[c] != ' ') return false;
  }
  return true;
}

// Checks the form only, not the range: a number too large for an int still passes.
bool VX_ConverterLines::HoldsInt(int first, int width) const {
  int c = first - 1;
  const int end = c + width < length ? c + width : length;
  while (c < end && line[c] == ' ') ++c;
  if (c < end && (line[c] == '-' || line[c] == '+')) ++c;
  const int digits = c;
  while (c < end && line[c] >= '0' && line[c] <= '9') ++c;
  // Without a digit the field is refused, which covers a blank field, a lone sign and a field past
  // the end of the line.
  if (c == digits) return false;
  while (c < end && line[c] == ' ') ++c;
  return c == end;
}

namespace {

bool digit_at(const char* p) { return *p >= '0' && *p <= '9'; }

// A number as fixed fields give it: an optional sign, digits with an optional point
// (or a point and digits), then an optional exponent written with E or D, or with its
// sign alone (1.5-3), blanks before and after and nowhere else.
bool fixed_field_number(const char* text) {
  const char* p = text + std::strspn(text, " ");
  if (*p == '+' || *p == '-') ++p;
  bool digits = false;
  while (digit_at(p)) ++p, digits = true;
  if (*p == '.') {
    ++p;
    while (digit_at(p)) ++p, digits = true;
  }
  // Refuses a lone "." or sign, and an exponent without a number before it, such as "E5".
  if (!digits) return false;
  if (*p == 'E' || *p == 'e' || *p == 'D' || *p == 'd' || *p == '+' || *p == '-') {
    // The letter is skipped only if there is one. In "1.5-3" the sign itself opens the exponent,
    // and the next line passes over it.
    if (*p != '+' && *p != '-') ++p;
    if (*p == '+' || *p == '-') ++p;
    // An exponent that is begun needs a digit, so "2.0E+" fails here.
    if (!digit_at(p)) return false;
    while (digit_at(p)) ++p;
  }
  return std::strspn(p, " ") == std::strlen(p);
}

}  // namespace

// A blank field gives false, which is why Number tests Blank before it. The width is cut to 63
// just as in Real, so both look at the same text.
bool VX_ConverterLines::HoldsReal(int first, int width) const {
  char field[64];
  Field(first, width < 63 ? width : 63, field);
  if (fixed_field_number(field)) return true;
  // "nan" or "inf" is a number too, which the checks of the mesh then refuse by name.
  const char* start = field + std::strspn(field, " ");
  char* end = nullptr;
  std::strtod(start, &end);
  // strtod accepts more than the fixed form does, for instance "0x1A" as 26. Asking for a NaN or
  // an infinity keeps such finite readings out.
  return end != start && (std::isnan(std::strtod(start, nullptr)) ||
                          std::isinf(std::strtod(start, nullptr))) &&
         std::strspn(end, " ") == std::strlen(end);
}

double VX_ConverterLines::Number(int first, int width, const std::string& what) const {
  if (!Blank(first, width) && !HoldsReal(first, width)) {
    char field[kLineLength + 1];
    Field(first, width, field);
    const std::string text = field;
    const size_t from = text.find_first_not_of(' ');
    Stop("the " + what + Columns(first, width) + " is \"" +
         text.substr(from, text.find_last_not_of(' ') + 1 - from) + "\", which is no number");
  }
  return Real(first, width);
}

double VX_ConverterLines::Real(int first, int width) const {
  char field[64];
  Field(first, width < 63 ? width : 63, field);
  return parse_fixed_field_real(field);
}

void stop_at_mesh_line(const char* file, long line, const std::string& why) {
  const char* slash = std::strrchr(file, '/');
  // The reason is passed as an argument, not as part of the format, so a percent sign quoted from
  // the mesh file is printed as it stands. The format adds the final full stop, so callers leave
  // it out.
  stop_runf(1, StopLog::errors_and_check, "Error in line %ld of mesh file %s: %s.\n Job stops.\n",
            line, slash ? slash + 1 : file, why.c_str());
}

void stop_cut_mesh_line(const char* file, long line) {
  stop_at_mesh_line(file, line,
                    "the file ends inside this line, which has no line end: the file is cut "
                    "short, and the last number of the line may be cut too");
}

void stop_not_whole_number(const char* file, long line, const std::string& what, int first,
                           int width, const std::string& text) {
  const size_t from = text.find_first_not_of(' ');
  const std::string columns = std::to_string(first) + "-" + std::to_string(first + width - 1);
  // The blank case has to stop before the substr below, which would throw for a start position of
  // npos.
  if (from == std::string::npos) {
    stop_at_mesh_line(
        file, line,
        "the " + what + " in columns " + columns + " is blank, where a whole number is needed");
  }
  const std::string token = text.substr(from, text.find_last_not_of(' ') + 1 - from);
  stop_at_mesh_line(
      file, line,
      "the " + what + " in columns " + columns + " is \"" + token + "\", which is no whole number");
}

void stop_unended_mesh_file(const char* file, long line, const char* marker,
                            const char* lastRecord) {
  const char* slash = std::strrchr(file, '/');
  stop_runf(1, StopLog::errors_and_check,
            "Error in line %ld of mesh file %s: the file ends with this line, without %s; the "
            "last record read is\n%s\n Job stops.\n",
            line, slash ? slash + 1 : file, marker, lastRecord);
}

// Form is judged before range: the scan runs through all digits even after the limit is passed, so
// "99999999999x" is kNotWhole and not kAbove.
WholeNumberText parse_whole_number(const std::string& text, int& value) {
  size_t c = text.find_first_not_of(' ');
  if (c == std::string::npos) return WholeNumberText::kNotWhole;
  const bool negative = text[c] == '-';
  if (text[c] == '-' || text[c] == '+') ++c;
  const size_t digits = c;
  long long number = 0;
  bool outside = false;
  for (; c < text.size() && text[c] >= '0' && text[c] <= '9'; ++c) {
    number = number * 10 + (text[c] - '0');
    // Beyond any int: further digits only make it larger.
    if (number > 2147483648LL) {
      // The flag is needed besides the clamped number: "-2147483649" is clamped to 2147483648,
      // which is a valid size for a negative number and would otherwise pass as INT_MIN.
      outside = true;
      number = 2147483648LL;
    }
  }
  if (c == digits || text.find_first_not_of(' ', c) != std::string::npos) {
    return WholeNumberText::kNotWhole;
  }
  // INT_MIN is widened before it is negated, because its positive counterpart 2147483648 does not
  // fit an int.
  if (outside || number > (negative ? -static_cast<long long>(INT_MIN) : INT_MAX)) {
    return negative ? WholeNumberText::kBelow : WholeNumberText::kAbove;
  }
  value = static_cast<int>(negative ? -number : number);
  return WholeNumberText::kWhole;
}

void stop_out_of_range(const char* file, long line, const std::string& what,
                       const std::string& place, const std::string& number, bool above) {
  // Only the wording depends on this: "node id 3 of element 5" is reported against the largest id,
  // a text without the word against the largest whole number.
  const bool id = what.compare(0, 3, "id ") == 0 || what.find(" id") != std::string::npos;
  stop_at_mesh_line(file, line,
                    "the " + what + place + " is " + number +
                        (above ? std::string(", above the largest ") + (id ? "id" : "whole number") +
                                     " this program reads, 2147483647"
                               : std::string(", below the smallest whole number this program "
                                             "reads, -2147483648")));
}

void stop_not_an_id(const char* file, long line, const std::string& what,
                    const std::string& place, const std::string& number) {
  const size_t id = what.find(" id");
  // Cuts "node id 3 of element 5" to "node id", so that the plural in the message reads "node
  // ids". Without " id" the whole text is used.
  const std::string kind = id == std::string::npos ? what : what.substr(0, id + 3);
  stop_at_mesh_line(file, line,
                    "the " + what + place + " is " + number + ", which is no " + kind + ": " +
                        kind + "s are whole numbers from 1");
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
  // The input is opened first, so one that cannot be opened stops the job before the output is
  // touched.
  FILE* in = inFile.Open("r");
  FILE* out = outFile.Open("w");
  try {
    convert(in, out);
  } catch (...) {
    // A stop that leaves by an exception (the unit tests' stop handler) must not leave
    // native text pending for a stream that the file objects then close.
    VX_NoryxText::Flush(out);
    // Passed on after the flush; the two file objects are destroyed as the exception leaves this
    // function.
    throw;
  }
  if (outFile.Stream()) VX_NoryxText::Flush(outFile.Stream());
  outFile.Close();
  inFile.Close();
}
