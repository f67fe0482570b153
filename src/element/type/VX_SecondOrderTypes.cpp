#include "element/type/VX_SecondOrderTypes.h"

#include <cstddef>
#include <utility>

#include "element/type/VX_SolidElementType.h"
#include "mesh/gen/VX_SecondOrder.h"

void publish_second_order_rules() {
  second_order_rules.Clear();
  for (int i = 0; i < VX_SolidElementType::RegistryCount(); ++i) {
    const VX_SolidElementType* type = VX_SolidElementType::Created(i);
    if (!type) continue;
    const VX_SolidElementType* selected = type->SelectedType();
    VX_SecondOrderRule rule;
    rule.nodes = type->NumNodes();
    // Only a shape's linear type is converted; another type with fewer nodes than the
    // selected one (none in a run) gets no selected type and fails the conversion.
    const bool converts = selected && selected->NumNodes() > type->NumNodes();
    if (selected && (!converts || type == type->LinearType())) {
      rule.selectedType = selected->RegistryIndex();
      rule.selectedNodes = selected->NumNodes();
      for (int j = rule.nodes; j < rule.selectedNodes; ++j) {
        const double* r = selected->NodeCoordinates(j);
        rule.weights.resize(rule.weights.size() + static_cast<size_t>(rule.nodes));
        type->ShapeFunctions(r[0], r[1], r[2], rule.weights.data() + rule.weights.size() - rule.nodes);
      }
    }
    second_order_rules.Set(type->RegistryIndex(), std::move(rule));
  }
}
