#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "boundary/impedance/VX_LayeredImpedance.h"
#include "boundary/impedance/VX_SurfaceImpedance.h"
#include "element/VX_IntegrationRules.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_Mesh.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_MaterialConstants.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/MeshRunFakes.h"

namespace {

using Complex = std::complex<double>;
constexpr double pi = 3.141592653589793;

// Records what assembly adds: the sum of the values added at each unordered position
// pair (a symmetric operator's entry).
template <class T>
class RecordingMatrix : public VX_Matrix<T> {
 public:
  void Add(int i, int j, const T& v) override { entries[{std::max(i, j), std::min(i, j)}] += v; }
  int GetNumRows() const override { return 0; }
  uint64_t GetSize() const override { return entries.size(); }
  std::map<std::pair<int, int>, T> entries;
};

// One facet element of the given type on the given nodes in a mesh of its own.
std::unique_ptr<VX_Mesh> single_facet_mesh(int type, const std::vector<VX_3dPoint>& points) {
  vxtest::record_element_types();
  auto mesh = std::make_unique<VX_Mesh>(0);
  for (size_t k = 0; k < points.size(); ++k) {
    VX_Node& node = mesh->nodes->AppendNew();
    node.x = points[k].x, node.y = points[k].y, node.z = points[k].z;
    node.id = static_cast<int>(k) + 1;
    mesh->nodes->Widen(node.id);
  }
  int* nodes = mesh->facets->Append(1, type, 0, static_cast<int>(points.size()));
  for (size_t k = 0; k < points.size(); ++k) nodes[k] = static_cast<int>(k);
  mesh->UpdateIdRanges();
  mesh->GetEdges();
  return mesh;
}

// m_ij = integral of N_i . N_j dS by a 6 x 6 Gauss product rule (collapsed onto the
// triangle), with the covariant edge functions N = W_a g^1 + W_b g^2 from the dual basis
// of the tangents: a way round the cross products of the element matrix.
std::vector<double> direct_face_mass(const VX_FaceRef& face) {
  const VX_FacetElementType* type = face.Type();
  const int edges = type->num_edges;
  const int nodes = type->num_nodes;
  const std::unique_ptr<GaussRule> line = gauss_legendre_rule(6);
  std::vector<double> m(static_cast<size_t>(edges * edges), 0.0);
  const bool triangle = type->NumSides() == 3;
  for (int p = 0; p < line->count; ++p) {
    for (int q = 0; q < line->count; ++q) {
      const double s = line->coordinates[0][p];
      const double t = line->coordinates[0][q];
      double xi = s;
      double eta = t;
      double w = line->weights[p] * line->weights[q];
      if (triangle) {
        const double u = 0.5 * (s + 1.0);
        const double v = 0.5 * (t + 1.0);
        xi = u;
        eta = (1.0 - u) * v;
        w *= 0.25 * (1.0 - u);
      }
      double dN[2 * 9];
      double W[2 * 12];
      type->ShapeDerivatives(xi, eta, dN);
      type->EdgeFunctions(xi, eta, W);
      VX_3dVector e1 = {0, 0, 0};
      VX_3dVector e2 = {0, 0, 0};
      for (int k = 0; k < nodes; ++k) {
        const VX_Node* n = face.Node(k);
        const VX_3dVector x = {n->x, n->y, n->z};
        e1 = e1 + dN[2 * k] * x;
        e2 = e2 + dN[2 * k + 1] * x;
      }
      const double g11 = vector_dot(&e1, &e1);
      const double g12 = vector_dot(&e1, &e2);
      const double g22 = vector_dot(&e2, &e2);
      const double det = g11 * g22 - g12 * g12;
      const VX_3dVector d1 = (g22 / det) * e1 - (g12 / det) * e2;
      const VX_3dVector d2 = (g11 / det) * e2 - (g12 / det) * e1;
      const double area = std::sqrt(det);
      for (int i = 0; i < edges; ++i) {
        const VX_3dVector Ni = W[2 * i] * d1 + W[2 * i + 1] * d2;
        for (int j = 0; j < edges; ++j) {
          const VX_3dVector Nj = W[2 * j] * d1 + W[2 * j + 1] * d2;
          m[static_cast<size_t>(i * edges + j)] += w * area * vector_dot(&Ni, &Nj);
        }
      }
    }
  }
  return m;
}

// The run's depth unknowns of the layered impedance faces.
class ImpedanceRun : public vxtest::FakeMeshRun {
 public:
  void AddImpedanceFaceUnknowns(const VX_ImpedanceBoundary& boundary,
                                VX_MeshPotentials& potentials) override {
    add_impedance_face_unknowns(boundary, potentials);
  }
};

class SurfaceImpedanceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    set_integration_rules(3, 3, 5, 0);
    vxtest::record_element_types();
    savedProperties = current_properties;
    MaterialAnalysis analysis;
    analysis.ac = 1;
    properties = std::make_unique<VX_PropertiesSet>(analysis);
    properties->faces = std::make_unique<VX_FaceProperties>();
    current_properties = properties.get();
    material_block = MaterialBlock();
    material_block.impedanceSurfaces = true;
  }
  void TearDown() override {
    current_properties = savedProperties;
    material_block = MaterialBlock();
    release_integration_rules();
  }
  // Appends a face material; returns its index (the facets' property field).
  int AddFace(VX_FaceProperty* property, int id) {
    property->id = id;
    properties->faces->Append(property);
    return properties->faces->Count() - 1;
  }
  int AddLinear(double sigma, double mu, double w, int id) {
    auto* p = new VX_LinearImpedanceProperty(sigma, mu * mu0);
    p->SetAngularFrequency(w);
    return AddFace(p, id);
  }
  // A box of hexahedra with the impedance boundary collected from its facet elements.
  std::unique_ptr<VX_Mesh> BoxWithFacets(const vxtest::BoxMesh& box,
                                         const std::vector<std::pair<int, int>>& facetsAtX) {
    auto mesh = std::make_unique<VX_Mesh>(0, &run);
    box.Fill(mesh.get());
    int id = 1;
    for (const auto& [column, property] : facetsAtX) {
      box.AddFacetsAtX(mesh.get(), column, property, id);
      id += box.ny * box.nz;
    }
    mesh->GetEdges();
    mesh->solids->ComputeMaxSizes();
    mesh->MakeSurfaceFacets();
    return mesh;
  }

  // The box with its impedance boundary collected and the taken facets dropped.
  std::unique_ptr<VX_Mesh> Collected(const vxtest::BoxMesh& box,
                                     const std::vector<std::pair<int, int>>& facetsAtX) {
    auto mesh = BoxWithFacets(box, facetsAtX);
    collect_impedance_facets(*mesh);
    mesh->DropTakenSurfaceFacets();
    EXPECT_NE(mesh->impedanceBoundary, nullptr);
    return mesh;
  }

  ImpedanceRun run;
  VX_PropertiesSet* savedProperties = nullptr;
  std::unique_ptr<VX_PropertiesSet> properties;
};

// The face edge-mass matrix against a direct quadrature, on flat faces of both shapes
// placed anywhere in space: the unit square, a skewed parallelogram, the unit right
// triangle and a tilted, stretched triangle.
TEST_F(SurfaceImpedanceTest, FaceMassMatrixEqualsDirectQuadrature) {
  struct Case {
    const char* name;
    int type;
    std::vector<VX_3dPoint> points;
  };
  const Case cases[] = {
      {"unit square", vxtest::types::quadrilateral, {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}},
      {"parallelogram",
       vxtest::types::quadrilateral,
       {{0.1, 0.2, 0.3}, {2.1, 0.7, 0.3}, {2.6, 1.7, 1.3}, {0.6, 1.2, 1.3}}},
      {"right triangle", vxtest::types::triangle, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}},
      {"tilted triangle", vxtest::types::triangle, {{0.5, -1, 2}, {3, 0.5, 2.5}, {0, 1, 4}}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto mesh = single_facet_mesh(c.type, c.points);
    const VX_FaceRef face(0, mesh.get());
    VX_SurfaceImpedanceElementMatrix<double> m;
    m.Integrate(face);
    const std::vector<double> expected = direct_face_mass(face);
    const int edges = face.Type()->num_edges;
    double largest = 0.0;
    for (double v : expected) largest = std::max(largest, std::fabs(v));
    for (int i = 0; i < edges; ++i) {
      for (int j = 0; j < edges; ++j) {
        EXPECT_NEAR(m(i, j), expected[static_cast<size_t>(i * edges + j)], 1e-13 * largest)
            << i << " " << j;
      }
    }
    if (std::string(c.name) == "unit square") {
      // (1 - y, 0), (y, 0), (0, 1 - x), (0, x): 1/3 on the diagonal, 1/6 beside it.
      EXPECT_NEAR(m(0, 0), 1.0 / 3.0, 1e-15);
      EXPECT_NEAR(m(1, 0), 1.0 / 6.0, 1e-15);
      EXPECT_NEAR(m(2, 0), 0.0, 1e-15);
    }
  }
}

// Collecting: the facets of impedance materials leave the surface-facet list for the
// boundary; other facets stay; a run without impedance materials collects nothing.
TEST_F(SurfaceImpedanceTest, CollectsTheFacetsOfImpedanceMaterials) {
  const int linear = AddLinear(1e6, 1.0, 2 * pi * 50, 5);
  const int gap = AddFace(new VX_GapProperty(mu0, 1e-3), 6);
  vxtest::BoxMesh box;
  box.nx = 2, box.ny = 2, box.nz = 1;
  box.property = 0;
  auto mesh = BoxWithFacets(box, {{0, linear}, {2, gap}});
  const int before = mesh->surfaceFacets->Count();
  collect_impedance_facets(*mesh);
  mesh->DropTakenSurfaceFacets();
  ASSERT_NE(mesh->impedanceBoundary, nullptr);
  const VX_SimpleArray<int>& faces = mesh->impedanceBoundary->faces;
  ASSERT_EQ(faces.Count(), 2);
  EXPECT_EQ(mesh->ImpedanceFacetCount(), 2);
  EXPECT_EQ(mesh->surfaceFacets->Count(), before - 2);
  for (int f = 0; f < faces.Count(); ++f) {
    EXPECT_EQ((*mesh->facets)[faces[f]].property, linear);
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ((*mesh->nodes)[mesh->facets->nodeList[(*mesh->facets)[faces[f]].nodeStart + k]].x,
                0.0);
    }
  }
  for (int i = 0; i < mesh->surfaceFacets->Count(); ++i) {
    const VX_IncidentFacetElement& left = (*mesh->surfaceFacets)[i];
    EXPECT_FALSE(left.Taken());
    if (left.facet >= 0) {
      EXPECT_EQ((*mesh->facets)[left.facet].property, gap);
    }
  }

  material_block.impedanceSurfaces = false;
  auto plain = BoxWithFacets(box, {{2, gap}});
  collect_impedance_facets(*plain);
  EXPECT_EQ(plain->impedanceBoundary, nullptr);
  EXPECT_EQ(plain->ImpedanceFacetCount(), 0);
}

// One face of each of two linear impedances: each adds (1 + j) kappa s_i s_j m_ij with
// its own SIGMA and MU at the positions of its edges, a fixed edge gets nothing, and
// no other entry is touched.
TEST_F(SurfaceImpedanceTest, EachFaceAddsItsOwnComplexSkinTerm) {
  const double w = 2 * pi * 50;
  const int first = AddLinear(1e6, 1.0, w, 5);
  const int second = AddLinear(3.5e7, 20.0, w, 6);
  vxtest::BoxMesh box;
  box.property = 0;
  auto mesh = Collected(box, {{0, first}, {1, second}});
  ASSERT_NE(mesh->impedanceBoundary, nullptr);
  VX_A_Potentials potentials(mesh.get());
  potentials.Create();
  // Fix the first edge of the first face.
  const VX_ImpedanceBoundary& boundary = *mesh->impedanceBoundary;
  const VX_FaceRef firstFace(boundary.faces[0], mesh.get());
  const int fixed = mesh->facets->secondList[firstFace.Element().edgeStart];
  potentials.FixEdge(fixed);

  RecordingMatrix<Complex> matrix;
  const double factor = 0.75;
  assemble_linear_impedance(w, factor, boundary, potentials, matrix);

  std::map<std::pair<int, int>, Complex> expected;
  VX_SurfaceImpedanceElementMatrix<double> m;
  for (int f = 0; f < boundary.faces.Count(); ++f) {
    const VX_FaceRef face(boundary.faces[f], mesh.get());
    const VX_FacetElement& record = face.Element();
    const bool isFirst = record.property == first;
    const double sigma = isFirst ? 1e6 : 3.5e7;
    const double mu = (isFirst ? 1.0 : 20.0) * mu0;
    const double kappa = std::sqrt(sigma * w / (2 * mu));
    m.Integrate(face);
    const VX_FacetTypeSizes& sizes = element_type_table.Facet(record.typeIndex);
    const int* nodes = mesh->facets->nodeList.Array() + record.nodeStart;
    const int* edges = mesh->facets->secondList.Array() + record.edgeStart;
    auto sign = [&](int i) {
      const int from = nodes[sizes.edgeNodes[i][0] - 1];
      const int to = nodes[sizes.edgeNodes[i][1] - 1];
      EXPECT_EQ((*mesh->edges)[edges[i]].startNode, std::min(from, to));
      return from < to ? 1.0 : -1.0;
    };
    auto position = [&](int i) {
      int count = 0;
      const VARIABLE* v = potentials.EdgePotential(edges[i]).Variables(count);
      return v ? v[0].position : -1;
    };
    for (int i = 0; i < sizes.edges; ++i) {
      for (int j = 0; j <= i; ++j) {
        const int a = position(i);
        const int b = position(j);
        if (a < 0 || b < 0) continue;
        const double v = factor * kappa * sign(i) * sign(j) * m(i, j);
        expected[{std::max(a, b), std::min(a, b)}] += Complex(v, v);
      }
    }
  }
  ASSERT_EQ(matrix.entries.size(), expected.size());
  for (const auto& [key, value] : expected) {
    const Complex got = matrix.entries[key];
    EXPECT_NEAR(got.real(), value.real(), 1e-12 * std::abs(value));
    EXPECT_NEAR(got.imag(), value.imag(), 1e-12 * std::abs(value));
  }
  // The fixed edge's would-be diagonal entries: 4 edges per face, one fixed, so the
  // first face adds 3 diagonal and 3 off-diagonal entries, the second 4 and 6.
  EXPECT_EQ(expected.size(), 6u + 10u);
}

// The depth functions: q_n is the derivative of phi_n, and the layer matrices are the
// integrals they stand for, for ORDER 1 to 4.
TEST(LayeredImpedanceTest, LayerMatricesAreTheDepthIntegrals) {
  for (int n = 0; n <= 10; ++n) {
    for (double h : {0.0, 0.3, 1.7, 4.0, 9.5}) {
      const double step = 1e-5;
      const double numeric =
          (layer_depth_function(n, h + step) - layer_depth_function(n, h - step)) / (2 * step);
      EXPECT_NEAR(std::exp(-0.5 * h) * layer_derivative_polynomial(n, h), numeric, 1e-8)
          << n << " " << h;
    }
  }
  EXPECT_DOUBLE_EQ(layer_derivative_polynomial(2, 1.3), (1.5 - 0.25 * 1.3) * 1.3 - 1);

  const double sigma = 3e7;
  const double mu = 2.0 * mu0;
  for (int order = 1; order <= 4; ++order) {
    SCOPED_TRACE(order);
    const VX_PolinomialImpedanceProperty p(sigma, mu, 2 * pi * 60, order);
    const double delta = p.skinDepth;
    VX_DenseSymmetricMatrix<double> R(order + 1);
    VX_DenseSymmetricMatrix<double> C(order + 1);
    layer_reluctivity_matrix(p, R);
    layer_conductivity_matrix(p, C);
    // x from 0 to 60 delta by 600 Gauss-Legendre panels.
    const std::unique_ptr<GaussRule> rule = gauss_legendre_rule(8);
    for (int a = 0; a <= order; ++a) {
      for (int b = 0; b <= a; ++b) {
        double r = 0.0;
        double c = 0.0;
        for (int panel = 0; panel < 600; ++panel) {
          for (int k = 0; k < rule->count; ++k) {
            const double h = 0.2 * (panel + 0.5 * (rule->coordinates[0][k] + 1.0));
            const double dx = 0.5 * 0.2 * rule->weights[k] * delta / 2.0;
            const double da = (2 / delta) * std::exp(-0.5 * h) * layer_derivative_polynomial(a, h);
            const double db = (2 / delta) * std::exp(-0.5 * h) * layer_derivative_polynomial(b, h);
            r += dx * da * db / mu;
            c += dx * sigma * layer_depth_function(a, h) * layer_depth_function(b, h);
          }
        }
        EXPECT_NEAR(R(a, b), r, 1e-10 * R(0, 0)) << a << " " << b;
        EXPECT_NEAR(C(a, b), c, 1e-10 * C(0, 0)) << a << " " << b;
      }
    }
    if (order == 1) {
      const double c = 1 / (2 * mu * delta);
      const double cc = sigma * delta / 2;
      EXPECT_NEAR(R(0, 0), c, 1e-14 * c);
      EXPECT_NEAR(R(1, 0), c, 1e-14 * c);
      EXPECT_NEAR(R(1, 1), 2 * c, 1e-14 * c);
      EXPECT_NEAR(C(0, 0), cc, 1e-14 * cc);
      EXPECT_NEAR(C(1, 0), -cc, 1e-14 * cc);
      EXPECT_NEAR(C(1, 1), 2 * cc, 1e-14 * cc);
    }
  }
  // A larger SIGMA or w: a smaller skin depth, the reluctivity growing as 1 / delta.
  const VX_PolinomialImpedanceProperty low(1e6, mu0, 2 * pi * 50, 2);
  for (const VX_PolinomialImpedanceProperty& high :
       {VX_PolinomialImpedanceProperty(4e6, mu0, 2 * pi * 50, 2),
        VX_PolinomialImpedanceProperty(1e6, mu0, 2 * pi * 200, 2)}) {
    EXPECT_NEAR(high.skinDepth, 0.5 * low.skinDepth, 1e-15);
    VX_DenseSymmetricMatrix<double> Rl(3), Rh(3);
    layer_reluctivity_matrix(low, Rl);
    layer_reluctivity_matrix(high, Rh);
    EXPECT_NEAR(Rh(0, 0) * high.skinDepth, Rl(0, 0) * low.skinDepth,
                1e-12 * Rl(0, 0) * low.skinDepth);
  }
}

// Every edge of a layered face carries ORDER + 1 unknowns, its first the edge's own; the
// layer terms go between them scaled by s_i s_j m_ij.
TEST_F(SurfaceImpedanceTest, LayeredFacesCarryDepthUnknownsWithTheirLayerTerms) {
  const int order = 3;
  auto* layered = new VX_PolinomialImpedanceProperty(2e7, 1.0 * mu0, 2 * pi * 50, order);
  const int property = AddFace(layered, 11);
  vxtest::BoxMesh box;
  box.ny = 2;
  box.property = 0;
  auto mesh = Collected(box, {{0, property}});
  ASSERT_NE(mesh->impedanceBoundary, nullptr);
  VX_A_Potentials potentials(mesh.get());
  potentials.Create();
  const VX_ImpedanceBoundary& boundary = *mesh->impedanceBoundary;
  std::vector<bool> onFace(static_cast<size_t>(mesh->edges->Count()), false);
  for (int f = 0; f < boundary.faces.Count(); ++f) {
    const VX_FaceRef face(boundary.faces[f], mesh.get());
    for (int i = 0; i < 4; ++i)
      onFace[mesh->facets->secondList[face.Element().edgeStart + i]] = true;
  }
  int faceEdges = 0;
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    int count = 0;
    potentials.EdgePotential(e).Variables(count);
    EXPECT_EQ(count, onFace[static_cast<size_t>(e)] ? order + 1 : 1) << e;
    faceEdges += onFace[static_cast<size_t>(e)];
  }
  EXPECT_EQ(faceEdges, 7);
  EXPECT_EQ(potentials.numVariables, mesh->edges->Count() + faceEdges * order);

  RecordingMatrix<double> R;
  RecordingMatrix<double> C;
  assemble_impedance_reluctivity(boundary, potentials, R);
  assemble_impedance_conductivity(boundary, potentials, C);
  VX_DenseSymmetricMatrix<double> layerR(order + 1);
  VX_DenseSymmetricMatrix<double> layerC(order + 1);
  layer_reluctivity_matrix(*layered, layerR);
  layer_conductivity_matrix(*layered, layerC);
  // The diagonal block of an edge inside the face (shared by both faces) sums both
  // faces' m_ii: its unknowns n, n carry (m_ii + m'_ii) R[n][n].
  VX_SurfaceImpedanceElementMatrix<double> m;
  std::map<int, double> diagonal;
  for (int f = 0; f < boundary.faces.Count(); ++f) {
    const VX_FaceRef face(boundary.faces[f], mesh.get());
    m.Integrate(face);
    for (int i = 0; i < 4; ++i)
      diagonal[mesh->facets->secondList[face.Element().edgeStart + i]] += m(i, i);
  }
  for (const auto& [edge, mass] : diagonal) {
    int count = 0;
    const VARIABLE* v = potentials.EdgePotential(edge).Variables(count);
    ASSERT_EQ(count, order + 1);
    for (int n = 0; n <= order; ++n) {
      EXPECT_NEAR((R.entries[{v[n].position, v[n].position}]), mass * layerR(n, n),
                  1e-12 * mass * layerR(n, n));
      EXPECT_NEAR((C.entries[{v[n].position, v[n].position}]), mass * layerC(n, n),
                  1e-12 * mass * layerC(n, n));
    }
    const std::pair<int, int> beside = {std::max(v[1].position, v[0].position),
                                        std::min(v[1].position, v[0].position)};
    EXPECT_NEAR(R.entries[beside], mass * layerR(1, 0), 1e-12 * mass * layerR(0, 0));
    EXPECT_NEAR(C.entries[beside], mass * layerC(1, 0), 1e-12 * mass * layerC(0, 0));
  }
}

// Complex values of a uniform field: edge values are the line integrals of A0, node
// values phi = E0 . r.
class UniformValues : public VX_ComplexItemValues {
 public:
  UniformValues(const VX_Mesh& mesh, const VX_3dVector (&a)[2], VX_3dVector e0)
      : mesh(mesh), e0(e0) {
    A[0] = a[0], A[1] = a[1];
  }
  Complex EdgeValue(int edge) const override {
    const VX_EdgeElement& e = (*mesh.edges)[edge];
    const VX_Node& p = (*mesh.nodes)[e.startNode];
    const VX_Node& q = (*mesh.nodes)[e.endNode];
    const VX_3dVector d = {q.x - p.x, q.y - p.y, q.z - p.z};
    return {vector_dot(&A[0], &d), vector_dot(&A[1], &d)};
  }
  Complex NodeValue(int node) const override {
    const VX_Node& p = (*mesh.nodes)[node];
    return {e0.x * p.x + e0.y * p.y + e0.z * p.z, -0.5 * (e0.x * p.x + e0.y * p.y + e0.z * p.z)};
  }
  const VX_Mesh& mesh;
  VX_3dVector A[2];
  VX_3dVector e0;
};

// The face field of a uniform tangential A (Re, Im) is -kappa (Re A - Im A) tangential;
// with node unknowns, phi = (1 - j/2) E0 . r adds -kappa (1 + 1/2) times the surface
// gradient of E0 . r. A layered face has no face field.
TEST_F(SurfaceImpedanceTest, FaceFieldOfUniformFieldsWithAndWithoutNodeTerms) {
  const double w = 2 * pi * 50;
  const int linear = AddLinear(1e6, 2.0, w, 5);
  const double kappa = std::sqrt(1e6 * w / (2 * 2.0 * mu0));
  vxtest::BoxMesh box;
  box.dx = 0.5, box.dy = 0.2, box.dz = 0.3;
  box.property = 0;
  auto mesh = Collected(box, {{0, linear}});
  ASSERT_NE(mesh->impedanceBoundary, nullptr);
  const VX_FaceRef face(mesh->impedanceBoundary->faces[0], mesh.get());
  const VX_3dVector A[2] = {{0.3, 1.0, -2.0}, {0.9, 0.5, 0.25}};
  const VX_3dVector e0 = {4.0, -1.0, 3.0};
  FaceFieldValues work;
  for (int option : {1, 0}) {
    SCOPED_TRACE(option);
    VX_PotentialSettings potential;
    potential.edge_only_option = option;
    for (bool edgesOnly : {true, false}) {
      const VX_3dVector a[2] = {edgesOnly ? A[0] : VX_3dVector{0, 0, 0},
                                edgesOnly ? A[1] : VX_3dVector{0, 0, 0}};
      UniformValues values(*mesh, a, edgesOnly ? VX_3dVector{0, 0, 0} : e0);
      for (double xi : {-0.5, 0.2}) {
        const VX_3dVector got = impedance_face_field(face, xi, 0.7, values, work, potential);
        // The face is the plane x = 0: tangential components y and z.
        VX_3dVector expected = {0, 0, 0};
        if (edgesOnly) {
          expected = {0, -kappa * (A[0].y - A[1].y), -kappa * (A[0].z - A[1].z)};
        } else if (option == 0) {
          expected = {0, -kappa * 1.5 * e0.y, -kappa * 1.5 * e0.z};
        }
        EXPECT_NEAR(got.x, expected.x, 1e-9 * kappa);
        EXPECT_NEAR(got.y, expected.y, 1e-9 * kappa);
        EXPECT_NEAR(got.z, expected.z, 1e-9 * kappa);
      }
    }
  }
}

// Uniform fields on a linear face (plane x = 0) and a layered face (plane x = 0.5) of
// a box cell, whose edge functions reproduce them exactly. The linear face at the phase
// whose tangential A is Ar + j Ai heats by the half-space's (w kappa / 4) area
// (|Ar_t - Ai_t|^2 + 2 |Ai_t|^2), and by nothing without phase values (outside AC
// runs). The layered face whose layer unknown n has the rates of the uniform R_n heats
// by area sum C_nk R_n,t . R_k,t and carries the skin current -SIGMA (delta / 2)
// (2 R_0 + sum over n >= 1 of 4 (-1)^n R_n)_t, in AC and transient runs alike.
TEST_F(SurfaceImpedanceTest, UniformFieldsHeatTheFacesAndTheLayersCarryTheSkinCurrent) {
  const double w = 2 * pi * 50;
  const int order = 2;
  const int linear = AddLinear(1e6, 2.0, w, 5);
  auto* layeredProperty = new VX_PolinomialImpedanceProperty(2e7, 1.0 * mu0, w, order);
  const int layered = AddFace(layeredProperty, 11);
  vxtest::BoxMesh box;
  box.dx = 0.5, box.dy = 0.2, box.dz = 0.3;
  box.property = 0;
  auto mesh = Collected(box, {{0, linear}, {1, layered}});
  ASSERT_NE(mesh->impedanceBoundary, nullptr);
  const VX_ImpedanceBoundary& boundary = *mesh->impedanceBoundary;
  ASSERT_EQ(boundary.faces.Count(), 2);
  VX_A_Potentials potentials(mesh.get());
  potentials.Create();
  const VX_3dVector R[order + 1] = {{1.0, 2.0, -1.0}, {0.5, -0.3, 0.8}, {-0.2, 0.4, 0.1}};
  VX_DenseVector<double> rates(potentials.numVariables);
  rates.Zero();
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    int count = 0;
    const VARIABLE* v = potentials.EdgePotential(e).Variables(count);
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    const VX_Node& p = (*mesh->nodes)[edge.startNode];
    const VX_Node& q = (*mesh->nodes)[edge.endNode];
    const VX_3dVector d = {q.x - p.x, q.y - p.y, q.z - p.z};
    for (int n = 0; n < count && n <= order; ++n) rates.At(v[n].position) = vector_dot(&R[n], &d);
  }
  const VX_3dVector A[2] = {{0.3, 1.0, -2.0}, {0.9, 0.5, 0.25}};
  const UniformValues phase(*mesh, A, {0.0, 0.0, 0.0});
  const double area = box.dy * box.dz;
  const double kappa = std::sqrt(1e6 * w / (2 * 2.0 * mu0));
  const double dy = (A[0].y - A[1].y), dz = (A[0].z - A[1].z);
  const double linearHeat =
      0.25 * w * kappa * area * (dy * dy + dz * dz + 2.0 * (A[1].y * A[1].y + A[1].z * A[1].z));
  VX_DenseSymmetricMatrix<double> C(order + 1);
  layer_conductivity_matrix(*layeredProperty, C);
  double layeredHeat = 0.0;
  for (int n = 0; n <= order; ++n) {
    for (int k = 0; k <= order; ++k)
      layeredHeat += area * C(n, k) * (R[n].y * R[k].y + R[n].z * R[k].z);
  }
  for (const bool ac : {true, false}) {
    SCOPED_TRACE(ac);
    std::vector<double> heat;
    impedance_boundary_heat(boundary, potentials, rates, ac ? &phase : nullptr, heat,
                            VX_PotentialSettings{});
    ASSERT_EQ(heat.size(), 2u);
    for (int f = 0; f < 2; ++f) {
      const VX_FaceRef face(boundary.faces[f], mesh.get());
      const bool isLinear = face.Element().property == linear;
      const double expected = isLinear ? (ac ? linearHeat : 0.0) : layeredHeat;
      EXPECT_NEAR(heat[static_cast<size_t>(f)], expected,
                  1e-9 * std::fabs(layeredHeat + linearHeat));
    }
  }
  EXPECT_GT(linearHeat, 0.0);
  EXPECT_GT(layeredHeat, 0.0);
  FaceFieldValues work;
  const double c = -layeredProperty->sigma * 0.5 * layeredProperty->skinDepth;
  const VX_3dVector sum = 2.0 * R[0] + (-4.0) * R[1] + 4.0 * R[2];
  for (int f = 0; f < 2; ++f) {
    const VX_FaceRef face(boundary.faces[f], mesh.get());
    if (face.Element().property != layered) continue;
    for (const double xi : {-0.5, 0.2}) {
      const VX_3dVector K = layered_face_current(face, xi, 0.7, potentials, rates, work);
      const double scale = std::fabs(c) * 5.0;
      EXPECT_NEAR(K.x, 0.0, 1e-9 * scale);
      EXPECT_NEAR(K.y, c * sum.y, 1e-9 * scale);
      EXPECT_NEAR(K.z, c * sum.z, 1e-9 * scale);
    }
  }
}

}  // namespace
