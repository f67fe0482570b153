#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/type/HEXA_N8E12.h"
#include "matrix/solver/VX_IterationSettings.h"
#include "source/SourceFixtures.h"
#include "source/core/VX_FieldSources.h"
#include "source/regional/VX_CurrentRegularization.h"
#include "source/regional/VX_ELMCUR.h"

namespace {

using vxtest::EdgeUnknowns;

constexpr double pi = 3.141592653589793;

// A closed ring of hexahedra about the z axis: `around` sections of 2 x 2 elements
// (radial from r0, axial from 0, element size h), local zeta running around the ring,
// so that a current from face 1 to face 2 circles it. Every node is then moved at
// random by up to `distortion` h in each direction. Element e of section k is
// 4 k + (its place in the section); material index 0.
void fill_ring(VX_Mesh* mesh, int around, double r0, double h, double distortion) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> u(-distortion * h, distortion * h);
  for (int k = 0; k < around; ++k) {
    const double t = 2 * pi * k / around;
    for (int j = 0; j < 3; ++j) {
      for (int i = 0; i < 3; ++i) {
        const double r = r0 + j * h;
        VX_Node node;
        node.x = r * std::cos(t) + u(random);
        node.y = r * std::sin(t) + u(random);
        node.z = i * h + u(random);
        node.id = mesh->nodes->Count() + 1;
        mesh->nodes->Append(node);
        mesh->nodes->Widen(node.id);
      }
    }
  }
  const auto index = [around](int i, int j, int k) { return 9 * (k % around) + 3 * j + i; };
  const int type = HEXA_N8E12::Instance()->RegistryIndex();
  for (int k = 0; k < around; ++k) {
    for (int j = 0; j < 2; ++j) {
      for (int i = 0; i < 2; ++i) {
        // xi along z, eta along r, zeta around: a right-handed element.
        int* nodes = mesh->solids->Append(mesh->solids->Count() + 1, type, 0, 8);
        const int corners[8][3] = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0},
                                   {0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}};
        for (int c = 0; c < 8; ++c) {
          nodes[c] = index(i + corners[c][0], j + corners[c][1], k + corners[c][2]);
        }
      }
    }
  }
  vxtest::finish_mesh(mesh);
}

class RegularizationTest : public vxtest::SourceMeshTest {
 protected:
  void SetUp() override {
    SourceMeshTest::SetUp();
    system_blocks = std::make_unique<SystemBlocks>();
    for (int id = 1; id <= 2; ++id) AddMaterial(id, 1e-6);
    Open("");
  }
  void TearDown() override {
    system_blocks.reset();
    SourceMeshTest::TearDown();
  }
  // An element current on the ring, the density j (A/m2) times each element's entry
  // face, SIGMA 1, with or without its regularisation, its load vectors made.
  VX_ELMCUR& Source(bool regularized, double j = 200.0) {
    sources = std::make_unique<VX_FieldSources>();
    auto source = std::make_unique<VX_ELMCUR>();
    auto region = std::make_unique<VX_ELMCUR_Region>((*properties->solids)[0], 0, 1);
    region->IN_SURFACE = 1;
    region->OUT_SURFACE = 2;
    region->CURRENT_OP = 1;
    region->current = j;
    region->conductivity = 1.0;
    source->regions.push_back(std::move(region));
    source->ID = 1;
    sources->Add(std::move(source));
    SourceAnalysis settings;
    settings.regularization = regularized;
    settings.iccgConvergence = 1e-10;
    sources->MakeLoadVectors(set.get(), potentials.get(), settings);
    return static_cast<VX_ELMCUR&>(*sources->Source(0));
  }
  // The integral of grad N_n . (J - grad phi) over the region elements, per mesh node,
  // with the source's corrected current at the points of a finer rule than the loads'.
  std::vector<double> CorrectedNodeLoad(VX_ELMCUR& source, std::vector<double>* section,
                                        int around) {
    std::vector<double> load(static_cast<size_t>(mesh->nodes->Count()), 0.0);
    if (section) section->assign(static_cast<size_t>(around), 0.0);
    const VX_SolidElementRegion& region = *source.regions[0];
    VX_SolidMetric<VX_MetricSolidRef> metric(8, 12);
    const auto A = region.NewA_J_LoadElementVector(12);
    const GaussRule& rule = *integration_rule_table[HEXA_N8E12::Instance()->ShapeCode()];
    for (size_t i = 0; i < region.elements.size(); ++i) {
      VX_MetricSolidRef ref(region.elements[i], mesh, &metric);
      ref.BindMetric();
      A->SetListPosition(static_cast<int>(i));
      A->SetElement(ref);
      for (int p = 0; p < rule.count; ++p) {
        metric.Evaluate(rule.coordinates[0][p], rule.coordinates[1][p], rule.coordinates[2][p]);
        double J[3];
        A->PointCurrentDensity(J);
        metric.ComputeGlobalGradients();
        const double w = rule.weights[p] * metric.Determinant();
        const double* g = metric.global_gradients.get();
        for (int n = 0; n < 8; ++n) {
          const double flux = w * (J[0] * g[3 * n] + J[1] * g[3 * n + 1] + J[2] * g[3 * n + 2]);
          load[static_cast<size_t>(ref.NodeIndex(n))] += flux;
          // chi: the node functions of the section's out side (local nodes 5 to 8).
          if (section && n >= 4) (*section)[i / 4] += flux;
        }
      }
    }
    return load;
  }

  std::unique_ptr<EdgeUnknowns> potentials;
  std::unique_ptr<VX_FieldSources> sources;
};

// A density on the distorted ring gives each element the current of its own entry face,
// so neighbours around the ring carry different currents: without the regularisation
// charge piles onto the faces between them and the current differs from section to
// section. With it, J - grad phi has no node load anywhere and the same current
// through every section, the mean of the element currents around the ring within 1 %.
// (A per-element current on hexahedra needs no correction: the pattern's J has no
// normal component on the side faces, so every face's flux matches its neighbour's.)
TEST_F(RegularizationTest, TheCorrectedCurrentOfADistortedRingIsConserved) {
  const int around = 16;
  fill_ring(mesh, around, 1.0, 0.1, 0.2);
  potentials = std::make_unique<EdgeUnknowns>(mesh);
  std::vector<double> plain, corrected;
  const std::vector<double> before = CorrectedNodeLoad(Source(false), &plain, around);
  const double plainResistance = (*sources->resistance)(0, 0);
  std::vector<double> plainLoad;
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    plainLoad.push_back(sources->Source(0)->loadVector->Own()->Get(e));
  }
  VX_ELMCUR& source = Source(true);
  ASSERT_NE(source.regularization, nullptr);
  const std::vector<double> after = CorrectedNodeLoad(source, &corrected, around);
  // The regularisation changes the load and the resistance.
  EXPECT_GT(std::fabs((*sources->resistance)(0, 0) - plainResistance), 1e-6 * plainResistance);
  double change = 0.0, largest = 0.0;
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    const double value = plainLoad[static_cast<size_t>(e)];
    change = std::max(change, std::fabs(source.loadVector->Own()->Get(e) - value));
    largest = std::max(largest, std::fabs(value));
  }
  EXPECT_GT(change, 1e-3 * largest);
  double largestBefore = 0.0, largestAfter = 0.0;
  for (size_t n = 0; n < before.size(); ++n) {
    largestBefore = std::max(largestBefore, std::fabs(before[n]));
    largestAfter = std::max(largestAfter, std::fabs(after[n]));
  }
  EXPECT_GT(largestBefore, 0.05);
  EXPECT_LT(largestAfter, 1e-6 * largestBefore);
  const auto [low, high] = std::minmax_element(plain.begin(), plain.end());
  EXPECT_GT(*high - *low, 0.01 * 8.0);
  double mean = 0.0;
  for (double current : plain) mean += current / around;
  for (double current : corrected) {
    EXPECT_NEAR(current, corrected[0], 1e-9 * mean);
    EXPECT_NEAR(current, mean, 0.01 * mean);
  }
}

// On the undistorted ring every element's entry face equals its neighbour's exit face,
// so the current has no charge anywhere and the node load cancels to rounding; no node
// is held, so the grad-grad matrix is singular. The regularisation is converged without
// an iteration and leaves the load as it was.
TEST_F(RegularizationTest, AChargeFreeClosedRingConvergesWithoutCorrection) {
  const int around = 16;
  fill_ring(mesh, around, 1.0, 0.1, 0.0);
  potentials = std::make_unique<EdgeUnknowns>(mesh);
  Source(false);
  std::vector<double> plainLoad;
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    plainLoad.push_back(sources->Source(0)->loadVector->Own()->Get(e));
  }
  VX_ELMCUR& source = Source(true);
  const auto& regularization =
      static_cast<const VX_CurrentRegularizationPotentials&>(*source.regularization);
  EXPECT_EQ(regularization.record.status, cg_converged);
  EXPECT_EQ(regularization.record.bestIteration, 0);
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    EXPECT_EQ(source.loadVector->Own()->Get(e), plainLoad[static_cast<size_t>(e)]);
  }
}

// Two regions of the source on neighbouring elements: their shared nodes have one
// unknown each.
TEST_F(RegularizationTest, ANodeSharedByTwoRegionsHasOneUnknown) {
  vxtest::BoxMesh box;
  box.nx = 2;
  box.property = 0;
  box.Fill(mesh);
  (*mesh->solids)[1].property = 1;
  vxtest::finish_mesh(mesh);
  potentials = std::make_unique<EdgeUnknowns>(mesh);
  auto source = std::make_unique<VX_ELMCUR>();
  for (int m = 0; m < 2; ++m) {
    auto region = std::make_unique<VX_ELMCUR_Region>((*properties->solids)[m], m, 1);
    region->IN_SURFACE = 1;
    region->OUT_SURFACE = 2;
    region->current = 1.0;
    source->regions.push_back(std::move(region));
  }
  sources = std::make_unique<VX_FieldSources>();
  sources->Add(std::move(source));
  SourceAnalysis settings;
  settings.regularization = true;
  settings.iccgConvergence = 1e-10;
  sources->MakeLoadVectors(set.get(), potentials.get(), settings);
  auto& regularization = static_cast<VX_CurrentRegularizationPotentials&>(
      *static_cast<VX_ELMCUR&>(*sources->Source(0)).regularization);
  EXPECT_EQ(regularization.OwnMeshPotentials()->numVariables, 12);
}

}  // namespace
