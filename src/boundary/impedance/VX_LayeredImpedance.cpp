/*
 * Evaluates the depth functions of the layered surface impedance, builds the two layer matrices of
 * a material, and turns solved edge unknowns into the field and current below a face. Both face
 * evaluators first resolve the face's material, then let FaceFieldValues::Evaluate map the edge
 * functions, and sum the signed edge unknowns against them. The matrices depend on the material
 * alone, so the assembly and heat code can build one and use it for several faces.
 */
#include "boundary/impedance/VX_LayeredImpedance.h"

#include <cmath>

#include "basic/VX_Check.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_FaceProperty.h"

namespace {

// L_n(h) and L_{n-1}(h) by the three-term recurrence (L_{-1} taken as 0).
void laguerre_pair(int n, double h, double* ln, double* lnm1) {
  // With n = 0 the loop does not run and the pair stays (1, 0). For n = 2 and h = 1 it passes
  // through L_1 = 0 to L_2 = (2 * 0 - 1) / 2 = -0.5.
  double previous = 0.0;
  double current = 1.0;
  for (int k = 0; k < n; ++k) {
    const double next = ((2.0 * k + 1.0 - h) * current - k * previous) / (k + 1.0);
    previous = current;
    current = next;
  }
  *ln = current;
  *lnm1 = previous;
}

// Writes only the diagonal and the entries just below it, so the rest has to be zeroed first. Size
// 3 with c = 1 and beside = -1 gives the rows 1; -1, 2; 0, -1, 2.
void tridiagonal(int size, double c, double beside, VX_DenseSymmetricMatrix<double>& M) {
  M.Zero();
  for (int n = 0; n < size; ++n) {
    M(n, n) = n == 0 ? c : 2.0 * c;
    if (n > 0) M(n, n - 1) = beside;
  }
}

}  // namespace

double layer_depth_function(int n, double h) {
  double ln = 0.0;
  double lnm1 = 0.0;
  laguerre_pair(n, h, &ln, &lnm1);
  return std::exp(-0.5 * h) * (ln - lnm1);
}

double layer_derivative_polynomial(int n, double h) {
  if (n == 0) return -0.5;
  double ln = 0.0;
  double lnm1 = 0.0;
  laguerre_pair(n, h, &ln, &lnm1);
  return -0.5 * (ln + lnm1);
}

void layer_reluctivity_matrix(const VX_PolinomialImpedanceProperty& p,
                              VX_DenseSymmetricMatrix<double>& R) {
  const double c = 1.0 / (p.mu * 4.0 * (p.skinDepth * 0.5));
  tridiagonal(p.order + 1, c, c, R);
}

void layer_conductivity_matrix(const VX_PolinomialImpedanceProperty& p,
                               VX_DenseSymmetricMatrix<double>& C) {
  const double c = p.skinDepth * 0.5 * p.sigma;
  tridiagonal(p.order + 1, c, -c, C);
}

void print_layered_impedance_field(FILE* out, const VX_FaceRef& face, double xi, double eta,
                                   VX_MeshPotentials& potentials, const VX_Vector<double>& block,
                                   FaceFieldValues& work) {
  const auto* p = dynamic_cast<const VX_PolinomialImpedanceProperty*>(facet_face_property(face));
  VX_CHECK_MSG(p != nullptr, "prop");
  VX_CHECK_MSG(p->order <= 10, "false");
  work.Evaluate(face, xi, eta, false);
  const VX_FacetElement& record = face.Element();
  const int edges = face.Type()->num_edges;
  const int* list = face.mesh->facets->secondList.Array() + record.edgeStart;
  // Eleven slots hold n = 0 .. 10, which is why the order is checked above.
  VX_3dVector a[11] = {};
  for (int i = 0; i < edges; ++i) {
    int count = 0;
    const VARIABLE* v = potentials.EdgePotential(list[i]).Variables(count);
    const double s = facet_edge_sign(record, i);
    for (int n = 0; n < count && n <= p->order; ++n) {
      // An unknown with a negative position has no entry in the block to read, so it counts as
      // zero.
      if (v[n].position < 0) continue;
      a[n] = a[n] + (s * block.Get(v[n].position)) * work.edgeFunctions[i];
    }
  }
  const double delta = p->skinDepth;
  std::fprintf(out, "\n  x   bx  by   bz \n");
  for (int step = 0; step <= 50; ++step) {
    const double x = delta * step / 10.0;
    // With x = delta * step / 10 this is step / 5, so the last step reaches h = 10. The factor 2 /
    // delta below turns the derivative by h into one by x.
    const double h = 2.0 * x / delta;
    VX_3dVector v = {0.0, 0.0, 0.0};
    for (int n = 0; n <= p->order; ++n) {
      v = v + ((2.0 / delta) * std::exp(-0.5 * h) * layer_derivative_polynomial(n, h)) * a[n];
    }
    VX_3dVector b;
    vector_cross(&v, &work.normal, &b);
    std::fprintf(out, "  %15.5e  %15.5e  %15.5e  %15.5e \n", x, b.x, b.y, b.z);
  }
}

VX_3dVector layered_face_current(const VX_FaceRef& face, double xi, double eta,
                                 VX_MeshPotentials& potentials,
                                 const VX_Vector<double>& derivatives, FaceFieldValues& work) {
  const auto* p = dynamic_cast<const VX_PolinomialImpedanceProperty*>(facet_face_property(face));
  VX_CHECK_MSG(p != nullptr, "prop");
  work.Evaluate(face, xi, eta, false);
  const VX_FacetElement& record = face.Element();
  const int edges = face.Type()->num_edges;
  const int* list = face.mesh->facets->secondList.Array() + record.edgeStart;
  VX_3dVector sum = {0.0, 0.0, 0.0};
  for (int i = 0; i < edges; ++i) {
    int count = 0;
    const VARIABLE* v = potentials.EdgePotential(list[i]).Variables(count);
    double rate = 0.0;
    for (int n = 0; n < count && n <= p->order; ++n) {
      if (v[n].position < 0) continue;
      // Integral of phi_n over h from 0 to infinity. Rates 3 and 1 for n = 0 and 1 give 2 * 3 - 4
      // * 1 = 2; the factor delta / 2 from h to depth enters at the return.
      const double integral = n == 0 ? 2.0 : (n % 2 == 0 ? 4.0 : -4.0);
      rate += integral * derivatives.Get(v[n].position);
    }
    sum = sum + (facet_edge_sign(record, i) * rate) * work.edgeFunctions[i];
  }
  return (-p->sigma * 0.5 * p->skinDepth) * sum;
}
