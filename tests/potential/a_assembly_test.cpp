#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "element/VX_IntegrationRules.h"
#include "matrix/BlockMatrixTestSupport.h"
#include "matrix/block/VX_BlockMatrixProfile.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/sparse/VX_PotentialConnection.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "potential/VX_A_Assembly.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "support/AllocationCount.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"

namespace {

// The position of a potential's first variable, -1 without one.
int position_of(const VX_PotentialRef& ref) {
  int count = 0;
  const VARIABLE* v = ref.Variables(count);
  return v ? v[0].position : -1;
}

// Scalar models and constants for property 0.
struct Materials {
  VX_3dScalarTensor<double> one{1.0};
  VX_3dScalarTensor<double> sigma{2.0};
  VX_MaterialTensor permeability{0, &one, nullptr};
  VX_MaterialTensor conductivity{0, &sigma, nullptr};
  struct NoModel : VX_ElementMagneticModel {
    void GetH(const double*, const VX_SolidRef&, double, double, double, double*,
              double*) const override {}
  } model;
  VX_MagneticMaterial linear{&permeability, &model, 0};
  VX_MagneticMaterial nonlinear{nullptr, &model, 0};
  VX_MagneticMaterial deformable{&permeability, &model, 2};
  VX_MagneticMaterial rigid{&permeability, &model, 1};
  // Property 0 linear, 1 nonlinear, 2 deformable, 3 rigid, 4 without a magnetic model.
  const VX_MagneticMaterial* magnetic[5] = {&linear, &nonlinear, &deformable, &rigid, nullptr};
  const VX_Conductivity* conductivities[5] = {&conductivity, nullptr, nullptr, nullptr, nullptr};
  VX_MagneticMaterialTable Magnetic() const { return {magnetic, 5}; }
  VX_ConductivityTable Conductivities() const { return {conductivities, 5}; }
};

// Values of every edge and node kept per mesh item.
struct ItemArrays : VX_ItemValues {
  double EdgeValue(int edge) override { return edges.at(static_cast<size_t>(edge)); }
  double NodeValue(int node) override { return nodes.at(static_cast<size_t>(node)); }
  std::vector<double> edges, nodes;
};

// The rank of a symmetric matrix by elimination with complete pivoting.
int rank_of(vxtest::Dense<double> a) {
  const size_t n = a.size();
  double largest = 0.0;
  for (const auto& row : a)
    for (double v : row) largest = std::max(largest, std::fabs(v));
  size_t rank = 0;
  for (; rank < n; ++rank) {
    size_t pr = rank, pc = rank;
    for (size_t i = rank; i < n; ++i)
      for (size_t j = rank; j < n; ++j)
        if (std::fabs(a[i][j]) > std::fabs(a[pr][pc])) pr = i, pc = j;
    if (std::fabs(a[pr][pc]) <= 1e-10 * largest) break;
    std::swap(a[rank], a[pr]);
    for (auto& row : a) std::swap(row[rank], row[pc]);
    for (size_t i = rank + 1; i < n; ++i) {
      const double f = a[i][rank] / a[rank][rank];
      for (size_t j = rank; j < n; ++j) a[i][j] -= f * a[rank][j];
    }
  }
  return static_cast<int>(rank);
}

// Every solid conducts.
class ConductingRun : public vxtest::FakeMeshRun {
 public:
  bool SolidIsConductor(int) override { return true; }
};

class AAssemblyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    set_integration_rules(3, 3, 5, 0);
  }
  void TearDown() override { release_integration_rules(); }

  // A box of nx x ny x nz cells over the unit cube, with property 0.
  void MakeBox(int nx, int ny, int nz, vxtest::BoxCells cells) {
    mesh = std::make_unique<VX_Mesh>(0);
    vxtest::BoxMesh box;
    box.nx = nx, box.ny = ny, box.nz = nz;
    box.dx = 1.0 / nx, box.dy = 1.0 / ny, box.dz = 1.0 / nz;
    box.cells = cells;
    box.property = 0;
    box.Fill(mesh.get());
    mesh->GetEdges();
    mesh->solids->ComputeMaxSizes();
  }
  // A potentials, or A-Phi potentials with every node and solid conducting.
  std::unique_ptr<VX_A_Potentials> Potentials(bool nodes) {
    std::unique_ptr<VX_A_Potentials> p;
    if (nodes) {
      for (int i = 0; i < mesh->nodes->Count(); ++i) (*mesh->nodes)[i].state |= VX_Node::Conductor;
      mesh->SetRunServices(&conducting);
      p = std::make_unique<VX_A_Phi_Potentials>(mesh.get());
    } else {
      p = std::make_unique<VX_A_Potentials>(mesh.get());
    }
    p->Create();
    profile = p->MakeMatrixProfile();
    return p;
  }
  std::unique_ptr<VX_BlockSymmetricMatrix<double>> Matrix() {
    return std::make_unique<VX_BlockSymmetricMatrix<double>>(profile.get());
  }
  // The line integral of the field F along every edge, start to end: the edge
  // values of F, one per unknown position.
  template <class Field>
  std::vector<double> EdgeField(VX_A_Potentials& p, int size, Field F) const {
    std::vector<double> x(static_cast<size_t>(size), 0.0);
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const VX_Node& a = (*mesh->nodes)[edge.StartNode()];
      const VX_Node& b = (*mesh->nodes)[edge.EndNode()];
      const double mid[3] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
      double f[3];
      F(mid, f);
      x[static_cast<size_t>(position_of(p.EdgePotential(e)))] =
          f[0] * (b.x - a.x) + f[1] * (b.y - a.y) + f[2] * (b.z - a.z);
    }
    return x;
  }
  // Edge values phi_end - phi_start, and (with nodes) node values -phi.
  std::vector<double> Gradient(VX_A_Potentials& p, int size, bool nodes,
                               const std::vector<double>& phi) const {
    std::vector<double> x(static_cast<size_t>(size), 0.0);
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      x[static_cast<size_t>(position_of(p.EdgePotential(e)))] =
          phi[static_cast<size_t>(edge.EndNode())] - phi[static_cast<size_t>(edge.StartNode())];
    }
    for (int k = 0; nodes && k < mesh->nodes->Count(); ++k)
      x[static_cast<size_t>(position_of(p.NodePotential(k)))] = -phi[static_cast<size_t>(k)];
    return x;
  }

  Materials materials;
  ConductingRun conducting;
  std::unique_ptr<VX_Mesh> mesh;
  std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile;
};

std::vector<double> product(const vxtest::Dense<double>& K, const std::vector<double>& x) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = 0; j < x.size(); ++j) y[i] += K[i][j] * x[j];
  return y;
}

double dot(const std::vector<double>& a, const std::vector<double>& b) {
  double s = 0.0;
  for (size_t i = 0; i < a.size(); ++i) s += a[i] * b[i];
  return s;
}

// A = B0 x r / 2 with B0 = z: curl A = B0.
void half_z_cross_r(const double* r, double* A) {
  A[0] = -r[1] / 2;
  A[1] = r[0] / 2;
  A[2] = 0.0;
}

// On the 2 x 2 x 2 unit box with mu = 1: gradients span the null space (rank = edges -
// nodes + 1) and the energy integral of B0 = z is |B0|^2 times the volume.
TEST_F(AAssemblyTest, BoxCurlCurlMatrixHasTheGradientNullSpaceAndTheFieldEnergy) {
  for (vxtest::BoxCells cells :
       {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Tetrahedra, vxtest::BoxCells::Prisms}) {
    SCOPED_TRACE(static_cast<int>(cells));
    MakeBox(2, 2, 2, cells);
    auto p = Potentials(false);
    auto K = Matrix();
    p->AssembleMagneticMatrix(materials.Magnetic(), *K);
    const int n = p->numVariables;
    ASSERT_EQ(n, mesh->edges->Count());
    const vxtest::Dense<double> dense = vxtest::dense_of(*K);
    EXPECT_EQ(rank_of(dense), n - 27 + 1);
    std::vector<double> phi(27);
    for (size_t k = 0; k < 27; ++k) phi[k] = std::sin(0.3 + 1.7 * static_cast<double>(k));
    for (double v : product(dense, Gradient(*p, n, false, phi))) EXPECT_NEAR(v, 0.0, 1e-12);
    const std::vector<double> a = EdgeField(*p, n, half_z_cross_r);
    EXPECT_NEAR(dot(a, product(dense, a)), 1.0, 1e-12);
  }
}

// Reversing the direction bit of one edge of the only element flips the signs of that
// edge's couplings and keeps its diagonal.
TEST_F(AAssemblyTest, ReversingOneEdgeDirectionFlipsOnlyItsOffDiagonalSigns) {
  MakeBox(1, 1, 1, vxtest::BoxCells::Hexahedra);
  auto p = Potentials(false);
  auto K = Matrix();
  p->AssembleMagneticMatrix(materials.Magnetic(), *K);
  const vxtest::Dense<double> before = vxtest::dense_of(*K);
  VX_SolidElement& element = (*mesh->solids)[0];
  const int local = 5;
  element.edgeDirections[0] ^= 1u << (31 - local);
  const int flipped = position_of(p->EdgePotential(VX_SolidRef(0, mesh.get()).EdgeIndex(local)));
  auto K2 = Matrix();
  p->AssembleMagneticMatrix(materials.Magnetic(), *K2);
  const vxtest::Dense<double> after = vxtest::dense_of(*K2);
  int changed = 0;
  for (size_t i = 0; i < 12; ++i) {
    for (size_t j = 0; j < 12; ++j) {
      const bool one = (static_cast<int>(i) == flipped) != (static_cast<int>(j) == flipped);
      EXPECT_EQ(after[i][j], one ? -before[i][j] : before[i][j]) << i << "," << j;
      changed += one && before[i][j] != 0.0;
    }
  }
  EXPECT_GT(changed, 10);
}

// Only linear, not deformable materials add magnetic terms: the second of two cells
// with another material leaves half the field energy.
TEST_F(AAssemblyTest, MaterialsDecideWhichElementsAddMagneticTerms) {
  const struct {
    int property;
    double energy;
  } cases[] = {{1, 0.5}, {2, 0.5}, {3, 1.0}, {4, 0.5}, {0, 1.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.property);
    MakeBox(2, 1, 1, vxtest::BoxCells::Hexahedra);
    (*mesh->solids)[1].property = c.property;
    auto p = Potentials(false);
    auto K = Matrix();
    p->AssembleMagneticMatrix(materials.Magnetic(), *K);
    const std::vector<double> a = EdgeField(*p, p->numVariables, half_z_cross_r);
    EXPECT_NEAR(dot(a, product(vxtest::dense_of(*K), a)), c.energy, 1e-12);
  }
  MakeBox(1, 1, 1, vxtest::BoxCells::Hexahedra);
  (*mesh->solids)[0].property = 1;
  auto p = Potentials(false);
  auto K = Matrix();
  p->AssembleMagneticMatrix(materials.Magnetic(), *K);
  for (double v : vxtest::all_values(*K)) EXPECT_EQ(v, 0.0);
}

// sigma = 2: the A matrix gives the power integral of a uniform field over the
// conducting elements, and in the A-Phi matrix an edge gradient with the opposite
// node potential carries no current.
TEST_F(AAssemblyTest, ConductivityMatricesOnTheBox) {
  const auto uniform = [](const double*, double* f) { f[0] = 1.0, f[1] = f[2] = 0.0; };
  MakeBox(2, 2, 2, vxtest::BoxCells::Tetrahedra);
  (*mesh->solids)[3].property = 4;  // one tetrahedron (1/48 of the box) does not conduct
  auto pt = Potentials(false);
  auto C = Matrix();
  pt->AssembleCurrentMatrix(materials.Conductivities(), *C);
  const std::vector<double> et = EdgeField(*pt, pt->numVariables, uniform);
  EXPECT_NEAR(dot(et, product(vxtest::dense_of(*C), et)), 2.0 * 47.0 / 48.0, 1e-12);

  MakeBox(2, 2, 2, vxtest::BoxCells::Hexahedra);
  auto p = Potentials(false);
  auto A = Matrix();
  p->AssembleCurrentMatrix(materials.Conductivities(), *A);
  const std::vector<double> e = EdgeField(*p, p->numVariables, uniform);
  EXPECT_NEAR(dot(e, product(vxtest::dense_of(*A), e)), 2.0, 1e-12);

  auto q = Potentials(true);
  auto M = Matrix();
  q->AssembleCurrentMatrix(materials.Conductivities(), *M);
  const int n = q->numVariables;
  ASSERT_EQ(n, 54 + 27);
  const vxtest::Dense<double> dense = vxtest::dense_of(*M);
  std::vector<double> phi(27);
  for (size_t k = 0; k < 27; ++k) phi[k] = std::cos(0.2 + 2.1 * static_cast<double>(k));
  for (double v : product(dense, Gradient(*q, n, true, phi))) EXPECT_NEAR(v, 0.0, 1e-12);
  EXPECT_EQ(rank_of(dense), n - 27);
}

// E = x with sigma = 1: the element heats sum to the volume, from the edge derivatives
// or from the node derivatives u = x alone.
TEST_F(AAssemblyTest, JouleHeatOfAUniformFieldSumsToTheVolume) {
  const VX_3dScalarTensor<double> one(1.0);
  const VX_Conductivity unit{0, &one, nullptr};
  const VX_Conductivity* entries[2] = {&unit, nullptr};
  const VX_ConductivityTable table{entries, 2};
  MakeBox(2, 2, 2, vxtest::BoxCells::Tetrahedra);
  auto A = Potentials(false);
  auto APhi = Potentials(true);
  const VX_SolidElementArray& solids = *mesh->solids;
  VX_SolidMetric<VX_MetricSolidRef> metric(solids.maxNodes, solids.maxEdges);
  VX_MetricSolidRef ref(0, mesh.get(), &metric);
  ref.BindMetric();
  ItemArrays none;
  none.edges.assign(static_cast<size_t>(mesh->edges->Count()), 0.0);
  none.nodes.assign(27, 0.0);
  EXPECT_CHECK_FAILS(A->ElementJouleHeat(ref, none), "CurrentoElementMatrix\\(\\)");
  A->NewCurrentoElementMatrix(table);
  APhi->NewCurrentoElementMatrix(table);

  ItemArrays edgeField = none, nodeField = none;
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    edgeField.edges[static_cast<size_t>(e)] =
        (*mesh->nodes)[edge.EndNode()].x - (*mesh->nodes)[edge.StartNode()].x;
  }
  for (int k = 0; k < 27; ++k) nodeField.nodes[static_cast<size_t>(k)] = (*mesh->nodes)[k].x;

  double qA = 0.0, qEdges = 0.0, qNodes = 0.0;
  for (int e = 0; e < solids.Count(); ++e) {
    ref.index = e;
    ref.BindMetric();
    qA += A->ElementJouleHeat(ref, edgeField);
    qEdges += APhi->ElementJouleHeat(ref, edgeField);
    qNodes += APhi->ElementJouleHeat(ref, nodeField);
    EXPECT_EQ(APhi->ElementJouleHeat(ref, none), 0.0);
  }
  EXPECT_NEAR(qA, 1.0, 1e-13);
  EXPECT_NEAR(qEdges, 1.0, 1e-13);
  EXPECT_NEAR(qNodes, 1.0, 1e-13);

  // One non-zero derivative gives v^2 M(i, i); an element that does not conduct, 0.
  ref.index = 0;
  ref.BindMetric();
  ItemArrays single = none;
  single.edges[static_cast<size_t>(ref.EdgeIndex(2))] = 3.0;
  const double heat = A->ElementJouleHeat(ref, single);
  EXPECT_DOUBLE_EQ(heat, 9.0 * A->CurrentoElementMatrix()->Value(2, 2));
  (*mesh->solids)[0].property = 1;
  EXPECT_EQ(A->ElementJouleHeat(ref, edgeField), 0.0);
  A->DeleteCurrentoElementMatrix();
  APhi->DeleteCurrentoElementMatrix();
}

// Assembly finds its storage positions once per element and adds through them: the
// allocations of one assembly into an existing matrix do not grow with the number of
// elements, so the per-element loop allocates nothing (A and A-Phi unknowns, magnetic
// and conductivity matrices, one element and 27 of every shape).
TEST_F(AAssemblyTest, AssemblyAllocatesNothingPerElement) {
  for (vxtest::BoxCells cells :
       {vxtest::BoxCells::Hexahedra, vxtest::BoxCells::Tetrahedra, vxtest::BoxCells::Prisms}) {
    for (bool nodes : {false, true}) {
      SCOPED_TRACE(std::to_string(static_cast<int>(cells)) + (nodes ? " A-Phi" : " A"));
      long counts[2][2] = {};
      for (int size : {0, 1}) {
        MakeBox(size ? 3 : 1, size ? 3 : 1, size ? 3 : 1, cells);
        auto p = Potentials(nodes);
        auto K = Matrix();
        auto C = Matrix();
        p->AssembleMagneticMatrix(materials.Magnetic(), *K);
        p->AssembleCurrentMatrix(materials.Conductivities(), *C);
        {
          vxtest::AllocationCount count;
          p->AssembleMagneticMatrix(materials.Magnetic(), *K);
          counts[size][0] = count.Count();
        }
        {
          vxtest::AllocationCount count;
          p->AssembleCurrentMatrix(materials.Conductivities(), *C);
          counts[size][1] = count.Count();
        }
      }
      EXPECT_EQ(counts[1][0], counts[0][0]) << "magnetic matrix";
      EXPECT_EQ(counts[1][1], counts[0][1]) << "conductivity matrix";
    }
  }
}

}  // namespace
