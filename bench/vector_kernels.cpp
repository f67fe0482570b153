// Throughput of the dense-vector kernels (Dot, AddScaled, copy, scale) on vectors of
// 10^7 entries, next to plain loops over std::vector doing the same arithmetic. Each
// figure is the best of several repetitions (wall clock); the plain loops keep their
// operands in locals, as a hand-written loop would.

#include <algorithm>
#include <complex>
#include <cstdio>
#include <functional>
#include <vector>

#include "BenchTiming.h"
#include "matrix/vector/VX_DenseVector.h"

namespace {

constexpr int entries = 10000000;
constexpr int repetitions = 15;

volatile double sink = 0.0;

using vxbench::seconds;

struct Row {
  const char* name;
  double bytesMoved;  // per call
  std::function<void()> vectorOperation;
  std::function<void()> plainLoop;
};

void report(const char* title, const std::vector<Row>& rows) {
  std::printf("%s\n", title);
  std::printf("  %-10s %12s %12s %12s %12s %8s\n", "kernel", "vector ms", "vector GB/s", "plain ms",
              "plain GB/s", "ratio");
  for (const Row& row : rows) {
    // The two forms alternate so that a change in machine load hits both alike.
    double vectorTime = 1e30;
    double plainTime = 1e30;
    for (int r = 0; r < repetitions; ++r) {
      vectorTime = std::min(vectorTime, seconds(row.vectorOperation));
      plainTime = std::min(plainTime, seconds(row.plainLoop));
    }
    std::printf("  %-10s %12.3f %12.2f %12.3f %12.2f %8.3f\n", row.name, 1e3 * vectorTime,
                row.bytesMoved / vectorTime / 1e9, 1e3 * plainTime, row.bytesMoved / plainTime / 1e9,
                vectorTime / plainTime);
  }
}

template <class T>
void run(const char* title, T alpha) {
  const double count = entries;
  const double size = sizeof(T);
  VX_DenseVector<T> x(entries), y(entries);
  std::vector<T> px(entries), py(entries);
  for (int i = 0; i < entries; ++i) {
    const T a = T(1.0 + 1e-7 * i);
    const T b = T(2.0 - 1e-7 * i);
    x.At(i) = a;
    y.At(i) = b;
    px[i] = a;
    py[i] = b;
  }
  const std::vector<Row> rows = {
      {"Dot", 2 * count * size,
       [&] {
         const T s = x.Dot(y);
         sink = sink + std::real(s);
       },
       [&] {
         const int n = static_cast<int>(px.size());
         const T* a = px.data();
         const T* b = py.data();
         T s = T(0);
         for (int i = 0; i < n; ++i) s += a[i] * b[i];
         sink = sink + std::real(s);
       }},
      {"AddScaled", 3 * count * size, [&] { y.AddScaled(x, alpha); },
       [&] {
         const int n = static_cast<int>(px.size());
         const T a = alpha;
         const T* x = px.data();
         T* y = py.data();
         for (int i = 0; i < n; ++i) y[i] += a * x[i];
       }},
      {"copy", 2 * count * size, [&] { y = x; },
       [&] {
         const int n = static_cast<int>(px.size());
         const T* x = px.data();
         T* y = py.data();
         for (int i = 0; i < n; ++i) y[i] = x[i];
       }},
      {"scale", 2 * count * size, [&] { y *= alpha; },
       [&] {
         const int n = static_cast<int>(py.size());
         const T a = alpha;
         T* y = py.data();
         for (int i = 0; i < n; ++i) y[i] *= a;
       }},
  };
  report(title, rows);
}

}  // namespace

int main() {
  std::printf("dense vector kernels, %d entries, best of %d (ratio = vector time / plain time)\n",
              entries, repetitions);
  run<double>("double", 1.0000001);
  run<std::complex<double>>("complex<double>", std::complex<double>(0.9999999, 1e-7));
  return 0;
}
