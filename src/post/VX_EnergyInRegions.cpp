/*
 * Sums the magnetic energy and co-energy of the solids by material and prints them as a table. For
 * each solid with a magnetic model, the edge values give B, the model gives the energy density,
 * and the element's share is either a sum over its integration points or the centre value times
 * the volume. Each process adds up its own solids and an all-gather joins the sums, so the
 * calculation must run on every process with the same material table. Results are indexed by
 * position in that table, which the printing uses to find the material IDs.
 */
#include "post/VX_EnergyInRegions.h"

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"

namespace {

// w and H.B - w at a point of the element, where B is.
void energy_densities(const VX_MetricSolidRef& element, const double* at, const double* B,
                      const VX_MagneticProperty& model, double* w, double* co) {
  double H[3];
  VX_ElementPoint point;
  point.element = &element;
  point.xi = at[0];
  point.eta = at[1];
  point.zeta = at[2];
  *w = 0.0;
  // One call gives both H and w, and the co-energy is what remains of H.B. A linear model with H =
  // 100 A/m along B = 0.5 T has H.B = 50, w = 25 and co-energy 25 J/m3.
  model.GetHEnergy(B, point, H, *w);
  *co = H[0] * B[0] + H[1] * B[1] + H[2] * B[2] - *w;
}

}  // namespace

void calculate_energy_in_regions(const VX_PostField& field, VX_OwnEdgeValues& ownEdgeValues,
                                 bool atPoints,
                                 std::vector<double>* energy, std::vector<double>* coEnergy) {
  const int m =
      current_properties && current_properties->solids ? current_properties->solids->Count() : 0;
  const size_t count = static_cast<size_t>(m);
  // Energies fill the first count slots and co-energies the next: with 3 materials, material 1
  // uses slots 1 and 4.
  std::vector<double> local(2 * count, 0.0);
  const VX_Mesh* mesh = field.meshSet->OwnMesh();
  if (mesh && m > 0) {
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    VX_TypePoints typePoints;
    double values[kMaxSolidEdges];
    for (int k = 0; k < solids.Count(); ++k) {
      const VX_SolidElement& solid = solids[k];
      const int region = potential_region(solid);
      const int index = solid_material_index(solids, solid);
      if (index < 0) continue;
      const VX_MagneticProperty* model = (*current_properties->solids)[index]->model.get();
      if (!model) continue;
      element.index = k;
      element.BindMetric();
      const VX_SolidElementType* type = element.Type();
      const double* edgeValues = ownEdgeValues.Get();
      // A total-potential element reads its values straight from the own mesh's edge array. Other
      // regions take them through the field, and their B also needs the coil field added below.
      if (region == 0) {
        for (int e = 0; e < type->num_edges; ++e) values[e] = edgeValues[element.EdgeIndex(e)];
      } else {
        field.EdgeValues(element, edgeValues, values);
      }
      double w = 0.0, co = 0.0, elementEnergy = 0.0, elementCo = 0.0;
      // A path-dependent model keeps its state per integration point: it is evaluated
      // there, where its state is, whatever MAT_POINTS says.
      if (atPoints || model->PathDependent()) {
        const GaussRule* rule = integration_rule_table[type->ShapeCode()];
        VX_CHECK(rule != nullptr);
        for (int p = 0; p < rule->count; ++p) {
          // A rule may have no third coordinate array; zeta is then 0.
          const double at[3] = {rule->coordinates[0][p], rule->coordinates[1][p],
                                rule->coordinates[2] ? rule->coordinates[2][p] : 0.0};
          double B[3];
          // The steps below read the metric at this point without evaluating it again, so they
          // must stay after this call.
          VX_PostField::B_at_a_local_point(element, at[0], at[1], at[2], values, B);
          if (region != 0) {
            metric.ComputeShapeFunctions();
            // The coil field has to be in B before the energy is taken, because energy is not
            // additive in B.
            add_region_coil_field(field.coils, region, metric.PhysicalPoint(), B);
          }
          energy_densities(element, at, B, *model, &w, &co);
          const double dV = rule->weights[p] * metric.Determinant();
          elementEnergy += dV * w;
          elementCo += dV * co;
        }
      } else {
        double B[1][3];
        // The one point used must be the type's centre, since the coil field and the model are
        // evaluated there.
        B_at_reference_points(element, typePoints.Of(type), 1, values, B);
        if (region != 0) {
          // Needed because the batch routine can leave the metric unevaluated, and the physical
          // point would then belong to an earlier evaluation.
          metric.Evaluate(type->centre[0], type->centre[1], type->centre[2]);
          metric.ComputeShapeFunctions();
          add_region_coil_field(field.coils, region, metric.PhysicalPoint(), B[0]);
        }
        energy_densities(element, type->centre, B[0], *model, &w, &co);
        // The centre's density stands for the whole element: 25 J/m3 in 0.002 m3 gives 0.05 J.
        elementEnergy = solid.volume * w;
        elementCo = solid.volume * co;
      }
      local[static_cast<size_t>(index)] += elementEnergy;
      local[count + static_cast<size_t>(index)] += elementCo;
    }
  }
  const std::vector<double> all = mpi_allgather_doubles(local);
  energy->assign(count, 0.0);
  coEnergy->assign(count, 0.0);
  // Each rank's block is 2 x count long: with 3 materials, rank 1 starts at 6 and its co-energies
  // at 9. Without materials the step would be 0, so count > 0 ends the loop.
  for (size_t r = 0; r + 2 * count <= all.size() && count > 0; r += 2 * count) {
    for (size_t k = 0; k < count; ++k) {
      (*energy)[k] += all[r + k];
      (*coEnergy)[k] += all[r + count + k];
    }
  }
}

void print_energy_in_regions(FILE* output, const std::vector<double>& energy,
                             const std::vector<double>& coEnergy) {
  if (!output) return;
  std::fputs("*** Total magnetic energy in regions  **********************\n", output);
  std::fputs("        MAT No.       energy           co_energy        BH/2\n", output);
  double totals[3] = {0.0, 0.0, 0.0};
  for (size_t k = 0; k < energy.size(); ++k) {
    // Entry k belongs to material k of the current table, so the vectors must come from that same
    // table. Empty vectors never reach this access.
    const VX_MagneticSolidProperty* material = (*current_properties->solids)[static_cast<int>(k)];
    // Energy and co-energy add up to the integral of H.B, so their mean is the BH/2 column: 30 and
    // 50 give 40.
    const double mean = 0.5 * (energy[k] + coEnergy[k]);
    std::fprintf(output, "         %4d      %11.4e      %11.4e      %11.4e\n", material->id,
                 energy[k], coEnergy[k], mean);
    totals[0] += energy[k];
    totals[1] += coEnergy[k];
    totals[2] += mean;
  }
  std::fprintf(output, "        Total     %11.4e      %11.4e      %11.4e\n\n", totals[0], totals[1],
               totals[2]);
  std::fflush(output);
}
