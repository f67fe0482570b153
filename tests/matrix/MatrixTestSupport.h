#pragma once

// Helpers of the sparse matrix tests: profiles from lists of couplings, random
// patterns and values, dense references, and a run directory for the file operations.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Process.h"
#include "matrix/sparse/VX_MatrixProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "support/TestSupport.h"

namespace vxtest {

using Pairs = std::vector<std::pair<int, int>>;

// A profile of n rows filled from the (row, column) pairs: a general profile holds the
// pairs (ascending per row), a symmetric one the pairs (row > column) and every
// diagonal.
template <class Profile>
std::unique_ptr<Profile> profile_of(int n, const Pairs& pairs) {
  VX_PotentialConnection connection(n);
  for (const auto& p : pairs) connection.Add(p.first, p.second + 1);
  auto profile = std::make_unique<Profile>(n);
  profile->SetFromConnections(connection, 0);
  return profile;
}
inline std::unique_ptr<VX_MatrixProfile> general_profile(int n, const Pairs& pairs) {
  return profile_of<VX_MatrixProfile>(n, pairs);
}
inline std::unique_ptr<VX_SymmetricMatrixProfile> symmetric_profile(int n, const Pairs& pairs) {
  return profile_of<VX_SymmetricMatrixProfile>(n, pairs);
}

// Each (row, column) of a rows x columns pattern with the given probability; with
// lower set, only columns below the row.
inline Pairs random_pairs(int rows, int columns, double fill, std::mt19937& rng, bool lower) {
  std::bernoulli_distribution take(fill);
  Pairs pairs;
  for (int i = 0; i < rows; ++i) {
    for (int j = 0; j < (lower ? i : columns); ++j) {
      if (take(rng)) pairs.emplace_back(i, j);
    }
  }
  return pairs;
}

// Uniform in [-1, 1] (both parts for complex values).
template <class T>
T random_value(std::mt19937& rng) {
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  if constexpr (std::is_same_v<T, double>) {
    return u(rng);
  } else {
    const double re = u(rng);
    return T(re, u(rng));
  }
}

template <class T>
std::vector<T> random_values(int n, std::mt19937& rng) {
  std::vector<T> values;
  for (int i = 0; i < n; ++i) values.push_back(random_value<T>(rng));
  return values;
}

template <class T>
using Dense = std::vector<std::vector<T>>;

// Whether a and b agree to a relative tolerance of their common scale.
template <class T>
::testing::AssertionResult near_values(const std::vector<T>& a, const std::vector<T>& b,
                                       double tolerance = 1e-13) {
  if (a.size() != b.size()) return ::testing::AssertionFailure() << "lengths differ";
  double scale = 1.0;
  for (const T& v : b) scale = std::max(scale, std::abs(v));
  for (size_t i = 0; i < a.size(); ++i) {
    if (!(std::abs(a[i] - b[i]) <= tolerance * scale)) {
      return ::testing::AssertionFailure() << "entry " << i << ": " << a[i] << " vs " << b[i];
    }
  }
  return ::testing::AssertionSuccess();
}

// Makes a fresh temporary folder the run directory for the run files opened meanwhile.
struct ScopedRunDirectory {
  RunDirectory dir;
  std::string saved = run_directory;
  ScopedRunDirectory() { run_directory = dir.Dir() + "/"; }
  ~ScopedRunDirectory() { run_directory = saved; }
  std::string Read(const std::string& name) const { return dir.Read(name); }
};

}  // namespace vxtest
