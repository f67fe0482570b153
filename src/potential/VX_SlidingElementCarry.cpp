/*
 * Carries the edge values and their time rates of selected sliding elements from one time step to
 * the next, and turns them into load terms. The first Gather chooses the elements and fixes the
 * storage; later ones only advance the state. Each chosen element owns a slot of stride entries in
 * the flat arrays values, rates, residuals and linked. Residual hands out a slot's residual
 * entries, and Scatter reads the whole state and adds to the load, so a Gather has to come first
 * for either to have anything to work on.
 */
#include "potential/VX_SlidingElementCarry.h"

#include <algorithm>

#include "basic/VX_Check.h"
#include "element/VX_SolidMetric.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_A_Assembly.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"

namespace {

bool has_slide_variable(const VX_PotentialRef& ref) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  for (int k = 0; k < count; ++k) {
    if (v[k].name == sliding_variable_name) return true;
  }
  return false;
}

// The own-block row of a variable: a slide variable through rows, which a domain that
// uses slide unknowns must give.
int row_of(const VARIABLE& v, const VX_SlideRows* rows) {
  // Without rows the position itself is the row, which has no meaning for a slide variable; the
  // check stops that case.
  if (rows) return rows->RowOf(v);
  VX_CHECK(v.name != sliding_variable_name);
  return v.position;
}

// The value of a potential on the own block.
double value_of(const VX_PotentialRef& ref, const VX_Vector<double>& values,
                const VX_SlideRows* rows) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  double sum = 0.0;
  for (int k = 0; k < count; ++k) {
    const int row = row_of(v[k], rows);
    // A negative row means the variable has no place on the own block, so its term is left out.
    if (row >= 0) sum += v[k].coefficient * values.Get(row);
  }
  return sum;
}

}  // namespace

void VX_SlidingElementCarry::Gather(VX_MeshPotentials& potentials, const VX_SlideRows* rows,
                                    const VX_Vector<double>& own,
                                    const VX_MagneticMaterialTable& materials,
                                    const VX_ConductivityTable& conductivities,
                                    const Choice& choice, double dt, double theta) {
  VX_CHECK(potentials.mesh && potentials.mesh->solids && dt > 0.0 && theta > 0.0);
  const VX_SolidElementArray& solids = *potentials.mesh->solids;
  // The element set is the same at every step; the first gather starts from the zero
  // field at rest.
  const bool first = elements.empty() && slots.empty();
  stride = solids.maxEdges;
  if (first) {
    slots.assign(static_cast<size_t>(solids.Count()), -1);
    VX_SolidRef ref(0, potentials.mesh);
    for (int e = 0; e < solids.Count(); ++e) {
      ref.index = e;
      const VX_SolidElement& element = ref.Element();
      if (!(element.flags & VX_SolidElement::SlidingMark)) continue;
      const VX_MagneticMaterial* material = element_magnetic_material(materials, element);
      const bool take = (choice.conducting && element_conductivity(conductivities, element)) ||
                        (choice.nonlinear && material && !material->IsLinear());
      if (!take) continue;
      // Slots are numbered in element order, so elements and slots are inverse to each other:
      // elements[slots[e]] == e for a chosen e.
      slots[static_cast<size_t>(e)] = static_cast<int>(elements.size());
      elements.push_back(e);
    }
    const size_t size = elements.size() * static_cast<size_t>(stride);
    values.assign(size, 0.0);
    rates.assign(size, 0.0);
    residuals.assign(size, 0.0);
    linked.assign(size, 0);
  }
  VX_CHECK(static_cast<int>(slots.size()) == solids.Count());
  VX_SolidRef ref(0, potentials.mesh);
  for (size_t k = 0; k < elements.size(); ++k) {
    ref.index = elements[k];
    const size_t at = k * static_cast<size_t>(stride);
    double* v = values.data() + at;
    double* r = rates.data() + at;
    uint8_t* l = linked.data() + at;
    for (int i = 0; i < ref.Type()->num_edges; ++i) {
      const VX_PotentialRef edge = potentials.EdgePotential(ref.EdgeIndex(i));
      // The sign turns the edge's value into the element's own edge direction, the one in which
      // the element matrix is applied in Scatter.
      const double value = ref.EdgeSign(i) * value_of(edge, own, rows);
      // Solves value = v + dt (theta r_new + (1 - theta) r) for r_new. With dt = 0.1, theta = 0.5,
      // v = 1, value = 1.2 and r = 1, it gives (2 - 0.5) / 0.5 = 3. It must run before v[i] is
      // overwritten, because it needs the previous value.
      r[i] = ((value - v[i]) / dt - (1.0 - theta) * r[i]) / theta;
      v[i] = value;
      // Records the tie as it stands at this step; Scatter uses it for the columns, which belong
      // to the gathered state.
      l[i] = has_slide_variable(edge) ? 1 : 0;
    }
  }
}

// Gives -1 for an element that is not carried, for an index out of range, and for every element
// before the first Gather.
int VX_SlidingElementCarry::SlotOf(int e) const {
  return e >= 0 && e < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(e)] : -1;
}

// The pointer covers stride entries and stays usable over later gathers, which do not resize the
// storage. Entries keep what was last written to them and start at zero.
double* VX_SlidingElementCarry::Residual(int slot) {
  VX_CHECK(slot >= 0 && slot < Count());
  return residuals.data() + static_cast<size_t>(slot) * static_cast<size_t>(stride);
}

void VX_SlidingElementCarry::Scatter(VX_MeshPotentials& potentials, const VX_SlideRows* rows,
                                     const VX_MagneticMaterialTable& materials,
                                     const VX_ConductivityTable& conductivities,
                                     const Weights& weights, VX_Vector<double>& load) const {
  if (elements.empty()) return;
  VX_CHECK(potentials.mesh && potentials.mesh->solids);
  const VX_SolidElementArray& solids = *potentials.mesh->solids;
  // The slots were laid out for one element count and edge stride; a mesh that differs in either
  // would be read at the wrong offsets.
  VX_CHECK(solids.maxEdges == stride && static_cast<int>(slots.size()) == solids.Count());
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_A_CurrentoElementMatrix<VX_MetricSolidRef> C(solids.maxEdges, conductivities);
  VX_MetricSolidRef ref(0, potentials.mesh, &metric);
  std::vector<VX_PotentialRef> edges(static_cast<size_t>(stride));
  std::vector<uint8_t> rowLinked(static_cast<size_t>(stride));
  std::vector<double> f(static_cast<size_t>(stride));
  for (size_t k = 0; k < elements.size(); ++k) {
    ref.index = elements[k];
    const VX_SolidElement& element = ref.Element();
    const int n = ref.Type()->num_edges;
    const size_t at = k * static_cast<size_t>(stride);
    const double* v = values.data() + at;
    const double* r = rates.data() + at;
    const uint8_t* columnLinked = linked.data() + at;
    const double* q = residuals.data() + at;
    for (int i = 0; i < n; ++i) {
      edges[static_cast<size_t>(i)] = potentials.EdgePotential(ref.EdgeIndex(i));
      // The rows follow the ties the potentials have at this call, while columnLinked holds those
      // of the last Gather, so the two can differ for the same edge.
      rowLinked[static_cast<size_t>(i)] = has_slide_variable(edges[static_cast<size_t>(i)]);
    }
    std::fill(f.begin(), f.begin() + n, 0.0);
    if (element_conductivity(conductivities, element)) {
      ref.BindMetric();
      C.Integrate(ref);
      const double* packed = C.GetData();
      for (int i = 0; i < n; ++i) {
        const bool moving = rowLinked[static_cast<size_t>(i)] != 0;
        double sum = 0.0;
        for (int j = 0; j < n; ++j) {
          // The symmetric matrix is packed as its lower triangle by rows, so the larger index
          // picks the row: i = 1, j = 3 reads entry 3 * 4 / 2 + 1 = 7.
          const int a = std::max(i, j);
          const double c = packed[a * (a + 1) / 2 + std::min(i, j)];
          // A row with a slide variable takes the full history product, value and rate, over all
          // columns. Any other row takes only the value part, and only from columns that were
          // linked at the gather.
          if (moving) {
            sum += c * (weights.rate * v[j] + weights.history * r[j]);
          } else if (columnLinked[j]) {
            // Pairs of two edges without slide variables are in R a(n) already.
            sum += c * weights.rate * v[j];
          }
        }
        f[static_cast<size_t>(i)] += sum;
      }
    }
    const VX_MagneticMaterial* material = element_magnetic_material(materials, element);
    if (weights.residual != 0.0 && material && !material->IsLinear()) {
      for (int i = 0; i < n; ++i) {
        // The stored residual goes only to rows without slide variables, scaled by its weight;
        // linear materials and a zero weight add nothing.
        if (!rowLinked[static_cast<size_t>(i)]) f[static_cast<size_t>(i)] += weights.residual * q[i];
      }
    }
    for (int i = 0; i < n; ++i) {
      // The same sign as in Gather, applied again, returns the element's term to the direction of
      // the mesh edge.
      const double value = ref.EdgeSign(i) * f[static_cast<size_t>(i)];
      if (value == 0.0) continue;
      int count = 0;
      const VARIABLE* var = edges[static_cast<size_t>(i)].Variables(count);
      // Spreads the edge's term over its unknowns by their coefficients, the transpose of
      // value_of: a value of 8 on coefficients 0.25 and 0.75 adds 2 and 6. The load is added to,
      // not cleared, and negative rows are passed over.
      for (int m = 0; m < count; ++m) {
        const int row = row_of(var[m], rows);
        if (row >= 0) load.At(row) += value * var[m].coefficient;
      }
    }
  }
}
