// Figures of the native mesh reader: a file of 10^6 tetrahedra on a box of nodes is
// written in the system's writer layout. Its node block and its element block are
// read alone (nodes and element entries per second), then the whole file with
// VX_Mesh::ReadFile (cards, node-id resolution and summary).
#include <unistd.h>

#include <cstdio>
#include <string>

#include "BenchTiming.h"
#include "basic/VX_Process.h"
#include "element/type/VX_ElementSettings.h"
#include "element/type/VX_ElementTypeSelection.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/io/VX_NoryxMeshReader.h"

namespace {

constexpr int kTetrahedra = 1000000;
constexpr int kEdge = 56;  // cells per box edge: 6 * 56^3 tetrahedra is above 10^6

int node_id(int i, int j, int k) { return 1 + i + (kEdge + 1) * (j + (kEdge + 1) * k); }

// Writes the box nodes and the first kTetrahedra of six tetrahedra per cell, each
// block into its own file and both into a third.
void write_files(const std::string& nodesPath, const std::string& elementsPath,
                 const std::string& bothPath) {
  FILE* nodes = std::fopen(nodesPath.c_str(), "w");
  std::fprintf(nodes, "GRID    %s\n", noryx_grid_formats[2].notation);
  const double h = 1.0 / kEdge;
  for (int k = 0; k <= kEdge; ++k) {
    for (int j = 0; j <= kEdge; ++j) {
      for (int i = 0; i <= kEdge; ++i) {
        std::fprintf(nodes, noryx_grid_formats[2].writeFormat, node_id(i, j, k), i * h, j * h,
                     k * h);
      }
    }
  }
  std::fprintf(nodes, "      -1\n");
  std::fclose(nodes);

  FILE* elements = std::fopen(elementsPath.c_str(), "w");
  std::fprintf(elements, "CONC    (12I12)\n");
  // The six tetrahedra of a cell around its diagonal from corner 0 to corner 7.
  static const int tetrahedra[6][4] = {{0, 1, 3, 7}, {0, 1, 5, 7}, {0, 2, 3, 7},
                                       {0, 2, 6, 7}, {0, 4, 5, 7}, {0, 4, 6, 7}};
  int written = 0;
  for (int k = 0; k < kEdge && written < kTetrahedra; ++k) {
    for (int j = 0; j < kEdge && written < kTetrahedra; ++j) {
      for (int i = 0; i < kEdge && written < kTetrahedra; ++i) {
        int corner[8];
        for (int c = 0; c < 8; ++c) corner[c] = node_id(i + (c & 1), j + (c >> 1 & 1), k + (c >> 2));
        for (int t = 0; t < 6 && written < kTetrahedra; ++t) {
          ++written;
          std::fprintf(elements, "%12d%12d%12d%12d%12d%12d%12d\n", written, 304, 1,
                       corner[tetrahedra[t][0]], corner[tetrahedra[t][1]],
                       corner[tetrahedra[t][2]], corner[tetrahedra[t][3]]);
        }
      }
    }
  }
  std::fprintf(elements, "      -1\n");
  std::fclose(elements);

  FILE* both = std::fopen(bothPath.c_str(), "w");
  for (const std::string& part : {nodesPath, elementsPath}) {
    FILE* in = std::fopen(part.c_str(), "r");
    char buffer[1 << 16];
    size_t n = 0;
    while ((n = std::fread(buffer, 1, sizeof buffer, in)) > 0) std::fwrite(buffer, 1, n, both);
    std::fclose(in);
  }
  std::fclose(both);
}

// Seconds to read the file's cards into a new mesh, which gets the mesh.
double read_cards(const char* name, VX_Mesh& mesh, int meshUnit) {
  VX_TextFile file(name);
  VX_NoryxMeshReader reader(&file, meshUnit);
  return vxbench::seconds([&] { reader.ReadCards(&mesh, 1, true, true, true, true); });
}

}  // namespace

int main() {
  char directory[] = "/tmp/vx-mesh-reader-bench-XXXXXX";
  if (!mkdtemp(directory)) return 1;
  run_directory = std::string(directory) + "/";
  const VX_MeshSettings settings;
  select_element_types(VX_ElementSettings{}, settings.nodeOrder);
  const double writing = vxbench::seconds([&] {
    write_files(run_directory + "nodes", run_directory + "elements", run_directory + "pre_geom");
  });
  VX_Mesh nodeMesh(0);
  const double nodeSeconds = read_cards("nodes", nodeMesh, settings.meshUnit);
  VX_Mesh elementMesh(0);
  const double elementSeconds = read_cards("elements", elementMesh, settings.meshUnit);
  VX_Mesh mesh(0);
  VX_TextFile file("pre_geom");
  const double reading =
      vxbench::seconds([&] { mesh.ReadFile(&file, settings.meshUnit, 1, true, true, true, true); });
  const int nodes = mesh.nodes->Count();
  const int entries = mesh.solids->Count();
  std::printf("write %d nodes and %d tetrahedra   %8.2f s\n", nodes, entries, writing);
  std::printf("node block                    %12.0f nodes per second\n", nodes / nodeSeconds);
  std::printf("element block                 %12.0f entries per second\n",
              entries / elementSeconds);
  std::printf("whole file with ReadFile            %8.2f s\n", reading);

  for (const char* name : {"nodes", "elements", "pre_geom"}) unlink((run_directory + name).c_str());
  rmdir(directory);
  return entries == kTetrahedra ? 0 : 1;
}
