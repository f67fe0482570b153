// The matrix put/get list of a plane interface of m x m nodes in a 7-point grid profile
// of m x m x 3 nodes (the interface in the middle plane, listed in x-y order). The
// time per list entry should stay about flat as m grows: the list is built by sorting
// and merging, never by looking up every pair of list entries.

#include <cstdio>
#include <memory>

#include "BenchTiming.h"
#include "matrix/block/VX_PutGetIndices.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"

int main() {
  std::printf("%8s %10s %12s %12s %14s\n", "m", "list", "couplings", "seconds", "ns per entry");
  for (int m : {50, 100, 200, 400}) {
    const int nodes = m * m * 3;
    VX_PotentialConnection connection(nodes);
    for (int k = 0; k < 3; ++k) {
      for (int j = 0; j < m; ++j) {
        for (int i = 0; i < m; ++i) {
          const int u = i + m * (j + m * k);
          if (i > 0) connection.Add(u, u);
          if (j > 0) connection.Add(u, u - m + 1);
          if (k > 0) connection.Add(u, u - m * m + 1);
        }
      }
    }
    VX_SymmetricMatrixProfile profile(nodes);
    profile.SetFromConnections(connection, 0);
    VX_PutGetVectorProfile list;
    for (int j = 0; j < m; ++j) {
      for (int i = 0; i < m; ++i) list.Append(signed_index(i + m * (j + m), (i + j) % 2 == 0));
    }
    VX_PutGetMatrixProfile matrixList;
    const double seconds = vxbench::seconds([&] { matrixList.Make(profile, list); });
    std::printf("%8d %10d %12d %12.4f %14.1f\n", m, list.Count(), matrixList.Count(), seconds,
                1e9 * seconds / list.Count());
  }
  return 0;
}
