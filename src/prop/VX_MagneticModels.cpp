/*
 * Turns the flux density at a point of an element into the field H, the differential reluctivity
 * and the energy density, for three nonlinear materials: one curve for all directions, a stack of
 * iron sheets, and a curve or constant per axis. The makers at the end build a model, and
 * AttachBHCurves must set its curves before it is evaluated. The two directional models split B
 * along axes fixed to the material, work there, and turn the results back to global components.
 * The sheet stack first iterates, since the iron's reluctivity and its flux density depend on each
 * other.
 */
#include "prop/VX_MagneticModels.h"

#include <cfloat>
#include <cmath>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Error.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "prop/VX_BH_Curve.h"
#include "prop/VX_MaterialConstants.h"

VX_BH_Curve* find_curve(const VX_BH_Curves* curves, int curveId, const std::string& asker) {
  // Find below goes through the pointer, so a run without a curve list has to stop here.
  if (!curves) {
    stop_runf(1, StopLog::errors_and_check, "***** B_H_curve No. %d is not found%s\n", curveId,
              not_found_by(asker, "B-H curve").c_str());
  }
  return curves->Find(curveId, asker);
}

void IsotropicNonlinear::Print(FILE* file) const {
  std::fprintf(file, "    Isotropic Nonlinear B-H Curve ID:%4d\n", curveId);
}

// The evaluation methods use the curve without a null test, so this or SetBHCurve must come before
// the first of them.
void IsotropicNonlinear::AttachBHCurves(VX_BH_Curves* curves, const std::string& material) {
  SetBHCurve(find_curve(curves, BHCurveId(), curve_asker("B_H_CURVE_ID", material)));
}

void IsotropicNonlinear::GetH(const double* B, const VX_ElementPoint&, double* H,
                              double* dHdB) const {
  curve->GetHVector(B, H, dHdB);
}

void IsotropicNonlinear::GetB(const double* H, const VX_ElementPoint&, double* B,
                              double* dHdB) const {
  curve->GetBVector(H, B, dHdB);
}

void IsotropicNonlinear::GetHEnergy(const double* B, const VX_ElementPoint&, double* H,
                                    double& w) const {
  curve->GetHEnergyVector(B, H, w);
}

std::unique_ptr<LaminatedCore> LaminatedCore::ReadDirection(VX_TextFile* input, double packing,
                                                            int curveId) {
  read_card(input, "* COORDINATE_ID  *  DX(DR)   *  DY(DT)  *  DZ  *\n", "%d %lf %lf %lf");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %lf %lf %lf", &iv[0], &dv[0], &dv[1], &dv[2]);
  if (iv[0] < 0 || (dv[0] == 0.0 && dv[1] == 0.0 && dv[2] == 0.0))
    card_error(input, "the ID must be 0 or more and the three components not all 0");
  VX_3dVector direction{dv[0], dv[1], dv[2]};
  double length = vector_length(&direction);
  if (!(length > DBL_MIN)) {
    // The squares of tiny components underflow: scale them up first.
    direction = std::ldexp(1.0, 1023) * direction;
    // For (1e-200, 0, 0) the square is 0 and so is the first length; times 2^1023, about 9e307,
    // the component is about 9e107 and has a usable length. Only the ratio of the components
    // matters, so the scaling leaves the unit vector unchanged.
    length = vector_length(&direction);
  }
  direction = (1.0 / length) * direction;
  return std::make_unique<LaminatedCore>(*card_coordinate(input, 1, iv[0]), direction, packing,
                                         curveId);
}

LaminatedCore::LaminatedCore(const VX_Coordinate& system, const VX_3dVector& direction,
                             double packing, int curveId)
    : VX_MagneticProperty(laminated_model), packing(packing), normal(direction), curveId(curveId) {
  // DirectionFrame gets the address of normal because it may rewrite it: with a cartesian system
  // Print therefore shows (0, 0, 1) and not the direction on the card. The model owns the frame
  // returned here.
  frame.reset(system.DirectionFrame(&normal));
}

void LaminatedCore::Print(FILE* file) const {
  std::fprintf(file,
               "    Laminated Core B-H ID:%4d,  Lamination Factor:%6.3f   Normal "
               "Direction:(%6.3f,%6.3f,%6.3f)\n",
               curveId, packing, normal.x, normal.y, normal.z);
}

void LaminatedCore::AttachBHCurves(VX_BH_Curves* curves, const std::string& material) {
  SetBHCurve(find_curve(curves, BHCurveId(), curve_asker("B_H_CURVE_ID", material)));
}

int LaminatedCore::IterateReluctivity(double Bt2, double Bn2, double& nu, double& dnu) const {
  const double F = packing;
  const double c = (1.0 - F) * mu0;
  // The start value takes the iron to carry the average flux density, that is l = 1. Without an
  // in-plane part this is already the solution, and the first step ends the loop.
  curve->GetReluctivity(Bt2 + Bn2, nu, dnu);
  for (int step = 1; step <= max_iterations; ++step) {
    // l: the in-plane flux density in the iron over the average one.
    const double l = 1.0 / ((F / nu + c) * nu);
    double next;
    curve->GetReluctivity(Bt2 * l * l + Bn2, next, dnu);
    // Newton step for the root of next(nu) - nu. The divisor is its slope: l falls as nu grows,
    // with d(l * l) / d nu = 2 l * l (l F - 1) / nu, and dnu turns that change of the squared flux
    // density into one of next.
    const double delta = (nu - next) / (dnu * 2.0 * l * l / nu * Bt2 * (l * F - 1.0) - 1.0);
    nu += delta;
    // The test is relative, so 0.001 means 0.1 % of nu. On return nu includes this last step,
    // while dnu is still the curve's slope at the point before it.
    if (std::fabs(delta / nu) <= 0.001) return step;
  }
  return 0;
}

double LaminatedCore::SolveFluxDensity(double Bt, double Bn, double& nu, double& dnu, double& nu_n,
                                       double& nu_t) const {
  const double F = packing;
  IterateReluctivity(Bt * Bt, Bn * Bn, nu, dnu);
  // In the plane the permeabilities add by their shares, along the normal the reluctivities do.
  // With F = 0.95 and iron of 1000 mu0, nu_t is 1 / (950.05 mu0) and nu_n is 0.05095 / mu0, about
  // 48 times as much: the thin gaps dominate the normal direction.
  nu_t = 1.0 / ((1.0 - F) * mu0 + F / nu);
  nu_n = (1.0 - F) / mu0 + F * nu;
  return F * nu;
}

void LaminatedCore::Axes(const double* B, const VX_ElementPoint& point, VX_3dVector* axes,
                         double* b) const {
  VX_RigidMove move;
  const bool moved = point.RigidMove(&move);
  if (frame->IsCylindrical()) {
    VX_3dPoint x;
    point.Position(&x);
    // The angle belongs to the point's place before the rigid move; taken at the moved place, the
    // turn would be counted twice, here and in the Turn of the axes below.
    if (moved) x = move.Back(x);
    double angle[2];
    frame->AngleAt(&x, &angle[0], &angle[1]);
    VX_CartecianCoordinate local;
    frame->MakeAlignedCoordinate(&normal, angle, &local);
    axes[0] = local.ex;
    axes[1] = local.ey;
    axes[2] = local.ez;
  } else {
    axes[0] = frame->ex;
    axes[1] = frame->ey;
    axes[2] = frame->ez;
  }
  if (moved) {
    for (int k = 0; k < 3; ++k) axes[k] = move.Turn(axes[k]);
  }
  const VX_3dVector v{B[0], B[1], B[2]};
  for (int k = 0; k < 3; ++k) b[k] = vector_dot(&v, &axes[k]);
}

void LaminatedCore::Field(const double* B, const VX_ElementPoint& point, VX_3dVector* axes,
                          double* b, double& nu, double& dnu, double& nu_t, double& nu_n,
                          double* H) const {
  Axes(B, point, axes, b);
  const double F = packing;
  if (IterateReluctivity(b[0] * b[0] + b[1] * b[1], b[2] * b[2], nu, dnu) == 0 && !warned) {
    warned = true;
    if (check_stream) {
      std::fprintf(check_stream,
                   "***** Laminated core B-H ID:%d: the reluctivity iteration did not converge "
                   "in %d steps in element %d.\n",
                   curveId, max_iterations, point.ElementId());
    }
  }
  nu_t = 1.0 / ((1.0 - F) * mu0 + F / nu);
  nu_n = (1.0 - F) / mu0 + F * nu;
  // Both in-plane axes share nu_t, so how they are chosen about the normal does not change H.
  const VX_3dVector h = (b[0] * nu_t) * axes[0] + (b[1] * nu_t) * axes[1] + (b[2] * nu_n) * axes[2];
  H[0] = h.x;
  H[1] = h.y;
  H[2] = h.z;
}

void LaminatedCore::GetH(const double* B, const VX_ElementPoint& point, double* H,
                         double* dHdB) const {
  VX_3dVector axes[3];
  double b[3], nu, dnu, nu_t, nu_n;
  Field(B, point, axes, b, nu, dnu, nu_t, nu_n, H);

  const double F = packing;
  const double Bt2 = b[0] * b[0] + b[1] * b[1];
  const double s = nu_t / nu;
  const double s2 = s * s;
  const double s4 = s2 * s2;
  // The iron's squared flux density is s2 Bt2 + Bn2, and s itself depends on nu. The denominator
  // carries this feedback; it is the Newton slope of IterateReluctivity with the sign changed.
  // Where the curve is straight, dnu and m are 0 and t is diag(nu_t, nu_t, nu_n).
  const double m = 2.0 * F * dnu / (1.0 + 2.0 * Bt2 * (s2 / nu) * (1.0 - s * F) * dnu);
  // An in-plane component brings a factor s2 through the iron's flux density, and nu_t another
  // through d nu_t / d nu = F s2, while d nu_n / d nu is just F. Hence s4 in the plane, s2 in the
  // mixed terms and none along the normal, which keeps t symmetric.
  const double t[9] = {
      nu_t + s4 * m * b[0] * b[0], s4 * m * b[0] * b[1],        s2 * m * b[0] * b[2],
      s4 * m * b[0] * b[1],        nu_t + s4 * m * b[1] * b[1], s2 * m * b[1] * b[2],
      s2 * m * b[0] * b[2],        s2 * m * b[1] * b[2],        nu_n + m * b[2] * b[2]};
  transform_tensor(axes[0], axes[1], axes[2], t, dHdB);
}

void LaminatedCore::GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                               double& w) const {
  VX_3dVector axes[3];
  double b[3], nu, dnu, nu_t, nu_n;
  Field(B, point, axes, b, nu, dnu, nu_t, nu_n, H);

  const double F = packing;
  const double Bt2 = b[0] * b[0] + b[1] * b[1];
  const double Bn2 = b[2] * b[2];
  const double s = nu_t / nu;
  double ironH, ironW;
  curve->GetEnergy(std::sqrt(s * s * Bt2 + Bn2), ironH, ironW);
  // The gap has the full normal B, but in the plane only mu0 H, with H = nu_t Bt.
  const double gapB2 = Bn2 + (mu0 * nu_t) * (mu0 * nu_t) * Bt2;
  w = F * ironW + (1.0 - F) * gapB2 / (2.0 * mu0);
}

std::unique_ptr<AnisotropicNonlinear> AnisotropicNonlinear::Read(VX_TextFile* input) {
  read_card(input, "* COORD_ID  * B_H_x(r) * B_H_y(t) * B_H_z * MU_x(r)  * MU_y(t) * MU_z *\n",
            "%d %d %d %d %lf %lf %lf");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %d %d %d %lf %lf %lf", &iv[0], &iv[1], &iv[2], &iv[3], &dv[0],
              &dv[1], &dv[2]);
  bool valid = iv[0] >= 0;
  for (int i = 0; i < 3; ++i) {
    // An axis without a curve divides by its permeability.
    valid = valid && iv[1 + i] >= 0 && dv[i] >= 0.0 && (iv[1 + i] != 0 || dv[i] > 0.0) &&
            (dv[i] == 0.0 || relative_permeability_possible(dv[i]));
  }
  if (!valid)
    card_error(input,
               "each axis needs a curve ID 0 or more and a permeability 0 or more that is "
               "possible, and more than 0 where the curve ID is 0");
  auto model = std::make_unique<AnisotropicNonlinear>();
  model->coordinate = card_coordinate(input, 1, iv[0]);
  for (int i = 0; i < 3; ++i) {
    model->curveIds[i] = iv[1 + i];
    // The card's value is relative: 1000 becomes about 1.2566e-3 H/m. An axis with a curve may
    // leave 0 here, because its mu is not used.
    model->mu[i] = dv[i] * mu0;
  }
  return model;
}

void AnisotropicNonlinear::AttachBHCurves(VX_BH_Curves* list, const std::string& material) {
  static const char* const columns[3] = {"B_H_x(r)", "B_H_y(t)", "B_H_z"};
  for (int i = 0; i < 3; ++i) {
    // A null entry is what makes GetH and GetHEnergy fall back on mu for that axis. The column
    // name tells the stop message which of the three ids was wrong.
    curves[i] = curveIds[i] != 0 ? find_curve(list, curveIds[i], curve_asker(columns[i], material))
                                 : nullptr;
  }
}

void AnisotropicNonlinear::GetH(const double* B, const VX_ElementPoint& point, double* H,
                                double* dHdB) const {
  const MaterialFrame frame(coordinate, point);
  double b[3], h[3];
  frame.ToLocal(B, b);
  // The axes do not influence each other, so only the diagonal, entries 0, 4 and 8, is filled.
  double t[9] = {};
  for (int i = 0; i < 3; ++i) {
    if (curves[i]) {
      curves[i]->GetH(b[i], h[i], t[4 * i]);
    } else {
      h[i] = b[i] / mu[i];
      t[4 * i] = 1.0 / mu[i];
    }
  }
  frame.ToGlobal(h, H);
  frame.TensorToGlobal(t, dHdB);
}

void AnisotropicNonlinear::GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                                      double& w) const {
  const MaterialFrame frame(coordinate, point);
  double b[3], h[3];
  frame.ToLocal(B, b);
  w = 0.0;
  for (int i = 0; i < 3; ++i) {
    if (curves[i]) {
      double wi;
      curves[i]->GetEnergy(b[i], h[i], wi);
      w += wi;
    } else {
      h[i] = b[i] / mu[i];
      // A constant axis stores b * b / (2 mu): 1 T at 1000 mu0 gives h of about 796 A/m and 398
      // J/m3.
      w += 0.5 * b[i] * h[i];
    }
  }
  frame.ToGlobal(h, H);
}

// RigidMove fills move while moved is being initialised, so move must stay declared before moved
// in the class. Systems that are not cylindrical keep the angle pair (1, 0), a zero angle.
MaterialFrame::MaterialFrame(const VX_Coordinate* system_, const VX_ElementPoint& point)
    : system(system_), moved(point.RigidMove(&move)) {
  if (system->IsCylindrical()) {
    VX_3dPoint x;
    point.Position(&x);
    if (moved) x = move.Back(x);
    system->AngleAt(&x, &angle[0], &angle[1]);
  }
}

void MaterialFrame::ToLocal(const double* B, double* b) const {
  VX_3dVector v{B[0], B[1], B[2]};
  // The body's turn is undone before the system's axes are applied; ToGlobal goes through the same
  // two steps in reverse order.
  if (moved) v = move.TurnBack(v);
  VX_3dVector local;
  system->GlobalToLocalVector(&local, &v, angle);
  b[0] = local.x;
  b[1] = local.y;
  b[2] = local.z;
}

void MaterialFrame::ToGlobal(const double* h, double* H) const {
  const VX_3dVector v{h[0], h[1], h[2]};
  VX_3dVector g;
  system->LocalToGlobalVector(&g, &v, angle);
  if (moved) g = move.Turn(g);
  H[0] = g.x;
  H[1] = g.y;
  H[2] = g.z;
}

void MaterialFrame::TensorToGlobal(const double* t, double* T) const {
  system->TransformTensor(t, T, angle);
  if (moved) move.TurnTensor(T, T);
}

std::unique_ptr<VX_MagneticProperty> read_isotropic_model(VX_TextFile*,
                                                          const MagneticModelCard& card) {
  return std::make_unique<IsotropicNonlinear>(card.curveId);
}

std::unique_ptr<VX_MagneticProperty> read_laminated_model(VX_TextFile* input,
                                                          const MagneticModelCard& card) {
  return LaminatedCore::ReadDirection(input, card.packing, card.curveId);
}

// The curve id on the material card is not used: this model takes one id per axis from its own
// card.
std::unique_ptr<VX_MagneticProperty> read_anisotropic_model(VX_TextFile* input,
                                                            const MagneticModelCard&) {
  return AnisotropicNonlinear::Read(input);
}
