/*
 * Turns current density, surface current and Joule heat into result lines for a VX_ResultWriter.
 * The two current outputs work in two passes: values at the reference centres fill the element
 * block, then values at the element nodes are gathered in VX_NodeAverages, shared over the domains
 * and written as the node block. The heat output has no node block and only scales values computed
 * beforehand. Sharing is reached by a process without an own mesh too, so a change must keep that
 * call outside the tests for a mesh.
 */
#include "postfile/results/VX_CurrentResult.h"

#include <cmath>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Check.h"
#include "basic/VX_Process.h"
#include "boundary/impedance/VX_LayeredImpedance.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "element/VX_SolidMetric.h"
#include "io/VX_PostFileOut.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_ImpedanceBoundary.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CurrentDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_Heat.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "postfile/results/VX_ResultWriter.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "prop/VX_ThinConductor.h"

namespace {

double norm(const double* v) { return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]); }

// The facet's thin-conductor material, else null.
const VX_FaceProperty* thin_conductor_of(const VX_FaceRef& facet) {
  // Without a face property table no facet counts as a thin conductor, so callers need no test of
  // their own.
  if (!current_properties || !current_properties->faces) return nullptr;
  int index = -1;
  const VX_FaceProperty* material =
      face_material(*facet.mesh->facets, facet.Element(), *current_properties->faces, &index);
  return material && material->IsThinConductor() ? material : nullptr;
}

// The facet's thin-conductor material when it is marked for post output, else null.
ThinConductorProperty* selected_thin_conductor(const VX_FaceRef& facet) {
  const VX_FaceProperty* material = thin_conductor_of(facet);
  if (!material || (material->flags & 1) == 0) return nullptr;
  // The cast only serves the call of AsThinConductor; the facet loop below binds the result to a
  // pointer to const again.
  return const_cast<VX_FaceProperty*>(material)->AsThinConductor();
}

// Adds evaluate(at, values) at each node of the facet (at its local coordinates) to the
// node's mean.
template <class Evaluate>
void add_at_facet_nodes(const VX_FaceRef& facet, VX_NodeAverages& averages, Evaluate evaluate) {
  const VX_FacetElementType* type = facet.Type();
  // Four slots hold J and Q. The surface current evaluation sets just the first three, and its
  // averages are built with 0 instead of 1 as second argument.
  double values[4];
  for (int n = 0; n < type->num_nodes; ++n) {
    evaluate(type->NodeCoordinates(n), values);
    averages.Add(facet.NodeIndex(n), values);
  }
}

// visit(element) for every selected solid of the mesh, its metric bound.
template <class Visit>
void for_each_selected_solid(const VX_Mesh& mesh, VX_SolidMetric<VX_MetricSolidRef>& metric,
                             Visit visit) {
  const VX_SolidElementArray& solids = *mesh.solids;
  VX_MetricSolidRef element(0, &mesh, &metric);
  for (int k = 0; k < solids.Count(); ++k) {
    if (!post_output_selected(solids, solids[k])) continue;
    // One element reference and one metric serve all solids: the index has to be set before
    // BindMetric, and visit must not keep the element after it returns, because the next solid
    // overwrites it.
    element.index = k;
    element.BindMetric();
    visit(element);
  }
}

// visit(facet, material) for every selected thin-conductor facet of the mesh.
template <class Visit>
void for_each_selected_thin_facet(const VX_Mesh& mesh, Visit visit) {
  for (int f = 0; f < mesh.facets->Count(); ++f) {
    const VX_FaceRef facet(f, &mesh);
    if (const ThinConductorProperty* material = selected_thin_conductor(facet)) {
      visit(facet, *material);
    }
  }
}

}  // namespace

void output_current_file(const VX_PostField& field, const VX_FieldSources* sources, FILE* stream,
                         int step, double time, const PostFileOut& out) {
  VX_CHECK(post_file_type);
  VX_MeshSet& meshSet = *field.meshSet;
  VX_ResultWriter writer(stream, step, time, post_results::curr, post_file_type.get(), out);
  VX_Mesh* mesh = meshSet.OwnMesh();
  // This also guards the facet loops below, which use the mesh and its facets without a test of
  // their own.
  const bool thin = mesh && mesh->facets && meshSet.thinConductorFacetTotal > 0 &&
                    field.analysisType.staticKind == 0;
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  // The order is J, |J|, Q. Q is evaluated straight into slot 4 so that slot 3 stays free for the
  // norm: J = (3, 4, 0) with Q = 7 becomes 3, 4, 0, 5, 7.
  double values[5];
  if (writer.BeginElements()) {
    if (mesh) {
      for_each_selected_solid(*mesh, metric, [&](const VX_MetricSolidRef& element) {
        const VX_SolidElementType* type = element.Type();
        const double* c = type->centre;
        // A solid for which the evaluation returns false gets no line at all, rather than a line
        // of zeros.
        if (!J_and_Q_at_a_point(element, c[0], c[1], c[2], field, sources, values, values + 4))
          return;
        // The norm may be taken before the vector is turned, as a rotation keeps its length.
        values[3] = norm(values);
        rotate_to_global(*mesh, values);
        writer.Element(element.Element().id, values, type->num_nodes);
      });
    }
    if (thin) {
      for_each_selected_thin_facet(
          *mesh, [&](const VX_FaceRef& facet, const ThinConductorProperty& material) {
            const double* c = facet.Type()->centre;
            J_and_Q_on_thin_conductor(material, facet, c[0], c[1], values, values + 4, field);
            values[3] = norm(values);
            writer.Element(facet.Element().id, values, facet.Type()->num_nodes);
          });
    }
    writer.EndElements();
  }
  if (out.node_out) {
    VX_NodeAverages averages(mesh ? mesh->nodes->Count() : 0, 1);
    // Q follows J directly, at index 3, because no |J| is handed to the averages. The element line
    // above has Q at index 4.
    double JQ[4];
    if (mesh) {
      for_each_selected_solid(*mesh, metric, [&](const VX_MetricSolidRef& element) {
        const VX_SolidElementType* type = element.Type();
        for (int n = 0; n < type->num_nodes; ++n) {
          const double* at = type->NodeCoordinates(n);
          // An evaluation that returns false is not added, so it does not pull the mean down:
          // values 2 and 4 from two solids at a node give 3, even if a third solid there carries
          // nothing.
          if (J_and_Q_at_a_point(element, at[0], at[1], at[2], field, sources, JQ, JQ + 3)) {
            averages.Add(element.NodeIndex(n), JQ);
          }
        }
      });
    }
    if (thin) {
      for_each_selected_thin_facet(
          *mesh, [&](const VX_FaceRef& facet, const ThinConductorProperty& material) {
            add_at_facet_nodes(facet, averages, [&](const double* at, double* v) {
              J_and_Q_on_thin_conductor(material, facet, at[0], at[1], v, v + 3, field);
            });
          });
    }
    // Until this call the sums hold just this process's contributions, so nothing may be written
    // before it. A process without a mesh takes part with zero nodes.
    averages.ShareOverDomains(meshSet);
    if (writer.BeginNodes()) {
      if (mesh) averages.Write(writer, *mesh);
      writer.EndNodes();
    }
  }
  writer.Finish();
}

void output_surface_current_file(const VX_PostField& field, const VX_ComplexItemValues& values,
                                 FILE* stream, int step, double time, const PostFileOut& out) {
  VX_CHECK(post_file_type);
  VX_ResultWriter writer(stream, step, time, post_results::scur, post_file_type.get(), out);
  VX_Mesh* mesh = field.meshSet->OwnMesh();
  const VX_ImpedanceBoundary* boundary = mesh ? mesh->impedanceBoundary.get() : nullptr;
  const int count = boundary ? boundary->faces.Count() : 0;
  FaceFieldValues work;
  // The time derivatives of the own unknowns, from which the skin below a layered face
  // carries its current.
  const VX_PotentialField::Accessor& rates = field.field.accessors[1];
  // Stays null when there are no boundary faces or no entry for this process. That is not an error
  // here, since the rates are needed for layered faces alone and are checked where such a face is
  // met.
  const VX_PotentialField::Entry* ownRates =
      count > 0 && process_rank < static_cast<int>(rates.entries.size())
          ? &rates.entries[static_cast<size_t>(process_rank)]
          : nullptr;
  // The facet's surface current density at reference point `at`.
  auto current = [&](const VX_FaceRef& facet, const double* at, double* J) {
    VX_3dVector j;
    // The material's class decides the source of the current: a layered face is evaluated from the
    // time derivatives, any other impedance face from the given values and the field's potential.
    if (dynamic_cast<const VX_PolinomialImpedanceProperty*>(facet_face_property(facet))) {
      VX_CHECK(ownRates && ownRates->potentials && ownRates->block);
      j = layered_face_current(facet, at[0], at[1], *ownRates->potentials, *ownRates->block, work);
    } else {
      j = impedance_face_field(facet, at[0], at[1], values, work, field.potential);
    }
    J[0] = j.x;
    J[1] = j.y;
    J[2] = j.z;
  };
  auto selected = [&](const VX_FaceRef& facet) {
    const VX_FaceProperty* material = facet_face_property(facet);
    // The check comes before the output mark is looked at, so a boundary facet with a wrong
    // material fails even if it would not be written.
    VX_CHECK_MSG(material && material->IsImpedance(), "prop");
    return (material->flags & 1) != 0;
  };
  if (writer.BeginElements()) {
    double line[4];
    for (int k = 0; k < count; ++k) {
      // boundary->faces holds facet indices of the mesh, so k is a position in the boundary and
      // must not be used as a facet index.
      const VX_FaceRef facet(boundary->faces[k], mesh);
      if (!selected(facet)) continue;
      current(facet, facet.Type()->centre, line);
      line[3] = norm(line);
      writer.Element(facet.Element().id, line, facet.Type()->num_nodes);
    }
    writer.EndElements();
  }
  if (out.node_out) {
    VX_NodeAverages averages(mesh ? mesh->nodes->Count() : 0, 0);
    for (int k = 0; k < count; ++k) {
      const VX_FaceRef facet(boundary->faces[k], mesh);
      if (!selected(facet)) continue;
      add_at_facet_nodes(facet, averages,
                         [&](const double* at, double* J) { current(facet, at, J); });
    }
    averages.ShareOverDomains(*field.meshSet);
    if (writer.BeginNodes()) {
      if (mesh) averages.Write(writer, *mesh);
      writer.EndNodes();
    }
  }
  writer.Finish();
}

void output_average_heat_file(FILE* stream, int step, double time, const std::vector<double>& heat,
                              const VX_MeshSet& meshSet, const PostFileOut& out) {
  VX_CHECK(post_file_type);
  VX_ResultWriter writer(stream, step, time, post_results::heat, post_file_type.get(), out);
  // The result is not tested because true forces the block, whatever the output options say.
  writer.BeginElements(true);
  const VX_Mesh* mesh = meshSet.OwnMesh();
  const int solidCount = mesh ? mesh->solids->Count() : 0;
  // The vector starts with one entry per solid, selected or not. This check covers that part; the
  // facet entries behind it are checked one by one as they are read.
  VX_CHECK(heat.size() >= static_cast<size_t>(solidCount));
  double line[2];
  if (mesh) {
    const VX_SolidElementArray& solids = *mesh->solids;
    for (int k = 0; k < solidCount; ++k) {
      const double H = heat[static_cast<size_t>(k)];
      // Solids without heat are left out by an exact comparison with 0, so even a tiny or negative
      // value is written.
      if (H == 0.0 || !post_output_selected(solids, solids[k])) continue;
      line[0] = H / solids[k].volume;
      line[1] = H;
      writer.Element(solids[k].id, line,
                     VX_SolidElementType::Registry(solids[k].typeIndex)->num_nodes);
    }
  }
  if (meshSet.thinConductorFacetTotal > 0) {
    // The facet entries begin right after the solids: with 100 solids the first thin-conductor
    // facet reads entry 100 and the next one 101.
    size_t position = static_cast<size_t>(solidCount);
    // Unlike the solids, the facets are taken from each mesh of the set that is present here,
    // because their entries are numbered through all of these in domain order.
    for (int d = 0; d < meshSet.DomainCount(); ++d) {
      const VX_Mesh* m = meshSet.Mesh(d);
      if (!m || !m->facets) continue;
      for (int f = 0; f < m->facets->Count(); ++f) {
        const VX_FaceRef facet(f, m);
        const VX_FaceProperty* material = thin_conductor_of(facet);
        if (!material) continue;
        // The position moves on before the output mark is tested, since unmarked facets own an
        // entry too. Counting after the test would give later facets the heat of others.
        const size_t entry = position++;
        if ((material->flags & 1) == 0) continue;
        VX_CHECK(entry < heat.size());
        const double H = heat[entry];
        line[0] = H / (facet.Area() * material->Thickness());
        line[1] = H;
        writer.Element(facet.Element().id, line, facet.Type()->num_nodes);
      }
    }
  }
  writer.EndElements();
  writer.Finish();
}

void output_heat_file(const VX_Heat& heat, FILE* stream, int step, double time,
                      const VX_MeshSet& meshSet, const PostFileOut& out) {
  // heat.values must already have the layout read above, solids first and then the thin-conductor
  // facets.
  output_average_heat_file(stream, step, time, heat.values, meshSet, out);
}
