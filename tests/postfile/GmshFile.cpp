/*
 * Parses gmsh text meshes into nodes and solids and brings the solids into a form that compares
 * easily. Both readers scan word by word for a section heading, then read as many entries as the
 * counts after it announce. For an element they consume the numbers ahead of the node ids and
 * leave the stream there, so that read_element_nodes can take the rest of the line.
 */
#include "GmshFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace vxtest {

namespace {

// The rest of an element line: its node ids, kept when the type is a solid.
void read_element_nodes(std::istream& in, int type, GmshMesh* mesh) {
  // The line is consumed before the type is looked at, so a skipped triangle or line still leaves
  // the stream at the next element.
  std::string rest;
  std::getline(in, rest);
  if (gmsh_solid_node_count(type) == 0) return;
  std::istringstream ids(rest);
  GmshMesh::Solid solid;
  solid.type = type;
  for (int n; ids >> n;) solid.nodes.push_back(n);
  // A wrong number of ids fails the test without stopping it, and the solid is stored all the
  // same.
  EXPECT_EQ(static_cast<int>(solid.nodes.size()), gmsh_solid_node_count(type));
  mesh->solids.push_back(solid);
}

}  // namespace

// Sorting within and between solids makes the result independent of element order and local
// numbering: {4,2,3,1} and {1,2,3,4} give the same set.
std::vector<std::vector<int>> GmshMesh::SortedSolids() const {
  std::vector<std::vector<int>> sets;
  for (const Solid& s : solids) {
    sets.push_back(s.nodes);
    std::sort(sets.back().begin(), sets.back().end());
  }
  std::sort(sets.begin(), sets.end());
  return sets;
}

int gmsh_solid_node_count(int gmshType) {
  switch (gmshType) {
    case 4:
      return 4;
    case 5:
      return 8;
    case 6:
      return 6;
    case 7:
      return 5;
    case 11:
      return 10;
    case 17:
      return 20;
    case 18:
      return 15;
    // Zero doubles as the mark for "not a solid", which read_element_nodes tests before storing
    // anything.
    default:
      return 0;
  }
}

GmshMesh read_gmsh(const std::string& path) {
  GmshMesh mesh;
  std::ifstream in(path);
  std::string word;
  // Words outside the two sections fall through one at a time. A file that can't be opened fails
  // the first read, and the mesh comes back empty.
  while (in >> word) {
    if (word == "$Nodes") {
      int count = 0;
      in >> count;
      for (int k = 0; k < count; ++k) {
        int id = 0;
        std::vector<double> xyz(3);
        in >> id >> xyz[0] >> xyz[1] >> xyz[2];
        mesh.nodes[id] = xyz;
      }
    } else if (word == "$Elements") {
      int count = 0;
      in >> count;
      for (int k = 0; k < count; ++k) {
        int id = 0, type = 0, tags = 0;
        in >> id >> type >> tags;
        // The tags overwrite id, which is no longer needed. In "9 5 2 1 1 ..." the type is 5 and
        // two tags are dropped before the eight node ids.
        for (int t = 0; t < tags; ++t) in >> id;
        read_element_nodes(in, type, &mesh);
      }
    }
  }
  return mesh;
}

GmshMesh read_gmsh41(const std::string& path) {
  GmshMesh mesh;
  std::ifstream in(path);
  std::string word;
  while (in >> word) {
    if (word == "$Nodes") {
      long blocks = 0, count = 0, low = 0, high = 0;
      in >> blocks >> count >> low >> high;
      for (long b = 0; b < blocks; ++b) {
        int dim = 0, entity = 0, parametric = 0;
        long inBlock = 0;
        in >> dim >> entity >> parametric >> inBlock;
        std::vector<int> tags(static_cast<size_t>(inBlock));
        for (int& tag : tags) in >> tag;
        // A block lists its node tags first and the coordinates after them in the same order,
        // hence two passes over tags.
        for (int tag : tags) {
          std::vector<double> xyz(3);
          in >> xyz[0] >> xyz[1] >> xyz[2];
          mesh.nodes[tag] = xyz;
        }
      }
    } else if (word == "$Elements") {
      long blocks = 0, count = 0, low = 0, high = 0;
      in >> blocks >> count >> low >> high;
      for (long b = 0; b < blocks; ++b) {
        // Here the type stands once in the block's heading and holds for its inBlock elements,
        // whose lines carry just a tag and the node ids.
        int dim = 0, entity = 0, type = 0;
        long inBlock = 0;
        in >> dim >> entity >> type >> inBlock;
        for (long e = 0; e < inBlock; ++e) {
          int tag = 0;
          in >> tag;
          read_element_nodes(in, type, &mesh);
        }
      }
    }
  }
  return mesh;
}

int run_quietly(const std::string& command) {
  // Stdout is redirected first, so 2>&1 sends stderr to /dev/null as well.
  return std::system((command + " > /dev/null 2>&1").c_str());
}

}  // namespace vxtest
