#pragma once

// The magnetic material table of the assembly benchmarks: one linear isotropic material
// of permeability mu0 at index 0.

#include "element/VX_MagnetoElementMatrix.h"

namespace vxbench {

struct AirMaterial {
  AirMaterial() = default;
  AirMaterial(const AirMaterial&) = delete;
  AirMaterial& operator=(const AirMaterial&) = delete;

  struct Unused : VX_ElementMagneticModel {
    void GetH(const double*, const VX_SolidRef&, double, double, double, double*,
              double*) const override {}
  };
  const VX_3dScalarTensor<double> mu{4.0e-7 * 3.14159265358979323846};
  const VX_MaterialTensor permeability{0, &mu, nullptr};
  const Unused model;
  const VX_MagneticMaterial air{&permeability, &model, 0};
  const VX_MagneticMaterial* entries[1] = {&air};
  const VX_MagneticMaterialTable table{entries, 1};
};

}  // namespace vxbench
