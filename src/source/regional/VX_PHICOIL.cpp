/*
 * Builds potential-driven coils from their cards and evaluates the current density of their
 * regions. The reader fills a source with one region per data line. Once the meshes are there, the
 * input faces are checked on all processes together, and then each region solves its Poisson
 * problem. The point evaluation reads the potentials that the region's solver keeps, so it needs
 * that solve first. The lookup by element at the end of this path serves other regional current
 * sources too, as it goes through the region's virtual PointCurrentDensity.
 */
#include "source/regional/VX_PHICOIL.h"

#include <cstdio>
#include <string>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

namespace {

// Flushed at once, so that the last line in "check" tells how far a run got if it ends inside a
// solve. Without a check stream nothing is written.
void trace(const char* text) {
  if (!check_stream) return;
  std::fputs(text, check_stream);
  std::fflush(check_stream);
}

}  // namespace

void VX_PHICOIL_Region::CalcPotentials() {
  trace("enter VX_PHICOIL_Region::CalcPotentials()\n");
  // The region passes itself as the VX_PoissonRegion that supplies Current and Elements. The
  // solver stays a member because PointCurrentDensity reads its potentials after this method has
  // returned.
  solver = std::make_unique<VX_PoissonSolver>(meshSet, this, S_MAT_ID_IN, 0, 1);
  trace("new VX_PoissonSolver\n");
  solution = solver->Solve();
  trace("exit VX_PHICOIL_Region::CalcPotentials()\n");
}

void VX_PHICOIL_Region::PointCurrentDensity(const VX_MetricSolidRef& element, double* J) const {
  VX_MeshPotentials* potentials = solver ? solver->OwnMeshPotentials() : nullptr;
  VX_CHECK_MSG(potentials, "pot");
  VX_SolidMetric<VX_MetricSolidRef>& metric = *element.metric;
  // Only the gradients are formed here, at whatever point the metric holds: the caller must have
  // bound the element and evaluated the point before.
  metric.ComputeGlobalGradients();
  const double* g = metric.global_gradients.get();
  J[0] = J[1] = J[2] = 0.0;
  for (int n = 0; n < metric.type->num_nodes; ++n) {
    const double phi = potentials->NodeValue(element.NodeIndex(n));
    // The gradients lie node by node, three components each: the z component of node 2 is g[8].
    for (int k = 0; k < 3; ++k) J[k] -= phi * g[3 * n + k];
  }
}

VX_PHICOIL::VX_PHICOIL() : VX_RegionalCurrentSource(phicoil_source) {
  circuit = std::make_unique<circuit_parm>();
}

bool VX_PHICOIL::CurrentDensity(const VX_SolidRef& element, double xi, double eta, double zeta,
                                double* J, double* loss) {
  return regional_current_density(*this, element, xi, eta, zeta, pointMetric, J, loss);
}

void VX_PHICOIL::RefuseMissingInputFaces(const VX_MeshSet& meshSet) const {
  const VX_Mesh* mesh = own_domain_mesh(&meshSet);
  for (const auto& r : regions) {
    // The cast relies on read_phicoil_card, which puts only VX_PHICOIL_Region objects into this
    // source.
    const auto& region = static_cast<const VX_PHICOIL_Region&>(*r);
    const VX_FaceFacetCount count =
        mesh ? count_face_facets(*mesh, region.S_MAT_ID_IN) : VX_FaceFacetCount{};
    // 2: an input face, 1: gap facets only, 0: no facet, over every process.
    const int found = mpi_largest_int(count.input > 0 ? 2 : (count.all > 0 ? 1 : 0));
    // Every process has the same maximum here and so takes the same branch. With gap facets on one
    // process (1) and an input face on another (2), the maximum is 2 and the region passes.
    if (found == 2) continue;
    const std::string face = std::to_string(region.S_MAT_ID_IN);
    stop_run_together(1, StopLog::errors_and_check,
                      "**** PHICOIL SERIES_NO " + std::to_string(ID) + " (MAT_ID " +
                          std::to_string(region.material->id) + ") has no input face: " +
                          (found == 1 ? "the facets of its S_MAT_ID_IN " + face +
                                            " are all gap elements, which cannot feed its current"
                                      : "no facet of the meshes carries its S_MAT_ID_IN " + face) +
                          ". Job stops. ****\n");
  }
}

bool regional_current_density(const VX_RegionalCurrentSource& source, const VX_SolidRef& element,
                              double xi, double eta, double zeta,
                              std::unique_ptr<VX_SolidMetric<VX_MetricSolidRef>>& metric, double* J,
                              double* loss) {
  J[0] = J[1] = J[2] = 0.0;
  *loss = 0.0;
  const VX_SolidElementRegion* region = source.FindRegionOfElement(element);
  if (!region) return false;
  // Room for the largest solid type: 27 nodes, 24 edges.
  if (!metric) metric = std::make_unique<VX_SolidMetric<VX_MetricSolidRef>>(kMaxSolidNodes, 24);
  // Bind, evaluate, then ask the region: PointCurrentDensity takes the metric as it stands, so
  // another order would use the previous element or point.
  VX_MetricSolidRef ref(element.index, element.mesh, metric.get());
  ref.BindMetric();
  metric->Evaluate(xi, eta, zeta);
  region->PointCurrentDensity(ref, J);
  const double sigma = region->conductivity;
  // With J = (3, 4, 0) and SIGMA 5 the heat density is 25 / 5 = 5.
  if (sigma != 0.0) *loss = (J[0] * J[0] + J[1] * J[1] + J[2] * J[2]) / sigma;
  return true;
}

int read_coil_card_head(VX_FieldSource& source, VX_TextFile* input, const char* title) {
  echo_card(input, title, "%s %d %d %d");
  char keyword[sizeof CARD_INPUT.line];
  // The start values lie outside the accepted ranges, so a field that sscanf does not fill is
  // refused below instead of passing as a valid 0. Field numbers count the keyword as 1, which
  // makes SERIES_NO field 2.
  int v[3] = {0, 0, -1};
  std::sscanf(CARD_INPUT.line, "%511s %d %d %d", keyword, &v[0], &v[1], &v[2]);
  require_fields(input, {{2, v[0] >= 1, "1 or more"},
                         {3, v[1] >= 1, "1 or more"},
                         {4, is_zero_or_one(v[2]), "0 or 1"}});
  source.ID = v[0];
  source.IN_ROTOR = v[2];
  source.conductor = 0;
  return v[1];
}

void read_phicoil_card(VX_FieldSources& sources, VX_TextFile* input) {
  auto owned = std::make_unique<VX_PHICOIL>();
  VX_PHICOIL& source = *owned;
  sources.Add(std::move(owned));
  const int count =
      read_coil_card_head(source, input, "*PHICOIL  *SERIES_NO * NO_REGIONS * IN_ROTOR *\n");
  const char* format = "%d %d %lf %lf";
  for (int i = 0; i < count; ++i) {
    read_card(input, i == 0 ? "* MAT_ID * S_MAT_ID_IN * VARIABLE::CURRENT *  SIGMA  *\n" : nullptr,
              format);
    int matId = 0, inFace = 0;
    double current = 0.0, sigma = 0.0;
    std::sscanf(CARD_INPUT.line, format, &matId, &inFace, &current, &sigma);
    require_fields(input, {{1, matId >= 1, "1 or more"},
                           {2, inFace >= 1, "a surface MAT_ID of 1 or more"},
                           {4, sigma >= 0.0, "0 or more"}});
    VX_MagneticSolidProperty* material = get_mat_property(matId, card_field_place(input, 1));
    auto region = std::make_unique<VX_PHICOIL_Region>(material, solid_material_index(material));
    region->S_MAT_ID_IN = inFace;
    region->current = current;
    region->conductivity = sigma;
    // One region with a SIGMA is enough to mark the whole source; read_coil_card_head cleared the
    // flag before the loop.
    if (sigma != 0.0) source.conductor = 1;
    source.regions.push_back(std::move(region));
  }
}
