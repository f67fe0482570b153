#pragma once

// The 7-point Laplace coupling pattern on an n x n x n grid, for tests and benchmarks
// of profiles, sparse matrices and solvers.

#include <memory>

#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"

namespace vxtest {

// Unknown (0-based) of grid point (x, y, z); x runs fastest.
inline int grid_unknown(int n, int x, int y, int z) { return (z * n + y) * n + x; }

// Adds every coupling of the stencil to a connection of n^3 rows: each point with its
// lower neighbour in x, y and z, stored in the row of the larger unknown (1-based
// values, ascending as inserted).
inline void add_laplace_7point_couplings(VX_PotentialConnection& connection, int n) {
  const int plane = n * n;
  for (int z = 0; z < n; ++z) {
    for (int y = 0; y < n; ++y) {
      for (int x = 0; x < n; ++x) {
        const int u = grid_unknown(n, x, y, z);
        if (z > 0) connection.Add(u, u - plane + 1);
        if (y > 0) connection.Add(u, u - n + 1);
        if (x > 0) connection.Add(u, u - 1 + 1);
      }
    }
  }
}

// The lower-triangle symmetric profile of the stencil (n^3 rows, each ending with its
// diagonal). The caller owns it.
inline std::unique_ptr<VX_SymmetricMatrixProfile> make_laplace_7point_profile(int n) {
  const int rows = n * n * n;
  VX_PotentialConnection connection(rows);
  add_laplace_7point_couplings(connection, n);
  auto profile = std::make_unique<VX_SymmetricMatrixProfile>(rows);
  profile->SetFromConnections(connection, 0);
  return profile;
}

// Number of stored entries of that profile: the diagonal plus one per grid edge.
inline long long laplace_7point_entries(int n) {
  const long long m = n;
  return m * m * m + 3 * m * m * (m - 1);
}

}  // namespace vxtest
