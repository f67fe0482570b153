#include "prop/VX_MagneticProperty.h"

#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Coordinate.h"
#include "io/VX_CardInput.h"
#include "prop/VX_MaterialConstants.h"

std::unique_ptr<LOSS_PROPERTY> read_loss_property(VX_TextFile* input) {
  read_card(input, "* COODINATE_ID *   MASS_DENSITY  *  Ke   *  Kh *\n", "%d %lf %lf %lf");
  int* iv = CARD_INPUT.ival;
  double* dv = CARD_INPUT.dval;
  std::sscanf(CARD_INPUT.line, "%d %lf %lf %lf", &iv[0], &dv[0], &dv[1], &dv[2]);
  if (iv[0] < 0 || dv[0] <= 0.0 || dv[1] <= 0.0 || dv[2] <= 0.0) card_error(input);
  return std::make_unique<LOSS_PROPERTY>(
      LOSS_PROPERTY{find_coordinate(iv[0]), dv[1], dv[2], dv[0]});
}

VX_MagneticProperty::~VX_MagneticProperty() = default;

int VX_MagneticProperty::BHCurveId() const { VX_UNSUPPORTED(); }

LinearMagneticProperty::LinearMagneticProperty(
    std::unique_ptr<VX_LinearProperty<double>> permeability, bool magnetic)
    : VX_LinearProperty<double>(std::move(*permeability)),
      VX_MagneticProperty(linear_model),
      magnetic(magnetic) {}

std::unique_ptr<LinearMagneticProperty> LinearMagneticProperty::ReadPermeability(VX_TextFile* input,
                                                                                 double mu) {
  return std::make_unique<LinearMagneticProperty>(read_linear_property(input, mu), mu != mu0);
}

void LinearMagneticProperty::Print(FILE* file) const {
  std::fprintf(file, "     Magnetic Permeability (H/m):");
  if (IsScalar()) {
    std::fprintf(file, "%12.5e\n", Value(0));
  } else {
    std::fprintf(file, "(%12.5e, %12.5e, %12.5e)\n", Value(0), Value(1), Value(2));
  }
}

namespace {

template <const char* const* what>
VX_MagneticProperty* missing_model(VX_TextFile*, const MagneticModelCard&) {
  stop_missing_material_part(*what);
}

constexpr const char* isotropic_name = "The isotropic nonlinear model (IsotropicNonlinear)";
constexpr const char* laminated_name = "The laminated-core model (LaminatedCore)";
constexpr const char* anisotropic_name = "The anisotropic nonlinear model (AnisotropicNonlinear)";
constexpr const char* temperature_name =
    "The temperature-dependent model (TemparatureDependentNonlinear)";
constexpr const char* coupled_name = "The coupled two-dimensional anisotropy (Coupled2DAnisotropy)";
constexpr const char* hysteresis_name = "The vector hysteresis model (J_A_2D_parameter)";

}  // namespace

VX_MagneticModelReaders VX_MagneticModelReaders::Defaults() {
  return {&missing_model<&isotropic_name>,   &missing_model<&laminated_name>,
          &missing_model<&anisotropic_name>, &missing_model<&temperature_name>,
          &missing_model<&coupled_name>,     &missing_model<&hysteresis_name>};
}

VX_MagneticModelReaders magnetic_model_readers = VX_MagneticModelReaders::Defaults();
