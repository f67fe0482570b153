/*
 * Reads the cards of the simple coil elements and evaluates A and B from what was stored. The
 * external fields and the infinite line are worked out here, while segments and arcs pass their
 * record array to segment_kernel and arc_kernel, so the order of its entries must match what those
 * kernels index. Read checks and converts the input once; the evaluation methods do not check it
 * again. For display, VisualMeshSize has to count exactly what VisualMesh builds.
 */
#include "source/coil/VX_CoilFieldElements.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "io/VX_CardInput.h"

namespace {

constexpr double degree = 3.14159265358979323846 / 180.0;

}  // namespace

int coil_display_pieces(double span, double step) {
  // The 1e-9 absorbs rounding in the quotient: 9.0000000001 gives 9 pieces, not 10. A zero or
  // negative span still gives 1.
  const int n = static_cast<int>(std::ceil(span / step - 1e-9));
  return n < 1 ? 1 : n;
}

void CONST_A_FIELD::Read(VX_TextFile* input) {
  const char* format = "%s %lf %lf %lf";
  echo_coil_card(input, "*CONSTA  *   AX(T)    *    AY(T)   *   AZ(T)    *\n", format);
  std::sscanf(CARD_INPUT.line, "%*s %lf %lf %lf", &A.x, &A.y, &A.z);
}

void UNIFORM_FIELD::Read(VX_TextFile* input) {
  const char* format = "%s %lf %lf %lf %d";
  echo_coil_card(input, "*UNIF  *   BX(T)    *    BY(T)   *   BZ(T)    * A_FORM *\n", format);
  std::sscanf(CARD_INPUT.line, "%*s %lf %lf %lf %d", &B.x, &B.y, &B.z, &A_FORM);
  // The keyword counts as field 1, which makes A_FORM field 5.
  require_fields(input, {{5, A_FORM >= 0 && A_FORM <= 2, "0, 1 or 2"}});
}

VX_3dVector UNIFORM_FIELD::VectorPotentialAt(const VX_3dPoint& p) const {
  // For B = (0, 0, 1) the three forms give (-y/2, x/2, 0), (0, x, 0) and (-y, 0, 0), whose curl is
  // the same. A change of gauge therefore alters A but not B.
  switch (A_FORM) {
    case 0:
      return {0.5 * (B.y * p.z - B.z * p.y), 0.5 * (B.z * p.x - B.x * p.z),
              0.5 * (B.x * p.y - B.y * p.x)};
    case 1:
      return {B.y * p.z, B.z * p.x, B.x * p.y};
    default:
      return {-B.z * p.y, -B.x * p.z, -B.y * p.x};
  }
}

void DIPOLE_FIELD::Read(VX_TextFile* input) {
  const char* format = "%s %lf";
  echo_coil_card(input, "*DIPO   *  DBZDX(T/m) *\n", format);
  std::sscanf(CARD_INPUT.line, "%*s %lf", &G);
}

VX_3dVector DIPOLE_FIELD::VectorPotentialAt(const VX_3dPoint& p) const {
  return {0.0, 0.5 * G * (p.x * p.x - p.z * p.z), 0.0};
}

// This is the curl of the potential above, which has only a y component: Bx = -dAy/dz and Bz =
// dAy/dx. Change the two together.
VX_3dVector DIPOLE_FIELD::FluxDensityAt(const VX_3dPoint& p) const {
  return {G * p.z, 0.0, G * p.x};
}

void INFINITE_LINE::Read(VX_TextFile* input) {
  const char* format = "%s %lf";
  echo_coil_card(input, "*LINE    * VARIABLE::CURRENT(A) *\n", format);
  std::sscanf(CARD_INPUT.line, "%*s %lf", &I);
  const char* pointFormat = "%lf %lf %lf %lf %lf %lf";
  read_card(input, "*            X0(m)    *  Y0(m)  *  Z0(m)   *   DX   *   DY   *   DZ    *\n",
            pointFormat);
  VX_3dVector D{0.0, 0.0, 0.0};
  std::sscanf(CARD_INPUT.line, pointFormat, &P0.x, &P0.y, &P0.z, &D.x, &D.y, &D.z);
  if (D.x * D.x + D.y * D.y + D.z * D.z == 0.0) {
    card_error(input, card_fields_text(input, 4, 6) +
                          ": allowed a direction (DX, DY, DZ) that is not zero");
  }
  check_coil_extents(input, {{"X0(m)", P0.x}, {"Y0(m)", P0.y}, {"Z0(m)", P0.z}});
  double length = vector_length(&D);
  // The reciprocal of a length below about 5.6e-309 overflows, so a subnormal direction is first
  // scaled up by a power of two, which leaves its direction unchanged.
  if (length < DBL_MIN) {
    D = 0x1p1023 * D;
    length = vector_length(&D);
  }
  // A zero d makes both A and B zero, where dividing by a zero length would spread NaN.
  d = length > 0.0 ? (1.0 / length) * D : VX_3dVector{0.0, 0.0, 0.0};
}

VX_3dVector INFINITE_LINE::VectorPotentialAt(const VX_3dPoint& p) const {
  const VX_3dVector r = p - P0;
  const double along = vector_dot(&r, &d);
  // The inner fmax stops rounding from putting a negative number under the root when p lies almost
  // on the line; the outer one keeps the logarithm finite.
  const double rho =
      std::fmax(std::sqrt(std::fmax(vector_dot(&r, &r) - along * along, 0.0)), 1e-10);
  return (-2e-7 * I * std::log(rho)) * d;
}

VX_3dVector INFINITE_LINE::FluxDensityAt(const VX_3dPoint& p) const {
  const VX_3dVector r = p - P0;
  VX_3dVector c;
  vector_cross(&d, &r, &c);
  // The cross product has length rho, so dividing by rho squared leaves 1/rho: 1000 A at 0.01 m
  // gives 2e-4 / 1e-4 * 0.01 = 0.02 T. The floor 1e-20 is the square of the 1e-10 used for A.
  const double s = std::fmax(vector_dot(&c, &c), 1e-20);
  return (2e-7 * I / s) * c;
}

void INFINITE_LINE::FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  const VX_3dVector r = p - P0;
  VX_3dVector c;
  vector_cross(&d, &r, &c);
  // One cross product serves both fields. Below the floor, rho and s are replaced together so that
  // A and B use the same distance.
  double rho = vector_length(&c);
  double s = rho * rho;
  if (rho < 1e-10) {
    rho = 1e-10;
    s = 1e-20;
  }
  *A = (-2e-7 * I * std::log(rho)) * d;
  *B = (2e-7 * I / s) * c;
}

FGENERAL_CURRENT_ELEMENT::FGENERAL_CURRENT_ELEMENT(const VX_3dPoint& start, const VX_3dPoint& end,
                                                   double current)
    : record{start.x, start.y, start.z, end.x, end.y, end.z, current} {}

void FGENERAL_CURRENT_ELEMENT::Read(VX_TextFile* input) {
  const char* format = "%s %lf";
  echo_coil_card(input, "*FGCE   * VARIABLE::CURRENT(A)*\n", format);
  std::sscanf(CARD_INPUT.line, "%*s %lf", &record[6]);
  const char* pointFormat = "%lf %lf %lf %lf %lf %lf";
  read_card(input, "*            XS(m)  *   YS(m)  *  ZS(m)  *  XE(m)  *  YE(m)  *  ZE(m)  *\n",
            pointFormat);
  std::sscanf(CARD_INPUT.line, pointFormat, &record[0], &record[1], &record[2], &record[3],
              &record[4], &record[5]);
  // segment_kernel divides by the segment's length, so coinciding ends would give NaN. Segments
  // made through the constructor must meet the same condition.
  if (record[0] == record[3] && record[1] == record[4] && record[2] == record[5]) {
    card_error(input,
               card_fields_text(input, 4, 6) + ": allowed an end point other than the start point");
  }
  check_coil_extents(input, {{"XS(m)", record[0]},
                             {"YS(m)", record[1]},
                             {"ZS(m)", record[2]},
                             {"XE(m)", record[3]},
                             {"YE(m)", record[4]},
                             {"ZE(m)", record[5]}});
}

VX_3dVector FGENERAL_CURRENT_ELEMENT::VectorPotentialAt(const VX_3dPoint& p) const {
  VX_3dVector A;
  VX_3dVector scratch;
  // Passing &p.x relies on x, y and z lying next to each other as three doubles.
  segment_kernel(&p.x, record, 1, 0, &A.x, &scratch.x);
  return A;
}

VX_3dVector FGENERAL_CURRENT_ELEMENT::FluxDensityAt(const VX_3dPoint& p) const {
  VX_3dVector B;
  VX_3dVector scratch;
  // In segment_kernel only aFlag 5 skips A; 0 would still compute it and write to scratch.
  segment_kernel(&p.x, record, 5, 1, &scratch.x, &B.x);
  return B;
}

void FGENERAL_CURRENT_ELEMENT::FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  segment_kernel(&p.x, record, 1, 1, &A->x, &B->x);
}

void FGENERAL_CURRENT_ELEMENT::VisualMesh(CoilVisualMesh* mesh) const {
  mesh->kind = 1;
  mesh->points = {{record[0], record[1], record[2]}, {record[3], record[4], record[5]}};
  // A line cell uses the first two of the eight slots as point indices; the rest are filler.
  mesh->cells = {{0, 1, 0, 0, 0, 0, 0, 0}};
}

// Adds to the counts instead of setting them, so totals can run over several elements and the
// caller must initialise them.
void FGENERAL_CURRENT_ELEMENT::VisualMeshSize(int* nodes, int* cells) const {
  *nodes += 2;
  *cells += 1;
}

FARC_ELEMENT::FARC_ELEMENT(const VX_3dPoint& centre, double radius, double alpha, double beta,
                           double phi1, double phi2, double current)
    : record{centre.x, centre.y, centre.z, radius, alpha, beta, phi1, phi2, current} {}

void FARC_ELEMENT::Read(VX_TextFile* input) {
  const char* format = "%s %lf";
  echo_coil_card(input, "*ARC    *  current(A)  *\n", format);
  std::sscanf(CARD_INPUT.line, "%*s %lf", &record[8]);
  const char* centreFormat = "%lf %lf %lf %lf";
  read_card(input, "*          X(m)  *  Y(m)  *   Z(m)  * RADIUS(m)*\n", centreFormat);
  std::sscanf(CARD_INPUT.line, centreFormat, &record[0], &record[1], &record[2], &record[3]);
  require_fields(input, {{4, record[3] > 0.0, "more than 0"}});
  check_coil_extents(input, {{"X(m)", record[0]},
                             {"Y(m)", record[1]},
                             {"Z(m)", record[2]},
                             {"RADIUS(m)", record[3]}});
  read_card(input, "*          ALPHA(deg)* BETA(deg) * PHI1(deg)   * PHI2(deg) *\n", centreFormat);
  std::sscanf(CARD_INPUT.line, centreFormat, &record[4], &record[5], &record[6], &record[7]);
  check_coil_angles(input, record[4], record[5], record[6], record[7]);
  require_fields(input, {{4, record[6] < record[7], "more than PHI1(deg)"}});
  // The checks above work on the degrees typed on the card, so the conversion to radians has to
  // come after them. It covers ALPHA, BETA, PHI1 and PHI2 and leaves the radius and the current
  // alone.
  for (int i = 4; i < 8; ++i) record[i] *= degree;
}

VX_3dVector FARC_ELEMENT::VectorPotentialAt(const VX_3dPoint& p) const {
  VX_3dVector A;
  arc_kernel(&p.x, record, 1, 0, &A.x, nullptr);
  return A;
}

VX_3dVector FARC_ELEMENT::FluxDensityAt(const VX_3dPoint& p) const {
  VX_3dVector B;
  // Unlike segment_kernel, arc_kernel skips A when aFlag is 0 and then does not touch its pointer,
  // so nullptr is allowed here.
  arc_kernel(&p.x, record, 0, 1, nullptr, &B.x);
  return B;
}

void FARC_ELEMENT::FieldsAt(const VX_3dPoint& p, VX_3dVector* A, VX_3dVector* B) const {
  // A single call shares the elliptic integrals or series between A and B, which costs less than
  // two separate evaluations.
  arc_kernel(&p.x, record, 1, 1, &A->x, &B->x);
}

int FARC_ELEMENT::NumApproxSegments() const {
  return coil_display_pieces(record[7] - record[6], 10.0 * degree);
}

void FARC_ELEMENT::VisualMesh(CoilVisualMesh* mesh) const {
  const int n = NumApproxSegments();
  mesh->kind = 1;
  mesh->points.clear();
  mesh->cells.clear();
  const VX_3dPoint centre{record[0], record[1], record[2]};
  // Neighbouring lines share a point, hence one more point than lines; the last pass adds a point
  // but no cell.
  for (int k = 0; k <= n; ++k) {
    const double phi = record[6] + k * 10.0 * degree;
    // The arc is laid out in its own plane around the origin, then turned, and only then moved to
    // the centre; shifting first would swing the centre around too.
    const VX_3dPoint local{record[3] * std::cos(phi), record[3] * std::sin(phi), 0.0};
    mesh->points.push_back(centre + rotate_two_angles(record[4], record[5], local));
    if (k < n) mesh->cells.push_back({k, k + 1, 0, 0, 0, 0, 0, 0});
  }
}

void FARC_ELEMENT::VisualMeshSize(int* nodes, int* cells) const {
  // Uses the same piece count as VisualMesh: a 90 degree arc adds 10 nodes and 9 cells.
  const int n = NumApproxSegments();
  *nodes += n + 1;
  *cells += n;
}
