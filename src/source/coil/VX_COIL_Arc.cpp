#include "source/coil/VX_COIL_Arc.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "io/VX_CardInput.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_CoilFieldElements.h"
#include "source/coil/VX_CoilKernels.h"

int coil_force_evaluations = 0;
int coil_flux_linkage_evaluations = 0;

namespace {

constexpr double pi = 3.14159265358979323846;
constexpr double degree = pi / 180.0;
// The angle constants of the arc's interval rules, as the rules were designed with them.
constexpr double two_pi_rule = 6.2831853071796;
constexpr double half_pi_rule = 1.5707963267949;
constexpr double split_angle = 0.0349065850398;  // 2 degrees
constexpr double tiny = 1e-50;
constexpr double quadrature_tolerance = 1e-6;
// Values of the section integrand: B_rho, B_theta, B_z, A_rho, A_theta at most.
constexpr int max_section_values = 5;

// ln(v + Q) as a value whose logarithm is taken: v + Q, or (Q^2 - v^2)/(Q - v) for v < 0,
// which has no cancellation; rest2 = Q^2 - v^2.
double log_argument(double v, double Q, double rest2) { return v >= 0.0 ? v + Q : rest2 / (Q - v); }

double ratio_log(double numerator, double denominator) {
  return std::fabs(numerator) > tiny && std::fabs(denominator) > tiny
             ? std::log(numerator / denominator)
             : 0.0;
}

// The filament that stands for the section far from it, from b1 to b2 (angles relative
// to the field point), added in units of 1e-7 I / (a w). A uniformly filled section is
// a filament of radius R + w^2 / (12 R) carrying the current I R / (R + w^2 / (12 R)):
// both then have the same integral of J and the same moment of it, r x J, so the far
// field agrees to second order in the section for the arc and its pieces as for the loop
// (whose dipole moment is that of radius sqrt(R^2 + w^2 / 12)).
void add_filament_arc(CoilSectionWork& w, double b1, double b2) {
  ArcTerms t;
  arc_elliptic_terms({w.rho, w.z, w.filamentRadius, w.wantA, w.wantB}, b1, b2, &t);
  const double scale = w.area * w.filamentScale;
  if (w.symmetric) {
    // The interval and its mirror: the even components twice, the odd ones cancel.
    w.Atheta += 2.0 * scale * t.Aphi;
    w.Brho += 2.0 * scale * t.Brho;
    w.Bz += 2.0 * scale * t.Bz;
    return;
  }
  w.Arho += scale * t.Arho;
  w.Atheta += scale * t.Aphi;
  w.Brho += scale * t.Brho;
  w.Btheta += scale * t.Bphi;
  w.Bz += scale * t.Bz;
}

// The section integrand at the relative angle x (see the header): B_rho, B_theta, B_z
// when B is asked (B_theta not for a symmetric interval), then A_rho, A_theta (A_theta
// alone when symmetric).
void section_integrand(double x, double* out, void* user) {
  CoilSectionWork& w = *static_cast<CoilSectionWork*>(user);
  ++w.evaluations;
  const double c = std::cos(x);
  const double s = std::sin(x);
  double oneMinusCos = 1.0 - c;
  if (oneMinusCos == 0.0) oneMinusCos = 0.5 * x * x;
  const double rho = w.rho;
  const double rc = rho * c;
  const double b = rho * s;
  const double b2 = b * b;
  // t = r' - rho cos x, written from R_i - rho for points near the section.
  const double t[2] = {w.R1 - rho + rho * oneMinusCos, w.R2 - rho + rho * oneMinusCos};
  const double u[2] = {w.z1, w.z2};
  double Q[2][2];  // [t][u]
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) Q[i][j] = std::sqrt(t[i] * t[i] + b2 + u[j] * u[j]);
  }
  // Lt[j] = ln(t2 + Q) - ln(t1 + Q) at u_j; Lu[i] = ln(z2 + Q) - ln(z1 + Q) at t_i;
  // dQ[j] = Q(t2, u_j) - Q(t1, u_j); dT[j] = T(t2, u_j) - T(t1, u_j).
  double Lt[2], Lu[2], dQ[2], dT[2];
  for (int j = 0; j < 2; ++j) {
    const double rest = b2 + u[j] * u[j];
    Lt[j] = ratio_log(log_argument(t[1], Q[1][j], rest), log_argument(t[0], Q[0][j], rest));
    dQ[j] = (t[1] - t[0]) * (t[1] + t[0]) / (Q[1][j] + Q[0][j]);
    if (b == 0.0) {
      dT[j] = 0.0;
    } else {
      const double p1 = t[0] * u[j] / (b * Q[0][j]);
      const double p2 = t[1] * u[j] / (b * Q[1][j]);
      dT[j] = std::atan2(p2 - p1, 1.0 + p1 * p2);
    }
  }
  for (int i = 0; i < 2; ++i) {
    const double rest = t[i] * t[i] + b2;
    Lu[i] = ratio_log(log_argument(u[1], Q[i][1], rest), log_argument(u[0], Q[i][0], rest));
  }
  const double sumLt = u[1] * Lt[1] - u[0] * Lt[0];
  const double sumT = dT[1] - dT[0];
  int k = 0;
  if (w.wantB) {
    const double IB = -(dQ[1] - dQ[0]) - rc * (Lt[1] - Lt[0]);
    const double IZ = sumLt - b * sumT - rc * (Lu[1] - Lu[0]);
    out[k++] = c * IB;
    if (!w.symmetric) out[k++] = s * IB;
    out[k++] = IZ;
  }
  if (w.wantA) {
    const double g0 = 0.5 * (t[0] * t[0] + b2) + rc * t[0];
    const double g1 = 0.5 * (t[1] * t[1] + b2) + rc * t[1];
    const double IA =
        0.5 * (u[1] * dQ[1] - u[0] * dQ[0]) + g1 * Lu[1] - g0 * Lu[0] + rc * sumLt - rc * b * sumT;
    if (!w.symmetric) out[k++] = -s * IA;
    out[k++] = c * IA;
  }
}

// The count of section-integrand values the record asks for.
int section_value_count(const CoilSectionWork& w) {
  return (w.wantB ? (w.symmetric ? 2 : 3) : 0) + (w.wantA ? (w.symmetric ? 1 : 2) : 0);
}

// Adds the integrals of the section integrand's values over an interval to the record's
// components (the even ones twice for an interval that stands for its mirror too).
void add_section_values(CoilSectionWork& w, const double* result) {
  const double s = w.symmetric ? 2.0 : 1.0;
  int k = 0;
  if (w.wantB) {
    w.Brho += s * result[k++];
    if (!w.symmetric) w.Btheta += result[k++];
    w.Bz += s * result[k++];
  }
  if (w.wantA) {
    if (!w.symmetric) w.Arho += result[k++];
    w.Atheta += s * result[k++];
  }
}

// The section integrand over [c1, c2] by nested Patterson quadrature, added to the record.
void add_quadrature(CoilSectionWork& w, double c1, double c2) {
  if (c2 <= c1) return;
  double result[max_section_values];
  double work[131 * max_section_values];
  const int n = section_value_count(w);
  nested_patterson_quadrature(n, &section_integrand, c1, c2, quadrature_tolerance, result, work,
                              &w);
  add_section_values(w, result);
}

// The singularity of the section integrand nearest to the real angles: the integrand is
// analytic in the angle x except where the distance D from the field point to a source
// point of the section vanishes, at cos x = 1 + ((rho - r')^2 + u^2) / (2 rho r'), whose
// least value over the section is returned (its x lies at i acosh of it above the field
// point's angle, and whole turns either side of it). 0 when the section reaches the axis.
double singular_cosh(const CoilSectionWork& w) {
  if (w.R1 <= 0.0) return 0.0;
  const double above = std::max(w.z1, -w.z2);
  const double u2 = above > 0.0 ? above * above : 0.0;
  const double r = std::min(std::max(std::sqrt(w.rho2 + u2), w.R1), w.R2);
  return 1.0 + ((w.rho - r) * (w.rho - r) + u2) / (2.0 * w.rho * r);
}

// The section integrand over [c1, c2] by one Gauss rule, added to the record, when the
// integrand is smooth enough there: the n-point rule's error falls as rho^(-2n) with
// rho the sum of the semi-axes of the largest ellipse about the interval (foci at its
// ends, in units of its half length) that keeps clear of every singularity, so n is the
// least count for which that factor is below angle_gauss_accuracy. False, with nothing
// added, when that needs more than angle_gauss_max_points points (the point lies near the
// conductor, or the interval is long beside its distance).
constexpr int angle_gauss_max_points = 24;
constexpr double angle_gauss_accuracy = 1e-16;

bool add_gauss_piece(CoilSectionWork& w, double c1, double c2, double singularCosh) {
  if (w.adaptiveOnly || singularCosh <= 1.0) return false;
  const double m = 0.5 * (c1 + c2);
  const double h = 0.5 * (c2 - c1);
  const double eta = std::acosh(singularCosh);
  double ellipse = std::numeric_limits<double>::infinity();
  for (const double k : {-4.0 * pi, -2.0 * pi, 0.0, 2.0 * pi, 4.0 * pi}) {
    const double x = (k - m) / h, y = eta / h;
    const double a = 0.5 * (std::hypot(x - 1.0, y) + std::hypot(x + 1.0, y));
    ellipse = std::min(ellipse, a + std::sqrt((a - 1.0) * (a + 1.0)));
  }
  const double n = std::ceil(std::log(1.0 / angle_gauss_accuracy) / (2.0 * std::log(ellipse)));
  if (!(n <= angle_gauss_max_points)) return false;
  const int count = std::max(static_cast<int>(n), 2);
  const double *points, *weights;
  VX_CHECK(gauss_rule(count, &points, &weights));
  double sum[max_section_values] = {};
  double value[max_section_values];
  const int values = section_value_count(w);
  for (int i = 0; i < count; ++i) {
    section_integrand(m + h * points[i], value, &w);
    for (int k = 0; k < values; ++k) sum[k] += weights[i] * value[k];
  }
  for (int k = 0; k < values; ++k) sum[k] *= h;
  add_section_values(w, sum);
  return true;
}

// The arc's relative angles [b1, b2] by one Gauss rule where add_gauss_piece takes
// them, keeping the rule of the pieces of add_angle_interval that an interval shorter
// than 1e-4 adds nothing: of an arc across the field point's angle whose part beyond the
// mirror of its shorter side is that short, the part about the point alone. False (the
// pieces then give the field) where the rule does not take the interval, or the arc or
// the side about the point is that short.
bool add_gauss_interval(CoilSectionWork& w, double b1, double b2) {
  if (b2 - b1 < 1e-4) return false;
  if (b1 * b2 < 0.0) {
    const double side = std::min(-b1, b2);
    if (side < 1e-4) return false;
    if (std::fabs(b1 + b2) < 1e-4) {
      b1 = -side;
      b2 = side;
    }
  }
  return add_gauss_piece(w, b1, b2, singular_cosh(w));
}

// The near field of the angle interval [b1, b2]: pieces of at most 90 degrees, each by
// the quadrature, split 2 degrees either side of the field point's angle. No piece is
// taken as a filament, even one beyond the far distance: the near field is then exact up
// to the switch, and its step there is the far forms' own error. Pieces beyond the far
// distance of a point near the conductor arise only for LINE_APPROX of a few section
// sizes or arcs larger than the far distance; their integrand is smooth and cheap.
void add_angle_interval(CoilSectionWork& w, double b1, double b2) {
  if (std::fabs(b2 - b1) < 1e-4) return;
  const double span = b2 - b1;
  int n = static_cast<int>(span / half_pi_rule);
  if (span - n * half_pi_rule > 1e-4) ++n;
  n = std::max(n, 1);
  const double h = span / n;
  for (int i = 0; i < n; ++i) {
    double c1 = b1 + i * h;
    double c2 = i == n - 1 ? b2 : b1 + (i + 1) * h;
    // A piece across the field point's angle one turn away is taken about that angle.
    if ((c1 - two_pi_rule) * (c2 - two_pi_rule) < 0.0) {
      c1 -= two_pi_rule;
      c2 -= two_pi_rule;
    } else if ((c1 + two_pi_rule) * (c2 + two_pi_rule) < 0.0) {
      c1 += two_pi_rule;
      c2 += two_pi_rule;
    }
    if (c1 * c2 > 0.0) {
      if (c1 > 0.0 && c1 < split_angle && c2 > split_angle) {
        add_quadrature(w, c1, split_angle);
        add_quadrature(w, split_angle, c2);
      } else if (c2 < 0.0 && c2 > -split_angle && c1 < -split_angle) {
        add_quadrature(w, c1, -split_angle);
        add_quadrature(w, -split_angle, c2);
      } else {
        add_quadrature(w, c1, c2);
      }
      continue;
    }
    if (c1 < -split_angle) {
      add_quadrature(w, c1, -split_angle);
      add_quadrature(w, -split_angle, 0.0);
    } else {
      add_quadrature(w, c1, 0.0);
    }
    if (c2 > split_angle) {
      add_quadrature(w, 0.0, split_angle);
      add_quadrature(w, split_angle, c2);
    } else {
      add_quadrature(w, 0.0, c2);
    }
  }
}

// The arc's relative angles [b1, b2] in the pieces of add_angle_interval: an arc across
// the field point's angle as the part about the point (standing for itself and its
// mirror) and the rest.
void add_angle_pieces(CoilSectionWork& w, double b1, double b2) {
  if (b1 * b2 >= 0.0) {
    add_angle_interval(w, b1, b2);
  } else if (b1 < -b2) {
    add_angle_interval(w, b1, -b2);
    w.symmetric = true;
    add_angle_interval(w, 0.0, b2);
  } else {
    w.symmetric = true;
    add_angle_interval(w, b1, 0.0);
    w.symmetric = false;
    add_angle_interval(w, -b1, b2);
  }
}

// Whether the interval [b1, b2] of relative angles covers the field point's own angle.
bool covers_point_angle(double b1, double b2) {
  for (const double k : {0.0, two_pi_rule, -two_pi_rule}) {
    if (b1 <= k && k <= b2) return true;
  }
  return false;
}

VX_3dVector turn_back(const VX_3dVector& v, double ca, double sa, double cb, double sb) {
  const double y1 = v.y * cb - v.z * sb;
  const double z1 = v.y * sb + v.z * cb;
  return {v.x * ca - y1 * sa, v.x * sa + y1 * ca, z1};
}

VX_3dVector axes_to_global(const VX_Coordinate& c, const VX_3dVector& v) {
  return v.x * c.ex + v.y * c.ey + v.z * c.ez;
}

}  // namespace

VX_COIL_Arc::VX_COIL_Arc(double current, const VX_3dPoint& centre, double radius,
                         double radialWidth, double axialWidth, double phi1, double phi2)
    : current(current),
      centre(centre),
      radius(radius),
      axialWidth(axialWidth),
      radialWidth(radialWidth),
      phi1(phi1),
      phi2(phi2) {}

double VX_COIL_Arc::Resistance() const {
  const double divisor = axialWidth * radialWidth * conductivity;
  return divisor == 0.0 ? 0.0 : (phi2 - phi1) * radius * current * current / divisor;
}

void VX_COIL_Arc::Read(VX_TextFile* input) {
  echo_coil_card(input, "*ARC    *  current(A)  *\n", "%s %lf");
  std::sscanf(CARD_INPUT.line, "%*s %lf", &current);
  const char* format = "%lf %lf %lf %lf %lf %lf";
  read_card(input, "*          X(m)  *  Y(m)  *   Z(m)  * RADIUS(m)* AXIAL_W(m)*RADIAL_W(m)*\n",
            format);
  std::sscanf(CARD_INPUT.line, format, &centre.x, &centre.y, &centre.z, &radius, &axialWidth,
              &radialWidth);
  require_fields(input, {{4, radius > 0.0, "more than 0"},
                         {5, axialWidth > 0.0, "more than 0"},
                         {6, radialWidth > 0.0, "more than 0"}});
  check_coil_extents(input, {{"X(m)", centre.x},
                             {"Y(m)", centre.y},
                             {"Z(m)", centre.z},
                             {"RADIUS(m)", radius},
                             {"AXIAL_W(m)", axialWidth},
                             {"RADIAL_W(m)", radialWidth}});
  const char* angles = "%lf %lf %lf %lf";
  read_card(input, "*          ALPHA(deg)* BETA(deg) * PHI1(deg)   * PHI2(deg) *\n", angles);
  std::sscanf(CARD_INPUT.line, angles, &alpha, &beta, &phi1, &phi2);
  check_coil_angles(input, alpha, beta, phi1, phi2);
  require_fields(input, {{4, phi1 < phi2, "more than PHI1(deg)"}});
  alpha *= degree;
  beta *= degree;
  phi1 *= degree;
  phi2 *= degree;
}

void VX_COIL_Arc::PrepareWork(double rho, double z, bool wantA, bool wantB,
                              CoilSectionWork* w) const {
  const double R = radius;
  w->R1 = R - 0.5 * radialWidth;
  w->R2 = R + 0.5 * radialWidth;
  w->z1 = z - 0.5 * axialWidth;
  w->z2 = z + 0.5 * axialWidth;
  w->rho = rho;
  w->rho2 = rho * rho;
  w->z = z;
  w->R = R;
  w->centreDist2 = (R - rho) * (R - rho) + z * z;
  w->area = axialWidth * radialWidth;
  w->filamentRadius = R + radialWidth * radialWidth / (12.0 * R);
  w->filamentScale = R / w->filamentRadius;
  const double far = Settings().lineApproxLimit * 0.5 * std::max(axialWidth, radialWidth);
  w->far2 = far * far;
  w->wantA = wantA;
  w->wantB = wantB;
  w->symmetric = false;
  w->evaluations = 0;
  w->Arho = w->Atheta = w->Brho = w->Btheta = w->Bz = 0.0;
}

void VX_COIL_Arc::FieldsBySection(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B,
                                  CoilSectionWork* work) const {
  CoilSectionWork& w = *work;
  const bool turned = alpha != 0.0 || beta != 0.0;
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const double cb = std::cos(beta), sb = std::sin(beta);
  VX_3dVector q = p - centre;
  if (turned) {
    const double x = q.x * ca + q.y * sa;
    const double y = -q.x * sa + q.y * ca;
    q = {x, y * cb + q.z * sb, -y * sb + q.z * cb};
  }
  const double rho2 = q.x * q.x + q.y * q.y;
  double rho = 0.0, theta = 0.0, cosTheta = 1.0, sinTheta = 0.0;
  // Only a point on the axis to rounding takes the axis' closed forms: they drop the
  // terms of first order in rho / (R^2 + z^2)^(1/2), and the section integral holds at
  // any rho > 0.
  if (rho2 > 1e-32 * (radius * radius + q.z * q.z)) {
    rho = std::sqrt(rho2);
    theta = std::atan2(q.y, q.x);
    cosTheta = q.x / rho;
    sinTheta = q.y / rho;
  }
  PrepareWork(rho, q.z, A != nullptr, B != nullptr, &w);
  double b1 = phi1 - theta;
  double b2 = phi2 - theta;
  if (b2 < -pi) {
    b1 += two_pi_rule;
    b2 += two_pi_rule;
  } else if (b1 > pi) {
    b1 -= two_pi_rule;
    b2 -= two_pi_rule;
  }
  double dmin = w.centreDist2;
  if (!covers_point_angle(b1, b2)) {
    dmin += 2.0 * rho * radius * (1.0 - std::max(std::cos(b1), std::cos(b2)));
  }
  if (w.far2 <= dmin) {
    add_filament_arc(w, b1, b2);
  } else if (rho > 0.0) {
    if (!add_gauss_interval(w, b1, b2)) add_angle_pieces(w, b1, b2);
  } else {
    const double R1 = w.R1, R2 = w.R2, z1 = w.z1, z2 = w.z2;
    const double S1 = std::sqrt(R1 * R1 + z1 * z1), S2 = std::sqrt(R2 * R2 + z1 * z1);
    const double T1 = std::sqrt(R1 * R1 + z2 * z2), T2 = std::sqrt(R2 * R2 + z2 * z2);
    if (A) {
      const double Q =
          0.5 * (z2 * (T2 - T1) - z1 * (S2 - S1) - R2 * R2 * std::log((z1 + S2) / (z2 + T2)) +
                 R1 * R1 * std::log((z1 + S1) / (z2 + T1)));
      w.Arho = (std::cos(b2) - std::cos(b1)) * Q;
      w.Atheta = (std::sin(b2) - std::sin(b1)) * Q;
    }
    if (B) {
      const double P = (S2 - S1) - (T2 - T1);
      w.Brho = (std::sin(b2) - std::sin(b1)) * P;
      w.Btheta = (std::cos(b1) - std::cos(b2)) * P;
      w.Bz =
          (b2 - b1) * (z2 * std::log((R2 + T2) / (R1 + T1)) - z1 * std::log((R2 + S2) / (R1 + S1)));
    }
  }
  const double f = 1e-7 * current / w.area;
  const auto to_local = [&](double cRho, double cTheta, double cZ) {
    VX_3dVector v{f * (cosTheta * cRho - sinTheta * cTheta),
                  f * (sinTheta * cRho + cosTheta * cTheta), f * cZ};
    return turned ? turn_back(v, ca, sa, cb, sb) : v;
  };
  if (A) *A = to_local(w.Arho, w.Atheta, 0.0);
  if (B) *B = to_local(w.Brho, w.Btheta, w.Bz);
}

namespace {

// The outer radius of a section and of the filament that stands for it far away: the
// filament radius R + w^2 / (12 R) lies beyond R + w / 2 for w above 6 R.
double outer_radius(double radius, double radialWidth) {
  return std::max({radius + 0.5 * radialWidth, 0.5 * radialWidth - radius,
                   radius + radialWidth * radialWidth / (12.0 * radius)});
}

}  // namespace

bool VX_COIL_Arc::AddConductorBoxes(std::vector<CoilBox>* boxes) const {
  const double inner = radius - 0.5 * radialWidth;
  const double outer = outer_radius(radius, radialWidth);
  CoilBox plane;
  if (inner <= 0.0) {
    // The section reaches across the axis: the whole disc.
    plane = box_around({{-outer, -outer, 0.0}, {outer, outer, 0.0}});
  } else {
    const double c1 = std::cos(phi1), s1 = std::sin(phi1);
    const double c2 = std::cos(phi2), s2 = std::sin(phi2);
    plane = box_around({{inner * c1, inner * s1, 0.0},
                        {outer * c1, outer * s1, 0.0},
                        {inner * c2, inner * s2, 0.0},
                        {outer * c2, outer * s2, 0.0}});
    // The axis directions the arc passes on its way.
    for (int k = static_cast<int>(std::ceil(phi1 / (0.5 * pi)));
         k <= static_cast<int>(std::floor(phi2 / (0.5 * pi))); ++k) {
      const double a = 0.5 * pi * k;
      const VX_3dPoint p{outer * std::cos(a), outer * std::sin(a), 0.0};
      plane = box_around({plane.low, plane.high, p});
    }
  }
  plane.low.z = -0.5 * axialWidth;
  plane.high.z = 0.5 * axialWidth;
  const double ca = std::cos(alpha), sa = std::sin(alpha);
  const double cb = std::cos(beta), sb = std::sin(beta);
  boxes->push_back(map_box(
      plane, [&](const VX_3dPoint& p) { return centre + turn_back(p, ca, sa, cb, sb); }));
  return true;
}

VX_3dVector VX_COIL_Arc::VectorPotentialAt(const VX_3dPoint& p) const {
  CoilSectionWork w;
  VX_3dVector A;
  FieldsBySection(p, &A, nullptr, &w);
  return A;
}

VX_3dVector VX_COIL_Arc::FluxDensityAt(const VX_3dPoint& p) const {
  CoilSectionWork w;
  VX_3dVector B;
  FieldsBySection(p, nullptr, &B, &w);
  return B;
}

void VX_COIL_Arc::FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  CoilSectionWork w;
  FieldsBySection(p, A, B, &w);
}

int VX_COIL_Arc::NumApproxSegments() const {
  return coil_display_pieces(phi2 - phi1, 10.0 * degree);
}

void VX_COIL_Arc::VisualMesh(CoilVisualMesh* mesh) const {
  const int n = NumDivisions() > 0 ? NumDivisions() : NumApproxSegments();
  mesh->kind = 0;
  mesh->points.clear();
  mesh->cells.clear();
  const double r1 = radius - 0.5 * radialWidth;
  const double r2 = radius + 0.5 * radialWidth;
  const double h = 0.5 * axialWidth;
  for (int i = 0; i <= n; ++i) {
    const double phi = phi1 + i * (phi2 - phi1) / n;
    const double c = std::cos(phi), s = std::sin(phi);
    for (const VX_3dPoint& local :
         {VX_3dPoint{r1 * c, r1 * s, -h}, VX_3dPoint{r1 * c, r1 * s, h},
          VX_3dPoint{r2 * c, r2 * s, h}, VX_3dPoint{r2 * c, r2 * s, -h}}) {
      mesh->points.push_back(centre + rotate_two_angles(alpha, beta, local));
    }
    if (i < n) {
      const int b = 4 * i;
      mesh->cells.push_back({b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7});
    }
  }
}

void VX_COIL_Arc::VisualMeshSize(int* nodes, int* cells) const {
  const int n = NumDivisions() > 0 ? NumDivisions() : NumApproxSegments();
  *nodes += 4 * n + 4;
  *cells += n;
}

// The integrand of a division: the box point (u, v, tau) of [-0.5, 0.5]^2 x [0, 1] is
// the conductor point at radius R + u w, height v a and angle phi0 + tau dphi.
class VX_COIL_Arc::Integrand : public VX_Integrand {
 public:
  Integrand(const VX_COIL_Arc& arc, int count)
      : VX_Integrand(count),
        arc(arc),
        dphi((arc.phi2 - arc.phi1) / arc.NumDivisions()),
        ca(std::cos(arc.alpha)),
        sa(std::sin(arc.alpha)),
        cb(std::cos(arc.beta)),
        sb(std::sin(arc.beta)) {}

  const VX_COIL_Arc& arc;
  double phi0 = 0.0;
  const double dphi;

 protected:
  // The global point and the global tangent r (-sin phi, cos phi, 0) of the box point.
  void Place(const double* box, VX_3dPoint* point, VX_3dVector* tangent) const {
    const double r = arc.radius + box[0] * arc.radialWidth;
    const double h = box[1] * arc.axialWidth;
    const double phi = phi0 + box[2] * dphi;
    const double c = std::cos(phi), s = std::sin(phi);
    const VX_3dPoint local = arc.centre + turn_back({r * c, r * s, h}, ca, sa, cb, sb);
    arc.coordinate->LocalToGlobalPoint(point, &local);
    *tangent = axes_to_global(*arc.coordinate, turn_back({-r * s, r * c, 0.0}, ca, sa, cb, sb));
  }

 private:
  const double ca, sa, cb, sb;
};

class VX_COIL_Arc::JcrossB : public VX_COIL_Arc::Integrand {
 public:
  JcrossB(const VX_COIL_Arc& arc, const VX_CoilForceField& field)
      : Integrand(arc, 3), field(field) {}
  const double* Value(const double* box) override {
    VX_3dPoint point;
    VX_3dVector tangent;
    Place(box, &point, &tangent);
    const VX_3dVector B = field.FluxDensityAt(point);
    ++coil_force_evaluations;
    VX_3dVector force;
    vector_cross(&tangent, &B, &force);
    values[0] = force.x;
    values[1] = force.y;
    values[2] = force.z;
    return values.data();
  }

 private:
  const VX_CoilForceField& field;
};

class VX_COIL_Arc::JdotA : public VX_COIL_Arc::Integrand {
 public:
  JdotA(const VX_COIL_Arc& arc, const VX_COIL* other) : Integrand(arc, 1), other(other) {}
  const double* Value(const double* box) override {
    VX_3dPoint point;
    VX_3dVector tangent;
    Place(box, &point, &tangent);
    const VX_3dVector A = other->VectorPotentialAt(point);
    values[0] = vector_dot(&tangent, &A);
    return values.data();
  }

 private:
  const VX_COIL* other;
};

void VX_COIL_Arc::IntegrateDivisions(Integrand* integrand, int level, double tolerance,
                                     const SectionPieces& pieces, double* out) const {
  const CoilIntegration& r = *integration;
  const int n = integrand->count;
  const std::unique_ptr<VX_Integrator> integrator =
      make_division_integrator(integrand, r.INT_X, r.INT_Y, r.INT_Z, level, tolerance);
  const double du = 1.0 / pieces.radial;
  const double dv = 1.0 / pieces.axial;
  for (int k = 0; k < r.NDIV; ++k) {
    integrand->phi0 = phi1 + k * integrand->dphi;
    for (int i = 0; i < n; ++i) out[n * k + i] = 0.0;
    for (int iu = 0; iu < pieces.radial; ++iu) {
      for (int iv = 0; iv < pieces.axial; ++iv) {
        const double limits[6] = {-0.5 + iu * du,
                                  iu + 1 == pieces.radial ? 0.5 : -0.5 + (iu + 1) * du,
                                  -0.5 + iv * dv,
                                  iv + 1 == pieces.axial ? 0.5 : -0.5 + (iv + 1) * dv,
                                  0.0,
                                  1.0};
        const double* v = integrator->Integrate(limits);
        VX_CHECK_MSG(v, "v");
        for (int i = 0; i < n; ++i) out[n * k + i] += v[i];
      }
    }
  }
}

VX_COIL_Arc::SectionPieces VX_COIL_Arc::FluxLinkagePieces() const {
  // A division spans the arc length R dphi along the current; the section is cut into
  // pieces no longer than that, so a long winding is integrated piece by piece as finely
  // as its length is by the divisions, and the integral converges as NDIV grows.
  const double step = radius * (phi2 - phi1) / NumDivisions();
  const auto count = [step](double extent) {
    const double q = extent / step;
    return q > 1.0 ? static_cast<int>(std::ceil(q * (1.0 - 1e-12))) : 1;
  };
  return {count(radialWidth), count(axialWidth)};
}

double* VX_COIL_Arc::ForceIntegral(double amplitude, const VX_CoilForceField& field,
                                   double* out) const {
  const int n = NumDivisions();
  if (n == 0) return out;
  JcrossB integrand(*this, field);
  IntegrateDivisions(&integrand, 7, 1e-6, SectionPieces{1, 1}, out);
  const double scale = amplitude * current * integrand.dphi;
  for (int i = 0; i < 3 * n; ++i) out[i] *= scale;
  return out + 3 * n;
}

double VX_COIL_Arc::JdotAIntegral(const VX_COIL* other) const {
  const int n = NumDivisions();
  if (n == 0) return 0.0;
  JdotA integrand(*this, other);
  std::unique_ptr<double[]> values(new double[static_cast<size_t>(n)]);
  IntegrateDivisions(&integrand, 6, 1e-4, FluxLinkagePieces(), values.get());
  double sum = 0.0;
  for (int k = 0; k < n; ++k) sum += values[static_cast<size_t>(k)];
  return integrand.dphi * current * sum;
}

VX_COIL_Loop::VX_COIL_Loop() {
  phi1 = -pi;
  phi2 = pi;
}

void VX_COIL_Loop::Read(VX_TextFile* input) {
  const char* format = "%s %lf %lf %lf %lf %lf";
  echo_coil_card(input,
                 "*LOOP  * VARIABLE::CURRENT(A) * RADIUS(m)* CENTER_Z(m)* RADIAL_W(m)*  AXIAL_W(m) "
                 "*\n",
                 format);
  std::sscanf(CARD_INPUT.line, "%*s %lf %lf %lf %lf %lf", &current, &radius, &centre.z,
              &radialWidth, &axialWidth);
  require_fields(input, {{3, radius > 0.0, "more than 0"},
                         {5, radialWidth >= 0.0, "0 or more"},
                         {6, axialWidth >= 0.0, "0 or more"}});
  check_coil_extents(input, {{"RADIUS(m)", radius},
                             {"CENTER_Z(m)", centre.z},
                             {"RADIAL_W(m)", radialWidth},
                             {"AXIAL_W(m)", axialWidth}});
}

double VX_COIL_Loop::Length() const { return 2.0 * pi * radius; }

void VX_COIL_Loop::LoopField(double rho, double dz, double* rhoAphi, double* Brho, double* Bz,
                             CoilSectionWork* work) const {
  const double R = radius;
  const double I = current;
  if (radialWidth == 0.0 || axialWidth == 0.0) {
    const double z = centre.z + dz;
    if (rhoAphi) *rhoAphi = loop_vector_potential_kernel(rho, z, R, centre.z, I);
    if (Brho || Bz) {
      double br, bz;
      loop_flux_density_kernel(rho, z, R, centre.z, I, &br, &bz);
      if (Brho) *Brho = br;
      if (Bz) *Bz = bz;
    }
    return;
  }
  // On the axis to rounding (see FieldsBySection), else the distance from it.
  const double t = rho * rho > 1e-32 * (R * R + dz * dz) ? rho : 0.0;
  CoilSectionWork& w = *work;
  PrepareWork(t, dz, rhoAphi != nullptr, Brho != nullptr || Bz != nullptr, &w);
  const double Dc = w.centreDist2;
  if (Dc >= w.far2) {
    filament_loop_fields(t, dz, w.filamentRadius, I * w.filamentScale, rhoAphi, Brho, Bz);
    return;
  }
  const double V = 1e-7 * I / w.area;
  if (t == 0.0) {
    if (rhoAphi) *rhoAphi = 0.0;
    if (Brho) *Brho = 0.0;
    if (Bz) {
      const double R1 = w.R1, R2 = w.R2, z1 = w.z1, z2 = w.z2;
      *Bz =
          2.0 * pi * V *
          (z2 *
               std::log((R2 + std::sqrt(R2 * R2 + z2 * z2)) / (R1 + std::sqrt(R1 * R1 + z2 * z2))) -
           z1 *
               std::log((R2 + std::sqrt(R2 * R2 + z1 * z1)) / (R1 + std::sqrt(R1 * R1 + z1 * z1))));
    }
    return;
  }
  if (rhoAphi && NearAxis(t, dz)) {
    // A_phi grows as rho off the axis, while the angle integral of the section's
    // potential, cos x times a value of order 1, cancels to it and loses the digits of
    // rho / R. From the flux through the disc of radius rho instead:
    // rho A_phi = integral of B_z r dr over 0 .. rho, where B_z is even in r, so three
    // Gauss points are exact up to terms of (rho / distance)^6.
    static const double x[3] = {-0.774596669241483377, 0.0, 0.774596669241483377};
    static const double g[3] = {5.0 / 9.0, 8.0 / 9.0, 5.0 / 9.0};
    double flux = 0.0;
    for (int i = 0; i < 3; ++i) {
      const double r = 0.5 * t * (1.0 + x[i]);
      double bz;
      LoopField(r, dz, nullptr, nullptr, &bz, &w);
      flux += g[i] * r * bz;
    }
    *rhoAphi = 0.5 * t * flux;
    if (Brho || Bz) LoopField(t, dz, nullptr, Brho, Bz, &w);
    return;
  }
  w.symmetric = true;
  if (!add_gauss_piece(w, 0.0, pi, singular_cosh(w))) {
    add_quadrature(w, split_angle, half_pi_rule);
    add_quadrature(w, 0.0, split_angle);
    add_quadrature(w, half_pi_rule, pi);
  }
  if (Bz) *Bz = V * w.Bz;
  if (Brho) *Brho = V * w.Brho;
  if (rhoAphi) *rhoAphi = V * t * w.Atheta;
}

bool VX_COIL_Loop::AddConductorBoxes(std::vector<CoilBox>* boxes) const {
  const double outer = outer_radius(radius, radialWidth);
  const double h = 0.5 * axialWidth;
  boxes->push_back(
      box_around({{-outer, -outer, centre.z - h}, {outer, outer, centre.z + h}}));
  return true;
}

bool VX_COIL_Loop::NearAxis(double rho, double dz) const {
  const double R1 = radius - 0.5 * radialWidth;
  const double above = std::fabs(dz) - 0.5 * axialWidth;
  const double d2 = R1 * R1 + (above > 0.0 ? above * above : 0.0);
  return R1 > 0.0 && rho * rho < 1e-6 * d2;
}

void VX_COIL_Loop::Fields(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  const double rho = std::sqrt(p.x * p.x + p.y * p.y);
  const double dz = p.z - centre.z;
  if (rho == 0.0) {
    if (A) *A = {0.0, 0.0, 0.0};
    if (B) {
      double Bz;
      CoilSectionWork w;
      LoopField(rho, dz, nullptr, nullptr, &Bz, &w);
      *B = {0.0, 0.0, Bz};
    }
    return;
  }
  double rhoAphi = 0.0, Brho = 0.0, Bz = 0.0;
  CoilSectionWork w;
  LoopField(rho, dz, A ? &rhoAphi : nullptr, B ? &Brho : nullptr, B ? &Bz : nullptr, &w);
  if (A) {
    const double f = rhoAphi / (rho * rho);
    *A = {-f * p.y, f * p.x, 0.0};
  }
  if (B) *B = {Brho * p.x / rho, Brho * p.y / rho, Bz};
}
