#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "support/PostGeometry.h"
#include "support/RectangleCoilReference.h"

namespace vxtest {

// The static TEAM Workshop Problem 7 model with mu_r 1: a plate of 294 x 294 x 19 mm at
// the origin with a hole of 108 x 108 mm from (18, 18) mm (material 1, a total-potential
// region), in an air box 30 mm larger on every side (material 2, reduced region 1), as a
// structured hexahedral native mesh with node planes on the plate and hole faces; the
// TEAM 7 rectangle coil (2742 At) centred at (0.194, 0.1, 0.099) m drives it. The exact
// field is the coil's own. Cells are about 10 mm / refinement.
struct Team7Model {
  explicit Team7Model(int refinement) {
    const auto planes = [refinement](const std::vector<double>& at, const std::vector<int>& cells) {
      std::vector<double> p{at[0]};
      for (size_t s = 0; s + 1 < at.size(); ++s) {
        const int n = cells[s] * refinement;
        for (int k = 1; k <= n; ++k) p.push_back(at[s] + (at[s + 1] - at[s]) * k / n);
      }
      return p;
    };
    xs = planes({-0.03, 0.0, 0.018, 0.126, 0.294, 0.324}, {3, 2, 11, 17, 3});
    ys = xs;
    zs = planes({-0.03, 0.0, 0.019, 0.06}, {3, 2, 4});
  }

  static RectangleCoilReference Coil() {
    return RectangleCoilReference{{0.194, 0.1, 0.099}, 0.05, 0.05, 0.0375, 0.025, 0.1, 2742.0};
  }
  // The COIL block of the model's coil (SERIES_NO 1, TIME_ID 1, potential No.1).
  static std::string CoilBlock(const std::string& extraCards = "") {
    return "COIL 1 1 1 0 0 1\n" + extraCards +
           "RECT 2742 0\n0.194 0.1 0.099 0.05 0.05 0.0375 0.025 0.1\nEND\n";
  }

  int Nx() const { return static_cast<int>(xs.size()) - 1; }
  int Ny() const { return static_cast<int>(ys.size()) - 1; }
  int Nz() const { return static_cast<int>(zs.size()) - 1; }
  int Node(int i, int j, int k) const { return 1 + i + (Nx() + 1) * (j + (Ny() + 1) * k); }
  int Element(int i, int j, int k) const { return 1 + i + Nx() * (j + Ny() * k); }
  static bool InPlate(double x, double y, double z) {
    const bool hole = x > 0.018 && x < 0.126 && y > 0.018 && y < 0.126;
    return x > 0 && x < 0.294 && y > 0 && y < 0.294 && z > 0 && z < 0.019 && !hole;
  }

  // The mesh in the native format ("pre_geom").
  std::string NativeMesh() const {
    std::string text = "GRID\n";
    char line[200];
    for (int k = 0; k <= Nz(); ++k)
      for (int j = 0; j <= Ny(); ++j)
        for (int i = 0; i <= Nx(); ++i) {
          std::snprintf(line, sizeof line, "%d %.17g %.17g %.17g\n", Node(i, j, k), xs[i], ys[j],
                        zs[k]);
          text += line;
        }
    text += "      -1\nCONC\n";
    for (int k = 0; k < Nz(); ++k)
      for (int j = 0; j < Ny(); ++j)
        for (int i = 0; i < Nx(); ++i) {
          const double cx = 0.5 * (xs[i] + xs[i + 1]), cy = 0.5 * (ys[j] + ys[j + 1]);
          const double cz = 0.5 * (zs[k] + zs[k + 1]);
          std::snprintf(line, sizeof line, "%d 308 %d %d %d %d %d %d %d %d %d\n", Element(i, j, k),
                        InPlate(cx, cy, cz) ? 1 : 2, Node(i, j, k), Node(i + 1, j, k),
                        Node(i + 1, j + 1, k), Node(i, j + 1, k), Node(i, j, k + 1),
                        Node(i + 1, j, k + 1), Node(i + 1, j + 1, k + 1), Node(i, j + 1, k + 1));
          text += line;
        }
    return text + "      -1\n";
  }

  // The elements compared with the reference: those of the plate and the air elements
  // along it (the hole and one layer of cells above and below the plate over its
  // footprint, the interface layer among them), with their centres.
  struct Compared {
    int id;
    double x, y, z;
  };
  std::vector<Compared> ComparedElements() const {
    std::vector<Compared> list;
    const double h = 0.0095 / Refinement();
    for (int k = 0; k < Nz(); ++k)
      for (int j = 0; j < Ny(); ++j)
        for (int i = 0; i < Nx(); ++i) {
          const double cx = 0.5 * (xs[i] + xs[i + 1]), cy = 0.5 * (ys[j] + ys[j + 1]);
          const double cz = 0.5 * (zs[k] + zs[k + 1]);
          if (cx > 0 && cx < 0.294 && cy > 0 && cy < 0.294 && cz > -h && cz < 0.019 + h)
            list.push_back({Element(i, j, k), cx, cy, cz});
        }
    return list;
  }
  int Refinement() const { return Nz() / 9; }

  // The model's id of the cell that holds the point.
  int ElementAt(double x, double y, double z) const {
    const auto cell = [](const std::vector<double>& planes, double v) {
      int i = 0;
      while (i + 2 < static_cast<int>(planes.size()) && v > planes[static_cast<size_t>(i) + 1]) ++i;
      return i;
    };
    return Element(cell(xs, x), cell(ys, y), cell(zs, z));
  }

  // The reference flux density at the compared elements' centres: the coil's
  // Biot-Savart volume quadrature with 25 mm panels (every centre lies 20 mm or more
  // from the coil).
  std::vector<double> ReferenceB(const std::vector<Compared>& list) const {
    const RectangleCoilReference coil = Coil();
    std::vector<double> B;
    for (const Compared& c : list) {
      VX_3dVector a, b;
      coil.Quadrature({c.x, c.y, c.z}, 0.025, &a, &b);
      B.insert(B.end(), {b.x, b.y, b.z});
    }
    return B;
  }

  std::vector<double> xs, ys, zs;
};

// The bundled example's cards for the model's mesh ("pre_geom") on the given number of
// processes (METIS with several), the element results with eight decimals, ICCG_CONV
// 1e-11, the magnet replaced by the source cards and time function 1 of value c0.
inline std::string team7_input(const std::string& example, const std::string& sources,
                               int processes = 1, double c0 = 1.0) {
  std::string input = example;
  const auto replace = [&input](const std::string& what, const std::string& by) {
    const size_t at = input.find(what);
    if (at != std::string::npos) input.replace(at, what.size(), by);
  };
  replace("\n0 0 1 0 0 0 0 0 0\n", "\n2 0 " + std::to_string(processes) + " 0 " +
                                       (processes > 1 ? "1" : "0") + " 0 0 0 0\n");
  const size_t from = input.find("* ELEMENT_TYPE");
  const size_t to = input.find("* NO_MAT_IDS");
  if (from != std::string::npos && to != std::string::npos) input.erase(from, to - from);
  replace("\n2 0 0 0.0 1.0 1.0 0 0\n", "\n2 1 0 0.0 1.0 1.0 0 0\n");
  replace("MAGNET 1 1 1 0\n* MAT_ID * COORD_ID * MX * MY * MZ *\n1 0 0 0 1.0\n", sources);
  replace("\n1.0e-8 1.03", "\n1.0e-11 1.2");
  replace("\n2 1 1 0 0 0 0 0 0\n", "\n2 1 1 0 0 2 0 0 0\n");
  char c[64];
  std::snprintf(c, sizeof c, "\n%.17g 0 0 0 0 0 0\n", c0);
  replace("\n1.0 0 0 0 0 0 0\n", c);
  return input;
}

// Element id -> (Bx, By, Bz) of the EVAL block of a "magnetic" file.
inline void read_element_B(const std::string& magnetic, std::map<int, std::vector<double>>* B) {
  const size_t at = magnetic.find("EVAL");
  if (at == std::string::npos) return;
  std::istringstream lines(magnetic.substr(at));
  std::string line;
  std::getline(lines, line);
  while (std::getline(lines, line)) {
    std::istringstream fields(line);
    int id = 0;
    double b[4];
    if (!(fields >> id >> b[0] >> b[1] >> b[2] >> b[3])) break;
    (*B)[id] = {b[0], b[1], b[2]};
  }
}

// The same with the model's element ids, found by the element centres of a process's
// post geometry file ("post_geom": the GRID and CONC blocks), whose ids a partition may
// have renumbered.
inline void read_element_B(const Team7Model& model, const std::string& magnetic,
                           const std::string& geometry, std::map<int, std::vector<double>>* B) {
  std::map<int, std::vector<double>> own;
  read_element_B(magnetic, &own);
  for (const auto& [id, c] : element_centres(geometry)) {
    const auto result = own.find(id);
    if (result != own.end()) (*B)[model.ElementAt(c[0], c[1], c[2])] = result->second;
  }
}

// RMS of |B - B_ref| over the compared elements divided by the largest |B_ref|; a
// compared element without a result counts as B = 0.
inline double team7_rms_error(const std::vector<Team7Model::Compared>& list,
                              const std::vector<double>& reference,
                              const std::map<int, std::vector<double>>& B) {
  double sum = 0.0, largest = 0.0;
  for (size_t n = 0; n < list.size(); ++n) {
    const auto found = B.find(list[n].id);
    double d2 = 0.0, r2 = 0.0;
    for (int m = 0; m < 3; ++m) {
      const double r = reference[3 * n + m];
      const double d = (found != B.end() ? found->second[static_cast<size_t>(m)] : 0.0) - r;
      d2 += d * d;
      r2 += r * r;
    }
    sum += d2;
    largest = std::fmax(largest, std::sqrt(r2));
  }
  return std::sqrt(sum / static_cast<double>(list.size())) / largest;
}

}  // namespace vxtest
