#pragma once

#include <functional>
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

}  // namespace vxtest
