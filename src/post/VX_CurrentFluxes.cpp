#include "post/VX_CurrentFluxes.h"

#include <cstdlib>

#include "basic/VX_Check.h"
#include "basic/VX_MPI_Impl.h"
#include "element/VX_SolidMetric.h"
#include "io/VX_CardInput.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CurrentDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"

std::unique_ptr<VX_CurrentSurfaces> current_surfaces;

void read_current_surfaces(VX_TextFile* input) {
  current_surfaces.reset();
  read_card(input, "* NO_SURFACES *\n", "%d");
  int count = 0;
  std::sscanf(CARD_INPUT.line, "%d", &count);
  if (count < 0 || count > remaining_card_bytes(input) + 1)
    card_error(input, "NO_SURFACES must be 0 or more and no more than the rest of the input holds");
  if (count == 0) return;
  auto record = std::make_unique<VX_CurrentSurfaces>();
  read_card(input, "* MAT_ID_NOS *\n");
  start_value_list();
  for (int k = 0; k < count; ++k) {
    const int id = next_list_int(input);
    if (id == 0) card_error(input, "a surface ID of 0 names no surface");
    VX_CurrentSurface surface;
    surface.material = std::abs(id);
    surface.side = id > 0 ? 1 : 0;
    record->surfaces.push_back(surface);
  }
  record->fluxes.assign(static_cast<size_t>(count), 0.0);
  current_surfaces = std::move(record);
}

namespace {

int face_material_id(const VX_FaceElementArray& facets, const VX_FacetElement& facet) {
  if (!current_properties || !current_properties->faces) return facet.property;
  int index = -1;
  const VX_FaceProperty* material =
      face_material(facets, facet, *current_properties->faces, &index);
  return material ? material->id : (facets.propertyIds ? facet.property : -1);
}

// What the facet integrand reads: the bound solid, the solid's local coordinates of the
// facet's nodes, the field and the sources.
struct FaceContext {
  const VX_MetricSolidRef* element;
  double local[kMaxFacetNodes][3];
  const VX_PostField* field;
  const VX_FieldSources* sources;
};

void current_integrand(const VX_FaceRef& facet, double xi, double eta, double* values, void* first,
                       void*) {
  const FaceContext& c = *static_cast<const FaceContext*>(first);
  VX_SurfaceFrame frame;
  surface_frame(facet, xi, eta, &frame);
  double s[3] = {0.0, 0.0, 0.0};
  for (int k = 0; k < frame.n; ++k) {
    for (int d = 0; d < 3; ++d) s[d] += frame.N[k] * c.local[k][d];
  }
  double J[3], Q;
  J_and_Q_at_a_point(*c.element, s[0], s[1], s[2], *c.field, c.sources, J, &Q);
  values[0] = (J[0] * frame.normal.x + J[1] * frame.normal.y + J[2] * frame.normal.z) * frame.L;
}

}  // namespace

void set_current_surfaces(const VX_MeshSet& meshSet) {
  if (!current_surfaces) return;
  const VX_Mesh* mesh = meshSet.OwnMesh();
  for (VX_CurrentSurface& surface : current_surfaces->surfaces) {
    surface.elements.clear();
    surface.facets.clear();
  }
  if (!mesh || !mesh->facets) return;
  const VX_FaceElementArray& facets = *mesh->facets;
  const VX_SolidElementArray& solids = *mesh->solids;
  for (int f = 0; f < facets.Count(); ++f) {
    const int id = face_material_id(facets, facets[f]);
    for (VX_CurrentSurface& surface : current_surfaces->surfaces) {
      if (surface.material != id) continue;
      const VX_FaceRef facet(f, mesh);
      for (int e = 0; e < solids.Count(); ++e) {
        const int index = solid_material_index(solids, solids[e]);
        if (index < 0 || !(*current_properties->solids)[index]->conductivity) continue;
        const VX_SolidRef solid(e, mesh);
        bool matches = false;
        for (int face = 0; face < solid.Type()->num_faces && !matches; ++face) {
          matches = facet.MatchesSolidFace(solid, static_cast<uint8_t>(face), surface.side) != 0;
        }
        if (!matches) continue;
        surface.elements.push_back(e);
        surface.facets.push_back(f);
        break;
      }
    }
  }
}

void print_current_fluxes(FILE* output, const VX_PostField& field, const VX_FieldSources* sources) {
  VX_CHECK(current_surfaces);
  VX_CurrentSurfaces& record = *current_surfaces;
  const size_t count = record.surfaces.size();
  std::vector<double> local(count, 0.0);
  const VX_Mesh* mesh = field.meshSet->OwnMesh();
  if (mesh) {
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    FaceContext context{&element, {}, &field, sources};
    for (size_t k = 0; k < count; ++k) {
      const VX_CurrentSurface& surface = record.surfaces[k];
      for (size_t i = 0; i < surface.facets.size(); ++i) {
        element.index = surface.elements[i];
        element.BindMetric();
        const VX_FaceRef facet(surface.facets[i], mesh);
        const VX_SolidElementType* type = element.Type();
        for (int n = 0; n < facet.Type()->num_nodes; ++n) {
          for (int m = 0; m < type->num_nodes; ++m) {
            if (element.NodeIndex(m) != facet.NodeIndex(n)) continue;
            const double* at = type->NodeCoordinates(m);
            for (int d = 0; d < 3; ++d) context.local[n][d] = at[d];
          }
        }
        double sum = 0.0, scratch = 0.0;
        integrate_over_facet(facet, &current_integrand, 1, &sum, &scratch, &context, nullptr);
        local[k] += sum;
      }
    }
  }
  const std::vector<double> all = mpi_allgather_doubles(local);
  std::fill(record.fluxes.begin(), record.fluxes.end(), 0.0);
  for (size_t r = 0; count > 0 && r + count <= all.size(); r += count) {
    for (size_t k = 0; k < count; ++k) record.fluxes[k] += all[r + k];
  }
  if (!output) return;
  std::fputs(
      "******  Current fluxes Through surfaces  "
      "********************************************************\n",
      output);
  std::fputs("       Surface Mat_id         Current flux (A)            \n", output);
  for (size_t k = 0; k < count; ++k) {
    std::fprintf(output, "           %4d  :           %12.5e\n", record.surfaces[k].material,
                 record.fluxes[k]);
  }
  std::fputs("\n\n", output);
  std::fflush(output);
}
