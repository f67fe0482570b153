#pragma once

#include <string>
#include <vector>

// A fixed-field edit format as node files give it in their GRID header, for example
// "(I8,3E14.5)" or "(2X,I6,3F12.4)": In an integer field of n characters, Ew.d, Fw.d,
// Dw.d and Gw.d real fields of w characters (d decimals implied when the field holds no
// point), nX n characters skipped, and a leading count repeating a field. Blanks inside
// a field are ignored and a blank field reads as 0, as a formatted read does. An empty
// format text is the free format of a GRID block without a layout word: the id and x, y,
// z separated by blanks, read as the native mesh reader reads them.
class VX_EditFormat {
 public:
  // Parses the format text (case-insensitive); the empty text chooses the free format.
  // False when it is not a list of such fields in parentheses, or when its data fields
  // are not one integer followed by three reals (what a node line holds).
  bool Parse(const char* text);
  // Reads the id and the three coordinates from the first 100 characters of the line
  // (its line end excluded; in free format the whole line). False when a field does not
  // hold a number of its kind or begins beyond the end of the line, and in free format
  // when the four numbers cannot be read, a coordinate is not finite or a further number
  // follows them. unit, when given, receives for each coordinate the value of one in its
  // last digit as written, or 0 for a blank field, and in free format for a zero or a
  // value written exactly (hex).
  bool ReadNode(const char* line, int* id, double xyz[3], double unit[3] = nullptr) const;

 private:
  bool free = false;
  struct Field {
    char kind;  // 'I', 'R' (a real) or 'X'
    int width;
    int decimals;
  };
  std::vector<Field> fields;
};

// Scans a node line of a free-format GRID block: the id and x, y, z separated by blanks.
// starts and ends receive the offsets in the line where each coordinate's text begins
// and ends. False when the four numbers cannot be read.
bool scan_free_node_line(const char* line, int* id, double xyz[3], int starts[3], int ends[3]);
