// Figures of the deformation input: the second positions of 10^6 deformable nodes read
// from a "deform_mesh" of 10^6 GRID lines in the edit format (I8,3E14.5). The goal is a
// few seconds: each line is cut by its fields and its node found through a map from
// the id.
#include <unistd.h>
#include <cstdio>
#include <filesystem>
#include <string>

#include "BenchTiming.h"
#include "basic/VX_Error.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "source/motion/VX_DeformedMesh.h"

int main() {
  constexpr int kNodes = 1000000;
  char pattern[] = "/tmp/vxbench-deform-XXXXXX";
  if (!mkdtemp(pattern)) return 1;
  run_directory = std::string(pattern) + "/";

  VX_MeshSet set(1);
  VX_Mesh* mesh = set.OwnMesh();
  for (int i = 0; i < kNodes; ++i) {
    mesh->nodes->Append(i + 1, {1e-3 * (i % 100), 1e-3 * ((i / 100) % 100), 1e-3 * (i / 10000)});
    (*mesh->nodes)[i].state |= VX_Node::OnlyInMovingRegions;
  }
  const double write = vxbench::seconds([&] {
    FILE* file = std::fopen((run_directory + "deform_mesh").c_str(), "w");
    std::fputs("UNIT MM\nGRID    (I8,3E14.5)\n", file);
    // In reverse id order, so no line finds its node by walking along with the file.
    for (int i = kNodes; i >= 1; --i) {
      std::fprintf(file, "%8d%14.5E%14.5E%14.5E\n", i, 1.0 * (i % 100), 1.0 * ((i / 100) % 100),
                   2.0 + i / 10000);
    }
    std::fputs("      -1\n", file);
    std::fclose(file);
  });
  deformed_mesh = std::make_unique<VX_DeformedMesh>();
  deformed_mesh->POSITION1 = 1.0;
  VX_TextFile input("deform_mesh");
  const double read = vxbench::seconds([&] { read_deform_mesh(&set, &input, 0); });
  std::printf(
      "nodes %d  file written in %.2f s  read in %.2f s (%.0f ns a line)  last node z "
      "%.5f m\n",
      kNodes, write, read, 1e9 * read / kNodes, deformed_mesh->nodes2.back()[2]);
  deformed_mesh.reset();
  std::filesystem::remove_all(pattern);
  return 0;
}
