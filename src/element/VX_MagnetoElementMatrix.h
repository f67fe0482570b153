#pragma once

#include <memory>
#include <optional>

#include "element/VX_ElementMatrix.h"
#include "element/VX_ItemValues.h"
#include "element/VX_MaterialTensor.h"
#include "element/VX_SolidMetric.h"
#include "matrix/vector/VX_DenseVector.h"

class StopWatch;

// The magnetic model of a solid material as the magnetostatic element matrices query
// it. The materials give every model one; the matrices only read it.
class VX_ElementMagneticModel {
 public:
  virtual ~VX_ElementMagneticModel() = default;
  // H (A/m) and dH/dB (m/H, 3 x 3 row-major) at the flux density B (T) at the reference
  // point (xi, eta, zeta) of the element; vectors in global components.
  virtual void GetH(const double* B, const VX_SolidRef& element, double xi, double eta, double zeta,
                    double* H, double* dHdB) const = 0;
};

// What the magnetostatic matrices and their assembly read of one solid material.
struct VX_MagneticMaterial {
  // The permeability (H/m) of a linear model; null for every other model.
  const VX_MaterialTensor* permeability = nullptr;
  // The model; never null in a table entry.
  const VX_ElementMagneticModel* model = nullptr;
  // The region kind of the material: 0 fixed, 1 rigid, 2 deformable.
  int regionKind = 0;

  bool IsLinear() const { return permeability != nullptr; }
};

// The magnetic materials of the solids by solid property index (the resolved property
// field of a solid record); an entry is null for a material without a magnetic model.
// Not owned.
struct VX_MagneticMaterialTable {
  const VX_MagneticMaterial* const* entries = nullptr;
  int count = 0;
};

// The flux density (T) at the reference centre of the element the metric is bound to:
// the metric is evaluated there and B = sum of edgeValues[k] times the curl of edge
// function k. The edge values carry the element's edge-direction signs.
template <class Ref>
void B_at_element_center(VX_SolidMetric<Ref>& metric, const double* edgeValues, double* B);
inline void B_at_element_center(const VX_MetricSolidRef& element, const double* edgeValues,
                                double* B) {
  B_at_element_center(*element.metric, edgeValues, B);
}

// The magnetic (curl-curl) matrix of the edge unknowns of one solid element with a
// linear material: K_ij = integral of (R mu^-1 R^T curl N_i) . curl N_j over the
// element, N the edge functions (without the edge-direction signs, which assembly
// applies), R the rotation from the material's local axes to the global axes. Entries
// are in metres per henry.
//
// Built once per loop for the largest edge count of the mesh. The caller binds the
// reference's metric (VX_MetricSolidRef::BindMetric) to the element before Integrate.
// Integrating an element whose material is not linear fails a consistency check.
template <class Ref>
class VX_A_MagnetoElementMatrix
    : public VX_Integrated3dElementMatrix<VX_SymmetricEdgeElementMatrix<double, Ref>> {
 public:
  VX_A_MagnetoElementMatrix(int maxEdges, const VX_MagneticMaterialTable& table);

  // Takes the bound element's material, the points of its rule and, when the
  // material's axes do not turn with the point, its tensor in global axes.
  void PrepareElement() override;
  // At a point of the bound element's rule, in rule order, the shape derivatives and
  // curl terms come from tables formed once per element type and rule; any other point
  // is evaluated afresh. Both ways give the same values to the bit.
  void AddPoint(double xi, double eta, double zeta, double weight) override;

  VX_MagneticMaterialTable table;
  // The bound element's material; null when it has no magnetic model.
  const VX_MagneticMaterial* material = nullptr;

 protected:
  // The table entry of the bound element's property; a property index outside the
  // table fails a consistency check.
  void FetchMaterial();

 private:
  VX_RuleCursor ruleCursor;  // over the bound element's rule
  // The bound element's tensor, formed at its bind, for the permeability it was formed
  // from (null when it is formed per point).
  std::optional<VX_GlobalTensor> elementTensor;
  const VX_MaterialTensor* elementTensorOf = nullptr;
  // Per point: mu^-1 curl per edge (three values each), then the x, y and z components
  // of the curls, edgeCapacity values each.
  int edgeCapacity;
  std::unique_ptr<double[]> pointScratch;
};

// The Newton matrix and residual of the magnetic field of one solid element with any
// magnetic model, at the current edge values a (edge-direction signs applied):
// K_ij = integral of curl N_i . S curl N_j and r_i = integral of H . curl N_i, where
// B = sum a_k curl N_k, H = H(B) and D = dH/dB come from the material at every rule
// point and S = (D + D^T) / 2 (the matrix is symmetric; a hysteresis or coupled
// anisotropic model's D need not be). The residual is the element's part of the field equation's
// residual; for a model with H = nu B it equals K a.
//
// Built once per loop for the largest edge count of the mesh, reading the edge values
// from `potentials` (not owned), which must outlive it. The caller binds the
// reference's metric before Integrate.
template <class Ref>
class VX_NonlinearMagnetoElementMatrix : public VX_A_MagnetoElementMatrix<Ref> {
 public:
  static constexpr int kMaxEdgeValues = 54;

  VX_NonlinearMagnetoElementMatrix(int maxEdges, const VX_MagneticMaterialTable& table,
                                   VX_ItemValues* potentials);

  // Both the matrix values and the bound element's residual entries times x.
  VX_DenseMatrix<double>& Scale(const double& x) override;
  // The residual over the bound element's edges (its first entries).
  VX_DenseVector<double>* ResidualVector() override { return &residual; }
  // Fetches the edge values and the element's model; an element without a magnetic
  // model fails a consistency check.
  void PrepareElement() override;
  // Matrix values and the bound element's residual entries to 0.
  void Clear() override;
  void AddPoint(double xi, double eta, double zeta, double weight) override;
  // H and dH/dB at flux density B at a reference point of the bound element.
  virtual void MaterialField(const double* B, double xi, double eta, double zeta, double* H,
                             double* dHdB);

  // The current value of each local edge's unknown, edge-direction sign applied.
  double edgeValues[kMaxEdgeValues] = {};
  const VX_ElementMagneticModel* model = nullptr;
  VX_DenseVector<double> residual;
  VX_ItemValues* potentials;
  // dH/dB (m/H, row-major) at the last material evaluation.
  double D[9] = {};

 protected:
  // edgeValues and model of the bound element.
  void FetchEdgeValues();

 private:
  // D curl N_j per edge at the current point.
  double dCurls[3 * kMaxEdgeValues] = {};
  // Standard stop-watches (null outside a run): the flux density sum, the matrix and
  // residual sums, and the material evaluations.
  StopWatch* fluxWatch;
  StopWatch* matrixWatch;
  StopWatch* materialWatch;
};

// The Newton matrix and residual with the material evaluated once per element, at the
// reference centre: B0 = the centre flux density of the current edge values, H0 and
// D = dH/dB at B0, and at every rule point H = H0 + D (B - B0) with the same D.
template <class Ref>
class VX_NonlinearMagnetoElementMatrix_OnePointEval : public VX_NonlinearMagnetoElementMatrix<Ref> {
 public:
  using VX_NonlinearMagnetoElementMatrix<Ref>::VX_NonlinearMagnetoElementMatrix;

  // The edge values, then B0, H0 and D from one material evaluation at the centre.
  void PrepareElement() override;
  // The linearised field; D is left as computed at B0.
  void MaterialField(const double* B, double xi, double eta, double zeta, double* H,
                     double* dHdB) override;

  double B0[3] = {};
  double H0[3] = {};
};

extern template void B_at_element_center(VX_SolidMetric<VX_SolidRef>&, const double*, double*);
extern template void B_at_element_center(VX_SolidMetric<VX_MetricSolidRef>&, const double*,
                                         double*);
extern template class VX_A_MagnetoElementMatrix<VX_MetricSolidRef>;
extern template class VX_NonlinearMagnetoElementMatrix<VX_MetricSolidRef>;
extern template class VX_NonlinearMagnetoElementMatrix_OnePointEval<VX_MetricSolidRef>;
