/*
 * Adds the contribution of one integration point to the packed lower triangle of a solid's
 * conductivity matrix. Binding an element fetches its conductivity; each point then evaluates the
 * metric, rotates the tensor and accumulates edge products, followed by node rows in the combined
 * matrix.
 */
#include "element/VX_CurrentoElementMatrix.h"

#include "basic/VX_Check.h"

namespace {

inline double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Edge-edge block: for every edge i and j <= i, packed (i, j) += s t(N_i) . N_j.
void add_edge_block(const VX_GlobalTensor& t, const double* N, int edges, double s,
                    double* values) {
  for (int i = 0; i < edges; ++i) {
    double g[3];
    t.Multiply(N + 3 * i, g);
    // Row i starts after the 1 + 2 + ... + i entries of the rows above it; row 3 starts at 3 * 4 /
    // 2 = 6.
    double* row = values + i * (i + 1) / 2;
    for (int j = 0; j <= i; ++j) row[j] += s * dot(g, N + 3 * j);
  }
}

}  // namespace

// Replaces the previous element's conductivity, possibly with null, which AddPoint then refuses.
void VX_ConductivityLookup::Fetch(const VX_SolidElement& element) {
  VX_CHECK(element.property >= 0 && element.property < table.count);
  conductivity = table.entries[element.property];
}

template <class Ref>
void VX_A_CurrentoElementMatrix<Ref>::AddPoint(double xi, double eta, double zeta,
                                               double weight) {
  VX_CHECK(conductivity != nullptr);
  VX_SolidMetric<Ref>& metric = *this->Bound().metric;
  metric.Evaluate(xi, eta, zeta);
  // The determinant belongs to the point just evaluated and turns the reference weight into a
  // global volume.
  const double s = weight * metric.Determinant();
  metric.ComputeEdgeFunctions();
  const VX_GlobalTensor t(*conductivity, metric);
  add_edge_block(t, metric.edge_functions.get(), metric.type->num_edges, s, this->values);
}

template <class Ref>
void VX_A_Phi_CurrentoElementMatrix<Ref>::AddPoint(double xi, double eta, double zeta,
                                                   double weight) {
  VX_CHECK(conductivity != nullptr);
  VX_SolidMetric<Ref>& metric = *this->Bound().metric;
  metric.Evaluate(xi, eta, zeta);
  const double s = weight * metric.Determinant();
  metric.ComputeEdgeFunctions();
  const VX_GlobalTensor t(*conductivity, metric);
  const int edges = metric.type->num_edges;
  const int nodes = metric.type->num_nodes;
  const double* N = metric.edge_functions.get();
  add_edge_block(t, N, edges, s, this->values);
  metric.ComputeGlobalGradients();
  const double* grad = metric.global_gradients.get();
  for (int k = 0; k < nodes; ++k) {
    double q[3];
    t.Multiply(grad + 3 * k, q);
    // Row E + k: the node-edge entries, then the node-node entries up to the diagonal.
    double* row = this->values + (edges + k) * (edges + k + 1) / 2;
    for (int l = 0; l < edges; ++l) row[l] += s * dot(q, N + 3 * l);
    double* nodeRow = row + edges;
    for (int l = 0; l <= k; ++l) nodeRow[l] += s * dot(q, grad + 3 * l);
  }
}

template class VX_A_CurrentoElementMatrix<VX_MetricSolidRef>;
template class VX_A_Phi_CurrentoElementMatrix<VX_MetricSolidRef>;
