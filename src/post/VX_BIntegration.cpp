/*
 * Computes the flux density at chosen points by a Biot-Savart sum over the currents of listed
 * materials, plus the fields of listed coil series. The input cards fill one shared record of
 * points and lists, and a mesh file can supply the points instead. prepare_B_at_points then turns
 * the current solution into point sources gathered from all processes, and must run again whenever
 * that solution changes. After it, the integration functions can be called for any points, since
 * they only read the shared sources. The results go to a text table or, for points taken from a
 * mesh, to a post-processing file.
 */
#include "post/VX_BIntegration.h"

#include <cmath>
#include <cstdio>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "basic/VX_Symmetry.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "io/VX_CardInput.h"
#include "io/VX_CoordinateCards.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/gen/VX_Geometry.h"
#include "mesh/io/VX_ConvertedMeshOrigin.h"
#include "mesh/io/VX_NoryxMeshReader.h"
#include "mesh/io/convert/VX_MeshConversion.h"
#include "post/VX_CurrentDensity.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/coil/VX_COIL.h"
#include "source/core/VX_FieldSources.h"

// Null until the cards have been read; several functions here take null to mean that no
// integration was asked for.
std::unique_ptr<VX_BIntegrationPoints> B_integration_points;
// Filled by prepare_B_at_points and read by the evaluation functions, which see whatever the last
// call left here.
VX_PointFluxDensity point_flux_density;

// A linear search, so the IDs may stand in any order and repeat; an empty list gives false.
bool VX_BIntegrationPoints::ListsMaterial(int id) const {
  for (size_t k = 0; k < materialIds.size(); ++k) {
    if (materialIds[k] == id) return true;
  }
  return false;
}

bool VX_BIntegrationPoints::ListsSeries(int id) const {
  for (size_t k = 0; k < coilSeries.size(); ++k) {
    if (coilSeries[k] == id) return true;
  }
  return false;
}

namespace {

// count values of a list card, each at least 1, over as many lines as needed.
void read_id_list(VX_TextFile* input, const char* title, int count, VX_OwnedArray<int>* ids) {
  ids->Allocate(static_cast<size_t>(count));
  read_card(input, title);
  start_value_list();
  for (int k = 0; k < count; ++k) {
    const int id = next_list_int(input);
    if (id < 1) card_error(input, "a material or series ID must be at least 1");
    (*ids)[static_cast<size_t>(k)] = id;
  }
}

}  // namespace

// The old record is dropped before reading and the new one is stored only after its last card, so
// the shared pointer does not expose a half-filled record.
void read_B_integration_points(VX_TextFile* input) {
  read_symmetry(input);
  B_integration_points.reset();
  const char* format = "%d %d %d %d %d";
  read_card(input, "* NO_POINTS * NO_MAT_IDS * NO_COIL_SERIES *   INTEG_OPT *  MESH_INPUT *\n",
            format);
  auto record = std::make_unique<VX_BIntegrationPoints>();
  VX_BIntegrationPoints& r = *record;
  std::sscanf(CARD_INPUT.line, format, &r.count, &r.materialCount, &r.coilSeriesCount, &r.integOpt,
              &r.meshInput);
  // A count of 0 points passes, but something must carry current: 0 materials with 0 series sums
  // to 0, below 1, and is refused, while 0 materials with 1 series is accepted.
  if (r.count < 0 || r.materialCount < 0 || r.coilSeriesCount < 0 ||
      r.materialCount + r.coilSeriesCount < 1 || !is_zero_or_one(r.integOpt) ||
      !is_zero_or_one(r.meshInput)) {
    card_error(input,
               "the counts must be 0 or more with at least one material or coil series, INTEG_OPT "
               "and MESH_INPUT 0 or 1");
  }
  // With mesh input the count on the card is dropped and no point lines are read;
  // read_B_integration_mesh sets count and points later.
  if (r.meshInput == 1) r.count = 0;
  // Every point takes a line of at least six characters.
  if (r.count > remaining_card_bytes(input) / 6 + 1)
    card_error(input, "the number of points is more than the rest of the input holds");
  if (r.count > 0) {
    // Three doubles per point, stored x, y, z, so point k starts at index 3 * k; every function
    // here that takes points or B uses this layout.
    r.points.Allocate(3 * static_cast<size_t>(r.count));
    const char* pointFormat = "%lf %lf %lf";
    for (int k = 0; k < r.count; ++k) {
      read_card(input, k == 0 ? "*   XP(m) *    YP(m)  *      ZP(m)  *\n" : nullptr, pointFormat);
      double* p = r.points.get() + 3 * k;
      std::sscanf(CARD_INPUT.line, pointFormat, &p[0], &p[1], &p[2]);
    }
  }
  // The material list comes before the series list in the input, and a list whose count is 0 has
  // no card at all.
  if (r.materialCount > 0) read_id_list(input, "* MAT_IDS *\n", r.materialCount, &r.materialIds);
  if (r.coilSeriesCount > 0) {
    read_id_list(input, "* COIL_SERIES *\n", r.coilSeriesCount, &r.coilSeries);
  }
  B_integration_points = std::move(record);
}

// Replaces the points of the record by the nodes of a mesh. The cards must have been read first,
// because the material and series lists stay in that same record.
void read_B_integration_mesh(const VX_MeshSettings& settings,
                             const MeshConversionRecord& conversion) {
  VX_CHECK(B_integration_points);
  VX_BIntegrationPoints& r = *B_integration_points;
  VX_ConvertedMeshOrigin origin;
  // For every setting but 2 the conversion runs first, since the file opened below is the one
  // named in that call; with 2 the file is read as it stands and origin keeps its initial state.
  if (settings.inputMeshFile != 2) {
    convert_mesh_file(conversion, "B_integ_mesh", origin);
  }
  VX_TextFile file("B_integ_mesh");
  VX_PrimitiveMesh mesh(0);
  {
    VX_NoryxMeshReader reader(&file, settings.meshUnit, nullptr, &origin);
    reader.ReadCards(&mesh, 1, false, false, false, false);
  }
  const VX_NodeArray& nodes = *mesh.nodes;
  r.count = nodes.Count();
  r.points.Allocate(3 * static_cast<size_t>(r.count));
  r.pointNumbers.Allocate(static_cast<size_t>(r.count));
  for (int k = 0; k < r.count; ++k) {
    const VX_Node& node = nodes[k];
    double* p = r.points.get() + 3 * k;
    p[0] = node.x;
    p[1] = node.y;
    p[2] = node.z;
    // Keeps the node's own ID beside its position, because write_B_integ_file reports values by
    // node ID and not by position in the array.
    r.pointNumbers[static_cast<size_t>(k)] = node.id;
  }
}

// Stops the job when a listed material is magnetic, since the sum over currents would leave out
// its magnetisation. Without a record or solid properties there is nothing to test, and a listed
// ID that matches no solid property passes unnoticed here.
void refuse_magnetic_B_integration_materials(const VX_FieldSources* sources) {
  if (!B_integration_points || !current_properties || !current_properties->solids) return;
  const VX_BIntegrationPoints& r = *B_integration_points;
  for (size_t k = 0; k < r.materialIds.size(); ++k) {
    for (int m = 0; m < current_properties->solids->Count(); ++m) {
      const VX_MagneticSolidProperty* material = (*current_properties->solids)[m];
      if (material->id != r.materialIds[k]) continue;
      // The material's own flags are joined with those the sources give it, so a material that is
      // magnetic only through a source is refused too; null sources add no flags.
      const uint8_t flags = static_cast<uint8_t>(material->solidFlags |
                                                 (sources ? sources->SourceFlags(material) : 0));
      if ((flags & magnetic_flag) == 0) continue;
      stop_runf(1, StopLog::errors_and_check,
                "**** MAT_ID %d of the B-integration card is magnetic: the flux density at "
                "points does not hold the field of its magnetisation. Job stops. ****\n",
                material->id);
    }
  }
}

void VX_BSourcePoints::Clear() {
  for (std::vector<double>* v : {&x, &y, &z, &cx, &cy, &cz}) v->clear();
}

// Grows all six arrays together: AddFieldAt takes the length of x for the other five, so they must
// stay equally long.
void VX_BSourcePoints::Append(const double* X, const double* C) {
  x.push_back(X[0]);
  y.push_back(X[1]);
  z.push_back(X[2]);
  cx.push_back(C[0]);
  cy.push_back(C[1]);
  cz.push_back(C[2]);
}

namespace {

// The identity as the one image of a model without a SYMMETRY card.
const double identity[3][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Writes out[0] before v is read for the second row, so out and v must be different arrays.
void apply(const double (&m)[3][3], const double* v, double* out) {
  for (int i = 0; i < 3; ++i) out[i] = m[i][0] * v[0] + m[i][1] * v[1] + m[i][2] * v[2];
}

// Appends to `local` (six doubles per source) the images of a source point X with the
// current element J dV (A m).
void add_images(const double* X, const double* JdV, std::vector<double>* local) {
  const SYMMETRY_MATRICES* s = symmetry_matrices;
  const int images = s ? s->count : 1;
  for (int n = 0; n < images; ++n) {
    double Xs[3], Cs[3];
    // Position and current element have separate matrices because an image current can differ in
    // sign from the mirrored position. Both must use the same n.
    apply(s ? s->point[n] : identity, X, Xs);
    apply(s ? s->vector[n] : identity, JdV, Cs);
    for (int d = 0; d < 3; ++d) {
      // Each pass adds a coordinate and then its current component, giving x, cx, y, cy, z, cz;
      // Build unpacks the six values in this same order.
      local->push_back(Xs[d]);
      // 1e-7 is mu0 / (4 pi) in SI units. With it folded in here, AddFieldAt needs no further
      // constant and its sums come out in tesla.
      local->push_back(1e-7 * Cs[d]);
    }
  }
}

// Turns each integration point of the listed solid elements into one source J dV with its symmetry
// images. Only this process's own mesh is visited; Build joins the parts.
void add_volume_sources(const VX_PostField& field, const VX_FieldSources* sources,
                        const VX_BIntegrationPoints& r, std::vector<double>* local) {
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  if (!mesh || !current_properties || !current_properties->solids) return;
  const VX_SolidElementArray& solids = *mesh->solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  VX_MetricSolidRef element(0, mesh, &metric);
  for (int k = 0; k < solids.Count(); ++k) {
    const VX_MagneticSolidProperty* material = solid_material(solids, solids[k]);
    if (!material || !r.ListsMaterial(material->id)) continue;
    element.index = k;
    element.BindMetric();
    const VX_SolidElementType* type = element.Type();
    const GaussRule* rule = integration_rule_table[type->ShapeCode()];
    VX_CHECK(rule != nullptr);
    for (int p = 0; p < rule->count; ++p) {
      const double xi = rule->coordinates[0][p];
      const double eta = rule->coordinates[1][p];
      // A rule for a flat shape has no third coordinate array, so zeta is taken as 0.
      const double zeta = rule->coordinates[2] ? rule->coordinates[2][p] : 0.0;
      double J[3], Q;
      // When no current can be given here, the remaining points of this element are left out as
      // well and the loop goes on with the next element.
      if (!J_and_Q_at_a_point(element, xi, eta, zeta, field, sources, J, &Q)) break;
      // Evaluated after the current, because the call above receives an element that shares this
      // metric; position and determinant must belong to this same point.
      metric.Evaluate(xi, eta, zeta);
      metric.ComputeShapeFunctions();
      const VX_3dPoint X = metric.PhysicalPoint();
      const double dV = rule->weights[p] * metric.Determinant();
      const double at[3] = {X.x, X.y, X.z};
      const double JdV[3] = {J[0] * dV, J[1] * dV, J[2] * dV};
      add_images(at, JdV, local);
    }
  }
}

// The surface currents K = J t of the listed thin-conductor facets (transient and AC
// runs).
void add_facet_sources(const VX_PostField& field, const VX_BIntegrationPoints& r,
                       std::vector<double>* local) {
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  // Returns with no sources for a static run, and also when the model has no thin-conductor facets
  // or no face properties.
  if (!mesh || !mesh->facets || field.meshSet->thinConductorFacetTotal <= 0 ||
      field.analysisType.staticKind != 0 || !current_properties || !current_properties->faces) {
    return;
  }
  const VX_FaceElementArray& facets = *mesh->facets;
  for (int f = 0; f < facets.Count(); ++f) {
    int index = -1;
    const VX_FaceProperty* face =
        face_material(facets, facets[f], *current_properties->faces, &index);
    if (!face || !face->IsThinConductor() || !r.ListsMaterial(face->id)) continue;
    // The cast only serves to reach the thin-conductor data; the result is held as const, and the
    // property is not changed through it.
    const ThinConductorProperty& material = *const_cast<VX_FaceProperty*>(face)->AsThinConductor();
    const VX_FaceRef facet(f, mesh);
    const GaussRule* rule = integration_rule_table[facet.Type()->ShapeCode()];
    VX_CHECK(rule != nullptr);
    for (int p = 0; p < rule->count; ++p) {
      const double xi = rule->coordinates[0][p];
      const double eta = rule->coordinates[1][p];
      VX_SurfaceFrame frame;
      surface_frame(facet, xi, eta, &frame);
      double J[3], Q;
      J_and_Q_on_thin_conductor(material, facet, xi, eta, J, &Q, field);
      // Weight times surface scale is an area, and the thickness makes it a volume, so that J * w
      // is a current element in A m. For example, 1e6 A/m2 over 1e-4 m2 and 1e-3 m gives 0.1 A m.
      const double w = rule->weights[p] * frame.L * face->Thickness();
      const double at[3] = {frame.point.x, frame.point.y, frame.point.z};
      const double KdA[3] = {J[0] * w, J[1] * w, J[2] * w};
      add_images(at, KdA, local);
    }
  }
}

}  // namespace

// Collects this process's sources, gathers those of all processes and stores the joined list, so
// that each process can evaluate any point alone. The gather is collective: every process must
// call Build, even one that has no listed elements.
void VX_BSourcePoints::Build(const VX_PostField& field, const VX_FieldSources* sources) {
  Clear();
  std::vector<double> local;
  if (B_integration_points) {
    add_volume_sources(field, sources, *B_integration_points, &local);
    add_facet_sources(field, *B_integration_points, &local);
  }
  const std::vector<double> all = mpi_allgather_doubles(local);
  VX_CHECK(all.size() % 6 == 0);
  for (size_t k = 0; k < all.size(); k += 6) {
    // Even offsets hold the position and odd offsets the scaled current, matching the order in
    // which add_images wrote them.
    const double X[3] = {all[k], all[k + 2], all[k + 4]};
    const double C[3] = {all[k + 1], all[k + 3], all[k + 5]};
    Append(X, C);
  }
}

// Adds C x r / |r|^3 for every source, with r running from the source to the point. B is added to
// and not cleared, so the caller sets its starting value. The work grows as points times sources.
void VX_BSourcePoints::AddFieldAt(int n, const double* points, double* B) const {
  const size_t m = x.size();
  const double* X = x.data();
  const double* Y = y.data();
  const double* Z = z.data();
  const double* CX = cx.data();
  const double* CY = cy.data();
  const double* CZ = cz.data();
  constexpr size_t lanes = 4;
  for (int i = 0; i < n; ++i) {
    const double px = points[3 * i], py = points[3 * i + 1], pz = points[3 * i + 2];
    // Four running sums over the sources j = lane mod 4, joined at the end: the same
    // order on every process and every run, and independent lanes the compiler can
    // vectorise without reassociating.
    double bx[lanes] = {}, by[lanes] = {}, bz[lanes] = {};
    size_t j = 0;
    // Takes full groups of four and leaves the rest to the loop below: with 10 sources it handles
    // 0 to 7, and sources 8 and 9 go to lanes 0 and 1.
    for (; j + lanes <= m; j += lanes) {
      double rx[lanes], ry[lanes], rz[lanes], f[lanes];
      for (size_t l = 0; l < lanes; ++l) {
        rx[l] = px - X[j + l];
        ry[l] = py - Y[j + l];
        rz[l] = pz - Z[j + l];
        const double r2 = rx[l] * rx[l] + ry[l] * ry[l] + rz[l] * rz[l];
        // A point on the source (r2 = 0) takes r2 = 1 and the factor 0.
        const double positive = r2 > 0.0 ? 1.0 : 0.0;
        // Avoids both a branch and a division by zero: r2 = 4 stays 4 and gives f = 1 / (4 * 2) =
        // 0.125, while r2 = 0 becomes 1 and gives f = 0 / 1 = 0.
        const double safe = r2 + (1.0 - positive);
        f[l] = positive / (safe * std::sqrt(safe));
      }
      for (size_t l = 0; l < lanes; ++l) {
        bx[l] += f[l] * (CY[j + l] * rz[l] - CZ[j + l] * ry[l]);
        by[l] += f[l] * (CZ[j + l] * rx[l] - CX[j + l] * rz[l]);
        bz[l] += f[l] * (CX[j + l] * ry[l] - CY[j + l] * rx[l]);
      }
    }
    // Here j is a multiple of 4, so starting again at lane 0 keeps each source in lane j mod 4.
    for (size_t l = 0; j < m; ++j, ++l) {
      const double rx = px - X[j], ry = py - Y[j], rz = pz - Z[j];
      const double r2 = rx * rx + ry * ry + rz * rz;
      const double f = r2 > 0.0 ? 1.0 / (r2 * std::sqrt(r2)) : 0.0;
      bx[l] += f * (CY[j] * rz - CZ[j] * ry);
      by[l] += f * (CZ[j] * rx - CX[j] * rz);
      bz[l] += f * (CX[j] * ry - CY[j] * rx);
    }
    B[3 * i] += (bx[0] + bx[1]) + (bx[2] + bx[3]);
    B[3 * i + 1] += (by[0] + by[1]) + (by[2] + by[3]);
    B[3 * i + 2] += (bz[0] + bz[1]) + (bz[2] + bz[3]);
  }
}

// Builds the point sources from the present solution and must precede any evaluation. The sources
// pointer is only stored, so the object has to live as long as fields are evaluated with it.
void prepare_B_at_points(const VX_PostField& field, const VX_FieldSources* sources,
                         int geometryKind) {
  point_flux_density.sources = sources;
  const bool onePoint = B_integration_points && B_integration_points->integOpt == 1;
  IntegrationRules rules;
  // Build looks its rules up in the shared integration_rule_table, so the one-point rules must be
  // in place before it and be taken back after it; otherwise later integrations would use them
  // too.
  if (onePoint) use_integration_rules(make_integration_rules(&rules, 1, 1, 1, geometryKind));
  point_flux_density.volume.Build(field, sources);
  if (onePoint) restore_integration_rules();
}

// Clears B and then adds the stored sources, so it must come before add_listed_coils, whose share
// it would otherwise wipe out.
void B_by_v_element_integration(int n, const double* points, double* B, const VX_MeshSet*) {
  for (int k = 0; k < 3 * n; ++k) B[k] = 0.0;
  point_flux_density.volume.AddFieldAt(n, points, B);
}

namespace {

// Adds amplitude times the field of every listed coil series at the n points.
void add_listed_coils(int n, const double* points, double* B) {
  const VX_FieldSources* sources = point_flux_density.sources;
  if (!sources || !B_integration_points) return;
  for (int s = 0; s < sources->Count(); ++s) {
    const VX_FieldSource* source = sources->Source(s);
    // The type test comes first because the cast below is valid only for a coil source.
    if (source->typeCode != coil_source || !B_integration_points->ListsSeries(source->ID)) {
      continue;
    }
    const VX_COIL& coil = static_cast<const VX_COIL&>(*source);
    for (int i = 0; i < n; ++i) {
      const double* p = points + 3 * i;
      const VX_3dVector b = coil.FluxDensityAt({p[0], p[1], p[2]});
      // The coil's field is scaled by the amplitude of its source here: an amplitude of 10 and b.x
      // = 2e-3 add 0.02 to Bx.
      B[3 * i] += source->amplitude * b.x;
      B[3 * i + 1] += source->amplitude * b.y;
      B[3 * i + 2] += source->amplitude * b.z;
    }
  }
}

}  // namespace

void B_integration(double* B, const VX_MeshSet* meshSet, FILE* output, int precision) {
  VX_CHECK(B_integration_points);
  const VX_BIntegrationPoints& r = *B_integration_points;
  // Only this call clears B. Without a model geometry it is skipped, and the coil fields are added
  // to what the array held on entry.
  if (model_geometry) B_by_v_element_integration(r.count, r.points.get(), B, meshSet);
  add_listed_coils(r.count, r.points.get(), B);
  // Points taken from a mesh are not printed; their values are meant for write_B_integ_file, which
  // can name the nodes.
  if (r.meshInput != 1) print_B_by_v_element_integration(output, B, precision);
}

// The same sum for one point that need not be in the record. It relies on the sources left by the
// last prepare_B_at_points.
VX_3dVector B_at_a_point(const VX_3dPoint& point, const VX_MeshSet* meshSet) {
  const double p[3] = {point.x, point.y, point.z};
  double B[3];
  B_by_v_element_integration(1, p, B, meshSet);
  add_listed_coils(1, p, B);
  return {B[0], B[1], B[2]};
}

void print_B_by_v_element_integration(FILE* output, const double* B, int precision) {
  if (!output || !B_integration_points) return;
  static const char* const columns[3] = {
      "  No.        x           y           z            Bx            By            Bz       "
      "     |B| \n",
      "  No.        x           y           z            Bx               By               Bz  "
      "             |B| \n",
      "  No.        x           y           z            Bx                      By           "
      "            Bz                      |B| \n"};
  static const char* const rows[3] = {
      "%5d  %11.3e %11.3e %11.3e %13.5e %13.5e %13.5e %13.5e\n",
      "%5d  %11.3e %11.3e %11.3e %16.8e %16.8e %16.8e %16.8e\n",
      "%5d  %11.3e %11.3e %11.3e %23.15e %23.15e %23.15e %23.15e\n"};
  // Clamps the precision to the three layouts, so -1 picks the first and 5 the last; columns and
  // rows share the index, which keeps headings and numbers aligned.
  const int k = precision < 0 ? 0 : (precision > 2 ? 2 : precision);
  const char* stars =
      "*************************************************************************************"
      "************\n";
  const char* blank =
      "*                                                                                     "
      "          *\n";
  std::fputs(stars, output);
  std::fputs(blank, output);
  std::fputs(
      "*   B by v_element integration (T)                                                    "
      "          *\n",
      output);
  std::fputs(blank, output);
  std::fputs(stars, output);
  std::fputs("\n\n", output);
  std::fputs(columns[k], output);
  const VX_BIntegrationPoints& r = *B_integration_points;
  for (int i = 0; i < r.count; ++i) {
    const double* p = r.points.get() + 3 * i;
    const double* b = B + 3 * i;
    // Points are numbered from 1 in the order of the record, and the last column is the magnitude
    // of the three components.
    std::fprintf(output, rows[k], i + 1, p[0], p[1], p[2], b[0], b[1], b[2],
                 std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2]));
  }
  std::fputs("\n\n", output);
  std::fflush(output);
}

// Writes Bx, By, Bz and the magnitude for each point as one result step. It needs points from
// read_B_integration_mesh, since only that function fills pointNumbers. The calls on the file type
// form a sequence: the step is opened before the node values, and the block is closed before the
// step ends.
void write_B_integ_file(FILE* file, int step, double time, const double* B) {
  VX_CHECK(post_file_type && B_integration_points);
  VX_PostFileType& type = *post_file_type;
  const VX_BIntegrationPoints& r = *B_integration_points;
  type.BeginResult(0, 4);
  type.ResetRecordCount();
  type.BeginStep(file, step, time);
  type.WriteStepTitle(file, step, 4, time);
  type.BeginNodeResults(file, step, 4, time, "VX_Node - BX, BY, BZ, |B|, FLUX", 4);
  for (int i = 0; i < r.count; ++i) {
    const double* b = B + 3 * i;
    // The fourth value is the magnitude: components 0.003, 0 and 0.004 give 0.005. The count 4
    // passed to the calls around it must match this array.
    const double values[4] = {b[0], b[1], b[2], std::sqrt(b[0] * b[0] + b[1] * b[1] + b[2] * b[2])};
    type.WriteNodeValues(file, r.pointNumbers[static_cast<size_t>(i)], 4, values);
  }
  type.EndResultBlock(file);
  type.FlushResult(file, step, "BMAG", 30, 0, time);
  type.EndStep(file);
  std::fflush(file);
}
