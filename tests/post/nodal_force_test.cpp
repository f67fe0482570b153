#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "basic/VX_AnalysisType.h"
#include "basic/VX_Process.h"
#include "boundary/cards/VX_PlaneSurfaces.h"
#include "domain/VX_MeshSetPotentials.h"
#include "element/VX_IntegrationRules.h"
#include "element/VX_SolidMetric.h"
#include "matrix/vector/VX_DenseVector.h"
#include "mesh/core/VX_MeshSet.h"
#include "mesh/core/VX_MeshSettings.h"
#include "post/VX_CoilFluxDensity.h"
#include "post/VX_ForceRegions.h"
#include "post/VX_NodalForce.h"
#include "post/VX_PostField.h"
#include "potential/VX_EdgePotentials.h"
#include "prop/VX_FaceProperty.h"
#include "prop/VX_MagneticProperty.h"
#include "prop/VX_PropertiesSet.h"
#include "support/BoxMesh.h"
#include "support/CardFileTest.h"
#include "support/ItemUnknowns.h"
#include "support/JobStop.h"

namespace {

constexpr double mu0 = 4e-7 * 3.14159265358979323846;

std::unique_ptr<VX_MagneticSolidProperty> linear(int id, double mur) {
  auto material = std::make_unique<VX_MagneticSolidProperty>();
  material->id = id;
  material->model = std::make_unique<LinearMagneticProperty>(
      std::make_unique<VX_LinearProperty<double>>(mur * mu0), mur != 1.0);
  return material;
}

// A linear iron slab (mu_r 1000, material 2, z < 0) under air (material 1) in n x n x 2
// cells of side h, with the uniform field B0 z-hat everywhere: the edge values are the
// line integrals of A = 1/2 B0 x r.
class IronSlab : public vxtest::CardFileTest {
 protected:
  static constexpr double h = 0.01, B0 = 0.1, mur = 1000.0;
  static constexpr int n = 3;

  void SetUp() override {
    CardFileTest::SetUp();
    process_rank = 0;
    vxtest::record_element_types();
    set_integration_rules(2, 3, 5, 0);
    vxtest::BoxMesh box;
    box.nx = box.ny = n;
    box.nz = 2;
    box.dx = box.dy = box.dz = h;
    box.origin = {0.0, 0.0, -h};
    mesh = meshSet.OwnMesh();
    box.Fill(mesh);
    for (int e = 0; e < mesh->solids->Count(); ++e) {
      (*mesh->solids)[e].property = e < n * n ? 2 : 1;
    }
    mesh->GetEdges();
    properties = std::make_unique<VX_PropertiesSet>(MaterialAnalysis{});
    properties->solids = std::make_unique<VX_SolidProperties>();
    properties->solids->Add(linear(1, 1.0));
    properties->solids->Add(linear(2, mur));
    current_properties = properties.get();

    const int edges = mesh->edges->Count();
    unknowns = std::make_unique<vxtest::ItemUnknowns>(edges, 0);
    values = std::make_unique<VX_DenseVector<double>>(edges);
    for (int e = 0; e < edges; ++e) {
      const VX_EdgeElement& edge = (*mesh->edges)[e];
      const VX_Node& p = (*mesh->nodes)[edge.startNode];
      const VX_Node& q = (*mesh->nodes)[edge.endNode];
      // A = 1/2 B0 (-y, x, 0) at the midpoint, times the edge vector.
      const double mx = (p.x + q.x) / 2, my = (p.y + q.y) / 2;
      values->At(e) = 0.5 * B0 * (-my * (q.x - p.x) + mx * (q.y - p.y));
    }
    potentials = std::make_unique<VX_MeshSetPotentials>(&meshSet, &new_A_potentials);
    potentials->Create();
    field = std::make_unique<VX_PostField>(&meshSet, potentials.get(), VX_FluxDensityOptions{},
                                           potential, analysisType);
    field->field.accessors[0].entries[0] = {unknowns.get(), values.get()};
    field->field.accessors[1].entries[0] = {unknowns.get(), values.get()};
  }
  void TearDown() override {
    current_properties = nullptr;
    nodal_force_regions.reset();
    CardFileTest::TearDown();
  }

  // The z force on the nodes of the plane z = 0 from the elements the filter accepts.
  double PlaneForce(bool withIron, bool atPoints) {
    VX_SolidMetric<VX_MetricSolidRef> metric(kMaxSolidNodes, kMaxSolidEdges);
    VX_MetricSolidRef element(0, mesh, &metric);
    double edgeValues[kMaxSolidEdges], forces[3 * kMaxSolidNodes];
    double Fz = 0.0;
    for (int e = 0; e < mesh->solids->Count(); ++e) {
      const VX_MagneticSolidProperty* material = solid_material(*mesh->solids, (*mesh->solids)[e]);
      if (!withIron && material->id == 2) continue;
      element.index = e;
      element.BindMetric();
      field->EdgeValues(element, edgeValues);
      nodal_force_kernel(element, edgeValues, *material->model, atPoints, forces);
      for (int i = 0; i < 8; ++i) {
        if (std::fabs(mesh->nodes->Array()[element.NodeIndex(i)].z) < 1e-12)
          Fz += forces[3 * i + 2];
      }
    }
    return Fz;
  }

  VX_MeshSettings meshSettings;  // one mesh: no stator and rotor split
  VX_MeshSet meshSet{1, nullptr, &meshSettings};
  VX_Mesh* mesh = nullptr;
  std::unique_ptr<VX_PropertiesSet> properties;
  std::unique_ptr<vxtest::ItemUnknowns> unknowns;
  std::unique_ptr<VX_DenseVector<double>> values;
  std::unique_ptr<VX_MeshSetPotentials> potentials;
  VX_PotentialSettings potential;
  VX_AnalysisType analysisType;  // the run's analysis kind the field reads
  std::unique_ptr<VX_PostField> field;

  VX_GeometrySettings geometry;
};

// The Maxwell stress on the slab's top face: B0^2/(2 mu0)(1 - 1/mu_r) per unit area from
// every element (NODAL_FORCE_OPTION 0), B0^2/(2 mu0) from the air alone (option 1), with
// B at the centre or at every Gauss point.
TEST_F(IronSlab, TheTopFaceCarriesTheMaxwellStress) {
  const double area = (n * h) * (n * h);
  const double pressure = B0 * B0 / (2 * mu0);
  for (const bool atPoints : {false, true}) {
    SCOPED_TRACE(atPoints);
    EXPECT_NEAR(PlaneForce(true, atPoints), pressure * (1 - 1 / mur) * area,
                1e-12 * pressure * area);
    EXPECT_NEAR(PlaneForce(false, atPoints), pressure * area, 1e-12 * pressure * area);
  }
  EXPECT_NEAR(pressure, 3978.87, 0.01);
}

// The step with NODAL_FORCE_OPTION 1: the air's forces sum to zero over the model, and
// the iron, the one force-bearing material, takes the whole pull on its top face with the
// torque of the face's centroid; the air gets no share.
TEST_F(IronSlab, TheStepGivesTheIronThePullOnItsTopFace) {
  const double pull = B0 * B0 / (2 * mu0) * (n * h) * (n * h);
  (*properties->solids)[1]->solidFlags = magnetic_flag | active_flag;
  // Equal volumes: the iron's share of each node is the whole force, whatever they are.
  for (int e = 0; e < mesh->solids->Count(); ++e) (*mesh->solids)[e].volume = 1.0;
  VX_NodalForceOptions options;
  options.option = 1;
  VX_NodalForce forces(*field, options, geometry);
  for (int step = 0; step < 2; ++step) {  // a second step starts again from zero
    forces.force_symmerry();
    for (int d = 0; d < 3; ++d) {
      EXPECT_NEAR(forces.total[d], 0.0, 1e-9 * pull) << d;
      EXPECT_EQ(forces.force_to_region[d], 0.0) << "air, " << d;
    }
    EXPECT_NEAR(forces.force_to_region[5], pull, 1e-12 * pull);
    EXPECT_NEAR(forces.force_to_region[3], 0.0, 1e-9 * pull);
    EXPECT_NEAR(forces.torque_by_force_to_region[3], 1.5 * h * pull, 1e-9 * pull * h);
    EXPECT_NEAR(forces.torque_by_force_to_region[4], -1.5 * h * pull, 1e-9 * pull * h);
  }
}

// A coil of potential number 1 whose field is uniform, (0, 0, Bz) for its amplitude 2.
class UniformCoil : public VX_CoilFieldAccess {
 public:
  explicit UniformCoil(double Bz) : Bz(Bz) {}
  int Count() const override { return 1; }
  int PotentialNumber(int) const override { return 1; }
  double Amplitude(int) const override { return 2.0; }
  void FluxDensityAt(int, const VX_3dPoint&, double* B) const override {
    B[0] = B[1] = 0.0;
    B[2] = Bz / 2;
  }
  bool Moving() const override { return false; }
  double SourceAOnEdge(const VX_PrimitiveMesh&, int) const override { return 0.0; }
  double RegionSourceAOnEdge(const VX_PrimitiveMesh&, int, int) const override { return 0.0; }

 private:
  double Bz;
};

// The air over the iron as a reduced-potential region (its solved field the uniform B0)
// whose interface is the iron's top face, driven by a coil of uniform field Bc: with the
// coil the air gives the forces of the total field, so the iron, a force-bearing body,
// takes (B0 + Bc)^2 / (2 mu0) over its face with B at the centre or at every Gauss
// point, and the model's total is nil; a run without coils keeps the region rule (the
// reduced air and the interface nodes left out), which leaves the iron no force.
TEST_F(IronSlab, ReducedAirGivesTheTotalFieldsForcesWhereACoilDrivesIt) {
  constexpr double Bc = 0.3;
  (*properties->solids)[1]->solidFlags = magnetic_flag | active_flag;
  for (int e = n * n; e < mesh->solids->Count(); ++e) (*mesh->solids)[e].flags |= 1u << 1;
  VX_Node* nodes = mesh->nodes->Array();
  for (int k = 0; k < mesh->nodes->Count(); ++k) {
    if (std::fabs(nodes[k].z) < 1e-12) nodes[k].boundaryFlags |= 1u << 5;
  }
  for (int e = 0; e < mesh->solids->Count(); ++e) (*mesh->solids)[e].volume = 1.0;
  const UniformCoil coil(Bc);
  const double area = (n * h) * (n * h);
  const struct {
    const VX_CoilFieldAccess* coils;
    bool atPoints;
    double pull;
  } cases[] = {{&coil, false, (B0 + Bc) * (B0 + Bc) / (2 * mu0) * area},
               {&coil, true, (B0 + Bc) * (B0 + Bc) / (2 * mu0) * area},
               {nullptr, true, 0.0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.coils ? "coil" : "no coil");
    VX_PostField withCoil(&meshSet, potentials.get(), VX_FluxDensityOptions{}, potential,
                          analysisType, c.coils);
    withCoil.field.accessors[0].entries[0] = {unknowns.get(), values.get()};
    withCoil.field.accessors[1].entries[0] = {unknowns.get(), values.get()};
    VX_NodalForceOptions options;
    options.option = 1;
    options.atPoints = c.atPoints;
    VX_NodalForce forces(withCoil, options, geometry);
    forces.force_symmerry();
    const double scale = (B0 + Bc) * (B0 + Bc) / (2 * mu0) * area;
    EXPECT_NEAR(forces.force_to_region[5], c.pull, 1e-9 * scale);
    for (int d = 0; d < 3; ++d) EXPECT_NEAR(forces.total[d], 0.0, 1e-9 * scale) << d;
  }
}

// The iron's top face as a sliding face of the stator and as a thin conductor of
// area x thickness 1 per cell (the iron's cells have volume 1): the air's pull on the
// face is shared half and half between the iron and the sheet (SMAT row) in a run that
// is not static, and the Stator row shows it negated; one mesh, so no Rotor row.
TEST_F(IronSlab, SlidingFacesAndThinConductorsGetTheirRows) {
  const double pull = B0 * B0 / (2 * mu0) * (n * h) * (n * h);
  (*properties->solids)[1]->solidFlags = magnetic_flag | active_flag;
  for (int e = 0; e < mesh->solids->Count(); ++e) (*mesh->solids)[e].volume = 1.0;
  properties->faces = std::make_unique<VX_FaceProperties>();
  auto sheet = std::make_unique<ThinConductorProperty>(
      1.0, std::make_unique<VX_LinearProperty<double>>(1e6), 1.0 / (h * h));
  sheet->id = 7;
  properties->faces->Append(sheet.release());
  const auto node = [](int i, int j) { return i + (n + 1) * j + (n + 1) * (n + 1); };
  for (int j = 0; j < n; ++j) {
    for (int i = 0; i < n; ++i) {
      int* corners = mesh->facets->Append(100 + i + n * j, vxtest::types::quadrilateral,
                                          mesh->facets->propertyIds ? 7 : 0, 4);
      const int c[4] = {node(i, j), node(i + 1, j), node(i + 1, j + 1), node(i, j + 1)};
      for (int q = 0; q < 4; ++q) corners[q] = c[q];
    }
  }
  VX_Node* nodes = mesh->nodes->Array();
  for (int k = 0; k < mesh->nodes->Count(); ++k) {
    if (std::fabs(nodes[k].z) < 1e-12) nodes[k].state |= 1u << 10;
  }
  VX_NodalForceOptions options;
  options.option = 1;
  options.thinShares = true;
  options.sliding = true;
  VX_NodalForce forces(*field, options, geometry);
  forces.force_symmerry();
  ASSERT_EQ(forces.forces_in_thin_conductor_elements.size(), 3u * n * n);
  EXPECT_NEAR(forces.force_to_region[5], pull / 2, 1e-12 * pull);
  EXPECT_NEAR(forces.force_to_region[8], pull / 2, 1e-12 * pull) << "the sheet's entry";
  double sheet_z = 0.0;
  for (size_t k = 2; k < forces.forces_in_thin_conductor_elements.size(); k += 3)
    sheet_z += forces.forces_in_thin_conductor_elements[k];
  EXPECT_NEAR(sheet_z, pull / 2, 1e-12 * pull);
  EXPECT_NEAR(forces.meshForce[0][2], pull, 1e-12 * pull);

  Check();
  check_stream = std::fopen(dir.File("table").c_str(), "w");
  forces.PrintTable(check_stream);
  std::fclose(check_stream);
  check_stream = nullptr;
  const std::string table = dir.Read("table");
  // A row: its 14-character label, then six values of 15 characters; Fz is the third.
  const auto Fz = [&table](const std::string& label) {
    const size_t at = table.find(label);
    return at == std::string::npos ? 0.0 : std::stod(table.substr(at + 14 + 2 * 15, 15));
  };
  EXPECT_NEAR(Fz("  SMAT       7"), pull / 2, 1e-5 * pull) << table;
  EXPECT_NEAR(Fz(" Stator       "), -pull, 1e-5 * pull) << table;
  const size_t at = table.find(" Stator       ");
  EXPECT_EQ(table.find(" Rotor"), std::string::npos);
  EXPECT_LT(table.find("  SMAT"), table.find("\n Total ")) << table;
  EXPECT_LT(table.find("\n Total "), at);
}

// A region of the iron: its boundary is the top face, its layer the air cells above it,
// and its force the air's pull on the face; a region of every material has no layer.
TEST_F(IronSlab, ARegionSumsTheLayerOutsideItAtItsBoundary) {
  const double area = (n * h) * (n * h);
  const double pressure = B0 * B0 / (2 * mu0);
  Open("2\n1\n2\n2\n1\n2\n");
  read_nodal_force_regions(input.get());
  link_nodal_force_regions();
  ASSERT_EQ(nodal_force_regions->regions.size(), 2u);
  VX_ForceRegion& iron = nodal_force_regions->regions[0];
  double F[3], M[3];
  region_force_and_torque(iron, *field, false, F, M);
  EXPECT_EQ(iron.elements.size(), static_cast<size_t>(n * n));
  EXPECT_EQ(iron.nodes.size(), static_cast<size_t>((n + 1) * (n + 1)));
  EXPECT_NEAR(F[2], pressure * area, 1e-12 * pressure * area);
  EXPECT_NEAR(F[0], 0.0, 1e-9 * pressure * area);
  // The torque of a uniform pull on the square [0, 3h]^2 about the origin: centroid x F.
  EXPECT_NEAR(M[0], pressure * area * 1.5 * h, 1e-9 * pressure * area * h);
  EXPECT_NEAR(M[1], -pressure * area * 1.5 * h, 1e-9 * pressure * area * h);
  VX_ForceRegion& all = nodal_force_regions->regions[1];
  region_force_and_torque(all, *field, false, F, M);
  EXPECT_TRUE(all.elements.empty());
  EXPECT_EQ(F[2], 0.0);

  Check();
  check_stream = std::fopen(dir.File("table").c_str(), "w");
  print_force_regions(check_stream, force_region_results(*field, false));
  std::fclose(check_stream);
  check_stream = nullptr;
  const std::string table = dir.Read("table");
  EXPECT_EQ(table.rfind("***   Force in regions (N) and torque(Nm)", 0), 0u);
  EXPECT_NE(table.find("   RGN No.   2    0.0000e+00    0.0000e+00    0.0000e+00"),
            std::string::npos)
      << table;
  free_nodal_force_regions(0);
  EXPECT_FALSE(nodal_force_regions->regions[0].listsBuilt);
  free_nodal_force_regions(1);
  EXPECT_EQ(nodal_force_regions, nullptr);
}

// The card block: 0 regions make no record; ids run over several lines; counts and ids
// below 1 are card errors; an unknown MAT_ID stops at linking.
TEST_F(IronSlab, ForceRegionCards) {
  Open("0\n");
  read_nodal_force_regions(input.get());
  EXPECT_EQ(nodal_force_regions, nullptr);
  Open("1\n3\n1\n2 1\n");
  read_nodal_force_regions(input.get());
  ASSERT_NE(nodal_force_regions, nullptr);
  EXPECT_EQ(nodal_force_regions->regions[0].matIds, (std::vector<int>{1, 2, 1}));
  EXPECT_NE(Check().find("* NO_FORCE_REGIONS *\n1\n* NO_MAT_IDS *\n3\n* MAT_IDS *\n1\n2 1\n"),
            std::string::npos);
  for (const char* bad : {"-1\n", "1\n0\n", "1\n2\n1 0\n"}) {
    EXPECT_STOP(read_nodal_force_regions(Open(bad)), 1, "Error in card No\\.[0-9]+ in file input");
  }
  read_nodal_force_regions(Open("1\n1\n9\n"));
  EXPECT_STOP(link_nodal_force_regions(), 1, "mat_property 9 is not found");
}

// The symmetry corrections, as a table over the nodes of one cell [0, 1]^3: node 0 at the
// origin, node 1 at (1, 0, 0), node 2 at (0, 1, 0), node 3 at (1, 1, 0), node 4 at
// (0, 0, 1).
TEST(NodalForceSymmetry, PlanesInterfacesAndTheAxis) {
  process_rank = 0;
  vxtest::record_element_types();
  VX_MeshSet set(1);
  VX_Mesh* mesh = set.OwnMesh();
  vxtest::BoxMesh box;
  box.Fill(mesh);
  VX_Bn0Surfaces bn0;
  bn0.AddPlane(0, 0, 1, 0);  // z = 0
  bn0.AddPlane(1, 0, 0, 0);  // x = 0
  VX_Ht0Surfaces ht0;
  ht0.AddPlane(0, 1, 0, 0);  // y = 0
  VX_Node* node = mesh->nodes->Array();
  node[1].boundaryFlags = VX_Node::OnBn0Plane;                        // on z = 0 only
  node[0].boundaryFlags = VX_Node::OnBn0Plane | VX_Node::OnHt0Plane;  // z = 0, x = 0, y = 0
  node[3].boundaryFlags = VX_Node::OnBn0Plane | (1u << 5);            // an interface node
  const int count = mesh->nodes->Count();
  std::vector<double> F(static_cast<size_t>(3 * count));
  for (int i = 0; i < count; ++i) {
    F[3 * i] = 1.0;
    F[3 * i + 1] = 2.0;
    F[3 * i + 2] = 3.0;
  }
  std::vector<int> f(static_cast<size_t>(count));
  nodal_force_symmetry_factors(*mesh, &ht0, &bn0, false, nullptr, F.data(), f.data(),
                               VX_GeometrySettings{});
  const struct {
    int node;
    int factor;
    double F[3];
  } cases[] = {
      {1, 2, {2, 4, 0}},  // one Bn = 0 plane: (1, 2, 0) in the model
      {0, 8, {0, 0, 0}},  // y = 0 (Ht = 0), then z = 0 and x = 0 (Bn = 0): three planes
      {3, 0, {0, 0, 0}},
      {2, 1, {1, 2, 3}},  // no plane flag: untouched though it lies on x = 0
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.node);
    EXPECT_EQ(f[static_cast<size_t>(c.node)], c.factor);
    for (int d = 0; d < 3; ++d) EXPECT_DOUBLE_EQ(F[3 * static_cast<size_t>(c.node) + d], c.F[d]);
  }
  // Two-dimensional cylindrical models: a node on the z axis loses Fx and Fy.
  node[0].boundaryFlags = 0;
  node[4].boundaryFlags = 0;
  for (int d = 0; d < 3; ++d) F[d] = F[12 + d] = d + 1.0;
  nodal_force_symmetry_factors(*mesh, nullptr, nullptr, true, nullptr, F.data(), f.data(),
                               VX_GeometrySettings{});
  EXPECT_EQ(F[12], 0.0);
  EXPECT_EQ(F[13], 0.0);
  EXPECT_EQ(F[14], 3.0);
  EXPECT_EQ(f[4], 1);
}

}  // namespace
