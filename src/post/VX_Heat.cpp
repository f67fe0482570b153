/*
 * Joule heat of one output step is formed element by element and reduced to sums per material and
 * a total. Calculate adds heat from solids, thin-conductor facets and impedance faces into one
 * flat record per process, with solid materials first, then surface materials, then the total in
 * the last slot. That record travels in a single all-gather, so the sums hold the whole model
 * afterwards while the per-element values stay local. Printing works from the gathered sums and
 * must follow Calculate. The material offsets rest on the current property tables, which have to
 * keep their sizes from construction on.
 */
#include "post/VX_Heat.h"

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Process.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "mesh/core/VX_ImpedanceBoundary.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_NodalForce.h"
#include "post/VX_NodePotential.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_ElementMaterials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

namespace {

int solid_material_count() {
  return current_properties && current_properties->solids ? current_properties->solids->Count() : 0;
}

int face_material_count() {
  return current_properties && current_properties->faces ? current_properties->faces->Count() : 0;
}

// The entries are indexed by process rank, so a rank beyond the list has no potentials and gets
// null; callers must test for it.
VX_MeshPotentials* own_potentials(const VX_PostField& field) {
  const VX_PotentialField::Accessor& accessor = field.field.accessors[1];
  if (process_rank >= static_cast<int>(accessor.entries.size())) return nullptr;
  return accessor.entries[static_cast<size_t>(process_rank)].potentials;
}

// The heat (W) of a current source's own current density in the element: |J|^2 / SIGMA
// of its region over the element's integration points (0 outside every source region).
double source_heat(const VX_MetricSolidRef& element, const VX_FieldSources& sources) {
  const GaussRule* rule = integration_rule_table[element.Type()->ShapeCode()];
  VX_CHECK(rule != nullptr);
  double heat = 0.0;
  for (int p = 0; p < rule->count; ++p) {
    const double xi = rule->coordinates[0][p];
    const double eta = rule->coordinates[1][p];
    // A rule without a third coordinate array is evaluated at zeta 0.
    const double zeta = rule->coordinates[2] ? rule->coordinates[2][p] : 0.0;
    double J[3], loss = 0.0;
    // One point without source current ends the sum and discards what earlier points gave, so an
    // element counts either with its full rule or not at all.
    if (!sources.CurrentDensity(element, xi, eta, zeta, J, &loss)) return 0.0;
    // The determinant read on the next line belongs to the point evaluated last, so this call has
    // to come first.
    element.metric->Evaluate(xi, eta, zeta);
    heat += rule->weights[p] * element.metric->Determinant() * loss;
  }
  return heat;
}

}  // namespace

const char* heat_refusal(const VX_PostField& field) {
  VX_CHECK_MSG(!field.options.reducedEverywhere,
               "no Joule heat or current density with POTENTIAL 4 (refused at input)");
  VX_MeshPotentials* potentials = own_potentials(field);
  // A process without a mesh or without potentials reports no reason, so the answer can differ
  // between processes.
  if (field.meshSet->OwnMesh() && potentials && !dynamic_cast<VX_A_Potentials*>(potentials)) {
    return "**** Joule heat and current density need edge vector potentials in the meshes. "
           "Job stops. ****\n";
  }
  return nullptr;
}

VX_Heat::VX_Heat(const VX_PostField& field_, double acAngularFrequency_,
                 const VX_FieldSources* sources_)
    : field(field_), acAngularFrequency(acAngularFrequency_), sources(sources_) {
  if (current_properties && current_properties->solids) {
    materials = std::make_unique<VX_ElementMaterials>(*current_properties->solids);
  }
  const VX_Mesh* mesh = field.meshSet->OwnMesh();
  solidCount = mesh ? mesh->solids->Count() : 0;
  values.assign(static_cast<size_t>(solidCount), 0.0);
  const size_t m = static_cast<size_t>(solid_material_count());
  const size_t f = static_cast<size_t>(face_material_count());
  materialTotals.assign(m + f, 0.0);
  // The extra slot at the end carries this process's total next to its material sums.
  local.assign(m + f + 1, 0.0);
}

// Defined here, where VX_ElementMaterials is a complete type; the header only declares it, and the
// unique_ptr needs the full type to delete it.
VX_Heat::~VX_Heat() = default;

void VX_Heat::Calculate() {
  const size_t m = static_cast<size_t>(solid_material_count());
  std::fill(local.begin(), local.end(), 0.0);
  VX_Mesh* mesh = field.meshSet->OwnMesh();
  // Cuts off the facet heats that the previous step appended, so repeated calls do not make the
  // array grow.
  values.resize(static_cast<size_t>(solidCount));
  if (mesh && solidCount > 0 && materials) {
    auto* potentials = dynamic_cast<VX_A_Potentials*>(own_potentials(field));
    VX_CHECK_MSG(potentials != nullptr, "pot");
    const VX_PotentialField::Entry& own =
        field.field.accessors[1].entries[static_cast<size_t>(process_rank)];
    VX_CHECK(own.block);
    VX_PotentialValues read(*potentials, *own.block);
    // The element heat is driven by time derivatives, so the solution values are wrapped with the
    // field's edge rates instead of being passed on directly.
    VX_RateValues derivatives(read, field.edgeRates);
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    // The element conductivity matrix is set up once for the whole loop and released after it;
    // ElementJouleHeat is called only between the two.
    potentials->NewCurrentoElementMatrix(materials->Conductivities());
    for (int e = 0; e < solidCount; ++e) {
      element.index = e;
      element.BindMetric();
      double q = potentials->ElementJouleHeat(element, derivatives);
      if (sources) q += source_heat(element, *sources);
      values[static_cast<size_t>(e)] = q;
      if (q == 0.0) continue;
      const int k = solid_material_index(solids, solids[e]);
      // A solid without a material index still counts in the total, so the total can exceed the
      // sum of the material entries.
      if (k >= 0) local[static_cast<size_t>(k)] += q;
      local.back() += q;
    }
    potentials->DeleteCurrentoElementMatrix();
  }
  if (field.meshSet->thinConductorFacetTotal > 0 && current_properties &&
      current_properties->faces) {
    local.back() += thin_conductor_heat(field, *current_properties->faces, &facetHeat,
                                        &faceMaterialHeat, nullptr);
    // Surface materials start at slot m: with 3 solid materials, surface material 1 goes to slot
    // 4.
    for (size_t k = 0; k < faceMaterialHeat.size(); ++k) local[m + k] += faceMaterialHeat[k];
    values.insert(values.end(), facetHeat.begin(), facetHeat.end());
  }
  const VX_ImpedanceBoundary* boundary = mesh ? mesh->impedanceBoundary.get() : nullptr;
  if (boundary && boundary->faces.Count() > 0) {
    VX_MeshPotentials* potentials = own_potentials(field);
    VX_CHECK_MSG(potentials != nullptr, "pot");
    const VX_PotentialField::Entry& own =
        field.field.accessors[1].entries[static_cast<size_t>(process_rank)];
    VX_CHECK(own.block);
    std::unique_ptr<VX_PhaseSolutionValues> phase;
    // Phase values exist only in an AC run; otherwise the null pointer is handed on.
    if (acAngularFrequency > 0.0) {
      phase = std::make_unique<VX_PhaseSolutionValues>(field, acAngularFrequency);
    }
    impedance_boundary_heat(*boundary, *potentials, *own.block, phase.get(), impedanceHeat,
                            field.potential);
    const VX_FaceElementArray& facets = *mesh->facets;
    for (int f = 0; f < boundary->faces.Count(); ++f) {
      const double q = impedanceHeat[static_cast<size_t>(f)];
      if (q == 0.0) continue;
      // The facet's property number serves directly as the surface material's table index, shifted
      // by m.
      local[m + static_cast<size_t>(facets[boundary->faces[f]].property)] += q;
      local.back() += q;
    }
  }
  // Each process sends a record of the same width, even one without a mesh, whose mesh sums stay
  // zero. With 2 solid and 1 surface material the width is 4; three processes give 12 values, and
  // the totals sit at positions 3, 7 and 11.
  const std::vector<double> all = mpi_allgather_doubles(local);
  const size_t width = local.size();
  VX_CHECK(all.size() % width == 0);
  std::fill(materialTotals.begin(), materialTotals.end(), 0.0);
  total = 0.0;
  for (size_t r = 0; r < all.size(); r += width) {
    for (size_t k = 0; k + 1 < width; ++k) materialTotals[k] += all[r + k];
    total += all[r + width - 1];
  }
}

void print_heat_table(FILE* output, const std::vector<double>& materialTotals, double total,
                      bool acPhases, const VX_FieldSources* sources) {
  if (!output) return;
  if (total != 0.0) {
    std::fputs("*** Total Joule heatin loss in regions  **********************\n", output);
    std::fputs("        MAT No.       Q (W)\n", output);
    const int m = solid_material_count();
    for (int k = 0; k < m; ++k) {
      const VX_MagneticSolidProperty* material = (*current_properties->solids)[k];
      // Skipping a row hides only the row: the printed total is the one passed in, not the sum of
      // the rows shown.
      if (!material->conductivity && !(sources && sources->HeatsMaterial(material))) continue;
      std::fprintf(output, "         %4d      %11.4e\n", material->id,
                   materialTotals[static_cast<size_t>(k)]);
    }
    for (int k = 0; k < face_material_count(); ++k) {
      const VX_FaceProperty* material = (*current_properties->faces)[k];
      const bool layered = dynamic_cast<const VX_PolinomialImpedanceProperty*>(material) != nullptr;
      const bool linear = material->Kind() == 1;
      // Surface materials get a row if they are of kind 4 or layered; those of kind 1 need phase
      // samples as well.
      if (material->Kind() != 4 && !layered && !(linear && acPhases)) continue;
      std::fprintf(output, "         %4d      %11.4e\n", material->id,
                   materialTotals[static_cast<size_t>(m + k)]);
    }
    std::fprintf(output, "        Total      %11.4e\n\n", total);
    std::fputc('\n', output);
  }
  std::fflush(output);
}

void VX_Heat::PrintTable(FILE* output) const {
  print_heat_table(output, materialTotals, total, acAngularFrequency > 0.0, sources);
}
