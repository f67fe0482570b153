#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Process.h"
#include "boundary/VX_Boundaries.h"
#include "boundary/cards/VX_PlaneSurfaces.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_JxBForce.h"
#include "post/VX_PostField.h"
#include "postfile/PostFileTestSupport.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "prop/VX_ThinConductor.h"
#include "source/core/VX_FieldSource.h"
#include "source/core/VX_FieldSources.h"
#include "support/BoxMesh.h"
#include "support/EdgeIntegrals.h"
#include "support/ItemUnknowns.h"

namespace {

using vxtest::BoxCells;

// A uniform current density along x in every element (a stand-in for a current source
// region), A/m^2.
struct UniformCurrent : VX_FieldSource {
  explicit UniformCurrent(double Jx) : Jx(Jx) { amplitude = 1.0; }
  bool CurrentDensity(const VX_SolidRef&, double, double, double, double* J, double* Q) override {
    J[0] = Jx;
    J[1] = J[2] = 0.0;
    *Q = 0.0;
    return true;
  }
  double Jx;
};

// A box of 2 x 2 x 2 cells (hexahedra or tetrahedra) of material 1 as the one domain of
// a mesh set; the field reads the step's solution (A line integrals) and its time
// derivative from two vectors over the edges and nodes.
class JxBForceTest : public ::testing::Test {
 protected:
  void Build(BoxCells cells, VX_3dVector origin, VX_3dVector size, bool sheet = false) {
    process_rank = 0;
    vxtest::record_element_types();
    set_integration_rules(3, 3, 5, 0);
    field.reset();
    potentials.reset();
    meshSet = std::make_unique<VX_MeshSet>(1);
    mesh = meshSet->OwnMesh();
    box.nx = box.ny = box.nz = 2;
    box.dx = size.x / 2;
    box.dy = size.y / 2;
    box.dz = size.z / 2;
    box.origin = origin;
    box.cells = cells;
    box.Fill(mesh);
    mesh->solids->propertyIds = 0;
    for (int k = 0; k < mesh->solids->Count(); ++k) (*mesh->solids)[k].property = 0;
    if (sheet) box.AddFacetsAtX(mesh, 1, 7, 100);
    mesh->GetEdges();
    mesh->solids->ComputeMaxSizes();
    mesh->CheckVolumes();

    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    auto material = std::make_unique<VX_MagneticSolidProperty>();
    material->id = 1;
    solid = material.get();
    properties->solids->Add(std::move(material));
    if (sheet) {
      properties->faces = std::make_unique<VX_FaceProperties>();
      auto thin = std::make_unique<ThinConductorProperty>(
          1.0, std::make_unique<VX_LinearProperty<double>>(sigmaT), t);
      thin->id = 7;
      properties->faces->Append(thin.release());
      meshSet->thinConductorFacetTotal = mesh->facets->Count();
      material_block.thinConductorElements =
          std::make_unique<VX_SimpleArray<VX_ThinConductorElement>>();
      set_thin_conductor_elements(*material_block.thinConductorElements, *meshSet,
                                  *properties->faces);
    }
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
  void TearDown() override {
    current_properties = nullptr;
    material_block.thinConductorElements.reset();
    run_boundaries.reset();
  }

  // A = 1/2 B x r into the solution's edge values: the uniform flux density B.
  void UniformB(const VX_3dVector& B) {
    vxtest::set_edge_integrals(
        *mesh,
        [&](const VX_3dVector& r) {
          return VX_3dVector{0.5 * (B.y * r.z - B.z * r.y), 0.5 * (B.z * r.x - B.x * r.z),
                             0.5 * (B.x * r.y - B.y * r.x)};
        },
        *solution);
  }
  // The element centre of solid e.
  VX_3dPoint Centre(int e) {
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(e, mesh, &metric);
    element.BindMetric();
    const double* c = element.Type()->centre;
    VX_3dPoint p;
    element.LocalToGlobal(c[0], c[1], c[2], &p);
    return p;
  }

  static constexpr double sigmaT = 4.0e6, t = 1.0e-3;
  vxtest::BoxMesh box;
  std::unique_ptr<VX_MeshSet> meshSet;
  VX_Mesh* mesh = nullptr;
  std::unique_ptr<VX_PropertiesSet> properties;
  VX_MagneticSolidProperty* solid = nullptr;
  std::unique_ptr<vxtest::ItemUnknowns> unknowns;
  std::unique_ptr<VX_DenseVector<double>> solution, derivative;
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  VX_PotentialSettings potential;
  VX_AnalysisType analysisType;  // the run's analysis kind the field reads
  std::unique_ptr<VX_PostField> field;

  VX_GeometrySettings geometry;
};

// A bar along x (length L, section S) carrying I in a source region of a static run, in
// the uniform B0 = 0.1 T z-hat: the material's row and the total are I L x-hat x B0,
// 10 N along -y for I = 1000 A and L = 0.1 m, and each element takes J x B0 V_e.
TEST_F(JxBForceTest, ABarInAUniformFieldFeelsILCrossB) {
  const double L = 0.1, a = 0.02, b = 0.03, I = 1000.0, B0 = 0.1;
  for (const BoxCells cells : {BoxCells::Hexahedra, BoxCells::Tetrahedra}) {
    SCOPED_TRACE(cells == BoxCells::Hexahedra ? "hexahedra" : "tetrahedra");
    Build(cells, {0.0, 0.0, 0.0}, {L, a, b});
    analysisType.staticKind = 1;
    solid->solidFlags |= current_flag;
    UniformB({0.0, 0.0, B0});
    VX_FieldSources sources;
    sources.Add(std::make_unique<UniformCurrent>(I / (a * b)));
    VX_JxBForceOptions options;
    options.sources = &sources;
    VX_JxBForce force(*field, options, geometry);
    force.Calculate();
    EXPECT_NEAR(force.total[1], -10.0, 1e-12 * 10.0);
    EXPECT_NEAR(force.total[0], 0.0, 1e-12 * 10.0);
    EXPECT_NEAR(force.total[2], 0.0, 1e-12 * 10.0);
    ASSERT_EQ(force.force_to_region.size(), 3u);
    for (int d = 0; d < 3; ++d) EXPECT_EQ(force.force_to_region[d], force.total[d]);
    for (int e = 0; e < mesh->solids->Count(); ++e) {
      const double expected = -I / (a * b) * B0 * (*mesh->solids)[e].volume;
      EXPECT_NEAR(force.forces_to_v_elements[3 * e + 1], expected, 1e-12 * std::fabs(expected));
    }
  }
}

// Eddy currents of a changing axial flux dB/dt in B0 z-hat: each element takes
// -1/2 sigma dB B0 V_e (x_c, y_c, 0), and the total over the box centred on the axis is
// zero. Without conductor currents (a static run) nothing is integrated.
TEST_F(JxBForceTest, EddyCurrentsOfAChangingFluxPullOutwardsAndCancel) {
  const double w = 0.01, l = 0.1, sigma = 1.0e6, dB = 2.0, B0 = 0.5;
  for (const BoxCells cells : {BoxCells::Hexahedra, BoxCells::Tetrahedra}) {
    SCOPED_TRACE(cells == BoxCells::Hexahedra ? "hexahedra" : "tetrahedra");
    Build(cells, {-w, -w, 0.0}, {2 * w, 2 * w, l});
    solid->conductivity = std::make_unique<VX_LinearProperty<double>>(sigma);
    solid->solidFlags |= current_flag;
    UniformB({0.0, 0.0, B0});
    vxtest::set_edge_integrals(
        *mesh,
        [&](const VX_3dVector& r) {
          return VX_3dVector{-0.5 * dB * r.y, 0.5 * dB * r.x, 0};
        },
        *derivative);
    VX_JxBForce force(*field, VX_JxBForceOptions{}, geometry);
    force.Calculate();
    const double scale = sigma * dB * B0 * 4 * w * w * l * w;
    for (int e = 0; e < mesh->solids->Count(); ++e) {
      const VX_3dPoint c = Centre(e);
      const double k = -0.5 * sigma * dB * B0 * (*mesh->solids)[e].volume;
      EXPECT_NEAR(force.forces_to_v_elements[3 * e], k * c.x, 1e-12 * scale);
      EXPECT_NEAR(force.forces_to_v_elements[3 * e + 1], k * c.y, 1e-12 * scale);
      EXPECT_NEAR(force.forces_to_v_elements[3 * e + 2], 0.0, 1e-12 * scale);
    }
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(force.total[d], 0.0, 1e-12 * scale);
    EXPECT_TRUE(force.Carries(0));
  }
}

// A thin sheet (x = 0, conductivity sigma_t, thickness t, area A) with the uniform
// tangential E = E0 z-hat from node potentials, in B0 = (Bx, By, 0): the facets, the
// SMAT row, the total and the node forces all sum to sigma_t t E x B0 A; the facet
// areas are cached. With FORCE_J_B negative a node on a Bn = 0 plane y = -w shows its
// tangential force and an interface node zero; the table keeps the forces of the model.
TEST_F(JxBForceTest, AThinSheetAndTheSymmetryFactorsOfItsNodes) {
  const double w = 0.5, E0 = 0.2, Bx = 0.3, By = 0.4;
  Build(BoxCells::Hexahedra, {-w, -w, -w}, {2 * w, 2 * w, 2 * w}, true);
  analysisType.staticKind = 0;
  UniformB({Bx, By, 0.0});
  const int edges = mesh->edges->Count();
  // The node values of the step are the node potentials V.
  for (int k = 0; k < mesh->nodes->Count(); ++k)
    solution->At(edges + k) = -E0 * (*mesh->nodes)[k].z;
  const double A = 4 * w * w;
  const double F[3] = {-sigmaT * t * E0 * By * A, sigmaT * t * E0 * Bx * A, 0.0};

  run_boundaries = std::make_unique<VX_Boundaries>();
  run_boundaries->bn0Planes = std::make_unique<VX_Bn0Surfaces>();
  run_boundaries->bn0Planes->AddPlane(0, 1, 0, -w);  // y = -w
  const int plane = box.NodeId(1, 0, 1) - 1;         // (0, -w, 0)
  const int inside = box.NodeId(1, 1, 1) - 1;        // (0, 0, 0)
  const int interface = box.NodeId(1, 2, 1) - 1;     // (0, w, 0)
  (*mesh->nodes)[plane].boundaryFlags = VX_Node::OnBn0Plane;
  (*mesh->nodes)[interface].boundaryFlags = 1u << 5;

  for (const bool perNode : {false, true}) {
    SCOPED_TRACE(perNode ? "FORCE_J_B -1" : "FORCE_J_B 1");
    VX_JxBForceOptions options;
    options.nodeOut = options.thin = true;
    options.perNode = perNode;
    options.print = true;
    VX_JxBForce force(*field, options, geometry);
    vxtest::CapturedStream out;
    force.Calculate();
    force.PrintTable(out.Stream());
    ASSERT_EQ(force.forces_in_thin_conductor_elements.size(), 12u);
    double facets[3] = {0, 0, 0};
    for (int f = 0; f < 4; ++f) {
      EXPECT_NEAR(force.FacetAreas()[static_cast<size_t>(f)], w * w, 1e-14);
      for (int d = 0; d < 3; ++d) facets[d] += force.forces_in_thin_conductor_elements[3 * f + d];
    }
    for (int d = 0; d < 3; ++d) {
      SCOPED_TRACE(d);
      EXPECT_NEAR(facets[d], F[d], 1e-12 * sigmaT * t * E0 * A);
      EXPECT_NEAR(force.total[d], F[d], 1e-12 * sigmaT * t * E0 * A);
      EXPECT_EQ(force.force_to_region[3 + d], force.total[d]);
      EXPECT_EQ(force.force_to_region[d], 0.0);
    }
    // The middle node takes a quarter of each of its four facets' forces.
    for (int d = 0; d < 2; ++d) {
      EXPECT_NEAR(force.nodal_forces[3 * inside + d], F[d] / 4, 1e-12 * std::fabs(F[d]));
      EXPECT_EQ(force.nodal_forces[3 * interface + d], 0.0);
    }
    // Two facets meet at the plane node: F / 8 before the factor, its tangential part
    // doubled by the plane; divided by the factor 2 with FORCE_J_B negative.
    const double tangential = (perNode ? 1.0 : 2.0) * F[0] / 8;
    EXPECT_NEAR(force.nodal_forces[3 * plane], tangential, 1e-12 * std::fabs(F[0]));
    EXPECT_EQ(force.nodal_forces[3 * plane + 1], 0.0);

    char expected[600];
    std::snprintf(expected, sizeof expected,
                  "***   Total J*B Forces   "
                  "*****************************************************************************"
                  "***\n"
                  "           No.      Fx(N)          Fy(N)          Fz(N)\n"
                  "  SMAT       7  %13.5e  %13.5e  %13.5e \n"
                  " Total          %13.5e  %13.5e  %13.5e \n\n",
                  force.total[0], force.total[1], force.total[2], force.total[0], force.total[1],
                  force.total[2]);
    EXPECT_EQ(out.Text(), expected);
  }
}

// NODE_OUT 0 leaves the node forces alone; a static run without current prints the two
// header lines and a zero total; a current-carrying material gets its row even where no
// current flows.
TEST_F(JxBForceTest, TablesWithoutCurrentAndWithoutNodeForces) {
  Build(BoxCells::Hexahedra, {0.0, 0.0, 0.0}, {1.0, 1.0, 1.0});
  analysisType.staticKind = 1;
  UniformB({0.0, 0.0, 1.0});
  VX_JxBForce force(*field, VX_JxBForceOptions{}, geometry);
  std::fill(force.nodal_forces.begin(), force.nodal_forces.end(), 7.0);
  force.Calculate();
  EXPECT_EQ(force.nodal_forces[0], 7.0);
  const std::string head =
      "***   Total J*B Forces   "
      "********************************************************************************\n"
      "           No.      Fx(N)          Fy(N)          Fz(N)\n";
  const std::string zero = " Total            0.00000e+00    0.00000e+00    0.00000e+00 \n\n";
  {
    vxtest::CapturedStream out;
    force.PrintTable(out.Stream());
    EXPECT_EQ(out.Text(), head + zero);
  }
  solid->solidFlags |= current_flag;
  force.Calculate();
  vxtest::CapturedStream out;
  force.PrintTable(out.Stream());
  EXPECT_EQ(out.Text(),
            head + "   MAT       1    0.00000e+00    0.00000e+00    0.00000e+00 \n" + zero);
}

}  // namespace
