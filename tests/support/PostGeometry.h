#pragma once

#include <array>
#include <map>
#include <sstream>
#include <string>

namespace vxtest {

// Element id -> centre (the mean of its nodes) from a post geometry file ("post_geom":
// the GRID block of nodes, the CONC block of elements as id, type code, property and
// the type's nodes, lines wrapped as the file's format wraps them).
inline std::map<int, std::array<double, 3>> element_centres(const std::string& geometry) {
  std::map<int, std::array<double, 3>> nodes;
  std::istringstream grid(geometry.substr(0, geometry.find("CONC")));
  std::string line;
  std::getline(grid, line);
  while (std::getline(grid, line)) {
    std::istringstream fields(line);
    int id = 0;
    std::array<double, 3> p{};
    if (fields >> id >> p[0] >> p[1] >> p[2]) nodes[id] = p;
  }
  std::map<int, std::array<double, 3>> centres;
  const size_t conc = geometry.find("CONC");
  if (conc == std::string::npos) return centres;
  std::istringstream elements(geometry.substr(geometry.find('\n', conc) + 1));
  int id = 0, type = 0, property = 0;
  while (elements >> id && id != -1 && elements >> type >> property) {
    std::array<double, 3> c{};
    const int count = type % 100;
    for (int k = 0; k < count; ++k) {
      int node = 0;
      elements >> node;
      const auto found = nodes.find(node);
      if (found == nodes.end()) continue;
      for (size_t m = 0; m < 3; ++m) c[m] += found->second[m] / count;
    }
    centres[id] = c;
  }
  return centres;
}

}  // namespace vxtest
