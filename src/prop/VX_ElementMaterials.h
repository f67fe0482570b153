#pragma once

#include <vector>

#include "element/VX_CurrentoElementMatrix.h"
#include "element/VX_MagnetoElementMatrix.h"
#include "prop/VX_PropertiesSet.h"

// The solid materials of a property set as the element matrices and their assembly
// read them, by solid property index (the resolved property field of a solid record):
// the conductivities of the conducting materials, and the magnetic materials with
// their permeability (linear models), their model and their region kind. Built once
// from the materials, whose tensors, coordinate systems and models it borrows: the
// materials must outlive it and keep their models.
class VX_ElementMaterials {
 public:
  explicit VX_ElementMaterials(const VX_SolidProperties& solids);
  VX_ElementMaterials(const VX_ElementMaterials&) = delete;
  VX_ElementMaterials& operator=(const VX_ElementMaterials&) = delete;

  // Views valid while this object lives.
  VX_ConductivityTable Conductivities() const;
  VX_MagneticMaterialTable Magnetic() const;

 private:
  // A material's model queried at an element point.
  class ModelQuery : public VX_ElementMagneticModel {
   public:
    explicit ModelQuery(const VX_MagneticProperty* model_) : model(model_) {}
    void GetH(const double* B, const VX_SolidRef& element, double xi, double eta, double zeta,
              double* H, double* dHdB) const override;

   private:
    const VX_MagneticProperty* model;
  };

  // One entry per material; the pointer tables point into these, which never grow
  // after construction.
  std::vector<VX_MaterialTensor> conductivities;
  std::vector<VX_MaterialTensor> permeabilities;
  std::vector<ModelQuery> models;
  std::vector<VX_MagneticMaterial> magnetic;
  std::vector<const VX_Conductivity*> conductivityEntries;
  std::vector<const VX_MagneticMaterial*> magneticEntries;
};
