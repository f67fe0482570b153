// Block vectors of a domain-like layout (an interior block of 4 million unknowns and 16
// interface blocks of 50,000) against plain loops over contiguous arrays of the same
// blocks. A block operation should cost the dense loops plus one virtual call per
// block: a ratio near 1 shows that no entry is looked up through the block offsets.
// Best of several repetitions, wall clock; the plain complex loops use the library's
// complex product, as a hand-written loop would.

#include <algorithm>
#include <complex>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

#include "BenchTiming.h"
#include "matrix/block/VX_BlockVector.h"

namespace {

constexpr int interior = 4000000;
constexpr int interfaces = 16;
constexpr int interfaceSize = 50000;
constexpr int repetitions = 11;

volatile double sink = 0.0;

double best_of(const std::function<void()>& operation) {
  double best = 1e30;
  for (int r = 0; r < repetitions; ++r) best = std::min(best, vxbench::seconds(operation));
  return best;
}

template <class T>
void compare(const char* scalar, T a) {
  VX_BlockVectorProfile profile;
  profile.AppendBlock(interior);
  for (int b = 0; b < interfaces; ++b) profile.AppendBlock(interfaceSize);
  VX_BlockVector<T> x(&profile), y(&profile);
  std::vector<std::vector<T>> px, py;
  for (int b = 0; b < profile.NumBlocks(); ++b) {
    const int n = profile.BlockSize(b);
    px.emplace_back(n);
    py.emplace_back(n);
    for (int i = 0; i < n; ++i) {
      px.back()[i] = x.GetBlock(b)->GetData()[i] = T(1.0 + 1e-8 * i);
      py.back()[i] = y.GetBlock(b)->GetData()[i] = T(0.5 - 1e-8 * i);
    }
  }
  const auto plain = [&](auto kernel) {
    return [&, kernel] {
      for (size_t b = 0; b < px.size(); ++b) kernel(px[b].data(), py[b].data(), static_cast<int>(px[b].size()));
    };
  };
  struct Case {
    const char* name;
    std::function<void()> block, loops;
  };
  const Case cases[] = {
      {"Dot", [&] { sink = std::abs(x.Dot(y)); },
       plain([&](const T* u, const T* v, int n) {
         T s = T(0);
         for (int i = 0; i < n; ++i) s += u[i] * v[i];
         sink = std::abs(s);
       })},
      {"AddScaled", [&] { y.AddScaled(x, a); },
       plain([&](const T* u, T* v, int n) {
         for (int i = 0; i < n; ++i) v[i] += a * u[i];
       })},
      {"AddScaledTo", [&] { x.AddScaledTo(y, a); },
       plain([&](const T* u, T* v, int n) {
         for (int i = 0; i < n; ++i) v[i] += a * u[i];
       })},
      {"ScaleAndAdd", [&] { y.ScaleAndAdd(a, x); },
       plain([&](const T* u, T* v, int n) {
         for (int i = 0; i < n; ++i) v[i] = a * v[i] + u[i];
       })},
  };
  std::printf("%s: %d blocks, %d unknowns\n", scalar, profile.NumBlocks(), profile.GetDimension());
  std::printf("  %-12s %10s %10s %8s\n", "operation", "block ms", "plain ms", "ratio");
  for (const Case& c : cases) {
    const double blockTime = best_of(c.block);
    const double loopTime = best_of(c.loops);
    std::printf("  %-12s %10.3f %10.3f %8.3f\n", c.name, 1e3 * blockTime, 1e3 * loopTime,
                blockTime / loopTime);
  }
}

}  // namespace

int main() {
  compare<double>("double", 0.999);
  compare<std::complex<double>>("complex", std::complex<double>(0.999, 0.001));
  return 0;
}
