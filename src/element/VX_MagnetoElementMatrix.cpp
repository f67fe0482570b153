/*
 * Integrates the curl-curl matrices of magnetostatic edge elements, one integration point at a
 * time. For each element, PrepareElement fetches the material and whatever holds for the whole
 * element, then AddPoint evaluates the metric and edge curls at a point and adds that point's
 * share to a packed lower triangle. The linear matrix divides the curls by the permeability
 * tensor; the nonlinear one sums the flux density from the current edge values, asks the material
 * model for H and dH/dB, and also builds a residual. The one-point variant reuses the nonlinear
 * AddPoint but replaces the model call by a linearisation about the element centre. The metric is
 * shared, mutable state, so curls and determinant are valid only for the point evaluated last.
 */
#include "element/VX_MagnetoElementMatrix.h"

#include "basic/VX_Check.h"
#include "basic/VX_StopWatch.h"
#include "basic/VX_Twin.h"

namespace {

inline double dot(const double* a, const double* b) {
  return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// B = sum of values[k] times curl k over the edges.
void sum_curls(const double* curls, const double* values, int edges, double* B) {
  // B is cleared first, so the result does not depend on its old contents.
  B[0] = B[1] = B[2] = 0.0;
  for (int k = 0; k < edges; ++k) {
    const double* c = curls + 3 * k;
    B[0] += values[k] * c[0];
    B[1] += values[k] * c[1];
    B[2] += values[k] * c[2];
  }
}

// Row i of packed (lower triangle by rows), entries j from `from` to i:
// (i, j) += s ((g0 c_j0 + g1 c_j1) + g2 c_j2).
inline void add_curl_row(double* row, int from, int i, double s, const double* g, const double* cx,
                         const double* cy, const double* cz) {
  const double g0 = g[0], g1 = g[1], g2 = g[2];
  const VX_Twin a = {g0, g0}, b = {g1, g1}, c = {g2, g2}, s2 = {s, s};
  int j = from;
  // Two columns at a time while both lie inside the row; the bound is i itself because the
  // diagonal entry belongs to the row.
  for (; j + 1 <= i; j += 2) {
    const VX_Twin d = a * load_twin(cx + j) + b * load_twin(cy + j) + c * load_twin(cz + j);
    store_twin(row + j, load_twin(row + j) + s2 * d);
  }
  // At most one column is left. It is summed in the same grouping as the pairs, so an entry does
  // not depend on which loop handled it.
  for (; j <= i; ++j) row[j] += s * (g0 * cx[j] + g1 * cy[j] + g2 * cz[j]);
}

// packed (lower triangle by rows) (i, j) += s ((g_i0 c_j0 + g_i1 c_j1) + g_i2 c_j2) for
// every j <= i < edges, g three values per edge, the curls c as x, y and z arrays: two
// j at once, and rows i and i + 1 together over the columns they share, each entry's
// arithmetic as one at a time.
void add_curl_products(double* packed, double s, const double* g, const double* cx,
                       const double* cy, const double* cz, int edges) {
  const VX_Twin s2 = {s, s};
  int i = 0;
  for (; i + 1 < edges; i += 2) {
    const double* gi = g + 3 * i;
    const VX_Twin a0 = {gi[0], gi[0]}, b0 = {gi[1], gi[1]}, c0 = {gi[2], gi[2]};
    const VX_Twin a1 = {gi[3], gi[3]}, b1 = {gi[4], gi[4]}, c1 = {gi[5], gi[5]};
    // Row i of the packed triangle starts after the i (i + 1) / 2 entries of the rows above and
    // has i + 1 entries. For i = 2, row0 starts at 3 and row1 at 6.
    double* row0 = packed + i * (i + 1) / 2;
    double* row1 = row0 + i + 1;
    int j = 0;
    // i is even here, so the pairs cover columns 0 to i - 1 exactly and j ends at i.
    for (; j + 1 <= i; j += 2) {
      const VX_Twin x = load_twin(cx + j), y = load_twin(cy + j), z = load_twin(cz + j);
      const VX_Twin d0 = a0 * x + b0 * y + c0 * z;
      const VX_Twin d1 = a1 * x + b1 * y + c1 * z;
      store_twin(row0 + j, load_twin(row0 + j) + s2 * d0);
      store_twin(row1 + j, load_twin(row1 + j) + s2 * d1);
    }
    // What remains is the diagonal of row i, and for row i + 1 the two entries in columns i and i
    // + 1.
    add_curl_row(row0, j, i, s, gi, cx, cy, cz);
    add_curl_row(row1, j, i + 1, s, gi + 3, cx, cy, cz);
  }
  // An odd edge count leaves one last row without a partner; with 3 edges it is row 2.
  if (i < edges) add_curl_row(packed + i * (i + 1) / 2, 0, i, s, g + 3 * i, cx, cy, cz);
}

// Brackets one activity of an element's integration with a standard stop-watch, when the
// run has one. These open per integration point, so they read the clock that costs no
// system call.
class WatchInterval {
 public:
  explicit WatchInterval(StopWatch* watch_) : watch(watch_) {
    if (watch) watch->StartShort();
  }
  ~WatchInterval() {
    if (watch) watch->StopShort();
  }
  // A copy would stop the same watch a second time when destroyed.
  WatchInterval(const WatchInterval&) = delete;
  WatchInterval& operator=(const WatchInterval&) = delete;

 private:
  StopWatch* watch;
};

}  // namespace

// Leaves the metric evaluated at the centre, so a caller that goes on to integrate has to evaluate
// it again at each point. The curls are derived from the evaluation, hence the order of the calls.
template <class Ref>
void B_at_element_center(VX_SolidMetric<Ref>& metric, const double* edgeValues, double* B) {
  const double* centre = metric.type->centre;
  metric.Evaluate(centre[0], centre[1], centre[2]);
  metric.ComputeEdgeCurls();
  sum_curls(metric.edge_curls.get(), edgeValues, metric.type->num_edges, B);
}

template <class Ref>
void VX_A_MagnetoElementMatrix<Ref>::FetchMaterial() {
  const VX_SolidElement& element = this->Bound().Element();
  // Only the index is checked; a null entry passes and is left to the callers to reject.
  VX_CHECK(element.property >= 0 && element.property < table.count);
  material = table.entries[element.property];
}

// The table struct is copied, but its entries array is not, so that must outlive the matrix. The
// scratch block has six doubles per edge: three for the divided curls and one for each curl
// component.
template <class Ref>
VX_A_MagnetoElementMatrix<Ref>::VX_A_MagnetoElementMatrix(int maxEdges,
                                                          const VX_MagneticMaterialTable& table_)
    : VX_Integrated3dElementMatrix<VX_SymmetricEdgeElementMatrix<double, Ref>>(maxEdges),
      table(table_),
      edgeCapacity(maxEdges > 0 ? maxEdges : 1),
      pointScratch(new double[6 * static_cast<size_t>(edgeCapacity)]()) {}

template <class Ref>
void VX_A_MagnetoElementMatrix<Ref>::PrepareElement() {
  FetchMaterial();
  ruleCursor.Start(this->Bound().metric->type, this->rule);
  // Clearing both keeps the previous element's tensor from being used: a null elementTensorOf
  // cannot match a linear material's permeability, so AddPoint then forms the tensor per point.
  elementTensor.reset();
  elementTensorOf = nullptr;
  // A missing or nonlinear material is no failure yet; the check in AddPoint catches it once a
  // point is integrated.
  if (!material || !material->IsLinear()) return;
  const VX_MaterialTensor* mu = material->permeability;
  // Only a cylindrical system's axes turn with the point; every other tensor is the
  // one VX_GlobalTensor forms at the origin, at every point of the element.
  if (mu->cylindrical == 1 && mu->coordinate != nullptr) return;
  elementTensor.emplace(*mu, VX_3dPoint{0.0, 0.0, 0.0});
  elementTensorOf = mu;
}

template <class Ref>
void VX_A_MagnetoElementMatrix<Ref>::AddPoint(double xi, double eta, double zeta, double weight) {
  VX_CHECK(material != nullptr && material->IsLinear());
  VX_SolidMetric<Ref>& metric = *this->Bound().metric;
  const int edges = metric.type->num_edges;
  VX_CHECK(edges <= edgeCapacity);
  // The cursor gives a tabulated point only when the coordinates match the rule's next one; null
  // means evaluating from scratch.
  const VX_ReferencePoint* point = ruleCursor.Next(xi, eta, zeta);
  if (point) {
    metric.EvaluateAt(*point);
  } else {
    metric.Evaluate(xi, eta, zeta);
  }
  const double s = weight * metric.Determinant();
  if (point) {
    metric.ComputeEdgeCurlsAt(*point);
  } else {
    metric.ComputeEdgeCurls();
  }
  // Declared outside the expression below because mu may refer to the tensor held in it, which has
  // to live until the curls are divided.
  std::optional<VX_GlobalTensor> pointTensor;
  const VX_GlobalTensor& mu = elementTensorOf == material->permeability
                                  ? *elementTensor
                                  : pointTensor.emplace(*material->permeability, metric);
  const double* curls = metric.edge_curls.get();
  double* g = pointScratch.get();
  // The offsets use the capacity, not this element's edge count, so the layout is the same for
  // every element.
  double* cx = g + 3 * edgeCapacity;
  double* cy = cx + edgeCapacity;
  double* cz = cy + edgeCapacity;
  mu.DivideEach(curls, g, edges);
  // Splits the x, y, z triples into one array per component, so that the product loops can load
  // two neighbouring edges at once.
  for (int j = 0; j < edges; ++j) {
    cx[j] = curls[3 * j];
    cy[j] = curls[3 * j + 1];
    cz[j] = curls[3 * j + 2];
  }
  add_curl_products(this->values, s, g, cx, cy, cz, edges);
}

template <class Ref>
VX_NonlinearMagnetoElementMatrix<Ref>::VX_NonlinearMagnetoElementMatrix(
    int maxEdges, const VX_MagneticMaterialTable& table, VX_ItemValues* potentials_)
    : VX_A_MagnetoElementMatrix<Ref>(maxEdges, table),
      residual(maxEdges),
      potentials(potentials_),
      fluxWatch(stop_watch_at(watch_element_matrix_others)),
      matrixWatch(stop_watch_at(watch_element_matrix)),
      materialWatch(stop_watch_at(watch_bh_curve)) {
  // edgeValues and dCurls are arrays of fixed size, so a larger edge count would write past their
  // ends.
  VX_CHECK(maxEdges <= kMaxEdgeValues);
  VX_CHECK(potentials != nullptr);
}

template <class Ref>
VX_DenseMatrix<double>& VX_NonlinearMagnetoElementMatrix<Ref>::Scale(const double& x) {
  VX_DenseMatrix<double>::Scale(x);
  // The residual is stored apart from the matrix values and needs the same factor, or matrix and
  // residual would no longer belong to the same system.
  double* r = residual.GetData();
  for (int i = 0; i < this->rows; ++i) r[i] *= x;
  return *this;
}

template <class Ref>
void VX_NonlinearMagnetoElementMatrix<Ref>::FetchEdgeValues() {
  const Ref& element = this->Bound();
  const int edges = this->rows;
  for (int i = 0; i < edges; ++i)
    edgeValues[i] = element.EdgeSign(i) * potentials->EdgeValue(element.EdgeIndex(i));
  this->FetchMaterial();
  VX_CHECK(this->material != nullptr);
  model = this->material->model;
}

// Does not call the base version: this class's AddPoint uses neither the rule cursor nor the
// element tensor that the base prepares.
template <class Ref>
void VX_NonlinearMagnetoElementMatrix<Ref>::PrepareElement() {
  FetchEdgeValues();
}

template <class Ref>
void VX_NonlinearMagnetoElementMatrix<Ref>::Clear() {
  this->Zero(0);
  double* r = residual.GetData();
  // Only the bound element's entries are cleared; those beyond its edge count may keep values from
  // a larger element.
  for (int i = 0; i < this->rows; ++i) r[i] = 0.0;
}

template <class Ref>
void VX_NonlinearMagnetoElementMatrix<Ref>::MaterialField(const double* B, double xi, double eta,
                                                          double zeta, double* H, double* dHdB) {
  const double b[3] = {B[0], B[1], B[2]};
  WatchInterval interval(materialWatch);
  model->GetH(b, this->Bound(), xi, eta, zeta, H, dHdB);
}

template <class Ref>
void VX_NonlinearMagnetoElementMatrix<Ref>::AddPoint(double xi, double eta, double zeta,
                                                     double weight) {
  VX_SolidMetric<Ref>& metric = *this->Bound().metric;
  metric.Evaluate(xi, eta, zeta);
  metric.ComputeEdgeCurls();
  const double s = weight * metric.Determinant();
  const double* curls = metric.edge_curls.get();
  const int edges = metric.type->num_edges;
  double B[3];
  {
    // The inner block closes this interval before the material evaluation starts its own, so the
    // two times do not overlap.
    WatchInterval interval(fluxWatch);
    sum_curls(curls, edgeValues, edges, B);
  }
  double H[3];
  // D is passed as the output for dH/dB, but the one-point variant only reads it and relies on the
  // values left there by its PrepareElement.
  MaterialField(B, xi, eta, zeta, H, D);
  WatchInterval interval(matrixWatch);
  // The packed lower triangle stands for a symmetric matrix: a model's non-symmetric
  // tensor enters as its symmetric part (a symmetric one is unchanged, bit for bit).
  const double xy = 0.5 * (D[1] + D[3]), xz = 0.5 * (D[2] + D[6]), yz = 0.5 * (D[5] + D[7]);
  for (int j = 0; j < edges; ++j) {
    const double* c = curls + 3 * j;
    double* dc = dCurls + 3 * j;
    dc[0] = D[0] * c[0] + xy * c[1] + xz * c[2];
    dc[1] = xy * c[0] + D[4] * c[1] + yz * c[2];
    dc[2] = xz * c[0] + yz * c[1] + D[8] * c[2];
  }
  double* value = this->values;
  double* r = residual.GetData();
  for (int i = 0; i < edges; ++i) {
    const double* ci = curls + 3 * i;
    // value runs through the packed triangle in storage order, so the loops must stay row by row
    // with j up to i.
    for (int j = 0; j <= i; ++j) *value++ += s * dot(ci, dCurls + 3 * j);
    r[i] += s * dot(H, ci);
  }
}

template <class Ref>
void VX_NonlinearMagnetoElementMatrix_OnePointEval<Ref>::PrepareElement() {
  // The edge values must come first, because B0 is summed from them.
  this->FetchEdgeValues();
  VX_SolidMetric<Ref>& metric = *this->Bound().metric;
  B_at_element_center(metric, this->edgeValues, B0);
  const double* centre = metric.type->centre;
  // The qualified name calls the base version, which queries the model; a plain call would reach
  // the override below, which needs the H0 and D being computed here.
  VX_NonlinearMagnetoElementMatrix<Ref>::MaterialField(B0, centre[0], centre[1], centre[2], H0,
                                                       this->D);
}

template <class Ref>
void VX_NonlinearMagnetoElementMatrix_OnePointEval<Ref>::MaterialField(const double* B, double,
                                                                       double, double, double* H,
                                                                       double* dHdB) {
  // At B = B0 this returns H0, and for a model with H = nu B it returns nu B exactly up to
  // rounding. H uses the full D, whereas the matrix takes its symmetric part.
  const double d[3] = {B[0] - B0[0], B[1] - B0[1], B[2] - B0[2]};
  for (int m = 0; m < 3; ++m)
    H[m] = H0[m] + dHdB[3 * m] * d[0] + dHdB[3 * m + 1] * d[1] + dHdB[3 * m + 2] * d[2];
}

// The template bodies are visible only here and the header declares these instances extern, so
// using another reference type means adding its instantiation in both places.
template void B_at_element_center(VX_SolidMetric<VX_SolidRef>&, const double*, double*);
template void B_at_element_center(VX_SolidMetric<VX_MetricSolidRef>&, const double*, double*);
template class VX_A_MagnetoElementMatrix<VX_MetricSolidRef>;
template class VX_NonlinearMagnetoElementMatrix<VX_MetricSolidRef>;
template class VX_NonlinearMagnetoElementMatrix_OnePointEval<VX_MetricSolidRef>;
