#pragma once

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"

// Mesh checks shared by the box-mesh tests of one and of several processes: the solids
// of one or more meshes collected by node ids, and the test that their faces fit
// together.
namespace vxtest {

struct SolidRecord {
  int id = 0;
  int property = 0;
  int shape = 0;            // VX_SolidShape
  std::vector<int> nodes;   // node ids in the type's node order
  double volume = 0.0;
};

struct SolidCollection {
  std::map<int, VX_3dPoint> nodes;  // by node id
  std::vector<SolidRecord> solids;
  std::string conflicts;            // node ids met with two different positions
};

// Adds the nodes and the solids of a mesh whose node lists hold node indices; the
// volumes are those that VX_Mesh::CheckVolumes stored.
inline void collect(const VX_Mesh& mesh, SolidCollection& out) {
  const VX_NodeArray& nodes = *mesh.nodes;
  for (int k = 0; k < nodes.Count(); ++k) {
    const VX_Node& n = nodes[k];
    const VX_3dPoint p = {n.x, n.y, n.z};
    auto found = out.nodes.find(n.id);
    if (found == out.nodes.end()) {
      out.nodes[n.id] = p;
    } else if (found->second.x != p.x || found->second.y != p.y || found->second.z != p.z) {
      out.conflicts += " " + std::to_string(n.id);
    }
  }
  const VX_SolidElementArray& solids = *mesh.solids;
  for (int e = 0; e < solids.Count(); ++e) {
    const VX_SolidElement& s = solids[e];
    const VX_SolidTypeSizes& type = element_type_table.Solid(s.typeIndex);
    SolidRecord r;
    r.id = s.id;
    r.property = s.property;
    r.shape = static_cast<int>(type.shape);
    r.volume = s.volume;
    for (int m = 0; m < type.nodes; ++m) r.nodes.push_back(nodes[solids.nodeList[s.nodeStart + m]].id);
    out.solids.push_back(r);
  }
}

// One line per node ("N id x y z") and per solid ("S id property shape volume ids..."),
// exact to the last bit, and back.
inline std::string to_text(const SolidCollection& c) {
  std::ostringstream out;
  out.precision(17);
  for (const auto& [id, p] : c.nodes) out << "N " << id << ' ' << p.x << ' ' << p.y << ' ' << p.z << '\n';
  for (const SolidRecord& s : c.solids) {
    out << "S " << s.id << ' ' << s.property << ' ' << s.shape << ' ' << s.volume << ' '
        << s.nodes.size();
    for (int id : s.nodes) out << ' ' << id;
    out << '\n';
  }
  return out.str();
}
inline void add_text(const std::string& text, SolidCollection& out) {
  std::istringstream in(text);
  std::string kind;
  while (in >> kind) {
    if (kind == "N") {
      int id;
      VX_3dPoint p;
      in >> id >> p.x >> p.y >> p.z;
      auto found = out.nodes.find(id);
      if (found == out.nodes.end()) {
        out.nodes[id] = p;
      } else if (found->second.x != p.x || found->second.y != p.y || found->second.z != p.z) {
        out.conflicts += " " + std::to_string(id);
      }
    } else {
      SolidRecord s;
      size_t count;
      in >> s.id >> s.property >> s.shape >> s.volume >> count;
      s.nodes.resize(count);
      for (int& id : s.nodes) in >> id;
      out.solids.push_back(s);
    }
  }
}

// The faces of a solid as positions in its node list.
inline std::vector<std::vector<int>> solid_faces(int shape) {
  switch (static_cast<VX_SolidShape>(shape)) {
    case VX_SolidShape::tetrahedron: return {{0, 1, 2}, {0, 1, 3}, {1, 2, 3}, {0, 2, 3}};
    case VX_SolidShape::pyramid:
      return {{1, 2, 3, 4}, {0, 1, 2}, {0, 2, 3}, {0, 3, 4}, {0, 4, 1}};
    case VX_SolidShape::prism:
      return {{0, 1, 2}, {3, 4, 5}, {0, 1, 4, 3}, {1, 2, 5, 4}, {2, 0, 3, 5}};
    default:
      return {{0, 1, 2, 3}, {4, 5, 6, 7}, {0, 1, 5, 4}, {1, 2, 6, 5}, {2, 3, 7, 6}, {3, 0, 4, 7}};
  }
}

// "" when the solids fit together: every face (as a set of node ids) belongs to one or
// two solids, and a face of one solid lies on the boundary of the bounding box of the
// nodes. With splitQuads, an inner quadrilateral face may instead meet two triangular
// faces that together hold exactly its four nodes (a hexahedron beside tetrahedra).
// Otherwise a description of the first fault.
inline std::string check_faces(const SolidCollection& c, bool splitQuads = false) {
  VX_3dPoint low = c.nodes.begin()->second, high = low;
  for (const auto& entry : c.nodes) {
    const VX_3dPoint& p = entry.second;
    low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
    high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
  }
  std::map<std::vector<int>, int> faces;
  for (const SolidRecord& s : c.solids) {
    for (const std::vector<int>& face : solid_faces(s.shape)) {
      std::vector<int> key;
      for (int m : face) key.push_back(s.nodes[m]);
      std::sort(key.begin(), key.end());
      ++faces[key];
    }
  }
  auto on_boundary = [&](const std::vector<int>& key) {
    const double tol = 1e-12;
    bool same[6] = {true, true, true, true, true, true};
    for (int id : key) {
      const VX_3dPoint& p = c.nodes.at(id);
      same[0] &= std::fabs(p.x - low.x) < tol;
      same[1] &= std::fabs(p.x - high.x) < tol;
      same[2] &= std::fabs(p.y - low.y) < tol;
      same[3] &= std::fabs(p.y - high.y) < tol;
      same[4] &= std::fabs(p.z - low.z) < tol;
      same[5] &= std::fabs(p.z - high.z) < tol;
    }
    return std::any_of(same, same + 6, [](bool b) { return b; });
  };
  auto text = [](const std::vector<int>& key) {
    std::string s;
    for (int id : key) s += " " + std::to_string(id);
    return s;
  };
  std::vector<std::vector<int>> openQuads, openTriangles;
  for (const auto& [key, count] : faces) {
    if (count > 2) return "face" + text(key) + " belongs to " + std::to_string(count) + " solids";
    if (count == 2 || on_boundary(key)) continue;
    if (!splitQuads) return "inner face" + text(key) + " belongs to one solid";
    (key.size() == 4 ? openQuads : openTriangles).push_back(key);
  }
  for (const std::vector<int>& quad : openQuads) {
    int covering = 0;
    for (const std::vector<int>& triangle : openTriangles) {
      covering += std::includes(quad.begin(), quad.end(), triangle.begin(), triangle.end());
    }
    if (covering != 2) return "inner face" + text(quad) + " meets " + std::to_string(covering) + " triangles";
  }
  if (openTriangles.size() != 2 * openQuads.size()) return "inner triangles meet no quadrilateral";
  return "";
}

// The sum of the solid volumes and the smallest of them.
inline double total_volume(const SolidCollection& c, double* smallest = nullptr) {
  double sum = 0.0, least = HUGE_VAL;
  for (const SolidRecord& s : c.solids) {
    sum += s.volume;
    least = std::min(least, s.volume);
  }
  if (smallest) *smallest = least;
  return sum;
}

}  // namespace vxtest
