/*
 * Turns currents prescribed per solid element into edge values, and those into the J that load
 * vectors and point queries use. The card reader builds one source with a region per data line.
 * The source's CalcPotentials then lays out one table shared by its regions, and this must happen
 * before a load vector reads its element's values from it. CurrentDensity bypasses the table and
 * recomputes for its one element. SectionCurrent works from face positions and the regions'
 * currents, and exchanges data between processes.
 */
#include "source/regional/VX_ELMCUR.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>

#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSources.h"

namespace {

// The most edges of a solid element type.
constexpr int max_solid_edges = 24;

// The A_J vector of an element current: J from the element's entry in the source's
// table (the base takes off the regularisation's gradient).
class ElmcurA_J_Vector : public VX_A_J_LoadElementVector {
 public:
  ElmcurA_J_Vector(const VX_ELMCUR_Region* region, int maxEdges)
      : VX_A_J_LoadElementVector(region, maxEdges), elmcur(region) {}

  // Must run before J is asked for at the element's points. Dropping the kept J here stops the
  // previous element's value from being returned for this one.
  void SetListPosition(int i) override {
    edgeValues = elmcur->TableValues(i);
    elementJ = false;
  }
  // J is formed from the edge curls alone, so where the curls do not change within an
  // element (UniformJacobian) it is formed at the first point and kept for the others.
  void UncorrectedCurrentDensity(double* J) override {
    VX_SolidMetric<VX_MetricSolidRef>& metric =
        *VX_3dElementIntegrator<VX_MetricSolidRef>::ref->metric;
    if (elementJ) {
      for (int k = 0; k < 3; ++k) J[k] = keptJ[k];
      return;
    }
    // The metric must already be evaluated at the integration point, because only the curls are
    // computed here. The factor 1.0 means that the source's amplitude is not in this J.
    edge_value_current(metric, GetDimension(), edgeValues, 1.0, J);
    if (!metric.UniformJacobian()) return;
    for (int k = 0; k < 3; ++k) keptJ[k] = J[k];
    elementJ = true;
  }

 private:
  const VX_ELMCUR_Region* elmcur;
  // Borrowed from the source's table, so it may go stale if the source's CalcPotentials lays the
  // table out again.
  const double* edgeValues = nullptr;
  bool elementJ = false;  // keptJ holds the bound element's J
  double keptJ[3] = {};
};

// The Phi_J vector of an element current: the uncorrected J of the table.
class ElmcurPhi_J_Vector : public VX_Phi_J_LoadElementVector {
 public:
  ElmcurPhi_J_Vector(const VX_ELMCUR_Region* region, int maxNodes)
      : VX_Phi_J_LoadElementVector(region, maxNodes), elmcur(region) {}

  // No J is kept between points in this class, so a new element needs only the new pointer.
  void SetListPosition(int i) override { edgeValues = elmcur->TableValues(i); }
  void PointCurrentDensity(double* J) override {
    const VX_MetricSolidRef& element = *VX_3dElementIntegrator<VX_MetricSolidRef>::ref;
    edge_value_current(*element.metric, element.Type()->num_edges, edgeValues, 1.0, J);
  }

 private:
  const VX_ELMCUR_Region* elmcur;
  const double* edgeValues = nullptr;
};

[[noreturn]] void no_element_current(const VX_ELMCUR_Region& region,
                                     const VX_SolidElementType* type, const char* why) {
  // A region without a material prints material 0 instead of dereferencing null.
  stop_runf(1, StopLog::errors_and_check,
            "**** ELMCUR SERIES_NO %d: the elements of material %d are of type %s, which %s. "
            "Job stops. ****\n",
            region.sourceId, region.material ? region.material->id : 0, type->Name(), why);
}

}  // namespace

// The curls lie as x, y, z triples, one per edge. With v = {2, -1} and curls (0, 0, 3) and (0, 0,
// 1), the sum is 2*3 - 1*1 = 5 in z, which s then scales.
void edge_value_current(VX_SolidMetric<VX_MetricSolidRef>& metric, int edges, const double* v,
                        double s, double* J) {
  metric.ComputeEdgeCurls();
  const double* curls = metric.edge_curls.get();
  double j[3] = {0.0, 0.0, 0.0};
  for (int e = 0; e < edges; ++e) {
    for (int k = 0; k < 3; ++k) j[k] += v[e] * curls[3 * e + k];
  }
  for (int k = 0; k < 3; ++k) J[k] = s * j[k];
}

// v needs room for one value per edge of the type. The pattern is written for a unit current and
// then scaled: a density of 2e6 A/m2 on an entry face of 1e-4 m2 gives c = 200 A.
void VX_ELMCUR_Region::ElementEdgeValues(const VX_SolidRef& element, double* v) const {
  const VX_SolidElementType* type = element.Type();
  if (!type->current_pattern) {
    no_element_current(*this, type, "has no face-to-face current pattern");
  }
  double c = current;
  if (CURRENT_OP == 1) {
    if (IN_SURFACE > type->num_faces) {
      no_element_current(*this, type, "has no entry face IN_SURFACE to measure the density on");
    }
    // Card faces count from 1 and facets from 0, hence the subtraction.
    const VX_SolidFacetRef face(element.index, static_cast<uint8_t>(IN_SURFACE - 1),
                                element.mesh->accessor);
    c *= face.Area();
  }
  type->current_pattern(IN_SURFACE, OUT_SURFACE, v);
  for (int e = 0; e < type->num_edges; ++e) v[e] *= c;
}

void VX_ELMCUR_Region::CalcPotentials() {
  // The check comes before the mesh test, so even a process without an own mesh must have been
  // given the table by the source.
  VX_CHECK(values && offsets);
  const VX_Mesh* mesh = own_domain_mesh(meshSet);
  if (!mesh) return;
  for (size_t i = 0; i < elements.size(); ++i) {
    // Numbering runs on across regions: with start = 10, the third element of this region (i = 2)
    // uses offsets[12].
    const size_t k = static_cast<size_t>(start) + i;
    VX_CHECK(k < offsets->size());
    ElementEdgeValues(VX_SolidRef(elements[i], mesh), values->data() + (*offsets)[k]);
  }
}

const double* VX_ELMCUR_Region::TableValues(int i) const {
  return values->data() + (*offsets)[static_cast<size_t>(start + i)];
}

std::unique_ptr<VX_A_J_LoadElementVector> VX_ELMCUR_Region::NewA_J_LoadElementVector(
    int maxUnknowns) const {
  return std::make_unique<ElmcurA_J_Vector>(this, maxUnknowns);
}

std::unique_ptr<VX_Phi_J_LoadElementVector> VX_ELMCUR_Region::NewPhi_J_LoadElementVector(
    int maxUnknowns) const {
  return std::make_unique<ElmcurPhi_J_Vector>(this, maxUnknowns);
}

VX_ELMCUR::VX_ELMCUR() : VX_RegionalCurrentSource(elmcur_source) {
  circuit = std::make_unique<circuit_parm>();
}

// The first pass sizes the table and the second hands it to the regions; the base is called last,
// when the pointers and starts are in place. Filling relies on the table not being resized in
// between.
void VX_ELMCUR::CalcPotentials() {
  const VX_Mesh* mesh = own_domain_mesh(meshSet);
  offsets.clear();
  int total = 0;
  for (const auto& region : regions) {
    for (int e : region->elements) {
      // Elements with 12, 6 and 12 edges get offsets 0, 12 and 18, and a total of 30. The offset
      // is stored before the addition, so it marks the element's first value.
      offsets.push_back(total);
      total += VX_SolidRef(e, mesh).Type()->num_edges;
    }
  }
  values.assign(static_cast<size_t>(total), 0.0);
  int start = 0;
  for (const auto& r : regions) {
    auto& region = static_cast<VX_ELMCUR_Region&>(*r);
    region.values = &values;
    region.offsets = &offsets;
    // Counts elements, not edge values: regions of 3 and 5 elements start at 0 and 3.
    region.start = start;
    start += static_cast<int>(region.elements.size());
  }
  VX_RegionalCurrentSource::CalcPotentials();
}

namespace {

// The centre of face `face` (0-based) of a solid (the mean of its nodes) and half its
// diagonal's length, to which a matching face's centre is judged.
void face_centre(const VX_SolidRef& element, int face, double* centre, double* size) {
  const VX_SolidFacetRef facet(element.index, static_cast<uint8_t>(face), element.mesh->accessor);
  const int n = facet.Type()->num_nodes;
  // The infinities let the first node set both bounds. A unit square face ends with a size of 0.5
  // * sqrt(2), about 0.707.
  double low[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, high[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  centre[0] = centre[1] = centre[2] = 0.0;
  for (int k = 0; k < n; ++k) {
    const VX_Node* node = facet.Node(k);
    const double x[3] = {node->x, node->y, node->z};
    for (int d = 0; d < 3; ++d) {
      centre[d] += x[d] / n;
      low[d] = std::min(low[d], x[d]);
      high[d] = std::max(high[d], x[d]);
    }
  }
  *size = 0.5 * std::sqrt((high[0] - low[0]) * (high[0] - low[0]) +
                          (high[1] - low[1]) * (high[1] - low[1]) +
                          (high[2] - low[2]) * (high[2] - low[2]));
}

}  // namespace

// Every process has to reach the two gathers below, so one without a mesh carries on with empty
// lists instead of returning. The result is kept, so a later change to a region's current does not
// reach it.
double VX_ELMCUR::SectionCurrent() {
  if (sectionCurrentFormed) return sectionCurrent;
  const VX_Mesh* mesh = own_domain_mesh(meshSet);
  // The exit faces' centres of every process; per own element its region, current,
  // entry face centre and size.
  std::vector<double> exits;
  struct Entry {
    size_t region;
    double current, size, centre[3];
  };
  std::vector<Entry> entries;
  for (size_t r = 0; mesh && r < regions.size(); ++r) {
    const auto& region = static_cast<const VX_ELMCUR_Region&>(*regions[r]);
    for (int e : region.elements) {
      const VX_SolidRef element(e, mesh);
      const int faces = element.Type()->num_faces;
      // An element whose type lacks either face adds neither an exit nor an entry.
      if (region.IN_SURFACE > faces || region.OUT_SURFACE > faces) continue;
      double centre[3], size = 0.0;
      face_centre(element, region.OUT_SURFACE - 1, centre, &size);
      exits.insert(exits.end(), centre, centre + 3);
      Entry entry{r, region.current, 0.0, {0.0, 0.0, 0.0}};
      face_centre(element, region.IN_SURFACE - 1, entry.centre, &entry.size);
      // A density becomes amperes here, so that entries of differing face areas can be summed.
      if (region.CURRENT_OP == 1) {
        entry.current *=
            VX_SolidFacetRef(e, static_cast<uint8_t>(region.IN_SURFACE - 1), mesh->accessor).Area();
      }
      entries.push_back(entry);
    }
  }
  // Sorted by x, so that the exits near an entry are found by a binary search.
  const std::vector<double> all = mpi_allgather_doubles(exits);
  std::vector<std::array<double, 3>> sorted(all.size() / 3);
  for (size_t i = 0; i < sorted.size(); ++i)
    sorted[i] = {all[3 * i], all[3 * i + 1], all[3 * i + 2]};
  std::sort(sorted.begin(), sorted.end());
  std::vector<double> inflow(regions.size(), 0.0);
  for (const Entry& entry : entries) {
    // Relative to the entry face, so the match does not depend on the model's scale: a half
    // diagonal of 0.01 m allows 1e-8 m per coordinate.
    const double tolerance = 1e-6 * entry.size;
    // Minus infinity in y and z makes the search start at the first exit whose x is within the
    // tolerance, whatever its other coordinates.
    const std::array<double, 3> from{entry.centre[0] - tolerance, -HUGE_VAL, -HUGE_VAL};
    bool inner = false;
    for (auto at = std::lower_bound(sorted.begin(), sorted.end(), from);
         !inner && at != sorted.end() && (*at)[0] <= entry.centre[0] + tolerance; ++at) {
      inner = std::fabs((*at)[1] - entry.centre[1]) <= tolerance &&
              std::fabs((*at)[2] - entry.centre[2]) <= tolerance;
    }
    // An entry that meets an exit only passes current on from a neighbour. For three elements in
    // line carrying 10 A each, two entries are matched and the inflow is 10 A, not 30 A.
    if (!inner) inflow[entry.region] += entry.current;
  }
  const std::vector<double> sums = mpi_allgather_doubles(inflow);
  std::vector<double> total(regions.size(), 0.0);
  // Each process contributes one value per region in region order, so the remainder is the region:
  // with two regions, index 3 is region 1 of the second process. All processes must hold the same
  // number of regions.
  for (size_t i = 0; i < sums.size(); ++i) total[i % regions.size()] += sums[i];
  sectionCurrent = 0.0;
  for (const double current : total) {
    // The strict comparison keeps the first of equal magnitudes, sign included: totals of 10 and
    // -10 give 10.
    if (std::fabs(current) > std::fabs(sectionCurrent)) sectionCurrent = current;
  }
  sectionCurrentFormed = true;
  return sectionCurrent;
}

// Changes the regions in place, so a second call divides again, and a table already filled does
// not follow. A current of 8 A with n = 2 becomes 0.5 A.
void VX_ELMCUR::ApplyRefinement(int n) {
  for (const auto& r : regions) {
    auto& region = static_cast<VX_ELMCUR_Region&>(*r);
    if (region.CURRENT_OP != 0) continue;
    for (int level = 0; level < n; ++level) region.current *= 0.25;
  }
}

bool VX_ELMCUR::CurrentDensity(const VX_SolidRef& element, double xi, double eta, double zeta,
                               double* J, double* loss) {
  const int material = element.Element().property;
  bool found = false;
  for (const auto& r : regions) {
    if (r->materialIndex != material) continue;
    const auto& region = static_cast<const VX_ELMCUR_Region&>(*r);
    // Sized for the largest element type, so this one metric can be rebound to any element later.
    if (!pointMetric) {
      pointMetric =
          std::make_unique<VX_SolidMetric<VX_MetricSolidRef>>(kMaxSolidNodes, max_solid_edges);
    }
    double v[max_solid_edges];
    region.ElementEdgeValues(element, v);
    // The order matters: the metric is bound to the element, then evaluated at the point, and only
    // then can the curls be formed.
    VX_MetricSolidRef ref(element.index, element.mesh, pointMetric.get());
    ref.BindMetric();
    pointMetric->Evaluate(xi, eta, zeta);
    edge_value_current(*pointMetric, element.Type()->num_edges, v, 1.0, J);
    // A conductivity of 0 gives no loss instead of a division by zero. With J = 1e6 A/m2 and 5e7
    // S/m the loss is 2e4 W/m3.
    const double sigma = region.conductivity;
    *loss = sigma != 0.0 ? (J[0] * J[0] + J[1] * J[1] + J[2] * J[2]) / sigma : 0.0;
    found = true;
  }
  return found;
}

void read_elmcur_card(VX_FieldSources& sources, VX_TextFile* input) {
  auto owned = std::make_unique<VX_ELMCUR>();
  VX_ELMCUR& source = *owned;
  sources.Add(std::move(owned));
  echo_card(input, "*ELMCUR  *SERIES_NO *NO_REGIONS *CURRENT_OP * IN_ROTOR *\n", "%s %d %d %d %d");
  char keyword[sizeof CARD_INPUT.line];
  // The -1 defaults lie outside 0 and 1, so a flag left out does not pass for a chosen 0.
  int v[4] = {0, 0, -1, -1};
  std::sscanf(CARD_INPUT.line, "%511s %d %d %d %d", keyword, &v[0], &v[1], &v[2], &v[3]);
  require_fields(input, {{2, v[0] >= 1, "1 or more"},
                         {3, v[1] >= 1, "1 or more"},
                         {4, is_zero_or_one(v[2]), "0 or 1"},
                         {5, is_zero_or_one(v[3]), "0 or 1"}});
  source.ID = v[0];
  source.IN_ROTOR = v[3];
  source.conductor = 0;
  const int currentOp = v[2];
  const char* format = "%d %d %d %lf %lf";
  for (int i = 0; i < v[1]; ++i) {
    read_card(input,
              i == 0 ? "* MAT_ID  * IN_SURFACE  * OUT_SURFACE  *  VARIABLE::CURRENT *    SIGMA  *\n"
                     : nullptr,
              format);
    // Zero is out of range for these three fields, whereas a current or conductivity left at 0
    // passes the checks below.
    int matId = 0;
    int in = 0;
    int out = 0;
    double current = 0.0;
    double sigma = 0.0;
    std::sscanf(CARD_INPUT.line, format, &matId, &in, &out, &current, &sigma);
    require_fields(input, {{1, matId >= 1, "1 or more"},
                           {2, in >= 1 && in <= 6, "a face number 1 to 6"},
                           {3, out >= 1 && out <= 6, "a face number 1 to 6"},
                           {5, sigma >= 0.0, "0 or more"}});
    VX_MagneticSolidProperty* material = get_mat_property(matId, card_field_place(input, 1));
    auto region =
        std::make_unique<VX_ELMCUR_Region>(material, solid_material_index(material), source.ID);
    region->IN_SURFACE = in;
    region->OUT_SURFACE = out;
    region->CURRENT_OP = currentOp;
    region->current = current;
    region->conductivity = sigma;
    // One region with a conductivity is enough to mark the whole source as a conductor.
    if (sigma != 0.0) source.conductor = 1;
    source.regions.push_back(std::move(region));
  }
}
