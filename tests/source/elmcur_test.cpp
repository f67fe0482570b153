#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Error.h"
#include "element/VX_ElementRef.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/HEXA_N20E12.h"
#include "element/type/HEXA_N20E24.h"
#include "element/type/PRISM_N15E9.h"
#include "element/type/PYRAMID_N13E8.h"
#include "matrix/block/VX_BlockVector.h"
#include "source/SourceFixtures.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_ELMCUR.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"

namespace {

using vxtest::EdgeUnknowns;

using vxtest::at;
using vxtest::cross;
using vxtest::dot;
using vxtest::Tetrahedron;
using vxtest::UniformCurrentRegion;
using vxtest::V3;

// Gauss-Legendre points and weights on [0, 1], by Newton's method on P_n.
void gauss_legendre(int n, std::vector<double>& x, std::vector<double>& w) {
  const double pi = 3.141592653589793;
  x.assign(static_cast<size_t>(n), 0.0);
  w.assign(static_cast<size_t>(n), 0.0);
  for (int i = 0; i < n; ++i) {
    double t = std::cos(pi * (i + 0.75) / (n + 0.5));
    double dp = 1.0;
    for (int it = 0; it < 100; ++it) {
      double p0 = 1.0, p1 = t;
      for (int k = 2; k <= n; ++k) {
        const double p2 = ((2 * k - 1) * t * p1 - (k - 1) * p0) / k;
        p0 = p1;
        p1 = p2;
      }
      dp = n * (t * p1 - p0) / (t * t - 1.0);
      const double step = p1 / dp;
      t -= step;
      if (std::fabs(step) < 1e-16) break;
    }
    x[static_cast<size_t>(i)] = 0.5 * (1.0 - t);
    w[static_cast<size_t>(i)] = 1.0 / ((1.0 - t * t) * dp * dp);
  }
}

// A straight-sided element: x = A xi + b, A with positive determinant. The gradient
// matrix of the element types (row k the gradient of reference coordinate k) is A^-1.
struct AffineElement {
  double A[3][3];
  double G[3][3];
  V3 Map(const double* xi) const {
    return {A[0][0] * xi[0] + A[0][1] * xi[1] + A[0][2] * xi[2],
            A[1][0] * xi[0] + A[1][1] * xi[1] + A[1][2] * xi[2],
            A[2][0] * xi[0] + A[2][1] * xi[1] + A[2][2] * xi[2]};
  }
  explicit AffineElement(std::mt19937& random) {
    std::uniform_real_distribution<double> u(-0.3, 0.3);
    double det = 0.0;
    do {
      for (int i = 0; i < 3; ++i) {
        for (int k = 0; k < 3; ++k) A[i][k] = (i == k ? 1.0 : 0.0) + u(random);
      }
      det = A[0][0] * (A[1][1] * A[2][2] - A[1][2] * A[2][1]) -
            A[0][1] * (A[1][0] * A[2][2] - A[1][2] * A[2][0]) +
            A[0][2] * (A[1][0] * A[2][1] - A[1][1] * A[2][0]);
    } while (det < 0.3);
    for (int i = 0; i < 3; ++i) {
      for (int k = 0; k < 3; ++k) {
        const int i1 = (i + 1) % 3, i2 = (i + 2) % 3, k1 = (k + 1) % 3, k2 = (k + 2) % 3;
        G[k][i] = (A[i1][k1] * A[i2][k2] - A[i1][k2] * A[i2][k1]) / det;
      }
    }
  }
};

// The flux of J = sum v_e curl N_e out of face f of the type on the element, by a
// Gauss product rule on the face (collapsed onto triangles).
double face_flux(const VX_SolidElementType& type, const AffineElement& element, int f,
                 const double* v) {
  std::vector<double> x, w;
  gauss_legendre(10, x, w);
  const bool triangle = type.face_types[f]->NumSides() == 3;
  double p0[3], ps[3], pt[3];
  type.face_map(f, 0.0, 0.0, p0);
  type.face_map(f, 1.0, 0.0, ps);
  type.face_map(f, 0.0, 1.0, pt);
  const double ds[3] = {ps[0] - p0[0], ps[1] - p0[1], ps[2] - p0[2]};
  const double dt[3] = {pt[0] - p0[0], pt[1] - p0[1], pt[2] - p0[2]};
  V3 area = cross(element.Map(ds), element.Map(dt));
  // Outward: away from the element's centre.
  double mid[3];
  type.face_map(f, triangle ? 1.0 / 3 : 0.0, triangle ? 1.0 / 3 : 0.0, mid);
  const double out[3] = {mid[0] - type.centre[0], mid[1] - type.centre[1], mid[2] - type.centre[2]};
  if (dot(area, element.Map(out)) < 0.0) area = -1.0 * area;
  std::vector<double> curls(3 * static_cast<size_t>(type.num_edges));
  double flux = 0.0;
  for (size_t i = 0; i < x.size(); ++i) {
    for (size_t j = 0; j < x.size(); ++j) {
      double s, t, weight;
      if (triangle) {
        s = x[i];
        t = (1.0 - x[i]) * x[j];
        weight = w[i] * w[j] * (1.0 - x[i]);
      } else {
        s = 2.0 * x[i] - 1.0;
        t = 2.0 * x[j] - 1.0;
        weight = 4.0 * w[i] * w[j];
      }
      double p[3];
      type.face_map(f, s, t, p);
      type.EdgeCurls(p[0], p[1], p[2], element.G, curls.data());
      V3 J = {0.0, 0.0, 0.0};
      for (int e = 0; e < type.num_edges; ++e) {
        J = J + v[e] * V3{curls[3 * e], curls[3 * e + 1], curls[3 * e + 2]};
      }
      flux += weight * dot(J, area);
    }
  }
  return flux;
}

// For every type with a pattern and every pair of its faces, a unit element current
// leaves through the out face, enters through the in face and crosses no other face;
// a pair of equal faces carries nothing. The types without a pattern have none.
TEST(ElementCurrentPattern, UnitFluxFromTheInFaceToTheOutFace) {
  const VX_SolidElementType* types[] = {HEXA_N8E12::Instance(),   HEXA_N20E12::Instance(),
                                        PRISM_N6E9::Instance(),   PRISM_N15E9::Instance(),
                                        TETRA_N4E6::Instance(),   TETRA_N10E6::Instance(),
                                        PYRAMID_N5E8::Instance(), PYRAMID_N13E8::Instance()};
  std::mt19937 random(7);
  for (const VX_SolidElementType* type : types) {
    ASSERT_NE(type->current_pattern, nullptr) << type->Name();
    const AffineElement element(random);
    std::vector<double> v(static_cast<size_t>(type->num_edges));
    for (int in = 1; in <= type->num_faces; ++in) {
      for (int out = 1; out <= type->num_faces; ++out) {
        type->current_pattern(in, out, v.data());
        for (int f = 0; f < type->num_faces; ++f) {
          const double expected = in == out ? 0.0 : f + 1 == out ? 1.0 : f + 1 == in ? -1.0 : 0.0;
          EXPECT_NEAR(face_flux(*type, element, f, v.data()), expected, 1e-9)
              << type->Name() << " in " << in << " out " << out << " face " << f + 1;
        }
      }
    }
  }
  EXPECT_EQ(HEXA_N20E24::Instance()->current_pattern, nullptr);
}

// Mesh potentials with one unknown per node (node n holds unknown n) beside the edge
// unknowns of EdgeUnknowns.
class NodeUnknowns : public EdgeUnknowns {
 public:
  explicit NodeUnknowns(VX_Mesh* m)
      : EdgeUnknowns(m), nodeTable(static_cast<size_t>(m->nodes->Count()), -1) {
    for (int n = 0; n < m->nodes->Count(); ++n) {
      NewPotential(&nodeTable[static_cast<size_t>(n)], 2, n + 1, 1.0);
    }
  }
  VX_PotentialRef NodePotential(int node) override {
    return Ref(nodeTable[static_cast<size_t>(node)]);
  }
  std::vector<int> nodeTable;
};

// phi = g . x at the nodes.
class LinearPotential : public VX_CurrentRegularization {
 public:
  explicit LinearPotential(V3 g) : g(g) {}
  void ElementValues(const VX_SolidRef& element, double* phi) const override {
    for (int n = 0; n < element.Type()->num_nodes; ++n) {
      const VX_Node* node = element.Node(n);
      phi[n] = dot(g, V3{node->x, node->y, node->z});
    }
  }
  V3 g;
};

class ElmcurTest : public vxtest::SourceMeshTest {
 protected:
  void SetUp() override {
    SourceMeshTest::SetUp();
    for (int id = 1; id <= 3; ++id) AddMaterial(id, 1e-6);
  }
  VX_FieldSources& Read(const std::string& cards, SourceAnalysis settings = {}) {
    sources = std::make_unique<VX_FieldSources>();
    sources->Read(Open("SOURCE\n" + cards + "END\n"), settings);
    return *sources;
  }
  VX_ELMCUR& Elmcur(int i = 0) { return static_cast<VX_ELMCUR&>(*sources->Source(i)); }
  const VX_ELMCUR_Region& Region(int r, int i = 0) {
    return static_cast<const VX_ELMCUR_Region&>(*Elmcur(i).regions[static_cast<size_t>(r)]);
  }
  // The box of nx x ny x nz cells of material index 0, the potentials over its edges.
  void Box(int nx, int ny, int nz, double dx, double dy, double dz,
           vxtest::BoxCells cells = vxtest::BoxCells::Hexahedra) {
    vxtest::BoxMesh box;
    box.nx = nx;
    box.ny = ny;
    box.nz = nz;
    box.dx = dx;
    box.dy = dy;
    box.dz = dz;
    box.cells = cells;
    box.property = 0;
    box.Fill(mesh);
    vxtest::finish_mesh(mesh);
    potentials = std::make_unique<EdgeUnknowns>(mesh);
  }
  // The resistance of the container's sources after their load vectors are made.
  double Make() {
    sources->MakeLoadVectors(set.get(), potentials.get(), SourceAnalysis{});
    return (*sources->resistance)(0, 0);
  }
  std::vector<double> Load(const VX_FieldSource& source) const {
    std::vector<double> load;
    for (int e = 0; e < mesh->edges->Count(); ++e) load.push_back(source.loadVector->Own()->Get(e));
    return load;
  }
  // The current through the plane zeta = 0 of every element of the mesh (a box of
  // axis-aligned hexahedra): the integral of Jz over each element's mid-section.
  double MidSectionCurrent(VX_ELMCUR& source, int element) {
    const VX_SolidRef ref(element, mesh);
    const VX_Node* n0 = ref.Node(0);
    const VX_Node* n2 = ref.Node(2);
    const double area = std::fabs((n2->x - n0->x) * (n2->y - n0->y));
    std::vector<double> x, w;
    gauss_legendre(3, x, w);
    double current = 0.0;
    for (size_t i = 0; i < x.size(); ++i) {
      for (size_t j = 0; j < x.size(); ++j) {
        double J[3], loss;
        EXPECT_TRUE(source.CurrentDensity(ref, 2 * x[i] - 1, 2 * x[j] - 1, 0.0, J, &loss));
        current += w[i] * w[j] * area * J[2];
      }
    }
    return current;
  }

  // Moves every node by up to `amount` times h in each direction, at random.
  void Distort(double amount, double h) {
    std::mt19937 random(11);
    std::uniform_real_distribution<double> u(-amount * h, amount * h);
    for (int n = 0; n < mesh->nodes->Count(); ++n) {
      VX_Node& node = (*mesh->nodes)[n];
      node.x += u(random);
      node.y += u(random);
      node.z += u(random);
    }
  }
  // The node load of the first source over the node unknowns of the mesh.
  std::vector<double> NodeLoad() {
    NodeUnknowns nodes(mesh);
    VX_DomainVectorProfile profile(1);
    auto own = new VX_BlockVectorProfile();
    own->AppendBlock(mesh->nodes->Count());
    profile.SetOwnProfile(own);
    VX_DomainVectors<double> load(&profile);
    Elmcur().RegionLoad(&nodes, load);
    std::vector<double> values;
    for (int n = 0; n < mesh->nodes->Count(); ++n) values.push_back(load.Own()->Get(n));
    return values;
  }

  std::unique_ptr<EdgeUnknowns> potentials;
  std::unique_ptr<VX_FieldSources> sources;
};

TEST_F(ElmcurTest, TheCardAndItsRegions) {
  VX_FieldSources& s = Read("ELMCUR 4 2 1 1\n2 1 2 3.5 0\n3 5 4 -1.0 2e7\n");
  ASSERT_EQ(s.Count(), 1);
  VX_ELMCUR& source = Elmcur();
  EXPECT_EQ(source.typeCode, elmcur_source);
  EXPECT_EQ(source.ID, 4);
  EXPECT_EQ(source.IN_ROTOR, 1);
  EXPECT_EQ(source.conductor, 1);
  ASSERT_NE(source.circuit, nullptr);
  EXPECT_EQ(source.circuit->potentialIndex, -1);
  ASSERT_EQ(source.regions.size(), 2u);
  EXPECT_EQ(Region(0).material->id, 2);
  EXPECT_EQ(Region(0).materialIndex, 1);
  EXPECT_EQ(Region(1).IN_SURFACE, 5);
  EXPECT_EQ(Region(1).OUT_SURFACE, 4);
  EXPECT_EQ(Region(1).CURRENT_OP, 1);
  EXPECT_DOUBLE_EQ(Region(1).current, -1.0);
  EXPECT_DOUBLE_EQ(Region(1).conductivity, 2e7);
  EXPECT_EQ(source.FindRegion((*properties->solids)[2]), source.regions[1].get());
  EXPECT_EQ(source.FindRegion((*properties->solids)[0]), nullptr);
  EXPECT_EQ(Check(),
            "*SOURCE *\nSOURCE\n*ELMCUR  *SERIES_NO *NO_REGIONS *CURRENT_OP * IN_ROTOR *\n"
            "ELMCUR 4 2 1 1\n"
            "* MAT_ID  * IN_SURFACE  * OUT_SURFACE  *  VARIABLE::CURRENT *    SIGMA  *\n"
            "2 1 2 3.5 0\n3 5 4 -1.0 2e7\n*END of SOURCE *\nEND\n");

  // SIGMA 0 in every region leaves the conductor flag 0; the materials are marked as
  // carrying current, and as bearing no nodal force (they neither conduct nor are
  // magnetic).
  Read("ELMCUR 1 2 0 0\n1 1 2 1 0\n2 1 2 1 0.0\n");
  EXPECT_EQ(Elmcur().conductor, 0);
  sources->MarkMaterials(*properties->solids);
  EXPECT_TRUE((*properties->solids)[0]->solidFlags & current_flag);
  EXPECT_TRUE((*properties->solids)[1]->solidFlags & current_flag);
  EXPECT_FALSE((*properties->solids)[1]->solidFlags & active_flag);
  EXPECT_FALSE((*properties->solids)[2]->solidFlags & current_flag);
}

TEST_F(ElmcurTest, CardErrors) {
  // Each stop names the field at fault with its value.
  const struct {
    const char* card;
    const char* reason;
  } cases[] = {
      {"ELMCUR 0 1 0 0\n1 1 2 1 0\n", "SERIES_NO 0: allowed 1 or more"},
      {"ELMCUR 1 0 0 0\n", "NO_REGIONS 0: allowed 1 or more"},
      {"ELMCUR 1 1 2 0\n1 1 2 1 0\n", "CURRENT_OP 2: allowed 0 or 1"},
      {"ELMCUR 1 1 0 2\n1 1 2 1 0\n", "IN_ROTOR 2: allowed 0 or 1"},
      {"ELMCUR 1 1 0 0\n1 7 2 1 0\n", "IN_SURFACE 7: allowed a face number 1 to 6"},
      {"ELMCUR 1 1 0 0\n1 1 0 1 0\n", "OUT_SURFACE 0: allowed a face number 1 to 6"},
      {"ELMCUR 1 1 0 0\n0 1 2 1 0\n", "MAT_ID 0: allowed 1 or more"},
      {"ELMCUR 1 1 0 0\n1 1 2 1 -1\n", "SIGMA -1: allowed 0 or more"},
      {"ELMCUR x 1 0 0\n", "is not a valid integer"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.card);
    EXPECT_STOP(Read(c.card), 1, "");
    EXPECT_NE(Check().find("Error in card No."), std::string::npos);
    EXPECT_NE(Check().find(c.reason), std::string::npos) << Check();
  }
  // The file ends before the last region line.
  sources = std::make_unique<VX_FieldSources>();
  EXPECT_STOP(sources->Read(Open("SOURCE\nELMCUR 1 2 0 0\n1 1 2 1 0\n"), SourceAnalysis{}), 1,
              "");
  EXPECT_NE(Check().find("input is insufficient.\n"), std::string::npos);
  // An unknown material.
  EXPECT_STOP(Read("ELMCUR 1 1 0 0\n9 1 2 1 0\n"), 1, "mat_property 9 is not found");
}

TEST_F(ElmcurTest, RefinementScalesPerElementCurrentsOnly) {
  SourceAnalysis refined;
  refined.refine = 2;
  Read("ELMCUR 1 1 0 0\n1 1 2 2.0 0\nELMCUR 2 1 1 0\n1 1 2 2.0 0\n", refined);
  EXPECT_DOUBLE_EQ(Region(0, 0).current, 2.0 * 0.0625);
  EXPECT_DOUBLE_EQ(Region(0, 1).current, 2.0);
}

// A bar of 2 x 3 hexahedra per section and four sections carries 6 c through every
// section. With one element per section its resistance is l / (sigma A); with
// CURRENT_OP 1 each element carries the density times its entry face.
TEST_F(ElmcurTest, ABarCarriesItsCurrentThroughEverySection) {
  Box(2, 3, 4, 0.1, 0.2, 0.5);
  Read("ELMCUR 1 1 0 0\n1 1 2 1.5 4.0\n");
  Make();
  double total[4] = {0, 0, 0, 0};
  for (int e = 0; e < mesh->solids->Count(); ++e) total[e / 6] += MidSectionCurrent(Elmcur(), e);
  for (double current : total) EXPECT_NEAR(current, 6 * 1.5, 1e-12);

  // Swapping the faces reverses the current.
  SetUp();
  Box(1, 1, 3, 0.1, 0.2, 0.5);
  Read("ELMCUR 1 1 0 0\n1 2 1 1.0 4.0\n");
  const double r = Make();
  EXPECT_NEAR(r, 1.5 / (4.0 * 0.02), 1e-10);
  EXPECT_NEAR(MidSectionCurrent(Elmcur(), 1), -1.0, 1e-12);

  // A density: elements of two widths carry different currents.
  SetUp();
  Box(2, 1, 1, 0.1, 0.2, 0.5);
  for (int k = 0; k < 2; ++k) {
    for (int j = 0; j < 2; ++j) (*mesh->nodes)[2 + 3 * j + 6 * k].x = 0.4;
  }
  Read("ELMCUR 1 1 1 0\n1 1 2 100.0 0\n");
  Make();
  EXPECT_NEAR(MidSectionCurrent(Elmcur(), 0), 100.0 * 0.02, 1e-12);
  EXPECT_NEAR(MidSectionCurrent(Elmcur(), 1), 100.0 * 0.06, 1e-12);
}

// Equal faces carry nothing; a source whose only material has no element stops, as it
// would give no field; CurrentDensity outside every region writes nothing.
TEST_F(ElmcurTest, RegionsWithoutCurrent) {
  Box(1, 1, 2, 0.1, 0.2, 0.5);
  Read("ELMCUR 1 1 0 0\n1 3 3 1.0 4.0\n");
  EXPECT_EQ(Make(), 0.0);
  for (double value : Load(Elmcur())) EXPECT_EQ(value, 0.0);

  Read("ELMCUR 1 1 0 0\n2 1 2 1.0 4.0\n");
  EXPECT_STOP(
      Make(), 1,
      "^\\*\\*\\*\\* Field source SERIES_NO 1 has no element in the mesh \\(MAT_ID 2\\): the "
      "source would give no field\\. Job stops\\.");
  (*mesh->solids)[1].property = 1;
  Read("ELMCUR 1 1 0 0\n2 1 2 1.0 4.0\n");
  Make();
  double J[3] = {7, 7, 7}, loss = 7;
  EXPECT_FALSE(Elmcur().CurrentDensity(VX_SolidRef(0, mesh), 0.1, 0.2, 0.3, J, &loss));
  EXPECT_EQ(J[0], 7.0);
  EXPECT_EQ(loss, 7.0);
}

// The node load of one element sums to zero; on a tetrahedron, where J is constant, it
// is V grad(lambda_i) . J with the gradients by cofactors.
TEST_F(ElmcurTest, TheNodeLoadOfAnElement) {
  Box(1, 1, 1, 0.1, 0.2, 0.5);
  Distort(0.2, 0.1);
  Read("ELMCUR 1 1 0 0\n1 3 6 2.0 1.0\n");
  Make();
  std::vector<double> load = NodeLoad();
  double sum = 0.0, largest = 0.0;
  for (double value : load) {
    sum += value;
    largest = std::max(largest, std::fabs(value));
  }
  EXPECT_GT(largest, 0.1);
  EXPECT_NEAR(sum, 0.0, 1e-13 * largest);

  SetUp();
  const int order[4] = {2, 0, 3, 1};
  vxtest::add_tetrahedron(mesh, {0.5, -0.25, 1.0}, 0.8, order, 0);
  vxtest::finish_mesh(mesh);
  potentials = std::make_unique<EdgeUnknowns>(mesh);
  Read("ELMCUR 1 1 0 0\n1 2 4 3.0 1.0\n");
  Make();
  double J[3], loss;
  ASSERT_TRUE(Elmcur().CurrentDensity(VX_SolidRef(0, mesh), 0.2, 0.3, 0.1, J, &loss));
  V3 p[4];
  for (int m = 0; m < 4; ++m) p[m] = at(*mesh, m);
  const Tetrahedron tet(p);
  load = NodeLoad();
  for (int m = 0; m < 4; ++m) {
    EXPECT_NEAR(load[static_cast<size_t>(m)], tet.volume * dot(tet.grad[m], V3{J[0], J[1], J[2]}),
                1e-12)
        << m;
  }
}

// On first-order tetrahedra, where J is constant in each element and differs between
// elements, the edge load of edge (a, b) is the sum over its elements of
// J . V (grad lambda_b - grad lambda_a) / 4, the integral of J . (lambda_a grad lambda_b -
// lambda_b grad lambda_a): a J or a Jacobian kept from one element into the next shows.
TEST_F(ElmcurTest, TheEdgeLoadOnTetrahedraIsTheClosedForm) {
  Box(2, 1, 2, 0.1, 0.2, 0.5, vxtest::BoxCells::Tetrahedra);
  Distort(0.2, 0.1);
  Read("ELMCUR 1 1 1 0\n1 1 2 7.0 2.0\n");
  Make();
  const std::vector<double> load = Load(Elmcur());
  std::vector<double> expected(load.size(), 0.0);
  double largest = 0.0;
  for (int el = 0; el < mesh->solids->Count(); ++el) {
    const VX_SolidRef ref(el, mesh);
    int nodes[4];
    V3 p[4];
    for (int m = 0; m < 4; ++m) {
      nodes[m] = ref.NodeIndex(m);
      p[m] = at(*mesh, nodes[m]);
    }
    const Tetrahedron tet(p);
    double J[3], loss;
    ASSERT_TRUE(Elmcur().CurrentDensity(ref, 0.2, 0.3, 0.1, J, &loss));
    const V3 j = {J[0], J[1], J[2]};
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const int* a = std::find(nodes, nodes + 4, edge.StartNode());
      const int* b = std::find(nodes, nodes + 4, edge.EndNode());
      if (a == nodes + 4 || b == nodes + 4) continue;
      expected[static_cast<size_t>(e)] +=
          tet.volume / 4.0 * (dot(j, tet.grad[b - nodes]) - dot(j, tet.grad[a - nodes]));
    }
  }
  for (double value : expected) largest = std::max(largest, std::fabs(value));
  EXPECT_GT(largest, 1e-3);
  for (size_t e = 0; e < load.size(); ++e) {
    EXPECT_NEAR(load[e], expected[e], 1e-12 * largest) << e;
  }
}

// A linear phi attached as the regularisation shifts the edge load of every element by
// the load of the uniform current -grad phi.
TEST_F(ElmcurTest, AnAttachedPotentialIsTakenOffTheCurrent) {
  Box(2, 1, 2, 0.1, 0.2, 0.5, vxtest::BoxCells::Tetrahedra);
  Distort(0.1, 0.1);
  const V3 g = {3.0, -1.0, 2.0};
  Read("ELMCUR 1 1 0 0\n1 1 2 2.0 1.0\n");
  Make();
  const std::vector<double> plain = Load(Elmcur());
  const double r = (*sources->resistance)(0, 0);
  Read("ELMCUR 1 1 0 0\n1 1 2 2.0 1.0\n");
  Elmcur().AttachRegularization(std::make_unique<LinearPotential>(g));
  EXPECT_EQ(Elmcur().regions[0]->regularization, Elmcur().regularization.get());
  Make();
  const std::vector<double> corrected = Load(Elmcur());
  EXPECT_NE((*sources->resistance)(0, 0), r);
  VX_RegionalSource uniform(elmcur_source);
  uniform.regions.push_back(std::make_unique<UniformCurrentRegion>(-1.0 * g, 0.0));
  uniform.SetMeshSet(set.get());
  double none = 0.0;
  uniform.AssembleLoadVector(potentials.get(), none);
  const std::vector<double> shift = Load(uniform);
  for (size_t e = 0; e < plain.size(); ++e) {
    EXPECT_NEAR(corrected[e] - plain[e], shift[e], 1e-12) << e;
  }
}

// The output J of an element is the J its load integrates, at any point, on distorted
// hexahedra and on tetrahedra.
TEST_F(ElmcurTest, TheOutputCurrentIsTheAssembledCurrent) {
  for (const vxtest::BoxCells cells : {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Tetrahedra}) {
    SetUp();
    Box(2, 2, 1, 0.1, 0.2, 0.5, cells);
    Distort(0.2, 0.1);
    Read("ELMCUR 1 1 1 0\n1 1 2 7.0 2.0\n");
    Make();
    const VX_SolidElementRegion& region = *Elmcur().regions[0];
    const VX_SolidElementArray& solids = *mesh->solids;
    VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
    const auto A = region.NewA_J_LoadElementVector(solids.maxEdges);
    std::mt19937 random(3);
    std::uniform_real_distribution<double> u(0.0, 0.3);
    for (size_t i = 0; i < region.elements.size(); ++i) {
      VX_MetricSolidRef ref(region.elements[i], mesh, &metric);
      ref.BindMetric();
      A->SetListPosition(static_cast<int>(i));
      A->SetElement(ref);
      const double xi = u(random), eta = u(random), zeta = u(random);
      metric.Evaluate(xi, eta, zeta);
      double assembled[3];
      A->PointCurrentDensity(assembled);
      double J[3], loss;
      ASSERT_TRUE(Elmcur().CurrentDensity(ref, xi, eta, zeta, J, &loss));
      const double size = std::sqrt(J[0] * J[0] + J[1] * J[1] + J[2] * J[2]);
      EXPECT_GT(size, 0.01);
      for (int k = 0; k < 3; ++k) EXPECT_NEAR(J[k], assembled[k], 1e-12 * size) << i;
      EXPECT_NEAR(loss, size * size / 2.0, 1e-12 * loss);
    }
  }
}

TEST_F(ElmcurTest, AnElementTypeWithoutAPatternIsRefused) {
  HEXA_N20E24::Instance();
  Box(1, 1, 1, 1.0, 1.0, 1.0);
  // Only the type is looked at before the stop.
  (*mesh->solids)[0].typeIndex = HEXA_N20E24::kRegistryIndex;
  Read("ELMCUR 5 1 0 0\n1 1 2 1.0 0\n");
  EXPECT_STOP(Make(), 1, "ELMCUR SERIES_NO 5: the elements of material 1 are of type HEXA_N20E24");
}
}  // namespace
