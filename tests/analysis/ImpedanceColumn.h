#pragma once

#include <cmath>
#include <complex>
#include <sstream>
#include <string>
#include <vector>

#include "analysis/AcModel.h"
#include "analysis/TransientModel.h"
#include "support/TestSupport.h"

namespace vxtest {

// A column of square cells (side s) along x: a magnet layer -L <= x <= -L + m (material
// 1, mu0 M along y), an air gap up to the face x = 0 (material 2) and a conducting plate
// (material 3, SIGMA) from x = 0 to D, or, with impedance, no plate but facet elements
// of the surface material 5 (TYPE 1, the plate's SIGMA) on the face x = 0. Bn = 0 on the
// ends x = -L (and x = D) and on z = 0, s; Ht = 0 on y = 0, s: a one-dimensional field
// B_y(x), with the flux through the column zero, so that the plate's skin sets the gap
// field: B_gap = -mu0 M m / (L + delta (1 - j) / 2).
struct ImpedanceColumn {
  double frequency = 50.0;
  double sigma = 5.0e7;
  double L = 0.02;
  double m = 0.01;
  double s = 0.0025;
  int cross = 1;    // cells across the column in y and in z
  int domains = 1;  // NO_MESH, cut by METIS when above 1
  bool postProcessing = false;
  int airCells = 8;  // across L
  bool impedance = false;
  // Facet elements of a surface material that no card declares (id 7) on the end
  // x = -L, which a cut leaves to one domain: the domains make different face materials.
  bool endFacets = false;
  // With impedance in the AC input: 0 a TYPE 1 surface, else a TYPE 11 surface of this
  // ORDER.
  int layeredOrder = 0;
  double plateThickness = 0.1;
  int plateCells = 40;
  // The AC output: the phase sweep (degrees), file CURRENT (CURR and, with a surface
  // impedance, SCUR) and print HEAT.
  double phases[3] = {0.0, 0.0, 30.0};
  bool current = false;
  int printHeat = 0;

  double Delta() const {
    return std::sqrt(2.0 /
                     (2 * 3.141592653589793 * frequency * sigma * 4.0e-7 * 3.141592653589793));
  }
  std::vector<double> Xs() const {
    std::vector<double> x;
    for (int i = 0; i <= airCells; ++i) x.push_back(-L + L * i / airCells);
    if (!impedance) {
      for (int i = 1; i <= plateCells; ++i) x.push_back(plateThickness * i / plateCells);
    }
    return x;
  }
  std::string Mesh() const {
    const std::vector<double> x = Xs();
    const int n = static_cast<int>(x.size());
    const int c = cross + 1;
    std::ostringstream out;
    out.precision(17);
    out << "GRID\n";
    auto id = [n, c](int i, int j, int k) { return 1 + i + n * (j + c * k); };
    for (int k = 0; k < c; ++k) {
      for (int j = 0; j < c; ++j) {
        for (int i = 0; i < n; ++i) {
          out << id(i, j, k) << " " << x[i] << " " << s * j / cross << " " << s * k / cross << "\n";
        }
      }
    }
    out << "      -1\nCONC\n";
    int element = 0;
    for (int k = 0; k < cross; ++k) {
      for (int j = 0; j < cross; ++j) {
        for (int i = 0; i + 1 < n; ++i) {
          const double centre = 0.5 * (x[i] + x[i + 1]);
          const int material = centre < -L + m ? 1 : (centre < 0 ? 2 : 3);
          out << ++element << " 308 " << material << " " << id(i, j, k) << " " << id(i + 1, j, k)
              << " " << id(i + 1, j + 1, k) << " " << id(i, j + 1, k) << " " << id(i, j, k + 1)
              << " " << id(i + 1, j, k + 1) << " " << id(i + 1, j + 1, k + 1) << " "
              << id(i, j + 1, k + 1) << "\n";
        }
        if (endFacets) {
          out << ++element << " 204 7 " << id(0, j, k) << " " << id(0, j + 1, k) << " "
              << id(0, j + 1, k + 1) << " " << id(0, j, k + 1) << "\n";
        }
        if (impedance) {
          const int i = airCells;
          out << ++element << " 204 5 " << id(i, j, k) << " " << id(i, j + 1, k) << " "
              << id(i, j + 1, k + 1) << " " << id(i, j, k + 1) << "\n";
        }
      }
    }
    out << "      -1\n";
    return out.str();
  }
  // The AC input: the tube input of AcModel with this column's planes and materials.
  std::string Input() const {
    vxtest::AcModel model;
    model.shape = vxtest::AcModel::Shape::tube;
    model.frequency = frequency;
    model.domains = domains;
    model.postProcessing = postProcessing;
    model.metis = domains > 1;
    model.iccgConvergence = 1e-12;
    model.magnetisation[0] = 0.0, model.magnetisation[1] = 1.0, model.magnetisation[2] = 0.0;
    for (int k = 0; k < 3; ++k) model.phases[k] = phases[k];
    model.printHeat = printHeat;
    std::string input = model.Input();
    if (current) {
      input = vxtest::replaced(input, "1 0 1 0 0 0 0 0 0 0 0 0\n", "1 1 1 0 0 0 0 0 0 0 0 0\n");
    }
    std::ostringstream planes;
    planes.precision(17);
    planes << (impedance ? 3 : 4) << "\n0 0 1 0\n0 0 1 " << s << "\n1 0 0 " << -L << "\n";
    if (!impedance) planes << "1 0 0 " << plateThickness << "\n";
    planes << "2\n0 1 0 0\n0 1 0 " << s << "\n";
    const std::string oldPlanes =
        "2\n1 0 0 0\n0 1 0 0\n4\n1 0 0 0.16\n0 1 0 0.16\n0 0 1 0\n0 0 1 0.016\n";
    input = vxtest::replaced(input, oldPlanes, planes.str());
    std::ostringstream materials;
    materials.precision(17);
    materials << "3 0 " << (impedance ? 1 : 0)
              << "\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n3 0 0 " << sigma
              << " 1.0 1.0 0 0\n";
    if (impedance) {
      materials << "5 " << (layeredOrder > 0 ? 11 : 1) << " " << sigma << " 1.0 " << layeredOrder
                << "\n";
    }
    materials << "SOURCE\nMAGNET 1 1 1 0\n1 0 0 1 0\n";
    const size_t from = input.find("2 0 0\n1 0 0 ");
    const size_t to = input.find("END\n");
    input.replace(from, to - from, materials.str());
    return input;
  }
  // B_y at the centre of an air cell next to the plate (none: 0).
  std::complex<double> GapField(const std::vector<ComplexElementField>& fields) const {
    for (const ComplexElementField& f : fields) {
      if (std::fabs(f.center.x + 0.5 * L / airCells) < 1e-9) return f.B[1];
    }
    return 0.0;
  }
  // The transient input: a TYPE 11 surface of `order` in place of TYPE 1, mu0 M = sin(w t),
  // `steps` steps of a twentieth of a period with theta 1/2.
  std::string TransientInput(int order, int steps) const {
    vxtest::TransientCards cards;
    cards.meshFile = 2;
    cards.steps = steps;
    cards.dt = 1.0 / (40.0 * frequency);
    cards.theta = 0.5;
    cards.iccgConvergence = 1e-12;
    std::ostringstream plane;
    plane.precision(17);
    plane << "1 0 0 " << -L;
    cards.bn0Planes = {"0 0 1 0", plane.str()};
    plane.str("");
    plane << "0 0 1 " << s;
    cards.bn0Planes.push_back(plane.str());
    if (!impedance) {
      plane.str("");
      plane << "1 0 0 " << plateThickness;
      cards.bn0Planes.push_back(plane.str());
    }
    std::ostringstream in;
    in.precision(17);
    in << cards.Cards() << "3 0 " << (impedance ? 1 : 0)
       << "\n1 0 0 0.0 1.0 1.0 0 0\n2 0 0 0.0 1.0 1.0 0 0\n3 0 0 " << sigma << " 1.0 1.0 0 0\n";
    if (impedance) in << "5 11 " << sigma << " 1.0 " << order << " " << frequency << "\n";
    in << "SOURCE\nMAGNET 1 1 1 0\n1 0 0 1 0\nEND\n1\n1 0\n0 0 0 1 0 0 0\n0 " << 1.0 / frequency
       << "\n";
    return in.str();
  }
  std::complex<double> Exact() const {
    return -m / (L + Delta() * std::complex<double>(0.5, -0.5));
  }
};

}  // namespace vxtest
