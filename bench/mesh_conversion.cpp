// Figures of the foreign mesh converters: a box of 10^6 tetrahedra is written in each
// foreign format, converted into a native mesh file (elements per second), and the
// native result is read with VX_Mesh::ReadFile for comparison. The goal: converting
// takes no longer than reading the native result.
#include <unistd.h>

#include <cstdio>
#include <functional>
#include <string>

#include "BenchTiming.h"
#include "basic/VX_Process.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/convert/VX_MeshConversion.h"

namespace {

constexpr int kTetrahedra = 1000000;
// An edge of 55 cells would give only 998250 tetrahedra, so 56 (1053696) is the smallest that
// reaches kTetrahedra. Changing either constant means checking this again.
constexpr int kEdge = 56;  // cells per box edge: 6 * 56^3 tetrahedra is above 10^6

// Ids start at 1 and run fastest in i, with 57 nodes along an edge: (1,0,0) is 2, (0,1,0) is 58,
// (0,0,1) is 3250 and the last node is 185193.
int node_id(int i, int j, int k) { return 1 + i + (kEdge + 1) * (j + (kEdge + 1) * k); }

// Calls node(id, x, y, z) for every box node and tetrahedron(id, nodes) for the first
// kTetrahedra of six tetrahedra per cell.
void walk_box(const std::function<void(int, double, double, double)>& node,
              const std::function<void(int, const int*)>& tetrahedron) {
  const double h = 1.0 / kEdge;
  for (int k = 0; k <= kEdge; ++k) {
    for (int j = 0; j <= kEdge; ++j) {
      // All nodes are reported before the first tetrahedron, in ascending id order. Writers that
      // switch blocks at their first tetrahedron depend on this.
      for (int i = 0; i <= kEdge; ++i) node(node_id(i, j, k), i * h, j * h, k * h);
    }
  }
  // The six tetrahedra of a cell around its diagonal from corner 0 to corner 7.
  static const int tetrahedra[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                       {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
  // Counts across cells and also supplies the element ids, 1 to kTetrahedra. The limit falls
  // inside a cell: 166666 cells give 999996 tetrahedra, the next one gives four, and the remaining
  // cells add none.
  int written = 0;
  for (int k = 0; k < kEdge; ++k) {
    for (int j = 0; j < kEdge; ++j) {
      for (int i = 0; i < kEdge; ++i) {
        int corner[8];
        // The bits of c are the offsets in i, j and k, so corner 5 (binary 101) is the node at
        // (i+1, j, k+1).
        for (int c = 0; c < 8; ++c)
          corner[c] = node_id(i + (c & 1), j + (c >> 1 & 1), k + (c >> 2));
        for (int t = 0; t < 6 && written < kTetrahedra; ++t) {
          const int ids[4] = {corner[tetrahedra[t][0]], corner[tetrahedra[t][1]],
                              corner[tetrahedra[t][2]], corner[tetrahedra[t][3]]};
          tetrahedron(++written, ids);
        }
      }
    }
  }
}

void write_ideas(FILE* f) {
  std::fprintf(f, "    -1\n  2411\n");
  bool elements = false;
  walk_box(
      [&](int id, double x, double y, double z) {
        std::fprintf(f, "%10d%10d%10d%10d\n%25.16E%25.16E%25.16E\n", id, 1, 1, 11, x, y, z);
      },
      [&](int id, const int* n) {
        // The first tetrahedron closes the node dataset and opens the element dataset; the flag
        // keeps this to one time.
        if (!elements) std::fprintf(f, "    -1\n    -1\n  2412\n");
        elements = true;
        std::fprintf(f, "%10d%10d%10d%10d%10d%10d\n%10d%10d%10d%10d\n", id, 111, 1, 1, 7, 4, n[0],
                     n[1], n[2], n[3]);
      });
  std::fprintf(f, "    -1\n");
}

void write_nastran(FILE* f) {
  std::fprintf(f, "BEGIN BULK\n");
  // Fields are eight columns wide. Coordinates stay within 0 to 1, and 1.000000 fills its field
  // exactly; a larger box with values from 10 up would shift the columns.
  walk_box([&](int id, double x, double y,
               double z) { std::fprintf(f, "GRID    %8d%8s%8.6f%8.6f%8.6f\n", id, "", x, y, z); },
           [&](int id, const int* n) {
             std::fprintf(f, "CTETRA  %8d%8d%8d%8d%8d%8d\n", id, 1, n[0], n[1], n[2], n[3]);
           });
  std::fprintf(f, "ENDDATA\n");
}

void write_abaqus(FILE* f) {
  std::fprintf(f, "*Heading\n*NODE\n");
  bool elements = false;
  walk_box([&](int id, double x, double y,
               double z) { std::fprintf(f, "%d, %.16g, %.16g, %.16g\n", id, x, y, z); },
           [&](int id, const int* n) {
             if (!elements) std::fprintf(f, "*ELEMENT, type=C3D4, ELSET=Volume1\n");
             elements = true;
             std::fprintf(f, "%d, %d, %d, %d, %d\n", id, n[0], n[1], n[2], n[3]);
           });
}

// Mirvo and Pelto files announce their counts first: the box is walked twice.
void write_mirvo(FILE* f) {
  int nodes = 0;
  // This walk only counts, because the header with the node count has to precede the first node
  // line.
  walk_box([&](int, double, double, double) { ++nodes; }, [](int, const int*) {});
  std::fprintf(f, "%-76s%s\n%8d%8d\n", "benchmark", "EXPA", nodes, kTetrahedra);
  walk_box([&](int id, double x, double y,
               double z) { std::fprintf(f, "%8d%13.5E%13.5E%13.5E\n", id, x, y, z); },
           [](int, const int*) {});
  walk_box([](int, double, double, double) {},
           [&](int id, const int* n) {
             // The last two nodes are swapped compared with the other writers, which reverses the
             // orientation of the tetrahedron. The first one, with nodes 1, 2, 59, 3308, is
             // written as 1, 2, 3308, 59.
             std::fprintf(f, "%8d%8d%8d\n%8d%8d%8d%8d\n", id, 3040, 1, n[0], n[1], n[3], n[2]);
           });
}

void write_pelto(FILE* f) {
  std::fprintf(f, "12\n");
  bool elements = false;
  // One walk is enough here, since no counts are written: a line with -1 ends each block.
  walk_box([&](int id, double x, double y,
               double z) { std::fprintf(f, "  %8d%31s%13.5E%13.5E%13.5E\n", id, "", x, y, z); },
           [&](int id, const int* n) {
             if (!elements) std::fprintf(f, "-1\n13\n");
             elements = true;
             std::fprintf(f, "  %8d%6d%8s%8d%8d%8d%8d%8d\n", id, 304, "", 1, n[0], n[1], n[2],
                          n[3]);
           });
  std::fprintf(f, "-1\n");
}

struct Format {
  const char* name;
  void (*write)(FILE*);
  MeshConverter converter;
};

const Format formats[] = {
    {"I-DEAS universal", &write_ideas, &convert_ideas_mesh},
    {"NASTRAN bulk data", &write_nastran, &convert_nastran_mesh},
    {"ABAQUS input", &write_abaqus, &convert_abaqus_mesh},
    {"Mirvo", &write_mirvo, &convert_mirvo_mesh},
    {"Pelto", &write_pelto, &convert_pelto_mesh},
};

}  // namespace

int main() {
  char directory[] = "/tmp/vx-mesh-conversion-bench-XXXXXX";
  // mkdtemp replaces the X characters in place, so the name must be a writable array.
  if (!mkdtemp(directory)) return 1;
  run_directory = std::string(directory) + "/";
  const VX_MeshSettings settings;
  select_element_types(VX_ElementSettings{}, settings.nodeOrder);
  int failures = 0;
  for (const Format& format : formats) {
    // Mode "w" truncates, so each format replaces the previous one's input. Writing and closing
    // happen before the clock starts.
    FILE* f = std::fopen((run_directory + "foreign").c_str(), "w");
    format.write(f);
    std::fclose(f);
    // Reset for each format, so an error from one converter is not counted against the next.
    int status = 0;
    char line[108] = "";
    // The record-oriented converters get full names, as the driver hands them.
    const std::string input = run_directory + "foreign";
    const std::string output = run_directory + "pre_geom";
    const bool full =
        format.converter == &convert_mirvo_mesh || format.converter == &convert_pelto_mesh;
    VX_ConvertedMeshOrigin origin;
    const double converting = vxbench::seconds([&] {
      format.converter(full ? input.c_str() : "foreign", full ? output.c_str() : "pre_geom",
                       &status, line, VX_NoryxLayout{}, origin);
    });
    VX_Mesh mesh(0);
    VX_TextFile file("pre_geom");
    const double reading = vxbench::seconds(
        [&] { mesh.ReadFile(&file, settings.meshUnit, 1, true, true, true, true); });
    const int elements = mesh.solids->Count();
    // A wrong element count fails the format even when the converter reports success. The loop
    // goes on, so the other formats are still measured.
    if (status != 0 || elements != kTetrahedra) ++failures;
    // A ratio up to 1 meets the goal: 2 s converting against 4 s reading prints 0.50. It does not
    // influence the exit code.
    std::printf(
        "%-20s convert %12.0f elements/s (%6.2f s), read native %12.0f elements/s "
        "(%6.2f s), ratio %5.2f\n",
        format.name, elements / converting, converting, elements / reading, reading,
        converting / reading);
  }
  // The files go first, because rmdir removes only an empty directory.
  for (const char* name : {"foreign", "pre_geom"}) unlink((run_directory + name).c_str());
  rmdir(directory);
  return failures == 0 ? 0 : 1;
}
