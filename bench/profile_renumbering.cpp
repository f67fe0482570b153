// Builds the symmetric profile of the 7-point pattern on a grid (100^3 rows by
// default, or the edge length given as the first argument) from connection lists and
// renumbers it by reverse Cuthill-McKee; prints the CPU time of each step.

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <vector>

#include "../tests/matrix/LaplacePattern.h"
#include "basic/VX_Allocator.h"

namespace {

double cpu_seconds() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + 1e-9 * static_cast<double>(t.tv_nsec);
}

}  // namespace

int main(int argc, char** argv) {
  const int n = argc > 1 ? std::atoi(argv[1]) : 100;
  if (n < 1 || n > 1000) {
    std::fprintf(stderr, "grid edge must be 1 to 1000\n");
    return 2;
  }
  const int rows = n * n * n;

  double t0 = cpu_seconds();
  VX_PotentialConnection connection(rows);
  vxtest::add_laplace_7point_couplings(connection, n);
  double t1 = cpu_seconds();
  VX_SymmetricMatrixProfile profile(rows);
  profile.SetFromConnections(connection, 0);
  double t2 = cpu_seconds();
  int32_t* index = profile.Renumber();
  double t3 = cpu_seconds();

  std::vector<char> seen(static_cast<size_t>(rows), 0);
  bool permutation = true;
  for (int i = 0; i < rows; ++i) {
    const int v = index[i] - 1;
    if (v < 0 || v >= rows || seen[v]) permutation = false;
    if (permutation) seen[v] = 1;
  }
  named_free(index, "VX_SymmetricMatrixProfile::Renumber::index");

  std::printf("7-point pattern on a %d^3 grid: %d rows, %llu stored entries (lower triangle)\n", n,
              rows, static_cast<unsigned long long>(profile.NumEntries()));
  std::printf("  coupling lists filled        %8.3f s\n", t1 - t0);
  std::printf("  profile built from the lists %8.3f s\n", t2 - t1);
  std::printf("  reverse Cuthill-McKee        %8.3f s\n", t3 - t2);
  std::printf("  numbering is a permutation   %s\n", permutation ? "yes" : "NO");
  return permutation ? 0 : 1;
}
