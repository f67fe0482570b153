#pragma once

#include <array>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace vxtest {

// The points of an axis: from the first point, each segment to the next one divided
// into its number of equal cells.
inline std::vector<double> axis(const std::vector<double>& points, const std::vector<int>& cells) {
  std::vector<double> x{points[0]};
  for (size_t s = 0; s < cells.size(); ++s) {
    for (int k = 1; k <= cells[s]; ++k) {
      x.push_back(points[s] + (points[s + 1] - points[s]) * k / cells[s]);
    }
  }
  return x;
}

// A native mesh file of the hexahedral cells of three axes; each cell's material by its
// centre.
inline std::string box_mesh(const std::vector<double>& x, const std::vector<double>& y,
                     const std::vector<double>& z,
                     const std::function<int(double, double, double)>& material) {
  const int nx = static_cast<int>(x.size()) - 1, ny = static_cast<int>(y.size()) - 1;
  const int nz = static_cast<int>(z.size()) - 1;
  const auto id = [&](int i, int j, int k) { return 1 + i + (nx + 1) * (j + (ny + 1) * k); };
  std::ostringstream text;
  text.precision(17);
  text << "GRID\n";
  for (int k = 0; k <= nz; ++k) {
    for (int j = 0; j <= ny; ++j) {
      for (int i = 0; i <= nx; ++i)
        text << id(i, j, k) << ' ' << x[i] << ' ' << y[j] << ' ' << z[k] << '\n';
    }
  }
  text << "      -1\nCONC\n";
  int element = 0;
  for (int k = 0; k < nz; ++k) {
    for (int j = 0; j < ny; ++j) {
      for (int i = 0; i < nx; ++i) {
        const int m = material((x[i] + x[i + 1]) / 2, (y[j] + y[j + 1]) / 2, (z[k] + z[k + 1]) / 2);
        text << ++element << " 308 " << m << ' ' << id(i, j, k) << ' ' << id(i + 1, j, k) << ' '
             << id(i + 1, j + 1, k) << ' ' << id(i, j + 1, k) << ' ' << id(i, j, k + 1) << ' '
             << id(i + 1, j, k + 1) << ' ' << id(i + 1, j + 1, k + 1) << ' ' << id(i, j + 1, k + 1)
             << '\n';
      }
    }
  }
  text << "      -1\n";
  return text.str();
}

// The node lines (id, x, y, z) and hexahedron entries (id, code, material, eight node
// ids) of a native mesh file as box_mesh writes it.
struct BoxRecords {
  std::vector<std::pair<int, std::array<double, 3>>> nodes;
  std::vector<std::array<int, 11>> hexahedra;
};

inline BoxRecords box_records(const std::string& native) {
  BoxRecords records;
  std::istringstream in(native);
  std::string line;
  int block = 0;  // 1 nodes, 2 elements
  while (std::getline(in, line)) {
    if (line == "GRID" || line == "CONC") {
      block = line == "GRID" ? 1 : 2;
      continue;
    }
    std::istringstream fields(line);
    if (line == "      -1") {
      block = 0;
    } else if (block == 1) {
      std::pair<int, std::array<double, 3>> node;
      fields >> node.first >> node.second[0] >> node.second[1] >> node.second[2];
      records.nodes.push_back(node);
    } else if (block == 2) {
      std::array<int, 11> hexahedron{};
      for (int& value : hexahedron) fields >> value;
      records.hexahedra.push_back(hexahedron);
    }
  }
  return records;
}

// The box_mesh file as a Mirvo file announcing `nodes` and `elements` (-1: the counts
// it holds): header (EXPA in columns 77 to 80), counts, one line per node, and per
// hexahedron its line (id, code 3080, material) and a line of its eight ids in Mirvo
// order, top face first.
inline std::string mirvo_mesh(const std::string& native, int nodes = -1, int elements = -1) {
  const BoxRecords records = box_records(native);
  char line[160];
  std::snprintf(line, sizeof line, "%-76sEXPA\n%8d%8d\n", "box mesh",
                nodes < 0 ? static_cast<int>(records.nodes.size()) : nodes,
                elements < 0 ? static_cast<int>(records.hexahedra.size()) : elements);
  std::string text = line;
  for (const auto& [id, p] : records.nodes) {
    std::snprintf(line, sizeof line, "%8d%13.5E%13.5E%13.5E\n", id, p[0], p[1], p[2]);
    text += line;
  }
  for (const std::array<int, 11>& v : records.hexahedra) {
    std::snprintf(line, sizeof line, "%8d%8d%8d\n%8d%8d%8d%8d%8d%8d%8d%8d\n", v[0], 3080, v[2],
                  v[7], v[8], v[9], v[10], v[3], v[4], v[5], v[6]);
    text += line;
  }
  return text;
}

// The box_mesh file as a Pelto file: a node block (record 12: id in columns 3-10, x, y,
// z from column 42) and an element block (record 13: id, type 308 and material, six ids
// from column 33 and the last two on the next line from column 9).
inline std::string pelto_mesh(const std::string& native) {
  const BoxRecords records = box_records(native);
  char line[160];
  std::string text = "12\n";
  for (const auto& [id, p] : records.nodes) {
    std::snprintf(line, sizeof line, "  %8d%31s%13.5E%13.5E%13.5E\n", id, "", p[0], p[1], p[2]);
    text += line;
  }
  text += "-1\n13\n";
  for (const std::array<int, 11>& v : records.hexahedra) {
    std::snprintf(line, sizeof line, "  %8d%6d%8s%8d%8d%8d%8d%8d%8d%8d\n%8s%8d%8d\n", v[0], 308, "",
                  v[2], v[3], v[4], v[5], v[6], v[7], v[8], "", v[9], v[10]);
    text += line;
  }
  return text + "-1\n";
}

// The box_mesh file as ABAQUS input: one *NODE block and a C3D8 *ELEMENT block per
// material in increasing order, ELSET=M<material> (so the materials keep their numbers
// when they run from 1 without a gap).
inline std::string abaqus_mesh(const std::string& native) {
  const BoxRecords records = box_records(native);
  std::ostringstream text;
  text.precision(17);
  text << "*HEADING\nbox mesh\n*NODE\n";
  for (const auto& [id, p] : records.nodes)
    text << id << ", " << p[0] << ", " << p[1] << ", " << p[2] << "\n";
  std::map<int, std::string> blocks;
  for (const std::array<int, 11>& v : records.hexahedra) {
    std::string& block = blocks[v[2]];
    block += std::to_string(v[0]);
    for (int k = 3; k < 11; ++k) block += ", " + std::to_string(v[k]);
    block += "\n";
  }
  for (const auto& [material, block] : blocks) {
    text << "*ELEMENT, TYPE=C3D8, ELSET=M" << material << "\n" << block;
  }
  return text.str();
}

}  // namespace vxtest
