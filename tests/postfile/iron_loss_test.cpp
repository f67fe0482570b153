#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <vector>

#include "postfile/results/VX_IronLoss.h"

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double f = 50.0, Bm = 1.5, ke = 2.0e-4, kh = 3.0e-2;

struct Densities {
  double eddy;
  double hysteresis;
};

// Tracks Bx = wave(s) of one element over steps 1..N of 1 / (f N) seconds and gives its
// densities (method 2, W/kg).
Densities track(const std::function<double(int)>& wave, int N, IronLossTracker& tracker,
                int component = 0) {
  const double dt = 1.0 / (f * N);
  for (int s = 1; s <= N; ++s) {
    double B[3] = {0.0, 0.0, 0.0};
    B[component] = wave(s);
    tracker.BeginStep(false);
    tracker.Track(0, B, dt, s, false);
  }
  VX_IronLossSettings settings;
  settings.method = 2;
  Densities d{};
  tracker.Densities(0, settings, N * dt, N, ke, kh, 1, nullptr, &d.eddy, &d.hysteresis);
  return d;
}

double sine(int s, int N) { return Bm * std::sin(2.0 * pi * s / N); }

// One period of B = Bm sin(2 pi f t) in the plane: the eddy density Ke f^2 Bm^2 from
// N - 1 of the period's N differences, the hysteresis density Kh f Bm^2 exactly when
// the samples hit +-Bm; a second window after Reset gives the same again.
TEST(IronLossTracker, ASinusoidOfOnePeriodGivesTheSteinmetzDensities) {
  const int N = 100;
  IronLossTracker tracker(1, false);
  for (int window = 0; window < 2; ++window) {
    const Densities d = track([](int s) { return sine(s, 100); }, N, tracker);
    EXPECT_NEAR(d.eddy, ke * f * f * Bm * Bm, 0.015 * ke * f * f * Bm * Bm);
    EXPECT_NEAR(d.hysteresis, kh * f * Bm * Bm, 1e-10 * kh * f * Bm * Bm);
    EXPECT_EQ(tracker.TurningPoints(0, 0), 3);
    tracker.Reset();
  }
}

// The hysteresis part of other waveforms: a minor reversal of depth d adds
// Kh f (d/2)^2, a component that never reverses and one along the normal of nothing.
TEST(IronLossTracker, MinorLoopsAndWaveformsWithoutReversal) {
  const int N = 100;
  const double d = 0.4;
  struct Case {
    const char* what;
    std::function<double(int)> wave;
    int component;
    double hysteresis;
  };
  const Case cases[] = {
      {"a dip of depth d while rising",
       [=](int s) {
         // Falls back by d over steps 11 to 14, then follows the sine again.
         if (s > 10 && s <= 14) return sine(10, N) - d * (s - 10) / 4.0;
         return sine(s, N);
       },
       0, kh * f * (Bm * Bm + 0.25 * d * d)},
      {"rising only", [](int s) { return 0.01 * s; }, 1, 0.0},
      {"the normal component rising only", [](int s) { return 0.01 * s; }, 2, 0.0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    IronLossTracker tracker(1, false);
    const Densities got = track(c.wave, N, tracker, c.component);
    EXPECT_NEAR(got.hysteresis, c.hysteresis, 1e-10 * kh * f * Bm * Bm);
    if (c.component == 2) {
      EXPECT_EQ(got.eddy, 0.0);
    }
  }
}

// A half-period window continued with negated increments gives the losses of the
// whole period: the steps 0..N/2 tracked, then the file read again from step 1.
TEST(IronLossTracker, HalfAPeriodContinuedGivesTheWholePeriod) {
  const int N = 40;
  const double dt = 1.0 / (f * N);
  IronLossTracker full(1, false), half(1, true);
  // An odd waveform with a harmonic: B(t + T/2) = -B(t).
  auto wave = [&](int s) {
    const double x = 2.0 * pi * s / N;
    return Bm * std::sin(x) + 0.2 * Bm * std::sin(3.0 * x + 0.3);
  };
  for (int s = 1; s <= N; ++s) {
    const double B[3] = {wave(s), 0.5 * wave(s + 3), 0.0};
    full.BeginStep(false);
    full.Track(0, B, dt, s, false);
  }
  int c = 0;
  for (int s = 1; s <= N / 2 + 1; ++s) {
    const double B[3] = {wave(s), 0.5 * wave(s + 3), 0.0};
    half.BeginStep(false);
    half.Track(0, B, dt, ++c, false);
  }
  for (int s = 2; c < N; ++s) {
    const double B[3] = {wave(s), 0.5 * wave(s + 3), 0.0};
    half.BeginStep(true);
    half.Track(0, B, dt, ++c, true);
  }
  VX_IronLossSettings settings;
  settings.method = 2;
  Densities a{}, b{};
  full.Densities(0, settings, N * dt, N, ke, kh, 1, nullptr, &a.eddy, &a.hysteresis);
  half.Densities(0, settings, N * dt, N, ke, kh, 1, nullptr, &b.eddy, &b.hysteresis);
  EXPECT_NEAR(b.eddy, a.eddy, 1e-10 * a.eddy);
  EXPECT_NEAR(b.hysteresis, a.hysteresis, 1e-10 * a.hysteresis);
  EXPECT_NEAR(half.LargestB(0), full.LargestB(0), 1e-12);
}

// Method 1 on the largest |B|; a window of one step has no eddy rate (method 2).
TEST(IronLossTracker, SteinmetzOnTheLargestFluxDensityAndAWindowOfOneStep) {
  IronLossTracker tracker(1, false);
  const double B[3] = {0.6, 0.8, 0.0};
  tracker.Track(0, B, 0.01, 1, false);
  VX_IronLossSettings settings;
  settings.method = 1;
  settings.parameters = IronLossParameters{60.0, 1.5, 2.0, 1.6};
  Densities d{};
  tracker.Densities(0, settings, 0.01, 1, ke, kh, 1, nullptr, &d.eddy, &d.hysteresis);
  EXPECT_NEAR(d.eddy, ke * std::pow(60.0, 1.5), 1e-12 * d.eddy);
  EXPECT_NEAR(d.hysteresis, kh * 60.0, 1e-12 * d.hysteresis);
  settings.method = 2;
  tracker.Densities(0, settings, 0.01, 1, ke, kh, 1, nullptr, &d.eddy, &d.hysteresis);
  EXPECT_EQ(d.eddy, 0.0);
}

}  // namespace
