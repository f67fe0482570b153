#pragma once

#include <map>
#include <string>
#include <vector>

namespace vxtest {

// The nodes and the solid elements of a gmsh mesh file.
struct GmshMesh {
  struct Solid {
    int type = 0;
    std::vector<int> nodes;  // node ids in gmsh's order of the type
  };
  std::map<int, std::vector<double>> nodes;
  std::vector<Solid> solids;

  // Every solid as its sorted node ids, the solids sorted.
  std::vector<std::vector<int>> SortedSolids() const;
};

// The node count of a gmsh solid type (tetrahedra, hexahedra, prisms, pyramids of first
// and second order); 0 for the other types.
int gmsh_solid_node_count(int gmshType);
// Reads the nodes and the solids; the other elements are passed over.
GmshMesh read_gmsh(const std::string& path);
// The same from a file of format 4.1, whose node and element tags are those of the file
// gmsh read (format 2.2 numbers the nodes anew).
GmshMesh read_gmsh41(const std::string& path);
// Runs a shell command with its output thrown away; its exit status.
int run_quietly(const std::string& command);

}  // namespace vxtest
