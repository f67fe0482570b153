#pragma once

#include <cstdio>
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

// The fluxes of every "Current fluxes Through surfaces" table of an "output": per table
// the values of its surfaces in order.
inline std::vector<std::vector<double>> current_flux_tables(const std::string& output) {
  std::vector<std::vector<double>> tables;
  size_t at = 0;
  while ((at = output.find("Current fluxes Through surfaces", at)) != std::string::npos) {
    std::istringstream lines(output.substr(at));
    std::string line;
    std::getline(lines, line);
    std::getline(lines, line);
    std::vector<double> fluxes;
    int material = 0;
    double flux = 0.0;
    while (std::getline(lines, line) &&
           std::sscanf(line.c_str(), " %d : %lf", &material, &flux) == 2) {
      fluxes.push_back(flux);
    }
    tables.push_back(fluxes);
    ++at;
  }
  return tables;
}

// The rows of the energy table of an "output" (energy, co-energy, BH/2 of each material
// and their total), in table order.
inline std::vector<std::vector<double>> energy_rows(const std::string& output) {
  std::vector<std::vector<double>> rows;
  const size_t from = output.find("*** Total magnetic energy in regions");
  if (from == std::string::npos) return rows;
  std::istringstream lines(output.substr(from));
  std::string line;
  std::getline(lines, line);
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    std::string label;
    std::vector<double> row(3);
    if (!(fields >> label >> row[0] >> row[1] >> row[2])) break;
    rows.push_back(row);
    if (label == "Total") break;
  }
  return rows;
}

}  // namespace vxtest
