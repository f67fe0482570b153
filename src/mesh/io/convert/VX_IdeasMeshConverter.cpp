#include <cstdio>
#include <cstring>
#include <string>

#include "basic/VX_Error.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_NoryxText.h"
#include "mesh/io/convert/VX_ConverterLines.h"
#include "mesh/io/convert/VX_MeshConversion.h"

namespace {

struct Descriptor {
  int descriptor;
  int code;   // native code
  int nodes;  // node ids of the record
};

// FE descriptors and their native codes. For every one of them the I-DEAS node order
// is the native order: the parabolic elements list each corner followed by the
// mid-side node of the edge to the next corner, the tetrahedron and the wedge then the
// mid-side nodes of the edges to the last face, the brick those of its vertical edges.
constexpr Descriptor kDescriptors[] = {
    {11, 102, 2},   {21, 102, 2},   {91, 203, 3},  {92, 206, 6},   {94, 204, 4},
    {95, 208, 8},   {111, 304, 4},  {112, 306, 6}, {113, 315, 15}, {115, 308, 8},
    {116, 320, 20}, {118, 310, 10}, {161, 101, 1},
};

const Descriptor* find_descriptor(int descriptor) {
  for (const Descriptor& d : kDescriptors) {
    if (d.descriptor == descriptor) return &d;
  }
  return nullptr;
}

// The delimiter that opens and closes a dataset: a line that holds -1 alone (written
// "    -1"). A record line that begins with those six columns (an id from -10000 to
// -19999 in ten columns) is no delimiter.
bool is_delimiter(const VX_ConverterLines& lines) {
  const std::string line(lines.Line(), static_cast<size_t>(lines.Length()));
  const size_t from = line.find_first_not_of(' ');
  return from != std::string::npos && line.compare(from, 2, "-1") == 0 &&
         line.find_first_not_of(' ', from + 2) == std::string::npos;
}

class IdeasConverter {
 public:
  IdeasConverter(FILE* in, FILE* out, char* line, const char* name, const VX_NoryxLayout& layout,
                 VX_ConvertedMeshOrigin& origin)
      : lines(in, line, name), out(out), layout(layout), name(name), origin(origin) {}

  void Convert() {
    VX_NoryxText::BeginNodeBlock(out, layout);
    Scan(true);
    VX_NoryxText::EndNodeBlock(out);
    VX_NoryxText::BeginElementBlock(out, layout);
    Scan(false);
    VX_NoryxText::EndNodeBlock(out);
    if (emptyMaterials > 0 && check_stream) {
      std::fprintf(check_stream,
                   "**** Warning: the material column of dataset 2412 is 0 for %ld elements "
                   "of %s: they keep property 0. ****\n",
                   emptyMaterials, name);
    }
  }

 private:
  // One pass over the datasets: those of the pass are read, all others passed over.
  void Scan(bool nodePass) {
    lines.Rewind();
    while (lines.Next()) {
      if (!is_delimiter(lines)) continue;
      if (!lines.Next()) return;
      // An end delimiter followed by the next start delimiter.
      if (is_delimiter(lines) && !lines.Next()) return;
      if (nodePass) {
        if (lines.StartsWith("    15")) {
          ReadNodes(false);
        } else if (lines.StartsWith("   781") || lines.StartsWith("  2411")) {
          ReadNodes(true);
        }
      } else if (lines.StartsWith("   780")) {
        ReadElements(false);
      } else if (lines.StartsWith("  2412")) {
        ReadElements(true);
      }
    }
  }

  // The next line of the record that begins at line `at`: the end of the file inside a
  // record stops the job.
  void NextRecordLine(const std::string& record, long at) {
    if (lines.Next()) return;
    Stop(at, "the file ends inside the record of " + record + ", before all its lines");
  }

  [[noreturn]] void Stop(long at, const std::string& why) const {
    stop_at_mesh_line(name, at, why);
  }

  // Node records up to the closing delimiter: one line each (dataset 15) or two.
  void ReadNodes(bool twoLines) {
    while (lines.Next()) {
      if (is_delimiter(lines)) return;
      long at = lines.Count();
      const int id = lines.Id(1, 10, "node id");
      double xyz[3];
      if (twoLines) {
        NextRecordLine("node " + std::to_string(id), at);
        // Messages about the node's values point at the line that holds them.
        at = lines.Count();
        for (int k = 0; k < 3; ++k) {
          xyz[k] = lines.Number(1 + 25 * k, 25, std::string("xyz").substr(k, 1) + " coordinate of node " + std::to_string(id));
        }
      } else {
        for (int k = 0; k < 3; ++k) {
          xyz[k] = lines.Number(41 + 13 * k, 13, std::string("xyz").substr(k, 1) + " coordinate of node " + std::to_string(id));
        }
      }
      origin.Node(at);
      VX_NoryxText::WriteNode(out, layout, id, xyz);
    }
    StopUnended();
  }

  // A dataset that the end of the file cuts off after the record on its last line.
  [[noreturn]] void StopUnended() const {
    stop_unended_mesh_file(name, lines.Count(), "the delimiter \"    -1\" that closes a dataset",
                           lines.Line());
  }

  // Element records up to the closing delimiter (dataset 2412, or 780 when not).
  void ReadElements(bool dataset2412) {
    int ids[20];
    while (lines.Next()) {
      if (is_delimiter(lines)) return;
      const long at = lines.Count();
      const int id = lines.Id(1, 10, "element id");
      const std::string element = "element " + std::to_string(id);
      const int descriptor = lines.WholeNumber(11, 10, "FE descriptor of " + element);
      // The material and the node count may be left blank (0).
      const int propertyColumn = dataset2412 ? 31 : 51;
      const int countColumn = dataset2412 ? 51 : 71;
      const int property = lines.Blank(propertyColumn, 10)
                               ? 0
                               : lines.WholeNumber(propertyColumn, 10, "material of " + element);
      const int announced = lines.Blank(countColumn, 10)
                                ? 0
                                : lines.WholeNumber(countColumn, 10, "node count of " + element);
      const Descriptor* d = find_descriptor(descriptor);
      // An unknown element, or one whose node count is not the descriptor's (a
      // 27-node brick written as 115), cannot be read: its record would be misread.
      if (!d) {
        std::string taken;
        for (const Descriptor& known : kDescriptors) taken += " " + std::to_string(known.descriptor);
        Stop(at, element + " has the FE descriptor " + std::to_string(descriptor) +
                     ", which the conversion does not take (it takes" + taken + ")");
      }
      if (announced != 0 && announced != d->nodes) {
        Stop(at, element + " has the FE descriptor " + std::to_string(descriptor) +
                     ", whose elements have " + std::to_string(d->nodes) +
                     " nodes, but its record gives the node count " + std::to_string(announced) +
                     " (columns " + (dataset2412 ? "51-60" : "71-80") + ")");
      }
      if (dataset2412 && property == 0) ++emptyMaterials;
      // The beam orientation record.
      if (descriptor == 11 || descriptor == 21) NextRecordLine(element, at);
      // Eight ids to a line.
      const std::string takes = "has the FE descriptor " + std::to_string(descriptor) +
                                ", which takes " + std::to_string(d->nodes) + " node ids";
      for (int k = 0; k < d->nodes; k += 8) {
        NextRecordLine(element, at);
        lines.ReadIds(1, 10, d->nodes - k < 8 ? d->nodes - k : 8, k, ids + k, element, takes);
      }
      origin.Element(at);
      VX_NoryxText::WriteElementRecord(out, layout, id, d->code, ids, property);
    }
    StopUnended();
  }

  VX_ConverterLines lines;
  FILE* out;
  VX_NoryxLayout layout;  // of the native file written
  const char* name;
  VX_ConvertedMeshOrigin& origin;  // notes the foreign line of every record written
  long emptyMaterials = 0;
};

}  // namespace

void convert_ideas_mesh(const char* input, const char* output, int* status, char* line,
                        const VX_NoryxLayout& layout, VX_ConvertedMeshOrigin& origin) {
  convert_run_files(input, output, status, [&](FILE* in, FILE* out) {
    IdeasConverter converter(in, out, line, input, layout, origin);
    converter.Convert();
  });
}
