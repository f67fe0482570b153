/*
 * Lays out the solid materials as pointer tables indexed by solid property. The constructor fills
 * the value arrays and points the tables into them; Conductivities and Magnetic hand out views of
 * these tables. ModelQuery passes an element matrix's request for H on to the material's own
 * model.
 */
#include "prop/VX_ElementMaterials.h"

namespace {

VX_MaterialTensor tensor_of(const VX_LinearProperty<double>& property) {
  return {property.cylindrical, property.tensor.get(), property.coordinate};
}

}  // namespace

void VX_ElementMaterials::ModelQuery::GetH(const double* B, const VX_SolidRef& element, double xi,
                                           double eta, double zeta, double* H, double* dHdB) const {
  // The point lives on this stack frame and refers to the caller's element, so it is valid just
  // for the duration of the model's call.
  VX_ElementPoint point;
  point.element = &element;
  point.xi = xi;
  point.eta = eta;
  point.zeta = zeta;
  model->GetH(B, point, H, dHdB);
}

VX_ElementMaterials::VX_ElementMaterials(const VX_SolidProperties& solids) {
  const size_t count = static_cast<size_t>(solids.Count());
  // The arrays get their final size before addresses are taken; a later reallocation would leave
  // the entry tables pointing at freed memory.
  conductivities.resize(count);
  permeabilities.resize(count);
  magnetic.resize(count);
  models.reserve(count);
  conductivityEntries.assign(count, nullptr);
  magneticEntries.assign(count, nullptr);
  for (size_t i = 0; i < count; ++i) {
    const VX_MagneticSolidProperty& material = *solids[static_cast<int>(i)];
    if (material.conductivity) {
      conductivities[i] = tensor_of(*material.conductivity);
      conductivityEntries[i] = &conductivities[i];
    }
    // Added even for a null model, so that models[i] stays aligned with material i; the null entry
    // in magneticEntries keeps it out of the table.
    models.emplace_back(material.model.get());
    if (!material.model) continue;
    VX_MagneticMaterial& entry = magnetic[i];
    if (const VX_LinearProperty<double>* mu = material.model->LinearProperty()) {
      permeabilities[i] = tensor_of(*mu);
      entry.permeability = &permeabilities[i];
    }
    entry.model = &models[i];
    // Bits 4 and 5 of the flags: 0x20 gives 2.
    entry.regionKind = (material.solidFlags >> 4) & 3;
    magneticEntries[i] = &entry;
  }
}

VX_ConductivityTable VX_ElementMaterials::Conductivities() const {
  return {conductivityEntries.data(), static_cast<int>(conductivityEntries.size())};
}

VX_MagneticMaterialTable VX_ElementMaterials::Magnetic() const {
  return {magneticEntries.data(), static_cast<int>(magneticEntries.size())};
}
