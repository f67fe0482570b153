/*
 * Adds the element matrices of a solid mesh to the global symmetric matrix, for the magnetic
 * (curl-curl) and the conductivity terms, and computes the Joule heat of single elements. Each
 * assembly loop picks elements by material, binds the metric, integrates the element matrix and
 * scatters it with the potentials and signs that ElementItems collects. Elements along a sliding
 * surface can also be added pair by pair, with a factor. Throughout, an element's unknowns are
 * ordered edges first and then nodes, and its matrix is a packed lower triangle; the items, the
 * derivatives and the matrix rows have to agree on both.
 */
#include "potential/VX_A_Assembly.h"

#include <vector>

#include "basic/VX_Check.h"
#include "matrix/block/VX_BlockElementAssembly.h"
#include "potential/VX_MeshPotentials.h"

// The property must be a valid index into the table, which the check enforces. The entry itself
// may be null, and callers treat that as an element without magnetic material and leave it out.
const VX_MagneticMaterial* element_magnetic_material(const VX_MagneticMaterialTable& table,
                                                     const VX_SolidElement& element) {
  VX_CHECK(element.property >= 0 && element.property < table.count);
  return table.entries[element.property];
}

// A null entry marks an element that does not conduct; the assembly skips it and the Joule heat is
// 0.
const VX_Conductivity* element_conductivity(const VX_ConductivityTable& table,
                                            const VX_SolidElement& element) {
  VX_CHECK(element.property >= 0 && element.property < table.count);
  return table.entries[element.property];
}

namespace {

// The potentials and signs of one element's items, edges first, then (with nodes)
// its nodes with sign +1; sized once for the largest element of the mesh.
class ElementItems {
 public:
  // Both arrays keep this size for the whole loop, so no element causes an allocation.
  ElementItems(int maxEdges, int maxNodes)
      : potentials(static_cast<size_t>(maxEdges + maxNodes)),
        signs(static_cast<size_t>(maxEdges + maxNodes)) {}

  // Returns the number of items.
  int Take(VX_MeshPotentials& p, const VX_SolidRef& element, bool withNodes) {
    // For an element with 6 edges and 4 nodes, n is 6 without nodes and 10 with them, the nodes
    // filling places 6 to 9. Places from n on may still hold the items of an earlier element, so
    // callers must use the returned count and not the size of the arrays.
    const VX_SolidElementType* type = element.Type();
    const int edges = type->num_edges;
    const int n = withNodes ? edges + type->num_nodes : edges;
    VX_CHECK(n <= static_cast<int>(potentials.size()));
    for (int i = 0; i < edges; ++i) {
      potentials[static_cast<size_t>(i)] = p.EdgePotential(element.EdgeIndex(i));
      signs[static_cast<size_t>(i)] = element.EdgeSign(i);
    }
    for (int a = edges; a < n; ++a) {
      potentials[static_cast<size_t>(a)] = p.NodePotential(element.NodeIndex(a - edges));
      signs[static_cast<size_t>(a)] = 1.0;
    }
    return n;
  }

  std::vector<VX_PotentialRef> potentials;
  std::vector<double> signs;
};

// Integrates M over every conducting element and adds it.
template <class Matrix>
void assemble_conductivity(VX_MeshPotentials& potentials, Matrix& M,
                           VX_BlockSymmetricMatrix<double>& matrix, bool withNodes) {
  // The flag withNodes has to match the type of M: it sets how many items Take collects, and that
  // number must equal the rows of M's element matrix.
  VX_Mesh& mesh = *potentials.mesh;
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  ElementItems items(solids.maxEdges, withNodes ? solids.maxNodes : 0);
  VX_BlockElementAssembly assembly(matrix);
  // One reference serves the whole loop: it keeps pointers to the mesh and the metric, and only
  // its index changes.
  VX_MetricSolidRef ref(0, &mesh, &metric);
  const int count = solids.Count();
  for (int e = 0; e < count; ++e) {
    ref.index = e;
    // The test needs the new index but not the metric, so elements that do not conduct cost
    // neither a metric nor an integration.
    if (!element_conductivity(M.table, ref.Element())) continue;
    ref.BindMetric();
    // The element's rows come from memory while its matrix is formed.
    const int n = items.Take(potentials, ref, withNodes);
    assembly.Prefetch(n, items.potentials.data());
    M.Integrate(ref);
    // The element matrix is in the element's own edge directions; the signs passed along turn its
    // terms to the directions of the global edge unknowns.
    assembly.AddSymmetric(n, items.potentials.data(), items.signs.data(), M.GetData());
  }
}

// w_k: the signed derivative of each edge unknown, then each node unknown.
int element_derivatives(const VX_MetricSolidRef& element, VX_ItemValues& derivatives,
                        bool withNodes, double* w) {
  // The order of w is that of the matrix rows: edge i is at i and node a at edges + a. The sign
  // brings the global edge value into the element's own edge direction; nodes have no direction
  // and need none. The caller provides room for the returned number of values.
  const VX_SolidElementType* type = element.Type();
  const int edges = type->num_edges;
  for (int i = 0; i < edges; ++i)
    w[i] = element.EdgeSign(i) * derivatives.EdgeValue(element.EdgeIndex(i));
  if (!withNodes) return edges;
  for (int a = 0; a < type->num_nodes; ++a)
    w[edges + a] = derivatives.NodeValue(element.NodeIndex(a));
  return edges + type->num_nodes;
}

// The Joule-heat sum over the packed matrix of w: the edge pairs (each off-diagonal
// pair twice), then every node's pairs with the edges, then the node pairs; pairs with
// a zero factor are skipped.
double quadratic_form(const double* packed, const double* w, int edges, int n) {
  // Row i of the packed triangle starts at i(i+1)/2 and ends with its diagonal, so row 3 covers
  // entries 6 to 9. With two edges, w = (1, 2) and packed = (3, 1, 4), the sum is 3 + 2*2*1*1 +
  // 2*2*4 = 23.
  double Q = 0.0;
  for (int i = 0; i < edges; ++i) {
    if (w[i] == 0.0) continue;
    const double* row = packed + i * (i + 1) / 2;
    for (int k = 0; k < i; ++k) {
      if (w[k] != 0.0) Q += 2.0 * w[i] * w[k] * row[k];
    }
    Q += w[i] * w[i] * row[i];
  }
  // A node's row comes after all edge rows, so its first `edges` entries are exactly its pairs
  // with the edges, and the lower triangle holds each of them once; hence the factor 2.
  for (int a = edges; a < n; ++a) {
    if (w[a] == 0.0) continue;
    const double* row = packed + a * (a + 1) / 2;
    for (int i = 0; i < edges; ++i) {
      if (w[i] != 0.0) Q += 2.0 * w[a] * w[i] * row[i];
    }
  }
  // The node pairs have a pass of their own, after all the mixed pairs. Merging the two loops
  // would change the order of the additions and with it possibly the last digits of the result.
  for (int a = edges; a < n; ++a) {
    if (w[a] == 0.0) continue;
    const double* row = packed + a * (a + 1) / 2;
    for (int b = edges; b < a; ++b) {
      if (w[b] != 0.0) Q += 2.0 * w[a] * w[b] * row[b];
    }
    Q += w[a] * w[a] * row[a];
  }
  return Q;
}

template <class Matrix>
double joule_heat(Matrix& M, const VX_MetricSolidRef& element, VX_ItemValues& derivatives,
                  bool withNodes) {
  // An element that does not conduct returns before the integration. The metric is not bound here,
  // whereas the assembly loops bind it before Integrate, so the caller has to pass the element
  // with its metric ready.
  if (!element_conductivity(M.table, element.Element())) return 0.0;
  M.Integrate(element);
  constexpr int kMaxItems = 64;
  double w[kMaxItems];
  // element_derivatives fills w without a bound of its own, so the row count is checked against
  // its 64 places first.
  VX_CHECK(M.GetNumRows() <= kMaxItems);
  const int n = element_derivatives(element, derivatives, withNodes, w);
  return quadratic_form(M.GetData(), w, element.Type()->num_edges, n);
}

}  // namespace

namespace {

// The curl-curl matrices of the elements with a linear material whose region is
// deformable (or, without `deformable`, is not), times factor.
void assemble_linear_curl_curl(VX_MeshPotentials& potentials,
                               const VX_MagneticMaterialTable& materials,
                               VX_BlockSymmetricMatrix<double>& matrix, bool deformable,
                               double factor) {
  // The edge unknowns are the only ones here, so the items are sized and taken without nodes.
  VX_Mesh& mesh = *potentials.mesh;
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_A_MagnetoElementMatrix<VX_MetricSolidRef> K(solids.maxEdges, materials);
  ElementItems items(solids.maxEdges, 0);
  VX_BlockElementAssembly assembly(matrix);
  VX_MetricSolidRef ref(0, &mesh, &metric);
  std::vector<double> scaled;
  const int count = solids.Count();
  for (int e = 0; e < count; ++e) {
    ref.index = e;
    const VX_MagneticMaterial* material = element_magnetic_material(materials, ref.Element());
    // Region kind 2 is the deformable one. With `deformable` false an element of kind 2 is
    // skipped, with true any other kind is. Elements without a material or with a nonlinear one
    // are left out in both cases.
    if (!material || (material->regionKind == 2) != deformable || !material->IsLinear()) continue;
    ref.BindMetric();
    // The element's rows come from memory while its matrix is formed.
    const int n = items.Take(potentials, ref, false);
    assembly.Prefetch(n, items.potentials.data());
    K.Integrate(ref);
    const double* values = K.GetData();
    if (factor != 1.0) {
      // The packed triangle of n unknowns has n(n+1)/2 values, 21 for 6 edges. They are scaled in
      // a copy, as K only lends its data, and the copy's memory is reused from element to element.
      const size_t size = static_cast<size_t>(n) * static_cast<size_t>(n + 1) / 2;
      scaled.assign(values, values + size);
      for (double& v : scaled) v *= factor;
      values = scaled.data();
    }
    assembly.AddSymmetric(n, items.potentials.data(), items.signs.data(), values);
  }
}

}  // namespace

// Takes the linear elements outside deformable regions, unscaled; the deformable ones have to be
// added by assemble_deformable_magnetic_matrix. No element is taken by both.
void assemble_magnetic_matrix(VX_MeshPotentials& potentials,
                              const VX_MagneticMaterialTable& materials,
                              VX_BlockSymmetricMatrix<double>& matrix) {
  assemble_linear_curl_curl(potentials, materials, matrix, false, 1.0);
}

void assemble_deformable_magnetic_matrix(VX_MeshPotentials& potentials,
                                         const VX_MagneticMaterialTable& materials,
                                         VX_BlockSymmetricMatrix<double>& matrix, double factor) {
  assemble_linear_curl_curl(potentials, materials, matrix, true, factor);
}

namespace {

// The terms of element matrix M of the elements along a sliding surface that `takes`
// admits, pair by pair through the matrix's potential-pair assembly, times factor.
// Returns the elements visited.
template <class Matrix, class Takes>
int assemble_sliding_pairs(VX_MeshPotentials& potentials, Matrix& M, const Takes& takes,
                           VX_BlockSymmetricMatrix<double>& matrix, double factor) {
  // This loop goes through add_potential_pairs instead of the block assembly of the other loops,
  // so there are no rows to prefetch and the items can be collected after the integration.
  VX_Mesh& mesh = *potentials.mesh;
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  ElementItems items(solids.maxEdges, 0);
  VX_MetricSolidRef ref(0, &mesh, &metric);
  int visited = 0;
  const int count = solids.Count();
  for (int e = 0; e < count; ++e) {
    ref.index = e;
    // The mark is tested first, so `takes` and its material lookup run only for elements along the
    // surface.
    if (!(ref.Element().flags & VX_SolidElement::SlidingMark) || !takes(ref.Element())) continue;
    ++visited;
    ref.BindMetric();
    M.Integrate(ref);
    const int n = items.Take(potentials, ref, false);
    add_potential_pairs(matrix, n, items.potentials.data(), items.signs.data(), M.GetData(),
                        factor);
  }
  return visited;
}

}  // namespace

// The filter admits the same materials as assemble_magnetic_matrix: linear and not of region kind
// 2. A change to one of the two has to be made in the other, or the sliding elements no longer
// match that matrix's selection.
int assemble_sliding_magnetic_matrix(VX_MeshPotentials& potentials,
                                     const VX_MagneticMaterialTable& materials,
                                     VX_BlockSymmetricMatrix<double>& matrix, double factor) {
  VX_A_MagnetoElementMatrix<VX_MetricSolidRef> K(potentials.mesh->solids->maxEdges, materials);
  const auto linear = [&materials](const VX_SolidElement& element) {
    const VX_MagneticMaterial* material = element_magnetic_material(materials, element);
    return material && material->regionKind != 2 && material->IsLinear();
  };
  return assemble_sliding_pairs(potentials, K, linear, matrix, factor);
}

// Works on the edge unknowns only, like assemble_current_matrix without nodes. The result is the
// number of marked elements that conduct, 0 when there are none.
int assemble_sliding_current_matrix(VX_MeshPotentials& potentials,
                                    const VX_ConductivityTable& conductivities,
                                    VX_BlockSymmetricMatrix<double>& matrix, double factor) {
  VX_A_CurrentoElementMatrix<VX_MetricSolidRef> C(potentials.mesh->solids->maxEdges,
                                                  conductivities);
  const auto conducting = [&conductivities](const VX_SolidElement& element) {
    return element_conductivity(conductivities, element) != nullptr;
  };
  return assemble_sliding_pairs(potentials, C, conducting, matrix, factor);
}

// Each unordered pair is passed on once, the diagonal included, so 3 potentials give 6 calls. A
// pair's term is its packed value times both signs and the factor: signs 1 and -1, factor 2 and
// value 3 give -6. On the diagonal the sign appears twice and cancels.
void add_potential_pairs(VX_BlockSymmetricMatrix<double>& matrix, int n,
                         const VX_PotentialRef* potentials, const double* signs,
                         const double* packed, double factor) {
  for (int i = 0; i < n; ++i) {
    const double si = signs[i] * factor;
    const double* row = packed + i * (i + 1) / 2;
    for (int j = 0; j <= i; ++j) {
      matrix.AddPotentialPairSymmetric(potentials[i], potentials[j], si * signs[j] * row[j]);
    }
  }
}

void assemble_current_matrix(VX_MeshPotentials& potentials,
                             const VX_ConductivityTable& conductivities,
                             VX_BlockSymmetricMatrix<double>& matrix, bool withNodes) {
  const VX_SolidElementArray& solids = *potentials.mesh->solids;
  // The two element matrices are different types, so the choice is made here once and the loop is
  // compiled for each. With nodes, the matrix also has rows for the node potentials, and M is
  // given the largest node count as well.
  if (withNodes) {
    VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef> M(solids.maxEdges, solids.maxNodes,
                                                        conductivities);
    assemble_conductivity(potentials, M, matrix, true);
  } else {
    VX_A_CurrentoElementMatrix<VX_MetricSolidRef> M(solids.maxEdges, conductivities);
    assemble_conductivity(potentials, M, matrix, false);
  }
}

// For the matrix with edge unknowns only: the node derivatives are never read.
double element_joule_heat(VX_A_CurrentoElementMatrix<VX_MetricSolidRef>& M,
                          const VX_MetricSolidRef& element, VX_ItemValues& derivatives) {
  return joule_heat(M, element, derivatives, false);
}

// This matrix has node rows too, so the node derivatives have to be present in `derivatives`
// beside those of the edges.
double element_joule_heat(VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef>& M,
                          const VX_MetricSolidRef& element, VX_ItemValues& derivatives) {
  return joule_heat(M, element, derivatives, true);
}
