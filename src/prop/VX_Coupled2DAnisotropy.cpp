/*
 * Computes H, its derivative by B and the energy density of a material whose in-plane H follows a
 * two-dimensional curve. Read keeps the card's ids, and AttachBHCurves turns them into curve
 * pointers, which must happen before an evaluation. GetH and GetHEnergy take B into the material
 * axes, get the in-plane part from InPlane and the z part from a curve or from muZ, then turn the
 * result back to global axes. Both find the angle by the same folding, so field and energy use the
 * same pair of table rows.
 */
#include "prop/VX_Coupled2DAnisotropy.h"

#include <cmath>
#include <cstdio>

#include "basic/VX_Coordinate.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "prop/VX_BH_Curve.h"
#include "prop/VX_BH_Curve2D.h"
#include "prop/VX_MagneticModels.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_PropertiesSet.h"

namespace {

constexpr double half_pi = 1.5707963267948966;
constexpr double pi = 3.141592653589793;

// The angle interval a and its weight u of the folded angle f (0 to pi/2).
void angle_interval(const VX_BH_Curve2D& c, double f, unsigned& a, double& u) {
  // At 90 degrees the last interval is chosen, so that row a + 1 still exists. With nA = 7 the
  // step is 15 degrees: f = 40 degrees gives a = 2 and u = 10/15 = 0.667, while f = 90 degrees
  // gives a = 5 and u = 1.
  a = f + 1e-10 >= half_pi ? c.nA - 2 : static_cast<unsigned>(f / c.dA);
  // Keeps a + 1 inside the table should the quotient round up just below the upper end.
  if (a > c.nA - 2) a = c.nA - 2;
  u = (f - a * c.dA) / c.dA;
}

// The folded angle of the in-plane direction (bx, by) != 0.
double folded_angle(double bx, double by) {
  // atan2 gives -pi to pi; the absolute value mirrors the lower half plane up, and pi - t mirrors
  // the left half onto the right. The direction (-1, -1) is at -135 degrees, becomes 135 and folds
  // to 45.
  const double t = std::fabs(std::atan2(by, bx));
  return t > half_pi ? pi - t : t;
}

}  // namespace

std::unique_ptr<Coupled2DAnisotropy> Coupled2DAnisotropy::Read(VX_TextFile* input,
                                                               bool asymmetric) {
  read_card(input, "* COORD_ID * B_H_xy * B_H_z * MU_z *\n", "%d %d %d %lf");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %d %d %lf", &iv[0], &iv[1], &iv[2], &dv[0]);
  // Without a z curve H_z = B_z / mu_z needs a positive MU_z.
  if (iv[0] < 0 || iv[1] < 1 || iv[2] < 0 || dv[0] < 0.0 || (iv[2] == 0 && !(dv[0] > 0.0)) ||
      (dv[0] != 0.0 && !relative_permeability_possible(dv[0]))) {
    card_error(input,
               "the curve IDs must be 0 or more (the first at least 1) and MU_z 0 or more, a "
               "possible relative permeability, and more than 0 without a z curve");
  }
  auto model = std::make_unique<Coupled2DAnisotropy>();
  model->coordinate = card_coordinate(input, 1, iv[0]);
  model->curveId = iv[1];
  model->zCurveId = iv[2];
  // May be 0 when a z curve is given; the methods divide by muZ just where zCurve is null.
  model->muZ = dv[0] * mu0;
  model->asymmetric = asymmetric;
  return model;
}

void Coupled2DAnisotropy::AttachBHCurves(VX_BH_Curves* curves, const std::string& material) {
  material_block.nodalForcesOffMagnetic = true;
  // The pointer refers to an element of bh_curves_2d, so it holds until that array is read again;
  // the curves must then be attached anew.
  curve = find_bh_curve_2d(curveId, curve_asker("B_H_xy", material));
  zCurve = zCurveId != 0 ? find_curve(curves, zCurveId, curve_asker("B_H_z", material)) : nullptr;
}

void Coupled2DAnisotropy::InPlane(double bx, double by, double* h, double* t) const {
  const VX_BH_Curve2D& c = *curve;
  // B = 0 has no direction, and the general formulas divide by |B|, so the tensor here is the
  // diagonal of the initial reluctivities along x and y.
  if (bx == 0.0 && by == 0.0) {
    h[0] = h[1] = 0.0;
    t[0] = c.nu0x;
    t[1] = t[2] = 0.0;
    t[3] = c.nu0y;
    return;
  }
  const double angle = std::atan2(by, bx);
  const double cs = std::cos(angle), sn = std::sin(angle);
  const double magnitude = std::sqrt(bx * bx + by * by);
  unsigned a;
  double u;
  angle_interval(c, folded_angle(bx, by), a, u);
  // j is the upper end of the interval. With B = 0, 0.5, 1 and |B| = 0.6, j = 2 and v = 0.1/0.5 =
  // 0.2. Beyond the last knot the last interval is kept and v exceeds 1, so the table goes on
  // linearly.
  const unsigned j = search_interval(c.nB, c.B.data(), magnitude, c.cursor);
  const double dB = c.B[j] - c.B[j - 1];
  const double v = (magnitude - c.B[j - 1]) / dB;

  const double* p0 = c.HpRow(a);
  const double* p1 = c.HpRow(a + 1);
  const double* q0 = c.HqRow(a);
  const double* q1 = c.HqRow(a + 1);
  const double P00 = p0[j - 1], P01 = p0[j], P10 = p1[j - 1], P11 = p1[j];
  const double Q00 = q0[j - 1], Q01 = q0[j], Q10 = q1[j - 1], Q11 = q1[j];
  // p is the part of H along B and q the part at +90 degrees from it. The suffix _h marks the
  // derivative by |B|, _t the one by the folded angle; both are constant along their own variable
  // within a cell.
  const double p = (1 - u) * ((1 - v) * P00 + v * P01) + u * ((1 - v) * P10 + v * P11);
  double q = (1 - u) * ((1 - v) * Q00 + v * Q01) + u * ((1 - v) * Q10 + v * Q11);
  const double p_h = ((1 - u) * (P01 - P00) + u * (P11 - P10)) / dB;
  double q_h = ((1 - u) * (Q01 - Q00) + u * (Q11 - Q10)) / dB;
  double p_t = ((1 - v) * (P10 - P00) + v * (P11 - P01)) / c.dA;
  const double q_t = ((1 - v) * (Q10 - Q00) + v * (Q11 - Q01)) / c.dA;
  // The folding mirrors the direction in the other quadrants: the perpendicular part
  // and the derivatives that change sign with the mirror follow it.
  if (bx < 0.0) {
    q = -q;
    p_t = -p_t;
    q_h = -q_h;
  }
  if (by < 0.0) {
    q = -q;
    p_t = -p_t;
    q_h = -q_h;
  }
  // Turns (p, q) from the axes along and across B into x and y.
  h[0] = cs * p - sn * q;
  h[1] = sn * p + cs * q;
  // The chain rule in polar form: the d/d|B| terms come from p_h and q_h, and the d/d angle terms
  // are divided by |B|. Turning the axes with B adds p to q_t and subtracts q from p_t, which is
  // why these pairs appear together in the four entries.
  const double r = p + q_t;
  t[0] = cs * cs * p_h - cs * sn * q_h + (sn * sn * r + cs * sn * (q - p_t)) / magnitude;
  t[3] = sn * sn * p_h + cs * sn * q_h + (cs * cs * r + cs * sn * (p_t - q)) / magnitude;
  t[1] = cs * sn * p_h - sn * sn * q_h + (cs * cs * (p_t - q) - cs * sn * r) / magnitude;
  t[2] = cs * sn * p_h + cs * cs * q_h - (cs * sn * r + sn * sn * (p_t - q)) / magnitude;
}

void Coupled2DAnisotropy::AlongZ(double bz, double& hz, double& tzz) const {
  if (zCurve) {
    zCurve->GetH(bz, hz, tzz);
  } else {
    hz = bz / muZ;
    tzz = 1.0 / muZ;
  }
}

void Coupled2DAnisotropy::GetH(const double* B, const VX_ElementPoint& point, double* H,
                               double* dHdB) const {
  const MaterialFrame frame(coordinate, point);
  double b[3], h[3], t2[4];
  frame.ToLocal(B, b);
  InPlane(b[0], b[1], h, t2);
  // Only the tensor is averaged; H stays as interpolated. Off-diagonal entries of 100 and 300 both
  // become 200.
  if (!asymmetric) {
    const double mean = 0.5 * (t2[1] + t2[2]);
    t2[1] = t2[2] = mean;
  }
  // Row by row, with t2 in the upper left 2 x 2 block. The zeros state that z is not coupled to
  // the plane; AlongZ fills the last entry.
  double t[9] = {t2[0], t2[1], 0.0, t2[2], t2[3], 0.0, 0.0, 0.0, 0.0};
  AlongZ(b[2], h[2], t[8]);
  frame.ToGlobal(h, H);
  frame.TensorToGlobal(t, dHdB);
}

void Coupled2DAnisotropy::GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                                     double& w) const {
  const MaterialFrame frame(coordinate, point);
  double b[3], h[3], t2[4];
  frame.ToLocal(B, b);
  // Needed here for h[0] and h[1]; the tensor is not used for the energy.
  InPlane(b[0], b[1], h, t2);

  // Along the ray H . B / |B| is the parallel part p, linear in |B| between the flux
  // knots at the ray's fixed angle: two Gauss points per piece integrate it exactly.
  const VX_BH_Curve2D& c = *curve;
  const double magnitude = std::sqrt(b[0] * b[0] + b[1] * b[1]);
  w = 0.0;
  if (magnitude > 0.0) {
    unsigned a;
    double u;
    // The folded angle is enough, since p does not change sign under the mirrors; q is
    // perpendicular to the ray and adds no energy.
    angle_interval(c, folded_angle(b[0], b[1]), a, u);
    const double* p0 = c.HpRow(a);
    const double* p1 = c.HpRow(a + 1);
    const double g = 0.5 / std::sqrt(3.0);
    unsigned cursor = 1;
    double low = 0.0;
    for (unsigned k = 1; low < magnitude; ++k) {
      // Pieces end at the inner knots and at |B|. The last knot is no break, because the table
      // continues there with the same slope: with B = 0, 0.5, 1 and |B| = 1.2 the pieces are 0 to
      // 0.5 and 0.5 to 1.2.
      const double high = (k < c.nB - 1 && c.B[k] < magnitude) ? c.B[k] : magnitude;
      for (double x : {0.5 - g, 0.5 + g}) {
        const double beta = low + x * (high - low);
        const unsigned j = search_interval(c.nB, c.B.data(), beta, cursor);
        const double v = (beta - c.B[j - 1]) / (c.B[j] - c.B[j - 1]);
        const double p =
            (1 - u) * ((1 - v) * p0[j - 1] + v * p0[j]) + u * ((1 - v) * p1[j - 1] + v * p1[j]);
        w += 0.5 * (high - low) * p;
      }
      low = high;
    }
  }
  if (zCurve) {
    double wz;
    zCurve->GetEnergy(b[2], h[2], wz);
    w += wz;
  } else {
    h[2] = b[2] / muZ;
    // The integral of b/muZ from 0 to b_z is b_z^2/(2 muZ), half the product of b_z and H_z.
    w += 0.5 * b[2] * h[2];
  }
  frame.ToGlobal(h, H);
}

std::unique_ptr<VX_MagneticProperty> read_coupled_2d_model(VX_TextFile* input,
                                                           const MagneticModelCard& card) {
  return Coupled2DAnisotropy::Read(input, card.asymmetric);
}
