#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Process.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_CurrentFluxes.h"
#include "post/VX_EnergyInRegions.h"
#include "post/VX_FluxLoops.h"
#include "post/VX_PostField.h"
#include "postfile/PostFileTestSupport.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"
#include "support/EdgeIntegrals.h"
#include "support/ItemUnknowns.h"
#include "support/JobStop.h"

namespace {

// A box of 2 x 2 x 2 hexahedra of cell size h centred on the x axis, x from -h to h,
// y and z from -h to h (the flux fixture) with facets of face material 7 on x = 0, and
// the solution and its derivative over the edges bound into a post field.
class FluxTest : public ::testing::Test {
 protected:
  void Build(double h, double lz) {
    process_rank = 0;
    vxtest::record_element_types();
    set_integration_rules(3, 3, 5, 0);
    meshSet = std::make_unique<VX_MeshSet>(1);
    mesh = meshSet->OwnMesh();
    box.nx = box.ny = box.nz = 2;
    box.dx = box.dy = h;
    box.dz = lz / 2;
    box.origin = {-h, -h, lz > 0 ? 0.0 : -h};
    if (lz < 0) box.dz = h;
    box.Fill(mesh);
    mesh->solids->propertyIds = 0;
    for (int k = 0; k < mesh->solids->Count(); ++k) (*mesh->solids)[k].property = 0;
    box.AddFacetsAtX(mesh, 1, 7, 101);
    mesh->facets->propertyIds = 1;
  }
  void Finish(const VX_CoilFieldAccess* coils = nullptr) {
    mesh->GetEdges();
    mesh->solids->ComputeMaxSizes();
    mesh->CheckVolumes();
    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    auto conductor = std::make_unique<VX_MagneticSolidProperty>();
    conductor->id = 1;
    conductor->conductivity = std::make_unique<VX_LinearProperty<double>>(sigma);
    properties->solids->Add(std::move(conductor));
    current_properties = properties.get();
    setPotentials = std::make_unique<VX_MeshSetPotentials>(meshSet.get(), &new_A_potentials);
    setPotentials->Create();
    field = std::make_unique<VX_PostField>(meshSet.get(), setPotentials.get(),
                                           VX_FluxDensityOptions{}, potential, analysisType, coils);
    unknowns = std::make_unique<vxtest::ItemUnknowns>(mesh->edges->Count(), 0);
    values = std::make_unique<VX_DenseVector<double>>(mesh->edges->Count());
    for (auto& accessor : field->field.accessors)
      accessor.entries[0] = {unknowns.get(), values.get()};
  }
  void TearDown() override {
    current_properties = nullptr;
    flux_loops.reset();
    current_surfaces.reset();
  }
  template <class Field>
  void SetEdges(Field a) {
    vxtest::set_edge_integrals(*mesh, a, *values);
  }
  std::string Print(double time = 0.0, FILE* flux = nullptr) {
    vxtest::CapturedStream out;
    print_flux_loops(out.Stream(), flux, *field, time, 0);
    return out.Text();
  }

  const double sigma = 1.0e6;
  vxtest::BoxMesh box;
  std::unique_ptr<VX_MeshSet> meshSet;
  VX_Mesh* mesh = nullptr;
  std::unique_ptr<VX_PropertiesSet> properties;
  std::unique_ptr<VX_MeshSetPotentials> setPotentials;
  std::unique_ptr<vxtest::ItemUnknowns> unknowns;
  std::unique_ptr<VX_DenseVector<double>> values;
  VX_PotentialSettings potential;
  VX_AnalysisType analysisType;  // the run's analysis kind the field reads
  std::unique_ptr<VX_PostField> field;
};

// A = 1/2 B0 x r with B0 = 0.1 T along x: the 0.1 x 0.1 m square on x = 0 holds 1e-3 Wb by
// its node path, by line elements along it and by the facets of face material 7; the
// reversed path gives the opposite sign and a material without line elements 0.
TEST_F(FluxTest, FluxThroughASquareByPathLinesAndSurface) {
  const double h = 0.05, B0 = 0.1;
  Build(h, -1.0);
  // The perimeter of x = 0 (node column i = 1) with line elements of material 3 along it.
  const std::vector<int> path = vxtest::square_ring(box, 1, mesh, 3);
  mesh->lines->propertyIds = 1;
  Finish();
  SetEdges([&](const VX_3dVector& r) { return VX_3dVector{0.0, -0.5 * B0 * r.z, 0.5 * B0 * r.y}; });

  flux_loops = std::make_unique<VX_FluxLoops>();
  flux_loops->readOption = 0;
  flux_loops->nodePaths = {path, std::vector<int>(path.rbegin(), path.rend())};
  flux_loops->fluxes.assign(2, 0.0);
  const std::string text = Print();
  EXPECT_NE(text.find("          Loop No         Magnetic flux (Wb)            \n"
                      "              1  :         1.00000e-03\n"
                      "              2  :        -1.00000e-03\n\n\n"),
            std::string::npos)
      << text;
  EXPECT_NEAR(flux_loops->fluxes[0], 1e-3, 1e-15);

  flux_loops->readOption = 1;
  flux_loops->materials = {3, 4};
  Print();
  EXPECT_NEAR(flux_loops->fluxes[0], 1e-3, 1e-15);
  EXPECT_EQ(flux_loops->fluxes[1], 0.0);

  flux_loops->readOption = 2;
  flux_loops->materials = {7};
  flux_loops->fluxes.assign(1, 0.0);
  vxtest::CapturedStream flux;
  const std::string surface = Print(0.5, flux.Stream());
  EXPECT_NEAR(std::fabs(flux_loops->fluxes[0]), 1e-3, 1e-15);
  char line[80];
  std::snprintf(line, sizeof line, "              7  :        %12.5e        %12.5e\n",
                flux_loops->fluxes[0], flux_loops->fluxes[0] / 0.01);
  EXPECT_NE(surface.find(line), std::string::npos) << surface;
  EXPECT_NE(surface.find("Average of B on surface (T)"), std::string::npos);
  const std::string facets = flux.Text();
  EXPECT_EQ(facets.find("Time= 5.00000e-01\n   No.Loop  No    X(m)"), 0u) << facets;
  EXPECT_NE(facets.find("       7      101"), std::string::npos);
}

// A coil of potential number 1 whose source potential is 1/2 B1 x r + grad(B1 h y / 2), B1 =
// 0.03 T along x: the gradient puts values on the edges along y in the plane z = 0. For
// any other potential number it answers a value no edge may take.
class UniformSourceCoil : public VX_CoilFieldAccess {
 public:
  explicit UniformSourceCoil(double h) : h(h) {}
  int Count() const override { return 1; }
  int PotentialNumber(int) const override { return 1; }
  double Amplitude(int) const override { return 1.0; }
  void FluxDensityAt(int, const VX_3dPoint&, double* B) const override {
    B[0] = B1, B[1] = B[2] = 0.0;
  }
  bool Moving() const override { return false; }
  double SourceAOnEdge(const VX_PrimitiveMesh& mesh, int edge) const override {
    const VX_EdgeElement& e = (*mesh.edges)[edge];
    const VX_Node& p = (*mesh.nodes)[e.startNode];
    const VX_Node& q = (*mesh.nodes)[e.endNode];
    const double y = (p.y + q.y) / 2, z = (p.z + q.z) / 2;
    return B1 * ((h - z) / 2 * (q.y - p.y) + y / 2 * (q.z - p.z));
  }
  double RegionSourceAOnEdge(const VX_PrimitiveMesh& mesh, int edge, int number) const override {
    return number == 1 ? SourceAOnEdge(mesh, edge) : 1e3;
  }

  const double B1 = 0.03;
  const double h;
};

// B0 = 0.1 T along x, of which the coil of potential number 1 brings B1: the solids with
// y > 0 and z > 0 form reduced region 1, whose own edges hold the solved field without
// the coil's, while the edges of the total solids (the interface among them) hold the
// whole field. The square on x = 0 across both regions holds 1e-3 Wb by its node path, by
// its line elements and by its facets, and its quarter y, z > 0, two of whose sides lie
// on the interface, 2.5e-4 Wb: the coil's line integral is added on the reduced edges
// alone.
TEST_F(FluxTest, LoopsAcrossAReducedRegionHoldTheFluxOfTheWholeField) {
  const double h = 0.05, B0 = 0.1;
  Build(h, -1.0);
  const std::vector<int> path = vxtest::square_ring(box, 1, mesh, 3);
  const std::vector<int> quarter = {box.NodeId(1, 1, 1), box.NodeId(1, 2, 1), box.NodeId(1, 2, 2),
                                    box.NodeId(1, 1, 2), box.NodeId(1, 1, 1)};
  mesh->lines->propertyIds = 1;
  const UniformSourceCoil coil(h);
  Finish(&coil);
  VX_SolidElementArray& solids = *mesh->solids;
  for (int k = 0; k < solids.Count(); ++k) {
    const VX_SolidRef solid(k, mesh);
    double y = 0.0, z = 0.0;
    for (int n = 0; n < solid.Type()->num_nodes; ++n) y += solid.Node(n)->y, z += solid.Node(n)->z;
    if (y > 0.0 && z > 0.0) {
      solids[k].flags |= 1u << 1;
      continue;
    }
    for (int e = 0; e < solid.Type()->num_edges; ++e)
      (*mesh->edges)[solid.EdgeIndex(e)].flags |= VX_EdgeElement::TotalPotential;
  }
  SetEdges([&](const VX_3dVector& r) { return VX_3dVector{0.0, -0.5 * B0 * r.z, 0.5 * B0 * r.y}; });
  for (int e = 0; e < mesh->edges->Count(); ++e) {
    if (!((*mesh->edges)[e].flags & VX_EdgeElement::TotalPotential))
      values->At(e) -= coil.SourceAOnEdge(*mesh, e);
  }

  flux_loops = std::make_unique<VX_FluxLoops>();
  flux_loops->nodePaths = {path, quarter};
  flux_loops->fluxes.assign(2, 0.0);
  Print();
  EXPECT_NEAR(flux_loops->fluxes[0], 1e-3, 1e-15);
  EXPECT_NEAR(flux_loops->fluxes[1], 2.5e-4, 1e-15);
  flux_loops->readOption = 1;
  flux_loops->materials = {3};
  flux_loops->fluxes.assign(1, 0.0);
  Print();
  EXPECT_NEAR(flux_loops->fluxes[0], 1e-3, 1e-15);
  flux_loops->readOption = 2;
  flux_loops->materials = {7};
  Print();
  EXPECT_NEAR(std::fabs(flux_loops->fluxes[0]), 1e-3, 1e-15);
}

// The square of B0 = 0.1 T on x = 0 (1e-3 Wb once round) by node paths that use edges
// more than once: every traversal counts, so two turns hold twice the flux, a spur run
// out and back adds nothing, and a turn followed by its reverse holds none. The node
// ids of a path are those of the mesh input, also after the ids of the domain were
// moved to make them unique.
TEST_F(FluxTest, APathCountsEveryTraversalOfItsEdges) {
  const double h = 0.05, B0 = 0.1;
  Build(h, -1.0);
  const std::vector<int> ring = vxtest::square_ring(box, 1);
  const int outside = box.NodeId(0, 0, 0);  // joined to the ring's first node along x
  Finish();
  mesh->ShiftNodeIds(5000);
  SetEdges([&](const VX_3dVector& r) { return VX_3dVector{0.0, -0.5 * B0 * r.z, 0.5 * B0 * r.y}; });

  std::vector<int> twice = ring;
  twice.insert(twice.end(), ring.begin() + 1, ring.end());
  std::vector<int> spur = {ring[0], outside};
  spur.insert(spur.end(), ring.begin(), ring.end());
  std::vector<int> back = ring;
  back.insert(back.end(), ring.rbegin() + 1, ring.rend());
  const struct {
    const char* path;
    std::vector<int> nodes;
    double flux;
  } cases[] = {{"two turns", twice, 2e-3}, {"a spur out and back", spur, 1e-3},
               {"a turn and its reverse", back, 0.0}};
  flux_loops = std::make_unique<VX_FluxLoops>();
  for (const auto& c : cases) flux_loops->nodePaths.push_back(c.nodes);
  flux_loops->fluxes.assign(3, 1.0);
  Print();
  for (size_t k = 0; k < 3; ++k) {
    EXPECT_NEAR(flux_loops->fluxes[k], cases[k].flux, 1e-15) << cases[k].path;
  }
}

// A node pair of a path that no edge joins stops the job naming the loop and the nodes.
TEST_F(FluxTest, APathStepWithoutAnEdgeStops) {
  Build(0.05, -1.0);
  Finish();
  flux_loops = std::make_unique<VX_FluxLoops>();
  flux_loops->nodePaths = {{box.NodeId(0, 0, 0), box.NodeId(2, 2, 2)}};
  flux_loops->fluxes.assign(1, 0.0);
  EXPECT_STOP(Print(), 1, "Flux loop 1: nodes 1 and 27 are not joined by an edge");
}

// The box conductor [-w, w]^2 x [0, l] with dA/dt = 1/2 dB/dt z-hat x r: the current
// through the half plane x = 0, y > 0 is sigma dB/dt w^2 l / 4 (2.5 A), the same seen
// from either side; a material on no facet carries 0.
TEST_F(FluxTest, CurrentThroughAHalfPlaneOfACirculatingCurrent) {
  const double w = 0.01, l = 0.1, dB = 1.0;
  Build(w, l);
  for (int f = 0; f < mesh->facets->Count(); ++f) {
    const VX_FaceRef facet(f, mesh);
    VX_3dPoint c;
    facet.Center(&c);
    if (c.y < 0) (*mesh->facets)[f].property = 8;
  }
  Finish();
  SetEdges([&](const VX_3dVector& r) { return VX_3dVector{-0.5 * dB * r.y, 0.5 * dB * r.x, 0}; });
  current_surfaces = std::make_unique<VX_CurrentSurfaces>();
  for (int id : {7, -7, 9}) {
    VX_CurrentSurface surface;
    surface.material = std::abs(id);
    surface.side = id > 0 ? 1 : 0;
    current_surfaces->surfaces.push_back(surface);
  }
  current_surfaces->fluxes.assign(3, 0.0);
  set_current_surfaces(*meshSet);
  EXPECT_EQ(current_surfaces->surfaces[0].facets.size(), 2u);
  EXPECT_EQ(current_surfaces->surfaces[1].facets.size(), 2u);
  vxtest::CapturedStream out;
  print_current_fluxes(out.Stream(), *field, nullptr);
  const double expected = sigma * dB * w * w * l / 4;
  EXPECT_NEAR(expected, 2.5, 1e-12);
  EXPECT_NEAR(std::fabs(current_surfaces->fluxes[0]), expected, 1e-10 * expected);
  EXPECT_NEAR(current_surfaces->fluxes[1], current_surfaces->fluxes[0], 1e-10 * expected);
  char row[80];
  std::snprintf(row, sizeof row, "              7  :           %12.5e\n",
                current_surfaces->fluxes[0]);
  const std::string text = out.Text();
  EXPECT_EQ(text.find("******  Current fluxes Through surfaces  ****"), 0u);
  EXPECT_NE(text.find(row), std::string::npos) << text;
  EXPECT_NE(text.find("              9  :            0.00000e+00\n"), std::string::npos) << text;
}

// A = 1/2 B0 x r in a linear air box of 1e-3 m^3 at 0.1 T: energy = co-energy = B^2 V /
// (2 mu0) = 3.979 J with MAT_POINTS 0 and 1; an element of a reduced-potential region adds
// nothing, and a material with POTENTIAL not 0 is computed but not printed nor totalled.
// The own mesh's edge values read in one pass give every element the values it reads
// edge by edge, bit for bit, and are read once for all later requests.
TEST_F(FluxTest, OwnEdgeValuesGiveEachElementItsEdgeValues) {
  Build(0.05, -1.0);
  Finish();
  SetEdges([](const VX_3dVector& r) {
    return VX_3dVector{std::sin(7.0 * r.y) - r.z, r.x * r.z * 3.0, std::exp(r.x + r.y)};
  });
  VX_OwnEdgeValues own(*field);
  const double* all = own.Get();
  ASSERT_NE(all, nullptr);
  VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
  VX_MetricSolidRef element(0, mesh, &metric);
  for (int k = 0; k < mesh->solids->Count(); ++k) {
    element.index = k;
    element.BindMetric();
    double one[kMaxSolidEdges], shared[kMaxSolidEdges];
    field->EdgeValues(element, one);
    field->EdgeValues(element, all, shared);
    const size_t bytes = sizeof(double) * static_cast<size_t>(element.Type()->num_edges);
    EXPECT_EQ(std::memcmp(one, shared, bytes), 0) << "element " << k;
  }
  EXPECT_EQ(own.Get(), all);
}

TEST_F(FluxTest, EnergyOfAUniformFieldInAir) {
  const double mu0 = 4e-7 * 3.14159265358979323846, B0 = 0.1;
  Build(0.05, -1.0);
  Finish();
  (*properties->solids)[0]->model = std::make_unique<LinearMagneticProperty>(
      std::make_unique<VX_LinearProperty<double>>(mu0), false);
  auto reduced = std::make_unique<VX_MagneticSolidProperty>();
  reduced->id = 2;
  reduced->solidFlags = 1u << 6;
  reduced->model = std::make_unique<LinearMagneticProperty>(
      std::make_unique<VX_LinearProperty<double>>(mu0), false);
  properties->solids->Add(std::move(reduced));
  SetEdges([&](const VX_3dVector& r) { return VX_3dVector{-0.5 * B0 * r.y, 0.5 * B0 * r.x, 0.0}; });
  const double expected = B0 * B0 * 1e-3 / (2 * mu0);
  EXPECT_NEAR(expected, 3.979, 1e-3);
  for (const bool atPoints : {false, true}) {
    std::vector<double> energy, coEnergy;
    VX_OwnEdgeValues edgeValues(*field);
    calculate_energy_in_regions(*field, edgeValues, atPoints, &energy, &coEnergy);
    ASSERT_EQ(energy.size(), 2u);
    EXPECT_NEAR(energy[0], expected, 1e-12 * expected);
    EXPECT_NEAR(coEnergy[0], expected, 1e-12 * expected);
  }
  // One element in a reduced-potential region, one of the POTENTIAL 1 material: with no
  // coil the reduced region's field is the solution's, and its energy counts where its
  // material's does.
  (*mesh->solids)[0].flags |= 1u << 1;
  (*mesh->solids)[1].property = 1;
  std::vector<double> energy, coEnergy;
  VX_OwnEdgeValues edgeValues(*field);
  calculate_energy_in_regions(*field, edgeValues, false, &energy, &coEnergy);
  EXPECT_NEAR(energy[0], expected * 7 / 8, 1e-12 * expected);
  EXPECT_NEAR(energy[1], expected / 8, 1e-12 * expected);
  vxtest::CapturedStream out;
  print_energy_in_regions(out.Stream(), energy, coEnergy);
  const double total = energy[0] + energy[1];
  char table[600];
  std::snprintf(table, sizeof table,
                "*** Total magnetic energy in regions  **********************\n"
                "        MAT No.       energy           co_energy        BH/2\n"
                "            1      %11.4e      %11.4e      %11.4e\n"
                "            2      %11.4e      %11.4e      %11.4e\n"
                "        Total     %11.4e      %11.4e      %11.4e\n\n",
                energy[0], coEnergy[0], energy[0], energy[1], coEnergy[1], energy[1], total, total,
                total);
  EXPECT_EQ(out.Text(), table);
}

class FluxCards : public vxtest::CardFileTest {
 protected:
  void TearDown() override {
    flux_loops.reset();
    current_surfaces.reset();
    vxtest::CardFileTest::TearDown();
  }
};

// NO_LOOPS 0 and NO_SURFACES 0 make no record; the three read options and the surface
// sides are read as the cards give them, a node path that does not end on its first node
// closed back to it; a READ_OPTION other than 0 to 2, a path of fewer than two nodes and
// a surface id 0 are card errors.
TEST_F(FluxCards, LoopAndSurfaceCards) {
  read_flux_loops(Open("0 1\n"));
  EXPECT_EQ(flux_loops, nullptr);
  read_flux_loops(Open("3 0\n3\n1 2\n3\n2\n5 6\n4\n1 2 3 1\n"));
  ASSERT_NE(flux_loops, nullptr);
  EXPECT_EQ(flux_loops->nodePaths,
            (std::vector<std::vector<int>>{{1, 2, 3, 1}, {5, 6, 5}, {1, 2, 3, 1}}));
  read_flux_loops(Open("2 1\n4 5\n"));
  EXPECT_EQ(flux_loops->materials, (std::vector<int>{4, 5}));
  EXPECT_NE(Check().find("* NO_LOOPS *  READ_OPTION *\n2 1\n* LINE_MAT_IDS *\n4 5\n"),
            std::string::npos);
  read_flux_loops(Open("1 2\n7\n"));
  EXPECT_EQ(flux_loops->readOption, 2);
  EXPECT_EQ(flux_loops->fluxes.size(), 1u);
  for (const char* bad : {"-1 0\n", "1 3\n", "1 0\n1\n4\n", "1 1\n0\n"}) {
    SCOPED_TRACE(bad);
    EXPECT_STOP(read_flux_loops(Open(bad)), 1, "Error in card No\\.[0-9]+ in file input");
  }
  read_current_surfaces(Open("0\n"));
  EXPECT_EQ(current_surfaces, nullptr);
  read_current_surfaces(Open("3\n4 -4\n9\n"));
  ASSERT_NE(current_surfaces, nullptr);
  ASSERT_EQ(current_surfaces->surfaces.size(), 3u);
  EXPECT_EQ(current_surfaces->surfaces[1].material, 4);
  EXPECT_EQ(current_surfaces->surfaces[1].side, 0);
  EXPECT_EQ(current_surfaces->surfaces[2].side, 1);
  EXPECT_STOP(read_current_surfaces(Open("1\n0\n")), 1, "Error in card No\\.[0-9]+ in file input");
}

}  // namespace
