#pragma once

#include <cstdio>

#include "mesh/core/VX_Mesh.h"

class VX_FaceElementArray;
class VX_FacetElementType;
class VX_FaceProperty;
class VX_SolidElementArray;
struct PostFileOut;
struct VX_FacetElement;
struct VX_SolidElement;

// The material id (MAT_ID) of a solid: its property field while the array holds ids as
// read, else the id of its material in the run's property tables.
int solid_material_id(const VX_SolidElementArray& solids, const VX_SolidElement& solid);
// The face material of a facet element and its id; the material is null when the run's
// property tables do not hold it (its id is then the property field as read).
const VX_FaceProperty* facet_material(const VX_FaceElementArray& facets,
                                      const VX_FacetElement& facet, int* id);
// Whether a facet element goes into a mesh file: its face material is a surface
// material, or SUF_OPTION asks for every facet.
bool facet_is_written(const VX_FaceProperty* material, const PostFileOut& out);
// The far boundaries' output option: the largest surface-material id + 1 (1 without
// surface materials).
int far_boundary_output_option();

// The ids of the count nodes of an element whose node-list segment starts at nodeStart
// in array, in the element's node order.
template <class Array>
void element_node_ids(const VX_Mesh& mesh, const Array& array, int nodeStart, int count, int* ids) {
  const int* list = array.nodeList.Array() + nodeStart;
  for (int k = 0; k < count; ++k) ids[k] = (*mesh.nodes)[list[k]].id;
}

// Face `face` (0-based) of solid `solid` of the mesh: its facet type, and in nodes the
// node indices of its nodes in the outward order of the solid type's face table.
const VX_FacetElementType* solid_face_nodes(const VX_Mesh& mesh, int solid, int face, int* nodes);
