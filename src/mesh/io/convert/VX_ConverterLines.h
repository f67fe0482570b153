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
  // one included, stops the job naming the file, this line, `what` the field gives
  // ("element id"), its columns and its text.
  int WholeNumber(int first, int width, const std::string& what) const;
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

 private:
  FILE* stream;
  char* line;
  const char* file;
  int length = 0;
  long count = 0;
};

// Stops the job for a fault of line `line` of a foreign mesh file: "Error in line <line>
// of mesh file <file without its directory>: <why>.", the form of every record fault.
[[noreturn]] void stop_at_mesh_line(const char* file, long line, const std::string& why);

// Stops the job for a field that is no whole number where one is needed: `what` the
// field gives ("grid id 5 of the CTETRA card of element 2"), its columns (1-based,
// `first` to first + width - 1) and its text, blanks around it left out.
[[noreturn]] void stop_not_whole_number(const char* file, long line, const std::string& what,
                                        int first, int width, const std::string& text);

// Stops the job for a foreign mesh file that ends before the marker that closes what
// was being read. Every writer closes its blocks, so such a file was cut off at a
// record boundary and would convert to part of the mesh. Names the file (without its
// directory), the missing marker and the last record read.
[[noreturn]] void stop_unended_mesh_file(const char* file, const char* marker,
                                         const char* lastRecord);

// Runs a converter on run files: sets the status to 0, opens the input for reading and
// the output for writing (a file that cannot be opened stops the job), calls
// convert(input stream, output stream) and closes both, the native text that the Noryx
// writer still holds written first.
void convert_run_files(const char* input, const char* output, int* status,
                       const std::function<void(FILE*, FILE*)>& convert);
