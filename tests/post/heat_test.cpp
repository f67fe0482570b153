#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CurrentDensity.h"
#include "post/VX_ElementFluxDensity.h"
#include "post/VX_Heat.h"
#include "post/VX_PostField.h"
#include "postfile/PostFileTestSupport.h"
#include "potential/VX_A_Phi_Potentials.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "source/core/VX_FieldSource.h"
#include "source/core/VX_FieldSources.h"
#include "support/BoxMesh.h"
#include "support/EdgeIntegrals.h"
#include "support/ItemUnknowns.h"
#include "support/JobStop.h"

namespace {

using vxtest::BoxCells;

// Mesh potentials of the kind Base that give every edge, and every node when withNodes,
// one unknown of its own: edge e at position e, node k at position edges + k.
template <class Base>
class OwnUnknowns : public Base {
 public:
  OwnUnknowns(VX_Mesh* mesh, bool withNodes) : Base(mesh), edges(mesh->edges->Count()) {
    this->potentials = std::make_unique<VX_SimpleArray<POTENTIAL>>();
    this->variables = std::make_unique<VX_SimpleArray<VARIABLE>>();
    const int count = edges + (withNodes ? mesh->nodes->Count() : 0);
    for (int i = 0; i < count; ++i) {
      this->potentials->Append(POTENTIAL{1, 0, i});
      this->variables->Append(VARIABLE{i, 0, 1.0});
    }
    nodes = withNodes;
  }
  VX_PotentialRef EdgePotential(int edge) override { return {edge, this}; }
  VX_PotentialRef NodePotential(int node) override {
    return nodes ? VX_PotentialRef{edges + node, this} : VX_PotentialRef{-1, this};
  }

 private:
  int edges;
  bool nodes = false;
};

// A conducting box [-w, w] x [-w, w] x [0, l] of 2 x 2 x 2 cells (material 0, sigma;
// material 1 does not conduct) as the one domain of a mesh set, with the post field
// reading the time derivatives from one vector over the edges (and nodes).
class HeatTest : public ::testing::Test {
 protected:
  static constexpr double w = 0.01, l = 0.1, sigma = 1.0e6, dB = 1.0;

  void Build(BoxCells cells, bool withNodes, double x0 = -w, double y0 = -w, double lx = 2 * w,
             double ly = 2 * w) {
    process_rank = 0;
    vxtest::record_element_types();
    set_integration_rules(3, 3, 5, 0);
    field.reset();
    meshPotentials.reset();
    setPotentials.reset();
    meshSet = std::make_unique<VX_MeshSet>(1);
    mesh = meshSet->OwnMesh();
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.dx = lx / 2;
    box.dy = ly / 2;
    box.dz = l / 2;
    box.origin = {x0, y0, 0.0};
    box.cells = cells;
    box.Fill(mesh);
    mesh->solids->propertyIds = 0;
    for (int k = 0; k < mesh->solids->Count(); ++k) (*mesh->solids)[k].property = 0;
    mesh->GetEdges();
    mesh->solids->ComputeMaxSizes();

    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    for (int id : {1, 2}) {
      auto material = std::make_unique<VX_MagneticSolidProperty>();
      material->id = id;
      if (id == 1) material->conductivity = std::make_unique<VX_LinearProperty<double>>(sigma);
      properties->solids->Add(std::move(material));
    }
    current_properties = properties.get();

    setPotentials = std::make_unique<VX_MeshSetPotentials>(meshSet.get(), &new_A_potentials);
    setPotentials->Create();
    field = std::make_unique<VX_PostField>(meshSet.get(), setPotentials.get(),
                                           VX_FluxDensityOptions{}, potential, analysisType);
    if (withNodes) {
      meshPotentials = std::make_unique<OwnUnknowns<VX_A_Phi_Potentials>>(mesh, true);
    } else {
      meshPotentials = std::make_unique<OwnUnknowns<VX_A_Potentials>>(mesh, false);
    }
    derivative =
        std::make_unique<VX_DenseVector<double>>(mesh->edges->Count() + mesh->nodes->Count());
    for (auto& accessor : field->field.accessors) {
      accessor.entries[0] = {meshPotentials.get(), derivative.get()};
    }
  }
  void TearDown() override { current_properties = nullptr; }

  template <class Field>
  void SetEdges(Field a) {
    vxtest::set_edge_integrals(*mesh, a, *derivative);
  }
  // dA/dt = 1/2 dB/dt z-hat x r.
  void RotatingField() {
    SetEdges([](const VX_3dVector& r) { return VX_3dVector{-0.5 * dB * r.y, 0.5 * dB * r.x, 0}; });
  }

  std::unique_ptr<VX_MeshSet> meshSet;
  VX_Mesh* mesh = nullptr;
  std::unique_ptr<VX_PropertiesSet> properties;
  std::unique_ptr<VX_MeshSetPotentials> setPotentials;
  std::unique_ptr<VX_MeshPotentials> meshPotentials;
  std::unique_ptr<VX_DenseVector<double>> derivative;
  VX_PotentialSettings potential;
  VX_AnalysisType analysisType;  // the run's analysis kind the field reads
  std::unique_ptr<VX_PostField> field;
};

// The eddy currents of a uniformly changing axial flux: Q = (2/3) sigma dB^2 w^4 l, and at
// every element centre J = -sigma 1/2 dB z-hat x r_c with Q = J . E, on hexahedra and on
// tetrahedra, with and without node unknowns (all node values 0).
TEST_F(HeatTest, HeatOfACirculatingCurrentIsExact) {
  const double expected = 2.0 / 3.0 * sigma * dB * dB * std::pow(w, 4) * l;
  EXPECT_NEAR(expected, 6.667e-4, 1e-7);
  for (const BoxCells cells : {BoxCells::Hexahedra, BoxCells::Tetrahedra}) {
    for (const bool withNodes : {false, true}) {
      SCOPED_TRACE(testing::Message() << (cells == BoxCells::Hexahedra ? "hexa" : "tetra")
                                      << (withNodes ? " A-phi" : " A"));
      Build(cells, withNodes);
      RotatingField();
      VX_Heat heat(*field);
      heat.Calculate();
      EXPECT_NEAR(heat.total, expected, 1e-10 * expected);
      ASSERT_EQ(heat.materialTotals.size(), 2u);
      EXPECT_NEAR(heat.materialTotals[0], expected, 1e-10 * expected);
      EXPECT_EQ(heat.materialTotals[1], 0.0);
      ASSERT_EQ(heat.values.size(), static_cast<size_t>(mesh->solids->Count()));

      VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
      VX_MetricSolidRef element(0, mesh, &metric);
      for (int k = 0; k < mesh->solids->Count(); ++k) {
        element.index = k;
        element.BindMetric();
        const double* c = element.Type()->centre;
        VX_3dPoint rc;
        element.LocalToGlobal(c[0], c[1], c[2], &rc);
        double J[3], Q;
        J_and_Q_in_a_v_element(element, c[0], c[1], c[2], *field, J, &Q);
        const double Jx = sigma * 0.5 * dB * rc.y, Jy = -sigma * 0.5 * dB * rc.x;
        const double scale = sigma * dB * w;
        EXPECT_NEAR(J[0], Jx, 1e-10 * scale);
        EXPECT_NEAR(J[1], Jy, 1e-10 * scale);
        EXPECT_NEAR(J[2], 0.0, 1e-10 * scale);
        EXPECT_NEAR(Q, (Jx * Jx + Jy * Jy) / sigma, 1e-10 * scale * scale / sigma);
      }
    }
  }
}

// A uniform current along a bar of section S and length L from node potentials
// V = -E0 . r alone: the heat is I^2 L / (sigma S), I = sigma E0 S; with edge unknowns
// only the node values are not read and nothing heats.
TEST_F(HeatTest, JouleHeatOfAUniformCurrentFromNodePotentials) {
  const double E0 = 2.5e-3, a = 0.02, b = 0.03;
  for (const BoxCells cells : {BoxCells::Hexahedra, BoxCells::Tetrahedra}) {
    Build(cells, true, 0.0, 0.0, a, b);
    const int edges = mesh->edges->Count();
    for (int k = 0; k < mesh->nodes->Count(); ++k) {
      derivative->At(edges + k) = -E0 * (*mesh->nodes)[k].z;
    }
    const double S = a * b;
    const double I = sigma * E0 * S;
    const double expected = I * I * l / (sigma * S);
    VX_Heat heat(*field);
    heat.Calculate();
    EXPECT_NEAR(heat.total, expected, 1e-10 * expected);
  }
}

// Only conductors of time-dependent or steady-current analyses carry their own current;
// a source region adds its J and Q wherever it holds the point, also in an element that
// does not conduct.
TEST_F(HeatTest, CurrentAtAPointTakesConductorsAndSourceRegions) {
  struct UniformSource : VX_FieldSource {
    bool CurrentDensity(const VX_SolidRef& element, double, double, double, double* J,
                        double* Q) override {
      if (element.index % 2) return false;
      J[0] = 1.0e6;
      J[1] = J[2] = 0.0;
      *Q = 2.0;
      return true;
    }
  };
  Build(BoxCells::Hexahedra, false);
  RotatingField();
  (*mesh->solids)[2].property = 1;  // a source element that does not conduct
  VX_FieldSources sources;
  auto source = std::make_unique<UniformSource>();
  source->amplitude = 3.0;
  sources.Add(std::move(source));
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  VX_MetricSolidRef element(0, mesh, &metric);
  struct Case {
    int staticKind, steadyCurrent, element;
    bool withSources;
    int result;
    double Jx, Q;  // the source's part
    bool own;      // the conductor's own current adds
  } cases[] = {
      {1, 0, 1, true, 0, 0.0, 0.0, false},     // static conductor outside the sources
      {1, 0, 0, true, 1, 3.0e6, 18.0, false},  // static conductor in a source region
      {0, 0, 1, false, 1, 0.0, 0.0, true},     // transient conductor
      {1, 1, 1, false, 1, 0.0, 0.0, true},     // steady-current conductor
      {0, 0, 2, true, 1, 3.0e6, 18.0, false},  // a non-conductor in a source region
      {0, 0, 4, true, 1, 3.0e6, 18.0, true},   // conductor and source add up
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.element);
    analysisType.staticKind = c.staticKind;
    analysisType.steadyCurrent = c.steadyCurrent;
    element.index = c.element;
    element.BindMetric();
    const double* at = element.Type()->centre;
    double own[3] = {0, 0, 0}, ownQ = 0.0;
    if (c.own) J_and_Q_in_a_v_element(element, at[0], at[1], at[2], *field, own, &ownQ);
    double J[3], Q;
    EXPECT_EQ(J_and_Q_at_a_point(element, at[0], at[1], at[2], *field,
                                 c.withSources ? &sources : nullptr, J, &Q),
              c.result);
    EXPECT_DOUBLE_EQ(J[0], c.Jx + own[0]);
    EXPECT_DOUBLE_EQ(J[1], own[1]);
    EXPECT_DOUBLE_EQ(Q, c.Q + ownQ);
  }
}

// A uniform dA/dt = (0, 0, c) drives E = (0, 0, -c) through the box and along a thin
// sheet (material 7, sigma_t, thickness t) on the plane x = 0: the sheet's heat is
// sigma_t c^2 t 2 w l, its facets follow the solids in the heat values, its SMAT row
// follows the MAT rows and the total holds both.
TEST_F(HeatTest, ThinConductorSheetsHeatInTheTableAndTheTotal) {
  const double c = 0.3, sigmaT = 4.0e6, t = 1.0e-3;
  Build(BoxCells::Hexahedra, false);
  vxtest::BoxMesh box;
  box.nx = box.ny = box.nz = 2;
  box.dx = box.dy = w;
  box.dz = l / 2;
  box.origin = {-w, -w, 0.0};
  box.AddFacetsAtX(mesh, 1, 7, 100);
  mesh->GetEdges();
  meshSet->thinConductorFacetTotal = mesh->facets->Count();
  properties->faces = std::make_unique<VX_FaceProperties>();
  auto sheet = std::make_unique<ThinConductorProperty>(
      1.0, std::make_unique<VX_LinearProperty<double>>(sigmaT), t);
  sheet->id = 7;
  properties->faces->Append(sheet.release());
  meshPotentials = std::make_unique<OwnUnknowns<VX_A_Potentials>>(mesh, false);
  derivative = std::make_unique<VX_DenseVector<double>>(mesh->edges->Count());
  for (auto& accessor : field->field.accessors) {
    accessor.entries[0] = {meshPotentials.get(), derivative.get()};
  }
  SetEdges([&](const VX_3dVector&) { return VX_3dVector{0.0, 0.0, c}; });

  VX_Heat heat(*field);
  heat.Calculate();
  const double solids = sigma * c * c * 4 * w * w * l;
  const double thin = sigmaT * c * c * t * 2 * w * l;
  ASSERT_EQ(heat.values.size(), static_cast<size_t>(mesh->solids->Count() + 4));
  double facets = 0.0;
  for (size_t k = static_cast<size_t>(mesh->solids->Count()); k < heat.values.size(); ++k) {
    facets += heat.values[k];
  }
  EXPECT_NEAR(facets, thin, 1e-10 * thin);
  ASSERT_EQ(heat.materialTotals.size(), 3u);
  EXPECT_NEAR(heat.materialTotals[2], thin, 1e-10 * thin);
  EXPECT_NEAR(heat.total, solids + thin, 1e-10 * (solids + thin));

  vxtest::CapturedStream out;
  heat.PrintTable(out.Stream());
  char expected[400];
  std::snprintf(expected, sizeof expected,
                "*** Total Joule heatin loss in regions  **********************\n"
                "        MAT No.       Q (W)\n"
                "            1      %11.4e\n"
                "            7      %11.4e\n"
                "        Total      %11.4e\n\n\n",
                solids, thin, solids + thin);
  EXPECT_EQ(out.Text(), expected);
}

// Potentials that are not edge vector potentials are named for refusal; POTENTIAL 4,
// refused at input, fails a consistency check.
TEST_F(HeatTest, RefusalsOfFieldsWithoutEddyCurrents) {
  Build(BoxCells::Hexahedra, false);
  EXPECT_EQ(heat_refusal(*field), nullptr);
  field->options.reducedEverywhere = true;
  EXPECT_CHECK_FAILS(heat_refusal(*field), "POTENTIAL 4");
  field->options.reducedEverywhere = false;
  vxtest::ItemUnknowns plain(mesh->edges->Count(), 0);
  field->field.accessors[1].entries[0].potentials = &plain;
  EXPECT_NE(std::string(heat_refusal(*field)).find("edge vector potentials"), std::string::npos);
}

}  // namespace
