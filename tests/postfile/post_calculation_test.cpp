#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "PostFileTestSupport.h"
#include "basic/VX_AnalysisType.h"
#include "basic/VX_Geometry.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "io/VX_RunFiles.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_ForceRegions.h"
#include "postfile/VX_PostCalculation.h"
#include "postfile/results/VX_History.h"
#include "postfile/types/VX_MIRVO_PostFileType.h"
#include "postfile/types/VX_PostFileFactory.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/JobStop.h"
#include "support/TestSupport.h"

namespace {

// Swaps a run-file slot for a fresh file object of the test and restores it after.
class SlotSwap {
 public:
  SlotSwap(VX_TextFile*& slot, const char* name) : slot(slot), saved(slot) {
    slot = new VX_TextFile(name);
  }
  ~SlotSwap() {
    delete slot;
    slot = saved;
  }

 private:
  VX_TextFile*& slot;
  VX_TextFile* saved;
};

// A 2 x 1 x 1 box of tetrahedra (cells of 0.5 m along x) as the one domain of a mesh set
// with A potentials, materials 1 (x < 0.5) and 2, and a solution whose field is
// B = (0, 0, b1) in the first cell and (0, 0, b2) in the second: A = (0, g(x), 0), g
// continuous and linear in each cell. A run directory holds the run files.
class PostCalculationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    vxtest::record_element_types();
    savedRank = process_rank;
    process_rank = 0;
    savedRunDirectory = run_directory;
    run_directory = dir.Dir() + "/";
    savedInput = file_names[0];
    file_names[0] = "input";
    dir.Write("input", "* cards\n");
    slots.emplace_back(new SlotSwap(ffile_print_out, "output"));
    slots.emplace_back(new SlotSwap(ffile_check, "check"));
    slots.emplace_back(new SlotSwap(ffile_magnetic, "magnetic"));
    slots.emplace_back(new SlotSwap(ffile_history, "history"));
    ffile_print_out->Open("w");
    ffile_check->Open("w");

    vxtest::BoxMesh box;
    box.nx = 2;
    box.dx = 0.5;
    box.cells = vxtest::BoxCells::Tetrahedra;
    VX_Mesh* mesh = meshSet.OwnMesh();
    box.Fill(mesh);
    mesh->GetEdges();
    for (int k = 0; k < mesh->solids->Count(); ++k) {
      VX_SolidElement& solid = (*mesh->solids)[k];
      solid.property = Centre(k) < 0.5 ? 1 : 2;
    }
    potentials = std::make_unique<VX_MeshSetPotentials>(&meshSet, &new_A_potentials);
    potentials->Create();
    meshSet.meshSetPotentials = potentials.get();
    solution = std::make_unique<VX_DomainVectors<double>>(potentials->DomainVectorProfile());
    VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const VX_Node& p = (*mesh->nodes)[edge.startNode];
      const VX_Node& q = (*mesh->nodes)[edge.endNode];
      int count = 0;
      const VARIABLE* v = own.EdgePotential(e).Variables(count);
      ASSERT_EQ(count, 1);
      solution->GetDomainVector(0)->At(v[0].position) =
          g(0.5 * (p.x + q.x)) * (q.y - p.y) / v[0].coefficient;
    }
    solution->SetAccumulated(true);

    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    for (int id : {1, 2}) {
      auto material = std::make_unique<VX_MagneticSolidProperty>();
      material->id = id;
      properties->solids->Add(std::move(material));
    }
    savedProperties = current_properties;
    current_properties = properties.get();
    savedOut = vxtest::test_post_file_card();
    vxtest::test_post_file_card().elem_out = vxtest::test_post_file_card().node_out = 1;
    release_B_source_caches();
  }
  void TearDown() override {
    post_file_type.reset();
    vxtest::test_post_file_card() = savedOut;
    current_properties = savedProperties;
    release_history();
    slots.clear();
    file_names[0] = savedInput;
    run_directory = savedRunDirectory;
    process_rank = savedRank;
  }

  double g(double x) const { return x < 0.5 ? b1 * x : b1 * 0.5 + b2 * (x - 0.5); }
  double Centre(int k) const {
    const VX_Mesh& mesh = *meshSet.OwnMesh();
    const VX_SolidElement& solid = (*mesh.solids)[k];
    double x = 0.0;
    for (int i = 0; i < 4; ++i) x += (*mesh.nodes)[mesh.solids->nodeList[solid.nodeStart + i]].x;
    return x / 4;
  }
  // Runs the steps through a post calculation with the settings and the test's
  // tolerance; the files are closed when it returns.
  void Run(const VX_PostSettings& settings, const std::vector<std::pair<int, double>>& steps) {
    VX_PostSettings withTolerance = settings;
    withTolerance.geometry = &geometry;
    VX_PostCalculation post(&meshSet, potentials.get(), withTolerance, potential, analysisType,
                            vxtest::test_post_file_card());
    post.field.SetVectors(solution.get(), nullptr);
    for (const auto& s : steps) post.Calculate(s.first, s.second);
  }
  std::string Text(VX_TextFile* file, const std::string& name) {
    if (file) file->Close();
    return dir.Read(name);
  }

  const double b1 = 0.5;
  const double b2 = 2.0;
  vxtest::RunDirectory dir;
  std::vector<std::unique_ptr<SlotSwap>> slots;
  VX_MeshSet meshSet{1};
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  // The run's potential settings of the post calculations.
  VX_PotentialSettings potential;
  VX_AnalysisType analysisType;  // the run's analysis kind the field reads
  std::unique_ptr<VX_DomainVectors<double>> solution;
  std::unique_ptr<VX_PropertiesSet> properties;
  VX_GeometrySettings geometry;

 private:
  int savedRank = 0;
  std::string savedRunDirectory;
  std::string savedInput;
  VX_PropertiesSet* savedProperties = nullptr;
  PostFileOut savedOut{};
};

const std::string stars(104, '*');

std::string banner(const char* step, const char* time) {
  return stars + "\n*                            Step No. " + step + "    Time " + time +
         " sec                             *\n" + stars + "\n\n";
}

// Every output step writes its banner, also with every switch off; a history term that
// nothing binds is written as 0.
TEST_F(PostCalculationTest, BannerEveryStepAndHistoryRows) {
  dir.Write("input", "* cards\nHISTORY\nTIME NOSUCH\nEND\n");
  Run(VX_PostSettings{}, {{1, 0.5}, {12, 1.25e-3}});
  EXPECT_EQ(Text(ffile_print_out, "output"),
            banner("    1", "  5.0000000000e-01") + banner("   12", "  1.2500000000e-03"));
  EXPECT_EQ(dir.Read("history"),
            "TIME         NOSUCH       \n"
            "sec                       \n"
            " 5.00000e-01  0.00000e+00 \n"
            " 1.25000e-03  0.00000e+00 \n");
  EXPECT_EQ(Text(ffile_check, "check"), "");
  EXPECT_FALSE(dir.Exists("magnetic"));
}

// The values of the lines of one block ("EVAL" or "STRE") of a Noryx result, by id.
std::map<int, std::vector<double>> block_values(const std::string& text, const std::string& head) {
  std::map<int, std::vector<double>> values;
  for (auto& line : vxtest::noryx_block_lines(text, head)) values[line.first] = line.second;
  return values;
}

// BMAG in the Noryx format: every element gives its own cell's field, every node the
// plain mean over the tetrahedra that share it (so a node of the middle plane weighs
// each side by its count of tetrahedra there).
TEST_F(PostCalculationTest, MagneticResultInNoryx) {
  vxtest::PostFileCard card(2, 0);
  post_file_type = make_post_file_type(2, vxtest::test_post_file_card());
  properties->MarkPostOutputMaterials(nullptr, 0);
  VX_PostSettings settings;
  settings.postDataFile = 2;
  settings.magnetic = 1;
  Run(settings, {{3, 0.25}});
  const std::string text = dir.Read("magnetic");
  EXPECT_EQ(text.find("STEP    (2I5,E12.0)\n    3    1   2.500e-01\n"), 0u) << text;
  EXPECT_NE(text.find("EVAL   3(I8,6E14.0)\n"), std::string::npos);
  EXPECT_NE(text.find("STRE   3(I8,6E14.0)\n"), std::string::npos);

  const VX_Mesh& mesh = *meshSet.OwnMesh();
  const auto elements = block_values(text, "EVAL");
  ASSERT_EQ(elements.size(), static_cast<size_t>(mesh.solids->Count()));
  std::map<int, std::pair<int, int>> sides;  // node index -> tetrahedra left, right
  for (int k = 0; k < mesh.solids->Count(); ++k) {
    const VX_SolidElement& solid = (*mesh.solids)[k];
    const double bz = Centre(k) < 0.5 ? b1 : b2;
    const std::vector<double>& v = elements.at(solid.id);
    ASSERT_EQ(v.size(), 4u);
    EXPECT_NEAR(v[2], bz, 1e-5);
    EXPECT_NEAR(v[3], bz, 1e-5);
    for (int i = 0; i < 4; ++i) {
      auto& count = sides[mesh.solids->nodeList[solid.nodeStart + i]];
      (Centre(k) < 0.5 ? count.first : count.second) += 1;
    }
  }
  const auto nodes = block_values(text, "STRE");
  ASSERT_EQ(nodes.size(), static_cast<size_t>(mesh.nodes->Count()));
  bool unequalSides = false;
  for (const auto& entry : sides) {
    const VX_Node& node = (*mesh.nodes)[entry.first];
    const int left = entry.second.first, right = entry.second.second;
    unequalSides = unequalSides || (left > 0 && right > 0 && left != right);
    const double mean = (left * b1 + right * b2) / (left + right);
    const std::vector<double>& v = nodes.at(node.id);
    EXPECT_NEAR(v[2], mean, 1e-5) << node.id;
    EXPECT_NEAR(v[3], mean, 1e-5) << node.id;
  }
  EXPECT_TRUE(unequalSides);
}

// With only material 1 selected: no element line of the second cell, no node line of a
// node that only its tetrahedra have, and the nodes of the middle plane take b1 alone.
TEST_F(PostCalculationTest, MagneticResultOfTheSelectedMaterialsOnly) {
  vxtest::PostFileCard card(2, 0);
  post_file_type = make_post_file_type(2, vxtest::test_post_file_card());
  const int one = 1;
  properties->MarkPostOutputMaterials(&one, 1);
  VX_PostSettings settings;
  settings.postDataFile = 2;
  settings.magnetic = 1;
  Run(settings, {{1, 0.0}});
  const std::string text = dir.Read("magnetic");
  const VX_Mesh& mesh = *meshSet.OwnMesh();
  EXPECT_EQ(block_values(text, "EVAL").size(), static_cast<size_t>(mesh.solids->Count() / 2));
  const auto nodes = block_values(text, "STRE");
  EXPECT_EQ(nodes.size(), 8u);
  for (const auto& entry : nodes) EXPECT_NEAR(entry.second[2], b1, 1e-5);
}

// Print FORCE_J_B alone: every step prints the J x B table (here without current: its
// two header lines and a zero total) and no "force_J_B" file is made.
TEST_F(PostCalculationTest, PrintForceJBAloneWritesNoResultFile) {
  post_file_type = make_post_file_type(2, vxtest::test_post_file_card());
  slots.emplace_back(new SlotSwap(ffile_force_J_B, "force_J_B"));
  VX_PostSettings settings;
  settings.postDataFile = 2;
  settings.printForceJB = 1;
  Run(settings, {{1, 0.0}});
  EXPECT_EQ(Text(ffile_print_out, "output"),
            banner("    1", "  0.0000000000e+00") + "***   Total J*B Forces   " +
                std::string(80, '*') +
                "\n           No.      Fx(N)          Fy(N)          Fz(N)\n"
                " Total            0.00000e+00    0.00000e+00    0.00000e+00 \n\n");
  EXPECT_FALSE(dir.Exists("force_J_B"));
  EXPECT_EQ(Text(ffile_check, "check"), "");
}

// With print FORCE_NODAL every step prints the nodal-force totals and then the
// force-region table after its banner; materials that bear no force have no MAT row, and
// a region of every material has no layer outside it and gets zeros.
TEST_F(PostCalculationTest, EveryStepPrintsTheForceRegions) {
  nodal_force_regions = std::make_unique<VX_ForceRegions>();
  nodal_force_regions->regions.emplace_back();
  nodal_force_regions->regions[0].matIds = {1, 2};
  link_nodal_force_regions();
  VX_PostSettings settings;
  settings.printForceNodal = 1;
  Run(settings, {{1, 0.0}, {2, 1.0}});
  free_nodal_force_regions(1);
  const std::string output = Text(ffile_print_out, "output");
  const std::string row =
      "   RGN No.   1    0.0000e+00    0.0000e+00    0.0000e+00    0.0000e+00    0.0000e+00  "
      "  0.0000e+00 \n\n\n";
  const size_t first = output.find(row);
  ASSERT_NE(first, std::string::npos) << output;
  EXPECT_GT(first, output.find(banner("    1", "  0.0000000000e+00")));
  EXPECT_GT(output.find(row, first + 1), output.find(banner("    2", "  1.0000000000e+00")));
  const size_t totals = output.find("***   Total NODAL Forces and Torques");
  ASSERT_NE(totals, std::string::npos);
  EXPECT_LT(totals, first);
  EXPECT_EQ(output.find("   MAT "), std::string::npos);
  EXPECT_NE(output.find(" Total            0.00000e+00", totals), std::string::npos);
}

// The prints of A and V follow the banner of every step; V only in a run that is not
// static, where the node values of these edge potentials are all 0.
TEST_F(PostCalculationTest, PotentialPrintsFollowTheBannerOfEveryStep) {
  const std::string a = "***    A ( Line integral of magnetic vector potential along edges )";
  const std::string v = "***    V (  Electric scalar potential at nodes    )";
  VX_PostSettings settings;
  settings.printA = 1;
  settings.printV = 1;
  Run(settings, {{1, 0.0}});
  std::string output = Text(ffile_print_out, "output");
  EXPECT_EQ(output.find(banner("    1", "  0.0000000000e+00") + a), 0u) << output;
  EXPECT_EQ(output.find(v), std::string::npos) << "a static analysis prints no V";
  settings.staticKind = 0;
  potential.edge_only_option = 1;  // the fixture's potentials: edges only
  ffile_print_out->Open("w");
  Run(settings, {{1, 0.0}});
  output = Text(ffile_print_out, "output");
  const size_t at = output.find(v);
  ASSERT_NE(at, std::string::npos);
  EXPECT_GT(at, output.find(a));
  EXPECT_EQ(output.substr(output.find("\n", output.find("\n", at) + 1) + 1), "\n\n\n");
}

// Writes the frame calls it gets into the stream itself.
class FramingType : public VX_PostFileType {
 public:
  void WriteHeader(FILE* s) override { std::fputs("header\n", s); }
  void WriteSingleFileHeader(FILE* s) override { std::fputs("single header\n", s); }
  void BeginStep(FILE* s, int step, double) override { std::fprintf(s, "begin %d\n", step); }
  void EndStep(FILE* s) override { std::fputs("end\n", s); }
  void FlushResult(FILE* s, int step, const char* name, int, int, double) override {
    std::fprintf(s, "%s %d\n", name, step);
  }
};

// POST_DATA_FILE 6 and 8: one combined file holds every result, each step framed by
// BeginStep and EndStep; only 8 writes the header of the single file. The per-quantity
// slots are back when the calculation ends.
TEST_F(PostCalculationTest, CombinedResultFileFramesEveryStep) {
  struct Case {
    int code;
    const char* name;
    const char* text;
  } cases[] = {{6, "post.mvo", "begin 1\nBMAG 1\nend\nbegin 2\nBMAG 2\nend\n"},
               {8, "post.hwascii", "single header\nbegin 1\nBMAG 1\nend\nbegin 2\nBMAG 2\nend\n"}};
  properties->MarkPostOutputMaterials(nullptr, 0);
  VX_TextFile* magnetic = ffile_magnetic;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    vxtest::PostFileCard card(c.code, 0);
    post_file_type = std::make_unique<FramingType>();
    VX_PostSettings settings;
    settings.postDataFile = c.code;
    settings.magnetic = 1;
    Run(settings, {{1, 0.0}, {2, 1.0}});
    EXPECT_EQ(dir.Read(c.name), c.text);
    EXPECT_EQ(ffile_magnetic, magnetic);
    EXPECT_EQ(ffile_post, nullptr);
  }
  EXPECT_FALSE(dir.Exists("magnetic"));
}

// The COIL_FORCE switch reaches the Mirvo type: with it off each step line after the
// first ends the "!" line before it, with it on the "!" and the next step line share a
// line (the coil forces end it).
TEST_F(PostCalculationTest, MirvoStepLinesFollowTheCoilForceSwitch) {
  const std::string first = "       1  0.00000e+00       0       2  0.00000e+00\n";
  const std::string second = "       2  1.00000e+00       0       2  0.00000e+00\n";
  for (int coilForce : {0, 1}) {
    SCOPED_TRACE(coilForce);
    vxtest::PostFileCard card(6, 0);
    post_file_type = std::make_unique<VX_MIRVO_PostFileType>(vxtest::test_post_file_card());
    VX_PostSettings settings;
    settings.postDataFile = 6;
    settings.coilForce = coilForce;
    Run(settings, {{1, 0.0}, {2, 1.0}});
    EXPECT_EQ(dir.Read("post.mvo"), first + "!" + (coilForce ? "" : "\n") + second + "!");
  }
}

// Results that the solution cannot form are refused before the matrices: Joule heat
// and current density with POTENTIAL 4, from the settings alone.
TEST_F(PostCalculationTest, UnformableResultsAreRefusedBeforeTheMatrices) {
  struct Case {
    const char* name;
    void (*set)(VX_PostSettings&);
    const char* message;
  } cases[] = {
      {"heat with POTENTIAL 4",
       [](VX_PostSettings& s) {
         s.printHeat = 1;
         s.fluxDensity.reducedEverywhere = true;
       },
       "Joule heat and current density cannot be computed with POTENTIAL 4"},
      {"CURR with POTENTIAL 4",
       [](VX_PostSettings& s) {
         s.postDataFile = 2;
         s.current = 1;
         s.fluxDensity.reducedEverywhere = true;
       },
       "POTENTIAL 4"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VX_PostSettings settings;
    c.set(settings);
    EXPECT_STOP(refuse_unformable_results(settings, false), 1, c.message);
  }
  VX_PostSettings averaged;
  averaged.fluxDensity.reducedEverywhere = true;
  refuse_unformable_results(averaged, false);
  EXPECT_STOP(refuse_unformable_results(averaged, true), 1, "POTENTIAL 4");
}

// dA/dt = 1/2 b z-hat x r in the box [0, 1]^3 (the solution stands in for its derivative):
// Q = sigma b^2 / 4 (x^2 + y^2), so material 1 (x < 0.5, sigma 2) heats by 2 x 0.208333 W
// and material 2 (sigma 3) by 3 x 0.458333 W. Only material 1 is marked: the table counts
// both, the HEAT and CURR blocks hold material 1's elements. A step without field prints
// no table and writes a HEAT block without lines.
class HeatOutputTest : public PostCalculationTest {
 protected:
  void SetUp() override {
    PostCalculationTest::SetUp();
    (*properties->solids)[0]->conductivity = std::make_unique<VX_LinearProperty<double>>(2.0);
    (*properties->solids)[1]->conductivity = std::make_unique<VX_LinearProperty<double>>(3.0);
    const int one = 1;
    properties->MarkPostOutputMaterials(&one, 1);
    set_integration_rules(3, 3, 5, 0);
    VX_Mesh* mesh = meshSet.OwnMesh();
    mesh->solids->ComputeMaxSizes();
    mesh->CheckVolumes();
    // Properties resolved to material indices, as a run's meshes hold them.
    mesh->solids->propertyIds = 0;
    for (int k = 0; k < mesh->solids->Count(); ++k) (*mesh->solids)[k].property -= 1;
    VX_MeshPotentials& own = *potentials->OwnMeshPotentials();
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const VX_Node& p = (*mesh->nodes)[edge.startNode];
      const VX_Node& q = (*mesh->nodes)[edge.endNode];
      const double x = 0.5 * (p.x + q.x), y = 0.5 * (p.y + q.y);
      int count = 0;
      const VARIABLE* v = own.EdgePotential(e).Variables(count);
      solution->GetDomainVector(0)->At(v[0].position) =
          0.5 * b * (-y * (q.x - p.x) + x * (q.y - p.y)) / v[0].coefficient;
    }
    slots.emplace_back(new SlotSwap(ffile_heat, "heat"));
    slots.emplace_back(new SlotSwap(ffile_current, "current"));
    post_file_type = make_post_file_type(2, vxtest::test_post_file_card());
  }
  const double b = 2.0;
};

TEST_F(HeatOutputTest, RegionTableHeatAndCurrentBlocks) {
  vxtest::PostFileCard card(2, 0);
  vxtest::test_post_file_card().elem_out = vxtest::test_post_file_card().node_out = 1;
  VX_PostSettings settings;
  settings.postDataFile = 2;
  settings.heat = settings.printHeat = settings.current = 1;
  settings.staticKind = 0;
  {
    VX_PostCalculation post(&meshSet, potentials.get(), settings, potential, analysisType,
                            vxtest::test_post_file_card());
    post.field.SetVectors(solution.get(), nullptr);
    post.Calculate(1, 0.0);
    solution->Zero();
    solution->SetAccumulated(true);
    post.Calculate(2, 1.0);
  }
  EXPECT_EQ(Text(ffile_print_out, "output"),
            banner("    1", "  0.0000000000e+00") +
                "*** Total Joule heatin loss in regions  **********************\n"
                "        MAT No.       Q (W)\n"
                "            1       4.1667e-01\n"
                "            2       1.3750e+00\n"
                "        Total       1.7917e+00\n\n\n" +
                banner("    2", "  1.0000000000e+00"));

  const VX_Mesh& mesh = *meshSet.OwnMesh();
  const std::string heat = dir.Read("heat");
  const size_t second = heat.find("STEP", 1);
  ASSERT_NE(second, std::string::npos) << heat;
  const auto lines = block_values(heat.substr(0, second), "EVAL");
  EXPECT_EQ(lines.size(), static_cast<size_t>(mesh.solids->Count() / 2));
  double sum = 0.0;
  for (int k = 0; k < mesh.solids->Count(); ++k) {
    const VX_SolidElement& solid = (*mesh.solids)[k];
    if (Centre(k) > 0.5) continue;
    const std::vector<double>& v = lines.at(solid.id);
    ASSERT_EQ(v.size(), 2u);
    EXPECT_NEAR(v[0] * solid.volume, v[1], 1e-5 * v[1]);
    sum += v[1];
  }
  EXPECT_NEAR(sum, 2.0 * (0.125 / 3.0 + 0.5 / 3.0), 1e-5);
  EXPECT_NE(heat.find("EVAL", second), std::string::npos);
  EXPECT_TRUE(block_values(heat.substr(second), "EVAL").empty());

  // CURR: J = sigma 1/2 b (y, -x, 0) at each centre, Q = |J|^2 / sigma.
  const std::string current = dir.Read("current");
  const auto elements = block_values(current.substr(0, current.find("STEP", 1)), "EVAL");
  EXPECT_EQ(elements.size(), static_cast<size_t>(mesh.solids->Count() / 2));
  for (int k = 0; k < mesh.solids->Count(); ++k) {
    const VX_SolidElement& solid = (*mesh.solids)[k];
    if (Centre(k) > 0.5) continue;
    double y = 0.0;
    for (int i = 0; i < 4; ++i) y += (*mesh.nodes)[mesh.solids->nodeList[solid.nodeStart + i]].y;
    const std::vector<double>& v = elements.at(solid.id);
    ASSERT_EQ(v.size(), 5u);
    EXPECT_NEAR(v[0], 2.0 * 0.5 * b * y / 4, 1e-4);
    EXPECT_NEAR(v[1], -2.0 * 0.5 * b * Centre(k), 1e-4);
    EXPECT_NEAR(v[4], v[3] * v[3] / 2.0, 1e-4);
  }
  EXPECT_FALSE(block_values(current, "STRE").empty());
}

// The same eddy currents in the field B = b z-hat that they see (the solution stands in
// for its derivative): E = -1/2 b z-hat x r, and J x B = -1/2 sigma b^2 (x, y, 0). ELEC
// holds E at the centres of material 1's elements and, exactly, at their nodes; LFOR
// with density switch 2 holds -1/2 sigma b^2 (x_c, y_c, 0) per element of material 1
// and no node line (no thin conductor); the table has both materials and their total.
TEST_F(HeatOutputTest, JxBForcesAndTheElectricFieldOfAStep) {
  vxtest::PostFileCard card(2, 0);
  vxtest::test_post_file_card().elem_out = vxtest::test_post_file_card().node_out = 1;
  slots.emplace_back(new SlotSwap(ffile_force_J_B, "force_J_B"));
  slots.emplace_back(new SlotSwap(ffile_electric, "electric"));
  for (int k = 0; k < 2; ++k) (*properties->solids)[k]->solidFlags |= current_flag;
  VX_PostSettings settings;
  settings.postDataFile = 2;
  settings.forceJB = -2;
  settings.printForceJB = settings.electric = 1;
  settings.staticKind = 0;
  settings.geometry = &geometry;
  {
    VX_PostCalculation post(&meshSet, potentials.get(), settings, potential, analysisType,
                            vxtest::test_post_file_card());
    post.field.SetVectors(solution.get(), nullptr);
    post.Calculate(1, 0.0);
  }
  const std::string output = Text(ffile_print_out, "output");
  const char* rows[] = {"   MAT       1   -5.00000e-01   -1.00000e+00    0.00000e+00 \n",
                        "   MAT       2   -2.25000e+00   -1.50000e+00    0.00000e+00 \n",
                        " Total           -2.75000e+00   -2.50000e+00    0.00000e+00 \n\n"};
  size_t at = output.find("***   Total J*B Forces   ***");
  ASSERT_NE(at, std::string::npos) << output;
  for (const char* row : rows) {
    const size_t next = output.find(row, at);
    EXPECT_NE(next, std::string::npos) << row << output;
    at = next == std::string::npos ? at : next;
  }

  const VX_Mesh& mesh = *meshSet.OwnMesh();
  const auto forces = block_values(dir.Read("force_J_B"), "EVAL");
  const auto fields = block_values(dir.Read("electric"), "EVAL");
  const auto nodeFields = block_values(dir.Read("electric"), "STRE");
  EXPECT_TRUE(block_values(dir.Read("force_J_B"), "STRE").empty());
  EXPECT_EQ(forces.size(), static_cast<size_t>(mesh.solids->Count() / 2));
  EXPECT_EQ(fields.size(), forces.size());
  // Noryx leaves out the lines of the nodes on the axis, where E = 0.
  size_t marked = 0;
  for (int k = 0; k < mesh.nodes->Count(); ++k) {
    const VX_Node& node = (*mesh.nodes)[k];
    marked += node.x < 0.75 && (node.x != 0.0 || node.y != 0.0);
  }
  EXPECT_EQ(nodeFields.size(), marked);
  for (int k = 0; k < mesh.solids->Count(); ++k) {
    const VX_SolidElement& solid = (*mesh.solids)[k];
    if (Centre(k) > 0.5) continue;
    double y = 0.0;
    for (int i = 0; i < 4; ++i) y += (*mesh.nodes)[mesh.solids->nodeList[solid.nodeStart + i]].y;
    y /= 4;
    const std::vector<double>& F = forces.at(solid.id);
    EXPECT_NEAR(F[0], -0.5 * 2.0 * b * b * Centre(k), 1e-5);
    EXPECT_NEAR(F[1], -0.5 * 2.0 * b * b * y, 1e-5);
    EXPECT_NEAR(F[2], 0.0, 1e-5);
    const std::vector<double>& E = fields.at(solid.id);
    EXPECT_NEAR(E[0], 0.5 * b * y, 1e-5);
    EXPECT_NEAR(E[1], -0.5 * b * Centre(k), 1e-5);
    EXPECT_NEAR(E[2], 0.0, 1e-5);
    EXPECT_NEAR(E[3], std::hypot(E[0], E[1]), 1e-5);
  }
  for (int k = 0; k < mesh.nodes->Count(); ++k) {
    const VX_Node& node = (*mesh.nodes)[k];
    if (node.x > 0.75 || (node.x == 0.0 && node.y == 0.0)) continue;
    const std::vector<double>& E = nodeFields.at(node.id);
    ASSERT_EQ(E.size(), 4u);
    EXPECT_NEAR(E[0], 0.5 * b * node.y, 1e-5) << node.id;
    EXPECT_NEAR(E[1], -0.5 * b * node.x, 1e-5) << node.id;
  }
}

// CURR of a steady-current analysis with PHI_OPTION: the V column cannot be filled, so
// "check" says once that CURR is written without it.
TEST_F(PostCalculationTest, SteadyCurrentCurrWarnsOfItsMissingVColumn) {
  vxtest::PostFileCard card(2, 0);
  post_file_type = make_post_file_type(2, vxtest::test_post_file_card());
  slots.emplace_back(new SlotSwap(ffile_current, "current"));
  VX_PostSettings settings;
  settings.postDataFile = 2;
  settings.current = 1;
  settings.steadyCurrent = 1;
  settings.phiOption = 1;
  Run(settings, {{1, 0.0}, {2, 1.0}});
  EXPECT_EQ(Text(ffile_check, "check"),
            "**** Warning: the node potential V of a steady-current analysis is not available: "
            "CURR is written without its V column. ****\n");
}

}  // namespace
