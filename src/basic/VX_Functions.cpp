/*
 * Evaluates a piecewise-linear table, starting from the remembered segment so that nearby lookups
 * take few steps.
 */
#include "basic/VX_Functions.h"

#include "basic/VX_Check.h"

double linear_interpolation(int n, const double* xs, const double* ys, double x, int& interval,
                            double* slope) {
  VX_CHECK(n >= 1);
  if (n == 1) {
    interval = 1;
    if (slope) *slope = 0.0;
    return ys[0];
  }
  // With n = 5 a remembered 9 starts at 4, which keeps xs[i] inside the table.
  int i = interval < 2 ? 1 : (interval > n - 1 ? n - 1 : interval);
  while (i > 1 && x < xs[i - 1]) --i;
  while (i < n - 1 && x > xs[i]) ++i;
  const double width = xs[i] - xs[i - 1];
  const double s = width != 0.0 ? (ys[i] - ys[i - 1]) / width : 0.0;
  if (slope) *slope = s;
  interval = i;
  return ys[i - 1] + s * (x - xs[i - 1]);
}
