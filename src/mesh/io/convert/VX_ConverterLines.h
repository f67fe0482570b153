#pragma once

#include <cstdio>
#include <functional>
#include <string>

// The lines of a foreign mesh file as the fixed-column converters read them: each line
// goes into the driver's line buffer (so that after a failure the buffer holds the line
// the converter stopped at), at most kLineLength characters of it and without its line
// end ("\n" or "\r\n"); the rest of a longer line is passed over. Fields are taken by
// column straight from the buffer, without a format scan.
class VX_ConverterLines {
 public:
  static constexpr int kLineLength = 99;

  // line: the driver's buffer, at least kLineLength + 1 bytes; file: the name of the
  // file read, for the messages of the stops below.
  VX_ConverterLines(FILE* stream, char* line, const char* file = "")
      : stream(stream), line(line), file(file) {}

  // Reads the next line into the buffer; false at the end of the file, with the buffer
  // as it was.
  bool Next();
  // Stops the job when the line read last ends the file without its line end: every
  // writer ends its lines, so the file was cut inside that line, and a record on it may
  // keep its field count with a shorter last number that names another node.
  void RefuseCutLine() const;
  void Rewind();

  const char* Line() const { return line; }
  int Length() const { return length; }
  // Lines read since the start of the file.
  long Count() const { return count; }
  // True when the line begins with the text (compared exactly over its length).
  bool StartsWith(const char* text) const;

  // The field of `width` columns from column `first` (1-based): the part of it inside
  // the line, as a decimal integer (leading blanks skipped; empty or no digits gives 0)
  // or as a fixed-field real (parse_fixed_field_real: blanks dropped, D exponents and
  // the compact 1.5-3 form).
  int Int(int first, int width) const;
  double Real(int first, int width) const;
  // The real number of the field (HoldsReal; a blank field is 0). A field that holds
  // anything else, "0.01x" or "2.0E+" as much as a word, stops the job naming the
  // line, the columns, `what` and the text: read by its leading digits it would put the
  // node elsewhere.
  double Number(int first, int width, const std::string& what) const;
  // Whether the field (the part of it inside the line) is blank, holds one integer
  // (blanks, a sign, digits, blanks), or holds one fixed-field real (digits, signs, a
  // point, an E or D exponent, blanks): what Int and Real read without guessing.
  bool Blank(int first, int width) const;
  bool HoldsInt(int first, int width) const;
  bool HoldsReal(int first, int width) const;
  // Copies the field (cut to the line) into out (width + 1 bytes).
  void Field(int first, int width, char* out) const;
  // How many fields of `width` columns from column `first` the line gives: up to the
  // last one that is not blank.
  int FieldsGiven(int first, int width) const;

  // The whole number of the field (HoldsInt). A field that holds anything else, a blank
  // one included, or a number outside the int range stops the job naming the file, this
  // line, `what` the field gives ("element id"), its columns and its text.
  int WholeNumber(int first, int width, const std::string& what) const;
  // The whole number of the field as an id (`what`: "element id", "node id 3 of element
  // 5"): as WholeNumber, and a number below 1 stops the job too.
  int Id(int first, int width, const std::string& what) const;
  // Reads the node ids that this line of an element record gives, in fields of `width`
  // columns from column `first`: exactly `count` of them, each a whole number from 1,
  // and nothing after them. Ids `before` of the record stand on its earlier lines.
  // Another line stops the job naming the file and this line: a count of ids other than
  // `count` by `element` and `takes` ("element 5", "has the Mirvo element code 3080,
  // which takes 8 node ids") with the count expected here and the count given; an id
  // that is no whole number from 1 by its place and text.
  void ReadIds(int first, int width, int count, int before, int* ids, const std::string& element,
               const std::string& takes) const;
  // Stops the job: "Error in line <this line> of mesh file <file>: <why>."
  [[noreturn]] void Stop(const std::string& why) const;
  // " in columns <first>-<last>" of a field, for messages.
  static std::string Columns(int first, int width);

 private:
  FILE* stream;
  char* line;
  const char* file;
  int length = 0;
  long count = 0;
  bool ended = true;  // the line read last has its line end
};

// Stops the job for a fault of line `line` of a foreign mesh file: "Error in line <line>
// of mesh file <file without its directory>: <why>.", the form of every record fault.
[[noreturn]] void stop_at_mesh_line(const char* file, long line, const std::string& why);

// Stops the job for a record line that ends the file without its line end (see
// VX_ConverterLines::RefuseCutLine).
[[noreturn]] void stop_cut_mesh_line(const char* file, long line);

// Stops the job for a field that is no whole number where one is needed: `what` the
// field gives ("grid id 5 of the CTETRA card of element 2"), its columns (1-based,
// `first` to first + width - 1) and its text, blanks around it left out.
[[noreturn]] void stop_not_whole_number(const char* file, long line, const std::string& what,
                                        int first, int width, const std::string& text);

// Stops the job for a foreign mesh file that ends before the marker that closes what
// was being read. Every writer closes its blocks, so such a file was cut off at a
// record boundary and would convert to part of the mesh. Names the file (without its
// directory), the missing marker and the last record read; the second form also the
// line of that record ("Error in line <line> of mesh file ...").
[[noreturn]] void stop_unended_mesh_file(const char* file, const char* marker,
                                         const char* lastRecord);
[[noreturn]] void stop_unended_mesh_file(const char* file, long line, const char* marker,
                                         const char* lastRecord);

// The value of a whole number written as text (blanks around it, a sign, digits),
// for ids and counts of the int type: kWhole with the value, kNotWhole for other text,
// kAbove / kBelow for a number outside the int range (value then unset).
enum class WholeNumberText { kWhole, kNotWhole, kAbove, kBelow };
WholeNumberText parse_whole_number(const std::string& text, int& value);

// Stops the job for a field whose whole number lies outside the int range: names `what`
// the field gives, its place (" in columns 1-10", or "" where the format has no columns)
// and the number as the file writes it; above the range "... above the largest id (or
// whole number) this program reads, 2147483647".
[[noreturn]] void stop_out_of_range(const char* file, long line, const std::string& what,
                                    const std::string& place, const std::string& number,
                                    bool above);
// Stops the job for an id below 1. `what` begins with the kind of id ("node id 3 of
// element 5"), which the message names: "the <what><place> is 0, which is no node id:
// node ids are whole numbers from 1".
[[noreturn]] void stop_not_an_id(const char* file, long line, const std::string& what,
                                 const std::string& place, const std::string& number);

// Runs a converter on run files: sets the status to 0, opens the input for reading and
// the output for writing (a file that cannot be opened stops the job), calls
// convert(input stream, output stream) and closes both, the native text that the Noryx
// writer still holds written first.
void convert_run_files(const char* input, const char* output, int* status,
                       const std::function<void(FILE*, FILE*)>& convert);
