/*
 * Binds a step's solution and derivative into a potential field and turns them into edge values
 * and flux density. Construction attaches the mesh potentials; SetVectors must follow before
 * values are read, and UseStepRate may then swap the derivative slot. B takes two stages:
 * EdgeValues gathers an element's edge values, less the source potential where it applies, and the
 * point functions interpolate from that array. VX_OwnEdgeValues reads the whole mesh's edges once,
 * for loops over many elements.
 */
#include "post/VX_PostField.h"

#include "basic/VX_Check.h"
#include "domain/VX_MeshSetPotentials.h"
#include "mesh/core/VX_MeshSet.h"

VX_PostField::VX_PostField(VX_MeshSet* meshSet_, VX_MeshSetPotentials* potentials,
                           const VX_FluxDensityOptions& options_,
                           const VX_PotentialSettings& potential_,
                           const VX_AnalysisType& analysisType_, const VX_CoilFieldAccess* coils_)
    : meshSet(meshSet_),
      field(meshSet_ ? meshSet_->DomainCount() : 1),
      options(options_),
      potential(potential_),
      analysisType(analysisType_),
      coils(coils_) {
  // The initialiser list runs before this check, which is why it tests meshSet itself and falls
  // back to a count of 1.
  VX_CHECK(meshSet && potentials);
  field.SetPotentials(potentials->OwnMeshPotentials());
}

void VX_PostField::SetVectors(VX_DomainVectors<double>* solution_,
                              VX_DomainVectors<double>* derivative_) {
  solution = solution_;
  // With no derivative both slots hold the solution, so an edge of value 0.2 reads back 0.2 as its
  // rate, not 0.
  derivative = derivative_ ? derivative_ : solution_;
  field.SetVectors(solution, derivative);
}

void VX_PostField::UseStepRate(bool on) {
  // With stepRate null this does nothing in either direction, so switch off before clearing
  // stepRate; otherwise the old rate stays bound.
  if (stepRate) field.SetVectors(solution, on ? stepRate : derivative);
}

void VX_PostField::EdgeValues(const VX_MetricSolidRef& element, double* values) const {
  const bool subtract = subtract_source(element.Element());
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

void VX_PostField::EdgeValues(const VX_MetricSolidRef& element, const double* ownEdgeValues,
                              double* values) const {
  const bool subtract = subtract_source(element.Element());
  const VX_PrimitiveMesh* mesh = element.mesh->accessor;
  // ownEdgeValues is indexed by the own mesh's edge numbers; an element of another mesh would pick
  // wrong entries or run past the end.
  VX_CHECK(meshSet->OwnMesh() && mesh == meshSet->OwnMesh()->accessor);
  VX_ASourcePotentials* sources = field.sources;
  const int edges = element.Type()->num_edges;
  VX_CHECK(edges <= kMaxSolidEdges);
  for (int e = 0; e < edges; ++e) {
    const int edge = element.EdgeIndex(e);
    const double value = ownEdgeValues[edge];
    // The choice belongs to the element, not the edge: with a solved value of 5 and a source of 2,
    // a shared edge gives 3 to an element that subtracts and 5 to a neighbour that does not. The
    // cached array therefore has to hold the unsubtracted value.
    values[e] = subtract ? value - edge_source_value(sources, VX_ItemRef{edge, mesh}) : value;
  }
}

void VX_PostField::B_at_a_local_point(const VX_MetricSolidRef& element, double xi, double eta,
                                      double zeta, const double* edgeValues, double* B) {
  ::B_at_local_point(element, xi, eta, zeta, [edgeValues](int e) { return edgeValues[e]; }, B);
}

void VX_PostField::B_at_a_reference_point(const VX_MetricSolidRef& element,
                                          const VX_ReferencePoint& point,
                                          const double* edgeValues, double* B) {
  ::B_at_reference_point(element, point, [edgeValues](int e) { return edgeValues[e]; }, B);
}

void VX_PostField::B_at_a_local_point(const VX_MetricSolidRef& element, double xi, double eta,
                                      double zeta, double* B) const {
  double values[kMaxSolidEdges];
  EdgeValues(element, values);
  B_at_a_local_point(element, xi, eta, zeta, values, B);
}

const double* VX_OwnEdgeValues::Get() {
  // A missing mesh is remembered too: values stays empty and later calls return null without
  // another lookup. Nothing resets read, so a newly bound solution needs a new object.
  if (read) return values.empty() ? nullptr : values.data();
  read = true;
  const VX_Mesh* own = field.meshSet->OwnMesh();
  if (!own) return nullptr;
  const VX_PrimitiveMesh* mesh = own->accessor;
  const std::vector<VX_PotentialField::Entry>& entries = field.field.accessors[0].entries;
  const int d = mesh->meshNumber;
  VX_CHECK(d >= 0 && d < static_cast<int>(entries.size()));
  const VX_PotentialField::Entry& entry = entries[static_cast<size_t>(d)];
  VX_CHECK(entry.potentials && entry.block);
  values.resize(static_cast<size_t>(mesh->edges->Count()));
  edge_potential_values(*entry.potentials, *entry.block, mesh->edges->Count(), values.data());
  return values.data();
}
