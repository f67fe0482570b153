/*
 * Adds one rule point's share of the Laplace matrix, using the metric already bound to the
 * element.
 */
#include "element/VX_GradMatrix.h"

template <class Ref>
void VX_GradMatrix<Ref>::AddPoint(double xi, double eta, double zeta, double weight) {
  VX_SolidMetric<Ref>& metric = *this->Bound().metric;
  metric.Evaluate(xi, eta, zeta);
  const double s = weight * metric.Determinant();
  metric.ComputeGlobalGradients();
  const double* grad = metric.global_gradients.get();
  const int nodes = metric.type->num_nodes;
  for (int j = 0; j < nodes; ++j) {
    const double* gj = grad + 3 * j;
    // Packed row j starts after the j (j + 1) / 2 values of the rows above; row 3 starts at 6.
    double* row = this->values + j * (j + 1) / 2;
    for (int k = 0; k <= j; ++k) {
      const double* gk = grad + 3 * k;
      row[k] += s * (gj[0] * gk[0] + gj[1] * gk[1] + gj[2] * gk[2]);
    }
  }
}

template class VX_GradMatrix<VX_MetricSolidRef>;
