#pragma once

// The piecewise-linear value at x of the table (xs[k], ys[k]), k = 0 .. n - 1, with
// non-decreasing abscissae. The interval i (1 .. n - 1, the segment from point i - 1 to
// point i) is searched from the remembered one (clamped to 1 .. n - 1) and stored back
// for the next call. Outside the table the first or last segment extrapolates. The
// slope of the segment used goes to *slope when slope is not null; a segment of zero
// width has slope 0. A table of one point is constant.
double linear_interpolation(int n, const double* xs, const double* ys, double x, int& interval,
                            double* slope);
