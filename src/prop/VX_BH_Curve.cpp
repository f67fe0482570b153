/*
 * Reads B-H curves from input cards and evaluates H, its slope and the energy density at a given
 * B, by straight segments or by Akima cubics. A curve is allocated, filled point by point and then
 * finished by MakeEnergyTable, on which the energy lookups and the whole Akima form depend.
 * Lookups work on the magnitude of B: GetH finds the interval and returns its index, which
 * GetEnergy reuses, and the vector and reluctivity methods build on these two. The free functions
 * at the end interpolate plain tables, starting from a remembered interval.
 */
#include "prop/VX_BH_Curve.h"

#include <cmath>
#include <cstdio>
#include <memory>

#include "basic/VX_Allocator.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "prop/VX_BH_Curve2D.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_TemperatureCurves.h"

BH_CurveBlock bh_curve_block;

namespace {

// The slope cap of every curve: a segment steeper in H than free space (or not rising)
// gives the free-space slope.
inline double capped_slope(double slope) {
  return (slope > inverse_mu0 || slope <= 0.0) ? inverse_mu0 : slope;
}

}  // namespace

VX_BH_Curve::VX_BH_Curve(int curveId, int points) : n(points) { id = curveId; }

void VX_BH_Curve::AllocateTables(int size) {
  const size_t entries = static_cast<size_t>(size);
  H.Allocate(entries);
  B.Allocate(entries);
  energy.Allocate(entries);
}

void VX_BH_Curve::Allocate() { AllocateTables(n); }

void VX_BH_Curve::MakeEnergyTable() {
  for (int i = 0; i < n; ++i) {
    // Trapezoid sum of H dB. The zero test starts the sum at the first point, where energy[i - 1]
    // does not exist. H 0, 100, 300 at B 0, 1, 2 gives 0, 50, 250.
    energy[i] = B[i] == 0.0 ? 0.0 : energy[i - 1] + (H[i] + H[i - 1]) / 2.0 * (B[i] - B[i - 1]);
  }
}

namespace {

// The interval [xs[k], xs[k+1]) of an increasing table that holds x (xs[0] <= x <
// xs[n-1]), by bisection.
int bracket(const double* xs, int n, double x) {
  int low = 0;
  int high = n - 1;
  while (high - low > 1) {
    const int mid = (high + low) / 2;
    if (x < xs[mid]) {
      high = mid;
    } else {
      low = mid;
    }
  }
  VX_CHECK(xs[low] <= x && x < xs[low + 1]);
  return low;
}

}  // namespace

int VX_BH_Curve::Interval(double b) const {
  // The last point lies in no half-open interval of bracket, so it is given to the last segment.
  if (b == B[n - 1]) return n - 2;
  return bracket(B.get(), n, b);
}

int VX_BH_Curve::GetH(double flux, double& field, double& dHdB) const {
  const double b = std::fabs(flux);
  int k;
  if (b > B[n - 1]) {
    // Index n - 1 has no upper point: it tells GetEnergy that b lies past the table, on the
    // free-space line.
    k = n - 1;
    field = H[n - 1] + (b - B[n - 1]) * inverse_mu0;
    dHdB = inverse_mu0;
  } else {
    k = Interval(b);
    const double slope = (H[k + 1] - H[k]) / (B[k + 1] - B[k]);
    field = H[k] + (b - B[k]) * slope;
    dHdB = capped_slope(slope);
  }
  if (flux < 0.0) field = -field;
  return k;
}

void VX_BH_Curve::GetEnergy(double flux, double& field, double& w) const {
  double slope;
  const int k = GetH(flux, field, slope);
  // Trapezoid from point k to |flux|, exact because H is straight there. With H 0, 100 at B 0, 1,
  // a flux of 0.5 gives 50 * 0.5 / 2 = 12.5.
  w = (std::fabs(field) + H[k]) * (std::fabs(flux) - B[k]) / 2.0 + energy[k];
}

void VX_BH_Curve::GetHVector(const double* b, double* h, double* t) const {
  const double b2 = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  const double magnitude = std::sqrt(b2);
  double field, dHdB;
  GetH(magnitude, field, dHdB);
  if (magnitude == 0.0) {
    h[0] = h[1] = h[2] = 0.0;
    // The limit at zero is isotropic, and indices 0, 4 and 8 are the diagonal; the general formula
    // would divide by zero.
    for (int i = 0; i < 9; ++i) t[i] = (i % 4 == 0) ? dHdB : 0.0;
    return;
  }
  const double nu = field / magnitude;
  // Makes t the derivative of h by b: nu across b, and nu + c b2 = dHdB along b.
  const double c = (dHdB - nu) / b2;
  for (int i = 0; i < 3; ++i) {
    h[i] = nu * b[i];
    for (int j = 0; j < 3; ++j) t[3 * i + j] = (i == j ? nu : 0.0) + c * b[i] * b[j];
  }
}

void VX_BH_Curve::GetHEnergyVector(const double* b, double* h, double& w) const {
  const double magnitude = std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]);
  double field;
  GetEnergy(magnitude, field, w);
  const double scale = magnitude == 0.0 ? 0.0 : field / magnitude;
  for (int i = 0; i < 3; ++i) h[i] = scale * b[i];
}

void VX_BH_Curve::GetBVector(const double* h, double* b, double* t) const {
  const double magnitude = std::sqrt(h[0] * h[0] + h[1] * h[1] + h[2] * h[2]);
  // At or above the last H the last segment is prolonged, whereas GetH goes over to the free-space
  // slope.
  const int k = magnitude >= H[n - 1] ? n - 2 : bracket(H.get(), n, magnitude);
  const double s = (B[k + 1] - B[k]) / (H[k + 1] - H[k]);
  if (magnitude == 0.0) {
    b[0] = b[1] = b[2] = 0.0;
    for (int i = 0; i < 9; ++i) t[i] = (i % 4 == 0) ? 1.0 / s : 0.0;
    return;
  }
  const double flux = B[k] + (magnitude - H[k]) * s;
  for (int i = 0; i < 3; ++i) b[i] = flux * h[i] / magnitude;
  // As in GetHVector, t is the derivative of h by b and not its inverse, hence 1/s for dH/dB and
  // H/B for nu.
  const double nu = magnitude / flux;
  const double c = (1.0 / s - nu) / (flux * flux);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 3; ++j) t[3 * i + j] = (i == j ? nu : 0.0) + c * b[i] * b[j];
  }
}

void VX_BH_Curve::GetReluctivity(double b2, double& nu, double& dnu) const {
  const double b = std::sqrt(b2);
  double field, dHdB;
  GetH(b, field, dHdB);
  if (b > 0.0) {
    nu = field / b;
    // The derivative of nu = H/b is taken by b squared, not by b, which brings in the factor 2 b2.
    dnu = (dHdB - nu) / (2.0 * b2);
  } else {
    nu = dHdB;
    dnu = 0.0;
  }
  if (nu > inverse_mu0) {
    nu = inverse_mu0;
    dnu = 0.0;
  }
  // The capped slope never makes the reluctivity fall faster than a decreasing curve.
  VX_CHECK(b2 <= 1e-8 || dnu >= -nu / (2.0 * b2));
}

// MakeEnergyTable writes up to index n + 1: two auxiliary points, the first of which the
// saturation point later replaces.
void VX_BH_Curve_Akima::Allocate() { AllocateTables(n + 2); }

void VX_BH_Curve_Akima::MakeEnergyTable() {
  VX_BH_Curve::MakeEnergyTable();
  const size_t size = static_cast<size_t>(n) + 2;
  a0.assign(size, 0.0);
  a1.assign(size, 0.0);
  a2.assign(size, 0.0);
  a3.assign(size, 0.0);

  if (ms != 0.0 && ms <= B[n - 1] - mu0 * H[n - 1]) {
    if (check_stream) {
      std::fprintf(check_stream,
                   "*** Warning ***** Ms > B-myu0*H is not satisfied. Job is continued. *****\n");
    }
  }
  // With MS 0 the last point only supplies the saturation polarisation: of 5 points, n becomes 4
  // and B[4], H[4] set ms. The decrement comes first so that n indexes the dropped point.
  if (ms == 0.0) {
    --n;
    ms = B[n] - mu0 * H[n];
  }

  // Two points beyond the last, for the slopes there only: the parabola through the
  // last three points, H = h0 + x (m01 + c (x - d1)) with x = B - B[n-3].
  {
    const double b0 = B[n - 3], h0 = H[n - 3];
    const double h1 = H[n - 2], h2 = H[n - 1];
    const double d1 = B[n - 2] - b0;
    const double d2 = B[n - 1] - b0;
    const double m01 = (h1 - h0) / d1;
    // Second divided difference. For H 0, 1, 4 at B 0, 1, 2, m01 and c are both 1, so H = x
    // squared and the first added point is B 2.1, H 4.41.
    const double c = ((h2 - h0) / d2 - m01) / (d2 - d1);
    const double step = 0.1 * d1;
    B[n] = B[n - 1] + step;
    B[n + 1] = B[n] + step;
    for (int j = n; j <= n + 1; ++j) {
      const double x = B[j] - b0;
      H[j] = h0 + x * (m01 + c * (x - d1));
    }
  }

  // Interval slopes m[j] (j = -2 .. n) stored at m[j + 2], the curve continued as an
  // odd function before the first point.
  std::vector<double> mStore(static_cast<size_t>(n) + 3);
  double* m = mStore.data() + 2;
  for (int j = 0; j <= n; ++j) m[j] = (H[j + 1] - H[j]) / (B[j + 1] - B[j]);
  m[-1] = (H[1] + H[0]) / (B[0] + B[1]);
  m[-2] = m[1];

  std::vector<double> t(static_cast<size_t>(n));
  for (int i = 0; i < n; ++i) {
    // The side whose slopes change less gets more weight: slopes 1, 1, 3, 5 around point i give w1
    // = 2, w2 = 0 and t = 1.
    const double w1 = std::fabs(m[i + 1] - m[i]);
    const double w2 = std::fabs(m[i - 1] - m[i - 2]);
    // When the slopes are steady on both sides both weights vanish and the quotient would be 0/0,
    // so the mean is taken.
    if (std::fabs(w1 + w2) < 7.957747154594768e-5) {
      t[i] = (m[i - 1] + m[i]) / 2.0;
    } else {
      t[i] = (w1 * m[i - 1] + w2 * m[i]) / (w1 + w2);
    }
  }

  for (int i = 0; i + 1 < n; ++i) {
    const double h = B[i + 1] - B[i];
    a0[i] = H[i];
    a1[i] = t[i];
    // The cubic in B - B[i] meets the values and the slopes t at both ends, so H and dH/dB pass
    // continuously from piece to piece.
    a2[i] = (3.0 * m[i] - 2.0 * t[i] - t[i + 1]) / h;
    a3[i] = (t[i] - 2.0 * m[i] + t[i + 1]) / (h * h);
  }

  // End piece from the last point to the saturation line, arriving with slope 1/mu0.
  {
    const int last = n - 1;
    const double tl = t[last];
    const double s = mu0 * tl;
    // Chosen so that the chord to the line H = (B - ms)/mu0 has the mean of the slopes tl and
    // 1/mu0; the piece is then a parabola, with a3 zero up to rounding. With mu0 H = 0, B = 1, ms
    // = 1.1 and s = 0.5, be = (2.2 - 1.5)/0.5 = 1.4, and the chord slope is 0.3/0.4 = 0.75 in
    // units of 1/mu0.
    const double be = (2.0 * (mu0 * H[last] + ms) - (1.0 + s) * B[last]) / (1.0 - s);
    // For s below 1, be exceeds B[last] exactly when ms is above B - mu0 H. The negated comparison
    // also catches NaN.
    if (!(be > B[last]) || !std::isfinite(be)) CannotExtend(tl);
    const double he = (be - ms) / mu0;
    const double h = be - B[last];
    const double slope = (he - H[last]) / h;
    a0[last] = H[last];
    a1[last] = tl;
    a2[last] = (3.0 * slope - 2.0 * tl - inverse_mu0) / h;
    a3[last] = (tl + inverse_mu0 - 2.0 * slope) / (h * h);
    // Once n counts this point, GetH starts the free-space line here. Five points read end as n =
    // 5 with MS 0 and as n = 6 otherwise.
    B[n] = be;
    H[n] = he;
    ++n;
  }

  // Integrates the cubics exactly in place of the trapezoid sums; it follows the growth of n so
  // that the end piece is included.
  energy[0] = 0.0;
  for (int i = 1; i < n; ++i) {
    const double d = B[i] - B[i - 1];
    const int k = i - 1;
    energy[i] = energy[k] + d * (a0[k] + d * (a1[k] / 2.0 + d * (a2[k] / 3.0 + d * a3[k] / 4.0)));
  }
}

void VX_BH_Curve_Akima::CannotExtend(double lastSlope) const {
  const int last = n - 1;
  const double polarisation = B[last] - mu0 * H[last];
  char reason[200];
  if (mu0 * lastSlope >= 1.0) {
    std::snprintf(reason, sizeof reason,
                  "its slope at the last point, dH/dB = %.6g A/m per T, is not below that of "
                  "free space (%.6g)",
                  lastSlope, inverse_mu0);
  } else {
    std::snprintf(reason, sizeof reason,
                  "MS = %.6g T is not above B - mu0 H = %.6g T at its last point", ms,
                  polarisation);
  }
  stop_runf(1, StopLog::errors_and_check,
            "***** B_H_curve No. %d cannot be extended to saturation beyond its last point "
            "(H %.6g A/m, B %.6g T): %s. Job is stopped.\n",
            id, H[last], B[last], reason);
}

int VX_BH_Curve_Akima::GetH(double flux, double& field, double& dHdB) const {
  const double b = std::fabs(flux);
  int k;
  if (b > B[n - 1]) {
    k = n - 1;
    field = H[n - 1] + (b - B[n - 1]) * inverse_mu0;
    dHdB = inverse_mu0;
  } else {
    k = Interval(b);
    const double x = b - B[k];
    field = a0[k] + x * (a1[k] + x * (a2[k] + x * a3[k]));
    // A cubic can fall locally even between rising points; the cap then returns the free-space
    // slope instead of a negative one.
    dHdB = capped_slope(a1[k] + x * (2.0 * a2[k] + x * 3.0 * a3[k]));
  }
  if (flux < 0.0) field = -field;
  return k;
}

void VX_BH_Curve_Akima::GetEnergy(double flux, double& field, double& w) const {
  double slope;
  const int k = GetH(flux, field, slope);
  const double b = std::fabs(flux);
  const double x = b - B[k];
  // Past the last point there is no cubic, and H is straight, so the trapezoid is exact.
  if (k == n - 1) {
    w = (std::fabs(field) + H[k]) * x / 2.0 + energy[k];
  } else {
    w = energy[k] + x * (a0[k] + x * (a1[k] / 2.0 + x * (a2[k] / 3.0 + x * a3[k] / 4.0)));
  }
}

std::string not_found_by(const std::string& asker, const char* cards) {
  if (asker.empty()) return ".";
  return " (the " + asker + "): no " + cards + " card has this ID.";
}

std::string curve_asker(const char* column, const std::string& material) {
  // An empty material gives an empty asker, for which not_found_by adds only a full stop to the
  // message.
  return material.empty() ? material : std::string(column) + " of " + material;
}

VX_BH_Curve* VX_BH_Curves::Find(int curveId, const std::string& asker) const {
  // Of several curves with the same ID the first appended is found; a miss does not return but
  // ends the job.
  for (int i = 0; i < count; ++i) {
    if (elements[i]->id == curveId) return elements[i];
  }
  stop_runf(1, StopLog::errors_and_check, "***** B_H_curve No. %d is not found%s\n", curveId,
            not_found_by(asker, "B-H curve").c_str());
}

std::unique_ptr<VX_BH_Curve> read_bh_curve(VX_TextFile* input) {
  read_card(input, "* BH_CURVE_ID * NO_DATA * METHOD * MS  *\n", "%d %d %d %lf");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %d %d %lf", &iv[0], &iv[1], &iv[2], &dv[0]);
  const int curveId = iv[0];
  const int points = iv[1];
  const int method = iv[2];
  const double ms = dv[0];
  require_fields(input, {{1, curveId >= 1, "1 or more"},
                         {2, points >= 2, "2 or more"},
                         {3, is_zero_or_one(method), "0 (linear) or 1 (Akima)"}});
  // The Akima end slopes take the last three points kept; with MS = 0 the last point
  // read only fixes MS.
  if (method == 1 && points < (ms == 0.0 ? 4 : 3))
    card_error(input, "the Akima method needs at least 3 points (4 with MS 0)");

  std::unique_ptr<VX_BH_Curve> curve;
  if (method == 0) {
    curve = std::make_unique<VX_BH_Curve>(curveId, points);
  } else {
    curve = std::make_unique<VX_BH_Curve_Akima>(curveId, points, ms);
  }
  curve->Allocate();

  const char* pointTitle = "*   H_AT/M     *      B_T    *\n";
  if (check_stream) std::fputs(pointTitle, check_stream);
  // The point lines are continuation lines of this title, which names their fields.
  input->cardTitle = pointTitle;
  double* h = curve->H.get();
  double* b = curve->B.get();
  for (int i = 0; i < points; ++i) {
    read_card(input, nullptr, "%lf %lf");
    std::sscanf(CARD_INPUT.line, "%lf %lf", &dv[0], &dv[1]);
    h[i] = dv[0];
    b[i] = dv[1];
    if (i == 0) {
      // MakeEnergyTable relies on this start: its sum begins at B = 0, and the Akima slopes mirror
      // the curve through the origin.
      if (h[0] != 0.0 || b[0] != 0.0)
        card_error(input, "the first point of a B-H curve must be H 0, B 0");
      continue;
    }
    // B must rise from point to point: the interval search needs an increasing table.
    require_fields(input, {{1, h[i] > 0.0, "more than 0 after the first point"},
                           {2, b[i] > 0.0 && b[i] > b[i - 1],
                            "more than 0 and more than the B of the point before"}});
    // Only a warning: a rise of 0.1 T over 100000 A/m gives about 0.8 and is reported, but the
    // point stays.
    if ((b[i] - b[i - 1]) / (h[i] - h[i - 1]) / mu0 < 1.0 && check_stream) {
      std::fprintf(check_stream, "Warning:Differential relative permeability is less than 1.\n");
    }
  }
  curve->MakeEnergyTable();
  return curve;
}

std::unique_ptr<VX_BH_Curves> read_bh_curves(VX_TextFile* input) {
  read_card(input, "* NO_CURVES * NO_T_DEPEND_CURVES * NO_2D_B_H *\n", "%d %d %d");
  int* iv = CARD_INPUT.ival;
  std::sscanf(CARD_INPUT.line, "%d %d %d", &iv[0], &iv[1], &iv[2]);
  const int curves = iv[0];
  require_fields(input, {{1, curves >= 0, "0 or more"},
                         {2, iv[1] >= 0, "0 or more"},
                         {3, iv[2] >= 0, "0 or more"}});
  bh_curve_block.noTDependCurves = iv[1];
  bh_curve_block.no2dBH = iv[2];

  std::unique_ptr<VX_BH_Curves> list;
  // With no curves the result is null, yet the temperature-dependent and 2D curves are still read
  // below.
  if (curves != 0) {
    list = std::make_unique<VX_BH_Curves>();
    list->SetCapacity(curves);
  }
  for (int i = 0; i < curves; ++i) list->Append(read_bh_curve(input).release());
  read_t_dependent_bh_curves(input, bh_curve_block.noTDependCurves);
  read_bh_curves_2d(input, bh_curve_block.no2dBH);
  return list;
}

// Finds i from 1 to n - 1 with v between x[i - 1] and x[i], walking from the interval of the last
// call, so nearby lookups are short. It needs n of at least 2 and increasing x; values outside get
// the first or last interval. On 0, 1, 2, 3 with cursor 1, v = 2.5 steps to 2, then 3.
unsigned search_interval(unsigned n, const double* x, double v, unsigned& cursor) {
  unsigned i = cursor;
  if (i <= 1) i = 1;
  if (i > n - 1) i = n - 1;
  if (v < x[i]) {
    while (i > 1 && v < x[i - 1]) --i;
  } else {
    while (i < n - 1) {
      ++i;
      if (v <= x[i]) break;
    }
  }
  cursor = i;
  return i;
}

double linear_interpolation(unsigned n, const double* x, const double* y, double v,
                            unsigned& cursor, double* slope) {
  const unsigned i = search_interval(n, x, v, cursor);
  const double s = (y[i] - y[i - 1]) / (x[i] - x[i - 1]);
  if (slope) *slope = s;
  // Outside the table the end segment is prolonged: x 0, 1, 2 with y 0, 10, 30 gives 10 + 20 * 2 =
  // 50 at v = 3.
  return y[i - 1] + s * (v - x[i - 1]);
}
