// What bounds the conjugate-gradient kernels on the coupling pattern of hexahedral edge
// elements: the lower triangle (each row ending with its diagonal) of the edges of an
// n x n x n brick grid (n = 70 by default: 1.06e6 rows, 16.6 stored entries a row, as
// in the 10^6 magnetostatic model). Prints, per stored entry, the CPU time of
//  - the fused direction-and-product pass of the CG iteration (the solver's kernel),
//  - its two halves alone: the row sums of x[c] a[k] (a chain of additions per row) and
//    the scatters y[c] += a[k] t (a load, add and store per entry),
//  - the forward-sweep gather r_i - sum l_ik z_k one row at a time and two rows side
//    by side (two independent chains, the same sums),
//  - the incomplete-Cholesky sweeps of the preconditioner (forward and backward),
//  - a plain read of the values and column indices (the bytes the pass must stream),
// and the bandwidth each corresponds to. Each figure is the best of several runs.

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <vector>

#include "BenchSupport.h"
#include "matrix/solver/VX_CG_Kernels.h"

namespace {

using Head = unsigned long long;

struct Pattern {
  int rows = 0;
  std::vector<Head> heads;
  std::vector<unsigned int> cols;
};

// Edges numbered node by node (x, y, z edge of each node), the pattern the union of the
// 12 x 12 couplings of every brick.
Pattern edge_pattern(int n) {
  const int v = n + 1;
  const auto node = [v](int i, int j, int k) { return (k * v + j) * v + i; };
  std::vector<int> id(3 * static_cast<size_t>(v) * v * v, -1);
  int edges = 0;
  for (int k = 0; k < v; ++k)
    for (int j = 0; j < v; ++j)
      for (int i = 0; i < v; ++i) {
        const int a = 3 * node(i, j, k);
        if (i < n) id[a] = edges++;
        if (j < n) id[a + 1] = edges++;
        if (k < n) id[a + 2] = edges++;
      }
  std::vector<std::vector<unsigned int>> rows(static_cast<size_t>(edges));
  for (int k = 0; k < n; ++k)
    for (int j = 0; j < n; ++j)
      for (int i = 0; i < n; ++i) {
        int e[12];
        int m = 0;
        for (int b = 0; b < 2; ++b)
          for (int c = 0; c < 2; ++c) {
            e[m++] = id[3 * node(i, j + b, k + c)];
            e[m++] = id[3 * node(i + b, j, k + c) + 1];
            e[m++] = id[3 * node(i + b, j + c, k) + 2];
          }
        for (int x : e)
          for (int y : e)
            if (y <= x) rows[x].push_back(static_cast<unsigned int>(y));
      }
  Pattern p;
  p.rows = edges;
  p.heads.assign(static_cast<size_t>(edges) + 1, 0);
  for (int r = 0; r < edges; ++r) {
    std::vector<unsigned int>& row = rows[r];
    std::sort(row.begin(), row.end());
    row.erase(std::unique(row.begin(), row.end()), row.end());
    p.cols.insert(p.cols.end(), row.begin(), row.end());
    p.heads[r + 1] = p.cols.size();
    std::vector<unsigned int>().swap(row);
  }
  return p;
}

// The shortest CPU time of `repetitions` runs, in seconds.
template <class Operation>
double best_cpu(int repetitions, Operation operation) {
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    const std::clock_t start = std::clock();
    operation();
    best = std::min(best, static_cast<double>(std::clock() - start) / CLOCKS_PER_SEC);
  }
  return best;
}

}  // namespace

int main(int argc, char** argv) {
  const int n = vxbench::grid_edge_argument(argc, argv, 70, 2, 120);
  if (n == 0) return 2;
  const Pattern pattern = edge_pattern(n);
  const int rows = pattern.rows;
  const Head* heads = pattern.heads.data();
  const unsigned int* cols = pattern.cols.data();
  const Head entries = heads[rows];
  std::vector<double> a(entries);
  for (Head k = 0; k < entries; ++k) a[k] = -0.1 - 1e-7 * static_cast<double>(k % 97);
  for (int r = 0; r < rows; ++r) a[heads[r + 1] - 1] = 20.0;
  std::vector<double> z(rows), p(rows, 0.0), q(rows), s1(rows), s2(rows);
  for (int i = 0; i < rows; ++i) z[i] = 1.0 + 1e-6 * i;
  const int bandwidth = vx_cg_kernel::lower_bandwidth(rows, heads, cols);
  std::printf("edge_pattern_kernels: brick grid %d^3, %d rows, %llu stored (%.2f a row), lower "
              "bandwidth %d\n",
              n, rows, entries, static_cast<double>(entries) / rows, bandwidth);
  constexpr int repetitions = 9;
  const double perEntry = 1e9 / static_cast<double>(entries);
  // Values and column indices once: the bytes the product's pass must stream.
  const double streamed = 12.0 * static_cast<double>(entries);
  const auto show = [&](const char* what, double seconds) {
    std::printf("  %-44s %6.3f ns/entry  %6.2f GB/s of values and columns\n", what,
                seconds * perEntry, streamed / seconds / 1e9);
  };

  show("fused direction and product (CG pass)", best_cpu(repetitions, [&] {
         vxbench::sink = vx_cg_kernel::direction_product(rows, bandwidth, heads, cols, a.data(),
                                                         z.data(), p.data(), q.data(), true, 0.5,
                                                         static_cast<const unsigned char*>(nullptr));
       }));
  show("row sums only (x[c] a[k], one chain a row)", best_cpu(repetitions, [&] {
         double total = 0.0;
         for (int i = 0; i < rows; ++i) {
           double s = 0.0;
           for (Head k = heads[i]; k + 1 < heads[i + 1]; ++k) s += p[cols[k]] * a[k];
           total += s;
         }
         vxbench::sink = total;
       }));
  show("scatters only (y[c] += a[k] t)", best_cpu(repetitions, [&] {
         for (int i = 0; i < rows; ++i) {
           const double t = p[i];
           for (Head k = heads[i]; k + 1 < heads[i + 1]; ++k) q[cols[k]] += a[k] * t;
         }
         vxbench::sink = q[rows / 2];
       }));
  show("forward-sweep gather, one row at a time", best_cpu(repetitions, [&] {
         for (int i = 0; i < rows; ++i) {
           double s = z[i];
           for (Head k = heads[i]; k + 1 < heads[i + 1]; ++k) s -= a[k] * p[cols[k]];
           s1[i] = s;
         }
       }));
  show("forward-sweep gather, two rows side by side", best_cpu(repetitions, [&] {
         int i = 0;
         for (; i + 1 < rows; i += 2) {
           double s0 = z[i];
           double s = z[i + 1];
           Head k0 = heads[i];
           Head k1 = heads[i + 1];
           const Head e0 = heads[i + 1] - 1;
           const Head e1 = heads[i + 2] - 1;
           for (const Head m = std::min(e0 - k0, e1 - k1); k0 < heads[i] + m; ++k0, ++k1) {
             s0 -= a[k0] * p[cols[k0]];
             s -= a[k1] * p[cols[k1]];
           }
           for (; k0 < e0; ++k0) s0 -= a[k0] * p[cols[k0]];
           for (; k1 < e1; ++k1) s -= a[k1] * p[cols[k1]];
           s2[i] = s0;
           s2[i + 1] = s;
         }
         for (; i < rows; ++i) {
           double s = z[i];
           for (Head k = heads[i]; k + 1 < heads[i + 1]; ++k) s -= a[k] * p[cols[k]];
           s2[i] = s;
         }
       }));
  std::printf("  (the two gathers agree bit for bit: %s)\n", s1 == s2 ? "yes" : "NO");
  // The values stand in for an incomplete factor (reciprocal pivots 1/20): the sweeps
  // stream them once forward and once backward.
  const std::vector<double> pivots(rows, 0.05);
  show("incomplete-Cholesky sweeps (each of the two)", 0.5 * best_cpu(repetitions, [&] {
         vx_cg_kernel::incomplete_cholesky_apply(rows, bandwidth, heads, cols, a.data(),
                                                 pivots.data(), z.data(), s1.data());
       }));
  show("read of values and columns (four sums)", best_cpu(repetitions, [&] {
         double t0 = 0.0, t1 = 0.0, t2 = 0.0, t3 = 0.0;
         Head c = 0;
         Head k = 0;
         for (; k + 3 < entries; k += 4) {
           t0 += a[k];
           t1 += a[k + 1];
           t2 += a[k + 2];
           t3 += a[k + 3];
           c += cols[k] + cols[k + 1] + cols[k + 2] + cols[k + 3];
         }
         for (; k < entries; ++k) t0 += a[k] + cols[k];
         vxbench::sink = t0 + t1 + t2 + t3 + static_cast<double>(c);
       }));
  show("one chain of additions over the entries", best_cpu(repetitions, [&] {
         double t = 0.0;
         for (Head k = 0; k < entries; ++k) t += a[k];
         vxbench::sink = t;
       }));
  return 0;
}
