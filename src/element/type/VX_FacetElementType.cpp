#include "element/type/VX_FacetElementType.h"

#include "basic/VX_Check.h"
#include "mesh/data/VX_ElementTypeTable.h"

namespace {

// Every facet type of the process at its fixed index; null until the type is created.
const VX_FacetElementType* facet_registry[VX_FacetElementType::kRegistrySize];
}  // namespace

const VX_FacetElementType* VX_FacetElementType::Registry(int index) {
  VX_CHECK_INDEX(index, kRegistrySize);
  VX_CHECK(facet_registry[index] != nullptr);
  return facet_registry[index];
}

const VX_FacetElementType* VX_FacetElementType::Created(int index) {
  VX_CHECK_INDEX(index, kRegistrySize);
  return facet_registry[index];
}

int VX_FacetElementType::RegistryCount() { return kRegistrySize; }

void VX_FacetElementType::Register(int index) {
  if (index < 0) return;
  VX_CHECK_INDEX(index, kRegistrySize);
  VX_CHECK(facet_registry[index] == nullptr);
  registry_index = index;
  facet_registry[index] = this;
}

const double* VX_FacetElementType::NodeCoordinates(int i) const {
  VX_CHECK(i<NumNodes());
  VX_CHECK(i >= 0);
  return node_coordinates + 2 * i;
}

void VX_FacetElementType::ShapeFunctions(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::ShapeDerivatives(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::SecondDerivatives(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::EdgeFunctions(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::EdgeCurls(double, double, double*) const { VX_UNSUPPORTED(); }

void VX_FacetElementType::Refine(const VX_FaceRef&, VX_Mesh&) const { VX_UNSUPPORTED(); }

int VX_FacetElementType::IsInside(double a, double b) const {
  return a >= -1.001 && a <= 1.001 && b >= -1.001 && b <= 1.001 ? 1 : 0;
}

int VX_FacetElementType::FacetFlag() const { VX_UNSUPPORTED(); }

void VX_FacetElementType::SetFileTables(const int* post_order, const int* femap_order,
                                        const int* mirvo_order, int ideas, int femap,
                                        int noryx) {
  post_node_order = post_order;
  femap_node_order = femap_order;
  mirvo_node_order = mirvo_order;
  ideas_code = ideas;
  femap_code = femap;
  noryx_code = noryx;
}

void VX_FacetElementType::RecordSizes() const {
  if (num_nodes <= 0) return;  // a type without nodes has nothing to record
  element_type_table.SetFacet(
      registry_index, VX_FacetTypeSizes{num_nodes, num_edges, edge_table, Name(), num_sides});
}
