#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <numeric>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "basic/VX_Error.h"
#include "domain/VX_DomainEquations.h"
#include "domain/VX_DomainSymmetricMatrices.h"
#include "domain/VX_DomainVectors.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_MagnetoElementMatrix.h"
#include "io/VX_File.h"
#include "io/VX_PostFileType.h"
#include "matrix/BlockMatrixTestSupport.h"
#include "matrix/block/VX_BlockVectorProfile.h"
#include "matrix/dense/VX_3dTensor.h"
#include "mesh/core/VX_MeshRunServices.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_PotentialInterfaces.h"
#include "potential/VX_A_Assembly.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_PropertiesSet.h"
#include "source/coil/CoilTestSupport.h"
#include "source/coil/VX_A_SourcePotentials.h"
#include "source/coil/VX_COIL.h"
#include "source/coil/VX_COIL_Regularization.h"
#include "source/coil/VX_FacetPoint.h"
#include "source/core/VX_FieldSources.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"
#include "support/JobStop.h"
#include "support/MeshRunFakes.h"

namespace {

using vxtest::BoxCells;

// Property 1 is the total-region block, every other property the reduced region 1; with
// no regions at all every property is total.
class RegionRun : public vxtest::FakeMeshRun {
 public:
  int SolidPotential(int property) override { return reducedAir && property != 1 ? 1 : 0; }
  bool reducedAir = true;
};

struct V {
  double x, y, z;
};
V point(const VX_Node& n) { return {n.x, n.y, n.z}; }
V sub(V a, V b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
V cross(V a, V b) { return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot(V a, V b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

bool has_variables(const VX_PotentialRef& ref) {
  int count = 0;
  ref.Variables(count);
  return count > 0;
}

constexpr double h = 0.1;                   // cell size (m)
constexpr double lower = h, upper = 2 * h;  // the block's extent along every axis

// A 3 x 3 x 3 box of cells of size h whose centre cell is a total-region block and whose
// other cells are reduced region 1, made as the mesh pre-processing makes it (regions,
// edges, surface facets with the interface, the layer marks), with the analysis's edge
// potentials on the mesh set.
class CoilSourcePotentialsTest : public vxtest::CardFileTest {
 protected:
  static void SetUpTestSuite() { vxtest::record_element_types(); }
  void SetUp() override {
    CardFileTest::SetUp();
    set_integration_rules(2, 3, 4, 0);
    system_blocks = std::make_unique<SystemBlocks>();
  }
  void TearDown() override {
    sources.reset();
    analysis.reset();
    meshSet.reset();
    system_blocks.reset();
    potential_interface_count = 0;
    if (stderr_stream) std::fclose(stderr_stream);
    stderr_stream = nullptr;
    set_integration_rules(2, 3, 4, 0);
    CardFileTest::TearDown();
  }

  // With permute, the node indices are shuffled (a fixed seed), so the edges' directions
  // (lower to higher index) disagree with the elements' local edges on many edges.
  void Build(BoxCells cells, bool reduced = true, bool permute = false) {
    run.reducedAir = reduced;
    potential_interface_count = reduced ? 1 : 0;
    meshSet = std::make_unique<VX_MeshSet>(1, &run);
    mesh = meshSet->OwnMesh();
    vxtest::BoxMesh box;
    box.nx = box.ny = box.nz = 3;
    box.dx = box.dy = box.dz = h;
    box.cells = cells;
    box.property = 0;
    box.Fill(mesh);
    if (permute) PermuteNodes();
    const int perCell = box.SolidsPerCell();
    for (int s = 0; s < mesh->solids->Count(); ++s) {
      (*mesh->solids)[s].property = s / perCell == 13 ? 1 : 0;  // cell (1, 1, 1)
    }
    vxtest::prepare_potential_interfaces(mesh);
    analysis = std::make_unique<VX_MeshSetPotentials>(meshSet.get(), &new_A_potentials);
    analysis->Create();
    meshSet->meshSetPotentials = analysis.get();
  }

  void PermuteNodes() {
    VX_NodeArray& nodes = *mesh->nodes;
    std::vector<int> to(static_cast<size_t>(nodes.Count()));
    std::iota(to.begin(), to.end(), 0);
    std::shuffle(to.begin(), to.end(), std::mt19937(20261215));
    std::vector<V> at(to.size());
    for (int n = 0; n < nodes.Count(); ++n) at[static_cast<size_t>(n)] = point(nodes[n]);
    for (int n = 0; n < nodes.Count(); ++n) {
      VX_Node& node = nodes[to[static_cast<size_t>(n)]];
      const V& p = at[static_cast<size_t>(n)];
      node.x = p.x, node.y = p.y, node.z = p.z;
    }
    VX_SolidElementArray& solids = *mesh->solids;
    for (int i = 0; i < solids.nodeList.Count(); ++i)
      solids.nodeList[i] = to[static_cast<size_t>(solids.nodeList[i])];
  }

  // Reads a SOURCE block of the given cards; the first source is returned as a coil.
  VX_COIL& ReadCoil(const std::string& cards) {
    sources = std::make_unique<VX_FieldSources>();
    ReadSources(Open("SOURCE\n" + cards + "END\n"));
    return *static_cast<VX_COIL*>(sources->Source(0));
  }
  // Reads a SOURCE block into sources; its COIL blocks write the fixture's coil settings.
  void ReadSources(VX_TextFile* input) {
    SourceAnalysis read;
    read.coil = &coilSettings;
    sources->Read(input, read);
  }

  std::unique_ptr<VX_A_SourcePotentialsSet> MakeSet(int method, double tolerance = 1e-11) {
    SourceAnalysis settings;
    settings.aSourceMethod = method;
    settings.iccgConvergence = tolerance;
    return std::make_unique<VX_A_SourcePotentialsSet>(meshSet.get(), settings);
  }

  // Whether the midpoint of edge e lies on the surface of the block.
  bool OnBlockSurface(int e) const {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    const VX_Node& a = (*mesh->nodes)[edge.startNode];
    const VX_Node& b = (*mesh->nodes)[edge.endNode];
    const double c[3] = {(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    bool inside = true, onFace = false;
    for (double v : c) {
      inside = inside && v > lower - 1e-12 && v < upper + 1e-12;
      onFace = onFace || std::fabs(v - lower) < 1e-12 || std::fabs(v - upper) < 1e-12;
    }
    return inside && onFace;
  }

  // For every face of interface 1: the circulation of S (values on the Bn-source
  // unknowns) around the face's corners in their order, and the flux of the uniform B
  // through the face along the right-hand normal of that order; the normal must point
  // into the block.
  std::vector<std::pair<double, double>> FacetFluxes(VX_BnSourcePotentials& bn,
                                                     const VX_DomainVectors<double>& S, V B) {
    std::map<std::pair<int, int>, int> edgeOf;
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      edgeOf[{edge.startNode, edge.endNode}] = e;
    }
    VX_MeshPotentials* own = bn.OwnMeshPotentials();
    std::vector<std::pair<double, double>> result;
    for_interface_faces(mesh, 1, [&](const VX_SolidFacetRef& face) {
      const int corners = face.Type()->num_sides;
      double circulation = 0.0;
      V area{0, 0, 0}, centre{0, 0, 0};
      for (int c = 0; c < corners; ++c) {
        const int a = face.NodeIndex(c);
        const int b = face.NodeIndex((c + 1) % corners);
        const int e = edgeOf.at({std::min(a, b), std::max(a, b)});
        const double sign = (*mesh->edges)[e].startNode == a ? 1.0 : -1.0;
        circulation += sign * potential_value(own->EdgePotential(e), *S.Own());
        const V pa = point((*mesh->nodes)[a]);
        const V cr = cross(pa, point((*mesh->nodes)[b]));
        area = {area.x + cr.x / 2, area.y + cr.y / 2, area.z + cr.z / 2};
        centre = {centre.x + pa.x / corners, centre.y + pa.y / corners, centre.z + pa.z / corners};
      }
      const V middle{1.5 * h, 1.5 * h, 1.5 * h};
      EXPECT_GT(dot(area, sub(middle, centre)), 0.0) << "normal out of the reduced region";
      result.push_back({circulation, dot(B, area)});
    });
    return result;
  }

  RegionRun run;
  std::unique_ptr<VX_MeshSet> meshSet;
  VX_Mesh* mesh = nullptr;
  std::unique_ptr<VX_MeshSetPotentials> analysis;
  std::unique_ptr<VX_FieldSources> sources;
  VX_CoilSettings coilSettings;
};

const BoxCells both_kinds[] = {BoxCells::Hexahedra, BoxCells::Tetrahedra};

SourceAnalysis regularization_settings(int farBoundaryCondition = 0) {
  SourceAnalysis settings;
  settings.regularization = true;
  settings.iccgConvergence = 1e-11;
  settings.farBoundaryCondition = farBoundaryCondition;
  return settings;
}

TEST_F(CoilSourcePotentialsTest, UnknownsLieOnTheInterfaceAndOnTheLayerAroundIt) {
  for (BoxCells cells : both_kinds) {
    SCOPED_TRACE(cells == BoxCells::Hexahedra ? "hexahedra" : "tetrahedra");
    Build(cells);
    const VX_EdgeElementArray& edges = *mesh->edges;
    // A periodic pair: a layer edge whose partner lies on the outer boundary, and an
    // outer edge whose partner is outside the layer too.
    std::set<int> layer;
    const VX_SolidElementArray& solids = *mesh->solids;
    for (int s = 0; s < solids.Count(); ++s) {
      if (solids[s].property == 1) continue;
      const int count = VX_SolidElementType::Registry(solids[s].typeIndex)->num_edges;
      const int* list = solids.secondList.Array() + solids[s].edgeStart;
      if (std::none_of(list, list + count, [&](int e) { return OnBlockSurface(e); })) continue;
      layer.insert(list, list + count);
    }
    int farEdge = -1, otherFar = -1;
    for (int e = 0; e < edges.Count(); ++e) {
      if (layer.count(e)) continue;
      (farEdge < 0 ? farEdge : otherFar) = e;
      if (otherFar >= 0) break;
    }
    ASSERT_GE(otherFar, 0);
    const int layerEdge = *layer.begin();
    (*mesh->edges)[layerEdge].flags |= VX_EdgeElement::OnPeriodic;
    (*mesh->edges)[layerEdge].relatedEdge = &(*mesh->edges)[farEdge];
    (*mesh->edges)[otherFar].flags |= VX_EdgeElement::OnPeriodic;
    (*mesh->edges)[otherFar].relatedEdge = &(*mesh->edges)[layerEdge];
    layer.insert(farEdge);

    std::unique_ptr<VX_A_SourcePotentialsSet> set = MakeSet(0);
    ASSERT_EQ(set->Count(), 1);
    VX_A_SourceMeshSetPotentials& entry = *set->Entry(1);
    VX_MeshPotentials& aSource = *entry.OwnMeshPotentials();
    VX_MeshPotentials& bnSource = *entry.bnPotentials->OwnMeshPotentials();
    int surface = 0;
    std::vector<int> expectedPositions;
    for (int e = 0; e < edges.Count(); ++e) {
      EXPECT_EQ(has_variables(bnSource.EdgePotential(e)), OnBlockSurface(e)) << e;
      EXPECT_EQ(has_variables(aSource.EdgePotential(e)), layer.count(e) == 1) << e;
      surface += OnBlockSurface(e);
      if (layer.count(e)) {
        int count = 0;
        expectedPositions.push_back(
            analysis->OwnMeshPotentials()->EdgePotential(e).Variables(count)->position);
      }
    }
    EXPECT_EQ(surface, cells == BoxCells::Hexahedra ? 12 : 18);
    EXPECT_EQ(bnSource.numVariables, surface);
    EXPECT_EQ(aSource.numVariables, static_cast<int>(layer.size()));

    // The source profile lists the analysis unknowns of the A-source edges.
    std::sort(expectedPositions.begin(), expectedPositions.end());
    const VX_BlockVectorProfile& profile = *entry.DomainVectorProfile()->OwnProfile();
    std::vector<int> listed;
    for (int b = 0; b < profile.NumBlocks(); ++b) {
      const VX_SparseVectorProfile* block = profile.GetBlockProfile(b);
      ASSERT_NE(block, nullptr);
      for (int i = 0; i < block->Count(); ++i) {
        listed.push_back(static_cast<int>(profile.Shifts()[b] + (*block)[i]));
      }
    }
    EXPECT_EQ(listed, expectedPositions);
    set.reset();
    TearDown();
    SetUp();
  }
}

TEST_F(CoilSourcePotentialsTest, AModelWithoutReducedRegionsGivesAnEmptySet) {
  Build(BoxCells::Hexahedra, false);
  EXPECT_EQ(MakeSet(0)->Count(), 0);
}

TEST_F(CoilSourcePotentialsTest, EveryMethodGivesTheFluxOfAUniformFieldThroughEveryFacet) {
  const V B0{0.1, 0.2, 0.3};
  for (BoxCells cells : both_kinds) {
    for (int method : {0, 1, 2}) {
      SCOPED_TRACE(std::string(cells == BoxCells::Hexahedra ? "hexahedra" : "tetrahedra") +
                   ", method " + std::to_string(method));
      Build(cells);
      VX_COIL& coil = ReadCoil("COIL 1 0 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n");
      std::unique_ptr<VX_A_SourcePotentialsSet> set = MakeSet(method);
      VX_BnSourcePotentials& bn = *set->Entry(1)->bnPotentials;
      EXPECT_EQ(bn.equation == nullptr, method == 0);
      EXPECT_EQ(bn.matrices == nullptr, method == 0);
      std::unique_ptr<VX_DomainVectors<double>> S = bn.UnitSourceValues(coil);
      EXPECT_TRUE(S->Accumulated());
      const double tolerance = method == 0 ? 1e-12 : 1e-9;
      const double scale = std::sqrt(dot(B0, B0)) * h * h;
      const auto fluxes = FacetFluxes(bn, *S, B0);
      EXPECT_EQ(fluxes.size(), cells == BoxCells::Hexahedra ? 6u : 12u);
      for (const auto& f : fluxes) EXPECT_NEAR(f.first, f.second, tolerance * scale);
      set.reset();
      TearDown();
      SetUp();
    }
  }
}

// A fit that cannot reach its tolerance keeps its best values and says so, naming the
// potential number and the coil.
TEST_F(CoilSourcePotentialsTest, AFitThatDoesNotConvergeWarns) {
  Build(BoxCells::Hexahedra);
  VX_COIL& coil = ReadCoil("COIL 4 0 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n");
  stderr_stream = std::fopen(dir.File("stderr").c_str(), "w");
  std::unique_ptr<VX_A_SourcePotentialsSet> set = MakeSet(2, 1e-300);
  VX_BnSourcePotentials& bn = *set->Entry(1)->bnPotentials;
  std::unique_ptr<VX_DomainVectors<double>> S = bn.UnitSourceValues(coil);
  EXPECT_NE(bn.record.status, cg_converged);
  std::fclose(stderr_stream);
  stderr_stream = nullptr;
  const char* warning =
      "The fit of the source edge values of potential No.1 for coil SERIES_NO 4 does not "
      "converge";
  EXPECT_NE(Check().find(warning), std::string::npos) << Check();
  EXPECT_NE(dir.Read("stderr").find(warning), std::string::npos);
  // The best values still give the fluxes of the uniform field.
  for (const auto& f : FacetFluxes(bn, *S, {0.1, 0.2, 0.3})) {
    EXPECT_NEAR(f.first, f.second, 1e-9 * 0.4 * h * h);
  }
}

TEST_F(CoilSourcePotentialsTest, LineIntegralsAndFluxFitOfALoopAgreeAsTheRulesGrow) {
  // A loop of 1000 A and radius 0.3 m about the block, tilted out of every plane of the
  // mesh. Method 1 is singular on the closed interface; its fit still converges.
  const std::string loop = "COIL 1 0 1 0 0 1\nFARC 1000\n0.15 0.15 0.12 0.3\n20 30 0 360\nEND\n";
  double previous = 0.0;
  for (int points : {2, 3, 5}) {
    SCOPED_TRACE(points);
    Build(BoxCells::Hexahedra);
    set_integration_rules(points, 3, 4, 0);
    VX_COIL& coil = ReadCoil(loop);
    double worst = 0.0, largest = 0.0;
    std::vector<double> circulations[2];
    for (int method : {0, 1}) {
      std::unique_ptr<VX_A_SourcePotentialsSet> set = MakeSet(method);
      VX_BnSourcePotentials& bn = *set->Entry(1)->bnPotentials;
      std::unique_ptr<VX_DomainVectors<double>> S = bn.UnitSourceValues(coil);
      for (const auto& f : FacetFluxes(bn, *S, {0, 0, 0})) circulations[method].push_back(f.first);
      if (method == 1) {
        EXPECT_EQ(bn.record.status, cg_converged);
      }
    }
    for (size_t i = 0; i < circulations[0].size(); ++i) {
      worst = std::max(worst, std::fabs(circulations[0][i] - circulations[1][i]));
      largest = std::max(largest, std::fabs(circulations[0][i]));
    }
    EXPECT_GT(largest, 1e-5);
    EXPECT_LT(worst, 1e-2 * largest);
    if (points > 2) {
      EXPECT_LT(worst, 0.5 * previous);
    }
    previous = worst;
    TearDown();
    SetUp();
  }
}

TEST_F(CoilSourcePotentialsTest, SourceAOnEdgeSumsTheCoilsAtTheirAmplitudes) {
  Build(BoxCells::Tetrahedra);
  sources = std::make_unique<VX_FieldSources>();
  ReadSources(
      Open("SOURCE\nCOIL 1 0 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n"
           "COIL 2 0 1 0 0 1\nUNIF 0 0 1 1\nEND\nEND\n"));
  sources->Add(std::make_unique<VX_FieldSource>(magnet_source))->amplitude = 7.0;
  sources->Source(0)->amplitude = 2.0;
  sources->Source(1)->amplitude = -0.5;
  for (int e = 0; e < mesh->edges->Count(); e += 7) {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    const V a = point((*mesh->nodes)[edge.startNode]);
    const V b = point((*mesh->nodes)[edge.endNode]);
    const V m{(a.x + b.x) / 2, (a.y + b.y) / 2, (a.z + b.z) / 2};
    const V d = sub(b, a);
    // A = B x r / 2 for the first coil, (0, Bz x, 0) for the second (both linear, so
    // the midpoint rule is exact).
    const V A1 = cross(V{0.1, 0.2, 0.3}, m);
    const double expected = 2.0 * 0.5 * dot(A1, d) - 0.5 * (1.0 * m.x * d.y);
    EXPECT_NEAR(source_A_on_edge(*sources, *mesh, e), expected, 1e-15) << e;
  }
}

TEST_F(CoilSourcePotentialsTest, TheSetTracesItsConstructionAndPrintsTheInterfaceEdges) {
  Build(BoxCells::Hexahedra);
  ReadCoil("COIL 1 0 1 0 0 1\nUNIF 0 0 1 0\nEND\n");
  std::unique_ptr<VX_A_SourcePotentialsSet> set = MakeSet(0);
  EXPECT_EQ(
      Check(),
      "*SOURCE *\nSOURCE\n*COIL   * SERIES_NO  *  TIME_ID * NO_ELEMENTS * MOTIN_ID * IN_ROTOR *\n"
      "COIL 1 0 1 0 0 1\n"
      "*UNIF  *   BX(T)    *    BY(T)   *   BZ(T)    * A_FORM *\nUNIF 0 0 1 0\n"
      "*END of COIL *\nEND\n*END of SOURCE *\nEND\n"
      "enter VX_A_SourcePotentialsSet()\nmeshSet->Potentials()\n"
      "new VX_A_SourceMeshSetPotentials\nenter VX_A_SourceMeshSetPotentials(\nCreate()\n"
      "DomainVectorProfile(profile)\nnew VX_A_SourceMeshSetPotentials\n"
      "a_potentials[i]->SetEquation()\n");

  VX_TextFile out("printed");
  out.Open("w");
  set->PrintInterfacePotentials(&out);
  out.Close();
  const std::string printed = dir.Read("printed");
  const std::string stars(97, '*');
  const std::string banner = stars + "\n*" + std::string(95, ' ') + "*\n*" + std::string(27, ' ') +
                             "Edge potentials on Potential Interfaces" + std::string(29, ' ') +
                             "*\n*" + std::string(36, ' ') + "Potential No.1" +
                             std::string(44, ' ') + "*\n" + stars + "\n\n" + stars + "\n";
  EXPECT_EQ(printed.substr(0, banner.size()), banner);
  // Twelve edges of the block in the table, then "\n\n" after the table and the set.
  EXPECT_NE(printed.find("      Index      No.              name         position"),
            std::string::npos);
  EXPECT_NE(printed.find("      11:"), std::string::npos) << printed;
  EXPECT_EQ(printed.find("      12:"), std::string::npos) << printed;
  EXPECT_EQ(printed.substr(printed.size() - 4), "\n\n\n\n");
}

TEST_F(CoilSourcePotentialsTest, TheLoadVectorsBuildTheSetAndReleaseItsRegularisations) {
  Build(BoxCells::Hexahedra);
  ReadCoil("COIL 1 0 1 0 0 1\nUNIF 0 0 1 0\nEND\n");
  SourceAnalysis settings = regularization_settings();
  // Moving sources keep their regularisations for the step loop; others release them.
  for (bool moving : {true, false}) {
    settings.displacement = moving;
    sources->MakeLoadVectors(meshSet.get(), analysis->OwnMeshPotentials(), settings);
    EXPECT_TRUE(sources->sourcePotentials->regularization);
    EXPECT_EQ(sources->sourcePotentials->Entry(1)->regularization != nullptr, moving);
    // A moving coil outside a circuit gets no load vector.
    EXPECT_EQ(sources->Source(0)->loadVector != nullptr, !moving);
  }
  ASSERT_NE(sources->sourcePotentials, nullptr);
  EXPECT_EQ(sources->sourcePotentials->Count(), 1);
  // The set answers the potential layer's source queries from its source vectors.
  int interfaceEdge = 0;
  while (!OnBlockSurface(interfaceEdge)) ++interfaceEdge;
  const VX_ItemRef edge{interfaceEdge, mesh};
  EXPECT_EQ(edge_source_value(sources->sourcePotentials.get(), edge), 0.0);
  sources->sourcePotentials->MakeSourceVectors();
  VX_A_SourceMeshSetPotentials& entry = *sources->sourcePotentials->Entry(1);
  int count = 0;
  const int position = entry.bnPotentials->OwnMeshPotentials()
                           ->EdgePotential(interfaceEdge)
                           .Variables(count)[0]
                           .position;
  entry.sourceVector->Own()->At(position) = 2.5;
  EXPECT_EQ(edge_source_value(sources->sourcePotentials.get(), edge), 2.5);
  sources->sourcePotentials->ZeroSourceVectors();
  EXPECT_EQ(edge_source_value(sources->sourcePotentials.get(), edge), 0.0);
}

TEST_F(CoilSourcePotentialsTest, CoilsBindTheirPotentialNumberAndGiveTheirResistance) {
  const std::string coils =
      "COIL 1 0 1 0 0 1\nCONDUCTIVITY 5.8e7\nRACE 500 1\n"
      "0.15 0.15 0.15 0.05 0.03 0.01 0.02\nEND\n"
      "COIL 2 0 1 0 0 1\nUNIF 0 0 1 0\nEND\n";
  const double race =
      (4 * 0.05 + 2 * vxtest::coil_pi * 0.03) * 500.0 * 500.0 / (0.01 * 0.02 * 5.8e7);
  Build(BoxCells::Hexahedra);
  SourceAnalysis settings;
  settings.iccgConvergence = 1e-11;
  // A moving coil outside a circuit leaves its resistance as it was (0).
  for (bool moving : {false, true}) {
    settings.displacement = moving;
    ReadCoil(coils);
    sources->MakeLoadVectors(meshSet.get(), analysis->OwnMeshPotentials(), settings);
    for (int i = 0; i < 2; ++i) {
      const auto& coil = *static_cast<VX_COIL*>(sources->Source(i));
      EXPECT_EQ(coil.sourcePotentials, sources->sourcePotentials->Entry(1));
    }
    EXPECT_NEAR((*sources->resistance)(0, 0), moving ? 0.0 : race, 1e-12);
    EXPECT_EQ((*sources->resistance)(1, 1), 0.0);
  }
}

TEST_F(CoilSourcePotentialsTest, ACoilOfAPotentialNumberWithoutRegionStops) {
  for (const bool reduced : {true, false}) {
    Build(BoxCells::Hexahedra, reduced);
    ReadCoil(reduced ? "COIL 7 0 1 0 0 2\nUNIF 0 0 1 0\nEND\n"
                     : "COIL 7 0 1 0 0 1\nUNIF 0 0 1 0\nEND\n");
    EXPECT_STOP(sources->MakeLoadVectors(meshSet.get(), analysis->OwnMeshPotentials(),
                                         SourceAnalysis{}),
                1,
                std::string("COIL SERIES_NO 7 belongs to potential No.") + (reduced ? "2" : "1") +
                    ", but the model has " + (reduced ? "1" : "0") +
                    " reduced-potential region.*give the air around the coil POTENTIAL " +
                    (reduced ? "2" : "1") + " on its material card");
  }
}

TEST_F(CoilSourcePotentialsTest, AMagneticMaterialInACoilsReducedRegionIsRefused) {
  ReadCoil("COIL 3 0 1 0 0 2\nUNIF 0 0 1 0\nEND\n");
  // id, POTENTIAL, model: 0 none, 1 linear mu0, 2 linear 1000 mu0, 3 nonlinear.
  struct Material {
    int id, potential, model;
  };
  const auto materials = [](std::initializer_list<Material> list) {
    auto solids = std::make_unique<VX_SolidProperties>();
    for (const Material& m : list) {
      auto material = std::make_unique<VX_MagneticSolidProperty>();
      material->id = m.id;
      material->solidFlags = static_cast<uint8_t>(m.potential << 6);
      if (m.model == 3) material->model = std::make_unique<VX_MagneticProperty>(1);
      if (m.model == 1 || m.model == 2)
        material->model = std::make_unique<LinearMagneticProperty>(
            std::make_unique<VX_LinearProperty<double>>(1.2566370614359173e-6 *
                                                        (m.model == 2 ? 1000 : 1)),
            m.model == 2);
      solids->Add(std::move(material));
    }
    return solids;
  };
  // Iron in the total region or in another reduced region, air in the coil's region.
  sources->RefuseMagneticCoilRegions(*materials({{5, 0, 3}, {6, 2, 1}, {7, 1, 2}, {8, 2, 0}}));
  for (const int model : {2, 3}) {
    EXPECT_STOP(sources->RefuseMagneticCoilRegions(*materials({{6, 2, 1}, {9, 2, model}})), 1,
                "The material MAT_ID 9 is magnetic in reduced-potential region No.2, which holds "
                "the potential of COIL SERIES_NO 3");
  }
}

// ---- Coil regularisation

// The node of the box at (i, j, k) x h (the box is 3 x 3 x 3 cells, nodes in id order).
int box_node(int i, int j, int k) { return i + 4 * j + 16 * k; }

TEST_F(CoilSourcePotentialsTest, RegularisationUnknownsSkipFixedNodesAndFollowPeriodicPartners) {
  struct Case {
    int farBoundaryCondition;
    int unknowns;  // 8 corners of the block, less the fixed ones, plus one partner
  };
  for (const Case& c : {Case{0, 7}, Case{1, 8}}) {
    SCOPED_TRACE(c.farBoundaryCondition);
    Build(BoxCells::Hexahedra);
    VX_NodeArray& nodes = *mesh->nodes;
    const int onPlane = box_node(1, 1, 1), onFar = box_node(2, 1, 1), tied = box_node(1, 2, 2);
    const int partner = box_node(0, 0, 0);
    nodes[onPlane].boundaryFlags |= VX_Node::OnBn0Plane;
    nodes[onFar].boundaryFlags |= VX_Node::OnFarBoundary;
    nodes[tied].linkFlags |= VX_Node::OnPeriodic;
    nodes[tied].relatedNode = &nodes[partner];
    // A node off the interface with a partner gives it nothing.
    nodes[box_node(3, 3, 3)].linkFlags |= VX_Node::OnPeriodic;
    nodes[box_node(3, 3, 3)].relatedNode = &nodes[box_node(3, 0, 0)];
    VX_COIL_Regularization regularization(meshSet.get(), 1,
                                          regularization_settings(c.farBoundaryCondition));
    VX_MeshPotentials& own = *regularization.Potentials()->OwnMeshPotentials();
    EXPECT_EQ(own.numVariables, c.unknowns);
    for (int n = 0; n < nodes.Count(); ++n) {
      const VX_Node& node = nodes[n];
      const bool corner = node.x > 0.05 && node.x < 0.25 && node.y > 0.05 && node.y < 0.25 &&
                          node.z > 0.05 && node.z < 0.25;
      const bool expected =
          (corner && n != onPlane && (n != onFar || c.farBoundaryCondition)) || n == partner;
      int count = 0;
      own.NodePotential(n).Variables(count);
      EXPECT_EQ(count, expected ? 1 : 0) << n;
    }
    TearDown();
    SetUp();
  }
}

// phi = a . x at the unknowns' nodes.
std::unique_ptr<VX_DomainVectors<double>> linear_phi(VX_COIL_RegularizationPotentials& potentials,
                                                     const VX_Mesh& mesh, V a) {
  auto phi = std::make_unique<VX_DomainVectors<double>>(potentials.DomainVectorProfile());
  phi->Zero();
  VX_MeshPotentials& own = *potentials.OwnMeshPotentials();
  for (int n = 0; n < mesh.nodes->Count(); ++n) {
    int count = 0;
    const VARIABLE* v = own.NodePotential(n).Variables(count);
    if (count == 1) phi->Own()->At(v[0].position) = dot(a, point((*mesh.nodes)[n]));
  }
  phi->SetAccumulated(true);
  return phi;
}

TEST_F(CoilSourcePotentialsTest, TheRegularisationMatrixIsTheSurfaceLaplacian) {
  const V a{1.0, -2.0, 0.5};
  for (BoxCells cells : both_kinds) {
    SCOPED_TRACE(cells == BoxCells::Hexahedra ? "hexahedra" : "tetrahedra");
    Build(cells);
    VX_COIL_Regularization regularization(meshSet.get(), 1, regularization_settings());
    regularization.MakeMatrices(meshSet.get());
    VX_COIL_RegularizationPotentials& potentials = *regularization.Potentials();
    VX_DomainSymmetricMatrices<double>& K = *regularization.Matrices();
    VX_DomainVectors<double> ones(potentials.DomainVectorProfile());
    ones.Own()->SetAll(1.0);
    ones.SetAccumulated(true);
    VX_DomainVectors<double> product(potentials.DomainVectorProfile());
    K.Multiply(ones, product, false, 1.0);
    for (int i = 0; i < potentials.OwnMeshPotentials()->numVariables; ++i) {
      EXPECT_NEAR(product.Own()->Get(i), 0.0, 1e-13) << i;
    }
    // The surface gradient of a . x on a face of normal e_k is a less its k-th part, so
    // the energy over the six faces of side h is 4 h^2 |a|^2.
    std::unique_ptr<VX_DomainVectors<double>> phi = linear_phi(potentials, *mesh, a);
    K.Multiply(*phi, product, false, 1.0);
    double energy = 0.0;
    for (int i = 0; i < potentials.OwnMeshPotentials()->numVariables; ++i) {
      energy += phi->Own()->Get(i) * product.Own()->Get(i);
    }
    EXPECT_NEAR(energy, 4.0 * h * h * dot(a, a), 1e-13);
    TearDown();
    SetUp();
  }
}

TEST_F(CoilSourcePotentialsTest, TheLoadCorrectionOfALinearPotentialFollowsTheEdges) {
  Build(BoxCells::Hexahedra);
  VX_COIL_Regularization regularization(meshSet.get(), 1, regularization_settings());
  VX_COIL_RegularizationPotentials& potentials = *regularization.Potentials();
  VX_MeshPotentials& analysisOwn = *analysis->OwnMeshPotentials();
  VX_BlockVector<double> L(analysisOwn.VectorProfile());
  for (int i = 0; i < analysisOwn.numVariables; ++i) L.At(i) = 0.25 * i;
  // phi = 0 changes nothing.
  std::unique_ptr<VX_DomainVectors<double>> zero = linear_phi(potentials, *mesh, {0, 0, 0});
  add_regularization_correction(potentials, *zero, analysisOwn, L);
  for (int i = 0; i < analysisOwn.numVariables; ++i) EXPECT_EQ(L.Get(i), 0.25 * i);

  // On every block edge, between two faces, the integral of (n x W) . (n x grad_s phi)
  // over each face of side h is h/2 times the tangential gradient along the edge in the
  // edge's direction; no other edge changes.
  const V a{1.0, -2.0, 0.5};
  L.Zero();
  add_regularization_correction(potentials, *linear_phi(potentials, *mesh, a), analysisOwn, L);
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    const VX_EdgeElement& edge = (*mesh->edges)[e];
    const V t = sub(point((*mesh->nodes)[edge.endNode]), point((*mesh->nodes)[edge.startNode]));
    const double expected = OnBlockSurface(e) ? dot(t, a) / coil_source_mu0 : 0.0;
    int count = 0;
    const VARIABLE* v = analysisOwn.EdgePotential(e).Variables(count);
    ASSERT_EQ(count, 1);
    EXPECT_NEAR(L.Get(v[0].position), expected, 1e-9 * h / coil_source_mu0) << e;
  }
}

TEST_F(CoilSourcePotentialsTest, NoRegularisationUnknownSwitchesRegularisationOff) {
  potential_interface_count = 2;
  Build(BoxCells::Hexahedra);
  potential_interface_count = 2;
  for (int n = 0; n < mesh->nodes->Count(); ++n) {
    (*mesh->nodes)[n].boundaryFlags |= VX_Node::OnBn0Plane;
  }
  ReadCoil("COIL 1 0 1 0 0 1\nUNIF 0 0 1 0\nEND\n");
  std::unique_ptr<VX_A_SourcePotentialsSet> set =
      std::make_unique<VX_A_SourcePotentialsSet>(meshSet.get(), regularization_settings());
  EXPECT_FALSE(set->regularization);
  ASSERT_NE(set->Entry(1)->regularization, nullptr);
  EXPECT_EQ(set->Entry(1)->regularization->Potentials(), nullptr);
  EXPECT_FALSE(set->Entry(1)->regularization->HasEquation());
  set->SetEquations();
  EXPECT_FALSE(set->Entry(1)->regularization->HasEquation());
  const std::string check = Check();
  EXPECT_NE(check.find("enter VX_COIL_Regularization::MakeMatrices(\n"
                       "if(!VX_PotentialInterfaces::NumPotentialRegions())\n"
                       "potentials->GetNumDOF()\nPoint A\nregularization->MakeMatrices(meshSet)\n"
                       "new VX_A_SourceMeshSetPotentials\na_potentials[i]->SetEquation()\n"),
            std::string::npos)
      << check;
  EXPECT_EQ(check.find("VX_COIL_Regularization::SetEquation()"), std::string::npos);
}

TEST_F(CoilSourcePotentialsTest, EachCoilSolvesItsRegularisationFromZero) {
  Build(BoxCells::Tetrahedra);
  sources = std::make_unique<VX_FieldSources>();
  ReadSources(
      Open("SOURCE\nCOIL 1 0 1 0 0 1\nUNIF 0.1 0.2 0.3 0\nEND\n"
           "COIL 2 0 1 0 0 1\nFARC 1000\n0.15 0.15 0.12 0.3\n20 30 0 360\nEND\nEND\n"));
  const auto& first = *static_cast<VX_COIL*>(sources->Source(0));
  const auto& second = *static_cast<VX_COIL*>(sources->Source(1));
  std::unique_ptr<VX_A_SourcePotentialsSet> set =
      std::make_unique<VX_A_SourcePotentialsSet>(meshSet.get(), regularization_settings());
  ASSERT_TRUE(set->regularization);
  VX_COIL_Regularization& regularization = *set->Entry(1)->regularization;
  const auto solve = [&](const VX_COIL& coil) {
    VX_DomainVectors<double>& b = *regularization.LoadVector();
    b.Zero();
    const double magnitude = add_regularization_load(coil, *regularization.Potentials(), b);
    VX_DomainVectors<double>* x = regularization.Solve(coil, magnitude);
    EXPECT_EQ(regularization.Settings()->status, cg_converged);
    std::vector<double> values;
    for (int i = 0; i < regularization.Potentials()->OwnMeshPotentials()->numVariables; ++i)
      values.push_back(x->Own()->Get(i));
    return values;
  };
  const std::vector<double> alone = solve(second);
  // A uniform field loads the closed interface with nothing: phi stays 0, unsolved.
  for (double v : solve(first)) EXPECT_EQ(v, 0.0);
  EXPECT_EQ(solve(second), alone);
  double largest = 0.0;
  for (double v : alone) largest = std::max(largest, std::fabs(v));
  EXPECT_GT(largest, 0.0);
  const std::string check = Check();
  EXPECT_NE(check.find("Point B\n"), std::string::npos) << check;
  EXPECT_NE(check.find("potentials->GetMatrixProfile()  8\n"), std::string::npos);
  EXPECT_NE(check.find("VX_COIL_Regularization::SetEquation()\n"
                       "Exit VX_COIL_Regularization::SetEquation()\n"
                       "a_potentials[i]->SetEquation()\n"),
            std::string::npos);
  EXPECT_NE(check.find("Coil regularisation of potential No.1 for coil SERIES_NO 2: "),
            std::string::npos);
  // Released, the regularisations are not set up again.
  set->ReleaseRegularizations();
  set->SetEquations();
  EXPECT_EQ(set->Entry(1)->regularization, nullptr);
}

// ---- Coil load vectors

// The coil load vector against the assembled magnetostatic matrix of the fixture (mu0
// everywhere).
class CoilLoadVectorTest : public CoilSourcePotentialsTest {
 protected:
  // The magnetostatic matrix over the analysis unknowns, dense.
  vxtest::Dense<double> AirMatrix() {
    struct NoModel : VX_ElementMagneticModel {
      void GetH(const double*, const VX_SolidRef&, double, double, double, double*,
                double*) const override {}
    } model;
    VX_3dScalarTensor<double> mu(coil_source_mu0);
    VX_MaterialTensor tensor{0, &mu, nullptr};
    VX_MagneticMaterial air{&tensor, &model, 0};
    const VX_MagneticMaterial* entries[2] = {&air, &air};
    VX_MeshPotentials& own = *analysis->OwnMeshPotentials();
    std::unique_ptr<VX_BlockSymmetricMatrixProfile> profile = own.MakeMatrixProfile();
    VX_BlockSymmetricMatrix<double> K(profile.get());
    assemble_magnetic_matrix(own, {entries, 2}, K);
    return vxtest::dense_of(K);
  }

  int Unknowns() const { return analysis->OwnMeshPotentials()->numVariables; }
  int Position(int edge) const {
    int count = 0;
    const VARIABLE* v = analysis->OwnMeshPotentials()->EdgePotential(edge).Variables(count);
    EXPECT_EQ(count, 1);
    return v[0].position;
  }

  // The line integrals of the coil's A (linear here, so the midpoint rule is exact) on
  // the edges of the block and of its surface, 0 on the other edges of the air.
  std::vector<double> InterpolatedA(const VX_COIL& coil) const {
    std::vector<double> a(static_cast<size_t>(Unknowns()), 0.0);
    for (int e = 0; e < mesh->edges->Count(); ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const V p = point((*mesh->nodes)[edge.startNode]), q = point((*mesh->nodes)[edge.endNode]);
      const V mid{(p.x + q.x) / 2, (p.y + q.y) / 2, (p.z + q.z) / 2};
      const bool inBlock = [&] {
        for (double c : {mid.x, mid.y, mid.z})
          if (c < lower - 1e-12 || c > upper + 1e-12) return false;
        return true;
      }();
      if (!inBlock) continue;
      const VX_3dVector A = coil.VectorPotentialAt({mid.x, mid.y, mid.z});
      a[static_cast<size_t>(Position(e))] = dot({A.x, A.y, A.z}, sub(q, p));
    }
    return a;
  }

  // The load vector at every analysis unknown (0 where its profile lists none).
  std::vector<double> Load(const VX_COIL& coil) const {
    std::vector<double> L(static_cast<size_t>(Unknowns()), 0.0);
    const VX_BlockVectorProfile& profile = *coil.vectorProfile->OwnProfile();
    for (int b = 0; b < profile.NumBlocks(); ++b) {
      const VX_SparseVectorProfile* block = profile.GetBlockProfile(b);
      for (int i = 0; block && i < block->Count(); ++i) {
        const int position = static_cast<int>(profile.Shifts()[b] + (*block)[i]);
        L[static_cast<size_t>(position)] = coil.loadVector->Own()->Get(position);
      }
    }
    return L;
  }

  // The coil's source set of the method with regularisation on or off; the coil's load
  // vector assembled.
  std::unique_ptr<VX_A_SourcePotentialsSet> Assemble(VX_COIL& coil, int method,
                                                     bool regularization) {
    SourceAnalysis settings = regularization_settings();
    settings.regularization = regularization;
    settings.aSourceMethod = method;
    auto set = std::make_unique<VX_A_SourcePotentialsSet>(meshSet.get(), settings);
    bind_coil_source_potentials(coil, *set);
    set->Entry(1)->AssembleLoadVector(coil, analysis.get());
    return set;
  }
};

std::vector<double> times(const vxtest::Dense<double>& K, const std::vector<double>& x) {
  std::vector<double> y(x.size(), 0.0);
  for (size_t i = 0; i < x.size(); ++i)
    for (size_t j = 0; j < x.size(); ++j) y[i] += K[i][j] * x[j];
  return y;
}

double largest_of(const std::vector<double>& v) {
  double m = 0.0;
  for (double x : v) m = std::max(m, std::fabs(x));
  return m;
}

// A uniform coil field with mu = mu0: the edge values of its A in the block and on its
// surface, 0 elsewhere in the air, solve K a = L at every unknown, whatever the node
// numbering; this holds the facet normals, the edge signs, the layer and its volume term
// to account together. Method 2 reproduces the tangential A of A_FORM 0 on the flat
// facets; method 0 takes the line integrals of every A_FORM.
TEST_F(CoilLoadVectorTest, AUniformFieldIsAPatchSolution) {
  struct Case {
    int method, aForm;
  };
  for (BoxCells cells : both_kinds) {
    for (const Case c : {Case{0, 0}, Case{0, 1}, Case{0, 2}, Case{2, 0}}) {
      for (bool regularization : {false, true}) {
        for (bool permute : {false, true}) {
          SCOPED_TRACE(std::string(cells == BoxCells::Hexahedra ? "hexahedra" : "tetrahedra") +
                       ", method " + std::to_string(c.method) + ", A_FORM " +
                       std::to_string(c.aForm) + (regularization ? ", regularised" : "") +
                       (permute ? ", permuted" : ""));
          Build(cells, true, permute);
          VX_COIL& coil =
              ReadCoil("COIL 1 0 1 0 0 1\nUNIF 0.1 0.2 0.3 " + std::to_string(c.aForm) + "\nEND\n");
          std::unique_ptr<VX_A_SourcePotentialsSet> set = Assemble(coil, c.method, regularization);
          ASSERT_NE(coil.loadVector, nullptr);
          ASSERT_NE(coil.unitSourceValues, nullptr);
          EXPECT_TRUE(coil.unitSourceValues->Accumulated());
          const std::vector<double> L = Load(coil);
          const std::vector<double> Ka = times(AirMatrix(), InterpolatedA(coil));
          const double scale = largest_of(L);
          EXPECT_GT(scale, 0.1 * h / coil_source_mu0);
          for (size_t i = 0; i < L.size(); ++i) EXPECT_NEAR(Ka[i], L[i], 1e-10 * scale) << i;
          set.reset();
          TearDown();
          SetUp();
        }
      }
    }
  }
}

// G^T L, G the node-to-edge incidence, is the load's divergence at the nodes. Without
// regularisation it is -f/mu0 at the interface nodes, f the regularisation's right-hand
// side (the quadrature's error in the surface divergence of the loop's B, which falls as
// the facet rule grows); with it, it vanishes to the solver's tolerance.
TEST_F(CoilLoadVectorTest, TheRegularisedLoadOfALoopIsDivergenceFree) {
  const std::string loop = "COIL 1 0 1 0 0 1\nLOOP 1000 0.3 0.15 0.005 0.01\nEND\n";
  double previous = 0.0;
  for (int points : {2, 3, 4}) {
    SCOPED_TRACE(points);
    Build(BoxCells::Hexahedra);
    set_integration_rules(points, 3, 4, 0);
    VX_COIL& coil = ReadCoil(loop);
    const auto divergence = [&](bool regularization) {
      std::unique_ptr<VX_A_SourcePotentialsSet> set = Assemble(coil, 0, regularization);
      const std::vector<double> L = Load(coil);
      std::vector<double> div(static_cast<size_t>(mesh->nodes->Count()), 0.0);
      for (int e = 0; e < mesh->edges->Count(); ++e) {
        const VX_EdgeElement& edge = (*mesh->edges)[e];
        const double value = L[static_cast<size_t>(Position(e))];
        div[static_cast<size_t>(edge.endNode)] += value;
        div[static_cast<size_t>(edge.startNode)] -= value;
      }
      return div;
    };
    const std::vector<double> plain = divergence(false);
    const std::vector<double> regularised = divergence(true);
    // f of the same coil on the same unknowns.
    VX_COIL_Regularization regularization(meshSet.get(), 1, regularization_settings());
    regularization.MakeMatrices(meshSet.get());
    regularization.SetEquation();
    VX_DomainVectors<double>& f = *regularization.LoadVector();
    f.Zero();
    add_regularization_load(coil, *regularization.Potentials(), f);
    VX_MeshPotentials& unknowns = *regularization.Potentials()->OwnMeshPotentials();
    const double largest = largest_of(plain);
    EXPECT_GT(largest, 0.0);
    for (int n = 0; n < mesh->nodes->Count(); ++n) {
      int count = 0;
      const VARIABLE* v = unknowns.NodePotential(n).Variables(count);
      const double expected = count ? -f.Own()->Get(v[0].position) / coil_source_mu0 : 0.0;
      EXPECT_NEAR(plain[static_cast<size_t>(n)], expected, 1e-9 * largest) << n;
      EXPECT_NEAR(regularised[static_cast<size_t>(n)], 0.0, 1e-8 * largest) << n;
    }
    if (points > 2) {
      EXPECT_LT(largest, 0.5 * previous);
    }
    previous = largest;
    TearDown();
    SetUp();
  }
}

// The REGULARIZATION 2 file of a post-file type that writes its calls as text lines.
class TracingPostFile : public VX_PostFileType {
 public:
  void WriteHeader(FILE* f) override { std::fputs("HEADER\n", f); }
  void WriteStepTitle(FILE* f, int step, int, double time) override {
    std::fprintf(f, "STEP %d %g\n", step, time);
  }
  void BeginElementResults(FILE* f, int, int, double, const char* label, int c) override {
    std::fprintf(f, "E %s %d\n", label, c);
  }
  void BeginNodeResults(FILE* f, int, int, double, const char* label, int c) override {
    std::fprintf(f, "N %s %d\n", label, c);
  }
  void WriteElementValues(FILE* f, int id, int, const double* v, int) override {
    std::fprintf(f, "e %d %.17g %.17g %.17g %.17g\n", id, v[0], v[1], v[2], v[3]);
  }
  void WriteNodeValues(FILE* f, int id, int, const double* v) override {
    std::fprintf(f, "n %d %.17g\n", id, v[0]);
  }
  void FlushResult(FILE* f, int, const char* name, int, int, double) override {
    std::fprintf(f, "END %s\n", name);
  }
};

// Writes one line in place of the facet block.
class FacetsLine : public VX_RegularizationFacets {
 public:
  void Write(FILE* stream, VX_MeshSet*) const override { std::fputs("FACETS\n", stream); }
};

// With REGULARIZATION 2 the regularisation file holds the header and the interface
// facets, then per solve phi at every interface node and n x grad_s phi on every facet,
// whose magnitude is the surface gradient of the linear phi of the facet's nodes.
TEST_F(CoilSourcePotentialsTest, RegularisationDiagnosticsWritePhiAndItsSurfaceGradient) {
  Build(BoxCells::Tetrahedra);
  ReadCoil("COIL 2 0 1 0 0 1\nFARC 1000\n0.15 0.15 0.12 0.3\n20 30 0 360\nEND\n");
  post_file_type = std::make_unique<TracingPostFile>();
  regularization_output_count = 1;
  SourceAnalysis settings = regularization_settings();
  settings.regularizationDiagnostics = true;
  const FacetsLine facets;
  auto set = std::make_unique<VX_A_SourcePotentialsSet>(meshSet.get(), settings, &facets);
  EXPECT_EQ(dir.Read("regularization"), "HEADER\nFACETS\n");
  VX_COIL_Regularization& regularization = *set->Entry(1)->regularization;
  const auto& coil = *static_cast<VX_COIL*>(sources->Source(0));
  VX_DomainVectors<double>& b = *regularization.LoadVector();
  b.Zero();
  VX_DomainVectors<double>* x =
      regularization.Solve(coil, add_regularization_load(coil, *regularization.Potentials(), b));
  post_file_type.reset();

  // phi at a node: 0 without an unknown.
  VX_MeshPotentials& own = *regularization.Potentials()->OwnMeshPotentials();
  const auto phi = [&](int node) {
    int count = 0;
    const VARIABLE* v = own.NodePotential(node).Variables(count);
    return count ? v[0].coefficient * x->Own()->Get(v[0].position) : 0.0;
  };
  std::map<int, int> nodeOfId;
  for (int i = 0; i < mesh->nodes->Count(); ++i) nodeOfId[(*mesh->nodes)[i].id] = i;
  std::vector<double> expected;
  std::set<int> interfaceNodes;
  for_interface_faces(mesh, 1, [&](const VX_SolidFacetRef& face) {
    const VX_3dPoint p0 = node_point(*face.Node(0)), p1 = node_point(*face.Node(1)),
                     p2 = node_point(*face.Node(2));
    const double f0 = phi(face.NodeIndex(0));
    // grad_s phi = a (p1 - p0) + c (p2 - p0) with its dot products the differences of phi.
    const VX_3dVector u = p1 - p0, w = p2 - p0;
    const double uu = vector_dot(&u, &u), uw = vector_dot(&u, &w), ww = vector_dot(&w, &w);
    const double du = phi(face.NodeIndex(1)) - f0, dw = phi(face.NodeIndex(2)) - f0;
    const double det = uu * ww - uw * uw;
    const VX_3dVector g = ((du * ww - dw * uw) / det) * u + ((dw * uu - du * uw) / det) * w;
    expected.push_back(vector_length(&g));
    for (int j = 0; j < 3; ++j) interfaceNodes.insert(face.NodeIndex(j));
  });

  std::istringstream in(dir.Read("regularization"));
  std::string line;
  std::vector<std::string> heads;
  std::vector<double> magnitudes;
  std::set<int> written;
  double largest = 0.0;
  while (std::getline(in, line)) {
    std::istringstream fields(line);
    std::string tag;
    fields >> tag;
    if (tag == "e") {
      int id = 0;
      double v[4];
      fields >> id >> v[0] >> v[1] >> v[2] >> v[3];
      EXPECT_GT(id, 1000000);
      EXPECT_NEAR(v[3], std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]), 1e-12 * v[3]);
      magnitudes.push_back(v[3]);
    } else if (tag == "n") {
      int id = 0;
      double value = 0.0;
      fields >> id >> value;
      const int node = nodeOfId.at(id);
      EXPECT_TRUE(written.insert(node).second) << id;
      EXPECT_EQ(value, phi(node)) << id;
      largest = std::max(largest, std::fabs(value));
    } else {
      heads.push_back(line);
    }
  }
  EXPECT_EQ(heads, (std::vector<std::string>{"HEADER", "FACETS", "STEP 1 1",
                                             "E VARIABLE::REGULARIZATION - FIELDS 4",
                                             "N VARIABLE::REGULARIZATION - POT 1", "END REG"}));
  EXPECT_EQ(written, interfaceNodes);
  EXPECT_GT(largest, 0.0);
  std::sort(expected.begin(), expected.end());
  std::sort(magnitudes.begin(), magnitudes.end());
  ASSERT_EQ(magnitudes.size(), expected.size());
  for (size_t k = 0; k < expected.size(); ++k)
    EXPECT_NEAR(magnitudes[k], expected[k], 1e-9 * expected.back()) << k;
  EXPECT_EQ(regularization_output_count, 2);
}

}  // namespace
