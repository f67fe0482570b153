/*
 * Writes two results of an output step through VX_ResultWriter: forces that a VX_NodalForce object
 * already holds, and a magnetisation or field strength evaluated here from the bound step. Both
 * walk the process's own mesh, keep only elements of selected materials, and write a vector
 * followed by its norm. An element or node block is filled only when the writer's matching Begin
 * call returns true, and is then ended even if there is no mesh.
 */
#include "postfile/VX_ForceResult.h"

#include <cmath>

#include "element/VX_SolidMetric.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileType.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "postfile/VX_ResultWriter.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"

namespace {

// (F, |F|) of a force vector scaled by `scale`; false for a vector of norm 0.
bool force_values(const double* F, double scale, double* values) {
  // The norm is tested before scaling, and a zero vector leaves values untouched. F = (3, 0, 4)
  // with scale 2 gives (6, 0, 8) and 10.
  const double norm = std::sqrt(F[0] * F[0] + F[1] * F[1] + F[2] * F[2]);
  if (norm == 0.0) return false;
  for (int k = 0; k < 3; ++k) values[k] = F[k] * scale;
  values[3] = norm * scale;
  return true;
}

}  // namespace

void output_force_file(const VX_NodalForce& forces, FILE* stream, int step, double time,
                       int density) {
  VX_ResultWriter writer(stream, step, time, post_results::nfor, post_file_type.get());
  const VX_Mesh* mesh = forces.Mesh();
  double values[4];
  if (writer.BeginElements()) {
    if (mesh) {
      const VX_SolidElementArray& solids = *mesh->solids;
      for (int e = 0; e < solids.Count(); ++e) {
        const VX_SolidElement& solid = solids[e];
        if (!post_output_selected(solids, solid)) continue;
        // A force of 0.5 N on a solid of 0.001 m^3 becomes 500 N/m^3 with density 2.
        const double scale = density == 2 ? 1.0 / solid.volume : 1.0;
        if (!force_values(&forces.forces_to_v_elements[3 * static_cast<size_t>(e)], scale, values))
          continue;
        writer.Element(solid.id, values, VX_SolidElementType::Registry(solid.typeIndex)->num_nodes);
      }
    }
    const std::vector<double>& areas = forces.FacetAreas();
    if (mesh && !areas.empty() && current_properties && current_properties->faces) {
      const VX_FaceElementArray& facets = *mesh->facets;
      size_t k = 0;
      for (int f = 0; f < facets.Count(); ++f) {
        int index = -1;
        const VX_FaceProperty* material =
            face_material(facets, facets[f], *current_properties->faces, &index);
        if (!material || !material->IsThinConductor()) continue;
        // The force array is packed over thin-conductor facets, while areas is addressed by the
        // mesh facet index f. k must therefore advance for each thin conductor, before the flag
        // test can skip it; otherwise later facets would read their neighbours' forces.
        const double* F = &forces.forces_in_thin_conductor_elements[3 * k++];
        if (!(material->flags & 1)) continue;
        const double volume = areas[static_cast<size_t>(f)] * material->Thickness();
        if (!force_values(F, density == 2 ? 1.0 / volume : 1.0, values)) continue;
        writer.Element(facets[f].id, values, VX_FaceRef(f, mesh).Type()->num_nodes);
      }
    }
    writer.EndElements();
  }
  if (writer.BeginNodes()) {
    // Nodes are neither filtered by material nor divided by a volume, so the scale is 1 whatever
    // density says.
    for (int i = 0; mesh && i < mesh->nodes->Count(); ++i) {
      if (!force_values(&forces.nodal_forces[3 * static_cast<size_t>(i)], 1.0, values)) continue;
      writer.Node((*mesh->nodes)[i].id, values);
    }
    writer.EndNodes();
  }
  writer.Finish(false);
}

void output_magnetization_file(const VX_PostField& field, FILE* stream, int step, double time,
                               int option) {
  VX_ResultWriter writer(stream, step, time, post_results::magnet, post_file_type.get());
  const VX_Mesh* mesh = field.meshSet ? field.meshSet->OwnMesh() : nullptr;
  if (writer.BeginElements()) {
    if (mesh) {
      const VX_SolidElementArray& solids = *mesh->solids;
      VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
      // One element reference and one metric workspace serve the whole loop; after each change of
      // index the metric has to be bound again before B is evaluated.
      VX_MetricSolidRef element(0, mesh, &metric);
      constexpr double mu0 = 1.2566370614359173e-6;
      for (int e = 0; e < solids.Count(); ++e) {
        const VX_SolidElement& solid = solids[e];
        const VX_MagneticSolidProperty* material = solid_material(solids, solid);
        // Magnets of relative permeability 1 are not magnetic, yet their M is wanted.
        if (!material || !material->model || !post_output_selected(solids, solid)) continue;
        if ((material->solidFlags & magnetic_flag) == 0 && material->sourceKind != 2) continue;
        element.index = e;
        element.BindMetric();
        const double* centre = element.Type()->centre;
        double B[3], H[3] = {0.0, 0.0, 0.0}, w = 0.0, values[4];
        field.B_at_a_local_point(element, centre[0], centre[1], centre[2], B);
        VX_ElementPoint point;
        point.element = &element;
        point.xi = centre[0];
        point.eta = centre[1];
        point.zeta = centre[2];
        material->model->GetHEnergy(B, point, H, w);
        for (int k = 0; k < 3; ++k) {
          // With B = 1 T and H = -200000 A/m along one axis, option 1 gives 1 + 0.2513 = 1.2513 T.
          // An option other than 1 and -1 writes zeros.
          values[k] = option == 1 ? B[k] - mu0 * H[k] : option == -1 ? H[k] : 0.0;
        }
        // A rotation keeps the length of a vector, so the norm may be taken before the turn into
        // the global frame.
        values[3] =
            std::sqrt(values[0] * values[0] + values[1] * values[1] + values[2] * values[2]);
        rotate_to_global(*mesh, values);
        writer.Element(solid.id, values, element.Type()->num_nodes);
      }
    }
    writer.EndElements();
  }
  writer.Finish();
}
