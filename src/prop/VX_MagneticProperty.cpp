/*
 * Supplies what the magnetic models share: the evaluation point with its position and rigid move,
 * the base class's default answers, the iron-loss card, and the table of makers for the nonlinear
 * models. It also holds the linear model, whose GetH and GetHEnergy both get H from FieldOf.
 * FieldOf takes the magnetisation off B, divides by the permeability in the material's axes and
 * hands back the angle and move that GetH needs to turn the tensor the same way.
 */
#include "prop/VX_MagneticProperty.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "element/VX_ElementRef.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "prop/VX_Coupled2DAnisotropy.h"
#include "prop/VX_HysteresisModel.h"
#include "prop/VX_MagneticModels.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_TemperatureCurves.h"

std::unique_ptr<LOSS_PROPERTY> read_loss_property(VX_TextFile* input) {
  read_card(input, "* COODINATE_ID *   MASS_DENSITY  *  Ke   *  Kh *\n", "%d %lf %lf %lf");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %lf %lf %lf", &iv[0], &dv[0], &dv[1], &dv[2]);
  if (iv[0] < 0 || dv[0] <= 0.0 || dv[1] <= 0.0 || dv[2] <= 0.0)
    card_error(input, "the ID must be 0 or more and the three values more than 0");
  // The card gives the density first but the struct holds it last, hence the order dv[1], dv[2],
  // dv[0]. A card "1 7650 0.5 2" gives ke 0.5, kh 2 and massDensity 7650.
  return std::make_unique<LOSS_PROPERTY>(
      LOSS_PROPERTY{card_coordinate(input, 1, iv[0]), dv[1], dv[2], dv[0]});
}

// Unlike ElementId and RigidMove, this needs an element to be set.
void VX_ElementPoint::Position(VX_3dPoint* out) const {
  element->LocalToGlobal(xi, eta, zeta, out);
}

int VX_ElementPoint::ElementId() const { return element ? element->Element().id : 0; }

bool (*element_rigid_move)(const VX_SolidRef&, VX_RigidMove*) = nullptr;

bool VX_ElementPoint::RigidMove(VX_RigidMove* move) const {
  return element && element_rigid_move && element_rigid_move(*element, move);
}

VX_MagneticProperty::~VX_MagneticProperty() = default;

int VX_MagneticProperty::BHCurveId() const { VX_UNSUPPORTED(); }

// The outputs keep whatever the caller had in them, so a caller that may meet a model without this
// method must set them beforehand.
void VX_MagneticProperty::GetH(const double*, const VX_ElementPoint&, double*, double*) const {}

void VX_MagneticProperty::GetB(const double*, const VX_ElementPoint&, double*, double*) const {}

void VX_MagneticProperty::GetHEnergy(const double*, const VX_ElementPoint&, double*,
                                     double&) const {}

// The contents of permeability are moved into the base, so it must not be null; the emptied object
// is freed with the argument.
LinearMagneticProperty::LinearMagneticProperty(
    std::unique_ptr<VX_LinearProperty<double>> permeability, bool magnetic,
    const VX_Magnetization* magnetization)
    : VX_LinearProperty<double>(std::move(*permeability)),
      VX_MagneticProperty(linear_model),
      magnetic(magnetic),
      magnetization(magnetization) {}

std::unique_ptr<LinearMagneticProperty> LinearMagneticProperty::ReadPermeability(
    VX_TextFile* input, double mu, const VX_Magnetization* magnetization) {
  // The comparison is exact: only a mu equal to mu0 to the last bit counts as not magnetic. A
  // negative mu, which asks for the tensor card, is therefore magnetic whatever the card holds.
  return std::make_unique<LinearMagneticProperty>(read_linear_property(input, mu), mu != mu0,
                                                  magnetization);
}

void LinearMagneticProperty::Print(FILE* file) const {
  std::fprintf(file, "     Magnetic Permeability (H/m):");
  if (IsScalar()) {
    std::fprintf(file, "%12.5e\n", Value(0));
  } else {
    std::fprintf(file, "(%12.5e, %12.5e, %12.5e)\n", Value(0), Value(1), Value(2));
  }
}

bool LinearMagneticProperty::FieldOf(const double* B, const VX_ElementPoint& point, double* H,
                                     double* angle, VX_RigidMove& move) const {
  VX_3dVector b{B[0], B[1], B[2]};
  double M[3] = {0.0, 0.0, 0.0};
  // With B = 1 T, M = 1.2 T along it and a permeability of mu0, H is -0.2 / mu0, about -1.59e5
  // A/m.
  if (magnetization && magnetization->At(point, M)) b = b - VX_3dVector{M[0], M[1], M[2]};
  if (IsScalar()) {
    // A scalar has no axes to turn, so angle and move stay as the caller set them. Divide is given
    // the first component and works on three consecutive doubles.
    tensor->Divide(H, &b.x);
    return false;
  }
  // The tensor's axes turn with a rigidly moved body: B - M is divided in the body's
  // place as read and H turned back with the body.
  const bool moved = point.RigidMove(&move);
  if (moved) b = move.TurnBack(b);
  double a[2] = {1.0, 0.0};
  if (cylindrical) {
    VX_3dPoint x;
    point.Position(&x);
    if (moved) x = move.Back(x);
    coordinate->AngleAt(&x, &a[0], &a[1]);
  }
  VX_3dVector local, h;
  coordinate->GlobalToLocalVector(&local, &b, a);
  tensor->Divide(&h.x, &local.x);
  // From here local holds H in global components, no longer the flux density.
  coordinate->LocalToGlobalVector(&local, &h, a);
  if (moved) local = move.Turn(local);
  H[0] = local.x;
  H[1] = local.y;
  H[2] = local.z;
  if (angle) {
    angle[0] = a[0];
    angle[1] = a[1];
  }
  return moved;
}

void LinearMagneticProperty::GetH(const double* B, const VX_ElementPoint& point, double* H,
                                  double* dHdB) const {
  double angle[2] = {1.0, 0.0};
  VX_RigidMove move;
  const bool moved = FieldOf(B, point, H, angle, move);
  double inverse[9] = {};
  // The magnetisation does not depend on B, so it adds nothing to the derivative.
  for (int i = 0; i < 3; ++i) inverse[4 * i] = 1.0 / Value(i);
  if (IsScalar()) {
    for (int i = 0; i < 9; ++i) dHdB[i] = inverse[i];
  } else {
    coordinate->TransformTensor(inverse, dHdB, angle);
    // This must match FieldOf, which turned H by the same move; otherwise H and its derivative
    // would belong to different axes.
    if (moved) move.TurnTensor(dHdB, dHdB);
  }
}

void LinearMagneticProperty::GetHEnergy(const double* B, const VX_ElementPoint& point, double* H,
                                        double& w) const {
  VX_RigidMove move;
  FieldOf(B, point, H, nullptr, move);
  // In the magnet example of FieldOf this gives 0.5 * 1 * -1.59e5, about -8e4 J/m3, so w can be
  // negative.
  w = 0.5 * (B[0] * H[0] + B[1] * H[1] + B[2] * H[2]);
}

VX_MagneticModelReaders VX_MagneticModelReaders::Defaults() {
  // The order must be that of the struct's members: the makers have one common type, so a swapped
  // pair would still compile and build the wrong model.
  return {&read_isotropic_model,   &read_laminated_model,  &read_anisotropic_model,
          &read_temperature_model, &read_coupled_2d_model, &read_hysteresis_model};
}

VX_MagneticModelReaders magnetic_model_readers = VX_MagneticModelReaders::Defaults();
