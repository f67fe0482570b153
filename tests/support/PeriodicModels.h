#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "basic/VX_3dVector.h"

// Models of the periodic-boundary tests: structured hexahedral and tetrahedral meshes in
// the native mesh format and the cards of a linear magnetostatic run on them.
namespace vxtest {

// A structured mesh of hexahedra over the index box ni x nj x nk: node (i, j, k) sits at
// place(i, j, k); with wrap the last node layer in j is the first one (a full turn);
// material(i, j, k) of each cell.
struct GridMesh {
  int ni, nj, nk;
  bool wrap;
  std::function<VX_3dPoint(int, int, int)> place;
  std::function<int(int, int, int)> material;

  int NodeId(int i, int j, int k) const {
    const int layers = wrap ? nj : nj + 1;
    if (wrap) j %= nj;
    return 1 + i + (ni + 1) * (j + layers * k);
  }

  std::string Text() const {
    std::string text = "GRID\n";
    char line[160];
    const int layers = wrap ? nj : nj + 1;
    for (int k = 0; k <= nk; ++k) {
      for (int j = 0; j < layers; ++j) {
        for (int i = 0; i <= ni; ++i) {
          const VX_3dPoint p = place(i, j, k);
          std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", NodeId(i, j, k), p.x, p.y,
                        p.z);
          text += line;
        }
      }
    }
    text += "      -1\nCONC\n";
    int id = 0;
    for (int k = 0; k < nk; ++k) {
      for (int j = 0; j < nj; ++j) {
        for (int i = 0; i < ni; ++i) {
          std::snprintf(line, sizeof line, "%d 308 %d %d %d %d %d %d %d %d %d\n", ++id,
                        material(i, j, k), NodeId(i, j, k), NodeId(i + 1, j, k),
                        NodeId(i + 1, j + 1, k), NodeId(i, j + 1, k), NodeId(i, j, k + 1),
                        NodeId(i + 1, j, k + 1), NodeId(i + 1, j + 1, k + 1),
                        NodeId(i, j + 1, k + 1));
          text += line;
        }
      }
    }
    return text + "      -1\n";
  }
};

// The cards of a linear magnetostatic run of the mesh file "pre_geom" cut into `domains`
// domains (METIS from two on; post: the flux density to "magnetic" after the run), with
// a cylindrical system 1, Bn = 0 on the outer faces, the CYCLIC card and its cards,
// the material block (by default material 1 the magnet and 2 air), and the SOURCE block.
inline std::string periodic_input(const std::string& cyclic, const std::string& magnet, int domains,
                                  bool post = false,
                                  const std::string& materials =
                                      "2 0 0\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n") {
  std::ostringstream in;
  in << "* a periodic model\n"
        "r9.0 0\n1 1\n1 "
     << (post ? 1 : 0)
     << " 0\n"
        "1 0 0 0 0 0 0 0\n"
        "0 0 0 0 0\n0 0 0 0 0 0\n1 1 0 0 0 0 1\n"
        "1e-11 1.2 1.5 100000 2 0 0 0\n"
        "1.0e-3 1.0 20 0 0 0 0 0\n2 3 0\n0 0 0 0\n"
        "1 0.0 1.0 1 0 0 0 0\n1 1 1 3 0 1\n"
     << "2 0 " << domains << " 0 " << (domains > 1 ? 1 : 0) << " 0 0 0 0\n"
     << "2 1 1 0 0 0 0 0 0\n"
        "1 0 "
     << (post ? 1 : 0)
     << " 0 0 0 0 0 0 0 0 0\n"
        "0 0 0 0 0 0\n0 0 0 0\n0 0 0 0\n"
        "0 0.0 0\n"
        "COORDINATE 1\n1 2 0 0 0 0 0 0\n1 0 0\n0 0 1\n"
        "0\n1.0e-6\n0\n0\n0\n"
     << cyclic << materials
     << "SOURCE\n"
     << magnet
     << "END\n"
        "1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n";
  return in.str();
}

// A ring magnet about the z axis, radially magnetised with four poles (MR = sin 2 theta,
// cylindrical system 1), between air inside and outside, above and below; the mesh
// covers `sectors` quarter turns of six cells each. With `stacked` rings the mesh holds
// that many copies of the ring 0.06 m apart in z, one on top of the other.
inline GridMesh ring_mesh(int sectors, int stacked = 1) {
  const double radii[] = {0.02, 0.03, 0.04, 0.05, 0.07, 0.09};
  const double heights[] = {-0.03, -0.01, 0.0, 0.01};
  const int perQuarter = 6;
  GridMesh mesh{5, perQuarter * sectors, 4 * stacked, sectors == 4, nullptr, nullptr};
  mesh.place = [=](int i, int j, int k) {
    const double theta = j * (1.5707963267948966 / perQuarter);
    const double z = heights[k % 4] + 0.06 * (k / 4);
    return VX_3dPoint{radii[i] * std::cos(theta), radii[i] * std::sin(theta), z};
  };
  mesh.material = [](int i, int, int k) {
    return (i == 2 || i == 3) && (k % 4 == 1 || k % 4 == 2) ? 1 : 2;
  };
  return mesh;
}

// A magnet block in a cylinder about the z axis that includes the axis, with an iron
// block beside it, cut into tetrahedra: radii 0 to 0.08 m in 6 rings, z from -0.03 to
// 0.03 m in 4 layers, 6 cells per quarter turn; the cells at the axis are prisms cut into
// three tetrahedra, the others hexahedra cut into six. The mesh covers `quarters`
// quarter turns from theta = 0. Materials: 1 the magnet (magnetised along x), 2 air,
// 4 iron (mu_r 100); with alternate, the magnet of every odd quarter is material 3
// (magnetised along -x), which makes the whole model antiperiodic per quarter. With
// reversedImage the nodes of the face at theta = 90 degrees are numbered in the
// opposite order to those at theta = 0, so the edges of the two faces run opposite ways.
// A hand cut into two meshes gives part 1 the tetrahedra that HandCut names; part 0
// holds the rest.
enum class HandCut {
  // Three tetrahedra of the last cell of ring 3 in the lower magnet layer that touch the
  // face at theta = 90 degrees along one edge only.
  ImageEdge,
  // The one tetrahedron of the first cell of ring 3 in the upper magnet layer with a face
  // on the face at theta = 0. Part 0 holds all three edges of that triangle through
  // tetrahedra that touch the face along them, and the triangle's image.
  FaceTriangle,
};

struct TetraSector {
  std::vector<VX_3dPoint> points;
  struct Cell {
    int material;
    int nodes[4];
    int part;  // 0: "pre_geom", 1: "rotor_mesh" of a hand cut
  };
  std::vector<Cell> cells;

  // The mesh file of the cells of one part (-1: all), with the nodes they use.
  std::string Text(int part = -1) const {
    std::vector<bool> used(points.size() + 1, false);
    for (const Cell& c : cells) {
      if (part < 0 || c.part == part) {
        for (int id : c.nodes) used[static_cast<size_t>(id)] = true;
      }
    }
    std::string text = "GRID\n";
    char line[160];
    for (size_t n = 1; n <= points.size(); ++n) {
      if (!used[n]) continue;
      const VX_3dPoint& p = points[n - 1];
      std::snprintf(line, sizeof line, "%zu %.17g %.17g %.17g\n", n, p.x, p.y, p.z);
      text += line;
    }
    text += "      -1\nCONC\n";
    for (size_t e = 0; e < cells.size(); ++e) {
      const Cell& c = cells[e];
      if (part >= 0 && c.part != part) continue;
      std::snprintf(line, sizeof line, "%zu 304 %d %d %d %d %d\n", e + 1, c.material, c.nodes[0],
                    c.nodes[1], c.nodes[2], c.nodes[3]);
      text += line;
    }
    return text + "      -1\n";
  }
};

inline TetraSector tetra_sector(int quarters, bool alternate, bool reversedImage,
                                HandCut cut = HandCut::ImageEdge) {
  const double radii[] = {0.0, 0.01, 0.02, 0.03, 0.04, 0.06, 0.08};
  const double heights[] = {-0.03, -0.01, 0.0, 0.01, 0.03};
  const int perQuarter = 6;
  const int turn = 4 * perQuarter;
  TetraSector mesh;
  // Node (i, j, k) by its place in the turn; every j of ring 0 is the axis node.
  std::map<std::tuple<int, int, int>, int> ids;
  std::vector<std::tuple<int, int, int>> keys;
  const auto node = [&](int i, int j, int k) {
    const std::tuple<int, int, int> key{i, i == 0 ? 0 : j % turn, k};
    const auto found = ids.find(key);
    if (found != ids.end()) return found->second;
    const double theta = j * (1.5707963267948966 / perQuarter);
    mesh.points.push_back({radii[i] * std::cos(theta), radii[i] * std::sin(theta), heights[k]});
    keys.push_back(key);
    return ids[key] = static_cast<int>(mesh.points.size());
  };
  const auto add = [&mesh](int material, int a, int b, int c, int d, int part) {
    const VX_3dPoint& p = mesh.points[a - 1];
    const VX_3dPoint u = {mesh.points[b - 1].x - p.x, mesh.points[b - 1].y - p.y,
                          mesh.points[b - 1].z - p.z};
    const VX_3dPoint v = {mesh.points[c - 1].x - p.x, mesh.points[c - 1].y - p.y,
                          mesh.points[c - 1].z - p.z};
    const VX_3dPoint w = {mesh.points[d - 1].x - p.x, mesh.points[d - 1].y - p.y,
                          mesh.points[d - 1].z - p.z};
    const double volume = u.x * (v.y * w.z - v.z * w.y) - u.y * (v.x * w.z - v.z * w.x) +
                          u.z * (v.x * w.y - v.y * w.x);
    if (volume > 0) {
      mesh.cells.push_back({material, {a, b, c, d}, part});
    } else {
      mesh.cells.push_back({material, {a, c, b, d}, part});
    }
  };
  static const int hexTets[6][4] = {{0, 1, 2, 6}, {0, 2, 3, 6}, {0, 3, 7, 6},
                                    {0, 7, 4, 6}, {0, 4, 5, 6}, {0, 5, 1, 6}};
  for (int q = 0; q < quarters; ++q) {
    for (int k = 0; k < 4; ++k) {
      for (int jq = 0; jq < perQuarter; ++jq) {
        const int j = q * perQuarter + jq;
        for (int i = 0; i < 6; ++i) {
          int material = 2;
          if ((i == 2 || i == 3) && jq >= 1 && jq <= 4 && (k == 1 || k == 2)) {
            material = alternate && q % 2 == 1 ? 3 : 1;
          } else if (i == 4 && (jq == 3 || jq == 4) && (k == 1 || k == 2)) {
            material = 4;
          }
          const int n[8] = {node(i, j, k),         node(i + 1, j, k),     node(i + 1, j + 1, k),
                            node(i, j + 1, k),     node(i, j, k + 1),     node(i + 1, j, k + 1),
                            node(i + 1, j + 1, k + 1), node(i, j + 1, k + 1)};
          if (i == 0) {
            add(material, n[0], n[1], n[2], n[6], 0);
            add(material, n[0], n[1], n[6], n[5], 0);
            add(material, n[0], n[4], n[5], n[6], 0);
            continue;
          }
          for (int t = 0; t < 6; ++t) {
            // Tetrahedron 5 has the face (0, 1, 5) on the cell's side j.
            const bool inPart1 =
                i == 3 && (cut == HandCut::ImageEdge
                               ? jq == perQuarter - 1 && k == 1 && (t == 0 || t >= 4)
                               : j == 0 && k == 2 && t == 5);
            add(material, n[hexTets[t][0]], n[hexTets[t][1]], n[hexTets[t][2]], n[hexTets[t][3]],
                inPart1 ? 1 : 0);
          }
        }
      }
    }
  }
  if (!reversedImage) return mesh;
  // The ids of the nodes off the axis at theta = 90 degrees, handed out again backwards.
  std::vector<int> image;
  for (size_t n = 0; n < keys.size(); ++n) {
    if (std::get<0>(keys[n]) > 0 && std::get<1>(keys[n]) == perQuarter) {
      image.push_back(static_cast<int>(n) + 1);
    }
  }
  std::vector<int> renumbered(mesh.points.size() + 1);
  for (size_t n = 0; n <= mesh.points.size(); ++n) renumbered[n] = static_cast<int>(n);
  for (size_t m = 0; m < image.size(); ++m) renumbered[image[m]] = image[image.size() - 1 - m];
  std::vector<VX_3dPoint> points(mesh.points.size());
  for (size_t n = 0; n < points.size(); ++n) points[renumbered[n + 1] - 1] = mesh.points[n];
  mesh.points = points;
  for (TetraSector::Cell& cell : mesh.cells) {
    for (int& id : cell.nodes) id = renumbered[id];
  }
  return mesh;
}

// The materials and the magnets of tetra_sector's models.
inline const char* const tetra_sector_materials =
    "4 0 0\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n3 0 0 0.0 1.0 1.0 0 0\n"
    "4 0 0 0.0 100.0 1.0 0 0\n";
inline const char* const tetra_sector_magnets = "MAGNET 1 1 2 0\n1 1 1.0 0 0\n3 1 -1.0 0 0\n";

inline const char* const ring_magnet = "MAGNET 1 1 1 2\n1 4 0\n1 1.0\n1 1 1.0 0 0\n";

}  // namespace vxtest
