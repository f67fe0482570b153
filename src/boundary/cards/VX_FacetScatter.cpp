/*
 * Scatters a facet's local edge and node terms into a dense vector by expanding each potential
 * into its variables. Terms are added, never assigned, so facets sharing an edge accumulate and
 * the caller must initialise w.
 */
#include "boundary/cards/VX_FacetScatter.h"

#include "basic/VX_Check.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "element/VX_ElementRef.h"
#include "element/type/VX_FacetElementType.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"

namespace {

void add_at_variables(const VX_PotentialRef& ref, double value, double* w, int n) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  // A potential tied to several variables spreads its term: value 4 with coefficients 0.5 and -1
  // adds 2 and -4. With a count of 0 nothing is added.
  for (int k = 0; k < count; ++k) {
    VX_CHECK(v[k].position >= 0 && v[k].position < n);
    w[v[k].position] += v[k].coefficient * value;
  }
}

}  // namespace

void add_facet_terms(VX_MeshPotentials& potentials, const VX_FaceRef& face, const double* edgeTerms,
                     const double* nodeTerms, double* w, int n) {
  const VX_FacetElement& record = face.Element();
  const VX_FacetElementType* type = face.Type();
  const int* edges = face.mesh->facets->secondList.Array() + record.edgeStart;
  for (int j = 0; j < type->num_edges; ++j) {
    add_at_variables(potentials.EdgePotential(edges[j]), facet_edge_sign(record, j) * edgeTerms[j],
                     w, n);
  }
  if (!nodeTerms) return;
  for (int i = 0; i < type->num_nodes; ++i) {
    add_at_variables(potentials.NodePotential(face.NodeIndex(i)), nodeTerms[i], w, n);
  }
}
