#pragma once

#include <sstream>
#include <string>
#include <vector>

// Header only, so that the whole-program tests (which link no analysis library) write
// the same inputs as the in-process runs.
namespace vxtest {

// The input of an AC eddy-current run meshed by the box division into hexahedra, with
// material 1 (the material region of the division) conducting with sigma and carrying
// a MAGNET whose magnetisation (tesla) has the phasor amplitude*e^(j phase) at the run's
// frequency (a phasor time function, OPTION 2).
//
// Slab: the conducting slab |x| < a is the whole model (nx cells across, one cell in y
// and z), Ht = 0 on x = +-a and y = +-a, Bn = 0 on z = +-a; with M along y the flux
// density on the faces is B0 = mu0 M and diffuses in along x.
// Tube: a quarter of a thin square tube along z (inner half side tubeHalf, wall
// tubeWall, material 1) in a box 0 <= x, y <= box, 0 <= z <= box / 10 of material 2 read
// from the native mesh file "pre_geom" (TubeMesh), both materials magnetised alike along
// z; Bn = 0 on x = 0 and y = 0, Ht = 0 on the other faces.
// Cube: the bundled magnetised cube (side 2 half, `cube` cells per side) in an air box
// (side 2 box, `air` cells on each side), Bn = 0 on the box, M along z.
struct AcModel {
  enum class Shape { slab, cube, tube } shape = Shape::cube;
  double frequency = 50.0;  // Hz
  double sigma = 1.0e6;     // S/m of material 1
  double magnetisation[3] = {0.0, 0.0, 1.0};
  double amplitude = 1.0;
  double phase = 0.0;                   // degrees
  double phases[3] = {0.0, 0.0, 30.0};  // initial, last, interval (degrees)
  double iccgConvergence = 1.0e-10;
  // Slab.
  double a = 0.01;
  int nx = 8;
  // Tube.
  double tubeHalf = 0.05;
  double tubeWall = 0.001;
  // Cube (box is also the tube's box).
  double half = 0.02;
  double box = 0.16;
  int cube = 2;
  int air = 2;
  // Phases and output.
  bool postProcessing = false;
  bool solve = true;
  int average = 0;
  int heat = 0;
  int printHeat = 0;  // print HEAT: the Joule-heat table of every phase sample
  // Head card and material block variants.
  int nonLinear = 0;
  int displacement = 0;
  bool layeredSurface = false;  // a TYPE 11 surface material 5 on no facet
  // Domains: NO_MESH, METIS, blocks of the box division.
  int domains = 1;
  bool metis = false;
  int blocks[3] = {1, 1, 1};
  // The time-function cards after the SOURCE block in place of the phasor function
  // above (empty: that function, TIME_ID 1).
  std::string timeFunctions;
  std::string Input() const;
  // The native mesh file of the tube: a tensor grid of hexahedra, 10 cells across the
  // inside of the tube, one across its wall, 5 outside it, one along z.
  std::string TubeMesh() const;
};

inline std::string AcModel::Input() const {
  const bool isSlab = shape == Shape::slab;
  const bool isTube = shape == Shape::tube;
  std::ostringstream in;
  in.precision(17);
  in << "* An AC eddy-current model\n"
        "r9.0 0\n1 1\n"
     << (solve ? 1 : 0) << " " << (postProcessing ? 1 : 0)
     << " 0\n"
        "0 0 1 0 "
     << displacement << " " << nonLinear
     << " 0 0\n"
        "0 0 0 0 0\n0 0 0 0 0 0\n1 1 0 0 0 0 1\n"
     << iccgConvergence
     << " 1.2 1.5 100000 2 0 0 0\n"
        "1.0e-3 1.0 20 0 0 0 0 0\n2 3 0\n0 0 0 0\n"
     << frequency << " 0 0 0\n"
     << phases[0] << " " << phases[1] << " " << phases[2] << "\n"
     << (isTube ? 2 : 0) << " 0 " << domains << " 0 " << (metis ? 1 : 0) << " 0 0 0 0\n"
     << "2 1 1 0 " << average << " 0 0 0 0\n"
     << "1 0 1 0 0 0 0 " << heat << " 0 0 0 0\n"
     << "0 0 0 0 0 0\n0 " << printHeat
     << " 0 0\n0 0 0 0\n"
        "0 0.0 0\n"
        "COORDINATE 0\n"
        "0\n1.0e-6\n";
  if (isTube) {
    in << "2\n1 0 0 0\n0 1 0 0\n";
    in << "4\n1 0 0 " << box << "\n0 1 0 " << box << "\n0 0 1 0\n0 0 1 " << box / 10 << "\n";
  } else if (isSlab) {
    in << "2\n0 0 1 " << -a << "\n0 0 1 " << a << "\n";
    in << "4\n1 0 0 " << -a << "\n1 0 0 " << a << "\n0 1 0 " << -a << "\n0 1 0 " << a << "\n";
  } else {
    in << "0\n0\n";
  }
  in << "0\n0 0 0 0 0.0 0 0\n";
  if (!isTube) {
    in << "0 0 0 0 " << blocks[0] << " " << blocks[1] << " " << blocks[2] << " "
       << (blocks[0] * blocks[1] * blocks[2] > 1 ? 1 : 0) << "\n";
  }
  if (isSlab) {
    for (int axis = 0; axis < 3; ++axis) in << -a << " " << -a << " " << a << " " << a << "\n";
    in << "0 " << nx << " 0\n0 1 0\n0 1 0\n";
  } else if (!isTube) {
    for (int axis = 0; axis < 3; ++axis) {
      in << -box << " " << -half << " " << half << " " << box << "\n";
    }
    for (int axis = 0; axis < 3; ++axis) in << air << " " << cube << " " << air << "\n";
  }
  in << "2 0 " << (layeredSurface ? 1 : 0) << "\n"
     << "1 0 0 " << sigma << " 1.0 1.0 0 0\n"
     << "2 0 0 0.0 1.0 1.0 0 0\n";
  if (layeredSurface) in << "5 11 1.0e6 1.0 2\n";
  in << "SOURCE\nMAGNET 1 1 " << (isTube ? 2 : 1) << " 0\n";
  for (int m = 1; m <= (isTube ? 2 : 1); ++m) {
    in << m << " 0 " << magnetisation[0] << " " << magnetisation[1] << " " << magnetisation[2]
       << "\n";
  }
  in << "END\n";
  if (timeFunctions.empty()) {
    in << "1\n1 2\n" << amplitude << " " << 1.0 / frequency << " " << phase << "\n";
  } else {
    in << timeFunctions;
  }
  if (nonLinear) in << "1 0 0\n1 2 0 0.0\n0.0 0.0\n7957.747 10.0\n";
  return in.str();
}

inline std::string AcModel::TubeMesh() const {
  std::vector<double> c;
  for (int i = 0; i <= 10; ++i) c.push_back(tubeHalf * i / 10);
  for (int i = 0; i <= 5; ++i)
    c.push_back(tubeHalf + tubeWall + (box - tubeHalf - tubeWall) * i / 5);
  const int n = static_cast<int>(c.size());
  const double height = box / 10;
  std::ostringstream out;
  out.precision(17);
  out << "GRID\n";
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        out << 1 + i + n * j + n * n * k << " " << c[i] << " " << c[j] << " " << height * k << "\n";
      }
    }
  }
  out << "      -1\nCONC\n";
  const auto id = [n](int i, int j, int k) { return 1 + i + n * j + n * n * k; };
  int element = 0;
  for (int j = 0; j + 1 < n; ++j) {
    for (int i = 0; i + 1 < n; ++i) {
      // The wall is the column and the row of cells 10 (between tubeHalf and the wall's
      // outside), up to the wall's outside.
      const bool wall = (i == 10 && j <= 10) || (j == 10 && i <= 10);
      out << ++element << " 308 " << (wall ? 1 : 2) << " " << id(i, j, 0) << " " << id(i + 1, j, 0)
          << " " << id(i + 1, j + 1, 0) << " " << id(i, j + 1, 0) << " " << id(i, j, 1) << " "
          << id(i + 1, j, 1) << " " << id(i + 1, j + 1, 1) << " " << id(i, j + 1, 1) << "\n";
    }
  }
  out << "      -1\n";
  return out.str();
}

}  // namespace vxtest
