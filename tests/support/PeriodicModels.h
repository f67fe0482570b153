#pragma once

#include <cmath>
#include <cstdio>
#include <functional>
#include <sstream>
#include <string>

#include "basic/VX_3dVector.h"

// Models of the periodic-boundary tests: structured hexahedral meshes in the native mesh
// format and the cards of a linear magnetostatic run on them.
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
// material 1 the magnet and 2 air, and the SOURCE block.
inline std::string periodic_input(const std::string& cyclic, const std::string& magnet, int domains,
                                  bool post = false) {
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
     << cyclic
     << "2 0 0\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n"
        "SOURCE\n"
     << magnet
     << "END\n"
        "1\n1 0\n1.0 0 0 0 0 0 0\n0 0\n";
  return in.str();
}

// A ring magnet about the z axis, radially magnetised with four poles (MR = sin 2 theta,
// cylindrical system 1), between air inside and outside, above and below; the mesh
// covers `sectors` quarter turns of six cells each.
inline GridMesh ring_mesh(int sectors) {
  const double radii[] = {0.02, 0.03, 0.04, 0.05, 0.07, 0.09};
  const double heights[] = {-0.03, -0.01, 0.0, 0.01, 0.03};
  const int perQuarter = 6;
  GridMesh mesh{5, perQuarter * sectors, 4, sectors == 4, nullptr, nullptr};
  mesh.place = [=](int i, int j, int k) {
    const double theta = j * (1.5707963267948966 / perQuarter);
    return VX_3dPoint{radii[i] * std::cos(theta), radii[i] * std::sin(theta), heights[k]};
  };
  mesh.material = [](int i, int, int k) {
    return (i == 2 || i == 3) && (k == 1 || k == 2) ? 1 : 2;
  };
  return mesh;
}

inline const char* const ring_magnet = "MAGNET 1 1 1 2\n1 4 0\n1 1.0\n1 1 1.0 0 0\n";

}  // namespace vxtest
