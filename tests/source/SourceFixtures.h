#pragma once

#include <memory>
#include <vector>

#include "basic/VX_Lists.h"
#include "element/VX_ElementRef.h"
#include "element/type/TETRA_N4E6.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"

namespace vxtest {

// Mesh potentials of the source tests: edge e of the mesh holds the one unknown e
// (coefficient 1), in one block of all the edges.
class EdgeUnknowns : public VX_MeshPotentials {
 public:
  explicit EdgeUnknowns(VX_Mesh* m) : table(static_cast<size_t>(m->edges->Count()), -1) {
    mesh = m;
    for (int e = 0; e < m->edges->Count(); ++e) {
      NewPotential(&table[static_cast<size_t>(e)], 1, e + 1, 1.0);
    }
    numVariables = m->edges->Count();
    vectorProfile = std::make_unique<VX_BlockVectorProfile>();
    vectorProfile->AppendBlock(m->edges->Count());
  }
  VX_PotentialRef EdgePotential(int edge) override { return Ref(table[static_cast<size_t>(edge)]); }
  void AddElementVariables(const VX_SolidRef& element, SORTED_INT_LIST* collector) override {
    const VX_SolidElement& record = element.Element();
    for (int i = 0; i < element.Type()->num_edges; ++i) {
      sorted_int_list_insert(collector, element.solids->secondList[record.edgeStart + i]);
    }
  }
  std::vector<int> table;
};

// Finishes a mesh filled with nodes and solids: edges, element sizes.
inline void finish_mesh(VX_Mesh* mesh) {
  mesh->GetEdges();
  mesh->solids->ComputeMaxSizes();
}

// Appends a tetrahedron whose local node k sits at origin + h x (reference node k); the
// mesh takes the nodes in the order `order` (mesh node order[k] is local node k), so
// the local edges run both ways in mesh numbering.
inline void add_tetrahedron(VX_Mesh* mesh, const VX_3dPoint& origin, double h, const int order[4],
                            int property) {
  const VX_SolidElementType* type = TETRA_N4E6::Instance();
  const int first = mesh->nodes->Count();
  for (int m = 0; m < 4; ++m) {
    int k = 0;
    while (order[k] != m) ++k;
    const double* c = type->NodeCoordinates(k);
    VX_Node node;
    node.x = origin.x + h * c[0];
    node.y = origin.y + h * c[1];
    node.z = origin.z + h * c[2];
    node.id = first + m + 1;
    mesh->nodes->Append(node);
    mesh->nodes->Widen(node.id);
  }
  int* nodes = mesh->solids->Append(mesh->solids->Count() + 1, type->RegistryIndex(), property, 4);
  for (int k = 0; k < 4; ++k) nodes[k] = first + order[k];
}

// A solid material with a linear scalar permeability mu (H/m).
inline std::unique_ptr<VX_MagneticSolidProperty> linear_material(int id, double mu) {
  auto material = std::make_unique<VX_MagneticSolidProperty>();
  material->id = id;
  material->model = std::make_unique<LinearMagneticProperty>(
      std::make_unique<VX_LinearProperty<double>>(mu), true);
  return material;
}

}  // namespace vxtest
