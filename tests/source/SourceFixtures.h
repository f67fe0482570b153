#pragma once

#include <cmath>
#include <memory>
#include <vector>

#include "basic/VX_Lists.h"
#include "element/VX_ElementRef.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/TETRA_N4E6.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_MeshPotentials.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/regional/VX_RegionalSource.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"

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

// Small vector arithmetic of the source tests, written out so that expected values do
// not go through the element code.
struct V3 {
  double x, y, z;
};
inline V3 operator+(V3 a, V3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
inline V3 operator-(V3 a, V3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline V3 operator*(double s, V3 a) { return {s * a.x, s * a.y, s * a.z}; }
inline double dot(V3 a, V3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
inline V3 cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3 at(const VX_Mesh& mesh, int node) {
  const VX_Node& n = (*mesh.nodes)[node];
  return {n.x, n.y, n.z};
}

// The barycentric gradients of a tetrahedron (vertices in mesh node order) and its
// volume, by cofactors: independent of the element code.
struct Tetrahedron {
  explicit Tetrahedron(const V3 p[4]) {
    const V3 a = p[1] - p[0], b = p[2] - p[0], c = p[3] - p[0];
    const double det = dot(a, cross(b, c));
    volume = std::fabs(det) / 6.0;
    grad[1] = (1.0 / det) * cross(b, c);
    grad[2] = (1.0 / det) * cross(c, a);
    grad[3] = (1.0 / det) * cross(a, b);
    grad[0] = {-(grad[1].x + grad[2].x + grad[3].x), -(grad[1].y + grad[2].y + grad[3].y),
               -(grad[1].z + grad[2].z + grad[3].z)};
  }
  V3 grad[4];
  double volume;
};

// A current region of uniform J (A/m2) and conductivity sigma over the elements of
// material index 0.
class UniformCurrentRegion : public VX_SolidElementRegion {
 public:
  UniformCurrentRegion(V3 j, double sigma) : VX_SolidElementRegion(nullptr, 0), j(j) {
    conductivity = sigma;
  }
  void PointCurrentDensity(const VX_MetricSolidRef&, double* J) const override {
    J[0] = j.x;
    J[1] = j.y;
    J[2] = j.z;
  }
  V3 j;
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

// Fixture of the source tests: a card directory, one domain of one mesh, the run's
// solid materials (none) and the element types and rules of the tests.
class SourceMeshTest : public CardFileTest {
 protected:
  static void SetUpTestSuite() {
    record_element_types();
    set_integration_rules(2, 3, 5, 0);
  }
  void SetUp() override {
    CardFileTest::SetUp();
    set = std::make_unique<VX_MeshSet>(1);
    mesh = set->OwnMesh();
    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    properties->solids = std::make_unique<VX_SolidProperties>();
    current_properties = properties.get();
  }
  void TearDown() override {
    current_properties = nullptr;
    if (stderr_stream) std::fclose(stderr_stream);
    stderr_stream = nullptr;
    CardFileTest::TearDown();
  }
  VX_MagneticSolidProperty* AddMaterial(int id, double mu) {
    properties->solids->Add(linear_material(id, mu));
    return (*properties->solids)[properties->solids->Count() - 1];
  }

  std::unique_ptr<VX_MeshSet> set;
  VX_Mesh* mesh = nullptr;
  std::unique_ptr<VX_PropertiesSet> properties;
};

}  // namespace vxtest
