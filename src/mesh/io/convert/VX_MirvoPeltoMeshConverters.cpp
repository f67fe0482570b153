#include <cstdio>
#include <cstring>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_TextBuffer.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/convert/VX_ConverterLines.h"
#include "mesh/io/convert/VX_MeshConversion.h"

namespace {

// The native text goes through a large buffer, handed to the output at the end.
class NativeText {
 public:
  explicit NativeText(FILE* out) : text(size_t(1) << 20) { text.Bind(out); }
  ~NativeText() { text.Flush(); }
  NativeText(const NativeText&) = delete;
  NativeText& operator=(const NativeText&) = delete;

  // A header line: the card word, four blanks and the layout text padded to 40.
  void Header(const char* word, const char* layout) {
    char line[64];
    std::snprintf(line, sizeof line, "%s    %-40s\n", word, layout);
    text.Text(line);
  }
  // A node line by "(I8,1PE13.5,E13.5,E13.5)" or, wide, "(I8,1PE24.15,E24.15,E24.15)".
  void Node(int id, const double* xyz, bool wide) {
    char line[96];
    if (wide) {
      std::snprintf(line, sizeof line, "%8d%24.15E%24.15E%24.15E\n", id, xyz[0], xyz[1], xyz[2]);
    } else {
      std::snprintf(line, sizeof line, "%8d%13.5E%13.5E%13.5E\n", id, xyz[0], xyz[1], xyz[2]);
    }
    text.Text(line);
  }
  // The end line "      -1".
  void End() { text.Text("      -1\n"); }
  // One record of integers by "(8I8)": eight per line.
  // A value that fills its field (an 8-digit id) gets a blank before it: the native
  // reader takes the entries by blanks.
  void Integers(const int* values, int count) {
    for (int k = 0; k < count; ++k) {
      if (values[k] >= 10000000 || values[k] <= -1000000) text.Char(' ');
      text.Int(values[k], 8);
      if (k % 8 == 7 || k + 1 == count) text.Char('\n');
    }
  }

 private:
  VX_TextBuffer text;
};

struct MirvoOrder {
  int code;  // native code (Mirvo code / 10)
  int order[20];
};

const MirvoOrder kMirvoOrders[] = {
    {101, {1}},
    {102, {1, 2}},
    {203, {1, 2, 3}},
    {204, {1, 2, 3, 4}},
    {208, {1, 5, 2, 6, 3, 7, 4, 8}},
    {304, {1, 2, 4, 3}},
    {306, {4, 5, 6, 1, 2, 3}},
    {308, {5, 6, 7, 8, 1, 2, 3, 4}},
    {320, {5, 13, 6, 14, 7, 15, 8, 16, 17, 18, 19, 20, 1, 9, 2, 10, 3, 11, 4, 12}},
};

const MirvoOrder* find_mirvo_order(int code) {
  for (const MirvoOrder& order : kMirvoOrders) {
    if (order.code == code) return &order;
  }
  return nullptr;
}

// The file name without its directory, for messages.
const char* file_name(const char* path) {
  const char* slash = std::strrchr(path, '/');
  return slash ? slash + 1 : path;
}

// The run file of a name that the driver composed as the run directory followed by it:
// the converters write through the run files, which stop the job on a refused write.
const char* run_file_name(const char* path) {
  const size_t n = run_directory.size();
  VX_CHECK(std::strncmp(path, run_directory.c_str(), n) == 0);
  return path + n;
}

// A node line: its x field (columns 9 to 8 + width) holds a decimal point. The first
// line of an element record holds integers there (the element code and the property).
bool holds_coordinate(const VX_ConverterLines& lines, int width) {
  char field[32];
  lines.Field(9, width, field);
  return std::strchr(field, '.') != nullptr;
}

// The first line of an element record: an id, a Mirvo element code (four digits) and a
// property in fields of eight columns, and nothing after them. No node line has this
// form: its y and z fields run beyond column 24.
bool element_head(const VX_ConverterLines& lines) {
  const char* line = lines.Line();
  const int length = lines.Length();
  for (int c = 0; c < length; ++c) {
    const bool digit = line[c] >= '0' && line[c] <= '9';
    if (c >= 24 ? line[c] != ' ' : !digit && line[c] != ' ' && line[c] != '-') return false;
  }
  return lines.Int(9, 8) >= 1000;
}

// A count of line 2 that the records of the file do not match: the records would be
// read from the wrong lines, or left out. `kind` is "node" or "element".
[[noreturn]] void stop_record_count(long line, const char* name, int announced, const char* kind,
                                    const char* found, long records, const char* consequence) {
  stop_runf(1, StopLog::errors_and_check,
            "Error in line %ld of mesh file %s: the file announces %d %ss on line 2, but %s, "
            "%ld %s records in all: %s.\n Job stops.\n",
            line, file_name(name), announced, kind, found, records, kind, consequence);
}

// A count of line 2 (columns `first` to first + 7) that is not a number of records: the
// records could not be told from one another.
int record_count(const VX_ConverterLines& lines, int first, const char* name, const char* kind) {
  const int count = lines.Int(first, 8);
  if (!lines.HoldsInt(first, 8) || count < 0) {
    char field[9];
    lines.Field(first, 8, field);
    stop_runf(1, StopLog::errors_and_check,
              "Error in line 2 of mesh file %s: columns %d-%d hold \"%s\", which is not a number "
              "of %ss. Give the number of %s records there.\n Job stops.\n",
              file_name(name), first, first + 7, field, kind, kind);
  }
  return count;
}

void convert_mirvo(FILE* in, FILE* out, int* status, char* report, const char* name,
                   VX_ConvertedMeshOrigin& origin) {
  char buffer[VX_ConverterLines::kLineLength + 1];
  VX_ConverterLines lines(in, buffer, name);
  if (!lines.Next()) return;
  char keyword[5];
  lines.Field(77, 4, keyword);
  const bool wide = std::strcmp(keyword, "EX8D") == 0;
  if (!wide && std::strcmp(keyword, "EXPA") != 0 && std::strcmp(keyword, "EXP8") != 0) {
    std::printf("-- MIRVO file error : U4T is not EXPA(EXP8) nor EX8D ---\n");
    std::snprintf(report, VX_ConverterLines::kLineLength + 1, "%s", lines.Line());
    *status = 900;
    return;
  }
  const int width = wide ? 24 : 13;
  long passedOver = 0;
  // The line after the nodes is read ahead; the next read takes it.
  bool held = false;
  const auto read = [&]() {
    if (!held) return lines.Next();
    held = false;
    return true;
  };
  if (!lines.Next()) {
    std::snprintf(report, VX_ConverterLines::kLineLength + 1, "%s", buffer);
    *status = 1;
    return;
  }
  const int nodes = record_count(lines, 1, name, "node");
  const int elements = record_count(lines, 9, name, "element");
  NativeText text(out);
  text.Header("GRID", wide ? "(I8,3E24.0)" : "(I8,3F13.0)");
  for (int n = 0; n < nodes; ++n) {
    if (!lines.Next()) {
      stop_record_count(lines.Count(), name, nodes, "node", "the file ends on this line", n,
                        "the file is cut short, or the count is wrong");
    }
    if (element_head(lines)) {
      stop_record_count(lines.Count(), name, nodes, "node", "element records begin on this line", n,
                        "the element records would be read as nodes. Give the number of node "
                        "records on line 2");
    }
    lines.RefuseCutLine();
    const int id = lines.Id(1, 8, "node id");
    double xyz[3];
    for (int k = 0; k < 3; ++k) {
      xyz[k] = lines.Number(9 + width * k, width,
                            std::string("xyz").substr(k, 1) + " coordinate of node " +
                                std::to_string(id));
    }
    origin.Node(lines.Count());
    text.Node(id, xyz, wide);
  }
  // A node line after the announced nodes means more node records.
  held = lines.Next();
  if (held && holds_coordinate(lines, width)) {
    const long firstBeyond = lines.Count();
    long records = nodes + 1;
    while (lines.Next() && holds_coordinate(lines, width)) ++records;
    stop_record_count(firstBeyond, name, nodes, "node", "node records go on from this line",
                      records,
                      "the records beyond the count would be read as elements. Give the number "
                      "of node records on line 2");
  }
  text.End();
  text.Header("CONC", "(8I8)");
  int ids[100];
  int record[103];
  for (int e = 0; e < elements; ++e) {
    if (!read()) {
      stop_record_count(lines.Count(), name, elements, "element", "the file ends on this line", e,
                        "the file is cut short, or the count is wrong");
    }
    lines.RefuseCutLine();
    const long recordLine = lines.Count();
    const int id = lines.Id(1, 8, "element id");
    const std::string element = "element " + std::to_string(id);
    const int code = lines.WholeNumber(9, 8, "element code of " + element);
    const int property = lines.WholeNumber(17, 8, "property of " + element);
    // The code tells how many node ids follow: without one, the lines after the record
    // would be read as the next records.
    if (code < 1) {
      lines.Stop(element + " has the Mirvo element code " + std::to_string(code) +
                 " in columns 9-16, which is no element code: codes are whole numbers from 1");
    }
    const int count = (code / 10) % 100;
    // A solid left out would leave a hole in the mesh; other elements are counted for
    // one warning, their records read all the same.
    const MirvoOrder* order = find_mirvo_order(code / 10);
    if (!order && code / 1000 == 3) {
      lines.Stop(element + " has the Mirvo element code " + std::to_string(code) +
                 ", which is not converted, and the mesh would have a hole where it stands");
    }
    // Nine ids to a line.
    const std::string takes = "has the Mirvo element code " + std::to_string(code) +
                              ", which takes " + std::to_string(count) + " node ids";
    for (int k = 0; k < count; k += 9) {
      if (!lines.Next()) {
        stop_runf(1, StopLog::errors_and_check,
                  "Error in line %ld of mesh file %s: the file ends inside the record of "
                  "element %d that begins at line %ld: its code %d takes %d node ids, and the "
                  "file ends after %d of them.\n Job stops.\n",
                  lines.Count(), file_name(name), id, recordLine, code, count, k);
      }
      lines.RefuseCutLine();
      lines.ReadIds(1, 8, count - k < 9 ? count - k : 9, k, ids + k, element, takes);
    }
    if (!order) {
      ++passedOver;
      continue;
    }
    origin.Element(recordLine);
    record[0] = id;
    record[1] = code / 10;
    record[2] = property;
    for (int k = 0; k < count; ++k) record[3 + k] = ids[order->order[k] - 1];
    text.Integers(record, 3 + count);
  }
  text.End();
  // Element records beyond the announced count would be left out: a count that a user
  // lowered, or records appended later. Each record is its line and the lines of its
  // node ids.
  long beyond = 0;
  long firstBeyond = 0;
  while (read()) {
    if (lines.Length() == 0 || std::strspn(lines.Line(), " ") == size_t(lines.Length())) continue;
    if (beyond == 0) firstBeyond = lines.Count();
    const int count = (lines.Int(9, 8) / 10) % 100;
    for (int k = 0; k < count; k += 9) {
      if (!lines.Next()) break;
    }
    ++beyond;
  }
  if (beyond > 0) {
    stop_record_count(firstBeyond, name, elements, "element",
                      "element records go on from this line", elements + beyond,
                      "the records beyond the count would be left out. Give the number of "
                      "element records on line 2");
  }
  if (!check_stream) return;
  if (passedOver > 0) {
    std::fprintf(check_stream,
                 "**** Warning: %ld elements of %s have a Mirvo element code without a native "
                 "code: passed over. ****\n",
                 passedOver, file_name(name));
  }
}

// Pelto element types and their node counts: the types that convert (the Pelto type is
// the native code).
int pelto_node_count(int type) {
  switch (type) {
    case 308:
      return 8;
    case 320:
      return 20;
    case 306:
      return 6;
    case 304:
      return 4;
    case 204:
      return 4;
    case 208:
      return 8;
    case 203:
      return 3;
    default:
      return 0;
  }
}

// A Pelto type is 100 times its dimension plus its node count; lines (1xx) and facets
// (2xx) of the types that do not convert fill no volume and are passed over.
bool pelto_passed_over(int type) { return type > 100 && type < 300 && type % 100 != 0; }

// The Pelto blocks read line by line. Every record of a node (12) or element (13) block
// is checked field by field, so a line that is no record, a type that does not convert
// and a file that ends inside a block stop the job naming the file and line, where they
// would otherwise leave elements out or end the native file short.
class PeltoConverter {
 public:
  PeltoConverter(FILE* in, FILE* out, char* line, const char* name, VX_ConvertedMeshOrigin& origin)
      : lines(in, line, name), text(out), name(name), origin(origin) {}

  void Convert() {
    long passedOver = 0;
    while (lines.Next()) {
      if (lines.Blank(1, lines.Length())) continue;
      // A line that holds no record code would be taken for a record of another kind,
      // whose lines are passed over up to a -1 line: the blocks after it would be lost.
      if (!lines.HoldsInt(1, 2)) {
        Stop("the line stands where a record code (columns 1-2) is expected, and holds none");
      }
      const int code = lines.Int(1, 2);
      if (code == 12) {
        Nodes();
      } else if (code == 13) {
        passedOver += Elements();
      } else if (code == 1 || code == 2 || code == 3) {
        lines.Next();
      } else if (code == 5) {
        while (lines.Next()) {
          char word[16];
          if (std::sscanf(lines.Line(), "%15s", word) == 1 && std::strcmp(word, "-1") == 0) break;
        }
      } else if (code != -1) {
        while (lines.Next() && lines.Int(1, 2) != -1) {
        }
      }
    }
    if (passedOver > 0 && check_stream) {
      std::fprintf(check_stream,
                   "**** Warning: %ld elements of %s have a Pelto element type without a native "
                   "code: passed over. ****\n",
                   passedOver, name);
    }
  }

 private:
  [[noreturn]] void Stop(const std::string& why) const { lines.Stop(why); }

  // The next line of a block: the end of the file inside a block stops the job.
  void NextInBlock(const char* block) {
    if (lines.Next()) return;
    const std::string marker = std::string("the -1 line that closes its ") + block + " block";
    stop_unended_mesh_file(name, lines.Count(), marker.c_str(), lines.Line());
  }

  // The block's next record line; false at its -1 line. A line that holds no id in
  // columns 3-10 is no record of the block (a stray line, or one cut short).
  bool Record(const char* block) {
    NextInBlock(block);
    if (lines.Int(1, 2) == -1) return false;
    if (!lines.HoldsInt(3, 8) || lines.Int(3, 8) <= 0) {
      Stop(std::string("the line stands in the ") + block + " block that begins at line " +
           std::to_string(blockLine) + ", but columns 3-10 hold no " + block +
           " id: it is neither a record of the block nor the -1 line that closes it");
    }
    return true;
  }

  void Nodes() {
    blockLine = lines.Count();
    text.Header("GRID", "(I8,3E13.5)");
    while (Record("node")) {
      const int id = lines.Int(3, 8);
      double xyz[3];
      for (int k = 0; k < 3; ++k) {
        const int column = 42 + 13 * k;
        if (!lines.HoldsReal(column, 13)) {
          Stop("node " + std::to_string(id) + " has no " + "xyz"[k] + " coordinate in columns " +
               std::to_string(column) + "-" + std::to_string(column + 12));
        }
        // Single precision, as the file holds it.
        xyz[k] = static_cast<float>(lines.Real(column, 13));
      }
      origin.Node(lines.Count());
      text.Node(id, xyz, false);
    }
    text.End();
  }

  // The element block; returns the count of elements passed over.
  long Elements() {
    blockLine = lines.Count();
    long passedOver = 0;
    text.Header("CONC", "(8I8)");
    while (Record("element")) {
      const long recordLine = lines.Count();
      const int id = lines.Int(3, 8);
      const std::string element = "element " + std::to_string(id);
      if (!lines.HoldsInt(11, 6)) Stop(element + " has no element type in columns 11-16");
      const int type = lines.Int(11, 6);
      if (!lines.Blank(25, 8) && !lines.HoldsInt(25, 8)) {
        Stop(element + " has no property number in columns 25-32");
      }
      const int count = pelto_node_count(type);
      if (count == 0 && !pelto_passed_over(type)) {
        Stop(element + " has the Pelto element type " + std::to_string(type) +
             ", which the conversion does not take (it takes the solids 304, 306, 308 and 320 "
             "and the facets 203, 204 and 208, and passes over other lines and facets): " +
             (type / 100 == 3 ? "the mesh would have a hole where it stands"
                              : "the element would be left out"));
      }
      // Six ids on the element's line, then nine per line from column 9.
      const int nodes = count > 0 ? count : type % 100;
      int record[3 + 99];
      record[0] = id;
      record[1] = type;
      record[2] = lines.Int(25, 8);
      const std::string takes =
          "of type " + std::to_string(type) + " takes " + std::to_string(nodes) + " node ids";
      lines.ReadIds(33, 8, nodes < 6 ? nodes : 6, 0, record + 3, element, takes);
      for (int k = 6; k < nodes; k += 9) {
        NextInBlock("element");
        lines.ReadIds(9, 8, nodes - k < 9 ? nodes - k : 9, k, record + 3 + k, element, takes);
      }
      if (count == 0) {
        ++passedOver;
        continue;
      }
      origin.Element(recordLine);
      text.Integers(record, 3 + count);
    }
    text.End();
    return passedOver;
  }

  VX_ConverterLines lines;
  NativeText text;
  const char* name;
  VX_ConvertedMeshOrigin& origin;
  long blockLine = 0;  // of the record code of the block being read
};

}  // namespace

void mirvo_mesh_to_noryx(const char* input, const char* output, int* status, char* line,
                         VX_ConvertedMeshOrigin& origin) {
  convert_run_files(run_file_name(input), run_file_name(output), status, [&](FILE* in, FILE* out) {
    convert_mirvo(in, out, status, line, input, origin);
  });
}

void pelto_mesh_to_noryx(const char* input, const char* output, int* status, char* line,
                         VX_ConvertedMeshOrigin& origin) {
  convert_run_files(run_file_name(input), run_file_name(output), status, [&](FILE* in, FILE* out) {
    PeltoConverter(in, out, line, input, origin).Convert();
  });
}

void convert_mirvo_mesh(const char* input, const char* output, int* status, char* line,
                        const VX_NoryxLayout&, VX_ConvertedMeshOrigin& origin) {
  mirvo_mesh_to_noryx(input, output, status, line, origin);
}

void convert_pelto_mesh(const char* input, const char* output, int* status, char* line,
                        const VX_NoryxLayout&, VX_ConvertedMeshOrigin& origin) {
  pelto_mesh_to_noryx(input, output, status, line, origin);
}
