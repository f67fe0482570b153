#pragma once

#include <memory>

class VX_TextFile;

// A table of (x, y) points read from cards and interpolated linearly. The record
// ("xy_table") and its arrays ("table->x", "table->y") come from the named allocator
// and belong to the caller, who releases them with free_xy_table.
struct xy_table {
  int id;     // given by the reader's caller
  int count;  // number of points
  double* x;  // abscissae, not decreasing
  double* y;  // ordinates
};

// Reads a table of count points (count >= 0) from the open card file: writes header
// (when not null) to "check", then reads one card "x y" per point (counted and echoed,
// no title). An x that is not greater than or equal to the one before it (smaller, or
// not comparable because one is not a number) is a card error at that card; equal
// abscissae are accepted. A file that ends early stops the job with "input is
// insufficient.".
xy_table* read_xy_table(VX_TextFile* input, int id, int count, const char* header);

// Releases the arrays and the record; null is ignored.
void free_xy_table(xy_table* table);

// An owner of a table that releases it with free_xy_table.
struct XyTableDeleter {
  void operator()(xy_table* table) const { free_xy_table(table); }
};
using VX_XyTablePtr = std::unique_ptr<xy_table, XyTableDeleter>;

// The piecewise-linear value at x (extrapolated by the first or last segment outside
// the table). interval is the segment remembered from the previous call and receives
// the one used; the slope of that segment goes to *slope when slope is not null. The
// table must hold at least one point.
double xy_table_value(const xy_table* table, int& interval, double x, double* slope);
