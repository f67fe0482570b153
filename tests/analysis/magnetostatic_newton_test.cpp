/*
 * Tests the Newton form of the magnetostatic equation on a small box mesh, first its Jacobian and
 * then a whole solve. The fixture's Build creates mesh, potentials, material, step matrix and
 * equation in that order, and each later object points into earlier ones, so they are released in
 * reverse before the next Build. Settings reach the analysis through its services, while boundary
 * conditions and the Newton record are passed through global pointers that TearDown clears.
 * Results are compared as residual vectors or as flux densities at element centres.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <vector>

#include "../matrix/SolverTestSupport.h"
#include "analysis/VX_Settings.h"
#include "analysis/magneto/VX_MagneticStaticNonlinear.h"
#include "basic/VX_Process.h"
#include "domain/VX_DomainVectors.h"
#include "domain/VX_GlobalPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_RunFiles.h"
#include "matrix/solver/VX_SolverKind.h"
#include "mesh/core/VX_MeshSet.h"
#include "potential/VX_A_Assembly.h"
#include "potential/VX_EdgePotentials.h"
#include "potential/VX_UnknownValues.h"
#include "prop/VX_BH_Curve.h"
#include "prop/VX_ElementMaterials.h"
#include "prop/VX_MagneticModels.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/TestRun.h"
#include "support/TestSupport.h"

namespace {

// 4 pi 1e-7 H/m; with a relative permeability of 1000 the reluctivity 1 / (1000 mu0) is about
// 795.77 m/H.
constexpr double mu0 = 1.2566370614359173e-6;

// Fixes every edge whose two ends lie on one face of the unit box (tangential A = 0).
class BoxSurface : public VX_PotentialBoundaryConditions {
 public:
  void FixBoundaryPotentials(VX_Mesh* mesh, VX_MeshPotentials* potentials, int) override {
    const VX_EdgeElementArray& edges = *mesh->edges;
    const auto& nodes = *mesh->nodes;
    // Both ends must lie on the same face: x = 0 and 0 passes, 0 and 0.5 or 0 and 1 does not. On
    // the 2 x 2 x 2 hexahedra this leaves free just the six edges that meet at the centre node.
    auto on = [](double s, double t) {
      return (std::fabs(s) < 1e-12 && std::fabs(t) < 1e-12) ||
             (std::fabs(s - 1.0) < 1e-12 && std::fabs(t - 1.0) < 1e-12);
    };
    for (int i = 0; i < edges.Count(); ++i) {
      const VX_Node& a = nodes[edges[i].StartNode()];
      const VX_Node& b = nodes[edges[i].EndNode()];
      if (on(a.x, b.x) || on(a.y, b.y) || on(a.z, b.z)) potentials->FixEdge(i);
    }
  }
  int PeriodicCount() const override { return 0; }
  VX_PeriodicItemLists& PeriodicLists(int) override { return none; }
  VX_PeriodicItemLists none;
};

// A soft magnetic material with a smooth saturation: H = (a + b |B|^2) B.
class CubicIron : public VX_MagneticProperty {
 public:
  CubicIron() : VX_MagneticProperty(isotropic_model) {}
  void GetH(const double* B, const VX_ElementPoint&, double* H, double* D) const override {
    const double B2 = B[0] * B[0] + B[1] * B[1] + B[2] * B[2];
    const double nu = a + b * B2;
    for (int m = 0; m < 3; ++m) {
      H[m] = nu * B[m];
      // D is dH/dB stored by rows, the derivative of nu B by the product rule. For B = (1, 0, 0)
      // it gives D[0] = a + 3b and D[4] = D[8] = a + b, with zeros elsewhere. H and D must be
      // changed together, or the Jacobian no longer matches the residual.
      for (int k = 0; k < 3; ++k) D[3 * m + k] = (m == k ? nu : 0.0) + 2.0 * b * B[m] * B[k];
    }
  }
  double a = 1.0 / (1000.0 * mu0);
  // The cubic part equals the linear one near |B| = 0.04 T, where b |B|^2 = 5e5 * 0.0016 = 800
  // against a = 796.
  double b = 5.0e5;
};

// The magnetostatic analysis with its stored linear step matrix held in memory.
class StoredMatrixAnalysis : public VX_MagneticStaticAnalysis {
 public:
  // Assembling a Jacobian sets the flag, and the next call puts the linear part back and clears
  // it. Without the flag the matrix is left untouched, so code that changes the matrix has to set
  // it.
  void SetStepMatrix() override {
    if (!matrix->GetFlag()) return;
    matrix->Assign(stored.get());
    matrix->SetFlag(false);
  }
  // Not owned: Build points it at the fixture's A, which must be replaced together with it.
  VX_DomainSymmetricMatrices<double>* matrix = nullptr;
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> stored;
};

class MagnetostaticNewtonTest : public ::testing::Test {
 protected:
  void SetUp() override {
    process_rank = 0;
    run_directory = dir.Dir() + "/";
    open_run_files();
    vxtest::record_element_types();
    set_integration_rules(3, 3, 5, 0);
    // The global refers to a fixture member, so it has to be in place before Build creates the
    // potentials and cleared before the fixture goes away.
    potential_boundary_conditions = &surface;
    system_blocks.reset();
    services.settings = &settings;
    settings.analysis.analysis.mat_points = 1;
  }
  void TearDown() override {
    // The equation works on A and the potentials, and A lies on the profile owned by global, hence
    // this order.
    equation.reset();
    A.reset();
    analysis.reset();
    global.reset();
    system_blocks.reset();
    potential_boundary_conditions = nullptr;
    non_linear_iteration_record = nullptr;
    release_integration_rules();
    close_run_files();
    run_directory.clear();
  }

  // A 2 x 2 x 2 box of the unit cube of one material (property index 0), its unknowns
  // and the zero step matrix; the analysis owns the material.
  void Build(vxtest::BoxCells cells, std::unique_ptr<VX_MagneticProperty> model) {
    // Replaces the mesh, so a test that calls Build again must first drop the equation, A and
    // global built on the old one.
    meshSet = std::make_unique<VX_MeshSet>(1);
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.dx = box.dy = box.dz = 0.5;
    box.cells = cells;
    box.property = 0;
    box.Fill(meshSet->OwnMesh());
    // The returned value is not needed; the call comes before the potentials are created because
    // FixBoundaryPotentials walks mesh->edges.
    meshSet->OwnMesh()->GetEdges();
    meshSet->OwnMesh()->solids->ComputeMaxSizes();
    global = std::make_unique<VX_GlobalPotentials>(meshSet.get(), nullptr, &new_A_potentials, 0);
    potentials = global->MeshSetPotentials();
    analysis = std::make_unique<StoredMatrixAnalysis>();
    analysis->UseServices(services);
    analysis->properties.reset(new VX_PropertiesSet(MaterialAnalysis{}));
    analysis->properties->solids = std::make_unique<VX_SolidProperties>();
    auto material = std::make_unique<VX_MagneticSolidProperty>();
    material->model = std::move(model);
    analysis->properties->solids->Add(std::move(material));
    A = std::make_unique<VX_DomainSymmetricMatrices<double>>(global->domainMatrixProfile.get());
    analysis->matrix = A.get();
    // Nothing in these tests fills it, so restoring the step matrix brings back a zero linear
    // part.
    analysis->stored =
        std::make_unique<VX_DomainSymmetricMatrices<double>>(global->domainMatrixProfile.get());
    cg = vxtest::solver_record(1e-11, 10.0, 200);
    cg.solverKind = solver_kind_domain_additive_schwarz;
    cg.scaling = 1;
    // Starts from a cleared record, so counts from an earlier Build do not carry over.
    newton = non_linear_iteration{};
    newton.convergence = 1e-9;
    newton.relaxation = 1.0;
    newton.maxIterations = 20;
    newton.convRatio = 1e-3;
    newton.deltaA = 0;
    non_linear_iteration_record = &newton;
    std::unique_ptr<VX_Equation<double>> made =
        analysis->CreateNonlinearEquation(&cg, A.get(), potentials);
    // The tests call AssembleJacobian and AddElementResiduals on the derived type; a null cast is
    // caught by the assertion below.
    equation.reset(dynamic_cast<VX_MagneticStaticAnalysis::NonlinearEquation*>(made.release()));
    ASSERT_TRUE(equation);
    reference = equation->CreateVector();
    // The equation gets a bare pointer, so the fixture keeps the vector alive.
    equation->SetReferenceVector(reference.get());
  }
  // Fills the entries by unknown index. Callers pass true for potentials and false for loads,
  // residuals and matrix products, matching how shared entries are held across domains.
  std::unique_ptr<VX_Vector<double>> Vector(const std::function<double(int)>& value,
                                            bool accumulated) {
    std::unique_ptr<VX_Vector<double>> v = equation->CreateVector();
    VX_BlockVector<double>& own = *Own(*v);
    for (int i = 0; i < own.GetDimension(); ++i) own.At(i) = value(i);
    v->SetAccumulated(accumulated);
    return v;
  }
  // The cast is to a reference, so a vector of another type throws std::bad_cast instead of giving
  // null.
  static VX_BlockVector<double>* Own(VX_Vector<double>& v) {
    return dynamic_cast<VX_DomainVectors<double>&>(v).Own();
  }
  // B (T) at the centre of every element for the edge values of x.
  std::vector<double> CentreFluxDensities(VX_Vector<double>& x) {
    VX_MeshPotentials& p = *potentials->OwnMeshPotentials();
    VX_PotentialValues values(p, *Own(x));
    VX_Mesh& mesh = *p.mesh;
    // One metric sized for the largest element serves the whole loop, which relies on
    // ComputeMaxSizes in Build. It is bound again after each change of index.
    VX_SolidMetric<VX_MetricSolidRef> metric(mesh.solids->maxNodes, mesh.solids->maxEdges);
    VX_MetricSolidRef ref(0, &mesh, &metric);
    std::vector<double> B;
    for (int e = 0; e < mesh.solids->Count(); ++e) {
      ref.index = e;
      ref.BindMetric();
      double a[64], b[3];
      // Edge values follow the direction of the mesh edge; the sign turns them to the element's
      // own edge direction before the curl is taken.
      for (int i = 0; i < ref.Type()->num_edges; ++i)
        a[i] = ref.EdgeSign(i) * values.EdgeValue(ref.EdgeIndex(i));
      B_at_element_center(ref, a, b);
      B.insert(B.end(), b, b + 3);
    }
    return B;
  }

  vxtest::RunDirectory dir;
  // The run's services with the test's own settings.
  VX_Settings settings;
  VX_RunServices services = vxtest::run_services();
  BoxSurface surface;
  std::unique_ptr<VX_MeshSet> meshSet;
  std::unique_ptr<VX_GlobalPotentials> global;
  // Points into global and is valid only until global is reset.
  VX_MeshSetPotentials* potentials = nullptr;
  std::unique_ptr<StoredMatrixAnalysis> analysis;
  std::unique_ptr<VX_DomainSymmetricMatrices<double>> A;
  cg_iteration cg;
  non_linear_iteration newton;
  std::unique_ptr<VX_Vector<double>> reference;
  std::unique_ptr<VX_MagneticStaticAnalysis::NonlinearEquation> equation;
};

struct JacobianCase {
  vxtest::BoxCells cells;
  int matPoints;
};

// J du against the difference quotient of the residual, for the material evaluated at
// every point (hexahedra) and once per element (tetrahedra, whose flux density is
// constant, so the one-point form is exact too).
TEST_F(MagnetostaticNewtonTest, JacobianIsTheDerivativeOfTheResidual) {
  const JacobianCase cases[] = {{vxtest::BoxCells::Hexahedra, 1},
                                {vxtest::BoxCells::Tetrahedra, 0}};
  for (const JacobianCase& c : cases) {
    settings.analysis.analysis.mat_points = c.matPoints;
    Build(c.cells, std::make_unique<CubicIron>());
    // Must not be zero: at B = 0 the term 2 b B B^T vanishes and the test would see only the
    // linear part of D.
    auto u = Vector([](int i) { return 0.3 * std::sin(1.7 * i + 0.2); }, true);
    auto du = Vector([](int i) { return std::cos(0.9 * i); }, true);
    auto r = Vector([](int) { return 0.0; }, false);
    equation->AssembleJacobian(*u, *A, *r);
    EXPECT_TRUE(A->GetFlag());
    auto Jdu = Vector([](int) { return 0.0; }, false);
    A->Multiply(*du, *Jdu, false, 1.0);

    // The residual is cubic in u, so the one-sided quotient errs in proportion to eps, while
    // round-off adds roughly 1e-16 / 1e-7 = 1e-9. Both stay well below the 1e-5 bound.
    const double eps = 1e-7;
    auto shifted = Vector([](int) { return 0.0; }, true);
    shifted->Copy(*u);
    shifted->AddScaled(*du, eps);
    // Starts at zero because the element residuals are added to it.
    auto rShifted = Vector([](int) { return 0.0; }, false);
    equation->AddElementResiduals(*shifted, *rShifted);

    // R = -Q here (no linear part and no load): J du = -(R(u + eps du) - R(u)) / eps.
    VX_BlockVector<double>& j = *Own(*Jdu);
    double largest = 0.0, worst = 0.0;
    for (int i = 0; i < j.GetDimension(); ++i) {
      const double quotient = -(Own(*rShifted)->Get(i) - Own(*r)->Get(i)) / eps;
      largest = std::max(largest, std::fabs(j.Get(i)));
      worst = std::max(worst, std::fabs(quotient - j.Get(i)));
    }
    ASSERT_GT(largest, 0.0);
    EXPECT_LT(worst, 1e-5 * largest) << "mat_points " << c.matPoints;
    equation.reset();
    A.reset();
    global.reset();
    system_blocks.reset();
  }
}

// The straight B-H line through (0, 0) and (7957.747 A/m, 10 T), mu_r = 1000, gives
// the flux densities of the linear material with MU 1000.
TEST_F(MagnetostaticNewtonTest, StraightCurveGivesTheLinearFluxDensities) {
  // The linear run: the curl-curl matrix of MU 1000 and a load in its range.
  auto linearModel = std::make_unique<LinearMagneticProperty>(
      std::make_unique<VX_LinearProperty<double>>(1000.0 * mu0), true);
  Build(vxtest::BoxCells::Hexahedra, std::move(linearModel));
  const VX_ElementMaterials linearMaterials(*analysis->properties->solids);
  assemble_magnetic_matrix(*potentials->OwnMeshPotentials(), linearMaterials.Magnetic(),
                           *A->GetDomainMatrix(0));
  // The curl-curl matrix is singular, as gradient fields have no curl. Taking the load as A w
  // guarantees that a solution exists; it is not unique, so flux densities are compared and not
  // potentials.
  auto w = Vector([](int i) { return 1e-3 * std::sin(0.7 * i + 1.0); }, true);
  std::vector<double> load;
  {
    auto f = Vector([](int) { return 0.0; }, false);
    A->Multiply(*w, *f, false, 1.0);
    // Copied to plain numbers because the vectors go with the first mesh. The second Build makes
    // the same mesh, so index i means the same unknown.
    for (int i = 0; i < Own(*f)->GetDimension(); ++i) load.push_back(Own(*f)->Get(i));
  }
  std::vector<double> expected;
  {
    // The solver writes its status into this copy, leaving cg as Build set it.
    cg_iteration linearRecord = cg;
    equation.reset();
    VX_DomainEquations<double> linear(&linearRecord, A.get(), potentials);
    VX_BlockVector<double>& f = *Own(*linear.GetLoadVector());
    for (size_t i = 0; i < load.size(); ++i) f.At(static_cast<int>(i)) = load[i];
    linear.GetSolutionVector()->Zero();
    linear.SolveICCG(*linear.GetLoadVector(), *linear.GetSolutionVector());
    ASSERT_EQ(linearRecord.status, cg_converged);
    expected = CentreFluxDensities(*linear.GetSolutionVector());
  }

  // The nonlinear run: no element is linear, so the step matrix stays zero.
  VX_BH_Curve curve(1, 2);
  curve.Allocate();
  // 10 T / (1000 mu0) = 7957.747 A/m, so the slope is that of the linear material.
  curve.H[1] = 7957.747;
  curve.B[1] = 10.0;
  // Called once both points are set, since the table is derived from them.
  curve.MakeEnergyTable();
  auto line = std::make_unique<IsotropicNonlinear>(1);
  line->SetBHCurve(&curve);
  equation.reset();
  A.reset();
  global.reset();
  system_blocks.reset();
  Build(vxtest::BoxCells::Hexahedra, std::move(line));
  VX_BlockVector<double>& f = *Own(*equation->GetLoadVector());
  for (size_t i = 0; i < load.size(); ++i) f.At(static_cast<int>(i)) = load[i];
  // The load is the product A w, which is held distributed, so it is marked that way before the
  // solve.
  equation->GetLoadVector()->SetAccumulated(false);
  equation->GetSolutionVector()->Zero();
  equation->Solve();
  const std::vector<double> B = CentreFluxDensities(*equation->GetSolutionVector());

  ASSERT_EQ(B.size(), expected.size());
  double largest = 0.0, worst = 0.0;
  for (size_t k = 0; k < B.size(); ++k) {
    largest = std::max(largest, std::fabs(expected[k]));
    worst = std::max(worst, std::fabs(B[k] - expected[k]));
  }
  ASSERT_GT(largest, 0.0);
  ASSERT_LT(largest, 10.0);  // on the curve, never extrapolated
  EXPECT_LT(worst, 1e-7 * largest);
  // The count arrives through non_linear_iteration_record, which Build points at newton.
  EXPECT_GE(newton.totalIterations, 2);
}

}  // namespace
