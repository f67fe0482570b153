#include "potential/VX_SlidingElementCarry.h"

#include <algorithm>

#include "basic/VX_Check.h"
#include "element/VX_SolidMetric.h"
#include "mesh/core/VX_Mesh.h"
#include "potential/VX_MeshPotentials.h"
#include "potential/VX_UnknownValues.h"

namespace {

const VX_MagneticMaterial* magnetic_of(const VX_MagneticMaterialTable& table,
                                       const VX_SolidElement& element) {
  VX_CHECK(element.property >= 0 && element.property < table.count);
  return table.entries[element.property];
}

const VX_Conductivity* conductivity_of(const VX_ConductivityTable& table,
                                       const VX_SolidElement& element) {
  VX_CHECK(element.property >= 0 && element.property < table.count);
  return table.entries[element.property];
}

// A magnetic material whose linear curl-curl terms the sliding matrix takes.
bool linear_magnetic(const VX_MagneticMaterial* material) {
  return material && material->regionKind != 2 && material->IsLinear();
}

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
    if (row >= 0) sum += v[k].coefficient * values.Get(row);
  }
  return sum;
}

}  // namespace

void VX_SlidingElementCarry::Gather(VX_MeshPotentials& potentials, const VX_SlideRows* rows,
                                    const VX_Vector<double>& own,
                                    const VX_MagneticMaterialTable& materials,
                                    const VX_ConductivityTable& conductivities,
                                    const Choice& choice) {
  VX_CHECK(potentials.mesh && potentials.mesh->solids);
  const VX_SolidElementArray& solids = *potentials.mesh->solids;
  stride = solids.maxEdges;
  elements.clear();
  slots.assign(static_cast<size_t>(solids.Count()), -1);
  VX_SolidRef ref(0, potentials.mesh);
  for (int e = 0; e < solids.Count(); ++e) {
    ref.index = e;
    const VX_SolidElement& element = ref.Element();
    if (!(element.flags & VX_SolidElement::SlidingMark)) continue;
    const VX_MagneticMaterial* material = magnetic_of(materials, element);
    const bool take = (choice.conducting && conductivity_of(conductivities, element)) ||
                      (choice.nonlinear && material && !material->IsLinear()) ||
                      (choice.allMagnetic && material);
    if (!take) continue;
    slots[static_cast<size_t>(e)] = static_cast<int>(elements.size());
    elements.push_back(e);
  }
  const size_t size = elements.size() * static_cast<size_t>(stride);
  values.assign(size, 0.0);
  residuals.assign(size, 0.0);
  linked.assign(size, 0);
  for (size_t k = 0; k < elements.size(); ++k) {
    ref.index = elements[k];
    double* v = values.data() + k * static_cast<size_t>(stride);
    uint8_t* l = linked.data() + k * static_cast<size_t>(stride);
    for (int i = 0; i < ref.Type()->num_edges; ++i) {
      const VX_PotentialRef edge = potentials.EdgePotential(ref.EdgeIndex(i));
      v[i] = ref.EdgeSign(i) * value_of(edge, own, rows);
      l[i] = has_slide_variable(edge) ? 1 : 0;
    }
  }
}

int VX_SlidingElementCarry::SlotOf(int e) const {
  return e >= 0 && e < static_cast<int>(slots.size()) ? slots[static_cast<size_t>(e)] : -1;
}

double* VX_SlidingElementCarry::Residual(int slot) {
  VX_CHECK(slot >= 0 && slot < Count());
  return residuals.data() + static_cast<size_t>(slot) * static_cast<size_t>(stride);
}

const double* VX_SlidingElementCarry::Values(int slot) const {
  VX_CHECK(slot >= 0 && slot < Count());
  return values.data() + static_cast<size_t>(slot) * static_cast<size_t>(stride);
}

void VX_SlidingElementCarry::Scatter(VX_MeshPotentials& potentials, const VX_SlideRows* rows,
                                     const VX_MagneticMaterialTable& materials,
                                     const VX_ConductivityTable& conductivities,
                                     const Weights& weights, VX_Vector<double>& load) const {
  if (elements.empty()) return;
  VX_CHECK(potentials.mesh && potentials.mesh->solids);
  const VX_SolidElementArray& solids = *potentials.mesh->solids;
  VX_CHECK(solids.maxEdges == stride && static_cast<int>(slots.size()) == solids.Count());
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_A_CurrentoElementMatrix<VX_MetricSolidRef> C(solids.maxEdges, conductivities);
  VX_A_MagnetoElementMatrix<VX_MetricSolidRef> K(solids.maxEdges, materials);
  VX_MetricSolidRef ref(0, potentials.mesh, &metric);
  std::vector<VX_PotentialRef> edges(static_cast<size_t>(stride));
  std::vector<uint8_t> rowLinked(static_cast<size_t>(stride));
  std::vector<double> r(static_cast<size_t>(stride));
  for (size_t k = 0; k < elements.size(); ++k) {
    ref.index = elements[k];
    const VX_SolidElement& element = ref.Element();
    const int n = ref.Type()->num_edges;
    const double* v = values.data() + k * static_cast<size_t>(stride);
    const uint8_t* columnLinked = linked.data() + k * static_cast<size_t>(stride);
    const double* q = residuals.data() + k * static_cast<size_t>(stride);
    for (int i = 0; i < n; ++i) {
      edges[static_cast<size_t>(i)] = potentials.EdgePotential(ref.EdgeIndex(i));
      rowLinked[static_cast<size_t>(i)] = has_slide_variable(edges[static_cast<size_t>(i)]);
    }
    std::fill(r.begin(), r.begin() + n, 0.0);
    const VX_MagneticMaterial* material = magnetic_of(materials, element);
    const bool conducts = conductivity_of(conductivities, element) != nullptr;
    if (conducts || (weights.slideRows && linear_magnetic(material))) ref.BindMetric();
    if (conducts && weights.rate != 0.0) {
      C.Integrate(ref);
      const double* packed = C.GetData();
      // Pairs of two edges without slide variables are in R a(n) already.
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) {
          if (!rowLinked[static_cast<size_t>(i)] && !columnLinked[j]) continue;
          const int a = std::max(i, j);
          const int b = std::min(i, j);
          r[static_cast<size_t>(i)] += weights.rate * packed[a * (a + 1) / 2 + b] * v[j];
        }
      }
    }
    if (weights.residual != 0.0 && material) {
      if (!material->IsLinear()) {
        for (int i = 0; i < n; ++i) {
          if (!rowLinked[static_cast<size_t>(i)] || weights.slideRows)
            r[static_cast<size_t>(i)] += weights.residual * q[i];
        }
      } else if (weights.slideRows && linear_magnetic(material)) {
        K.Integrate(ref);
        const double* packed = K.GetData();
        for (int i = 0; i < n; ++i) {
          if (!rowLinked[static_cast<size_t>(i)]) continue;
          for (int j = 0; j < n; ++j) {
            const int a = std::max(i, j);
            const int b = std::min(i, j);
            r[static_cast<size_t>(i)] += weights.residual * packed[a * (a + 1) / 2 + b] * v[j];
          }
        }
      }
    }
    for (int i = 0; i < n; ++i) {
      const double f = ref.EdgeSign(i) * r[static_cast<size_t>(i)];
      if (f == 0.0) continue;
      int count = 0;
      const VARIABLE* var = edges[static_cast<size_t>(i)].Variables(count);
      for (int m = 0; m < count; ++m) {
        const int row = row_of(var[m], rows);
        if (row >= 0) load.At(row) += f * var[m].coefficient;
      }
    }
  }
}
