#include <gtest/gtest.h>

#include <complex>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "TimeEvolutionsReset.h"
#include "domain/VX_DomainVectors.h"
#include "element/VX_ElementRef.h"
#include "io/VX_File.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/block/VX_DomainVectorProfile.h"
#include "mesh/core/VX_GapElementSet.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "potential/VX_NodePotentials.h"
#include "source/core/VX_FieldSources.h"
#include "source/core/VX_TimeEvolutions.h"
#include "source/core/calculate_load_vector.h"
#include "source/surface/VX_SurfaceSources.h"
#include "source/surface/VX_WaveGuideMode.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"

// The surface sources: fixed-potential and fixed-charge surfaces (EPOTSUF) and fixed-
// current surfaces (SUFCUR), their cards, their own unknowns and records, and the AC
// right-hand side of a SUFCUR.
namespace {

constexpr double pi = 3.14159265358979323846;

// Resolved face materials: index 0 the face id 5, index 1 the gap face id 6, index 2
// the face id 7.
class FaceList : public VX_MeshMaterialList {
 public:
  int Count() const override { return 3; }
  int Id(int index) const override { return 5 + index; }
  void AppendDefault(int) override {}
  void ShrinkToFit() override {}
};
// The run's face materials of FaceList, index 1 a gap.
class GapFaceRun : public vxtest::FakeMeshRun {
 public:
  GapFaceRun() { faceMaterials = &faces; }
  bool FaceIsGap(int property) override { return property == 1; }
  FaceList faces;
};

// Node potentials in which every node holds its own unknown (node i at position i).
class NodeUnknowns : public VX_NodePotentials {
 public:
  explicit NodeUnknowns(VX_Mesh* m) : VX_NodePotentials(m) {
    for (int i = 0; i < m->nodes->Count(); ++i) SetNodeVariable(i, i + 1, 1.0);
    numVariables = m->nodes->Count();
  }
};

class SurfaceSourcesTest : public vxtest::CardFileTest {
 protected:
  void SetUp() override {
    CardFileTest::SetUp();
    vxtest::record_element_types();
    // A 2 x 1 x 1 bar with the facets of face id 5 at x = 0 (ids 100...) and of the gap
    // face id 6 at x = 2 (ids 200...).
    box.nx = 2;
    box.Fill(&mesh);
    box.AddFacetsAtX(&mesh, 0, 0, 100);
    box.AddFacetsAtX(&mesh, 2, 1, 200);
    mesh.facets->propertyIds = 0;
  }
  void TearDown() override {
    vxtest::reset_time_evolutions();
    CardFileTest::TearDown();
  }
  VX_FieldSources& Read(const std::string& cards, bool electric, bool staticAnalysis = false) {
    SourceAnalysis settings;
    settings.electric = electric;
    settings.staticAnalysis = staticAnalysis;
    settings.potential = &potential;
    sources = std::make_unique<VX_FieldSources>();
    sources->Read(Open("SOURCE\n" + cards + "END\n"), settings);
    return *sources;
  }
  // The nodes of the bar in the plane x = i dx.
  std::vector<int> NodesAtX(int i) const {
    std::vector<int> nodes;
    for (int k = 0; k <= box.nz; ++k) {
      for (int j = 0; j <= box.ny; ++j) nodes.push_back(box.NodeId(i, j, k) - 1);
    }
    return nodes;
  }

  GapFaceRun run;
  vxtest::BoxMesh box;
  VX_Mesh mesh{0, &run};
  // The potential settings a SUFCUR card writes.
  VX_PotentialSettings potential;
  std::unique_ptr<VX_FieldSources> sources;
};

// The one variable of the source's potential in the potentials.
VARIABLE variable_of(VX_FieldSource& source, VX_MeshPotentials& own) {
  VX_MeshPotentials* table[] = {&own};
  int count = 0;
  const VARIABLE* v = source.PotentialIndex(table, 1).Variables(count);
  EXPECT_EQ(count, 1);
  return v ? *v : blank_variable;
}

TEST_F(SurfaceSourcesTest, CardsOfSurfaceSources) {
  const char* const sufcurStatic =
      "Error in card No.2 in file input\n Line 2 of file input, card \"*SUFCUR * SERIES_NO * "
      "TIME_ID * SURFACE_MAT_ID * VARIABLE::CURRENT * IN_ROTOR *\": SUFCUR 4 1 6 0 0\n SUFCUR: a "
      "fixed-current surface drives its current "
      "through the voltage across its cut, which only AC and transient analyses solve\n";
  const struct {
    const char* cards;
    bool electric;
    bool staticAnalysis;
    const char* refusal;  // null: accepted
  } cases[] = {
      {"EPOTSUF 3 5 1 0\n", true, true, nullptr},
      {"EPOTSUF 3 5 1 0 4\n", true, true, nullptr},
      {"EPOTSUF 3 5 1 0\n", false, true,
       "**** EPOTSUF can be used only in electro_static calculation.****\n"},
      {"EPOTSUF 3 5 1 0 -1\n", true, true, "Error in card No.2"},
      {"EPOTSUF 3 5 2 0\n", true, true, "Error in card No.2"},
      {"EPOTSUF 0 5 0 0\n", true, true, "Error in card No.2"},
      // Static runs (with steps or of steady currents too) form no conductivity matrix.
      {"SUFCUR 4 1 6 0 0\n", false, true, sufcurStatic},
      {"SUFCUR 4 1 6 0 0\n", false, false, nullptr},
      {"SUFCUR 4 1 6 0 2\n", false, false, "Error in card No.2"},
      {"SUFCUR 4 -1 6 0 0\n", false, false, "Error in card No.2"},
      {"SUFCUR 4 1 0 0 0\n", false, false, "Error in card No.2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.cards);
    if (c.refusal) {
      EXPECT_STOP(Read(c.cards, c.electric, c.staticAnalysis), 1, "");
      EXPECT_NE(Check().find(c.refusal), std::string::npos) << Check();
    } else {
      EXPECT_EQ(Read(c.cards, c.electric, c.staticAnalysis).Count(), 1);
    }
  }

  potential.edge_only_option = 1;
  VX_FieldSources& s = Read("EPOTSUF 3 5 1 2\nSUFCUR 4 1 6 0 1 7\nSUFCUR 5 0 6 2.5 0\n", true);
  const auto& epot = *static_cast<const ELECTRIC_POTENTIAL_SURFACE*>(s.Source(0));
  EXPECT_EQ(epot.typeCode, epotsuf_source);
  EXPECT_EQ(epot.ID, 3);
  EXPECT_EQ(epot.SURFACE_MAT_ID, 5);
  EXPECT_EQ(epot.POT_OR_CHARGE, 1);
  EXPECT_EQ(epot.TIME_ID, 2);
  const auto& sufcur = *static_cast<const CURRENT_FIX_SURFACE*>(s.Source(1));
  EXPECT_EQ(sufcur.typeCode, sufcur_source);
  EXPECT_EQ(sufcur.SURFACE_MAT_ID, 6);
  EXPECT_EQ(sufcur.CURRENT, 1.0);  // 0 on the card
  EXPECT_EQ(sufcur.IN_ROTOR, 1);
  EXPECT_EQ(sufcur.option, 7);
  EXPECT_EQ(sufcur.conductor, 0);
  EXPECT_EQ(static_cast<const CURRENT_FIX_SURFACE*>(s.Source(2))->CURRENT, 2.5);
  // A SUFCUR switches the magnetic unknowns to edges and nodes.
  EXPECT_EQ(potential.edge_only_option, 0);
  EXPECT_NE(Check().find("*EPOTSUF  *  SERIES_NO  * SURFACE_MAT_ID * POT_OR_CHARGE * TIME_ID *\n"
                         "EPOTSUF 3 5 1 2\n*SUFCUR  *  SERIES_NO * TIME_ID * SURFACE_MAT_ID * "
                         "VARIABLE::CURRENT * IN_ROTOR *\nSUFCUR 4 1 6 0 1 7\n"),
            std::string::npos);
}

// Charge and potential surfaces are numbered apart, once each; the nodes of a surface's
// facets share its one variable; a SUFCUR has no unknown until its cut is tied.
TEST_F(SurfaceSourcesTest, SurfaceUnknownsAndTheirRecords) {
  VX_FieldSources& s = Read("EPOTSUF 1 5 1 0\nEPOTSUF 2 6 0 0\nEPOTSUF 3 7 1 0\n", true);
  EXPECT_EQ(s.chargeSurfaces, 2);
  EXPECT_EQ(s.potentialSurfaces, 1);
  auto sufcur = std::make_unique<CURRENT_FIX_SURFACE>();
  sufcur->ID = 4;
  sufcur->SURFACE_MAT_ID = 6;
  s.Add(std::move(sufcur));
  s.Add(std::make_unique<WAVE_GUIDE_MODE>())->ID = 5;

  NodeUnknowns own(&mesh);
  const int nodes = mesh.nodes->Count();
  s.AssignPotentials(&own);
  struct Expected {
    int position;  // 1-based
    int name;
  };
  const Expected expected[] = {{1, 4}, {1, 3}, {2, 4}};
  for (int i = 0; i < 3; ++i) {
    const VARIABLE v = variable_of(*s.Source(i), own);
    EXPECT_EQ(v.position + 1, expected[i].position) << i;
    EXPECT_EQ(v.name, expected[i].name) << i;
    EXPECT_EQ(v.coefficient, 1.0) << i;
  }
  EXPECT_EQ(own.numVariables, nodes);
  VX_MeshPotentials* table[] = {&own};
  EXPECT_EQ(s.Source(3)->PotentialIndex(table, 1).index, -1);
  const int surface5 = s.Source(0)->PotentialIndex(table, 1).index;
  const int surface6 = s.Source(1)->PotentialIndex(table, 1).index;
  for (const int n : NodesAtX(0)) EXPECT_EQ(own.NodePotentialIndex(n), surface5) << n;
  for (const int n : NodesAtX(2)) EXPECT_EQ(own.NodePotentialIndex(n), surface6) << n;
  for (const int n : NodesAtX(1)) {
    EXPECT_NE(own.NodePotentialIndex(n), surface5);
    EXPECT_NE(own.NodePotentialIndex(n), surface6);
  }

  // The records of codes 17, 16 and 18 read back as the same indices.
  std::vector<int> indices;
  for (int i = 0; i < s.Count(); ++i)
    indices.push_back(s.Source(i)->PotentialIndex(table, 1).index);
  EXPECT_EQ(indices[4], -1);
  {
    VX_BinaryFile file("potentials");
    file.Open("w");
    s.WritePotentialIndices(file, table, 1);
    file.Close();
  }
  const std::string bytes = dir.Read("potentials");
  int32_t head[3];
  std::memcpy(head, bytes.data(), sizeof head);
  EXPECT_EQ(head[0], 17);
  EXPECT_EQ(head[1], 1);
  EXPECT_EQ(head[2], 1);
  for (int i = 0; i < s.Count(); ++i) {
    s.Source(i)->ResetPotentialIndex();
    EXPECT_EQ(s.Source(i)->PotentialIndex(table, 1).index, -1);
  }
  {
    VX_BinaryFile file("potentials");
    file.Open("r");
    s.ReadPotentialIndices(file, table, 1);
    file.Close();
  }
  for (int i = 0; i < s.Count(); ++i)
    EXPECT_EQ(s.Source(i)->PotentialIndex(table, 1).index, indices[i]);

  // Another order of sources does not match the file.
  VX_FieldSources other;
  other.Add(std::make_unique<CURRENT_FIX_SURFACE>())->ID = 4;
  VX_BinaryFile file("potentials");
  file.Open("r");
  EXPECT_STOP(other.ReadPotentialIndices(file, table, 1), 1,
              "does not hold the potential index of field source SERIES_NO 4");
  file.Close();
}

TEST_F(SurfaceSourcesTest, AFixedCurrentSurfaceMustBeMadeOfGapFacets) {
  CURRENT_FIX_SURFACE source;
  source.ID = 8;
  source.SURFACE_MAT_ID = 5;
  NodeUnknowns own(&mesh);
  EXPECT_STOP(source.TieCutSurface(mesh, own), 1,
              "SUFCUR SERIES_NO 8: the facet ID 100 of SURFACE_MAT_ID 5 is not a gap facet");
}

// The right-hand sides at the voltage unknown V of a SUFCUR: the phasor of its time
// function in AC runs, theta I(t) + (1 - theta) I(t - dt) in transient steps; nothing
// without a time function.
TEST_F(SurfaceSourcesTest, AFixedCurrentAddsItsCurrentAtItsVoltageUnknown) {
  VX_FieldSources s;
  auto* source = static_cast<CURRENT_FIX_SURFACE*>(s.Add(std::make_unique<CURRENT_FIX_SURFACE>()));
  source->SURFACE_MAT_ID = 6;
  NodeUnknowns own(&mesh);
  const int n = own.numVariables + 1;
  int jump = -1;
  own.NewPotential(&jump, CURRENT_FIX_SURFACE::variable_name, n, 1.0);
  own.numVariables = n;
  source->potentials = &own;
  source->ownPotentialIndex = jump;
  VX_DomainVectorProfile profile(1);
  auto* blocks = new VX_BlockVectorProfile();
  blocks->AppendBlock(n);
  profile.SetOwnProfile(blocks);

  TimeFunctionContext ac;
  ac.ac = true;
  const VX_AcFrequency fifty_hertz{50.0};
  ac.frequency = &fifty_hertz;
  ac.release = 8.0;
  time_evolutions.Read(Open("1\n1 2\n2 0.02 90\n"), ac);
  VX_DomainVectors<std::complex<double>> b(&profile);
  b.Zero();
  const VX_Vector<std::complex<double>>& values = *b.Own()->GetBlock(0);
  calculate_load_vector_ac(s, 2 * pi * 50, b);  // TIME_ID 0: nothing
  for (int i = 0; i < n; ++i) EXPECT_EQ(values.Get(i), 0.0);
  source->timeEvolution = time_evolutions.Find(1);
  calculate_load_vector_ac(s, 2 * pi * 50, b);
  for (int i = 0; i < n - 1; ++i) EXPECT_EQ(values.Get(i), 0.0);
  EXPECT_NEAR(values.Get(n - 1).real(), 0.0, 1e-15);
  EXPECT_NEAR(values.Get(n - 1).imag(), 2.0, 1e-15);

  // I(t) = 1 + 2 t: theta 0.5 over the step from 0.5 s to 1 s gives 2.5 A.
  vxtest::reset_time_evolutions();
  TimeFunctionContext transient;
  transient.release = 8.0;
  time_evolutions.Read(Open("1\n1 0\n1.0 2.0 0 0 0 0 0\n0 0\n"), transient);
  source->timeEvolution = time_evolutions.Find(1);
  VX_DomainVectors<double> load(&profile);
  load.Zero();
  load.SetAccumulated(false);
  TransientWeights weights;
  weights.theta = 0.5;
  calculate_load_vector_transient(s, 0.5, 1.0, 0.5, weights, load, load);
  const VX_Vector<double>& real = *load.Own()->GetBlock(0);
  for (int i = 0; i < n - 1; ++i) EXPECT_EQ(real.Get(i), 0.0);
  EXPECT_NEAR(real.Get(n - 1), 2.5, 1e-15);
}

// The electrostatic block of the load-vector file: c x c doubles of the charge
// surfaces, read back into the container.
TEST_F(SurfaceSourcesTest, TheChargeBlockOfTheLoadVectorFile) {
  VX_FieldSources& s = Read("EPOTSUF 1 5 1 0\nEPOTSUF 2 6 0 0\nEPOTSUF 3 7 1 0\n", true);
  SourceAnalysis electric;
  electric.electric = true;
  {
    VX_BinaryFile file("load_vector");
    file.Open("w");
    s.WriteLoadVectors(&file, 12, electric);
    file.Close();
  }
  EXPECT_EQ(dir.Read("load_vector").size(), 4u + 3 * 8 + 4 * 8);
  s.chargeMatrix.assign(1, 9.0);
  {
    VX_BinaryFile file("load_vector");
    file.Open("r");
    s.ReadLoadVectors(&file, electric);
    file.Close();
  }
  EXPECT_EQ(s.chargeMatrix, std::vector<double>(4, 0.0));
  // A file of another model ends early.
  VX_FieldSources bigger;
  for (int i = 1; i <= 3; ++i) {
    auto* source = bigger.Add(std::make_unique<ELECTRIC_POTENTIAL_SURFACE>());
    source->ID = i;
  }
  bigger.chargeSurfaces = 3;
  OpenErrorLog();
  VX_BinaryFile file("load_vector");
  file.Open("r");
  EXPECT_STOP(bigger.ReadLoadVectors(&file, electric), 1, "File load_vector is incorrect");
  file.Close();
}

}  // namespace
