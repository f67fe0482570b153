// Evaluation cost of parsed user-defined functions: nanoseconds and heap allocations per
// evaluation of a time function, of a three-level chain of auxiliary functions and of a
// magnetisation function of (x, y, z).
#include <cstdio>

#include "BenchTiming.h"
#include "HeapCount.h"
#include "parser/VX_EquationParser.h"

namespace {

void report(const char* name, const VX_EquationParser::UD& f, bool threeVariables) {
  const int n = 2000000;
  double sum = 0.0;
  const long long before = vxbench::heap_allocations;
  const double s = vxbench::seconds([&] {
    for (int i = 0; i < n; ++i) {
      const double t = 1e-6 * i;
      if (threeVariables) {
        const double y = 0.5, z = 0.25;
        sum += f.Evaluate(&t, &y, &z, nullptr, nullptr, nullptr);
      } else {
        sum += f.Value(t, 0);
      }
    }
  });
  const long long allocations = vxbench::heap_allocations - before;
  std::printf("%-28s %8.1f ns/evaluation  %6.3f allocations/evaluation  (sum %.6g)\n", name,
              1e9 * s / n, static_cast<double>(allocations) / n, sum);
}

}  // namespace

int main() {
  using VX_EquationParser::ParseText;
  report("100*sin(2*PI*50*t)", *ParseText("f(t) = 100*sin(2*PI*50*t);;", "t"), false);
  report("chain of three functions",
         *ParseText("h(a) = 2*a + 1; g(a) = h(a)*h(a); k(a) = g(a) - a; f(t) = k(t);;", "t"),
         false);
  report("magnet function of x, y, z",
         *ParseText("f(x,y,z) = 1.2*cos(atan2(y, x)) + x*y - z;;", "x", "y", "z"), true);
  return 0;
}
