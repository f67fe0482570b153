#pragma once

#include <initializer_list>

#include "element/type/VX_FacetElementType.h"
#include "element/type/VX_SolidElementType.h"
#include "mesh/core/VX_Mesh.h"

namespace vxtest {

// A mesh filled record by record for the element-reference tests: nodes by their
// coordinates, solids and facets by their type and node indices.
class ElementMesh {
 public:
  ElementMesh() : mesh(0) {}

  int AddNode(double x, double y, double z) {
    VX_Node node;
    node.x = x;
    node.y = y;
    node.z = z;
    node.id = mesh.nodes->Count() + 1;
    mesh.nodes->Append(node);
    return mesh.nodes->Count() - 1;
  }
  int AddSolid(const VX_SolidElementType* type, const int* nodes) {
    VX_SolidElement solid;
    solid.id = mesh.solids->Count() + 1;
    solid.nodeStart = mesh.solids->nodeList.Count();
    solid.typeIndex = type->RegistryIndex();
    for (int i = 0; i < type->num_nodes; ++i) mesh.solids->nodeList.Append(nodes[i]);
    mesh.solids->Append(solid);
    return mesh.solids->Count() - 1;
  }
  int AddFacet(const VX_FacetElementType* type, std::initializer_list<int> nodes) {
    VX_FacetElement facet;
    facet.id = mesh.facets->Count() + 1;
    facet.nodeStart = mesh.facets->nodeList.Count();
    facet.typeIndex = type->RegistryIndex();
    for (int n : nodes) mesh.facets->nodeList.Append(n);
    mesh.facets->Append(facet);
    return mesh.facets->Count() - 1;
  }
  // A solid whose node i sits at map(reference coordinates of node i).
  template <class Map>
  int AddMappedSolid(const VX_SolidElementType* type, Map map) {
    int nodes[32];
    for (int i = 0; i < type->num_nodes; ++i) {
      const double* c = type->NodeCoordinates(i);
      double x[3];
      map(c, x);
      nodes[i] = AddNode(x[0], x[1], x[2]);
    }
    return AddSolid(type, nodes);
  }

  VX_PrimitiveMesh mesh;
};

}  // namespace vxtest
