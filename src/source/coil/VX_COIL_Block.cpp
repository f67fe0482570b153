#include "source/coil/VX_COIL_Block.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Arc.h"

namespace {

constexpr double tiny = 1e-50;

double guarded_log(double x) { return std::fabs(x) <= tiny ? 0.0 : std::log(x); }
double guarded_atan(double numerator, double divisor) {
  return std::fabs(divisor) <= tiny ? 0.0 : std::atan(numerator / divisor);
}
// guarded_log(a) - guarded_log(b) in one logarithm.
double log_difference(double a, double b) {
  return std::fabs(a) > tiny && std::fabs(b) > tiny ? std::log(a / b)
                                                    : guarded_log(a) - guarded_log(b);
}
// guarded_atan(n1, d1) - guarded_atan(n0, d0) in one atan2: the difference of two
// arctangents lies within (-pi, pi), where atan2 of (p1 - p0, 1 + p1 p0) gives it, both
// multiplied here by d1 d0 (and by its sign, to keep the quadrant).
double atan_difference(double n1, double d1, double n0, double d0) {
  if (std::fabs(d1) <= tiny || std::fabs(d0) <= tiny) {
    return guarded_atan(n1, d1) - guarded_atan(n0, d0);
  }
  const double sign = d1 * d0 > 0.0 ? 1.0 : -1.0;
  return std::atan2(sign * (n1 * d0 - n0 * d1), sign * (d1 * d0 + n1 * n0));
}

VX_3dVector cross(const VX_3dVector& a, const VX_3dVector& b) {
  VX_3dVector c;
  vector_cross(&a, &b, &c);
  return c;
}

}  // namespace

VX_COIL_Block::VX_COIL_Block(double current, const VX_3dPoint& start, const VX_3dPoint& end,
                             double W, double H)
    : current(current), start(start), end(end) {
  VX_CHECK_MSG(start.z == end.z, "start.z==end.z");
  VX_3dVector u = end - start;
  vector_normalize(&u);
  w1 = {-0.5 * W * u.y, 0.5 * W * u.x, 0.0};
  w2 = {0.0, 0.0, 0.5 * H};
}

VX_COIL_Block::VX_COIL_Block(double current, const VX_3dPoint& start, const VX_3dPoint& end,
                             const VX_3dVector& w1, const VX_3dVector& w2)
    : current(current), start(start), end(end), w1(w1), w2(w2) {}

double VX_COIL_Block::Length() const { return point_distance(&start, &end); }

double VX_COIL_Block::Resistance() const {
  // The section across the axis is the parallelogram spanned by the parts of 2 W1 and
  // 2 W2 across it: 4 |(W1 x W2) . t| with t the axis direction, 4 |W1 x W2| when both
  // lie across the axis. Its area is the bar's volume over its length.
  const VX_3dVector axis = end - start;
  const double length = vector_length(&axis);
  const VX_3dVector normal = cross(w1, w2);
  const double divisor = 4.0 * std::fabs(vector_dot(&normal, &axis)) / length * conductivity;
  return divisor == 0.0 ? 0.0 : length * current * current / divisor;
}

void VX_COIL_Block::Read(VX_TextFile* input) {
  echo_coil_card(input, "*GCE    * VARIABLE::CURRENT(A)*\n", "%s %lf");
  std::sscanf(CARD_INPUT.line, "%*s %lf", &current);
  const char* format = "%lf %lf %lf %lf %lf %lf";
  read_card(input, "*            XS(m)  *   YS(m)  *  ZS(m)  *  XE(m)  *  YE(m)  *  ZE(m)  * \n",
            format);
  std::sscanf(CARD_INPUT.line, format, &start.x, &start.y, &start.z, &end.x, &end.y, &end.z);
  if (start.x == end.x && start.y == end.y && start.z == end.z) {
    card_error(input,
               card_fields_text(input, 4, 6) + ": allowed an end point other than the start point");
  }
  check_coil_extents(input, {{"XS(m)", start.x},
                             {"YS(m)", start.y},
                             {"ZS(m)", start.z},
                             {"XE(m)", end.x},
                             {"YE(m)", end.y},
                             {"ZE(m)", end.z}});
  read_card(input, "*            W1X(m) *   W1Y(m) *  W1Z(m) *  W2X(m) *  W2Y(m) *  W2Z(m) *\n",
            format);
  std::sscanf(CARD_INPUT.line, format, &w1.x, &w1.y, &w1.z, &w2.x, &w2.y, &w2.z);
  for (int first : {1, 4}) {
    const VX_3dVector& w = first == 1 ? w1 : w2;
    if (vector_dot(&w, &w) == 0.0) {
      card_error(input, card_fields_text(input, first, first + 2) +
                            ": allowed a width vector that is not zero");
    }
  }
  check_coil_extents(input, {{"W1X(m)", w1.x},
                             {"W1Y(m)", w1.y},
                             {"W1Z(m)", w1.z},
                             {"W2X(m)", w2.x},
                             {"W2Y(m)", w2.y},
                             {"W2Z(m)", w2.z}});
  // W1 along the axis leaves no width across it: no frame, no field.
  VX_3dVector t = end - start;
  vector_normalize(&t);
  const VX_3dVector across = w1 - vector_dot(&w1, &t) * t;
  if (vector_length(&across) <= 1e-12 * vector_length(&w1)) {
    card_error(input, card_fields_text(input, 1, 3) +
                          ": allowed a width vector W1 that does not lie along the conductor's "
                          "axis from (XS, YS, ZS) to (XE, YE, ZE)");
  }
  // W2 in the plane of W1 and the axis spans no section: the current density would be
  // infinite.
  const VX_3dVector normal = cross(w1, w2);
  if (std::fabs(vector_dot(&normal, &t)) <= 1e-12 * vector_length(&w1) * vector_length(&w2)) {
    card_error(input, card_fields_text(input, 4, 6) +
                          ": allowed a width vector W2 that does not lie in the plane of W1 and "
                          "the conductor's axis, so that the two span a section across the axis");
  }
}

void VX_COIL_Block::Setup() {
  length = Length();
  e3 = (1.0 / length) * (end - start);
  const VX_3dVector p = w1 - vector_dot(&w1, &e3) * e3;
  h1 = vector_length(&p);
  e1 = (1.0 / h1) * p;
  e2 = cross(e3, e1);
  h2 = std::fabs(vector_dot(&w2, &e2));
  for (VX_3dVector* e : {&e1, &e2, &e3}) {
    for (double* c : {&e->x, &e->y, &e->z}) {
      if (std::fabs(*c) < 1e-7) *c = 0.0;
    }
  }
  area = 4.0 * h1 * h2;
  centre = 0.5 * (start + end);
  farDistance = std::max(h1, h2) * Settings().lineApproxLimit;
}

bool VX_COIL_Block::AddConductorBoxes(std::vector<CoilBox>* boxes) const {
  const VX_3dVector a = h1 * e1, b = h2 * e2, c = (0.5 * length) * e3;
  boxes->push_back(box_around({centre - a - b - c, centre + a - b - c, centre - a + b - c,
                               centre + a + b - c, centre - a - b + c, centre + a - b + c,
                               centre - a + b + c, centre + a + b + c}));
  return true;
}

void VX_COIL_Block::Fields(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  const VX_3dVector r = p - centre;
  const double u = vector_dot(&e1, &r);
  const double v = vector_dot(&e2, &r);
  const double w = vector_dot(&e3, &r);
  const double z1 = w - 0.5 * length;
  const double z2 = w + 0.5 * length;
  const double rho2 = u * u + v * v;
  const double d1 = std::sqrt(rho2 + z1 * z1);
  const double d2 = std::sqrt(rho2 + z2 * z2);
  const double distance = z2 > 0.0 ? (z1 < 0.0 ? std::sqrt(rho2) : d1) : d2;
  if (distance >= farDistance) {
    if (A) {
      const double q = 1.0 - (z1 * z2 + rho2) / (d1 * d2) >= 1e-5 ? std::fabs((d2 - z2) / (d1 - z1))
                                                                  : std::min(d1 / d2, d2 / d1);
      *A = (-1e-7 * current * std::log(q)) * e3;
    }
    if (B) {
      const double k =
          -1e-7 * current * length * (d1 + d2) / (d1 * d2 * (z1 * z2 + rho2 + d1 * d2));
      *B = k * (v * e1 - u * e2);
    }
    return;
  }
  const double xs[2] = {-h1 - u, h1 - u};
  const double ys[2] = {-h2 - v, h2 - v};
  const double zs[2] = {-0.5 * length - w, 0.5 * length - w};
  // The corner (i, j, k) counts + with 0 or 2 lower coordinates, - with 1 or 3: the
  // signs of the definite integral.
  double R[2][2][2];
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      for (int k = 0; k < 2; ++k) {
        R[i][j][k] = std::sqrt(xs[i] * xs[i] + ys[j] * ys[j] + zs[k] * zs[k]);
      }
    }
  }
  const double f = 1e-7 * current / area;
  if (A) {
    double V = 0.0;
    for (int i = 0; i < 2; ++i) {
      for (int j = 0; j < 2; ++j) {
        for (int k = 0; k < 2; ++k) {
          const double s = ((i + j + k) % 2 == 1) ? 1.0 : -1.0;
          const double x = xs[i], y = ys[j], z = zs[k], r = R[i][j][k];
          V += s * (x * y * guarded_log(z + r) + y * z * guarded_log(x + r) +
                    z * x * guarded_log(y + r) - 0.5 * x * x * guarded_atan(y * z, x * r) -
                    0.5 * y * y * guarded_atan(z * x, y * r) -
                    0.5 * z * z * guarded_atan(x * y, z * r));
        }
      }
    }
    *A = (f * V) * e3;
  }
  if (!B) return;
  // The corner sums of dF/dx and dF/dy taken by pairs of corners that differ in one
  // coordinate, the pair's two logarithms or arctangents in one call. The sign of a pair
  // is that of its upper corner.
  double Fx = 0.0;
  double Fy = 0.0;
  for (int i = 0; i < 2; ++i) {
    for (int j = 0; j < 2; ++j) {
      const double s = ((i + j) % 2 == 0) ? 1.0 : -1.0;
      const double x = xs[i], y = ys[j];
      const double* r = R[i][j];
      const double lz = log_difference(zs[1] + r[1], zs[0] + r[0]);
      const double ax = atan_difference(y * zs[1], x * r[1], y * zs[0], x * r[0]);
      const double ay = atan_difference(zs[1] * x, y * r[1], zs[0] * x, y * r[0]);
      Fx += s * (y * lz - x * ax);
      Fy += s * (x * lz - y * ay);
    }
  }
  for (int a = 0; a < 2; ++a) {
    for (int k = 0; k < 2; ++k) {
      const double s = ((a + k) % 2 == 0) ? 1.0 : -1.0;
      // Pairs along y at x_a (ln(y + R)) and along x at y_a (ln(x + R)).
      Fx += s * zs[k] * log_difference(ys[1] + R[a][1][k], ys[0] + R[a][0][k]);
      Fy += s * zs[k] * log_difference(xs[1] + R[1][a][k], xs[0] + R[0][a][k]);
    }
  }
  // dV/du = -Fx and dV/dv = -Fy (the corner coordinates fall as the point moves).
  *B = (-f * Fy) * e1 + (f * Fx) * e2;
}

void VX_COIL_Block::VisualMesh(CoilVisualMesh* mesh) const {
  const int n = std::max(NumDivisions(), 1);
  mesh->kind = 0;
  mesh->points.clear();
  mesh->cells.clear();
  const VX_3dVector step = (1.0 / n) * (end - start);
  for (int k = 0; k <= n; ++k) {
    const VX_3dPoint s = start + static_cast<double>(k) * step;
    mesh->points.push_back(s - w1 - w2);
    mesh->points.push_back(s + w1 - w2);
    mesh->points.push_back(s + w1 + w2);
    mesh->points.push_back(s - w1 + w2);
    if (k < n) {
      const int b = 4 * k;
      mesh->cells.push_back({b, b + 1, b + 2, b + 3, b + 4, b + 5, b + 6, b + 7});
    }
  }
}

void VX_COIL_Block::VisualMeshSize(int* nodes, int* cells) const {
  const int n = std::max(NumDivisions(), 1);
  *nodes += 4 * (n + 1);
  *cells += n;
}

VX_COIL_Block::Integrand::Integrand(const VX_COIL_Block& block, int count)
    : VX_Integrand(count),
      block(block),
      P0(block.start),
      W1(block.w1),
      W2(block.w2),
      D((1.0 / std::max(block.NumDivisions(), 1)) * (block.end - block.start)) {}

const double* VX_COIL_Block::JcrossB::Value(const double* x) {
  const VX_3dPoint Q = Point(x);
  VX_3dPoint G;
  block.coordinate->LocalToGlobalPoint(&G, &Q);
  const VX_3dVector B = field.FluxDensityAt(G);
  ++coil_force_evaluations;
  const VX_3dVector Dg =
      D.x * block.coordinate->ex + D.y * block.coordinate->ey + D.z * block.coordinate->ez;
  const VX_3dVector F = cross(Dg, B);
  values[0] = F.x;
  values[1] = F.y;
  values[2] = F.z;
  return values.data();
}

double* VX_COIL_Block::ForceIntegral(double amplitude, const VX_CoilForceField& field,
                                     double* out) const {
  const int n = NumDivisions();
  if (n == 0) return out;
  JcrossB integrand(*this, field);
  const CoilIntegration& r = *integration;
  const std::unique_ptr<VX_Integrator> integrator =
      make_division_integrator(&integrand, r.INT_X, r.INT_Y, r.INT_Z, 7, 1e-6);
  // The reference box has area 4 over the section of area 4 |W1 x W2| and J = I / that
  // area along D: the factor I / 4 leaves the force of the division.
  const double factor = amplitude * current * 0.25;
  static const double limits[6] = {-1.0, 1.0, -1.0, 1.0, 0.0, 1.0};
  for (int k = 0; k < n; ++k) {
    const double* v = integrator->Integrate(limits);
    VX_CHECK_MSG(v, "v");
    for (int i = 0; i < 3; ++i) out[3 * k + i] += factor * v[i];
    integrand.NextDivision();
  }
  return out + 3 * n;
}

const double* VX_COIL_Block::JdotA::Value(const double* x) {
  const VX_3dPoint Q = Point(x);
  VX_3dPoint G;
  block.coordinate->LocalToGlobalPoint(&G, &Q);
  const VX_3dVector A = other->VectorPotentialAt(G);
  ++coil_flux_linkage_evaluations;
  const VX_3dVector Dg =
      D.x * block.coordinate->ex + D.y * block.coordinate->ey + D.z * block.coordinate->ez;
  values[0] = vector_dot(&Dg, &A);
  return values.data();
}

double VX_COIL_Block::JdotAIntegral(const VX_COIL* other) const {
  const int n = NumDivisions();
  if (n == 0) return 0.0;
  JdotA integrand(*this, other);
  const std::unique_ptr<VX_Integrator> integrator = FluxLinkageIntegrator(&integrand);
  // The whole section, as for the force: the reference box has area 4 over the section
  // of area 4 |W1 x W2|, so I / 4 times the integral is the flux linkage of the division.
  static const double limits[6] = {-1.0, 1.0, -1.0, 1.0, 0.0, 1.0};
  double sum = 0.0;
  for (int k = 0; k < n; ++k) {
    sum += integrator->Integrate(limits)[0];
    integrand.NextDivision();
  }
  return 0.25 * current * sum;
}

double polygon_edge_term(double x1, double y1, double tx, double ty, double e, double l, double m,
                         double z) {
  const double h = tx * y1 - ty * x1;
  const double f = x1 * tx + y1 * ty;
  const double g = f + e;
  z = std::fabs(z);
  double o;
  if (f > 0.0) {
    o = std::log((g + m) / (f + l));
  } else if (m - g > 0.0) {
    o = std::log((l - f) / (m - g));
  } else if (f * g <= 0.0) {
    o = 0.0;
  } else {
    o = std::log(f / g);
  }
  // The angle term atan2(h, f) - atan2(l h, f z) - atan2(h, g) + atan2(m h, g z). For
  // z > 0 each difference is of two angles in one quadrant, hence in (-pi/2, pi/2), with
  // tangent Na / Da = h f (z - l) / (f^2 z + l h^2) (and Nb / Db with g and m), Da, Db > 0;
  // the difference of the two is then atan2(Na Db - Nb Da, Da Db + Na Nb). At z = 0 the
  // term carries the factor z and vanishes.
  double r = 0.0;
  if (h != 0.0 && z > 0.0) {
    const double Na = h * f * (z - l);
    const double Da = f * f * z + l * h * h;
    const double Nb = h * g * (z - m);
    const double Db = g * g * z + m * h * h;
    r = std::atan2(Na * Db - Nb * Da, Da * Db + Na * Nb);
  }
  return z * r - h * o;
}

double polygon_edge_term(const double* P1, const double* P2, double z) {
  const double x1 = P1[0], y1 = P1[1], x2 = P2[0], y2 = P2[1];
  const double e = std::sqrt((x2 - x1) * (x2 - x1) + (y2 - y1) * (y2 - y1));
  if (e == 0.0) stop_run(1, StopLog::errors_and_check, "Edge of element is ZERO\n");
  const double l = std::sqrt(x1 * x1 + y1 * y1 + z * z);
  const double m = std::sqrt(x2 * x2 + y2 * y2 + z * z);
  return polygon_edge_term(x1, y1, (x2 - x1) / e, (y2 - y1) / e, e, l, m, z);
}
