#include "post/VX_PostField.h"

#include "basic/VX_Check.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_MeshSet.h"

VX_PostField::VX_PostField(VX_MeshSet* meshSet_, VX_MeshSetPotentials* potentials,
                           const VX_FluxDensityOptions& options_)
    : meshSet(meshSet_), field(meshSet_ ? meshSet_->DomainCount() : 1), options(options_) {
  VX_CHECK(meshSet && potentials);
  field.SetPotentials(potentials->OwnMeshPotentials());
}

void VX_PostField::SetVectors(VX_DomainVectors<double>* solution,
                              VX_DomainVectors<double>* derivative) {
  field.SetVectors(solution, derivative ? derivative : solution);
}

void VX_PostField::EdgeValues(const VX_MetricSolidRef& element, double* values) const {
  const VX_SolidElement& solid = element.Element();
  VX_CHECK(B_evaluable(options, solid));
  const bool subtract = subtract_source(options, solid);
  const VX_PrimitiveMesh* mesh = element.mesh->accessor;
  const VX_PotentialField::Accessor& accessor = field.accessors[0];
  VX_ASourcePotentials* sources = field.sources;
  const int edges = element.Type()->num_edges;
  VX_CHECK(edges <= kMaxSolidEdges);
  for (int e = 0; e < edges; ++e) {
    values[e] =
        edge_field_value(accessor, VX_ItemRef{element.EdgeIndex(e), mesh}, subtract, sources);
  }
}

void VX_PostField::B_at_a_local_point(const VX_MetricSolidRef& element, double xi, double eta,
                                      double zeta, const double* edgeValues, double* B) {
  ::B_at_local_point(element, xi, eta, zeta, [edgeValues](int e) { return edgeValues[e]; }, B);
}

void VX_PostField::B_at_a_local_point(const VX_MetricSolidRef& element, double xi, double eta,
                                      double zeta, double* B) const {
  double values[kMaxSolidEdges];
  EdgeValues(element, values);
  B_at_a_local_point(element, xi, eta, zeta, values, B);
}
