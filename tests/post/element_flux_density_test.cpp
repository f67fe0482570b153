#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/ElementTypeTestTypes.h"
#include "matrix/block/VX_BlockVector.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_ElementFluxDensity.h"
#include "potential/VX_EdgePotentials.h"
#include "potential/VX_UnknownValues.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// The line integral of A = B x r / 2, whose curl is the uniform B, along the straight
// segment from p to q (exact at the midpoint: A is linear).
double uniform_line_integral(const double* B, const VX_Node& p, const VX_Node& q) {
  const double m[3] = {(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
  const double t[3] = {q.x - p.x, q.y - p.y, q.z - p.z};
  const double A[3] = {(B[1] * m[2] - B[2] * m[1]) / 2, (B[2] * m[0] - B[0] * m[2]) / 2,
                       (B[0] * m[1] - B[1] * m[0]) / 2};
  return A[0] * t[0] + A[1] * t[1] + A[2] * t[2];
}

// One solid of the type under a fixed affine map, its local edge e stored as mesh edge
// e with a random direction bit.
struct OneSolid {
  explicit OneSolid(const VX_SolidElementType* type, std::mt19937& random) : mesh(0) {
    for (int i = 0; i < type->num_nodes; ++i) {
      const double* c = type->NodeCoordinates(i);
      VX_Node node;
      node.x = 1.0 + 0.9 * c[0] + 0.2 * c[1] - 0.1 * c[2];
      node.y = 2.0 + 0.1 * c[0] + 1.1 * c[1] + 0.3 * c[2];
      node.z = -0.5 - 0.2 * c[0] + 0.1 * c[1] + 0.8 * c[2];
      node.id = i + 1;
      mesh.nodes->Append(node);
    }
    int* nodes = mesh.solids->Append(1, type->RegistryIndex(), 0, type->num_nodes);
    for (int i = 0; i < type->num_nodes; ++i) nodes[i] = i;
    VX_SolidElement& solid = (*mesh.solids)[0];
    solid.edgeStart = 0;
    for (int e = 0; e < type->num_edges; ++e) mesh.solids->secondList.Append(e);
    solid.edgeDirections[0] = static_cast<uint32_t>(random());
    solid.edgeDirections[1] = static_cast<uint32_t>(random());
  }
  VX_PrimitiveMesh mesh;
};

int corner_count(const std::string& name) {
  if (name.rfind("HEXA", 0) == 0) return 8;
  if (name.rfind("PRISM", 0) == 0) return 6;
  if (name.rfind("TETRA", 0) == 0) return 4;
  return 5;
}

// The text written to a temporary stream.
std::string text_of(FILE* file) {
  std::rewind(file);
  std::string text;
  for (int c; (c = std::fgetc(file)) != EOF;) text += static_cast<char>(c);
  return text;
}

// Edge values of A = B0 x r / 2 give B = B0 to round-off in every solid type, at the
// reference centre and at random local points inside, whatever the edge directions.
TEST(ElementFluxDensity, UniformFieldInEverySolidType) {
  const double B0[3] = {0.3, -1.2, 0.7};
  std::mt19937 random(5);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  for (const char* name : vxtest::solid_type_names) {
    SCOPED_TRACE(name);
    const VX_SolidElementType* type = vxtest::solid_type(name);
    OneSolid one(type, random);
    VX_MetricSolidRef element(0, &one.mesh, &metric);
    element.BindMetric();
    // Mesh edge values run from the lower to the higher node index.
    std::vector<double> values(static_cast<size_t>(type->num_edges));
    for (int e = 0; e < type->num_edges; ++e) {
      const VX_Node* a = element.Node(type->edge_table[e][0] - 1);
      const VX_Node* b = element.Node(type->edge_table[e][1] - 1);
      values[static_cast<size_t>(e)] = element.EdgeSign(e) * uniform_line_integral(B0, *a, *b);
    }
    auto value = [&](int e) { return values[static_cast<size_t>(e)]; };
    std::vector<std::vector<double>> points = {{type->centre[0], type->centre[1], type->centre[2]}};
    for (int k = 0; k < 5; ++k) {
      // A convex combination of the corners lies inside every type.
      double w[8], sum = 0.0;
      const int corners = corner_count(name);
      for (int c = 0; c < corners; ++c) sum += (w[c] = unit(random));
      std::vector<double> p(3, 0.0);
      for (int c = 0; c < corners; ++c)
        for (int m = 0; m < 3; ++m)
          p[static_cast<size_t>(m)] += w[c] / sum * type->NodeCoordinates(c)[m];
      points.push_back(p);
    }
    for (const std::vector<double>& p : points) {
      double B[3];
      B_at_local_point(element, p[0], p[1], p[2], value, B);
      for (int m = 0; m < 3; ++m)
        EXPECT_NEAR(B[m], B0[m], 1e-13) << p[0] << " " << p[1] << " " << p[2];
    }
  }
}

// At the reference points of every type (centre and nodes) of a curved element, with
// random edge values of which some are zero and random edge directions, B comes out
// with the bits of the evaluation at the point's coordinates, point by point and for
// all points of the element at once (from the centre, and from the first node on).
TEST(ElementFluxDensity, ReferencePointsGiveTheBitsOfTheDirectEvaluation) {
  std::mt19937 random(7);
  std::uniform_real_distribution<double> unit(-1.0, 1.0);
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  for (const char* name : vxtest::solid_type_names) {
    SCOPED_TRACE(name);
    const VX_SolidElementType* type = vxtest::solid_type(name);
    OneSolid one(type, random);
    for (int i = 0; i < type->num_nodes; ++i) {
      VX_Node& node = (*one.mesh.nodes)[i];
      node.x += 0.05 * node.y * node.z;
      node.z -= 0.03 * node.x * node.x;
    }
    VX_MetricSolidRef element(0, &one.mesh, &metric);
    element.BindMetric();
    std::vector<double> values(static_cast<size_t>(type->num_edges));
    for (double& v : values) v = random() % 4 == 0 ? 0.0 : unit(random);
    auto value = [&](int e) { return values[static_cast<size_t>(e)]; };
    VX_TypePoints points;
    const VX_ReferencePoint* p = points.Of(type);
    double all[kMaxSolidNodes + 1][3], nodes[kMaxSolidNodes][3];
    B_at_reference_points(element, p, type->num_nodes + 1, values.data(), all);
    B_at_reference_points(element, p + 1, type->num_nodes, values.data(), nodes);
    for (int k = 0; k <= type->num_nodes; ++k) {
      double direct[3], at[3];
      B_at_local_point(element, p[k].xi, p[k].eta, p[k].zeta, value, direct);
      B_at_reference_point(element, p[k], value, at);
      EXPECT_EQ(std::memcmp(direct, at, sizeof direct), 0)
          << "point " << k << ": " << direct[0] << " " << at[0];
      EXPECT_EQ(std::memcmp(direct, all[k], sizeof direct), 0)
          << "point " << k << " of all: " << direct[0] << " " << all[k][0];
      if (k > 0) {
        EXPECT_EQ(std::memcmp(direct, nodes[k - 1], sizeof direct), 0) << "node " << k;
      }
    }
  }
}

TEST(ElementFluxDensity, PrintOfTheLargestChange) {
  FILE* file = std::tmpfile();
  print_max_delta_B(file, 0, 0.0, 0);
  print_max_delta_B(file, 3, 0.0123, 42);
  EXPECT_EQ(text_of(file),
            "Max delta B = 0.0\n"
            "Max delta B =    1.23e-02, Element No.= 42, Number of unsatisfied elements= 3\n");
  std::fclose(file);
}

// A 2 x 1 x 1 box of hexahedra as the one domain of a mesh set with A potentials;
// material index 0 is linear, 1 nonlinear; `change` holds the edge integrals of a
// uniform dB = (0, 0, b).
class DeltaBTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    saved = process_rank;
    process_rank = 0;
    vxtest::BoxMesh box;
    box.nx = 2;
    box.property = 0;
    box.Fill(meshSet.OwnMesh());
    meshSet.OwnMesh()->GetEdges();
    (*meshSet.OwnMesh()->solids)[0].id = 11;
    (*meshSet.OwnMesh()->solids)[1].id = 12;
    potentials = std::make_unique<VX_MeshSetPotentials>(&meshSet, &new_A_potentials);
    potentials->Create();
    meshSet.meshSetPotentials = potentials.get();
    change = std::make_unique<VX_DomainVectors<double>>(potentials->DomainVectorProfile());
    const VX_Mesh& mesh = *meshSet.OwnMesh();
    VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
    const double dB[3] = {0.0, 0.0, b};
    for (int e = 0; e < mesh.edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh.edges)[e];
      const double line =
          uniform_line_integral(dB, (*mesh.nodes)[edge.startNode], (*mesh.nodes)[edge.endNode]);
      int count = 0;
      const VARIABLE* v = own.EdgePotential(e).Variables(count);
      ASSERT_EQ(count, 1);
      change->GetDomainVector(0)->At(v[0].position) = line / v[0].coefficient;
    }
    change->SetAccumulated(true);
    properties.solids = std::make_unique<VX_SolidProperties>();
    for (int id : {1, 2}) {
      auto material = std::make_unique<VX_MagneticSolidProperty>();
      material->id = id;
      if (id == 1) {
        material->model = std::make_unique<LinearMagneticProperty>(
            std::make_unique<VX_LinearProperty<double>>(1e-6), true);
      } else {
        material->model = std::make_unique<VX_MagneticProperty>(2);
      }
      properties.solids->Add(std::move(material));
    }
    savedProperties = current_properties;
    current_properties = &properties;
  }
  void TearDown() override {
    current_properties = savedProperties;
    process_rank = saved;
  }

  const double b = 0.25;
  int saved = 0;
  VX_MeshSet meshSet{1};
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  std::unique_ptr<VX_DomainVectors<double>> change;
  VX_PropertiesSet properties{MaterialAnalysis{}};
  VX_PropertiesSet* savedProperties = nullptr;
};

// Every edge's value read in one pass over the own mesh is the value of its potential
// on the vector: from the solution's dense block, from the same values cut into blocks
// (the first read in place, the later ones, one empty, copied), and from any other
// vector kind.
TEST_F(DeltaBTest, EdgeValuesOfTheWholeMeshAreThoseOfEachPotential) {
  VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
  VX_BlockVector<double>& block = *change->GetDomainVector(0);
  const int size = block.GetDimension();
  ASSERT_GT(size, 6);
  for (int i = 0; i < size; ++i) block.At(i) = 1.0 / (i + 3);
  VX_DenseVector<double> dense(size);
  VX_BlockVectorProfile cut;
  for (const int n : {size / 2, 0, size - size / 2 - 3, 3}) cut.AppendBlock(n);
  VX_BlockVector<double> blocks(&cut);
  for (int i = 0; i < size; ++i) dense.At(i) = blocks.At(i) = block.Get(i);
  const int edges = meshSet.OwnMesh()->edges->Count();
  for (const VX_Vector<double>* values : {static_cast<const VX_Vector<double>*>(&block),
                                          static_cast<const VX_Vector<double>*>(&blocks),
                                          static_cast<const VX_Vector<double>*>(&dense)}) {
    std::vector<double> all(static_cast<size_t>(edges), -1.0);
    edge_potential_values(own, *values, edges, all.data());
    for (int e = 0; e < edges; ++e) {
      const double one = potential_value(own.EdgePotential(e), block);
      EXPECT_EQ(std::memcmp(&one, &all[static_cast<size_t>(e)], sizeof one), 0) << "edge " << e;
    }
  }
}

TEST_F(DeltaBTest, LinearMaterialsLeaveTheResultsAtZero) {
  int count = 0, id = 0;
  double largest = 0.0;
  check_max_delta_B(&meshSet, *change, 1.0, 0.0, count, largest, id);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(largest, 0.0);
  EXPECT_EQ(id, 0);
}

// Only the nonlinear element counts; its change equal to the tolerance is unsatisfied.
TEST_F(DeltaBTest, NonlinearElementsGiveTheScaledLargestChange) {
  (*meshSet.OwnMesh()->solids)[1].property = 1;
  int count = 0, id = 0;
  double largest = 0.0;
  check_max_delta_B(&meshSet, *change, 2.0, 1e9, count, largest, id);
  EXPECT_NEAR(largest, 2.0 * b, 1e-14);
  EXPECT_EQ(id, 12);
  EXPECT_EQ(count, 0);
  const double d = largest;
  count = 0, id = 0, largest = 0.0;
  check_max_delta_B(&meshSet, *change, 2.0, d, count, largest, id);
  EXPECT_EQ(count, 1);
  // The caller's larger value stays; counts add up.
  count = 5, id = 3, largest = 7.0;
  check_max_delta_B(&meshSet, *change, 2.0, 0.0, count, largest, id);
  EXPECT_EQ(largest, 7.0);
  EXPECT_EQ(id, 3);
  EXPECT_EQ(count, 6);
}

}  // namespace
