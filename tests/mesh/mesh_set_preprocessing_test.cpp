#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "basic/VX_Cp932.h"
#include "basic/VX_Error.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_Process.h"
#include "io/VX_File.h"
#include "io/VX_RunFiles.h"
#include "mesh/PreprocessingSteps.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "mesh/data/VX_ElementTypeTable.h"
#include "mesh/data/VX_MeshMaterialList.h"
#include "mesh/io/VX_DomainMeshLoading.h"
#include "mesh/part/VX_MeshSetPreprocessing.h"
#include "mesh/topo/VX_SurfaceFacets.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"
#include "support/TestSupport.h"

namespace {

class Materials : public VX_MeshMaterialList {
 public:
  explicit Materials(std::vector<int> initial) : ids(std::move(initial)) {}
  int Count() const override { return static_cast<int>(ids.size()); }
  int Id(int index) const override { return ids[static_cast<size_t>(index)]; }
  void AppendDefault(int id) override { ids.push_back(id); }
  void ShrinkToFit() override {}
  std::vector<int> ids;
};

// Material index 0 (id 1) is a total-potential region, index 1 (id 2) a reduced one.
class RegionRun : public vxtest::FakeMeshRun {
 public:
  int SolidPotential(int property) override { return property; }
};

// A far boundary that takes every outer facet, unless a test leaves it out; counts the
// calls that create the far boundaries.
class FarBoundarySteps : public vxtest::FakeMeshPreprocessing {
 public:
  void CreateFarBoundaries(VX_MeshSet&) override { ++farBoundaryCalls; }
  void TakeFarBoundaryFacets(VX_Mesh& mesh) override {
    if (takeFarFacets) vxtest::take_all_as_far(mesh);
  }
  int farBoundaryCalls = 0;
  bool takeFarFacets = true;
};

class MeshSetPreprocessingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    savedDirectory = run_directory;
    savedRank = process_rank;
    run_directory = dir.Dir() + "/";
    process_rank = 0;
    ffile_print_out = new VX_TextFile("output");
    ffile_print_out->Open("w");
    check_stream = std::fopen(dir.File("check").c_str(), "w");
    run.solidMaterials = &solidMaterials;
    run.faceMaterials = &faceMaterials;
    settings.noStatorMeshes = 1;
    set_distance_judge(geometry, 0.0);
  }
  void TearDown() override {
    Close();
    run_directory = savedDirectory;
    process_rank = savedRank;
  }
  void Close() {
    if (ffile_print_out) {
      ffile_print_out->Close();
      delete ffile_print_out;
      ffile_print_out = nullptr;
    }
    if (check_stream) std::fclose(check_stream);
    check_stream = nullptr;
  }

  // The 2x2x2 unit box as read (material ids; the lower layer material 1, the upper
  // layer material 2), placed as the own mesh of a one-domain set.
  void PlaceBox(VX_MeshSet& set) {
    auto mesh = std::make_unique<VX_Mesh>(0);
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 2;
    box.dx = box.dy = box.dz = 0.5;
    box.Fill(mesh.get());
    for (int e = 4; e < 8; ++e) (*mesh->solids)[e].property = 2;
    set.PutMesh(0, std::move(mesh));
  }

  vxtest::RunDirectory dir;
  Materials solidMaterials{{1, 2}};
  Materials faceMaterials{{}};
  RegionRun run;
  VX_MeshSettings settings;
  FarBoundarySteps steps;
  VX_MeshPreprocessingInput input;
  std::string savedDirectory;
  VX_GeometrySettings geometry;
  int savedRank = 0;
};

TEST_F(MeshSetPreprocessingTest, UnitBoxWithEveryOuterFacetOnTheFarBoundary) {
  VX_MeshSet set(1, &run, &settings);
  PlaceBox(set);
  check_mesh_set(set, settings, steps, input, geometry);
  set.SetUpDomainMesh(steps.Services(), input, geometry);
  Close();

  const VX_Mesh& mesh = *set.OwnMesh();
  EXPECT_EQ(mesh.edges->Count(), 54);
  EXPECT_EQ((*mesh.perKindFacets)[FacetKind::Far]->Count(), 24);
  EXPECT_EQ(mesh.perKindFacets->count, 36);
  EXPECT_EQ(mesh.surfaceFacets->Count(), 0);
  EXPECT_DOUBLE_EQ(geometry.distanceJudge, 0.05);
  EXPECT_DOUBLE_EQ(geometry.distanceJudgeSquare, 0.05 * 0.05);
  EXPECT_EQ(dir.Read("output"),
            " **** Minimum node distance =     5.00000e-01 *****\n\n"
            " **** VX_MeshCriteria::minimumDistance was reset to     5.00000e-02 *****\n\n");
  // One domain: the periodic-boundary count line only, in code page 932.
  char line[128];
  std::snprintf(line, sizeof line, cp932::faces_without_periodic_boundaries, 0, 0);
  const std::string check = dir.Read("check");
  EXPECT_NE(check.find(line), std::string::npos);
  std::snprintf(line, sizeof line, cp932::faces_without_inter_mesh_boundary, 0, 0);
  EXPECT_EQ(check.find(line), std::string::npos);

  // Resolved properties, the region kinds of the materials (no EXTEND_TOTAL), volumes,
  // the mesh number in the solids and in bits 7-9 of every node's state.
  for (int e = 0; e < 8; ++e) {
    const VX_SolidElement& solid = (*mesh.solids)[e];
    EXPECT_EQ(solid.property, e < 4 ? 0 : 1);
    EXPECT_EQ((solid.flags & VX_SolidElement::PotentialRegionMask) >> 1, e < 4 ? 0 : 1);
    EXPECT_DOUBLE_EQ(solid.volume, 0.125);
  }
  for (int i = 0; i < mesh.nodes->Count(); ++i) {
    EXPECT_EQ((*mesh.nodes)[i].state & VX_Node::MeshNumberMask, 0);
  }
}

TEST_F(MeshSetPreprocessingTest, ExtendTotalMovesTouchingReducedSolidsIntoTheTotalRegion) {
  settings.extendTotal = true;
  VX_MeshSet set(1, &run, &settings);
  PlaceBox(set);
  check_mesh_set(set, settings, steps, input, geometry);
  set.SetUpDomainMesh(steps.Services(), input, geometry);
  for (int e = 0; e < 8; ++e) {
    EXPECT_EQ((*set.OwnMesh()->solids)[e].flags & VX_SolidElement::PotentialRegionMask, 0);
  }
}

TEST_F(MeshSetPreprocessingTest, RefinementSplitsTheBoxAndKeepsTheMeasuredDistance) {
  struct Case {
    int refine;
    int solids, nodes, edges;
  };
  for (const Case& c : {Case{1, 64, 125, 300}, Case{2, 512, 729, 1944}}) {
    SCOPED_TRACE(c.refine);
    set_distance_judge(geometry, 0.0);
    settings.refineLevel = c.refine;
    VX_MeshSet set(1, &run, &settings);
    PlaceBox(set);
    check_mesh_set(set, settings, steps, input, geometry);
    set.SetUpDomainMesh(steps.Services(), input, geometry);
    const VX_Mesh& mesh = *set.OwnMesh();
    EXPECT_EQ(mesh.solids->Count(), c.solids);
    EXPECT_EQ(mesh.nodes->Count(), c.nodes);
    EXPECT_EQ(mesh.edges->Count(), c.edges);
    EXPECT_EQ(mesh.nodes->searchTree, nullptr);
    // The distance is measured before the refinement.
    EXPECT_DOUBLE_EQ(mesh.minimumNodeDistance, 0.5);
    EXPECT_DOUBLE_EQ(geometry.distanceJudge, 0.05);
    EXPECT_EQ(mesh.elementIdRange.min, mesh.solids->min);
    EXPECT_EQ(mesh.elementIdRange.max, mesh.solids->max);
  }
}

TEST_F(MeshSetPreprocessingTest, AToleranceThatIsNotZeroStays) {
  set_distance_judge(geometry, 0.001);
  VX_MeshSet set(1, &run, &settings);
  PlaceBox(set);
  check_mesh_set(set, settings, steps, input, geometry);
  Close();
  EXPECT_DOUBLE_EQ(geometry.distanceJudge, 0.001);
  EXPECT_NE(dir.Read("output").find("was reset to     1.00000e-03 *****"), std::string::npos);
}

TEST_F(MeshSetPreprocessingTest, LeftoverFacetsStopTheJob) {
  // Without a far boundary the 24 outer facets are left.
  steps.takeFarFacets = false;
  VX_MeshSet set(1, &run, &settings);
  PlaceBox(set);
  check_mesh_set(set, settings, steps, input, geometry);
  EXPECT_STOP(set.SetUpDomainMesh(steps.Services(), input, geometry), 7,
              "24 surface facets of Mesh 0 lie on no boundary");
}

TEST_F(MeshSetPreprocessingTest, PreprocessingOfABoxDivisionRunsEveryStep) {
  // Without a divider or mesh file the box division makes the domain mesh; here the
  // mesh is placed beforehand and the division record is absent, so the steps after
  // the loading run on it.
  settings.inputMeshFile = 0;
  VX_MeshSet set(1, &run, &settings);
  PlaceBox(set);
  mesh_set_pre_processing(set, settings, steps.Services(), input, geometry);
  EXPECT_EQ(steps.farBoundaryCalls, 1);
  EXPECT_EQ(set.OwnMesh()->edges->Count(), 54);
  EXPECT_EQ(set.OwnMesh()->surfaceFacets->Count(), 0);
}

}  // namespace

namespace {

// The smallest distance between two nodes of one element, element by element and pair
// by pair.
double smallest_node_distance(const VX_Mesh& mesh) {
  double distance = DBL_MAX;
  const VX_SolidElementArray& solids = *mesh.solids;
  for (int e = 0; e < solids.Count(); ++e) {
    const int n = element_type_table.Solid(solids[e].typeIndex).nodes;
    const int* list = solids.nodeList.Array() + solids[e].nodeStart;
    for (int i = 0; i < n; ++i) {
      for (int j = i + 1; j < n; ++j) {
        const VX_Node& a = (*mesh.nodes)[list[i]];
        const VX_Node& b = (*mesh.nodes)[list[j]];
        const double dx = a.x - b.x, dy = a.y - b.y, dz = a.z - b.z;
        const double d = std::sqrt(dx * dx + dy * dy + dz * dz);
        if (d < distance) distance = d;
      }
    }
  }
  return distance;
}

}  // namespace

// Elements are measured two at a time when their node counts agree: on jittered boxes
// with an odd element count, a tetrahedron and a hexahedron appended after prisms, and a
// node at NaN, the distance is the bits of the element-by-element one wherever the
// closest pair lies.
TEST(MinimumNodeDistance, ElementsMeasuredTwoAtATimeGiveTheSmallestOfAll) {
  vxtest::record_element_types();
  for (int seed = 0; seed < 24; ++seed) {
    SCOPED_TRACE(seed);
    VX_Mesh mesh(0);
    vxtest::BoxMesh box;
    box.nx = 3;
    box.ny = 1 + seed % 2;
    box.nz = 1;
    box.cells = seed % 3 == 0 ? vxtest::BoxCells::Hexahedra : vxtest::BoxCells::Prisms;
    box.Fill(&mesh);
    std::mt19937 random(static_cast<unsigned>(seed));
    std::uniform_real_distribution<double> jitter(-0.3, 0.3);
    for (int k = 0; k < mesh.nodes->Count(); ++k) {
      VX_Node& node = (*mesh.nodes)[k];
      node.x += jitter(random);
      node.y += jitter(random);
      node.z += jitter(random);
    }
    if (seed % 4 == 1) {
      std::copy_n(std::vector<int>{0, 1, 2, 5}.begin(), 4,
                  mesh.solids->Append(900, vxtest::types::tetrahedron, 1, 4));
    }
    if (seed % 4 == 2) {
      std::copy_n(std::vector<int>{0, 1, 5, 4, 8, 9, 13, 12}.begin(), 8,
                  mesh.solids->Append(901, vxtest::types::hexahedron, 1, 8));
    }
    if (seed % 8 == 3) (*mesh.nodes)[1].x = std::nan("");
    const double expected = smallest_node_distance(mesh);
    const double distance = mesh.ComputeMinimumNodeDistance();
    EXPECT_EQ(std::memcmp(&distance, &expected, sizeof distance), 0)
        << distance << " against " << expected;
  }
}
