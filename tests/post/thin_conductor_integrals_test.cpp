#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Coordinate.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_PostField.h"
#include "post/VX_ThinConductorIntegrals.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_PropertiesSet.h"
#include "prop/VX_ThinConductor.h"
#include "support/AllocationCount.h"
#include "support/BoxMesh.h"
#include "support/ItemUnknowns.h"

namespace {

using vxtest::BoxCells;
using vxtest::BoxMesh;

VX_3dVector cross(const VX_3dVector& a, const VX_3dVector& b) {
  VX_3dVector c;
  vector_cross(&a, &b, &c);
  return c;
}

// A square sheet of half-width w in the plane x = 0 (thin-conductor material 7,
// conductivity sigma, thickness t) inside 2 x 2 x 2 cells of side w, as quadrilateral or
// triangle facets; solids hexahedra or tetrahedra. The field reads the step's solution
// (A line integrals, node potentials) and its derivative from two vectors over the
// edges and nodes.
class Sheet : public ::testing::Test {
 protected:
  static constexpr double w = 0.5, sigma = 2.0e6, t = 1.0e-3;

  void Build(bool triangles, BoxCells cells = BoxCells::Hexahedra,
             std::unique_ptr<VX_LinearProperty<double>> conductivity = nullptr) {
    process_rank = 0;
    vxtest::record_element_types();
    set_integration_rules(2, 3, 5, 0);
    BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.dx = box.dy = box.dz = w;
    box.origin = {-w, -w, -w};
    box.cells = cells;
    field.reset();
    potentials.reset();
    meshSet = std::make_unique<VX_MeshSet>(1);
    mesh = meshSet->OwnMesh();
    box.Fill(mesh);
    if (!triangles) {
      box.AddFacetsAtX(mesh, 1, 7, 1);
    } else {
      int id = 1;
      for (int k = 0; k < 2; ++k) {
        for (int j = 0; j < 2; ++j) {
          const int c[4] = {box.NodeId(1, j, k) - 1, box.NodeId(1, j + 1, k) - 1,
                            box.NodeId(1, j + 1, k + 1) - 1, box.NodeId(1, j, k + 1) - 1};
          // Split along the diagonal the tetrahedra of the cells use.
          const bool first = cells != BoxCells::Tetrahedra;
          const int a[2][3] = {{c[0], c[1], c[2]}, {c[0], c[2], c[3]}};
          const int b[2][3] = {{c[0], c[1], c[3]}, {c[1], c[2], c[3]}};
          for (int s = 0; s < 2; ++s) {
            int* nodes = mesh->facets->Append(id++, vxtest::types::triangle, 7, 3);
            for (int q = 0; q < 3; ++q) nodes[q] = first ? a[s][q] : b[s][q];
          }
        }
      }
      mesh->UpdateIdRanges();
    }
    mesh->GetEdges();
    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    properties->faces = std::make_unique<VX_FaceProperties>();
    auto material = std::make_unique<ThinConductorProperty>(
        1.0,
        conductivity ? std::move(conductivity) : std::make_unique<VX_LinearProperty<double>>(sigma),
        t);
    material->id = 7;
    thin = material.get();
    properties->faces->Append(material.release());
    current_properties = properties.get();

    const int edges = mesh->edges->Count();
    const int nodes = mesh->nodes->Count();
    unknowns = std::make_unique<vxtest::ItemUnknowns>(edges, nodes);
    solution = std::make_unique<VX_DenseVector<double>>(edges + nodes);
    derivative = std::make_unique<VX_DenseVector<double>>(edges + nodes);
    potentials = std::make_unique<VX_MeshSetPotentials>(meshSet.get(), &new_A_potentials);
    potentials->Create();
    field = std::make_unique<VX_PostField>(meshSet.get(), potentials.get(), VX_FluxDensityOptions{},
                                           potential, analysisType);
    field->field.accessors[0].entries[0] = {unknowns.get(), solution.get()};
    field->field.accessors[1].entries[0] = {unknowns.get(), derivative.get()};
  }
  void TearDown() override { current_properties = nullptr; }

  // Edge values: the line integrals of a linear vector field from the lower to the
  // higher node index (exact at the edge's midpoint).
  template <class Field>
  void SetEdges(VX_DenseVector<double>& values, Field a) {
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const VX_Node& p = (*mesh->nodes)[edge.startNode];
      const VX_Node& q = (*mesh->nodes)[edge.endNode];
      const VX_3dVector mid{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
      const VX_3dVector d{q.x - p.x, q.y - p.y, q.z - p.z};
      const VX_3dVector v = a(mid);
      values.At(e) = vector_dot(&v, &d);
    }
  }
  void SetNodes(VX_DenseVector<double>& values, const VX_3dVector& gradient) {
    const int edges = mesh->edges->Count();
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      const VX_Node& n = (*mesh->nodes)[k];
      values.At(edges + k) = gradient.x * n.x + gradient.y * n.y + gradient.z * n.z;
    }
  }
  int FacetCount() const { return mesh->facets->Count(); }

  std::unique_ptr<VX_MeshSet> meshSet;
  VX_Mesh* mesh = nullptr;
  std::unique_ptr<VX_PropertiesSet> properties;
  ThinConductorProperty* thin = nullptr;
  std::unique_ptr<vxtest::ItemUnknowns> unknowns;
  std::unique_ptr<VX_DenseVector<double>> solution, derivative;
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  VX_PotentialSettings potential;
  VX_AnalysisType analysisType;  // the run's analysis kind the field reads
  std::unique_ptr<VX_PostField> field;
};

// The Part's flat facet, then the frame invariants on rotated and scaled facets: L
// scales with the square of the length, the normal turns, and the node gradients
// reproduce the surface projector (sum over k of (a . x_k) grad N_k = a - (a . n) n).
TEST_F(Sheet, SurfaceFrameOfFlatRotatedAndScaledFacets) {
  const VX_3dVector e1 = surface_vector({1, 0, 0}, {0, 1, 0}, 1, 0);
  const VX_3dVector e2 = surface_vector({1, 0, 0}, {0, 1, 0}, 0, 1);
  EXPECT_DOUBLE_EQ(e1.x, 1.0);
  EXPECT_DOUBLE_EQ(e1.y, 0.0);
  EXPECT_DOUBLE_EQ(e2.y, 1.0);
  EXPECT_DOUBLE_EQ(e2.x, 0.0);
  std::mt19937 random(3);
  std::uniform_real_distribution<double> u(-1.0, 1.0);
  for (const bool triangles : {false, true}) {
    Build(triangles);
    const VX_FaceRef facet(0, mesh);
    VX_SurfaceFrame flat;
    surface_frame(facet, 0.2, 0.3, &flat);
    EXPECT_NEAR(std::fabs(flat.normal.x), 1.0, 1e-15);
    const double flatL = flat.L;
    VX_Coordinate* turn = create_axis_coordinate(0, 0, 0, u(random), u(random), 1.5);
    const double scale = 2.5;
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      VX_Node& n = (*mesh->nodes)[k];
      VX_3dPoint p{n.x, n.y, n.z}, q;
      turn->LocalToGlobalPoint(&q, &p);
      n.x = scale * q.x;
      n.y = scale * q.y;
      n.z = scale * q.z;
    }
    VX_SurfaceFrame frame;
    surface_frame(facet, 0.2, 0.3, &frame);
    EXPECT_NEAR(frame.L, scale * scale * flatL, 1e-12);
    VX_3dVector turned;
    turn->LocalToGlobalVector(&turned, &flat.normal, nullptr);
    EXPECT_NEAR(vector_dot(&turned, &frame.normal), 1.0, 1e-12);
    const VX_3dVector a{u(random), u(random), u(random)};
    VX_3dVector sum{0, 0, 0};
    for (int k = 0; k < frame.n; ++k) {
      const VX_Node* x = facet.Node(k);
      sum = sum + (a.x * x->x + a.y * x->y + a.z * x->z) * frame.gradN[k];
    }
    const VX_3dVector projected = a - vector_dot(&a, &frame.normal) * frame.normal;
    EXPECT_NEAR(point_distance(&sum, &projected), 0.0, 1e-12) << triangles;
    release_axis_coordinate(turn);
  }
}

// dA/dt = 1/2 dB/dt x-hat x r on the edges, no node values: J = -sigma 1/2 dB/dt x-hat x r
// at every point, and the heat is (2/3) sigma t dB/dt^2 w^4 both from the quadratic form
// and from J . E integrated over the facets.
TEST_F(Sheet, AChangingNormalFluxDrivesCirculatingCurrents) {
  const double dB = 3.0;
  const VX_3dVector xhat{1, 0, 0};
  for (const bool triangles : {false, true}) {
    SCOPED_TRACE(triangles);
    potential.edge_only_option = 1;
    Build(triangles);
    SetEdges(*derivative, [&](const VX_3dVector& r) { return (0.5 * dB) * cross(xhat, r); });
    double integrated = 0.0;
    for (int f = 0; f < FacetCount(); ++f) {
      const VX_FaceRef facet(f, mesh);
      for (const double xi : {0.1, 0.3}) {
        VX_SurfaceFrame frame;
        surface_frame(facet, xi, 0.2, &frame);
        double J[3], Q;
        J_and_Q_on_thin_conductor(*thin, facet, xi, 0.2, J, &Q, *field);
        const VX_3dVector expected = (-sigma * 0.5 * dB) * cross(xhat, frame.point);
        EXPECT_NEAR(J[1], expected.y, 1e-6 * sigma);
        EXPECT_NEAR(J[2], expected.z, 1e-6 * sigma);
      }
      double sum[1], scratch[1];
      integrate_over_facet(
          facet,
          [](const VX_FaceRef& f, double xi, double eta, double* values, void* a, void* b) {
            VX_SurfaceFrame frame;
            surface_frame(f, xi, eta, &frame);
            double J[3], Q;
            J_and_Q_on_thin_conductor(*static_cast<ThinConductorProperty*>(a), f, xi, eta, J, &Q,
                                      *static_cast<VX_PostField*>(b));
            values[0] = Q * frame.L;
          },
          1, sum, scratch, thin, field.get());
      integrated += sum[0] * t;
    }
    const double exact = 2.0 / 3.0 * sigma * t * dB * dB * std::pow(w, 4);
    std::vector<double> perFacet, perMaterial, areas(static_cast<size_t>(FacetCount()), 99.0);
    const double heat =
        thin_conductor_heat(*field, *properties->faces, &perFacet, &perMaterial, &areas);
    EXPECT_NEAR(heat, exact, 1e-10 * exact);
    EXPECT_NEAR(integrated, exact, 1e-10 * exact);
    EXPECT_EQ(perFacet.size(), static_cast<size_t>(FacetCount()));
    EXPECT_NEAR(perMaterial[0], heat, 1e-12 * heat);
    double area = 0.0;
    for (double a : areas) area += a;
    EXPECT_NEAR(area, 4 * w * w, 1e-12) << "the area cache is overwritten";
    potential.edge_only_option = 0;
  }
}

// Node values V = E0 . r with no edge derivatives: J = -sigma E0 (its tangential part)
// and the heat of a uniform sheet current; the packed matrix sizes.
TEST_F(Sheet, NodePotentialsDriveAUniformSheetCurrent) {
  const VX_3dVector E0{5.0, 3.0, -2.0};
  const VX_3dVector tangential{0.0, 3.0, -2.0};
  for (const bool triangles : {false, true}) {
    SCOPED_TRACE(triangles);
    Build(triangles);
    SetNodes(*solution, E0);
    const VX_FaceRef facet(1, mesh);
    double J[3], Q;
    J_and_Q_on_thin_conductor(*thin, facet, 0.25, 0.25, J, &Q, *field);
    EXPECT_NEAR(J[0], 0.0, 1e-6);
    EXPECT_NEAR(J[1], -sigma * 3.0, 1e-6);
    EXPECT_NEAR(J[2], sigma * 2.0, 1e-6);
    std::vector<double> perFacet, perMaterial;
    const double heat =
        thin_conductor_heat(*field, *properties->faces, &perFacet, &perMaterial, nullptr);
    const double exact = sigma * t * vector_dot(&tangential, &tangential) * 4 * w * w;
    EXPECT_NEAR(heat, exact, 1e-10 * exact);

    const int m = facet.Type()->num_edges, n = facet.Type()->num_nodes;
    double matrix[256], area = 0.0;
    EXPECT_EQ(facet_conductivity_matrix(facet, *thin->ConductivityProperty(), true, matrix, &area),
              m * (m + 1) / 2);
    EXPECT_EQ(facet_conductivity_matrix(facet, *thin->ConductivityProperty(), false, matrix, &area),
              m * (m + 1) / 2 + m * n + n * (n + 1) / 2);
    const vxtest::AllocationCount count;
    VX_SurfaceFrame frame;
    surface_frame(facet, 0.25, 0.25, &frame);
    E_at_facet_point(frame, facet, *field);
    J_and_Q_on_thin_conductor(*thin, facet, 0.25, 0.25, J, &Q, *field);
    facet_conductivity_matrix(facet, *thin->ConductivityProperty(), false, matrix, &area);
    EXPECT_EQ(count.Count(), 0) << "nothing is allocated per call";
  }
}

// A conductivity tensor in a cylindrical system about the x axis: J takes the frame at
// its point, the facet matrix at the facet centre.
TEST_F(Sheet, ACylindricalConductivityTakesItsFrameWhereThePartSays) {
  VX_CylindricalCoordinate system(5);
  system.ez = {1, 0, 0};
  system.ex = {0, 1, 0};
  system.Orthonormalize();
  Build(false, BoxCells::Hexahedra,
        std::make_unique<VX_LinearProperty<double>>(1.0e6, 4.0e6, 2.0e6, &system));
  const VX_3dVector E0{0.0, 3.0, -2.0};
  SetNodes(*solution, E0);
  const VX_FaceRef facet(0, mesh);
  VX_SurfaceFrame frame;
  surface_frame(facet, 0.5, -0.5, &frame);
  double J[3], Q;
  J_and_Q_on_thin_conductor(*thin, facet, 0.5, -0.5, J, &Q, *field);
  const VX_3dVector E{0.0, -3.0, 2.0};
  const VX_3dVector atPoint = conductivity_times(*thin->ConductivityProperty(), frame.point, E);
  EXPECT_NEAR(J[1], atPoint.y, 1e-6);
  EXPECT_NEAR(J[2], atPoint.z, 1e-6);
  VX_3dPoint centre;
  facet.Center(&centre);
  const VX_3dVector atCentre = conductivity_times(*thin->ConductivityProperty(), centre, E);
  EXPECT_GT(std::fabs(atCentre.y - atPoint.y), 1.0) << "the frames differ";
  double matrix[256], area = 0.0;
  const int size =
      facet_conductivity_matrix(facet, *thin->ConductivityProperty(), false, matrix, &area);
  ASSERT_GT(size, 0);
  double e[4] = {0, 0, 0, 0}, v[4];
  for (int k = 0; k < 4; ++k) {
    const VX_Node* x = facet.Node(k);
    v[k] = E0.y * x->y + E0.z * x->z;
  }
  const double form = facet_quadratic_form(matrix, e, v, facet.Element().edgeDirections, 4, 4);
  EXPECT_NEAR(form, vector_dot(&E, &atCentre) * area, 1e-6 * form);
}

// A = 1/2 B0 x r gives B0 at facet points through the side solids (hexahedra, prisms and
// tetrahedra), and the J x B integrand's node values sum to sigma E x B0 times the area.
TEST_F(Sheet, BAtFacetPointsAndTheForceIntegrand) {
  const VX_3dVector B0{0.3, -0.2, 0.5};
  const VX_3dVector E0{0.0, 3.0, -2.0};
  for (const auto& [triangles, cells] :
       {std::pair{false, BoxCells::Hexahedra}, std::pair{false, BoxCells::Prisms},
        std::pair{true, BoxCells::Tetrahedra}}) {
    SCOPED_TRACE(triangles);
    Build(triangles, cells);
    SetEdges(*solution, [&](const VX_3dVector& r) { return 0.5 * cross(B0, r); });
    SetNodes(*solution, E0);
    VX_SimpleArray<VX_ThinConductorElement> list;
    set_thin_conductor_elements(list, *meshSet, *properties->faces);
    ASSERT_EQ(list.Count(), FacetCount());
    VX_3dVector total{0, 0, 0};
    for (int f = 0; f < FacetCount(); ++f) {
      const VX_FaceRef facet(f, mesh);
      const int n = facet.Type()->num_nodes;
      std::vector<double> sum(static_cast<size_t>(3 * n + 1)), scratch(sum.size());
      integrate_over_facet(
          facet,
          [](const VX_FaceRef& face, double xi, double eta, double* values, void* a, void* b) {
            JxB_on_facet_point(face, xi, eta, values, *static_cast<VX_ThinConductorElement*>(a),
                               *static_cast<VX_PostField*>(b));
          },
          3 * n + 1, sum.data(), scratch.data(), &list[f], field.get());
      for (int k = 0; k < n; ++k)
        total = total + VX_3dVector{sum[3 * k], sum[3 * k + 1], sum[3 * k + 2]};
    }
    const VX_3dVector J = -sigma * E0;
    const VX_3dVector expected = (4 * w * w) * cross(J, B0);
    EXPECT_NEAR(point_distance(&total, &expected), 0.0, 1e-9 * sigma);
  }
}

}  // namespace
