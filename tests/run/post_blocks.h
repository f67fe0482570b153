#pragma once

#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vxtest {

// The element values of every "EVAL" block of a post-file result (or of every block of
// another keyword: "STRE" for the node values), by block, then by element number.
inline std::vector<std::map<int, std::vector<double>>> element_blocks(
    const std::string& result, const std::string& keyword = "EVAL") {
  std::vector<std::map<int, std::vector<double>>> blocks;
  std::istringstream in(result);
  std::string line;
  bool inside = false;
  while (std::getline(in, line)) {
    if (line.compare(0, keyword.size(), keyword) == 0) {
      blocks.emplace_back();
      inside = true;
      continue;
    }
    if (!inside) continue;
    std::istringstream fields(line);
    int id = 0;
    std::vector<double> values;
    double v = 0.0;
    if (!(fields >> id) || id < 0) {
      inside = false;
      continue;
    }
    while (fields >> v) values.push_back(v);
    blocks.back()[id] = values;
  }
  return blocks;
}

}  // namespace vxtest
