/*
 * Answers the questions mesh and result files ask about one element: its material id, whether its
 * facet is written and which nodes lie on a solid's face. The material lookups read the run-wide
 * current_properties and depend on the array's propertyIds, which tells whether a property field
 * holds an id or a table index.
 */
#include "postfile/mesh/VX_PostMeshParts.h"

#include "basic/VX_Check.h"
#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "io/VX_PostFileOut.h"
#include "mesh/data/VX_ElementArray.h"
#include "prop/VX_PropertiesSet.h"

int solid_material_id(const VX_SolidElementArray& solids, const VX_SolidElement& solid) {
  if (solids.propertyIds) return solid.property;
  VX_CHECK(current_properties && solid.property >= 0 &&
           solid.property < current_properties->solids->Count());
  return (*current_properties->solids)[solid.property]->id;
}

const VX_FaceProperty* facet_material(const VX_FaceElementArray& facets,
                                      const VX_FacetElement& facet, int* id) {
  *id = facet.property;
  const VX_FaceProperties* materials =
      current_properties ? current_properties->faces.get() : nullptr;
  if (!facets.propertyIds) {
    VX_CHECK(materials && facet.property >= 0 && facet.property < materials->Count());
    const VX_FaceProperty* material = (*materials)[facet.property];
    *id = material->id;
    return material;
  }
  // The field is an id here, so the table is searched and the first match wins. With no match the
  // caller gets null, but *id still holds the field.
  if (!materials) return nullptr;
  for (int k = 0; k < materials->Count(); ++k) {
    if ((*materials)[k]->id == facet.property) return (*materials)[k];
  }
  return nullptr;
}

bool facet_is_written(const VX_FaceProperty* material, const PostFileOut& out) {
  return (material && material->IsSurfaceMaterial()) || out.suf_option != 0;
}

int far_boundary_output_option() {
  // Ids below 1 never raise the start value: ids 3, 7 and 5 give 8.
  int largest = 0;
  if (current_properties && current_properties->faces) {
    const VX_FaceProperties& faces = *current_properties->faces;
    for (int k = 0; k < faces.Count(); ++k) {
      if (faces[k]->id > largest) largest = faces[k]->id;
    }
  }
  return largest + 1;
}

const VX_FacetElementType* solid_face_nodes(const VX_Mesh& mesh, int solid, int face, int* nodes) {
  const VX_SolidElement& element = (*mesh.solids)[solid];
  const VX_SolidElementType* type = VX_SolidElementType::Registry(element.typeIndex);
  VX_CHECK(face >= 0 && face < type->num_faces);
  const VX_FacetElementType* faceType = type->face_types[face];
  const int* list = mesh.solids->nodeList.Array() + element.nodeStart;
  // The face table counts nodes from 1, hence the - 1. The results are indices into the mesh's
  // node array, not node ids, and nodes needs room for NumNodes() entries.
  for (int i = 0; i < faceType->NumNodes(); ++i)
    nodes[i] = list[type->FaceNodeOutward(face, i) - 1];
  return faceType;
}
