// The checks that tie a mesh's elements to the run's material lists and to their
// geometry, and the agreement of the face material list over the domains.

#include <algorithm>
#include <cstdio>
#include <vector>

#include "basic/VX_Error.h"
#include "basic/VX_MPI_Impl.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "mesh/data/VX_SolidGeometry.h"

namespace {

// The head line stays as stored logs have it (for a facet too); the next line names the
// mesh, the element's kind and the material card it lacks.
// element: the id as the mesh numbers it now; the message names the file's id.
[[noreturn]] void raise_missing_property(int property, int element, const VX_Mesh& mesh,
                                         bool facet) {
  VX_Error_Mesh4 error;
  const int id = mesh.places.FileElementId(element, facet);
  std::snprintf(error.message, sizeof error.message,
                "Property:%d of Solid element:%d is not found. \n"
                " The %s %d of mesh %d has the material ID %d, and no %s of the material "
                "block has it: every material ID of the meshes needs a card there.\n%s",
                property, id, facet ? "facet" : "solid element", id, mesh.meshNumber, property,
                facet ? "surface material card (NO_SMAT_IDS)" : "material card (NO_MAT_IDS)",
                mesh.places.Entered(element, facet).c_str());
  error.Raise();
}

// The ids of a list, kept beside it while defaults are appended; material lists are
// short, so a linear search per element stays cheap.
std::vector<int> list_ids(const VX_MeshMaterialList& list) {
  std::vector<int> ids(static_cast<size_t>(list.Count()));
  for (int i = 0; i < list.Count(); ++i) ids[static_cast<size_t>(i)] = list.Id(i);
  return ids;
}

// The property ids of the array that the list lacks, in element order, one per id.
template <class T>
std::vector<int> missing_ids(const VX_ElementArray<T>& array, const VX_MeshMaterialList& list) {
  std::vector<int> ids = list_ids(list);
  const size_t known = ids.size();
  for (int e = 0; e < array.Count(); ++e) {
    const int id = array[e].property;
    if (std::find(ids.begin(), ids.end(), id) == ids.end()) ids.push_back(id);
  }
  return std::vector<int>(ids.begin() + static_cast<std::ptrdiff_t>(known), ids.end());
}

// Appends a default material for every property id of the array that the list lacks.
template <class T>
void add_missing(const VX_ElementArray<T>& array, VX_MeshMaterialList& list) {
  for (int id : missing_ids(array, list)) list.AppendDefault(id);
}

// Two nodes of one solid at one point (one node listed twice, or two nodes with equal
// coordinates) leave its Jacobian singular there whatever its volume: the check stops
// naming the element and both nodes.
void check_coincident_nodes(const VX_Mesh& mesh, const VX_SolidElement& solid, const int* list,
                            int count) {
  const VX_NodeArray& nodes = *mesh.nodes;
  for (int a = 1; a < count; ++a) {
    const VX_Node& p = nodes[list[a]];
    for (int b = 0; b < a; ++b) {
      const VX_Node& q = nodes[list[b]];
      if (p.x != q.x || p.y != q.y || p.z != q.z) continue;
      const VX_MeshFilePlaces& places = mesh.places;
      VX_Error error(5, "MESH");
      std::snprintf(error.message, sizeof error.message,
                    "Solid element:%d (Mesh %d) has two nodes at one point: node:%d and "
                    "node:%d. \n%s",
                    places.FileElementId(solid.id), mesh.meshNumber, places.FileNodeId(q.id),
                    places.FileNodeId(p.id), places.Entered(solid.id).c_str());
      error.Raise();
    }
  }
}

}  // namespace

bool VX_Mesh::CheckProperties(VX_MeshMaterialList& solidMaterials,
                              VX_MeshMaterialList& faceMaterials) {
  int missingId = 0;
  int missingElement = -1;
  if (!solids->ResolveProperties(solidMaterials, missingId, missingElement)) {
    raise_missing_property(missingId, (*solids)[missingElement].id, *this, false);
  }
  if (facets->Count() == 0) return true;
  if (facets->propertyIds) {
    add_missing(*facets, faceMaterials);
    faceMaterials.ShrinkToFit();
  }
  if (!facets->ResolveProperties(faceMaterials, missingId, missingElement)) {
    raise_missing_property(missingId, (*facets)[missingElement].id, *this, true);
  }
  return true;
}

void VX_Mesh::AddMissingProperties(VX_MeshMaterialList& solidMaterials,
                                   VX_MeshMaterialList& faceMaterials) {
  VX_CHECK(solids->propertyIds && facets->propertyIds);
  add_missing(*solids, solidMaterials);
  add_missing(*facets, faceMaterials);
}

std::vector<int> VX_Mesh::MissingFaceMaterials(const VX_MeshMaterialList& faceMaterials) const {
  if (!facets || !facets->propertyIds) return {};
  return missing_ids(*facets, faceMaterials);
}

void VX_MeshSet::AddFaceMaterialsOfAllDomains() {
  VX_MeshMaterialList* list = runServices ? runServices->FaceMaterials() : nullptr;
  const VX_Mesh* own = OwnMesh();
  std::vector<double> missing;
  if (list && own) {
    for (int id : own->MissingFaceMaterials(*list)) missing.push_back(id);
  }
  const std::vector<double> all = mpi_allgather_doubles(missing);
  if (!list) return;
  std::vector<int> ids = list_ids(*list);
  for (double value : all) {
    const int id = static_cast<int>(value);
    if (std::find(ids.begin(), ids.end(), id) != ids.end()) continue;
    list->AppendDefault(id);
    ids.push_back(id);
  }
}

void VX_Mesh::CheckVolumes() {
  VX_SolidElementArray& array = *solids;
  const bool makeCentres = !array.centres;
  const int nodeCount = nodes->Count();
  const int listCount = array.nodeList.Count();
  for (int e = 0; e < array.Count(); ++e) {
    VX_SolidElement& solid = array[e];
    const VX_SolidTypeSizes& type = element_type_table.Solid(solid.typeIndex);
    const int corners = solid_corner_count(type.shape);
    VX_CHECK(corners <= type.nodes && solid.nodeStart >= 0 &&
             solid.nodeStart + type.nodes <= listCount);
    const int* list = array.nodeList.Array() + solid.nodeStart;
    for (int k = 0; k < type.nodes; ++k) VX_CHECK(list[k] >= 0 && list[k] < nodeCount);
    VX_3dPoint points[8];
    for (int k = 0; k < corners; ++k) {
      const VX_Node& n = (*nodes)[list[k]];
      points[k] = {n.x, n.y, n.z};
    }
    if (makeCentres) {
      if (!array.centres) {
        array.centres = std::make_unique<VX_SimpleArray<VX_3dPoint>>(array.Count());
      }
      array.centres->Append(solid_centre(type.shape, points));
    }
    const double volume = solid_volume(type.shape, points);
    if (!(volume > 0.0) || volume <= solid_flat_volume(points, corners)) {
      VX_Error error(5, "MESH");
      std::snprintf(error.message, sizeof error.message,
                    "Volume of Solid element:%d (Mesh %d) %s. Volume=%15.5e \n%s",
                    places.FileElementId(solid.id), meshNumber, volume_fault(volume), volume,
                    places.Entered(solid.id).c_str());
      error.Raise();
    }
    check_coincident_nodes(*this, solid, list, type.nodes);
    // A positive total volume still lets a corner fold over (a tangled element) or
    // flatten: the field there would be NaN or without bound.
    double determinant = 0.0;
    const int corner =
        solid_bad_corner(type.shape, points, solid_flat_volume(points, corners), &determinant);
    if (corner >= 0) {
      VX_Error error(5, "MESH");
      std::snprintf(error.message, sizeof error.message,
                    "Jacobian of Solid element:%d (Mesh %d) at its corner %d (node:%d) %s. "
                    "Determinant=%15.5e \n%s",
                    places.FileElementId(solid.id), meshNumber, corner + 1,
                    places.FileNodeId((*nodes)[list[corner]].id), jacobian_fault(determinant),
                    determinant, places.Entered(solid.id).c_str());
      error.Raise();
    }
    solid.volume = volume;
  }
}
