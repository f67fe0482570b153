/*
 * Reads the regular meshes, ties them to solid materials and answers velocity queries for
 * elements. The run-wide regular_meshes record carries the data between these stages: reading
 * creates it, linking fills byMaterial from the property set, and a query goes from the element's
 * property index straight to a mesh. Reading needs the periodic conditions to be in place, and
 * linking needs the properties.
 */
#include "analysis/VX_RegularMeshes.h"

#include <cstdio>

#include "boundary/VX_Boundaries.h"
#include "boundary/intermesh/VX_Cyclic.h"
#include "boundary/intermesh/VX_PeriodicConditions.h"
#include "element/VX_ElementRef.h"
#include "io/VX_CardInput.h"
#include "io/VX_File.h"
#include "prop/VX_PropertiesSet.h"

std::unique_ptr<VX_RegularMeshes> regular_meshes;

namespace {

// The first periodic condition when it can carry a regular mesh (translational or
// rotational); null otherwise.
const VX_Cyclic* regular_mesh_condition() {
  const VX_PeriodicConditions* conditions =
      run_boundaries ? run_boundaries->periodicConditions.get() : nullptr;
  if (!conditions || conditions->Count() == 0) return nullptr;
  const VX_Cyclic& first = conditions->Condition(0);
  return first.Kind() == 1 || first.Kind() == 2 ? &first : nullptr;
}

}  // namespace

void read_regular_meshes(VX_TextFile* input) {
  regular_meshes = std::make_unique<VX_RegularMeshes>();
  read_card(input, "* NO_REGULAR_MESH *\n", "%d");
  int count = 0;
  // count stays 0 if the line yields no number, which then reads as a run without regular meshes.
  std::sscanf(CARD_INPUT.line, "%d", &count);
  if (count < 0) card_error(input, "NO_REGULAR_MESH must be 0 or more");
  const VX_Cyclic* condition = count > 0 ? regular_mesh_condition() : nullptr;
  if (count > 0 && !condition) {
    card_error_reason(input,
                      "Regular meshes move along the period of the first periodic condition, "
                      "which must be translational or rotational.");
  }
  // Sized once for good: byMaterial later stores pointers to these elements, so resizing the
  // vector after linking would leave them dangling.
  regular_meshes->meshes.resize(static_cast<size_t>(count));
  for (VX_RegularMesh& mesh : regular_meshes->meshes) {
    read_card(input, "* VELOCITY * REGULAR_NDIV * REGULAR_NMAT *\n", "%lf %d %d");
    double velocity = 0.0;
    int ndiv = 0, nmat = 0;
    std::sscanf(CARD_INPUT.line, "%lf %d %d", &velocity, &ndiv, &nmat);
    if (ndiv < 1 || nmat < 1) card_error(input, "REGULAR_NDIV and REGULAR_NMAT must be at least 1");
    read_card(input, "* MAT_ID_NOS *\n");
    start_value_list();
    mesh.regionIds.resize(static_cast<size_t>(nmat));
    for (int& id : mesh.regionIds) {
      id = next_list_int(input);
      if (id < 1) card_error(input, "a material ID must be at least 1");
    }
    mesh.place = card_place(input);
    // The condition turns the velocity into its periodic coordinate (degrees into
    // radians for a rotation) and sets the pitch.
    VX_RegularMeshPeriod period;
    // ndiv and velocity are inputs to SetRegularMesh and must be set before the call; velocity is
    // read back afterwards in converted form.
    period.ndiv = ndiv;
    period.velocity = velocity;
    condition->SetRegularMesh(period);
    mesh.ndiv = ndiv;
    mesh.pitch = period.pitch;
    mesh.velocity = period.velocity;
    mesh.fullTurn = period.fullTurn;
    // For example, 2 radians per second over a pitch of 0.1 radians gives 20 pitches per second.
    mesh.pitchVelocity = mesh.velocity / mesh.pitch;
  }
}

void link_regular_meshes_to_materials() {
  if (!regular_meshes || !current_properties || !current_properties->solids) return;
  const VX_SolidProperties& solids = *current_properties->solids;
  // Starts afresh with one null per solid, so linking again leaves no old links behind.
  regular_meshes->byMaterial.assign(static_cast<size_t>(solids.Count()), nullptr);
  for (const VX_RegularMesh& mesh : regular_meshes->meshes) {
    for (int id : mesh.regionIds) {
      const VX_MagneticSolidProperty* material = get_mat_property(id, "MAT_ID_NOS, " + mesh.place);
      // The material is found by its address, and the loop runs on after a match so that each
      // index holding it is linked.
      for (int i = 0; i < solids.Count(); ++i) {
        if (solids[i] == material) regular_meshes->byMaterial[static_cast<size_t>(i)] = &mesh;
      }
    }
  }
}

double regular_mesh_velocity(const VX_SolidRef& element) {
  if (!regular_meshes) return 0.0;
  const int property = element.Element().property;
  const std::vector<const VX_RegularMesh*>& links = regular_meshes->byMaterial;
  // Until the materials are linked the table is empty, so this bound also makes an early query
  // return 0.
  if (property < 0 || static_cast<size_t>(property) >= links.size()) return 0.0;
  const VX_RegularMesh* mesh = links[static_cast<size_t>(property)];
  return mesh ? mesh->pitchVelocity : 0.0;
}
