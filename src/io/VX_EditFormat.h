#pragma once

#include <string>
#include <vector>

// A fixed-field edit format as node files give it in their GRID header, for example
// "(I8,3E14.5)" or "(2X,I6,3F12.4)": In an integer field of n characters, Ew.d, Fw.d,
// Dw.d and Gw.d real fields of w characters (d decimals implied when the field holds no
// point), nX n characters skipped, and a leading count repeating a field. Blanks inside
// a field are ignored and a blank field reads as 0, as a formatted read does.
class VX_EditFormat {
 public:
  // Parses the format text (case-insensitive). False when it is not a list of such
  // fields in parentheses, or when its data fields are not one integer followed by
  // three reals (what a node line holds).
  bool Parse(const char* text);
  // Reads the id and the three coordinates from the first 100 characters of the line
  // (its line end excluded). False when a field does not hold a number of its kind or
  // begins beyond the end of the line. unit, when given, receives for each coordinate
  // the value of one in its last digit as written, or 0 for a blank field.
  bool ReadNode(const char* line, int* id, double xyz[3], double unit[3] = nullptr) const;

 private:
  struct Field {
    char kind;  // 'I', 'R' (a real) or 'X'
    int width;
    int decimals;
  };
  std::vector<Field> fields;
};
