/*
 * Tests element matrices and vectors that are allocated once and then bound to elements of
 * different size. Binding takes the dimensions from the element's type and checks them against the
 * allocation; integration binds, clears, and adds the contribution of each point of the shape's
 * rule. A cube and a tetrahedron of known volume in one mesh serve as the larger and the smaller
 * element. The integration rules are global, so the fixture makes them before each test and
 * releases them afterwards.
 */
#include <gtest/gtest.h>

#include "ElementMesh.h"
#include "ElementTypeTestTypes.h"
#include "element/VX_ElementMatrix.h"
#include "element/VX_ElementVector.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "support/JobStop.h"

using vxtest::ElementMesh;

namespace {

using EdgeMatrix = VX_SymmetricEdgeElementMatrix<double, VX_MetricSolidRef>;

// A unit cube (HEXA_N8E12, 12 edges, 8 nodes) and the unit tetrahedron (TETRA_N4E6, 6
// edges, 4 nodes), with rules made for each test.
class ElementMatrixTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_integration_rules(2, 3, 5, 0);
    // Reference coordinates run from -1 to 1 on the hexahedron, so c = -1 goes to 0 and c = 1 to
    // 1. The tetrahedron below needs no such shift.
    hexa = m.AddMappedSolid(HEXA_N8E12::Instance(), [](const double* c, double* x) {
      for (int k = 0; k < 3; ++k) x[k] = (c[k] + 1.0) / 2.0;
    });
    tetra = m.AddMappedSolid(TETRA_N4E6::Instance(), [](const double* c, double* x) {
      for (int k = 0; k < 3; ++k) x[k] = c[k];
    });
    // Both references share one metric object, so the tests call BindMetric on a reference before
    // integrating over it.
    hexaRef = VX_MetricSolidRef(hexa, &m.mesh, &metric);
    tetraRef = VX_MetricSolidRef(tetra, &m.mesh, &metric);
  }
  void TearDown() override { release_integration_rules(); }

  ElementMesh m;
  int hexa = -1;
  int tetra = -1;
  VX_SolidMetric<VX_MetricSolidRef> metric{8, 12};
  VX_MetricSolidRef hexaRef;
  VX_MetricSolidRef tetraRef;
};

// An integrating edge matrix whose integrand adds weight det J to every lower entry, and
// which records the protocol calls.
class WeightMatrix : public VX_Integrated3dElementMatrix<EdgeMatrix> {
 public:
  using VX_Integrated3dElementMatrix<EdgeMatrix>::VX_Integrated3dElementMatrix;
  void PrepareElement() override { ++prepared; }
  void AddPoint(double xi, double eta, double zeta, double weight) override {
    VX_SolidMetric<VX_MetricSolidRef>& metric = *Bound().metric;
    // Evaluate must come before Determinant, which belongs to the point evaluated last.
    metric.Evaluate(xi, eta, zeta);
    // Only j <= i is visited: (i, j) and (j, i) are the same stored value, and a full loop would
    // add the off-diagonal ones twice.
    for (int i = 0; i < rows; ++i) {
      for (int j = 0; j <= i; ++j) (*this)(i, j) += weight * metric.Determinant();
    }
    ++points;
  }
  void Finish() override { ++finished; }
  int prepared = 0;
  int points = 0;
  int finished = 0;
};

// Twelve edges need 12 * 13 / 2 = 78 packed values, six need 21. Going from small to large and
// back must change the dimensions but never the storage address.
TEST_F(ElementMatrixTest, RebindingSizesThePackedStorageWithinOneAllocation) {
  EdgeMatrix a(12);
  const double* storage = a.GetData();
  EXPECT_EQ(a.AllocatedSize(), 78);

  a.SetElement(tetraRef);
  EXPECT_EQ(a.GetNumRows(), 6);
  EXPECT_EQ(a.GetNumColumns(), 6);
  EXPECT_EQ(a.GetSize(), 21u);
  // Packed by rows: (i, j) and (j, i) are one stored value at i (i + 1) / 2 + j.
  for (int i = 0; i < 6; ++i) {
    for (int j = 0; j <= i; ++j) {
      EXPECT_EQ(&a(i, j), storage + i * (i + 1) / 2 + j);
      EXPECT_EQ(&a(j, i), &a(i, j));
      EXPECT_EQ(a.Address(j, i), &a(i, j));
    }
  }
  a(4, 1) = 2.5;
  EXPECT_EQ(a.Value(1, 4), 2.5);

  a.SetElement(hexaRef);
  EXPECT_EQ(a.GetNumRows(), 12);
  EXPECT_EQ(a.GetSize(), 78u);
  a.SetElement(tetraRef);
  EXPECT_EQ(a.GetSize(), 21u);
  EXPECT_EQ(a.GetData(), storage);

  // The products work on the bound dimension: y = A x over both triangles.
  for (int p = 0; p < 21; ++p) a.GetData()[p] = p + 1.0;
  VX_DenseVector<double> x(6), y(6);
  for (int j = 0; j < 6; ++j) x.At(j) = j - 2.0;
  // The entries 1 to 21 are all different, so a wrong index shows. Row 0 reads 1, 2, 4, 7, 11, 16
  // and x is -2 to 3, which gives y[0] = 73; whole numbers this small are exact, hence EXPECT_EQ.
  a.Multiply(x, y, false, 1.0);
  for (int i = 0; i < 6; ++i) {
    double expected = 0.0;
    for (int j = 0; j < 6; ++j) expected += a.Value(i, j) * (j - 2.0);
    EXPECT_EQ(y.Get(i), expected);
  }
}

TEST_F(ElementMatrixTest, AnElementBeyondTheAllocationFailsAndLeavesTheBinding) {
  EdgeMatrix a(6);
  a.SetElement(tetraRef);
  EXPECT_CHECK_FAILS(a.SetElement(hexaRef), "this->size<=this->allocateSize");
  // The matrix keeps the address of the reference, not a copy, so the reference must outlive the
  // binding. A refused element leaves the earlier binding usable.
  EXPECT_EQ(a.ref, &tetraRef);
  EXPECT_EQ(a.GetNumRows(), 6);
  EXPECT_EQ(a.GetSize(), 21u);

  // Edges and nodes together: 6 + 4 = 10 unknowns on the tetrahedron, 12 + 8 = 20 on the cube.
  VX_SymmetricEdgeNodeElementMatrix<double, VX_MetricSolidRef> b(10);
  b.SetElement(tetraRef);
  EXPECT_EQ(b.GetNumRows(), 10);
  EXPECT_CHECK_FAILS(b.SetElement(hexaRef), "this->size<=this->allocateSize");

  VX_SymmetricNodeElementMatrix<double, VX_MetricSolidRef> c(8);
  c.SetElement(hexaRef);
  EXPECT_EQ(c.GetNumRows(), 8);
  EXPECT_CHECK_FAILS(c.ResidualVector(), "false");
}

TEST_F(ElementMatrixTest, EdgeByNodeMatrixTakesTheFacetTypeOfTheFace) {
  // Face 0 of the tetrahedron is a triangle (3 edges, 3 nodes), of the cube a
  // quadrilateral (4 and 4).
  const VX_SolidFacetRef triangle(tetra, 0, &m.mesh);
  const VX_SolidFacetRef square(hexa, 0, &m.mesh);
  VX_EdgeByNodeMatrix<double, VX_SolidFacetRef> a(4, 4);
  a.SetElement(triangle);
  EXPECT_EQ(a.GetNumRows(), 3);
  EXPECT_EQ(a.GetNumColumns(), 3);
  EXPECT_EQ(a.GetSize(), 9u);
  // Stored by rows with the bound column count: 2 * 3 + 1 = 7. The allocated count of 4 would give
  // 9.
  EXPECT_EQ(a.Address(2, 1), a.GetData() + 7);
  a.SetElement(square);
  EXPECT_EQ(a.GetSize(), 16u);

  VX_EdgeByNodeMatrix<double, VX_SolidFacetRef> small(3, 3);
  small.SetElement(triangle);
  EXPECT_CHECK_FAILS(small.SetElement(square), "size<=allocateSize");

  VX_SymmetricEdgeElementMatrix<double, VX_SolidFacetRef> faceEdges(4);
  faceEdges.SetElement(square);
  EXPECT_EQ(faceEdges.GetNumRows(), 4);
}

TEST_F(ElementMatrixTest, IntegrateRebindsClearsAndSumsEveryPointOfTheShapeRule) {
  WeightMatrix a(12);
  for (int pass = 0; pass < 2; ++pass) {
    // Returning to the tetrahedron after the cube shows that leftovers of a larger matrix are
    // cleared; without clearing, the volumes would add up.
    for (const VX_MetricSolidRef* ref : {&tetraRef, &hexaRef, &tetraRef}) {
      VX_MetricSolidRef bound = *ref;
      bound.BindMetric();
      const int before = a.points;
      a.Integrate(bound);
      const bool isTetra = ref == &tetraRef;
      EXPECT_EQ(a.points - before, isTetra ? 5 : 8);
      EXPECT_EQ(a.rule, integration_rule_table[isTetra ? kTetrahedronShape : kHexahedronShape]);
      // Each lower entry holds the volume, and the upper triangle reads the same values.
      const int n = a.GetNumRows();
      EXPECT_EQ(n, isTetra ? 6 : 12);
      for (int i = 0; i < n; ++i) {
        for (int j = 0; j < n; ++j) EXPECT_NEAR(a.Value(i, j), isTetra ? 1.0 / 6.0 : 1.0, 1e-14);
      }
    }
  }
  EXPECT_EQ(a.prepared, 6);
  EXPECT_EQ(a.finished, 6);
}

TEST_F(ElementMatrixTest, ARuleWithoutPointsLeavesTheMatrixCleared) {
  IntegrationRules empty;
  empty.rules[kTetrahedronShape] = std::make_unique<GaussRule>(3, 0);
  WeightMatrix a(6);
  tetraRef.BindMetric();
  a.Integrate(tetraRef);
  // The matrix must be nonzero before the empty rule is used, or the zeros below would prove
  // nothing.
  EXPECT_NE(a.Value(3, 2), 0.0);
  use_integration_rules(&empty);
  a.Integrate(tetraRef);
  // Puts the fixture's rules back before the local set goes out of scope and TearDown releases the
  // global ones.
  restore_integration_rules();
  for (int i = 0; i < 21; ++i) EXPECT_EQ(a.GetData()[i], 0.0);
  EXPECT_EQ(a.finished, 2);
}

TEST_F(ElementMatrixTest, ElementVectorsTakeTheUnknownCountWithinTheirStorage) {
  VX_EdgeElementVector<double, VX_MetricSolidRef> edges(12);
  VX_NodeElementVector<double, VX_MetricSolidRef> nodes(4);
  edges.SetElement(tetraRef);
  EXPECT_EQ(edges.GetDimension(), 6);
  edges.SetElement(hexaRef);
  EXPECT_EQ(edges.GetDimension(), 12);
  nodes.SetElement(tetraRef);
  EXPECT_EQ(nodes.GetDimension(), 4);
  EXPECT_CHECK_FAILS(nodes.SetElement(hexaRef), "unknowns <= this->capacity");
}

}  // namespace
