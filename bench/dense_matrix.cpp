// Cost of the dense-matrix products at element sizes (3 x 3, packed and general
// matrices of order 12 and 20), next to plain loops over raw arrays doing the same
// arithmetic, and the number of heap allocations the products make (expected 0).
// Each figure is the best of several repetitions of many calls (wall clock).

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <new>
#include <vector>

#include "matrix/dense/VX_DenseMatrix.h"
#include "BenchTiming.h"
#include "matrix/vector/VX_DenseVector.h"

namespace {
// Counts through the replaced operator new below, so allocations made inside the matrix library
// are seen too.
std::atomic<long long> heap_allocations{0};
}

void* operator new(std::size_t n) {
  ++heap_allocations;
  // malloc(0) may return null, which would look like exhausted memory, so a zero-size request asks
  // for one byte.
  if (void* p = std::malloc(n ? n : 1)) return p;
  throw std::bad_alloc();
}
// Forwards to the scalar form, so an array allocation is counted once.
void* operator new[](std::size_t n) { return operator new(n); }
// Memory comes from malloc above, so every delete form must hand it back with free.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace {

constexpr int calls = 200000;
constexpr int repetitions = 7;

// Volatile, so the compiler must keep the writes and cannot drop the timed loops as unused work.
volatile double sink = 0.0;

using vxbench::seconds;

// Fills a, copies it through element into a full n x n array, counts the allocations of two
// products, then times both versions and prints one row.
void run(const char* name, VX_DenseMatrix<double>& a, int n,
         const std::function<double(int, int)>& element) {
  for (int k = 0; k < static_cast<int>(a.GetSize()); ++k) a.GetData()[k] = 0.25 + 0.01 * k;
  std::vector<double> full(static_cast<size_t>(n * n));
  for (int i = 0; i < n; ++i) {
    // Expanded before timing, so the plain loop pays neither for the element call nor for packed
    // indexing.
    for (int j = 0; j < n; ++j) full[i * n + j] = element(i, j);
  }
  VX_DenseVector<double> x(n), y(n);
  for (int j = 0; j < n; ++j) x.At(j) = 1.0 + j;
  std::vector<double> px(x.GetData(), x.GetData() + n), py(static_cast<size_t>(n));

  // The vectors already exist here, so only what the two products allocate is counted.
  const long long before = heap_allocations.load();
  a.Multiply(x, y, false, 1.0);
  a.MultiplyTransposed(x, y, true, 1.0);
  const long long allocations = heap_allocations.load() - before;

  auto product = [&] {
    for (int c = 0; c < calls; ++c) a.Multiply(x, y, c & 1, 0.5);
    sink = sink + y.Get(0);
  };
  auto plain = [&] {
    const double* m = full.data();
    for (int c = 0; c < calls; ++c) {
      for (int i = 0; i < n; ++i) {
        // Odd calls add to the previous result and even calls start from zero, so py stays bounded
        // over all the calls.
        double s = (c & 1) ? py[i] : 0.0;
        for (int j = 0; j < n; ++j) s = (0.5 * m[i * n + j]) * px[j] + s;
        py[i] = s;
      }
    }
    sink = sink + py[0];
  };
  double productTime = 1e30;
  double plainTime = 1e30;
  for (int r = 0; r < repetitions; ++r) {
    // The two versions alternate within each repetition, so a slow spell of the machine tends to
    // hit both.
    productTime = std::min(productTime, seconds(product));
    plainTime = std::min(plainTime, seconds(plain));
  }
  // Seconds per batch become nanoseconds per call: 0.002 s over 200000 calls is 10 ns. A ratio
  // above 1 means the matrix class is slower.
  std::printf("  %-14s %4d %12.1f %12.1f %8.2f %12lld\n", name, n, 1e9 * productTime / calls,
              1e9 * plainTime / calls, productTime / plainTime, allocations);
}

}  // namespace

int main() {
  std::printf("Multiply, ns per call (best of %d x %d calls)\n", repetitions, calls);
  std::printf("  %-14s %4s %12s %12s %8s %12s\n", "kind", "n", "matrix", "plain", "ratio",
              "allocations");
  VX_3dMatrix m3;
  run("3x3", m3, 3, [&m3](int i, int j) { return m3.Value(i, j); });
  for (int n : {12, 20}) {
    VX_DenseSymmetricMatrix<double> s(n);
    run("packed", s, n, [&s](int i, int j) { return s.Value(i, j); });
    VX_DenseMatrix<double> g(n, n);
    run("general", g, n, [&g](int i, int j) { return g.Value(i, j); });
  }
  return 0;
}
